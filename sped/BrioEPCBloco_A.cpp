/*
 * Builds and writes block A, where establishments own documents and documents own items. Besides
 * the final walk in WriteRegistros, finished documents can be written ahead while later ones are
 * still being created; both ways go through WriteRegistroA100.
 */
#include "sped/BrioEPCBloco_A.h"

namespace sped::epc {

TBloco_A::TBloco_A() : TBlocoEPC("A001", "A990", {"A010", "A100", "A170"}) { NovosRegistros(); }
TBloco_A::~TBloco_A() = default;

void TBloco_A::NovosRegistros() { FRegistroA001 = std::make_unique<TRegistroA001>(); }

TRegistroA100* TBloco_A::RegistroA100New() {
    TRegistroA010* pai = UltimoPai(FRegistroA001->RegistroA010, "A100", "A010");
    // The documents before this one are complete: the place to write them ahead.
    if (ContaPendente())
        Adianta(FRegistroA001->RegistroA010.Count() - 1, pai->RegistroA100,
                [&](const TRegistroA100& d) { WriteRegistroA100(d); });
    // Created only after the Adianta call, so the list handed over there does not yet contain this
    // unfilled document.
    return pai->RegistroA100.New();
}

TRegistroA170* TBloco_A::RegistroA170New() {
    TRegistroA010* pai = UltimoPai(FRegistroA001->RegistroA010, "A170", "A010");
    TRegistroA170* i = UltimoPai(pai->RegistroA100, "A170", "A100")->RegistroA170.New();
    // The result is ignored on purpose: the current document may still receive items, so writing
    // ahead waits for the next RegistroA100New.
    ContaPendente();
    return i;
}

void TBloco_A::WriteRegistros() {
    int a010 = 0;
    Cada(FRegistroA001->RegistroA010, [&](const TRegistroA010& e) {
        AddLinha("A010", Texto(e.CNPJ));
        // The index matches the one given to Adianta, Count() - 1 at that time: 0 for the first
        // A010, 1 for the second. It stands between the A010 line and the remaining documents so
        // that those written ahead keep their place under their establishment.
        EmiteAdiantados(a010++);
        Cada(e.RegistroA100, [&](const TRegistroA100& d) { WriteRegistroA100(d); });
    });
}

// A service document with its items.
void TBloco_A::WriteRegistroA100(const TRegistroA100& d) {
    AddLinha("A100", Inteiro(Ord(d.IND_OPER)) + Inteiro(Ord(d.IND_EMIT)) + Texto(d.COD_PART) +
                         Texto(SituacaoDFToStr(d.COD_SIT)) + Texto(d.SER) + Texto(d.SUB) + Texto(d.NUM_DOC) +
                         Texto(d.CHV_NFSE) + Data(d.DT_DOC) + Data(d.DT_EXE_SERV) + Valor(d.VL_DOC) +
                         Texto(IndPgtoToStr(d.IND_PGTO)) + Valor(d.VL_DESC) + Valor(d.VL_BC_PIS) +
                         Valor(d.VL_PIS) + Valor(d.VL_BC_COFINS) + Valor(d.VL_COFINS) + Valor(d.VL_PIS_RET) +
                         Valor(d.VL_COFINS_RET) + Valor(d.VL_ISS));
    Cada(d.RegistroA170, [&](const TRegistroA170& i) {
        AddLinha("A170", Inteiro(i.NUM_ITEM) + Texto(i.COD_ITEM) + Texto(i.DESCR_COMPL) + Valor(i.VL_ITEM) +
                             Valor(i.VL_DESC) + Texto(i.NAT_BC_CRED) + Texto(i.IND_ORIG_CRED) +
                             Texto(CstPisToStr(i.CST_PIS)) + Valor(i.VL_BC_PIS) + Valor(i.ALIQ_PIS, 4) +
                             Valor(i.VL_PIS) + Texto(CstCofinsToStr(i.CST_COFINS)) + Valor(i.VL_BC_COFINS) +
                             Valor(i.ALIQ_COFINS, 4) + Valor(i.VL_COFINS) + Texto(i.COD_CTA) +
                             Texto(i.COD_CCUS));
    });
}

}  // namespace sped::epc
