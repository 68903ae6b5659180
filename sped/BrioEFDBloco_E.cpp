/*
 * Builds the tree of block E records and writes it as lines, depth first, so that each child
 * follows the parent it belongs to. The New methods attach a record under a parent found with
 * Ultimo or UltimoPai, which makes the order of these calls part of the data. Writing starts with
 * WriteRegistroE001, which descends through the E100, E200, E300 and E500 branches, and ends with
 * WriteRegistroE990. The layout version in register 0000 decides which registers and fields
 * appear. AddLinha keeps the shared line total and the counters per register.
 */
#include "sped/BrioEFDBloco_E.h"

#include "sped/BrioEFDBloco_0.h"

namespace sped {

namespace {

// IND_PROC of E112, E230 and E312, written as an integer.
int64_t ProcessoNumerico(TBrioOrigemProcesso Valor) {
    // The codes are spelled out instead of using Ord, so reordering the enumeration cannot change
    // the file. Any value without its own case, opNenhum included, gives 9.
    switch (Valor) {
        case TBrioOrigemProcesso::opSefaz: return 0;
        case TBrioOrigemProcesso::opJusticaFederal: return 1;
        case TBrioOrigemProcesso::opJusticaEstadual: return 2;
        case TBrioOrigemProcesso::opSecexRFB: return 3;
        default: return 9;
    }
}

// IND_PROC of E116, E250 and E316: the same codes, and no process gives an empty field.
std::string ProcessoTexto(TBrioOrigemProcesso Valor) {
    // Only opNenhum is treated differently from the numeric form: here it gives an empty string,
    // there 9. opJusticaFederal gives "1" in both.
    return Valor == TBrioOrigemProcesso::opNenhum ? std::string() : std::to_string(ProcessoNumerico(Valor));
}

// Compares ordinals, so the versions must stay declared in ascending order in TBrioCodVer. The
// minimum itself counts: version 102 passes a test for 102.
bool Desde(TBrioCodVer Versao, TBrioCodVer Minima) { return Ord(Versao) >= Ord(Minima); }

}  // namespace

// The counter names follow the order in which the registers are written. E001 and E990 are absent
// because they are not counted by name; a new register needs its name here as well as in its
// AddLinha call.
TBloco_E::TBloco_E()
    : FRegistroE001(std::make_unique<TRegistroE001>()),
      FRegistroE990(std::make_unique<TRegistroE990>()),
      FContador({"E100", "E110", "E111", "E112", "E113", "E115", "E116", "E200", "E210", "E220",
                 "E230", "E240", "E250", "E300", "E310", "E311", "E312", "E313", "E316", "E500",
                 "E510", "E520", "E530"}) {}

TBloco_E::~TBloco_E() = default;

// Replaces both records, which destroys the tree, so pointers obtained earlier from the New
// methods must not be used afterwards. The line total lives in E990 and restarts with it; the
// counters are reset separately.
void TBloco_E::LimpaRegistros() {
    FRegistroE001 = std::make_unique<TRegistroE001>();
    FRegistroE990 = std::make_unique<TRegistroE990>();
    FContador.Zera();
    LimpaConteudo();
}

// Reads through Bloco_0 without a check, so the pointer and its register 0000 must be in place
// before a block with data is written. Adding records does not need them.
TBrioCodVer TBloco_E::Versao() const { return Bloco_0->Registro0000()->COD_VER; }

// E110 is a single member of E100 and not a list entry, so it exists as soon as its E100 does and
// has no New method here.
TRegistroE110& TBloco_E::E110Pai(const char* Registro) {
    // Without an E100 the child names the E110 as its missing parent.
    return UltimoPai(FRegistroE001->RegistroE100, Registro, "E110")->RegistroE110;
}
TRegistroE111* TBloco_E::RegistroE111New() { return E110Pai("E111").RegistroE111.New(); }
TRegistroE115* TBloco_E::RegistroE115New() { return E110Pai("E115").RegistroE115.New(); }
TRegistroE116* TBloco_E::RegistroE116New() { return E110Pai("E116").RegistroE116.New(); }
// Only the direct parent is looked up with names for an error message; the E100 above it goes
// through plain Ultimo.
TRegistroE112* TBloco_E::RegistroE112New() {
    return UltimoPai(Ultimo(FRegistroE001->RegistroE100)->RegistroE110.RegistroE111, "E112", "E111")
        ->RegistroE112.New();
}
TRegistroE113* TBloco_E::RegistroE113New() {
    return UltimoPai(Ultimo(FRegistroE001->RegistroE100)->RegistroE110.RegistroE111, "E113", "E111")
        ->RegistroE113.New();
}
TRegistroE210* TBloco_E::RegistroE210New() {
    return UltimoPai(FRegistroE001->RegistroE200, "E210", "E200")->RegistroE210.New();
}
// E220 and E250 are siblings under the same E210, so they may be added in either order; the writer
// puts all E220 records first.
TRegistroE220* TBloco_E::RegistroE220New() {
    return UltimoPai(Ultimo(FRegistroE001->RegistroE200)->RegistroE210, "E220", "E210")->RegistroE220.New();
}
TRegistroE250* TBloco_E::RegistroE250New() {
    return UltimoPai(Ultimo(FRegistroE001->RegistroE200)->RegistroE210, "E250", "E210")->RegistroE250.New();
}
// Three lookups lead from E200 through E210 to E220. A new E210 starts without E220 records, so
// one must be added before the next E230.
TRegistroE230* TBloco_E::RegistroE230New() {
    return UltimoPai(Ultimo(Ultimo(FRegistroE001->RegistroE200)->RegistroE210)->RegistroE220, "E230", "E220")
        ->RegistroE230.New();
}
TRegistroE240* TBloco_E::RegistroE240New() {
    return UltimoPai(Ultimo(Ultimo(FRegistroE001->RegistroE200)->RegistroE210)->RegistroE220, "E240", "E220")
        ->RegistroE240.New();
}
TRegistroE310* TBloco_E::RegistroE310New() {
    return UltimoPai(FRegistroE001->RegistroE300, "E310", "E300")->RegistroE310.New();
}
TRegistroE311* TBloco_E::RegistroE311New() {
    return UltimoPai(Ultimo(FRegistroE001->RegistroE300)->RegistroE310, "E311", "E310")->RegistroE311.New();
}
TRegistroE316* TBloco_E::RegistroE316New() {
    return UltimoPai(Ultimo(FRegistroE001->RegistroE300)->RegistroE310, "E316", "E310")->RegistroE316.New();
}
TRegistroE312* TBloco_E::RegistroE312New() {
    return UltimoPai(Ultimo(Ultimo(FRegistroE001->RegistroE300)->RegistroE310)->RegistroE311, "E312", "E311")
        ->RegistroE312.New();
}
// Attached to the E311 and not to the E310, alongside E312.
TRegistroE313* TBloco_E::RegistroE313New() {
    return UltimoPai(Ultimo(Ultimo(FRegistroE001->RegistroE300)->RegistroE310)->RegistroE311, "E313", "E311")
        ->RegistroE313.New();
}
TRegistroE510* TBloco_E::RegistroE510New() {
    return UltimoPai(FRegistroE001->RegistroE500, "E510", "E500")->RegistroE510.New();
}
TRegistroE520* TBloco_E::RegistroE520New() {
    return UltimoPai(FRegistroE001->RegistroE500, "E520", "E500")->RegistroE520.New();
}
TRegistroE530* TBloco_E::RegistroE530New() {
    return UltimoPai(Ultimo(FRegistroE001->RegistroE500)->RegistroE520, "E530", "E520")->RegistroE530.New();
}

// A null Registro counts the line in the block total only. With E001, E100 and E110 written,
// QTD_LIN_E is 3 while the counters for E100 and E110 are 1 each.
void TBloco_E::AddLinha(const std::string& Linha, const char* Registro) {
    Add(Linha);
    ++FRegistroE990->QTD_LIN_E;
    if (Registro) ++FContador[Registro];
}

void TBloco_E::WriteRegistroE001() {
    AddLinha(LFill("E001") + LFill(Ord(FRegistroE001->IND_MOV), 0), nullptr);
    // The flag decides, not the lists: records that were added are not written unless IND_MOV is
    // imComDados. Without data the version is not read either.
    if (FRegistroE001->IND_MOV != TBrioIndMov::imComDados) return;
    WriteRegistroE100();
    WriteRegistroE200();
    // Before version 109 the whole E300 branch is left out, so filled E300 records give neither
    // lines nor counts.
    if (Desde(Versao(), TBrioCodVer::vlVersao109)) WriteRegistroE300();
    WriteRegistroE500();
}

void TBloco_E::WriteRegistroE100() {
    const TRegistroE100List& lista = FRegistroE001->RegistroE100;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistroE100& r = *lista.Items(i);
        AddLinha(LFill("E100") + Data(r.DT_INI) + Data(r.DT_FIN), "E100");
        // Runs once per E100 even if nothing in the E110 was filled, so three E100 records give
        // three E110 lines.
        WriteRegistroE110(r.RegistroE110);
    }
}

