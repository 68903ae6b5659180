/*
 * Holds the data of block C as a tree of plain records, which carry values and child lists but do
 * no arithmetic or validation. TRegistroC001 is the root: its lists hold the documents, and each
 * document holds the lists of its own details. TBloco_C appends a new child to the newest record
 * of the parent's level, so callers fill the tree depth first: a C100, its first C170, that item's
 * C171, and only then the next C170. A parent contains its child lists by value, which is why
 * child types are declared before their parents.
 */
#pragma once
// Registers of block C. Amounts are fixed point with four decimals; dates
// are day counts, 0 meaning no date.
#include <string>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"

namespace sped {

using rtl::Currency;
using rtl::TDateTime;

// --- Children of C100 -------------------------------------------------------

class TRegistroC101 {
public:
    Currency VL_FCP_UF_DEST, VL_ICMS_UF_DEST, VL_ICMS_UF_REM;
};
using TRegistroC101List = TRegistroLista<TRegistroC101>;

class TRegistroC105 {
public:
    // The default is a concrete choice, fuels and lubricants, so a record whose OPER was never set
    // cannot be told from one where that value was chosen. The same holds for most enumerated
    // fields below.
    TBrioIndOperST OPER = TBrioIndOperST::toCombustiveisLubrificantes;
    std::string UF;
};
using TRegistroC105List = TRegistroLista<TRegistroC105>;

class TRegistroC111 {
public:
    std::string NUM_PROC;
    TBrioOrigemProcesso IND_PROC = TBrioOrigemProcesso::opSefaz;
};
using TRegistroC111List = TRegistroLista<TRegistroC111>;

class TRegistroC112 {
public:
    TBrioDoctoArrecada COD_DA = TBrioDoctoArrecada::daEstadualArrecadacao;
    std::string UF, NUM_DA, COD_AUT;
    Currency VL_DA;
    TDateTime DT_VCTO = 0;
    TDateTime DT_PGTO = 0;
};
using TRegistroC112List = TRegistroLista<TRegistroC112>;

class TRegistroC113 {
public:
    // Direction and issuer describe the referenced document, not the C100 above it. They start as
    // inbound and own issue whatever the parent note holds, because nothing copies the parent's
    // values down.
    TBrioIndOper IND_OPER = TBrioIndOper::tpEntradaAquisicao;
    TBrioIndEmit IND_EMIT = TBrioIndEmit::edEmissaoPropria;
    std::string COD_PART, COD_MOD, SER, SUB, NUM_DOC;
    TDateTime DT_DOC = 0;
    std::string CHV_DOCe;
};
using TRegistroC113List = TRegistroLista<TRegistroC113>;

class TRegistroC114 {
public:
    std::string COD_MOD, ECF_FAB, ECF_CX, NUM_DOC;
    TDateTime DT_DOC = 0;
};
using TRegistroC114List = TRegistroLista<TRegistroC114>;

class TRegistroC115 {
public:
    TBrioTipoTransporte IND_CARGA = TBrioTipoTransporte::ttRodoviario;
    std::string CNPJ_COL, IE_COL, CPF_COL, COD_MUN_COL, CNPJ_ENTG, IE_ENTG, CPF_ENTG, COD_MUN_ENTG;
};
using TRegistroC115List = TRegistroLista<TRegistroC115>;

class TRegistroC116 {
public:
    std::string COD_MOD, NR_SAT, CHV_CFE, NUM_CFE;
    TDateTime DT_DOC = 0;
};
using TRegistroC116List = TRegistroLista<TRegistroC116>;

// Groups the references that belong to one complementary text. Its six lists are filled through
// the newest C110, so finish the C111 to C116 records of one text before adding the next C110, or
// they land under the wrong one.
class TRegistroC110 {
public:
    std::string COD_INF, TXT_COMPL;
    TRegistroC111List RegistroC111;
    TRegistroC112List RegistroC112;
    TRegistroC113List RegistroC113;
    TRegistroC114List RegistroC114;
    TRegistroC115List RegistroC115;
    TRegistroC116List RegistroC116;
};
using TRegistroC110List = TRegistroLista<TRegistroC110>;

class TRegistroC120 {
public:
    TBrioDoctoImporta COD_DOC_IMP = TBrioDoctoImporta::diImportacao;
    // Spelled with two underscores before IMP; code that fills the record must use the same
    // spelling.
    std::string NUM_DOC__IMP;
    Currency PIS_IMP, COFINS_IMP;
    std::string NUM_ACDRAW;
};
using TRegistroC120List = TRegistroLista<TRegistroC120>;

class TRegistroC130 {
public:
    // One value of untaxed services, then three pairs of base and tax. No tax is derived from its
    // base, so both halves of a pair must be set.
    Currency VL_SERV_NT, VL_BC_ISSQN, VL_ISSQN, VL_BC_IRRF, VL_IRRF, VL_BC_PREV, VL_PREV;
};
using TRegistroC130List = TRegistroLista<TRegistroC130>;

class TRegistroC141 {
public:
    std::string NUM_PARC;
    TDateTime DT_VCTO = 0;
    Currency VL_PARC;
};
using TRegistroC141List = TRegistroLista<TRegistroC141>;

class TRegistroC140 {
public:
    TBrioIndEmit IND_EMIT = TBrioIndEmit::edEmissaoPropria;
    TBrioTipoTitulo IND_TIT = TBrioTipoTitulo::tcDuplicata;
    std::string DESC_TIT, NUM_TIT;
    // Independent of the list below: the class does not tie it to RegistroC141. With three C141
    // records in the list and this field untouched, it still reads 0.
    int QTD_PARC = 0;
    Currency VL_TIT;
    TRegistroC141List RegistroC141;
};
using TRegistroC140List = TRegistroLista<TRegistroC140>;

class TRegistroC160 {
public:
    std::string COD_PART, VEIC_ID;
    int QTD_VOL = 0;
    // Weights are fixed point, so 12.3456 is held exactly but a fifth decimal does not fit. Gross
    // and net are separate inputs, and neither is checked against the other.
    Currency PESO_BRT, PESO_LIQ;
    std::string UF_ID;
};
using TRegistroC160List = TRegistroLista<TRegistroC160>;

class TRegistroC165 {
public:
    std::string COD_PART, VEIC_ID, COD_AUT, NR_PASSE, HORA, TEMPER;
    int QTD_VOL = 0;
    Currency PESO_BRT, PESO_LIQ;
    std::string NOM_MOT, CPF, UF_ID;
};
using TRegistroC165List = TRegistroLista<TRegistroC165>;

// --- Children of C170 -------------------------------------------------------

class TRegistroC171 {
public:
    std::string NUM_TANQUE;
    // Quantities are mostly double, which leaves room for more than four decimals at the price of
    // binary rounding: 0.1 is not held exactly, so avoid comparing such fields for equality.
    double QTDE = 0;
};
using TRegistroC171List = TRegistroLista<TRegistroC171>;

class TRegistroC172 {
public:
    Currency VL_BC_ISSQN, ALIQ_ISSQN, VL_ISSQN;
};
using TRegistroC172List = TRegistroLista<TRegistroC172>;

class TRegistroC173 {
public:
    std::string LOTE_MED;
    double QTD_ITEM = 0;
    // Manufacture and expiry dates are stored as given; their order is not checked here.
    TDateTime DT_FAB = 0;
    TDateTime DT_VAL = 0;
    TBrioTipoBaseMedicamento IND_MED = TBrioTipoBaseMedicamento::bmCalcTabeladoSugerido;
    TBrioTipoProduto TP_PROD = TBrioTipoProduto::tpSimilar;
    Currency VL_TAB_MAX;
};
using TRegistroC173List = TRegistroLista<TRegistroC173>;

class TRegistroC174 {
public:
    TBrioTipoArmaFogo IND_ARM = TBrioTipoArmaFogo::tafPermitido;
    std::string NUM_ARM, DESCR_COMPL;
};
using TRegistroC174List = TRegistroLista<TRegistroC174>;

class TRegistroC175 {
public:
    TBrioIndVeicOper IND_VEIC_OPER = TBrioIndVeicOper::tovVendaPConcess;
    std::string CNPJ, UF, CHASSI_VEIC;
};
using TRegistroC175List = TRegistroLista<TRegistroC175>;

class TRegistroC176 {
public:
    std::string COD_MOD_ULT_E, NUM_DOC_ULT_E, SER_ULT_E;
    TDateTime DT_ULT_E = 0;
    std::string COD_PART_ULT_E;
    double QUANT_ULT_E = 0;
    // Unit values are double because a division can need more than four decimals. For 10.00 over 3
    // units, fixed point keeps 3.3333, and three of them give 9.9999; double keeps about
    // 3.333333333, which multiplies back to 10.00 after rounding.
    double VL_UNIT_ULT_E = 0;
    double VL_UNIT_BC_ST = 0;
};
using TRegistroC176List = TRegistroLista<TRegistroC176>;

class TRegistroC177 {
public:
    std::string COD_SELO_IPI;
    // Unlike the other item quantities this one is fixed point, so it takes no more than four
    // decimals.
    Currency QT_SELO_IPI;
};
using TRegistroC177List = TRegistroLista<TRegistroC177>;

class TRegistroC178 {
public:
    std::string CL_ENQ;
    Currency VL_UNID;
    // The standard quantity is double while VL_UNID is fixed point; a product of the two has to be
    // rounded by whoever computes it.
    double QUANT_PAD = 0;
};
using TRegistroC178List = TRegistroLista<TRegistroC178>;

class TRegistroC179 {
public:
    Currency BC_ST_ORIG_DEST, ICMS_ST_REP, ICMS_ST_COMPL, BC_RET, ICMS_RET;
};
using TRegistroC179List = TRegistroLista<TRegistroC179>;

class TRegistroC170 {
public:
    // Every field has its value from its own initializer: a constructor of the record's own, so
    // that a new item (a month has hundreds of thousands) is not zeroed whole before that.
    TRegistroC170() noexcept {}
    // The empty constructor turns off the zeroing that value initialization would do first. A
    // number, enumeration or pointer added to this class must therefore carry its own initializer,
    // or it starts with an indeterminate value. The constructor is also noexcept, so a member
    // whose default construction throws would end the program.
    std::string NUM_ITEM, COD_ITEM, DESCR_COMPL;
    double QTD = 0;
    std::string UNID;
    Currency VL_ITEM, VL_DESC;
    TBrioIndMovFisica IND_MOV = TBrioIndMovFisica::mfSim;
    // Codes are text so that leading zeros survive: a CST of 060 held as a number would come back
    // as 60.
    std::string CST_ICMS, CFOP, COD_NAT;
    // Base, rate and tax are three separate inputs for ICMS and again for ICMS ST. Changing the
    // base or the rate leaves the tax as it was, so update them together.
    Currency VL_BC_ICMS, ALIQ_ICMS, VL_ICMS, VL_BC_ICMS_ST, ALIQ_ST, VL_ICMS_ST;
    TBrioApuracaoIPI IND_APUR = TBrioApuracaoIPI::iaMensal;
    std::string CST_IPI, COD_ENQ;
    Currency VL_BC_IPI, ALIQ_IPI, VL_IPI;
    std::string CST_PIS;
    // PIS can be charged on a value with a percentage, or on a quantity with an amount per unit;
    // each way has its own base and rate fields. The rate per unit is double because a rate such
    // as 0.00125 needs five decimals, one more than fixed point holds.
    Currency VL_BC_PIS, ALIQ_PIS_PERC;
    double QUANT_BC_PIS = 0;
    double ALIQ_PIS_R = 0;
    Currency VL_PIS;
    std::string CST_COFINS;
    // Same two ways of charging as PIS, with fields of their own: setting the PIS group does not
    // fill this one.
    Currency VL_BC_COFINS, ALIQ_COFINS_PERC;
    double QUANT_BC_COFINS = 0;
    double ALIQ_COFINS_R = 0;
    Currency VL_COFINS;
    std::string COD_CTA;
    // These nine lists are members of every item, including items with no children, so another
    // list or a large field here makes each of a month's items bigger.
    TRegistroC171List RegistroC171;
    TRegistroC172List RegistroC172;
    TRegistroC173List RegistroC173;
    TRegistroC174List RegistroC174;
    TRegistroC175List RegistroC175;
    TRegistroC176List RegistroC176;
    TRegistroC177List RegistroC177;
    TRegistroC178List RegistroC178;
    TRegistroC179List RegistroC179;
};
using TRegistroC170List = TRegistroListaEmBlocos<TRegistroC170>;

// Summarises a note per combination of CST, CFOP and ICMS rate. Items with the same CST and CFOP
// but rates of 18 and 12 belong in two records, since one record has room for a single rate. The
// totals are set by the caller, not summed from the C170 items.
class TRegistroC190 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_RED_BC, VL_IPI;
    std::string COD_OBS;
};
using TRegistroC190List = TRegistroLista<TRegistroC190, true>;

