/*
 * Declares the records of block F and the writer that owns them. Companies hang under the opening
 * register, and each holds three independent lists of revenues. Callers make a company first and
 * then fill the records that the New methods return. IND_MOV of the opening register has to be set
 * to imComDados, or the block gets only its opening and closing lines.
 */
#pragma once
// Block F of the EFD-Contribuições file: the revenues of the cumulative
// regime booked per situation (F500 cash basis, F525 its detail, F550 accrual).
#include <memory>
#include <string>

#include "sped/BrioEPCBlocos.h"

namespace sped::epc {

// The fields of F500 and F550 after the revenue.
class TReceitaF5x0 {
public:
    TBrioCstPis CST_PIS = TBrioCstPis::stpisNenhum;
    // Amounts have two decimals in the file, ALIQ_PIS four.
    Currency VL_DESC_PIS, VL_BC_PIS, ALIQ_PIS, VL_PIS;
    TBrioCstCofins CST_COFINS = TBrioCstCofins::stcofinsNenhum;
    Currency VL_DESC_COFINS, VL_BC_COFINS, ALIQ_COFINS, VL_COFINS;
    std::string COD_MOD;
    int CFOP = 0;
    std::string COD_CTA, INFO_COMPL;
};

// VL_REC_CAIXA is declared after the inherited fields but comes first in the line.
class TRegistroF500 : public TReceitaF5x0 {
public:
    Currency VL_REC_CAIXA;
};
using TRegistroF500List = TRegistroLista<TRegistroF500>;

class TRegistroF550 : public TReceitaF5x0 {
public:
    Currency VL_REC_COMP;
};
using TRegistroF550List = TRegistroLista<TRegistroF550>;

// Hangs directly under the company, so no link to a particular F500 is kept.
class TRegistroF525 {
public:
    Currency VL_REC;
    // The default is written as 05.
    TBrioIndRec IND_REC = TBrioIndRec::crItemVendido;
    std::string CNPJ_CPF, NUM_DOC, COD_ITEM;
    Currency VL_REC_DET;
    TBrioCstPis CST_PIS = TBrioCstPis::stpisNenhum;
    TBrioCstCofins CST_COFINS = TBrioCstCofins::stcofinsNenhum;
    std::string INFO_COMPL, COD_CTA;
};
using TRegistroF525List = TRegistroLista<TRegistroF525>;

// The lists are written as declared: F500, F525, F550.
class TRegistroF010 {
public:
    std::string CNPJ;
    TRegistroF500List RegistroF500;
    TRegistroF525List RegistroF525;
    TRegistroF550List RegistroF550;
};
using TRegistroF010List = TRegistroLista<TRegistroF010>;

class TRegistroF001 : public TOpenBlocoEPC {
public:
    TRegistroF010List RegistroF010;
};

class TBloco_F : public TBlocoEPC {
public:
    TBloco_F();
    ~TBloco_F() override;

    TRegistroF001* RegistroF001() const { return FRegistroF001.get(); }
    // Returns the existing root and clears nothing.
    TRegistroF001* RegistroF001New() { return FRegistroF001.get(); }
    TRegistroF010* RegistroF010New() { return FRegistroF001->RegistroF010.New(); }
    TRegistroF500* RegistroF500New();
    TRegistroF525* RegistroF525New();
    TRegistroF550* RegistroF550New();

protected:
    TOpenBlocos& Abertura() override { return *FRegistroF001; }
    void WriteRegistros() override;
    void NovosRegistros() override;

private:
    void WriteRegistroF525(const TRegistroF525& r);
    std::string Receita(const Currency& VL_REC, const TReceitaF5x0& r) const;
    // Replaced as a whole by NovosRegistros, which makes record pointers obtained earlier
    // unusable.
    std::unique_ptr<TRegistroF001> FRegistroF001;
};

}  // namespace sped::epc