void TBloco_E::WriteRegistroE110(const TRegistroE110& r) {
    // The amounts are written as the caller supplied them; no total is computed from the E111
    // adjustments. The order of the terms is the field order of the line.
    AddLinha(LFill("E110") + Valor(r.VL_TOT_DEBITOS) + Valor(r.VL_AJ_DEBITOS) + Valor(r.VL_TOT_AJ_DEBITOS) +
                 Valor(r.VL_ESTORNOS_CRED) + Valor(r.VL_TOT_CREDITOS) + Valor(r.VL_AJ_CREDITOS) +
                 Valor(r.VL_TOT_AJ_CREDITOS) + Valor(r.VL_ESTORNOS_DEB) + Valor(r.VL_SLD_CREDOR_ANT) +
                 Valor(r.VL_SLD_APURADO) + Valor(r.VL_TOT_DED) + Valor(r.VL_ICMS_RECOLHER) +
                 Valor(r.VL_SLD_CREDOR_TRANSPORTAR) + Valor(r.DEB_ESP),
             "E110");
    WriteRegistroE111(r);
    WriteRegistroE115(r);
    WriteRegistroE116(r);
}

void TBloco_E::WriteRegistroE111(const TRegistroE110& Pai) {
    for (int i = 0; i < Pai.RegistroE111.Count(); ++i) {
        const TRegistroE111& r = *Pai.RegistroE111.Items(i);
        AddLinha(LFill("E111") + LFill(r.COD_AJ_APUR) + LFill(r.DESCR_COMPL_AJ) + Valor(r.VL_AJ_APUR), "E111");
        // Both child lists are finished before the next E111 line, because a child is tied to its
        // parent only by position.
        WriteRegistroE112(r);
        WriteRegistroE113(r);
    }
}