class TRegistroC197 {
public:
    std::string COD_AJ, DESCR_COMPL_AJ, COD_ITEM;
    Currency VL_BC_ICMS, ALIQ_ICMS, VL_ICMS, VL_OUTROS;
};
using TRegistroC197List = TRegistroLista<TRegistroC197>;

// An observation and the adjustments that hang from it. A C197 goes under the newest C195, so the
// observation must be created first.
class TRegistroC195 {
public:
    std::string COD_OBS, TXT_COMPL;
    TRegistroC197List RegistroC197;
};
using TRegistroC195List = TRegistroLista<TRegistroC195>;

// One goods document (NF-e, NFC-e and the other models of C100).
class TRegistroC100 {
public:
    // A new note is inbound, of own issue, regular, paid at sight and with freight for the
    // issuer's account. A sale therefore needs IND_OPER set, and a cancelled note needs COD_SIT
    // set, or it passes for a regular entry.
    TBrioIndOper IND_OPER = TBrioIndOper::tpEntradaAquisicao;
    TBrioIndEmit IND_EMIT = TBrioIndEmit::edEmissaoPropria;
    std::string COD_PART, COD_MOD;
    TBrioCodSit COD_SIT = TBrioCodSit::sdRegular;
    std::string SER, NUM_DOC, CHV_NFE;
    TDateTime DT_DOC = 0;
    // Not taken from DT_DOC: with only the document date set, this one stays 0 and counts as no
    // date.
    TDateTime DT_E_S = 0;
    Currency VL_DOC;
    TBrioIndPgto IND_PGTO = TBrioIndPgto::tpVista;
    Currency VL_DESC, VL_ABAT_NT, VL_MERC;
    TBrioIndFrt IND_FRT = TBrioIndFrt::tfPorContaEmitente;
    // Note totals stand apart from the items and from C190; adding or changing a C170 leaves them
    // as they are.
    Currency VL_FRT, VL_SEG, VL_OUT_DA, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_IPI, VL_PIS, VL_COFINS,
        VL_PIS_ST, VL_COFINS_ST;
    // The child lists are members, so a note freed after it has been written takes them with it.
    TRegistroC101List RegistroC101;
    TRegistroC105List RegistroC105;
    TRegistroC110List RegistroC110;
    TRegistroC120List RegistroC120;
    TRegistroC130List RegistroC130;
    TRegistroC140List RegistroC140;
    TRegistroC160List RegistroC160;
    TRegistroC165List RegistroC165;
    // Declared with TRegistroListaEmBlocos, while the other lists in this header build on
    // TRegistroLista.
    TRegistroC170List RegistroC170;
    TRegistroC190List RegistroC190;
    TRegistroC195List RegistroC195;
};
using TRegistroC100List = TRegistroLista<TRegistroC100, true>;

