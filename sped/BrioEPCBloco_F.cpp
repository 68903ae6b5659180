/*
 * Builds the revenue records of block F under the newest company and writes them as lines. F525 is
 * the long list of this block: before a new one is made, those already complete may go to a side
 * file. WriteRegistros puts them back between the F500 and F550 lines of their company.
 */
#include "sped/BrioEPCBloco_F.h"

namespace sped::epc {

TBloco_F::TBloco_F() : TBlocoEPC("F001", "F990", {"F010", "F500", "F525", "F550"}) { NovosRegistros(); }
TBloco_F::~TBloco_F() = default;

void TBloco_F::NovosRegistros() { FRegistroF001 = std::make_unique<TRegistroF001>(); }

TRegistroF500* TBloco_F::RegistroF500New() {
    return UltimoPai(FRegistroF001->RegistroF010, "F500", "F010")->RegistroF500.New();
}
// Only F525 records count towards the limit; F500 and F550 stay in memory until the block is
// written. A pointer to an earlier F525 must not be used after this call.
TRegistroF525* TBloco_F::RegistroF525New() {
    TRegistroF010* pai = UltimoPai(FRegistroF001->RegistroF010, "F525", "F010");
    // The details before this one are complete: the place to write them ahead.
    if (ContaPendente())
        Adianta(FRegistroF001->RegistroF010.Count() - 1, pai->RegistroF525,
                [&](const TRegistroF525& r) { WriteRegistroF525(r); });
    return pai->RegistroF525.New();
}
TRegistroF550* TBloco_F::RegistroF550New() {
    return UltimoPai(FRegistroF001->RegistroF010, "F550", "F010")->RegistroF550.New();
}

// F500 and F550 differ only in what their first amount means.
std::string TBloco_F::Receita(const Currency& VL_REC, const TReceitaF5x0& r) const {
    // The amount is a parameter because it lives in the derived classes, under a different name in
    // each.
    return Valor(VL_REC) + Texto(CstPisToStr(r.CST_PIS)) + Valor(r.VL_DESC_PIS) + Valor(r.VL_BC_PIS) +
           Valor(r.ALIQ_PIS, 4) + Valor(r.VL_PIS) + Texto(CstCofinsToStr(r.CST_COFINS)) + Valor(r.VL_DESC_COFINS) +
           Valor(r.VL_BC_COFINS) + Valor(r.ALIQ_COFINS, 4) + Valor(r.VL_COFINS) + Texto(r.COD_MOD) +
           Inteiro(r.CFOP, true) + Texto(r.COD_CTA) + Texto(r.INFO_COMPL);
}

void TBloco_F::WriteRegistroF525(const TRegistroF525& r) {
    AddLinha("F525", Valor(r.VL_REC) + Texto(IndRecToStr(r.IND_REC)) + Texto(r.CNPJ_CPF) + Texto(r.NUM_DOC) +
                         Texto(r.COD_ITEM) + Valor(r.VL_REC_DET) + Texto(CstPisToStr(r.CST_PIS)) +
                         Texto(CstCofinsToStr(r.CST_COFINS)) + Texto(r.INFO_COMPL) + Texto(r.COD_CTA));
}

void TBloco_F::WriteRegistros() {
    int f010 = 0;
    Cada(FRegistroF001->RegistroF010, [&](const TRegistroF010& e) {
        AddLinha("F010", Texto(e.CNPJ));
        Cada(e.RegistroF500, [&](const TRegistroF500& r) { AddLinha("F500", Receita(r.VL_REC_CAIXA, r)); });
        // Earlier, the pieces would stand in front of the F500 lines; later, they would follow
        // newer F525 records.
        EmiteAdiantados(f010++);
        Cada(e.RegistroF525, [&](const TRegistroF525& r) { WriteRegistroF525(r); });
        Cada(e.RegistroF550, [&](const TRegistroF550& r) { AddLinha("F550", Receita(r.VL_REC_COMP, r)); });
    });
}

}  // namespace sped::epc