void TBloco_E::WriteRegistroE112(const TRegistroE111& Pai) {
    for (int i = 0; i < Pai.RegistroE112.Count(); ++i) {
        const TRegistroE112& r = *Pai.RegistroE112.Items(i);
        AddLinha(LFill("E112") + Arrecadacao(r), "E112");
    }
}

void TBloco_E::WriteRegistroE113(const TRegistroE111& Pai) {
    const TBrioCodVer versao = Versao();
    if (!Desde(versao, TBrioCodVer::vlVersao102)) return;
    // The key field belongs to version 102 alone. Version 101 has left the method already, 102
    // writes the key, and 103 writes the line without it.
    const bool comChave = versao == TBrioCodVer::vlVersao102;
    for (int i = 0; i < Pai.RegistroE113.Count(); ++i) {
        const TRegistroE113& r = *Pai.RegistroE113.Items(i);
        AddLinha(LFill("E113") + DocumentoAjuste(r, comChave), "E113");
    }
}

void TBloco_E::WriteRegistroE115(const TRegistroE110& Pai) {
    for (int i = 0; i < Pai.RegistroE115.Count(); ++i) {
        const TRegistroE115& r = *Pai.RegistroE115.Items(i);
        AddLinha(LFill("E115") + LFill(r.COD_INF_ADIC) + Valor(r.VL_INF_ADIC) + LFill(r.DESCR_COMPL_AJ), "E115");
    }
}