// --- Model-2 sales notes ----------------------------------------------------

class TRegistroC310 {
public:
    std::string NUM_DOC_CANC;
};
using TRegistroC310List = TRegistroLista<TRegistroC310>;

class TRegistroC321 {
public:
    std::string COD_ITEM;
    double QTD = 0;
    std::string UNID;
    Currency VL_ITEM, VL_DESC, VL_BC_ICMS, VL_ICMS, VL_PIS, VL_COFINS;
};
using TRegistroC321List = TRegistroLista<TRegistroC321>;

// Carries the same three analytic keys as C190, but with its own children: the items sold under
// that combination are listed in C321.
class TRegistroC320 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, VL_RED_BC;
    std::string COD_OBS;
    TRegistroC321List RegistroC321;
};
using TRegistroC320List = TRegistroLista<TRegistroC320>;

class TRegistroC300 {
public:
    // One record covers a run of notes, from NUM_DOC_INI to NUM_DOC_FIN. Both are text, so
    // comparing them directly goes wrong when lengths differ: "99" sorts after "100". Cancelled
    // numbers within the run go one by one into C310.
    std::string COD_MOD, SER, SUB, NUM_DOC_INI, NUM_DOC_FIN;
    TDateTime DT_DOC = 0;
    Currency VL_DOC, VL_PIS, VL_COFINS;
    std::string COD_CTA;
    TRegistroC310List RegistroC310;
    TRegistroC320List RegistroC320;
};
using TRegistroC300List = TRegistroLista<TRegistroC300>;

