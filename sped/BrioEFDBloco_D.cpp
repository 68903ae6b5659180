/*
 * Turns the tree of block D records held under FRegistroD001 into text lines. WriteRegistroD001
 * opens the block and, when it has data, walks the top-level lists; a record's children are
 * written before its next sibling. Record lines pass through AddLinha, which lets a handler change
 * the text, adds it and updates the counters in FRegistroD990 and FContador. WriteRegistroD990
 * must come last, since it writes the total gathered by then. LimpaRegistros drops the tree and
 * resets the counters for another run.
 */
#include "sped/BrioEFDBloco_D.h"

#include "sped/BrioEFDBloco_0.h"

namespace sped {

namespace {

// Cancelled, denied and unused numbers leave their amounts empty when zero.
bool SemValores(TBrioCodSit Situacao) {
    // The D100 and D500 writers pass this result along with their amounts. Other situations return
    // false. A new situation without values has to be added here to affect both records.
    return Situacao == TBrioCodSit::sdCancelado || Situacao == TBrioCodSit::sdCanceladoExtemp ||
           Situacao == TBrioCodSit::sdDoctoDenegado || Situacao == TBrioCodSit::sdDoctoNumInutilizada;
}

// IND_FRT of D100: the codes changed for periods from July 2012.
std::string IndFrtD100(TBrioIndFrt Valor, rtl::TDateTime Inicio) {
    // The start of the period decides, not the date of the document. A period starting on 1 July
    // 2012 already takes the newer codes, while one starting on 30 June 2012 uses the switch
    // below.
    if (Inicio >= rtl::EncodeDate(2012, 7, 1)) return IndFrtToStr(Valor);
    switch (Valor) {
        case TBrioIndFrt::tfPorContaEmitente: return "1";
        case TBrioIndFrt::tfPorContaDestinatario: return "2";
        case TBrioIndFrt::tfPorContaTerceiros: return "0";
        case TBrioIndFrt::tfSemCobrancaFrete: return "9";
        // A value without an older code gives an empty text instead of stopping the writing.
        default: return {};
    }
}

int64_t TpAssinante(TBrioTpAssinante Valor) {
    // assNenhum becomes 0 whatever its place in the enumeration, and the others are shifted up by
    // one, so ordinal 0 is written as 1 and ordinal 2 as 3. Reordering the enumeration would
    // change the codes in the output.
    return Valor == TBrioTpAssinante::assNenhum ? 0 : Ord(Valor) + 1;
}

// The last value of these enumerations is written as 9.
template <typename E>
int64_t OutrosNove(E Valor, E Outros) {
    // Outros is tested by value, so its ordinal does not matter. For example, an ordinal of 2 is
    // returned as 2, but Outros gives 9 even if its ordinal is 6.
    return Valor == Outros ? 9 : Ord(Valor);
}

}  // namespace

// Strips blanks and punctuation, so "5.353" is stored as "5353". Other characters are kept,
// letters included, and neither length nor content is checked. An empty value clears the field.
void TRegistroD190::SetCFOP(const std::string& Value) {
    FCFOP.clear();
    for (char c : Value)
        if (std::string_view(" (),-./").find(c) == std::string_view::npos) FCFOP += c;
}

// FContador receives the code of each record that is written through AddLinha, so a new record
// type needs its code here as well. D001 and D990 are missing from the list because their writers
// call Add directly and count only in QTD_LIN_D.
TBloco_D::TBloco_D()
    : FRegistroD001(std::make_unique<TRegistroD001>()),
      FRegistroD990(std::make_unique<TRegistroD990>()),
      FContador({"D100", "D101", "D110", "D120", "D130", "D140", "D150", "D160", "D161", "D162",
                 "D170", "D180", "D190", "D195", "D197", "D300", "D301", "D310", "D350", "D355",
                 "D360", "D365", "D370", "D390", "D400", "D410", "D411", "D420", "D500", "D510",
                 "D530", "D590", "D600", "D610", "D690", "D695", "D696", "D697"}) {}

TBloco_D::~TBloco_D() = default;

// Both root objects are replaced, so pointers or references to the old ones are invalid after this
// call. The line total lives in FRegistroD990 and starts again with the new object, and FContador
// is zeroed alongside it so that the two counts keep in step.
void TBloco_D::LimpaRegistros() {
    FRegistroD001 = std::make_unique<TRegistroD001>();
    FRegistroD990 = std::make_unique<TRegistroD990>();
    FContador.Zera();
    LimpaConteudo();
}

// A D100 has to be created before its D110. The count is tested first so that D100() is not asked
// for a parent while the list is empty; in that case the call throws and nothing is created.
TRegistroD110* TBloco_D::RegistroD110New() {
    if (FRegistroD001->RegistroD100.Count() == 0)
        throw EBrioSPEDFiscalException("O registro D110 deve ser filho do registro D100, e não existe nenhum D100 pai!");
    return D100()->RegistroD110.New();
}

// Lets a handler supply a line of its own before or after a group of records. The handler fills
// the empty text it receives; if it leaves it empty, or if no handler is bound, no line is added.
void TBloco_D::AddEvento(const TWriteRegistroEvent& Evento) {
    if (!Evento) return;
    std::string texto;
    Evento(texto);
    if (!texto.empty()) Add(texto);
}

// The handler runs before Add, so its changes to the line reach the output. Linha is a private
// copy, which leaves the caller's text alone. Registro chooses the counter and should match the
// code at the start of the line, as nothing compares the two.
void TBloco_D::AddLinha(std::string Linha, const char* Registro, const TWriteRegistroEvent& Evento) {
    if (Evento) Evento(Linha);
    Add(Linha);
    ++FRegistroD990->QTD_LIN_D;
    ++FContador[Registro];
}

// Throws for profile A and simply returns for other profiles. The profile is read from record 0000
// through Bloco_0, which must therefore be linked and filled before this call.
void TBloco_D::PerfilPermite(const char* Registro) const {
    if (Bloco_0->Registro0000()->IND_PERFIL == TBrioIndPerfil::pfPerfilA)
        throw EBrioSPEDFiscalException(std::string("O Registro") + Registro +
                                       ", não deve ser gerado em movimentações de entrada nem saída, no PerfilA");
}

// The opening line is counted here by hand because it does not go through AddLinha.
void TBloco_D::WriteRegistroD001() {
    Add(LFill("D001") + LFill(Ord(FRegistroD001->IND_MOV), 0));
    ++FRegistroD990->QTD_LIN_D;
    // Without the imComDados indicator the block consists of its opening line, and records already
    // in the lists are not written. No handler runs in that case either.
    if (FRegistroD001->IND_MOV != TBrioIndMov::imComDados) return;
    // The groups follow in ascending record code, an order that comes only from this sequence of
    // calls.
    WriteRegistroD100();
    WriteRegistroD300();
    WriteRegistroD350();
    WriteRegistroD400();
    WriteRegistroD500();
    WriteRegistroD600();
    WriteRegistroD695();
}

// The before and after events frame the whole list and not each document. With three D100 records
// they fire once each, while OnWriteRegistroD100 fires three times. They also fire when the list
// is empty.
void TBloco_D::WriteRegistroD100() {
    AddEvento(OnBeforeWriteRegistroD100);
    Cada(FRegistroD001->RegistroD100, [&](const TRegistroD100& r) {
        const bool nulo = SemValores(r.COD_SIT);
        // Only an unused number loses its CHV_CTE. Cancelled and denied documents keep the key
        // although they share the nulo flag. The empty text still goes through LFill, so the field
        // keeps its place in the line.
        const bool inutilizada = r.COD_SIT == TBrioCodSit::sdDoctoNumInutilizada;
        AddLinha(LFill("D100") + LFill(Ord(r.IND_OPER), 0) + LFill(Ord(r.IND_EMIT), 0) + LFill(r.COD_PART) +
                     LFill(r.COD_MOD) + LFill(CodSitToStr(r.COD_SIT)) + LFill(r.SER) + LFill(r.SUB) +
                     LFill(r.NUM_DOC) + LFill(inutilizada ? std::string() : r.CHV_CTE) + Data(r.DT_DOC) +
                     Data(r.DT_A_P) + LFill(r.TP_CT_e) + LFill(r.CHV_CTE_REF) + Valor(r.VL_DOC, nulo) +
                     Valor(r.VL_DESC, nulo) +
                     LFill(IndFrtD100(r.IND_FRT, DT_INI)) +
                     Valor(r.VL_SERV, nulo) + Valor(r.VL_BC_ICMS, nulo) + Valor(r.VL_ICMS, nulo) +
                     Valor(r.VL_NT, nulo) + LFill(r.COD_INF) + LFill(r.COD_CTA),
                 "D100", OnWriteRegistroD100);
        // Children are written inside the loop, since a child line carries no reference to its
        // parent and belongs to it by position alone.
        WriteFilhosD100(r);
    });
    AddEvento(OnAfterWriteRegistroD100);
}

// Writes the children of one D100 in ascending record code. The nulo flag of the parent is not
// handed down, so it affects the D100 line only.
void TBloco_D::WriteFilhosD100(const TRegistroD100& Pai) {
    Cada(Pai.RegistroD101, [&](const TRegistroD101& r) {
        AddLinha(LFill("D101") + Valor(r.VL_FCP_UF_DEST) + Valor(r.VL_ICMS_UF_DEST) + Valor(r.VL_ICMS_UF_REM), "D101");
    });
    // D110 and D160 have nested records of their own and are written by separate methods, called
    // at their place in the sequence.
    WriteRegistroD110(Pai);
    Cada(Pai.RegistroD130, [&](const TRegistroD130& r) {
        AddLinha(LFill("D130") + LFill(r.COD_PART_CONSG) + LFill(r.COD_PART_RED) +
                     LFill(TipoFreteRedespachoToStr(r.IND_FRT_RED)) + LFill(r.COD_MUN_ORIG) + LFill(r.COD_MUN_DEST) +
                     LFill(r.VEIC_ID) + Valor(r.VL_LIQ_FRT) + Valor(r.VL_SEC_CAT) + Valor(r.VL_DESP) +
                     Valor(r.VL_PEDG) + Valor(r.VL_OUT) + Valor(r.VL_FRT) + LFill(r.UF_ID),
                 "D130");
    });
    Cada(Pai.RegistroD140, [&](const TRegistroD140& r) {
        // IND_VEIC and IND_NAV are written as their ordinals, so the order of those enumerations
        // is part of the output format.
        AddLinha(LFill("D140") + LFill(r.COD_PART_CONSG) + LFill(r.COD_MUN_ORIG) + LFill(r.COD_MUN_DEST) +
                     LFill(Ord(r.IND_VEIC), 0) + LFill(r.VEIC_ID) + LFill(Ord(r.IND_NAV), 0) + LFill(r.VIAGEM) +
                     Valor(r.VL_FRT_LIQ) + Valor(r.VL_DESP_PORT) + Valor(r.VL_DESP_CAR_DESC) + Valor(r.VL_OUT) +
                     Valor(r.VL_FRT_BRT) + Valor(r.VL_FRT_MM),
                 "D140");
    });
    Cada(Pai.RegistroD150, [&](const TRegistroD150& r) {
        AddLinha(LFill("D150") + LFill(r.COD_MUN_ORIG) + LFill(r.COD_MUN_DEST) + LFill(r.VEIC_ID) + LFill(r.VIAGEM) +
                     LFill(TipoTarifaToStr(r.IND_TFA)) + Valor(r.VL_PESO_TX) + Valor(r.VL_TX_TERR) +
                     Valor(r.VL_TX_RED) + Valor(r.VL_OUT) + Valor(r.VL_TX_ADV),
                 "D150");
    });
    WriteRegistroD160(Pai);
    Cada(Pai.RegistroD170, [&](const TRegistroD170& r) {
        AddLinha(LFill("D170") + LFill(r.COD_PART_CONSG) + LFill(r.COD_PART_RED) + LFill(r.COD_MUN_ORIG) +
                     LFill(r.COD_MUN_DEST) + LFill(r.OTM) + LFill(Ord(r.IND_NAT_FRT), 0) + Valor(r.VL_LIQ_FRT) +
                     Valor(r.VL_GRIS) + Valor(r.VL_PDG) + Valor(r.VL_OUT) + Valor(r.VL_FRT) + LFill(r.VEIC_ID) +
                     LFill(r.UF_ID),
                 "D170");
    });
    Cada(Pai.RegistroD180, [&](const TRegistroD180& r) {
        AddLinha(LFill("D180") + LFill(r.NUM_SEQ) + LFill(Ord(r.IND_EMIT), 0) + LFill(r.CNPJ_EMIT) + LFill(r.UF_EMIT) +
                     LFill(r.IE_EMIT) + LFill(r.COD_MUN_ORIG) + LFill(r.CNPJ_CPF_TOM) + LFill(r.UF_TOM) +
                     LFill(r.IE_TOM) + LFill(r.COD_MUN_DEST) + LFill(r.COD_MOD) + LFill(r.SER) + LFill(r.SUB) +
                     LFill(r.NUM_DOC) + Data(r.DT_DOC) + Valor(r.VL_DOC),
                 "D180");
    });
    // CFOP() reads the text cleaned by SetCFOP. The other records of this block use a plain CFOP
    // field, which is written as it was filled.
    Cada(Pai.RegistroD190, [&](const TRegistroD190& r) {
        AddLinha(LFill("D190") + LFill(r.CST_ICMS) + LFill(r.CFOP()) + Valor(r.ALIQ_ICMS) + Valor(r.VL_OPR) +
                     Valor(r.VL_BC_ICMS) + Valor(r.VL_ICMS) + Valor(r.VL_RED_BC) + LFill(r.COD_OBS),
                 "D190");
    });
    Cada(Pai.RegistroD195, [&](const TRegistroD195& r) {
        AddLinha(LFill("D195") + LFill(r.COD_OBS) + LFill(r.TXT_COMPL), "D195");
        // The D197 lines of one D195 come before the next D195, which ties each adjustment to its
        // observation.
        Cada(r.RegistroD197, [&](const TRegistroD197& f) {
            AddLinha(LFill("D197") + LFill(f.COD_AJ) + LFill(f.DESCR_COMPL_AJ) + LFill(f.COD_ITEM) +
                         Valor(f.VL_BC_ICMS) + Valor(f.ALIQ_ICMS, false, 6) + Valor(f.VL_ICMS) + Valor(f.VL_OUTROS),
                     "D197");
        });
    });
}

// This runs once for each D100, so its before and after events fire per parent: three D100 records
// trigger them three times, even if none has a D110.
void TBloco_D::WriteRegistroD110(const TRegistroD100& Pai) {
    AddEvento(OnBeforeWriteRegistroD110);
    Cada(Pai.RegistroD110, [&](const TRegistroD110& r) {
        AddLinha(LFill("D110") + LFill(r.NUN_ITEM, 3) + LFill(r.COD_ITEM) + Valor(r.VL_SERV) + Valor(r.VL_OUT), "D110",
                 OnWriteRegistroD110);
        // The D120 lines follow their own D110 item; a separate loop after the items would attach
        // them all to the last one.
        Cada(r.RegistroD120, [&](const TRegistroD120& f) {
            AddLinha(LFill("D120") + LFill(f.COD_MUN_ORIG) + LFill(f.COD_MUN_DEST) + LFill(f.VEIC_ID) + LFill(f.UF_ID),
                     "D120");
        });
    });
    AddEvento(OnAfterWriteRegistroD110);
}

// For each D160, its D161 lines come first and its D162 lines next, before the following D160
// starts.
void TBloco_D::WriteRegistroD160(const TRegistroD100& Pai) {
    Cada(Pai.RegistroD160, [&](const TRegistroD160& r) {
        AddLinha(LFill("D160") + LFill(r.DESPACHO) + LFill(r.CNPJ_CPF_REM) + LFill(r.IE_REM) + LFill(r.COD_MUN_ORI) +
                     LFill(r.CNPJ_CPF_DEST) + LFill(r.IE_DEST) + LFill(r.COD_MUN_DEST),
                 "D160");
        Cada(r.RegistroD161, [&](const TRegistroD161& f) {
            AddLinha(LFill("D161") + LFill(TipoTransporteToStr(f.IND_CARGA)) + LFill(f.CNPJ_COL) + LFill(f.IE_COL) +
                         LFill(f.COD_MUN_COL) + LFill(f.CNPJ_ENTG) + LFill(f.IE_ENTG) + LFill(f.COD_MUN_ENTG),
                     "D161");
        });
        Cada(r.RegistroD162, [&](const TRegistroD162& f) {
            AddLinha(LFill("D162") + LFill(f.COD_MOD) + LFill(f.SER) + LFill(f.NUM_DOC) + Data(f.DT_DOC) +
                         Valor(f.VL_DOC) + Valor(f.VL_MERC) + LFill(f.QTD_VOL, 0) + Valor(f.PESO_BRT) +
                         Valor(f.PESO_LIQ),
                     "D162");
        });
    });
}

void TBloco_D::WriteRegistroD300() {
    Cada(FRegistroD001->RegistroD300, [&](const TRegistroD300& r) {
        AddLinha(LFill("D300") + LFill(r.COD_MOD) + LFill(r.SER) + LFill(r.SUB) + LFill(r.NUM_DOC_INI) +
                     LFill(r.NUM_DOC_FIN) + LFill(r.CST_ICMS) + LFill(r.CFOP) + Valor(r.ALIQ_ICMS) + Data(r.DT_DOC) +
                     Valor(r.VL_OPR) + Valor(r.VL_DESC) + Valor(r.VL_SERV) + Valor(r.VL_SEG) + Valor(r.VL_OUT_DESP) +
                     Valor(r.VL_BC_ICMS) + Valor(r.VL_ICMS) + Valor(r.VL_RED_BC) + LFill(r.COD_OBS) +
                     LFill(r.COD_CTA),
                 "D300");
        // The cancelled numbers follow the D300 line that gives the number range, one D301 line
        // per number.
        Cada(r.RegistroD301, [&](const TRegistroD301& f) { AddLinha(LFill("D301") + LFill(f.NUM_DOC_CANC), "D301"); });
        Cada(r.RegistroD310, [&](const TRegistroD310& f) {
            AddLinha(LFill("D310") + LFill(f.COD_MUN_ORIG) + Valor(f.VL_SERV) + Valor(f.VL_BC_ICMS) + Valor(f.VL_ICMS),
                     "D310");
        });
    });
}

void TBloco_D::WriteRegistroD350() {
    Cada(FRegistroD001->RegistroD350, [&](const TRegistroD350& r) {
        AddLinha(LFill("D350") + LFill(r.COD_MOD) + LFill(r.ECF_MOD) + LFill(r.ECF_FAB) + LFill(r.ECF_CX), "D350");
        // Goes down one more level for each D350, so its D355 lines with all their children are
        // complete before the next D350.
        WriteRegistroD355(r);
    });
}

// Writes each D355 with its D360, D365 and D390 children in that order.
void TBloco_D::WriteRegistroD355(const TRegistroD350& Pai) {
    Cada(Pai.RegistroD355, [&](const TRegistroD355& r) {
        AddLinha(LFill("D355") + Data(r.DT_DOC) + LFill(r.CRO, 3) + LFill(r.CRZ, 6) + LFill(r.NUM_COO_FIN, 6) +
                     Valor(r.GT_FIN) + Valor(r.VL_BRT),
                 "D355");
        Cada(r.RegistroD360, [&](const TRegistroD360& f) {
            AddLinha(LFill("D360") + Valor(f.VL_PIS) + Valor(f.VL_COFINS), "D360");
        });
        Cada(r.RegistroD365, [&](const TRegistroD365& f) {
            AddLinha(LFill("D365") + LFill(f.COD_TOT_PAR) + Valor(f.VLR_ACUM_TOT) + LFill(f.NR_TOT) +
                         LFill(f.DESCR_NR_TOT),
                     "D365");
            // D370 belongs to D365 and not directly to D355. If the first D365 has two of them and
            // the second has none, the lines run D365, D370, D370, D365.
            Cada(f.RegistroD370, [&](const TRegistroD370& n) {
                AddLinha(LFill("D370") + LFill(n.COD_MUN_ORIG) + Valor(n.VL_SERV) + Valor(n.QTD_BILH) +
                             Valor(n.VL_BC_ICMS) + Valor(n.VL_ICMS),
                         "D370");
            });
        });
        Cada(r.RegistroD390, [&](const TRegistroD390& f) {
            AddLinha(LFill("D390") + LFill(f.CST_ICMS) + LFill(f.CFOP) + Valor(f.ALIQ_ICMS) + Valor(f.VL_OPR) +
                         Valor(f.VL_BC_ISSQN) + Valor(f.ALIQ_ISSQN) + Valor(f.VL_ISSQN) + Valor(f.VL_BC_ICMS) +
                         Valor(f.VL_ICMS) + LFill(f.COD_OBS),
                     "D390");
        });
    });
}

void TBloco_D::WriteRegistroD400() {
    Cada(FRegistroD001->RegistroD400, [&](const TRegistroD400& r) {
        AddLinha(LFill("D400") + LFill(r.COD_PART) + LFill(r.COD_MOD) + LFill(CodSitToStr(r.COD_SIT)) + LFill(r.SER) +
                     LFill(r.SUB) + LFill(r.NUM_DOC) + Data(r.DT_DOC) + Valor(r.VL_DOC) + Valor(r.VL_DESC) +
                     Valor(r.VL_SERV) + Valor(r.VL_BC_ICMS) + Valor(r.VL_ICMS) + Valor(r.VL_PIS) +
                     Valor(r.VL_COFINS) + LFill(r.COD_CTA),
                 "D400");
        Cada(r.RegistroD410, [&](const TRegistroD410& f) {
            AddLinha(LFill("D410") + LFill(f.COD_MOD) + LFill(f.SER) + LFill(f.SUB) + LFill(f.NUM_DOC_INI) +
                         LFill(f.NUM_DOC_FIN) + Data(f.DT_DOC) + LFill(f.CST_ICMS) + LFill(f.CFOP) +
                         Valor(f.ALIQ_ICMS) + Valor(f.VL_OPR) + Valor(f.VL_DESC) + Valor(f.VL_SERV) +
                         Valor(f.VL_BC_ICMS) + Valor(f.VL_ICMS),
                     "D410");
            // D411 hangs under its D410, so it must be written before the loop reaches the next
            // D410 or the D420 lines.
            Cada(f.RegistroD411,
                 [&](const TRegistroD411& n) { AddLinha(LFill("D411") + LFill(n.NUM_DOC_CANC), "D411"); });
        });
        Cada(r.RegistroD420, [&](const TRegistroD420& f) {
            AddLinha(LFill("D420") + LFill(f.COD_MUN_ORIG) + Valor(f.VL_SERV) + Valor(f.VL_BC_ICMS) + Valor(f.VL_ICMS),
                     "D420");
        });
    });
}

// Builds the fields after the record code that D590 and D696 have in common. The callers put their
// own code in front, so a change to a field or its order here alters both records.
std::string TBloco_D::Analitico(const TRegistroD590& r) const {
    return LFill(r.CST_ICMS, 3) + LFill(r.CFOP, 4) + Valor(r.ALIQ_ICMS, false, 6) + Valor(r.VL_OPR) +
           Valor(r.VL_BC_ICMS) + Valor(r.VL_ICMS) + Valor(r.VL_BC_ICMS_UF) + Valor(r.VL_ICMS_UF) + Valor(r.VL_RED_BC) +
           LFill(r.COD_OBS);
}

void TBloco_D::WriteRegistroD500() {
    Cada(FRegistroD001->RegistroD500, [&](const TRegistroD500& r) {
        // As in D100, the flag goes with the amounts of this line; here it also goes with the
        // subscriber type, whose code for assNenhum is 0.
        const bool nulo = SemValores(r.COD_SIT);
        AddLinha(LFill("D500") + LFill(Ord(r.IND_OPER), 0) + LFill(Ord(r.IND_EMIT), 0) + LFill(r.COD_PART) +
                     LFill(r.COD_MOD) + LFill(CodSitToStr(r.COD_SIT)) + LFill(r.SER) + LFill(r.SUB) +
                     LFill(r.NUM_DOC) + Data(r.DT_DOC) + Data(r.DT_A_P) + Valor(r.VL_DOC, nulo) +
                     Valor(r.VL_DESC, nulo) + Valor(r.VL_SERV, nulo) + Valor(r.VL_SERV_NT, nulo) +
                     Valor(r.VL_TERC, nulo) + Valor(r.VL_DA, nulo) + Valor(r.VL_BC_ICMS, nulo) +
                     Valor(r.VL_ICMS, nulo) + LFill(r.COD_INF) + Valor(r.VL_PIS, nulo) + Valor(r.VL_COFINS, nulo) +
                     LFill(r.COD_CTA) + LFill(TpAssinante(r.TP_ASSINANTE), 0, nulo),
                 "D500");
        WriteRegistroD510(r);
        Cada(r.RegistroD530, [&](const TRegistroD530& f) {
            // IND_SERV is written as its ordinal, except that spOutros becomes 9.
            AddLinha(LFill("D530") + LFill(OutrosNove(f.IND_SERV, TBrioServicoPrestado::spOutros), 0) +
                         Data(f.DT_INI_SERV) + Data(f.DT_FIN_SERV) + LFill(f.PER_FISCAL) + LFill(f.COD_AREA) +
                         LFill(f.TERMINAL),
                     "D530");
        });
        Cada(r.RegistroD590, [&](const TRegistroD590& f) { AddLinha(LFill("D590") + Analitico(f), "D590"); });
    });
}

// Called for each D500, so the before and after events surround the items of one document and fire
// even if it has none.
void TBloco_D::WriteRegistroD510(const TRegistroD500& Pai) {
    AddEvento(OnBeforeWriteRegistroD510);
    Cada(Pai.RegistroD510, [&](const TRegistroD510& r) {
        // IND_REC follows the same rule as IND_SERV in D530: recTerceiroOutras is written as 9 and
        // other values as their ordinal.
        AddLinha(LFill("D510") + LFill(r.NUM_ITEM) + LFill(r.COD_ITEM) + LFill(r.COD_CLASS) +
                     Valor(r.QTD, false, 0, 3) + LFill(r.UNID) + Valor(r.VL_ITEM) + Valor(r.VL_DESC) +
                     LFill(r.CST_ICMS, 3) + LFill(r.CFOP, 4) + Valor(r.VL_BC_ICMS) + Valor(r.ALIQ_ICMS) +
                     Valor(r.VL_ICMS) + Valor(r.VL_BC_ICMS_UF) + Valor(r.VL_ICMS_UF) +
                     LFill(OutrosNove(r.IND_REC, TBrioIndReceita::recTerceiroOutras), 0) + LFill(r.COD_PART) +
                     Valor(r.VL_PIS) + Valor(r.VL_COFINS) + LFill(r.COD_CTA),
                 "D510", OnWriteRegistroD510);
    });
    AddEvento(OnAfterWriteRegistroD510);
}

void TBloco_D::WriteRegistroD600() {
    const TRegistroD600List& lista = FRegistroD001->RegistroD600;
    // The profile is checked before the first D600 line is added, so a refusal leaves no partial
    // D600 group behind. An empty list skips the check, which means that profile A is accepted as
    // long as there are no D600 records.
    if (lista.Count() > 0) PerfilPermite("D600");
    Cada(lista, [&](const TRegistroD600& r) {
        AddLinha(LFill("D600"), "D600");
        if (r.RegistroD610.Count() > 0) PerfilPermite("D610");
        Cada(r.RegistroD610, [&](const TRegistroD610&) { AddLinha(LFill("D610"), "D610"); });
        if (r.RegistroD690.Count() > 0) PerfilPermite("D690");
        Cada(r.RegistroD690, [&](const TRegistroD690&) { AddLinha(LFill("D690"), "D690"); });
    });
}

// Three levels are nested here: each D695 is followed by its D696 lines, and each D696 by its D697
// lines, one for every UF entry.
void TBloco_D::WriteRegistroD695() {
    Cada(FRegistroD001->RegistroD695, [&](const TRegistroD695& r) {
        AddLinha(LFill("D695") + LFill(r.COD_MOD) + LFill(r.SER) + LFill(r.NRO_ORD_INI, 9) + LFill(r.NRO_ORD_FIN, 9) +
                     Data(r.DT_DOC_INI) + Data(r.DT_DOC_FIN) + LFill(r.NOM_MEST) + LFill(r.CHV_COD_DIG),
                 "D695");
        Cada(r.RegistroD696, [&](const TRegistroD696& f) {
            // A D696 can be passed to Analitico, which takes a TRegistroD590, so the two lines
            // differ only in their code.
            AddLinha(LFill("D696") + Analitico(f), "D696");
            Cada(f.RegistroD697, [&](const TRegistroD697& n) {
                AddLinha(LFill("D697") + LFill(n.UF, 2) + Valor(n.VL_BC_ICMS) + Valor(n.VL_ICMS), "D697");
            });
        });
    });
}

void TBloco_D::WriteRegistroD990() {
    // The count is raised before the line is built because the closing line includes itself. With
    // D001, one D100 and one D190 the total stands at 3, so D990 reports 4; a block without data
    // reports 2. A second call would count once more.
    ++FRegistroD990->QTD_LIN_D;
    Add(LFill("D990") + LFill(static_cast<int64_t>(FRegistroD990->QTD_LIN_D), 0));
}

}  // namespace sped