// Shared by E112, E230 and E312, so a field change here alters all three lines. It uses the
// numeric process code and therefore never leaves that field blank.
std::string TBloco_E::Arrecadacao(const TRegistroE112& r) const {
    return LFill(r.NUM_DA) + LFill(r.NUM_PROC) + LFill(ProcessoNumerico(r.IND_PROC), 0) + LFill(r.PROC) +
           LFill(r.TXT_COMPL);
}

// Without the key the field is omitted entirely, not written empty, so COD_ITEM and VL_AJ_ITEM
// move one position to the left.
std::string TBloco_E::DocumentoAjuste(const TRegistroE113& r, bool ComChave) const {
    return LFill(r.COD_PART) + LFill(r.COD_MOD) + LFill(r.SER) + LFill(r.SUB) + LFill(r.NUM_DOC) + Data(r.DT_DOC) +
           (ComChave ? LFill(r.CHV_NFE) : std::string()) + LFill(r.COD_ITEM) + Valor(r.VL_AJ_ITEM);
}

// Shared by E116, E250 and E316. The process code is passed as text, which keeps an empty field in
// its place for opNenhum, whereas MES_REF disappears completely when ComMesRef is false.
std::string TBloco_E::Pagamento(const TRegistroE116& r, bool ComMesRef) const {
    return LFill(r.COD_OR) + Valor(r.VL_OR) + Data(r.DT_VCTO) + LFill(r.COD_REC) + LFill(r.NUM_PROC) +
           LFill(ProcessoTexto(r.IND_PROC)) + LFill(r.PROC) + LFill(r.TXT_COMPL) +
           (ComMesRef ? LFill(r.MES_REF) : std::string());
}

void TBloco_E::WriteRegistroE116(const TRegistroE110& Pai) {
    const TBrioCodVer versao = Versao();
    // Below version 102 no line is written. Version 102 gives E116 without MES_REF and 103 or
    // later gives it with that field.
    if (!Desde(versao, TBrioCodVer::vlVersao102)) return;
    for (int i = 0; i < Pai.RegistroE116.Count(); ++i)
        AddLinha(LFill("E116") + Pagamento(*Pai.RegistroE116.Items(i), Desde(versao, TBrioCodVer::vlVersao103)),
                 "E116");
}

void TBloco_E::WriteRegistroE200() {
    const TRegistroE200List& lista = FRegistroE001->RegistroE200;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistroE200& r = *lista.Items(i);
        AddLinha(LFill("E200") + LFill(r.UF) + Data(r.DT_INI) + Data(r.DT_FIN), "E200");
        WriteRegistroE210(r);
    }
}