class TRegistroC370 {
public:
    std::string NUM_ITEM, COD_ITEM;
    double QTD = 0;
    std::string UNID;
    Currency VL_ITEM, VL_DESC;
};
using TRegistroC370List = TRegistroLista<TRegistroC370>;

class TRegistroC390 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, VL_RED_BC;
    std::string COD_OBS;
};
using TRegistroC390List = TRegistroLista<TRegistroC390>;

class TRegistroC350 {
public:
    std::string SER, SUB_SER, NUM_DOC;
    TDateTime DT_DOC = 0;
    // One field for either kind of taxpayer number; a CNPJ has 14 characters and a CPF has 11, so
    // the length tells them apart.
    std::string CNPJ_CPF;
    Currency VL_MERC, VL_DOC, VL_DESC, VL_PIS, VL_COFINS;
    std::string COD_CTA;
    TRegistroC370List RegistroC370;
    TRegistroC390List RegistroC390;
};
using TRegistroC350List = TRegistroLista<TRegistroC350>;

// --- Fiscal printers --------------------------------------------------------

class TRegistroC410 {
public:
    Currency VL_PIS, VL_COFINS;
};
using TRegistroC410List = TRegistroLista<TRegistroC410>;

class TRegistroC425 {
public:
    std::string COD_ITEM;
    double QTD = 0;
    std::string UNID;
    Currency VL_ITEM, VL_PIS, VL_COFINS;
};
using TRegistroC425List = TRegistroLista<TRegistroC425>;

