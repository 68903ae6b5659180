/*
 * Holds the data of block 0 until it is written, with the calls to fill, write, count and clear
 * it. A caller fills it through the New methods: a single register comes back as the object
 * already held, while a table gets its entry from its list. The tables and the single registers
 * 0005 and 0100 live inside FRegistro0001. Output starts from the public writers of 0000, 0001 and
 * 0990, as the table writers are private. Row counts are read from the shared FContador by
 * register code, and TEventsBloco_0 assigns the event fields.
 */
#pragma once
// Writer of block 0: the taxpayer and the reference tables of the file.
#include <memory>
#include <string>

#include "sped/BrioEFDBloco_0_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0 : public TBrioSPED {
public:
    TBloco_0();
    ~TBloco_0() override;

    TRegistro0000* Registro0000() const { return FRegistro0000.get(); }
    TRegistro0001* Registro0001() const { return FRegistro0001.get(); }
    TRegistro0990* Registro0990() const { return FRegistro0990.get(); }

    // Creates nothing despite its name: a second call returns the same object, so values set
    // through it replace the earlier ones.
    TRegistro0000* Registro0000New() { return FRegistro0000.get(); }
    TRegistro0001* Registro0001New() { return FRegistro0001.get(); }
    // Points at a member of FRegistro0001, so the pointer lasts only as long as that TRegistro0001
    // and must not be deleted. 0100 works the same way.
    TRegistro0005* Registro0005New() { return &FRegistro0001->Registro0005; }
    TRegistro0100* Registro0100New() { return &FRegistro0001->Registro0100; }
    TRegistro0015* Registro0015New() { return FRegistro0001->Registro0015.New(); }
    TRegistro0150* Registro0150New() { return FRegistro0001->Registro0150.New(); }
    // Takes no parent argument, like 0205, 0206, 0210, 0220 and 0305, although the data sits
    // inside a parent entry: 0175 in a 0150, 0305 in a 0300 and the others in a 0200. A parent
    // therefore has to exist before its child.
    TRegistro0175* Registro0175New();
    TRegistro0190* Registro0190New() { return FRegistro0001->Registro0190.New(); }
    TRegistro0200* Registro0200New() { return FRegistro0001->Registro0200.New(); }
    TRegistro0205* Registro0205New();
    TRegistro0206* Registro0206New();
    TRegistro0210* Registro0210New();
    TRegistro0220* Registro0220New();
    TRegistro0300* Registro0300New() { return FRegistro0001->Registro0300.New(); }
    TRegistro0305* Registro0305New();
    TRegistro0400* Registro0400New() { return FRegistro0001->Registro0400.New(); }
    TRegistro0450* Registro0450New() { return FRegistro0001->Registro0450.New(); }
    TRegistro0460* Registro0460New() { return FRegistro0001->Registro0460.New(); }
    TRegistro0500* Registro0500New() { return FRegistro0001->Registro0500.New(); }
    TRegistro0600* Registro0600New() { return FRegistro0001->Registro0600.New(); }

    void WriteRegistro0000();
    void WriteRegistro0001();
    void WriteRegistro0990();
    void LimpaRegistros() override;

    // The key is the register code as text, leading zeros included, and must be the one the
    // register was counted under.
    int Registro0005Count() const { return FContador.Valor("0005"); }
    int Registro0015Count() const { return FContador.Valor("0015"); }
    int Registro0150Count() const { return FContador.Valor("0150"); }
    int Registro0175Count() const { return FContador.Valor("0175"); }
    int Registro0190Count() const { return FContador.Valor("0190"); }
    int Registro0200Count() const { return FContador.Valor("0200"); }
    int Registro0205Count() const { return FContador.Valor("0205"); }
    int Registro0206Count() const { return FContador.Valor("0206"); }
    int Registro0210Count() const { return FContador.Valor("0210"); }
    int Registro0220Count() const { return FContador.Valor("0220"); }
    int Registro0300Count() const { return FContador.Valor("0300"); }
    int Registro0305Count() const { return FContador.Valor("0305"); }
    int Registro0400Count() const { return FContador.Valor("0400"); }
    int Registro0450Count() const { return FContador.Valor("0450"); }
    int Registro0460Count() const { return FContador.Valor("0460"); }
    int Registro0500Count() const { return FContador.Valor("0500"); }
    int Registro0600Count() const { return FContador.Valor("0600"); }
    // 9900 rows of the registers between 0001 and 0990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

    // Each field holds one handler, so assigning it replaces the handler set before.
    TWriteRegistroEvent OnBeforeWriteRegistro0200, OnBeforeWriteRegistro0206, OnBeforeWriteRegistro0500,
        OnBeforeWriteRegistro0600, OnBeforeWriteRegistro0990;
    TWriteRegistroEvent OnWriteRegistro0200, OnWriteRegistro0206, OnWriteRegistro0500, OnWriteRegistro0600,
        OnWriteRegistro0990;
    TWriteRegistroEvent OnAfterWriteRegistro0200, OnAfterWriteRegistro0206, OnAfterWriteRegistro0500,
        OnAfterWriteRegistro0600, OnAfterWriteRegistro0990;

private:
    TRegistro0200* Ultimo0200(const char* Filho);
    void AddEvento(const TWriteRegistroEvent& Evento);
    // Evento defaults to an empty event, so a register without handlers can pass its text alone.
    void AddLinha(std::string Linha, const TWriteRegistroEvent& Evento = {});
    // The mask puts day, month and year together without separators: 5 March 2024 becomes
    // 05032024.
    std::string Data(rtl::TDateTime Valor) const { return LFill(Valor, "ddmmyyyy", true); }
    void WriteRegistro0005();
    void WriteRegistro0015();
    void WriteRegistro0100();
    void WriteRegistro0150();
    // The parent is passed in because each TRegistro0150 has its own 0175 list; the writers taking
    // a TRegistro0200 follow the same pattern.
    void WriteRegistro0175(const TRegistro0150& Pai);
    void WriteRegistro0190();
    void WriteRegistro0200();
    void WriteRegistro0205(const TRegistro0200& Pai);
    void WriteRegistro0206(const TRegistro0200& Pai);
    void WriteRegistro0210(const TRegistro0200& Pai);
    void WriteRegistro0220(const TRegistro0200& Pai);
    void WriteRegistro0300();
    void WriteRegistro0400();
    void WriteRegistro0450();
    void WriteRegistro0460();
    void WriteRegistro0500();
    void WriteRegistro0600();

    // Sole owner of the registers: the raw pointers handed out above are borrowed, and the
    // unique_ptr members also keep the block from being copied.
    std::unique_ptr<TRegistro0000> FRegistro0000;
    std::unique_ptr<TRegistro0001> FRegistro0001;
    std::unique_ptr<TRegistro0990> FRegistro0990;
    TContadorRegistros FContador;
};

}  // namespace sped