void TBloco_E::WriteRegistroE210(const TRegistroE200& Pai) {
    for (int i = 0; i < Pai.RegistroE210.Count(); ++i) {
        const TRegistroE210& r = *Pai.RegistroE210.Items(i);
        // The indicator is written as its ordinal, so the order of its enumeration is the file's
        // code. The amounts come straight from the record without a check against the E220
        // children.
        AddLinha(LFill("E210") + LFill(Ord(r.IND_MOV_ST), 0) + Valor(r.VL_SLD_CRED_ANT_ST) + Valor(r.VL_DEVOL_ST) +
                     Valor(r.VL_RESSARC_ST) + Valor(r.VL_OUT_CRED_ST) + Valor(r.VL_AJ_CREDITOS_ST) +
                     Valor(r.VL_RETENCAO_ST) + Valor(r.VL_OUT_DEB_ST) + Valor(r.VL_AJ_DEBITOS_ST) +
                     Valor(r.VL_SLD_DEV_ANT_ST) + Valor(r.VL_DEDUCOES_ST) + Valor(r.VL_ICMS_RECOL_ST) +
                     Valor(r.VL_SLD_CRED_ST_TRANSPORTAR) + Valor(r.DEB_ESP_ST),
                 "E210");
        // E220 with its own children comes before E250, in line with the order of the counter
        // names.
        WriteRegistroE220(r);
        WriteRegistroE250(r);
    }
}

void TBloco_E::WriteRegistroE220(const TRegistroE210& Pai) {
    for (int i = 0; i < Pai.RegistroE220.Count(); ++i) {
        const TRegistroE220& r = *Pai.RegistroE220.Items(i);
        AddLinha(LFill("E220") + LFill(r.COD_AJ_APUR) + LFill(r.DESCR_COMPL_AJ) + Valor(r.VL_AJ_APUR), "E220");
        WriteRegistroE230(r);
        WriteRegistroE240(r);
    }
}

void TBloco_E::WriteRegistroE230(const TRegistroE220& Pai) {
    for (int i = 0; i < Pai.RegistroE230.Count(); ++i) {
        const TRegistroE230& r = *Pai.RegistroE230.Items(i);
        AddLinha(LFill("E230") + Arrecadacao(r), "E230");
    }
}

void TBloco_E::WriteRegistroE240(const TRegistroE220& Pai) {
    // Unlike E113 there is no lower limit: version 101 still writes E240, with the key, and from
    // 103 on the key is dropped.
    const bool comChave = !Desde(Versao(), TBrioCodVer::vlVersao103);
    for (int i = 0; i < Pai.RegistroE240.Count(); ++i) {
        const TRegistroE240& r = *Pai.RegistroE240.Items(i);
        AddLinha(LFill("E240") + DocumentoAjuste(r, comChave), "E240");
    }
}

void TBloco_E::WriteRegistroE250(const TRegistroE210& Pai) {
    const TBrioCodVer versao = Versao();
    // Same version rules as for E116: nothing before 102, and MES_REF from 103 on.
    if (!Desde(versao, TBrioCodVer::vlVersao102)) return;
    for (int i = 0; i < Pai.RegistroE250.Count(); ++i)
        AddLinha(LFill("E250") + Pagamento(*Pai.RegistroE250.Items(i), Desde(versao, TBrioCodVer::vlVersao103)),
                 "E250");
}

void TBloco_E::WriteRegistroE300() {
    const TRegistroE300List& lista = FRegistroE001->RegistroE300;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistroE300& r = *lista.Items(i);
        AddLinha(LFill("E300") + LFill(r.UF) + Data(r.DT_INI) + Data(r.DT_FIN), "E300");
        WriteRegistroE310(r);
    }
}

