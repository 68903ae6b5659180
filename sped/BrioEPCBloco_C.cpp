/*
 * Builds the records of block C and turns them into lines. The New methods attach each record to
 * the newest record of its parent register, so a parent has to be made before its children.
 * WriteRegistros later walks the tree company by company. Documents can leave memory sooner:
 * RegistroC100New may write the complete ones to a side file, and WriteRegistros puts them back
 * under their company.
 */
#include "sped/BrioEPCBloco_C.h"

#include "platform/rtl/StrUtils.h"

namespace sped::epc {

// The list names the register types tallied for block 9. The opening and closing codes stay out of
// it because the base class reports those itself.
TBloco_C::TBloco_C()
    : TBlocoEPC("C001", "C990",
                {"C010", "C100", "C170", "C180", "C181", "C185", "C190", "C191", "C195", "C490", "C491", "C495"}) {
    // NovosRegistros is pure virtual in the base, whose constructor cannot call it, so the tree is
    // made here. Abertura and C010 dereference FRegistroC001 without a test.
    NovosRegistros();
}
TBloco_C::~TBloco_C() = default;

// Replaces the root and with it the whole tree, so record pointers obtained before this call must
// not be used after it.
void TBloco_C::NovosRegistros() { FRegistroC001 = std::make_unique<TRegistroC001>(); }

// Filho is the code of the register being made. Only the last company is reached: once a second
// C010 exists, these methods add nothing more to the first.
TRegistroC010& TBloco_C::C010(const char* Filho) { return *UltimoPai(FRegistroC001->RegistroC010, Filho, "C010"); }

// Counting comes before New, so the list holds only complete documents when it is written ahead.
// With a limit of 2, a C100 and its C170 bring the count to 2; the next C100 makes it 3, and the
// first document goes to the side file with its item. Callers must not keep a C100 or C170 pointer
// past the next call here.
TRegistroC100* TBloco_C::RegistroC100New() {
    TRegistroC010& e = C010("C100");
    // The documents before this one are complete: the place to write them ahead.
    if (ContaPendente())
        Adianta(FRegistroC001->RegistroC010.Count() - 1, e.RegistroC100,
                [&](const TRegistroC100& d) { WriteRegistroC100(d); });
    return e.RegistroC100.New();
}
TRegistroC170* TBloco_C::RegistroC170New() {
    TRegistroC170* i = UltimoPai(C010("C170").RegistroC100, "C170", "C100")->RegistroC170.New();
    // Items count towards the limit as documents do, but the result is ignored: the current
    // document may still get more items, so writing ahead waits for the next C100.
    ContaPendente();
    return i;
}
// The consolidated registers are not counted by ContaPendente and stay in memory until the block
// is written.
TRegistroC180* TBloco_C::RegistroC180New() { return C010("C180").RegistroC180.New(); }
// C181 and C185 hang side by side under the last C180. They may be made in any order, as the
// writer puts out the C181 of a C180 before its C185.
TRegistroC181* TBloco_C::RegistroC181New() {
    return UltimoPai(C010("C181").RegistroC180, "C181", "C180")->RegistroC181.New();
}
TRegistroC185* TBloco_C::RegistroC185New() {
    return UltimoPai(C010("C185").RegistroC180, "C185", "C180")->RegistroC185.New();
}
TRegistroC190* TBloco_C::RegistroC190New() { return C010("C190").RegistroC190.New(); }
// The parent is looked up in two steps, the last company and then its last C190, so a C190 of an
// earlier company does not count as a parent.
TRegistroC191* TBloco_C::RegistroC191New() {
    return UltimoPai(C010("C191").RegistroC190, "C191", "C190")->RegistroC191.New();
}
TRegistroC195* TBloco_C::RegistroC195New() {
    return UltimoPai(C010("C195").RegistroC190, "C195", "C190")->RegistroC195.New();
}
TRegistroC490* TBloco_C::RegistroC490New() { return C010("C490").RegistroC490.New(); }
TRegistroC491* TBloco_C::RegistroC491New() {
    return UltimoPai(C010("C491").RegistroC490, "C491", "C490")->RegistroC491.New();
}
TRegistroC495* TBloco_C::RegistroC495New() {
    return UltimoPai(C010("C495").RegistroC490, "C495", "C490")->RegistroC495.New();
}

// From CST to COD_CTA of a PIS or COFINS line, the same in C181, C191 and C491.
std::string TBloco_C::Pis(const TRegistroC181& r) const {
    return Texto(CstPisToStr(r.CST_PIS)) + Inteiro(r.CFOP, true) + Valor(r.VL_ITEM) + Valor(r.VL_DESC) +
           Valor(r.VL_BC_PIS) + Valor(r.ALIQ_PIS, 4) + ValorNulo(r.QUANT_BC_PIS, 3) + ValorNulo(r.ALIQ_PIS_QUANT, 4) +
           Valor(r.VL_PIS) + Texto(r.COD_CTA);
}

// Mirrors Pis field by field, so a change of order or decimals in one usually belongs in the
// other.
std::string TBloco_C::Cofins(const TRegistroC185& r) const {
    return Texto(CstCofinsToStr(r.CST_COFINS)) + Inteiro(r.CFOP, true) + Valor(r.VL_ITEM) + Valor(r.VL_DESC) +
           Valor(r.VL_BC_COFINS) + Valor(r.ALIQ_COFINS, 4) + ValorNulo(r.QUANT_BC_COFINS, 3) +
           ValorNulo(r.ALIQ_COFINS_QUANT, 4) + Valor(r.VL_COFINS) + Texto(r.COD_CTA);
}

// A document with its items.
void TBloco_C::WriteRegistroC100(const TRegistroC100& d) {
    // Trim makes a key of blanks count as missing. When documents are written ahead, this check
    // runs while the caller is still adding records.
    Check(d.COD_MOD != "55" || !rtl::Trim(d.CHV_NFE).empty(),
          "(C-C100) DOCUMENTO \"%s\": o modelo 55 exige a chave da NF-e!", {d.NUM_DOC});
    AddLinha("C100", Inteiro(Ord(d.IND_OPER)) + Inteiro(Ord(d.IND_EMIT)) + Texto(d.COD_PART) +
                         Texto(d.COD_MOD) + Texto(SituacaoDFToStr(d.COD_SIT)) + Texto(d.SER) +
                         Texto(d.NUM_DOC) + Texto(d.CHV_NFE) + Data(d.DT_DOC) + Data(d.DT_E_S) +
                         Valor(d.VL_DOC) + Texto(IndPgtoToStr(d.IND_PGTO)) + Valor(d.VL_DESC) +
                         Valor(d.VL_ABAT_NT) + Valor(d.VL_MERC) + Texto(IndFrtToStr(d.IND_FRT)) +
                         Valor(d.VL_FRT) + Valor(d.VL_SEG) + Valor(d.VL_OUT_DA) + Valor(d.VL_BC_ICMS) +
                         Valor(d.VL_ICMS) + Valor(d.VL_BC_ICMS_ST) + Valor(d.VL_ICMS_ST) + Valor(d.VL_IPI) +
                         Valor(d.VL_PIS) + Valor(d.VL_COFINS) + Valor(d.VL_PIS_ST) + Valor(d.VL_COFINS_ST));
    // A C170 line carries no document number: only its place right after the C100 tells which
    // document it belongs to.
    Cada(d.RegistroC170, [&](const TRegistroC170& i) {
        // IND_APUR goes through Texto because iaNenhum has to give an empty field; other values
        // are written as their ordinal.
        AddLinha("C170",
                 Texto(i.NUM_ITEM) + Texto(i.COD_ITEM) + Texto(i.DESCR_COMPL) + Var(i.QTD, 5) + Texto(i.UNID) +
                     Valor(i.VL_ITEM) + Valor(i.VL_DESC) + Inteiro(Ord(i.IND_MOV)) +
                     Texto(CstIcmsToStr(i.CST_ICMS)) + Texto(i.CFOP) + Texto(i.COD_NAT) +
                     Valor(i.VL_BC_ICMS) + Valor(i.ALIQ_ICMS) + Valor(i.VL_ICMS) + Valor(i.VL_BC_ICMS_ST) +
                     Valor(i.ALIQ_ST) + Valor(i.VL_ICMS_ST) +
                     Texto(i.IND_APUR == TBrioApuracaoIPI::iaNenhum ? std::string()
                                                                     : std::to_string(Ord(i.IND_APUR))) +
                     Texto(CstIpiToStr(i.CST_IPI)) + Texto(i.COD_ENQ) + Valor(i.VL_BC_IPI) +
                     Valor(i.ALIQ_IPI) + Valor(i.VL_IPI) + Texto(CstPisToStr(i.CST_PIS)) +
                     Var(i.VL_BC_PIS) + Var(i.ALIQ_PIS_PERC, 4) + VarNulo(i.QUANT_BC_PIS, 3) +
                     VarNulo(i.ALIQ_PIS_R, 4) + Var(i.VL_PIS) + Texto(CstCofinsToStr(i.CST_COFINS)) +
                     Var(i.VL_BC_COFINS) + Var(i.ALIQ_COFINS_PERC, 4) + VarNulo(i.QUANT_BC_COFINS, 3) +
                     VarNulo(i.ALIQ_COFINS_R, 4) + Var(i.VL_COFINS) + Texto(i.COD_CTA));
    });
}

void TBloco_C::WriteRegistros() {
    int c010 = 0;
    Cada(FRegistroC001->RegistroC010, [&](const TRegistroC010& e) {
        AddLinha("C010", Texto(e.CNPJ) + Texto(IndEscrituracaoToStr(e.IND_ESCRI)));
        // The pieces hold the older documents, so they go after the C010 line and before the
        // documents still in memory. The index has to advance for a company without pieces too, or
        // later pieces would land under the wrong CNPJ.
        EmiteAdiantados(c010++);
        Cada(e.RegistroC100, [&](const TRegistroC100& d) { WriteRegistroC100(d); });
        Cada(e.RegistroC180, [&](const TRegistroC180& c) {
            AddLinha("C180", Texto(c.COD_MOD) + Data(c.DT_DOC_INI) + Data(c.DT_DOC_FIN) + Texto(c.COD_ITEM) +
                                 Texto(c.COD_NCM) + Texto(c.EX_IPI) + Valor(c.VL_TOT_ITEM));
            Cada(c.RegistroC181, [&](const TRegistroC181& r) { AddLinha("C181", Pis(r)); });
            Cada(c.RegistroC185, [&](const TRegistroC185& r) { AddLinha("C185", Cofins(r)); });
        });
        Cada(e.RegistroC190, [&](const TRegistroC190& c) {
            AddLinha("C190", Texto(c.COD_MOD) + Data(c.DT_REF_INI) + Data(c.DT_REF_FIN) + Texto(c.COD_ITEM) +
                                 Texto(c.COD_NCM) + Texto(c.EX_IPI) + Valor(c.VL_TOT_ITEM));
            // The participant comes first, then the same fields as in a C181.
            Cada(c.RegistroC191, [&](const TRegistroC191& r) { AddLinha("C191", Texto(r.CNPJ_CPF_PART) + Pis(r)); });
            Cada(c.RegistroC195, [&](const TRegistroC195& r) {
                AddLinha("C195", Texto(r.CNPJ_CPF_PART) + Cofins(r));
            });
        });
        Cada(e.RegistroC490, [&](const TRegistroC490& c) {
            AddLinha("C490", Data(c.DT_DOC_INI) + Data(c.DT_DOC_FIN) + Texto(c.COD_MOD));
            // C491 and C495 have no discount field.
            Cada(c.RegistroC491, [&](const TRegistroC491& r) {
                // Built here and not with Pis, which would put VL_DESC after VL_ITEM and shift the
                // later fields by one.
                AddLinha("C491", Texto(r.COD_ITEM) + Texto(CstPisToStr(r.CST_PIS)) + Inteiro(r.CFOP, true) +
                                     Valor(r.VL_ITEM) + Valor(r.VL_BC_PIS) + Valor(r.ALIQ_PIS, 4) +
                                     ValorNulo(r.QUANT_BC_PIS, 3) + ValorNulo(r.ALIQ_PIS_QUANT, 4) +
                                     Valor(r.VL_PIS) + Texto(r.COD_CTA));
            });
            Cada(c.RegistroC495, [&](const TRegistroC495& r) {
                AddLinha("C495", Texto(r.COD_ITEM) + Texto(CstCofinsToStr(r.CST_COFINS)) + Inteiro(r.CFOP, true) +
                                     Valor(r.VL_ITEM) + Valor(r.VL_BC_COFINS) + Valor(r.ALIQ_COFINS, 4) +
                                     ValorNulo(r.QUANT_BC_COFINS, 3) + ValorNulo(r.ALIQ_COFINS_QUANT, 4) +
                                     Valor(r.VL_COFINS) + Texto(r.COD_CTA));
            });
        });
    });
}

}  // namespace sped::epc
