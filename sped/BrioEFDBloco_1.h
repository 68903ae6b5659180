/*
 * Declares the writer of block 1, which owns a tree of records, the totals of the block and one
 * counter per register. Callers create records through the New methods, from parent to child,
 * because a child joins the last parent in its list. They then set IND_MOV on 1001, call
 * WriteRegistro1001 and WriteRegistro1990 in that order, and read the counts afterwards.
 * LimpaRegistros makes the object ready for another run.
 */
#pragma once
// Writer of block 1: other information.
#include <memory>
#include <string>

#include "sped/BrioEFDBloco_1_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

// Declared only by name, as this header needs no more than a pointer to it.
class TBloco_0;

class TBloco_1 : public TBrioSPED {
public:
    TBloco_1();
    ~TBloco_1() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    // The object stays the owner; the pointer is good until LimpaRegistros replaces the record or
    // the block is destroyed.
    TRegistro1001* Registro1001() const { return FRegistro1001.get(); }
    TRegistro1990* Registro1990() const { return FRegistro1990.get(); }

    // Creates nothing, despite its name: the block has a single 1001, and a second call returns
    // the same record with its lists as they are.
    TRegistro1001* Registro1001New() { return FRegistro1001.get(); }
    // First-level registers go straight into a list of 1001, so they need no parent and can be
    // created at any time before writing.
    TRegistro1010* Registro1010New() { return FRegistro1001->Registro1010.New(); }
    TRegistro1100* Registro1100New() { return FRegistro1001->Registro1100.New(); }
    TRegistro1105* Registro1105New();
    TRegistro1110* Registro1110New();
    TRegistro1200* Registro1200New() { return FRegistro1001->Registro1200.New(); }
    TRegistro1210* Registro1210New();
    TRegistro1300* Registro1300New() { return FRegistro1001->Registro1300.New(); }
    TRegistro1310* Registro1310New();
    TRegistro1320* Registro1320New();
    TRegistro1350* Registro1350New() { return FRegistro1001->Registro1350.New(); }
    TRegistro1360* Registro1360New();
    TRegistro1370* Registro1370New();
    TRegistro1390* Registro1390New() { return FRegistro1001->Registro1390.New(); }
    TRegistro1391* Registro1391New();
    TRegistro1400* Registro1400New() { return FRegistro1001->Registro1400.New(); }
    TRegistro1500* Registro1500New() { return FRegistro1001->Registro1500.New(); }
    TRegistro1510* Registro1510New();
    TRegistro1600* Registro1600New() { return FRegistro1001->Registro1600.New(); }
    TRegistro1700* Registro1700New() { return FRegistro1001->Registro1700.New(); }
    TRegistro1710* Registro1710New();
    TRegistro1800* Registro1800New() { return FRegistro1001->Registro1800.New(); }
    TRegistro1900* Registro1900New() { return FRegistro1001->Registro1900.New(); }
    TRegistro1910* Registro1910New();
    // Goes down by the last 1900 and its last 1910, so both must exist by now.
    TRegistro1920* Registro1920New() { return Ultimo(Ultimo(FRegistro1001->Registro1900)->Registro1910)->Registro1920.New(); }
    // The records below 1920 start from Ultimo1920. Creating a new 1920 therefore moves the point
    // where later 1921, 1925 and 1926 records land.
    TRegistro1921* Registro1921New() { return Ultimo1920()->Registro1921.New(); }
    // 1922 and 1923 hang one level lower, on the last 1921 of the last 1920.
    TRegistro1922* Registro1922New() { return Ultimo(Ultimo1920()->Registro1921)->Registro1922.New(); }
    TRegistro1923* Registro1923New() { return Ultimo(Ultimo1920()->Registro1921)->Registro1923.New(); }
    TRegistro1925* Registro1925New() { return Ultimo1920()->Registro1925.New(); }
    TRegistro1926* Registro1926New() { return Ultimo1920()->Registro1926.New(); }

    // To be called before WriteRegistro1990, whose total covers the lines added up to then.
    void WriteRegistro1001();
    void WriteRegistro1990();
    void LimpaRegistros() override;