void TBloco_E::WriteRegistroE310(const TRegistroE300& Pai) {
    // The form of E310 follows the machine's date, not the period.
    const bool formaAtual = rtl::Date() > rtl::EncodeDate(2016, 12, 31);
    // Both forms start with the indicator and the same three amounts. The current form adds 17
    // more and keeps the DIFAL and FCP groups apart; the other adds 9 and mixes the two groups.
    for (int i = 0; i < Pai.RegistroE310.Count(); ++i) {
        const TRegistroE310& r = *Pai.RegistroE310.Items(i);
        std::string linha = LFill("E310") + LFill(Ord(r.IND_MOV_DIFAL), 0) + Valor(r.VL_SLD_CRED_ANT_DIF) +
                            Valor(r.VL_TOT_DEBITOS_DIFAL) + Valor(r.VL_OUT_DEB_DIFAL);
        // The forms also read different fields: one takes VL_RECOL_DIFAL and VL_RECOL_FCP, the
        // other a single VL_RECOL, and likewise for the balance carried forward. The caller has to
        // fill the set that matches the form in use.
        if (formaAtual)
            linha += Valor(r.VL_TOT_CREDITOS_DIFAL) + Valor(r.VL_OUT_CRED_DIFAL) + Valor(r.VL_SLD_DEV_ANT_DIFAL) +
                     Valor(r.VL_DEDUCOES_DIFAL) + Valor(r.VL_RECOL_DIFAL) + Valor(r.VL_SLD_CRED_TRANSPORTAR_DIFAL) +
                     Valor(r.DEB_ESP_DIFAL) + Valor(r.VL_SLD_CRED_ANT_FCP) + Valor(r.VL_TOT_DEB_FCP) +
                     Valor(r.VL_OUT_DEB_FCP) + Valor(r.VL_TOT_CRED_FCP) + Valor(r.VL_OUT_CRED_FCP) +
                     Valor(r.VL_SLD_DEV_ANT_FCP) + Valor(r.VL_DEDUCOES_FCP) + Valor(r.VL_RECOL_FCP) +
                     Valor(r.VL_SLD_CRED_TRANSPORTAR_FCP) + Valor(r.DEB_ESP_FCP);
        else
            linha += Valor(r.VL_TOT_DEB_FCP) + Valor(r.VL_TOT_CREDITOS_DIFAL) + Valor(r.VL_TOT_CRED_FCP) +
                     Valor(r.VL_OUT_CRED_DIFAL) + Valor(r.VL_SLD_DEV_ANT_DIFAL) + Valor(r.VL_DEDUCOES_DIFAL) +
                     Valor(r.VL_RECOL) + Valor(r.VL_SLD_CRED_TRANSPORTAR) + Valor(r.DEB_ESP_DIFAL);
        // The line is complete at this point and is added before the children, so that E311 and
        // E316 follow their E310.
        AddLinha(linha, "E310");
        WriteRegistroE311(r);
        WriteRegistroE316(r);
    }
}

void TBloco_E::WriteRegistroE311(const TRegistroE310& Pai) {
    for (int i = 0; i < Pai.RegistroE311.Count(); ++i) {
        const TRegistroE311& r = *Pai.RegistroE311.Items(i);
        AddLinha(LFill("E311") + LFill(r.COD_AJ_APUR) + LFill(r.DESCR_COMPL_AJ) + Valor(r.VL_AJ_APUR), "E311");
        WriteRegistroE312(r);
        WriteRegistroE313(r);
    }
}

void TBloco_E::WriteRegistroE312(const TRegistroE311& Pai) {
    for (int i = 0; i < Pai.RegistroE312.Count(); ++i) {
        const TRegistroE312& r = *Pai.RegistroE312.Items(i);
        AddLinha(LFill("E312") + Arrecadacao(r), "E312");
    }
}

void TBloco_E::WriteRegistroE313(const TRegistroE311& Pai) {
    for (int i = 0; i < Pai.RegistroE313.Count(); ++i) {
        const TRegistroE313& r = *Pai.RegistroE313.Items(i);
        // Does not use DocumentoAjuste because the key stands before the date here and is always
        // written; in E113 and E240 it comes after the date.
        AddLinha(LFill("E313") + LFill(r.COD_PART) + LFill(r.COD_MOD) + LFill(r.SER) + LFill(r.SUB) +
                     LFill(r.NUM_DOC) + LFill(r.CHV_DOCe) + Data(r.DT_DOC) + LFill(r.COD_ITEM) +
                     Valor(r.VL_AJ_ITEM),
                 "E313");
    }
}

void TBloco_E::WriteRegistroE316(const TRegistroE310& Pai) {
    // MES_REF is always included, since this branch is reached only from version 109 on, past the
    // 103 limit used for E116 and E250.
    for (int i = 0; i < Pai.RegistroE316.Count(); ++i)
        AddLinha(LFill("E316") + Pagamento(*Pai.RegistroE316.Items(i), true), "E316");
}

