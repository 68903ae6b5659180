/*
 * Turns the block 1 record tree into text lines and counts them as they go out. The caller first
 * fills the tree through the New methods, which hang each child on the last parent created, then
 * writes it with WriteRegistro1001 and closes with WriteRegistro1990. The writers walk the lists
 * depth first, so a parent's line comes straight before those of its children. AddLinha joins the
 * parts: it hands the text to the base class, raises the line total that 1990 prints and raises
 * the register's own counter. LimpaRegistros takes tree, counters and text back to the start for
 * another run.
 */
#include "sped/BrioEFDBloco_1.h"

#include "platform/rtl/StrUtils.h"

namespace sped {

namespace {

// A document number: not empty once trimmed, and digits only.
bool NumeroValido(const std::string& Valor) {
    // The trimmed copy serves the test alone: " 42 " passes, and the caller still holds its own
    // string with the blanks.
    const std::string numero = rtl::Trim(Valor);
    if (numero.empty()) return false;
    // Signs, dots and inner blanks fail: "0012" passes, "12 3" and "-5" do not. There is no limit
    // on length, as the text is not turned into a number.
    for (char c : numero)
        if (c < '0' || c > '9') return false;
    // Reached only with at least one character, each of them a digit.
    return true;
}

// An unset connection type goes out as "1" instead of an empty field; any other value goes out as
// its ordinal, without padding.
std::string TpLigacao(TBrioTpLigacao Valor) {
    return Valor == TBrioTpLigacao::tlNenhum ? "1" : std::to_string(Ord(Valor));
}

// Unlike TpLigacao, the unset value leaves the field empty here. The others take two digits:
// ordinal 7 gives "07", ordinal 12 gives "12".
std::string GrupoTensao(TBrioGrupoTensao Valor) {
    if (Valor == TBrioGrupoTensao::gtNenhum) return {};
    const int64_t codigo = Ord(Valor);
    return (codigo < 10 ? "0" : "") + std::to_string(codigo);
}

}  // namespace

// The names given to FContador are the keys that AddLinha raises and the Count getters read, so a
// new register needs its name here at its place in the file's order, which Contagem9900 relies on.
// 1001 and 1990 are left out, as their lines are not counted by register.
TBloco_1::TBloco_1()
    : FRegistro1001(std::make_unique<TRegistro1001>()),
      FRegistro1990(std::make_unique<TRegistro1990>()),
      FContador({"1010", "1100", "1105", "1110", "1200", "1210", "1300", "1310", "1320", "1350",
                 "1360", "1370", "1390", "1391", "1400", "1500", "1510", "1600", "1700", "1710",
                 "1800", "1900", "1910", "1920", "1921", "1922", "1923", "1925", "1926"}) {}

TBloco_1::~TBloco_1() = default;

// Frees the whole record tree, so pointers got earlier from the getters or the New methods are
// dead after this call. Bloco_0 and the settings of the base class are not touched here.
void TBloco_1::LimpaRegistros() {
    FRegistro1001 = std::make_unique<TRegistro1001>();
    FRegistro1990 = std::make_unique<TRegistro1990>();
    // The counters must fall together with the tree: 1990 was just renewed with zero lines, and
    // counts kept from an earlier run would be added to those of the next one.
    FContador.Zera();
    LimpaConteudo();
}

// The new record joins the last 1100 created, so the caller must finish the children of one 1100
// before it creates the next. The two codes passed to UltimoPai name the child and the parent it
// needs.
TRegistro1105* TBloco_1::Registro1105New() {
    return UltimoPai(FRegistro1001->Registro1100, "1105", "1100")->Registro1105.New();
}
// Two steps down: the last 1100, then its last 1105. Only the newest branch is looked at: after
// 1100, 1105 and a second 1100, the 1105 of the first one is out of reach, and a new 1105 is
// needed before a 1110.
TRegistro1110* TBloco_1::Registro1110New() {
    return UltimoPai(Ultimo(FRegistro1001->Registro1100)->Registro1105, "1110", "1105")->Registro1110.New();
}
// Hangs on the last 1200, whatever other registers were created in between, since each list keeps
// its own last record.
TRegistro1210* TBloco_1::Registro1210New() {
    return UltimoPai(FRegistro1001->Registro1200, "1210", "1200")->Registro1210.New();
}
TRegistro1310* TBloco_1::Registro1310New() {
    return UltimoPai(FRegistro1001->Registro1300, "1310", "1300")->Registro1310.New();
}
// A nozzle record belongs to the last tank of the last 1300, so 1300, 1310 and 1320 have to be
// created in that order.
TRegistro1320* TBloco_1::Registro1320New() {
    return UltimoPai(Ultimo(FRegistro1001->Registro1300)->Registro1310, "1320", "1310")->Registro1320.New();
}
// 1360 and 1370 are both direct children of 1350. They may be created in any order between
// themselves, because the writer puts out the whole 1360 list before the 1370 list.
TRegistro1360* TBloco_1::Registro1360New() {
    return UltimoPai(FRegistro1001->Registro1350, "1360", "1350")->Registro1360.New();
}
TRegistro1370* TBloco_1::Registro1370New() {
    return UltimoPai(FRegistro1001->Registro1350, "1370", "1350")->Registro1370.New();
}
TRegistro1391* TBloco_1::Registro1391New() {
    return UltimoPai(FRegistro1001->Registro1390, "1391", "1390")->Registro1391.New();
}
TRegistro1510* TBloco_1::Registro1510New() {
    return UltimoPai(FRegistro1001->Registro1500, "1510", "1500")->Registro1510.New();
}
TRegistro1710* TBloco_1::Registro1710New() {
    return UltimoPai(FRegistro1001->Registro1700, "1710", "1700")->Registro1710.New();
}
// Opens the branch that the 1920 family hangs on: Ultimo1920 goes through the last 1910 of the
// last 1900.
TRegistro1910* TBloco_1::Registro1910New() {
    return UltimoPai(FRegistro1001->Registro1900, "1910", "1900")->Registro1910.New();
}

// The one way out for the lines of this block except the closing one. The line total and the
// register count move together here; a line sent straight to Add would be missing from both. A
// null Registro counts the line in the total only.
void TBloco_1::AddLinha(const std::string& Linha, const char* Registro) {
    Add(Linha);
    ++FRegistro1990->QTD_LIN_1;
    if (Registro) ++FContador[Registro];
}

// Writes the opening line and then the registers in ascending code order, whatever order they were
// created in.
void TBloco_1::WriteRegistro1001() {
    // Passes no register name, so 1001 counts as a line of the block but has no counter of its
    // own.
    AddLinha(LFill("1001") + LFill(Ord(FRegistro1001->IND_MOV), 0), nullptr);
    // The flag decides, not the lists: records created while IND_MOV still has its starting value
    // imSemDados are not written. The block is then 1001 and 1990 alone, with a total of 2.
    if (FRegistro1001->IND_MOV != TBrioIndMov::imComDados) return;
    WriteRegistro1010();
    WriteRegistro1100();
    WriteRegistro1200();
    WriteRegistro1300();
    WriteRegistro1350();
    WriteRegistro1390();
    WriteRegistro1400();
    WriteRegistro1500();
    WriteRegistro1600();
    WriteRegistro1700();
    WriteRegistro1800();
    WriteRegistro1900();
}

void TBloco_1::WriteRegistro1010() {
    // The nine indicators go out as the caller gave them; nothing here checks or defaults them.
    Cada(FRegistro1001->Registro1010, [&](const TRegistro1010& r) {
        AddLinha(LFill("1010") + LFill(r.IND_EXP) + LFill(r.IND_CCRF) + LFill(r.IND_COMB) + LFill(r.IND_USINA) +
                     LFill(r.IND_VA) + LFill(r.IND_EE) + LFill(r.IND_CART) + LFill(r.IND_FORM) + LFill(r.IND_AER),
                 "1010");
    });
}

void TBloco_1::WriteRegistro1100() {
    // A 1105 line holds no key of its 1100, and a 1110 line none of its 1105. Position alone ties
    // them together, hence the nested visits: a child list must be finished before the next
    // parent's line is added.
    Cada(FRegistro1001->Registro1100, [&](const TRegistro1100& r) {
        // IND_DOC and NAT_EXP are written as enum ordinals, so reordering those enums would change
        // the file. TP_CHC goes through its own conversion instead.
        AddLinha(LFill("1100") + LFill(Ord(r.IND_DOC), 0) + LFill(r.NRO_DE) + Data(r.DT_DE) +
                     LFill(Ord(r.NAT_EXP), 0) + LFill(r.NRO_RE) + Data(r.DT_RE) + LFill(r.CHC_EMB) + Data(r.DT_CHC) +
                     Data(r.DT_AVB) + LFill(ConhecEmbarqueToStr(r.TP_CHC)) + LFill(r.PAIS),
                 "1100");
        Cada(r.Registro1105, [&](const TRegistro1105& f) {
            AddLinha(LFill("1105") + LFill(f.COD_MOD) + LFill(f.SERIE) + LFill(f.NUM_DOC) + LFill(f.CHV_NFE) +
                         Data(f.DT_DOC) + LFill(f.COD_ITEM),
                     "1105");
            Cada(f.Registro1110, [&](const TRegistro1110& n) {
                // The quantity goes through Volume, not Valor: it is a double, not a Currency
                // amount.
                AddLinha(LFill("1110") + LFill(n.COD_PART) + LFill(n.COD_MOD) + LFill(n.SER) + LFill(n.NUM_DOC) +
                             Data(n.DT_DOC) + LFill(n.CHV_NFE) + LFill(n.NR_MEMO) + Volume(n.QTD) + LFill(n.UNID),
                         "1110");
            });
        });
    });
}

void TBloco_1::WriteRegistro1200() {
    // The balance fields are written as given. Nothing here checks that they add up, nor that the
    // 1210 amounts match CRED_UTIL.
    Cada(FRegistro1001->Registro1200, [&](const TRegistro1200& r) {
        AddLinha(LFill("1200") + LFill(r.COD_AJ_APUR) + Valor(r.SLD_CRED) + Valor(r.CRED_APR) + Valor(r.CRED_RECEB) +
                     Valor(r.CRED_UTIL) + Valor(r.SLD_CRED_FIM),
                 "1200");
        Cada(r.Registro1210, [&](const TRegistro1210& f) {
            AddLinha(LFill("1210") + LFill(f.TIPO_UTIL) + LFill(f.NR_DOC) + Valor(f.VL_CRED_UTIL), "1210");
        });
    });
}

// The eight volumes that 1300 and 1310 have in common, in field order. Both pass themselves as the
// shared base class, so a change here alters both lines.
std::string TBloco_1::Movimento(const TMovimentoCombustivel& r) const {
    return Volume(r.ESTQ_ABERT) + Volume(r.VOL_ENTR) + Volume(r.VOL_DISP) + Volume(r.VOL_SAIDAS) +
           Volume(r.ESTQ_ESCR) + Volume(r.VAL_AJ_PERDA) + Volume(r.VAL_AJ_GANHO) + Volume(r.FECH_FISICO);
}

void TBloco_1::WriteRegistro1300() {
    // Three levels deep: the day's total for the product, its tanks, and the nozzles of each tank.
    // For one 1300 with two tanks of one nozzle each the lines are 1300, 1310, 1320, 1310, 1320.
    Cada(FRegistro1001->Registro1300, [&](const TRegistro1300& r) {
        AddLinha(LFill("1300") + LFill(r.COD_ITEM) + Data(r.DT_FECH) + Movimento(r), "1300");
        Cada(r.Registro1310, [&](const TRegistro1310& t) {
            AddLinha(LFill("1310") + LFill(t.NUM_TANQUE) + Movimento(t), "1310");
            Cada(t.Registro1320, [&](const TRegistro1320& b) {
                // The nozzle has fields of its own and does not use Movimento: six texts for the
                // nozzle and the intervention, then four volumes.
                AddLinha(LFill("1320") + LFill(b.NUM_BICO) + LFill(b.NR_INTERV) + LFill(b.MOT_INTERV) +
                             LFill(b.NOM_INTERV) + LFill(b.CNPJ_INTERV) + LFill(b.CPF_INTERV) + Volume(b.VAL_FECHA) +
                             Volume(b.VAL_ABERT) + Volume(b.VOL_AFERI) + Volume(b.VOL_VENDAS),
                         "1320");
            });
        });
    });
}

void TBloco_1::WriteRegistro1350() {
    // The two child lists are written one after the other, so seals (1360) come before nozzles
    // (1370) even if they were created mixed.
    Cada(FRegistro1001->Registro1350, [&](const TRegistro1350& r) {
        AddLinha(LFill("1350") + LFill(r.SERIE) + LFill(r.FABRICANTE) + LFill(r.MODELO) +
                     LFill(Ord(r.TIPO_MEDICAO), 0),
                 "1350");
        Cada(r.Registro1360, [&](const TRegistro1360& f) {
            AddLinha(LFill("1360") + LFill(f.NUM_LACRE) + Data(f.DT_APLICACAO), "1360");
        });
        Cada(r.Registro1370, [&](const TRegistro1370& f) {
            AddLinha(LFill("1370") + LFill(f.NUM_BICO) + LFill(f.COD_ITEM) + LFill(f.NUM_TANQUE), "1370");
        });
    });
}

void TBloco_1::WriteRegistro1390() {
    Cada(FRegistro1001->Registro1390, [&](const TRegistro1390& r) {
        AddLinha(LFill("1390") + LFill(r.COD_PROD), "1390");
        Cada(r.Registro1391, [&](const TRegistro1391& f) {
            // These quantities are held as Currency and go through Valor with two decimals, unlike
            // the fuel volumes of 1300, which go through Volume.
            AddLinha(LFill("1391") + Data(f.DT_REGISTRO) + Valor(f.QTD_MOID) + Valor(f.ESTQ_INI) +
                         Valor(f.QTD_PRODUZ) + Valor(f.ENT_ANID_HID) + Valor(f.OUTR_ENTR) + Valor(f.PERDA) +
                         Valor(f.CONS) + Valor(f.SAI_ANI_HID) + Valor(f.SAIDAS) + Valor(f.ESTQ_FIN) +
                         Valor(f.ESTQ_INI_MEL) + Valor(f.PROD_DIA_MEL) + Valor(f.UTIL_MEL) + Valor(f.PROD_ALC_MEL) +
                         LFill(f.OBS),
                     "1391");
        });
    });
}

void TBloco_1::WriteRegistro1400() {
    Cada(FRegistro1001->Registro1400, [&](const TRegistro1400& r) {
        AddLinha(LFill("1400") + LFill(r.COD_ITEM) + LFill(r.MUN) + Valor(r.VALOR), "1400");
    });
}

void TBloco_1::WriteRegistro1500() {
    Cada(FRegistro1001->Registro1500, [&](const TRegistro1500& r) {
        // The last two fields treat an unset value in opposite ways: TpLigacao turns it into "1",
        // GrupoTensao leaves it empty.
        AddLinha(LFill("1500") + LFill(r.IND_OPER) + LFill(r.IND_EMIT) + LFill(r.COD_PART) + LFill(r.COD_MOD) +
                     LFill(CodSitToStr(r.COD_SIT)) + LFill(r.SER) + LFill(r.SUB) +
                     LFill(ClasseConsumoToStr(r.COD_CONS)) + LFill(r.NUM_DOC) + Data(r.DT_DOC) + Data(r.DT_E_S) +
                     Valor(r.VL_DOC) + Valor(r.VL_DESC) + Valor(r.VL_FORN) + Valor(r.VL_SERV_NT) + Valor(r.VL_TERC) +
                     Valor(r.VL_DA) + Valor(r.VL_BC_ICMS) + Valor(r.VL_ICMS) + Valor(r.VL_BC_ICMS_ST) +
                     Valor(r.VL_ICMS_ST) + LFill(r.COD_INF) + Valor(r.VL_PIS) + Valor(r.VL_COFINS) +
                     LFill(TpLigacao(r.TP_LIGACAO)) + LFill(GrupoTensao(r.COD_GRUPO_TENSAO)),
                 "1500");
        Cada(r.Registro1510, [&](const TRegistro1510& f) {
            // CST_ICMS and CFOP ask LFill for widths of 3 and 4, while the other texts go without
            // one. Quantities use Volume; the rates ALIQ_ICMS and ALIQ_ST go out with two decimals
            // like the amounts.
            AddLinha(LFill("1510") + LFill(f.NUM_ITEM) + LFill(f.COD_ITEM) + LFill(f.COD_CLASS) + Volume(f.QTD) +
                         LFill(f.UNID) + Valor(f.VL_ITEM) + Valor(f.VL_DESC) + LFill(f.CST_ICMS, 3) +
                         LFill(f.CFOP, 4) + Valor(f.VL_BC_ICMS) + Valor(f.ALIQ_ICMS) + Valor(f.VL_ICMS) +
                         Valor(f.VL_BC_ICMS_ST) + Valor(f.ALIQ_ST) + Valor(f.VL_ICMS_ST) + LFill(Ord(f.IND_REC), 0) +
                         LFill(f.COD_PART) + Valor(f.VL_PIS) + Valor(f.VL_COFINS) + LFill(f.COD_CTA),
                     "1510");
        });
    });
}

void TBloco_1::WriteRegistro1600() {
    Cada(FRegistro1001->Registro1600, [&](const TRegistro1600& r) {
        AddLinha(LFill("1600") + LFill(r.COD_PART) + Valor(r.TOT_CREDITO) + Valor(r.TOT_DEBITO), "1600");
    });
}

// Passes the text as received, before trimming, to fill the "%s" of the message. When Check
// returns after a failed test, the caller carries on and still writes the line.
void TBloco_1::Numeracao(const std::string& Valor, const char* Mensagem) const {
    Check(NumeroValido(Valor), Mensagem, {Valor});
}

void TBloco_1::WriteRegistro1700() {
    // The three numbers are checked before the line is added, so if a Check throws, the record
    // leaves no line and no count, while the records before it stay written.
    Cada(FRegistro1001->Registro1700, [&](const TRegistro1700& r) {
        Numeracao(r.NUM_DOC_INI, "(1-1700) Documento Fiscal: Numeração incorreta \"%s\" para Documento Inicial");
        Numeracao(r.NUM_DOC_FIN, "(1-1700) Documento Fiscal: Numeração incorreta \"%s\" para Documento Final");
        Numeracao(r.NUM_AUT, "(1-1700) Documento Fiscal: Numeração incorreta \"%s\" para Número Autorização");
        AddLinha(LFill("1700") + LFill(DispositivoToStr(r.COD_DISP), 2) + LFill(r.COD_MOD, 2) + LFill(r.SER, 4) +
                     LFill(r.SUB, 3) + LFill(r.NUM_DOC_INI, 12) + LFill(r.NUM_DOC_FIN, 12) + LFill(r.NUM_AUT, 60),
                 "1700");
        // A cancelled range carries a first and a last number and no authorisation, hence two
        // checks here against three in the parent. That the range lies within the parent's is not
        // tested.
        Cada(r.Registro1710, [&](const TRegistro1710& f) {
            Numeracao(f.NUM_DOC_INI,
                      "(1-1710) Documento Fiscal Cancelado: Numeração incorreta \"%s\" para Documento Inicial");
            Numeracao(f.NUM_DOC_FIN,
                      "(1-1710) Documento Fiscal Cancelado: Numeração incorreta \"%s\" para Documento Final");
            AddLinha(LFill("1710") + LFill(f.NUM_DOC_INI, 12) + LFill(f.NUM_DOC_FIN, 12), "1710");
        });
    });
}

void TBloco_1::WriteRegistro1800() {
    Cada(FRegistro1001->Registro1800, [&](const TRegistro1800& r) {
        // The only register of this block that passes the Nulo flag with its amounts. IND_RAT also
        // passes a width of 6; its decimals stay at 2.
        AddLinha(LFill("1800") + Valor(r.VL_CARGA, true) + Valor(r.VL_PASS, true) + Valor(r.VL_FAT, true) +
                     Valor(r.IND_RAT, true, 6) + Valor(r.VL_ICMS_ANT, true) + Valor(r.VL_BC_ICMS, true) +
                     Valor(r.VL_ICMS_APUR, true) + Valor(r.VL_BC_ICMS_APUR, true) + Valor(r.VL_DIF, true),
                 "1800");
    });
}

void TBloco_1::WriteRegistro1900() {
    // The lower levels are handed on with the 1910 itself, so WriteRegistro1920 sees only the
    // records of that period.
    Cada(FRegistro1001->Registro1900, [&](const TRegistro1900& r) {
        AddLinha(LFill("1900") + LFill(r.IND_APUR_ICMS, 1) + LFill(r.DESCR_COMPL_OUT_APUR), "1900");
        Cada(r.Registro1910, [&](const TRegistro1910& f) {
            AddLinha(LFill("1910") + Data(f.DT_INI) + Data(f.DT_FIN), "1910");
            WriteRegistro1920(f);
        });
    });
}

void TBloco_1::WriteRegistro1920(const TRegistro1910& Pai) {
    // The deepest branch of the block. Under one 1920 the order is: each 1921 followed by its 1922
    // and then its 1923 lines, after that the 1925 list, and last the 1926 list.
    Cada(Pai.Registro1920, [&](const TRegistro1920& r) {
        AddLinha(LFill("1920") + Valor(r.VL_TOT_TRANSF_DEBITOS_OA) + Valor(r.VL_TOT_AJ_DEBITOS_OA) +
                     Valor(r.VL_ESTORNOS_CRED_OA) + Valor(r.VL_TOT_TRANSF_CREDITOS_OA) +
                     Valor(r.VL_TOT_AJ_CREDITOS_OA) + Valor(r.VL_ESTORNOS_DEB_OA) + Valor(r.VL_SLD_CREDOR_ANT_OA) +
                     Valor(r.VL_SLD_APURADO_OA) + Valor(r.VL_TOT_DED) + Valor(r.VL_ICMS_RECOLHER_OA) +
                     Valor(r.VL_SLD_CREDOR_TRANSP_OA) + Valor(r.DEB_ESP_OA),
                 "1920");
        Cada(r.Registro1921, [&](const TRegistro1921& f) {
            AddLinha(LFill("1921") + LFill(f.COD_AJ_APUR) + LFill(f.DESCR_COMPL_AJ) + Valor(f.VL_AJ_APUR), "1921");
            // 1922 and 1923 both belong to the 1921 just written, so they must go out inside this
            // visit, before the next adjustment.
            Cada(f.Registro1922, [&](const TRegistro1922& n) {
                AddLinha(LFill("1922") + LFill(n.NUM_DA) + LFill(n.NUM_PROC) + LFill(n.IND_PROC) + LFill(n.PROC) +
                             LFill(n.TXT_COMPL),
                         "1922");
            });
            Cada(f.Registro1923, [&](const TRegistro1923& n) {
                AddLinha(LFill("1923") + LFill(n.COD_PART) + LFill(n.COD_MOD) + LFill(n.SER) + LFill(n.SUB) +
                             LFill(n.NUM_DOC) + Data(n.DT_DOC) + LFill(n.COD_ITEM) + Valor(n.VL_AJ_ITEM),
                         "1923");
            });
        });
        Cada(r.Registro1925, [&](const TRegistro1925& f) {
            AddLinha(LFill("1925") + LFill(f.COD_INF_ADIC) + Valor(f.VL_INF_ADIC) + LFill(f.DESCR_COMPL_AJ), "1925");
        });
        Cada(r.Registro1926, [&](const TRegistro1926& f) {
            AddLinha(LFill("1926") + LFill(f.COD_OR) + Valor(f.VL_OR) + Data(f.DT_VCTO) + LFill(f.COD_REC) +
                         LFill(f.NUM_PROC) + LFill(f.IND_PROC) + LFill(f.PROC) + LFill(f.TXT_COMPL) +
                         LFill(f.MES_REF),
                     "1926");
        });
    });
}

// The total includes the closing line itself, so it is raised before the text is made: after 1001
// and one 1010 the count is 2 and the line says 3. AddLinha would raise it too late, after the
// text was built. A second call would add a second closing line.
void TBloco_1::WriteRegistro1990() {
    ++FRegistro1990->QTD_LIN_1;
    Add(LFill("1990") + LFill(static_cast<int64_t>(FRegistro1990->QTD_LIN_1), 0));
}

}  // namespace sped