    // The Count getters tell lines written since the last reset, not records created: before
    // WriteRegistro1001 runs they give 0, however many records the tree holds.
    int Registro1010Count() const { return FContador.Valor("1010"); }
    int Registro1100Count() const { return FContador.Valor("1100"); }
    int Registro1105Count() const { return FContador.Valor("1105"); }
    int Registro1110Count() const { return FContador.Valor("1110"); }
    int Registro1200Count() const { return FContador.Valor("1200"); }
    int Registro1210Count() const { return FContador.Valor("1210"); }
    int Registro1300Count() const { return FContador.Valor("1300"); }
    int Registro1310Count() const { return FContador.Valor("1310"); }
    int Registro1320Count() const { return FContador.Valor("1320"); }
    int Registro1350Count() const { return FContador.Valor("1350"); }
    int Registro1360Count() const { return FContador.Valor("1360"); }
    int Registro1370Count() const { return FContador.Valor("1370"); }
    int Registro1390Count() const { return FContador.Valor("1390"); }
    int Registro1391Count() const { return FContador.Valor("1391"); }
    int Registro1400Count() const { return FContador.Valor("1400"); }
    int Registro1500Count() const { return FContador.Valor("1500"); }
    int Registro1510Count() const { return FContador.Valor("1510"); }
    int Registro1600Count() const { return FContador.Valor("1600"); }
    int Registro1700Count() const { return FContador.Valor("1700"); }
    int Registro1710Count() const { return FContador.Valor("1710"); }
    int Registro1800Count() const { return FContador.Valor("1800"); }
    int Registro1900Count() const { return FContador.Valor("1900"); }
    int Registro1910Count() const { return FContador.Valor("1910"); }
    int Registro1920Count() const { return FContador.Valor("1920"); }
    int Registro1921Count() const { return FContador.Valor("1921"); }
    int Registro1922Count() const { return FContador.Valor("1922"); }
    int Registro1923Count() const { return FContador.Valor("1923"); }
    int Registro1925Count() const { return FContador.Valor("1925"); }
    int Registro1926Count() const { return FContador.Valor("1926"); }
    // 9900 rows of the registers between 1001 and 1990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    // Follows the newest branch only: right after a new 1910, the 1920 of the previous period is
    // no longer found, and the new period needs its own first.
    TRegistro1920* Ultimo1920() const {
        return Ultimo(Ultimo(Ultimo(FRegistro1001->Registro1900)->Registro1910)->Registro1920);
    }
    // Day, month and year without separators, so 5 March 2012 is "05032012". The last argument is
    // fixed at true for the dates of this block.
    std::string Data(rtl::TDateTime Valor) const { return LFill(Valor, "ddmmyyyy", true); }
    // Two decimals are fixed here; the caller chooses only the width and the Nulo flag. The amount
    // passes through a double on its way to LFill.
    std::string Valor(Currency Valor, bool Nulo = false, int Tamanho = 0) const {
        return LFill(Valor.ToDouble(), Tamanho, 2, Nulo);
    }
    // For quantities held as double, kept apart from Valor so that both kinds of number are
    // formatted in one place each.
    std::string Volume(double Valor) const { return DFill(Valor, 3); }
    std::string Movimento(const TMovimentoCombustivel& Reg) const;
    void Numeracao(const std::string& Valor, const char* Mensagem) const;
    void AddLinha(const std::string& Linha, const char* Registro);
    void WriteRegistro1010();
    void WriteRegistro1100();
    void WriteRegistro1200();
    void WriteRegistro1300();
    void WriteRegistro1350();
    void WriteRegistro1390();
    void WriteRegistro1400();
    void WriteRegistro1500();
    void WriteRegistro1600();
    void WriteRegistro1700();
    void WriteRegistro1800();
    void WriteRegistro1900();
    void WriteRegistro1920(const TRegistro1910& Pai);

    // Both records are made in the constructor and replaced as a pair by LimpaRegistros, so they
    // are not null between calls.
    std::unique_ptr<TRegistro1001> FRegistro1001;
    std::unique_ptr<TRegistro1990> FRegistro1990;
    // Keyed by the register's code as text; AddLinha is the only place that raises it.
    TContadorRegistros FContador;
};

}  // namespace sped