// One totalizer of the Z reduction, with the items accumulated in it below. VLR_ACUM_TOT is set by
// the caller and is not the sum of the C425 values.
class TRegistroC420 {
public:
    std::string COD_TOT_PAR;
    Currency VLR_ACUM_TOT;
    int NR_TOT = 0;
    std::string DESCR_NR_TOT;
    TRegistroC425List RegistroC425;
};
using TRegistroC420List = TRegistroLista<TRegistroC420>;

class TRegistroC470 {
public:
    std::string COD_ITEM;
    double QTD = 0;
    // Cancelled quantity is kept beside QTD and is not subtracted from it here.
    double QTD_CANC = 0;
    std::string UNID;
    Currency VL_ITEM;
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_PIS, VL_COFINS;
};
using TRegistroC470List = TRegistroLista<TRegistroC470>;

class TRegistroC460 {
public:
    std::string COD_MOD;
    // Starts as regular, so a cancelled coupon must say so explicitly; an amount of zero does not
    // change it.
    TBrioCodSit COD_SIT = TBrioCodSit::sdRegular;
    std::string NUM_DOC;
    TDateTime DT_DOC = 0;
    Currency VL_DOC, VL_PIS, VL_COFINS;
    std::string CPF_CNPJ, NOM_ADQ;
    TRegistroC470List RegistroC470;
};
using TRegistroC460List = TRegistroLista<TRegistroC460>;

class TRegistroC490 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS;
    std::string COD_OBS;
};
using TRegistroC490List = TRegistroLista<TRegistroC490>;

// One Z reduction of a printer.
class TRegistroC405 {
public:
    TDateTime DT_DOC = 0;
    int CRO = 0;
    int CRZ = 0;
    int NUM_COO_FIN = 0;
    Currency GT_FIN, VL_BRT;
    // Each reduction has four separate branches: its PIS and COFINS totals, its totalizers, its
    // coupons and its analytic summary. Items sit one level deeper, in C425 under a totalizer or
    // C470 under a coupon, so those parents must exist before their items.
    TRegistroC410List RegistroC410;
    TRegistroC420List RegistroC420;
    TRegistroC460List RegistroC460;
    TRegistroC490List RegistroC490;
};
using TRegistroC405List = TRegistroLista<TRegistroC405>;