void TBloco_E::WriteRegistroE500() {
    const TRegistroE500List& lista = FRegistroE001->RegistroE500;
    for (int i = 0; i < lista.Count(); ++i) {
        const TRegistroE500& r = *lista.Items(i);
        // E500 has no version condition, and its E510 and E520 children are written in that order.
        AddLinha(LFill("E500") + LFill(Ord(r.IND_APUR), 0) + Data(r.DT_INI) + Data(r.DT_FIN), "E500");
        WriteRegistroE510(r);
        WriteRegistroE520(r);
    }
}

void TBloco_E::WriteRegistroE510(const TRegistroE500& Pai) {
    for (int i = 0; i < Pai.RegistroE510.Count(); ++i) {
        const TRegistroE510& r = *Pai.RegistroE510.Items(i);
        // CFOP is the one text field in this block that is passed with a length, 4.
        AddLinha(LFill("E510") + LFill(r.CFOP, 4) + LFill(r.CST_IPI) + Valor(r.VL_CONT_IPI) + Valor(r.VL_BC_IPI) +
                     Valor(r.VL_IPI),
                 "E510");
    }
}

void TBloco_E::WriteRegistroE520(const TRegistroE500& Pai) {
    for (int i = 0; i < Pai.RegistroE520.Count(); ++i) {
        const TRegistroE520& r = *Pai.RegistroE520.Items(i);
        AddLinha(LFill("E520") + Valor(r.VL_SD_ANT_IPI) + Valor(r.VL_DEB_IPI) + Valor(r.VL_CRED_IPI) +
                     Valor(r.VL_OD_IPI) + Valor(r.VL_OC_IPI) + Valor(r.VL_SC_IPI) + Valor(r.VL_SD_IPI),
                 "E520");
        // E530 adjustments belong to the E520 and so must be written before another E520 or E500
        // begins.
        WriteRegistroE530(r);
    }
}

void TBloco_E::WriteRegistroE530(const TRegistroE520& Pai) {
    for (int i = 0; i < Pai.RegistroE530.Count(); ++i) {
        const TRegistroE530& r = *Pai.RegistroE530.Items(i);
        // IND_AJ is written by ordinal, while IND_DOC goes through OrigemDoctoToStr, so only the
        // first depends directly on enumeration order.
        AddLinha(LFill("E530") + LFill(Ord(r.IND_AJ), 0) + Valor(r.VL_AJ) + LFill(r.COD_AJ) +
                     LFill(OrigemDoctoToStr(r.IND_DOC)) + LFill(r.NUM_DOC) + LFill(r.DESCR_AJ),
                 "E530");
    }
}

void TBloco_E::WriteRegistroE990() {
    // Lets a handler supply extra text around the closing line. The handler starts with an empty
    // string, and if it leaves it empty nothing is added.
    auto adicional = [this](const TWriteRegistroEvent& evento) {
        if (!evento) return;
        std::string texto;
        evento(texto);
        if (!texto.empty()) Add(texto);
    };
    adicional(OnBeforeWriteRegistroE990);
    // Raised before the line is built so that E990 counts itself: after 3 counted lines it reports
    // 4. Calling this method twice would count twice.
    ++FRegistroE990->QTD_LIN_E;
    // The cast selects the integer form of LFill explicitly; the function is also called with
    // text, dates and floating-point values.
    std::string linha = LFill("E990") + LFill(static_cast<int64_t>(FRegistroE990->QTD_LIN_E), 0);
    // The handler gets the finished line by reference and may change it; whatever it leaves is
    // what Add receives.
    if (OnWriteRegistroE990) OnWriteRegistroE990(linha);
    Add(linha);
    adicional(OnAfterWriteRegistroE990);
}

}  // namespace sped
