/*
 * Declares the production and stock block: a record tree that callers fill, and the writers that
 * turn it into lines. K100 is the period that other registers hang from, so it is added first,
 * then its children, then their details. WriteRegistroK001 checks and writes the tree, and
 * WriteRegistroK990 closes it with the line total. The counts and 9900 rows reflect what was
 * written, so they are read after that.
 */
#pragma once
// Writer of block K: production and stock control.
#include <memory>
#include <string>

#include "sped/BrioEFDBloco_K_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0;

class TBloco_K : public TBrioSPED {
public:
    TBloco_K();
    ~TBloco_K() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    // Ownership stays with the block; the pointer is valid until LimpaRegistros replaces the
    // object.
    TRegistroK001* RegistroK001() const { return FRegistroK001.get(); }
    TRegistroK990* RegistroK990() const { return FRegistroK990.get(); }

    // Returns the one existing K001 rather than a new record.
    TRegistroK001* RegistroK001New() { return FRegistroK001.get(); }
    // Each call opens another period, and K200 to K280 records added later go under it.
    TRegistroK100* RegistroK100New() { return FRegistroK001->RegistroK100.New(); }
    TRegistroK200* RegistroK200New() { return K100("K200")->RegistroK200.New(); }
    TRegistroK210* RegistroK210New() { return K100("K210")->RegistroK210.New(); }
    // Detail registers are defined in the source file because they must find both a K100 and a
    // parent inside it.
    TRegistroK215* RegistroK215New();
    TRegistroK220* RegistroK220New() { return K100("K220")->RegistroK220.New(); }
    TRegistroK230* RegistroK230New() { return K100("K230")->RegistroK230.New(); }
    TRegistroK235* RegistroK235New();
    TRegistroK250* RegistroK250New() { return K100("K250")->RegistroK250.New(); }
    TRegistroK255* RegistroK255New();
    TRegistroK260* RegistroK260New() { return K100("K260")->RegistroK260.New(); }
    TRegistroK265* RegistroK265New();
    TRegistroK270* RegistroK270New() { return K100("K270")->RegistroK270.New(); }
    TRegistroK275* RegistroK275New();
    TRegistroK280* RegistroK280New() { return K100("K280")->RegistroK280.New(); }

    // The checks of the records raise rtl::Exception and stop the block.
    void WriteRegistroK001();
    // Must come after WriteRegistroK001, as it reports the lines added so far plus its own.
    void WriteRegistroK990();
    void LimpaRegistros() override;

    // Counts lines that AddLinha has added, not records in memory: with three K200 records filled
    // and nothing written yet, RegistroK200Count gives 0.
    int RegistroK100Count() const { return FContador.Valor("K100"); }
    int RegistroK200Count() const { return FContador.Valor("K200"); }
    int RegistroK210Count() const { return FContador.Valor("K210"); }
    int RegistroK215Count() const { return FContador.Valor("K215"); }
    int RegistroK220Count() const { return FContador.Valor("K220"); }
    int RegistroK230Count() const { return FContador.Valor("K230"); }
    int RegistroK235Count() const { return FContador.Valor("K235"); }
    int RegistroK250Count() const { return FContador.Valor("K250"); }
    int RegistroK255Count() const { return FContador.Valor("K255"); }
    int RegistroK260Count() const { return FContador.Valor("K260"); }
    int RegistroK265Count() const { return FContador.Valor("K265"); }
    int RegistroK270Count() const { return FContador.Valor("K270"); }
    int RegistroK275Count() const { return FContador.Valor("K275"); }
    int RegistroK280Count() const { return FContador.Valor("K280"); }
    // 9900 rows of the registers between K001 and K990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    // Finds the K100 that receives a new child. Registro is the child's code and serves only to
    // name it alongside the parent "K100".
    TRegistroK100* K100(const char* Registro) const { return UltimoPai(FRegistroK001->RegistroK100, Registro, "K100"); }
    std::string Data(rtl::TDateTime Valor) const { return LFill(Valor, "ddmmyyyy", true); }
    // One place for the format of quantities, so the K registers share the same precision
    // argument, 3.
    std::string Qtd(double Valor) const { return DFill(Valor, 3); }
    // Registro is nullptr for K001, which has no entry in the counter.
    void AddLinha(const std::string& Linha, const char* Registro);
    void WriteRegistroK100();
    // The child writers receive the K100 both for its lists and, where a check needs it, for its
    // dates.
    void WriteRegistroK200(const TRegistroK100& Pai);
    void WriteRegistroK210(const TRegistroK100& Pai);
    void WriteRegistroK220(const TRegistroK100& Pai);
    void WriteRegistroK230(const TRegistroK100& Pai);
    void WriteRegistroK250(const TRegistroK100& Pai);
    void WriteRegistroK260(const TRegistroK100& Pai);
    void WriteRegistroK270(const TRegistroK100& Pai);
    void WriteRegistroK280(const TRegistroK100& Pai);

    std::unique_ptr<TRegistroK001> FRegistroK001;
    std::unique_ptr<TRegistroK990> FRegistroK990;
    // Holds one entry per register code from K100 to K280, fixed at construction; clearing zeroes
    // the numbers only.
    TContadorRegistros FContador;
};

}  // namespace sped