class TRegistroC400 {
public:
    std::string COD_MOD, ECF_MOD, ECF_FAB, ECF_CX;
    TRegistroC405List RegistroC405;
};
// A class rather than an alias, so that it can offer the search. The scan stops at the first match
// and gives false for an empty list. It tells whether a printer is present, not where, and "ABC1"
// does not match "abc1".
class TRegistroC400List : public TRegistroLista<TRegistroC400> {
public:
    // A printer of this serial number (exact comparison).
    bool LocalizaRegistro(const std::string& pECF_FAB) const;
};

// A top-level record, not a child of a printer: it hangs directly from C001 and holds totals for
// one item and rate.
class TRegistroC495 {
public:
    Currency ALIQ_ICMS;
    std::string COD_ITEM;
    double QTD = 0;
    double QTD_CANC = 0;
    std::string UNID;
    Currency VL_ITEM, VL_DESC, VL_CANC, VL_ACMO, VL_BC_ICMS, VL_ICMS, VL_ISEN, VL_NT, VL_ICMS_ST;
};
using TRegistroC495List = TRegistroLista<TRegistroC495>;

// --- Utility bills ----------------------------------------------------------

class TRegistroC510 {
public:
    std::string NUM_ITEM, COD_ITEM, COD_CLASS;
    double QTD = 0;
    std::string UNID;
    Currency VL_ITEM, VL_DESC;
    std::string CST_ICMS, CFOP;
    Currency VL_BC_ICMS, ALIQ_ICMS, VL_ICMS, VL_BC_ICMS_ST, ALIQ_ST, VL_ICMS_ST;
    // Starts as own revenue; revenue for third parties must be set explicitly.
    TBrioIndRec IND_REC = TBrioIndRec::trPropria;
    std::string COD_PART;
    Currency VL_PIS, VL_COFINS;
    std::string COD_CTA;
};
using TRegistroC510List = TRegistroLista<TRegistroC510>;

class TRegistroC590 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_RED_BC;
    std::string COD_OBS;
};
using TRegistroC590List = TRegistroLista<TRegistroC590>;

class TRegistroC500 {
public:
    TBrioIndOper IND_OPER = TBrioIndOper::tpEntradaAquisicao;
    TBrioIndEmit IND_EMIT = TBrioIndEmit::edEmissaoPropria;
    std::string COD_PART, COD_MOD;
    TBrioCodSit COD_SIT = TBrioCodSit::sdRegular;
    std::string SER, SUB, COD_CONS, NUM_DOC;
    TDateTime DT_DOC = 0;
    TDateTime DT_E_S = 0;
    Currency VL_DOC, VL_DESC, VL_FORN, VL_SERV_NT, VL_TERC, VL_DA, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST;
    std::string COD_INF;
    Currency VL_PIS, VL_COFINS;
    // These two start at a value meaning none, unlike the enumerations above, so a bill to which
    // connection type and voltage group do not apply can leave them alone.
    TBrioTpLigacao TP_LIGACAO = TBrioTpLigacao::tlNenhum;
    TBrioGrupoTensao COD_GRUPO_TENSAO = TBrioGrupoTensao::gtNenhum;
    TRegistroC510List RegistroC510;
    TRegistroC590List RegistroC590;
};
using TRegistroC500List = TRegistroLista<TRegistroC500>;

class TRegistroC601 {
public:
    std::string NUM_DOC_CANC;
};
using TRegistroC601List = TRegistroLista<TRegistroC601>;

class TRegistroC610 {
public:
    std::string COD_CLASS, COD_ITEM;
    double QTD = 0;
    std::string UNID;
    Currency VL_ITEM, VL_DESC;
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_PIS, VL_COFINS;
    std::string COD_CTA;
};
using TRegistroC610List = TRegistroLista<TRegistroC610>;

class TRegistroC690 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, VL_RED_BC, VL_BC_ICMS_ST, VL_ICMS_ST;
    std::string COD_OBS;
};
using TRegistroC690List = TRegistroLista<TRegistroC690>;

class TRegistroC600 {
public:
    std::string COD_MOD, COD_MUN, SER, SUB, COD_CONS;
    // Both quantities are fixed point rather than int, although they sit among whole documents.
    Currency QTD_CONS, QTD_CANC;
    TDateTime DT_DOC = 0;
    Currency VL_DOC, VL_DESC, CONS, VL_FORN, VL_SERV_NT, VL_TERC, VL_DA, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST,
        VL_ICMS_ST, VL_PIS, VL_COFINS;
    TRegistroC601List RegistroC601;
    TRegistroC610List RegistroC610;
    TRegistroC690List RegistroC690;
};
using TRegistroC600List = TRegistroLista<TRegistroC600>;

// Splits the ST amounts of one analytic record by state, so the state is held here and not in
// C790.
class TRegistroC791 {
public:
    std::string UF;
    Currency VL_BC_ICMS_ST, VL_ICMS_ST;
};
using TRegistroC791List = TRegistroLista<TRegistroC791>;

class TRegistroC790 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST, VL_RED_BC;
    std::string COD_OBS;
    TRegistroC791List RegistroC791;
};
using TRegistroC790List = TRegistroLista<TRegistroC790>;

class TRegistroC700 {
public:
    std::string COD_MOD, SER;
    // Order numbers are integers here, so leading zeros are not kept. The range includes both
    // ends: 1 to 500 is 500 documents, FIN - INI + 1. Until set, both ends are 0.
    int NRO_ORD_INI = 0;
    int NRO_ORD_FIN = 0;
    TDateTime DT_DOC_INI = 0;
    TDateTime DT_DOC_FIN = 0;
    std::string NOM_MEST, CHV_COD_DIG;
    TRegistroC790List RegistroC790;
};
using TRegistroC700List = TRegistroLista<TRegistroC700>;

// --- Electronic tax coupons (CF-e SAT) --------------------------------------

class TRegistroC850 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS;
    std::string COD_OBS;
};
using TRegistroC850List = TRegistroLista<TRegistroC850>;

class TRegistroC800 {
public:
    std::string COD_MOD;
    // As with C100, a cancelled coupon has to be marked here.
    TBrioCodSit COD_SIT = TBrioCodSit::sdRegular;
    std::string NUM_CFE;
    TDateTime DT_DOC = 0;
    Currency VL_CFE, VL_PIS, VL_COFINS;
    std::string CNPJ_CPF, NR_SAT, CHV_CFE;
    Currency VL_DESC, VL_MERC, VL_OUT_DA, VL_ICMS, VL_PIS_ST, VL_COFINS_ST;
    TRegistroC850List RegistroC850;
};
using TRegistroC800List = TRegistroLista<TRegistroC800>;

// Has the same fields as C850 but is a separate type, so a summary of a device's day cannot be put
// into the list of a single coupon.
class TRegistroC890 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS;
    std::string COD_OBS;
};
using TRegistroC890List = TRegistroLista<TRegistroC890>;

// One device, one day and one run of coupons; DOC_INI and DOC_FIN are text, with the comparison
// trap noted at C300.
class TRegistroC860 {
public:
    std::string COD_MOD, NR_SAT;
    TDateTime DT_DOC = 0;
    std::string DOC_INI, DOC_FIN;
    TRegistroC890List RegistroC890;
};
using TRegistroC860List = TRegistroLista<TRegistroC860>;

// --- Opening and closing ----------------------------------------------------

class TRegistroC001 : public TOpenBlocos {
public:
    // The field belongs to the base class, so it is assigned in the body rather than initialized.
    // A new block thus starts as having no data, and adding records to the lists below does not by
    // itself change that.
    TRegistroC001() { IND_MOV = TBrioIndMov::imSemDados; }
    // The lists are declared in register order, and every record of the block is reached through
    // one of them.
    TRegistroC100List RegistroC100;
    TRegistroC300List RegistroC300;
    TRegistroC350List RegistroC350;
    TRegistroC400List RegistroC400;
    TRegistroC495List RegistroC495;
    TRegistroC500List RegistroC500;
    TRegistroC600List RegistroC600;
    TRegistroC700List RegistroC700;
    TRegistroC800List RegistroC800;
    TRegistroC860List RegistroC860;
};

class TRegistroC990 {
public:
    // Starts at 0 and grows as lines go into the file. Lines written ahead to the spool are added
    // only when the spool itself goes in, so until then this is lower than the number of lines
    // already produced.
    int QTD_LIN_C = 0;
};

}  // namespace sped
