/*
 * Defines the data records of block D as plain field holders without writing logic. The nesting of
 * the file is expressed by members: a parent record contains one list per child register, and
 * TRegistroD001 holds the top-level lists, from which a writer can walk down the tree. Records are
 * declared children first, since a parent can only name a list alias that already exists. Numbers,
 * dates and indicators start from defaults, so a field the caller leaves alone still has a
 * definite value. D411, D420 and D696 reuse the fields of another register by inheritance.
 */
#pragma once
// Registers of block D: transport and communication service documents.
#include <string>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"

namespace sped {

using rtl::Currency;

// Amounts only; the document they belong to is known solely from the D100 whose list contains the
// record.
class TRegistroD101 {
public:
    Currency VL_FCP_UF_DEST, VL_ICMS_UF_DEST, VL_ICMS_UF_REM;
};
using TRegistroD101List = TRegistroLista<TRegistroD101>;

class TRegistroD120 {
public:
    std::string COD_MUN_ORIG, COD_MUN_DEST, VEIC_ID, UF_ID;
};
using TRegistroD120List = TRegistroLista<TRegistroD120>;

// One item of a D100. Its D120 list makes this the middle level of a three-level branch, D100 to
// D110 to D120.
class TRegistroD110 {
public:
    // An integer, unlike NUM_ITEM of D510, which is text and keeps leading zeros.
    int NUN_ITEM = 0;
    std::string COD_ITEM;
    Currency VL_SERV, VL_OUT;
    TRegistroD120List RegistroD120;
};
using TRegistroD110List = TRegistroLista<TRegistroD110>;

class TRegistroD130 {
public:
    std::string COD_PART_CONSG, COD_PART_RED;
    // Starts as "no redispatch", so the caller has to set it whenever COD_PART_RED is filled with
    // a real carrier.
    TBrioTipoFreteRedespacho IND_FRT_RED = TBrioTipoFreteRedespacho::frSemRedespacho;
    std::string COD_MUN_ORIG, COD_MUN_DEST, VEIC_ID;
    Currency VL_LIQ_FRT, VL_SEC_CAT, VL_DESP, VL_PEDG, VL_OUT, VL_FRT;
    std::string UF_ID;
};
using TRegistroD130List = TRegistroLista<TRegistroD130>;

class TRegistroD140 {
public:
    std::string COD_PART_CONSG, COD_MUN_ORIG, COD_MUN_DEST;
    // The indicator has no unset state: an untouched record says vessel here and inland navigation
    // in IND_NAV.
    TBrioTipoVeiculo IND_VEIC = TBrioTipoVeiculo::tvEmbarcacao;
    std::string VEIC_ID;
    TBrioTipoNavegacao IND_NAV = TBrioTipoNavegacao::tnInterior;
    std::string VIAGEM;
    Currency VL_FRT_LIQ, VL_DESP_PORT, VL_DESP_CAR_DESC, VL_OUT, VL_FRT_BRT, VL_FRT_MM;
};
using TRegistroD140List = TRegistroLista<TRegistroD140>;

class TRegistroD150 {
public:
    std::string COD_MUN_ORIG, COD_MUN_DEST, VEIC_ID, VIAGEM;
    // Defaults to a real tariff code, so forgetting to set it cannot be told from choosing tipExp.
    TBrioTipoTarifa IND_TFA = TBrioTipoTarifa::tipExp;
    Currency VL_PESO_TX, VL_TX_TERR, VL_TX_RED, VL_OUT, VL_TX_ADV;
};
using TRegistroD150List = TRegistroLista<TRegistroD150>;

class TRegistroD161 {
public:
    // Road transport is assumed until the caller says otherwise.
    TBrioTipoTransporte IND_CARGA = TBrioTipoTransporte::ttRodoviario;
    std::string CNPJ_COL, IE_COL, COD_MUN_COL, CNPJ_ENTG, IE_ENTG, COD_MUN_ENTG;
};
using TRegistroD161List = TRegistroLista<TRegistroD161>;

class TRegistroD162 {
public:
    std::string COD_MOD, SER, NUM_DOC;
    // Zero is the starting value of the date fields in these records and means that nothing has
    // been assigned yet.
    rtl::TDateTime DT_DOC = 0;
    Currency VL_DOC, VL_MERC;
    int QTD_VOL = 0;
    // Weights use Currency like the amounts, so they share its decimal handling although they are
    // not money.
    Currency PESO_BRT, PESO_LIQ;
};
using TRegistroD162List = TRegistroLista<TRegistroD162>;

// Carries two independent child lists; D161 and D162 records are siblings and neither refers to
// the other.
class TRegistroD160 {
public:
    std::string DESPACHO, CNPJ_CPF_REM, IE_REM, COD_MUN_ORI, CNPJ_CPF_DEST, IE_DEST, COD_MUN_DEST;
    TRegistroD161List RegistroD161;
    TRegistroD162List RegistroD162;
};
using TRegistroD160List = TRegistroLista<TRegistroD160>;

class TRegistroD170 {
public:
    std::string COD_PART_CONSG, COD_PART_RED, COD_MUN_ORIG, COD_MUN_DEST, OTM;
    TBrioNaturezaFrete IND_NAT_FRT = TBrioNaturezaFrete::nfNegociavel;
    Currency VL_LIQ_FRT, VL_GRIS, VL_PDG, VL_OUT, VL_FRT;
    std::string VEIC_ID, UF_ID;
};
using TRegistroD170List = TRegistroLista<TRegistroD170>;

class TRegistroD180 {
public:
    // Kept as text, so the sequence is stored exactly as the caller formats it.
    std::string NUM_SEQ;
    TBrioIndEmit IND_EMIT = TBrioIndEmit::edEmissaoPropria;
    std::string CNPJ_EMIT, UF_EMIT, IE_EMIT, COD_MUN_ORIG, CNPJ_CPF_TOM, UF_TOM, IE_TOM, COD_MUN_DEST, COD_MOD, SER,
        SUB, NUM_DOC;
    rtl::TDateTime DT_DOC = 0;
    Currency VL_DOC;
};
using TRegistroD180List = TRegistroLista<TRegistroD180>;

// The CFOP is private here so that it can only be changed through SetCFOP, which strips the
// punctuation: "5.353" is kept as "5353". The CFOP of D300, D390, D410, D510 and D590 is a public
// string and is stored just as assigned.
class TRegistroD190 {
public:
    std::string CST_ICMS;
    const std::string& CFOP() const { return FCFOP; }
    // Stored without blanks, "(", ")", ",", "-", "." and "/".
    void SetCFOP(const std::string& Value);
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, VL_RED_BC;
    std::string COD_OBS;

private:
    std::string FCFOP;
};
using TRegistroD190List = TRegistroLista<TRegistroD190>;

class TRegistroD197 {
public:
    std::string COD_AJ, DESCR_COMPL_AJ, COD_ITEM;
    Currency VL_BC_ICMS, ALIQ_ICMS, VL_ICMS, VL_OUTROS;
};
using TRegistroD197List = TRegistroLista<TRegistroD197>;

// Groups its D197 records under one COD_OBS; a D197 has no COD_OBS of its own and depends on this
// parent for it.
class TRegistroD195 {
public:
    std::string COD_OBS, TXT_COMPL;
    TRegistroD197List RegistroD197;
};
using TRegistroD195List = TRegistroLista<TRegistroD195>;

// Root of the largest branch of the block. Three of its child registers have children themselves:
// D110 holds D120, D160 holds D161 and D162, and D195 holds D197.
class TRegistroD100 {
public:
    // The defaults describe an incoming, self-issued, regular document. All three are valid codes,
    // so a document received from a third party must have IND_EMIT changed explicitly.
    TBrioIndOper IND_OPER = TBrioIndOper::tpEntradaAquisicao;
    TBrioIndEmit IND_EMIT = TBrioIndEmit::edEmissaoPropria;
    std::string COD_PART, COD_MOD;
    TBrioCodSit COD_SIT = TBrioCodSit::sdRegular;
    std::string SER, SUB, NUM_DOC, CHV_CTE;
    rtl::TDateTime DT_DOC = 0;
    rtl::TDateTime DT_A_P = 0;
    std::string TP_CT_e, CHV_CTE_REF;
    Currency VL_DOC, VL_DESC;
    // Freight on the issuer's account is the default; the caller sets it for each document that
    // differs.
    TBrioIndFrt IND_FRT = TBrioIndFrt::tfPorContaEmitente;
    Currency VL_SERV, VL_BC_ICMS, VL_ICMS, VL_NT;
    std::string COD_INF, COD_CTA;
    TRegistroD101List RegistroD101;
    TRegistroD110List RegistroD110;
    TRegistroD130List RegistroD130;
    TRegistroD140List RegistroD140;
    TRegistroD150List RegistroD150;
    TRegistroD160List RegistroD160;
    TRegistroD170List RegistroD170;
    TRegistroD180List RegistroD180;
    TRegistroD190List RegistroD190;
    TRegistroD195List RegistroD195;
};
using TRegistroD100List = TRegistroLista<TRegistroD100>;

// A cancelled number of a range (D301, D411).
class TRegistroD301 {
public:
    std::string NUM_DOC_CANC;
};
using TRegistroD301List = TRegistroLista<TRegistroD301>;

// Service per municipality of origin (D310, D420).
class TRegistroD310 {
public:
    std::string COD_MUN_ORIG;
    Currency VL_SERV, VL_BC_ICMS, VL_ICMS;
};
using TRegistroD310List = TRegistroLista<TRegistroD310>;

// Describes a range of documents from NUM_DOC_INI to NUM_DOC_FIN; the cancelled numbers inside the
// range go to the D301 list, one record per number.
class TRegistroD300 {
public:
    std::string COD_MOD, SER, SUB, NUM_DOC_INI, NUM_DOC_FIN, CST_ICMS, CFOP;
    Currency ALIQ_ICMS;
    rtl::TDateTime DT_DOC = 0;
    Currency VL_OPR, VL_DESC, VL_SERV, VL_SEG, VL_OUT_DESP, VL_BC_ICMS, VL_ICMS, VL_RED_BC;
    std::string COD_OBS, COD_CTA;
    TRegistroD301List RegistroD301;
    TRegistroD310List RegistroD310;
};
using TRegistroD300List = TRegistroLista<TRegistroD300>;

class TRegistroD360 {
public:
    Currency VL_PIS, VL_COFINS;
};
using TRegistroD360List = TRegistroLista<TRegistroD360>;

class TRegistroD370 {
public:
    std::string COD_MUN_ORIG;
    // QTD_BILH is a quantity held in a Currency field, so it goes through the same formatting type
    // as the amounts around it.
    Currency VL_SERV, QTD_BILH, VL_BC_ICMS, VL_ICMS;
};
using TRegistroD370List = TRegistroLista<TRegistroD370>;

class TRegistroD365 {
public:
    std::string COD_TOT_PAR;
    Currency VLR_ACUM_TOT;
    std::string NR_TOT, DESCR_NR_TOT;
    TRegistroD370List RegistroD370;
};
using TRegistroD365List = TRegistroLista<TRegistroD365>;

class TRegistroD390 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ISSQN, ALIQ_ISSQN, VL_ISSQN, VL_BC_ICMS, VL_ICMS;
    std::string COD_OBS;
};
using TRegistroD390List = TRegistroLista<TRegistroD390>;

// Holds three sibling lists, D360, D365 and D390, of which only D365 goes one level deeper, to
// D370.
class TRegistroD355 {
public:
    rtl::TDateTime DT_DOC = 0;
    // These counters are integers, so leading zeros are not preserved.
    int CRO = 0;
    int CRZ = 0;
    int NUM_COO_FIN = 0;
    Currency GT_FIN, VL_BRT;
    TRegistroD360List RegistroD360;
    TRegistroD365List RegistroD365;
    TRegistroD390List RegistroD390;
};
using TRegistroD355List = TRegistroLista<TRegistroD355>;

class TRegistroD350 {
public:
    std::string COD_MOD, ECF_MOD, ECF_FAB, ECF_CX;
    TRegistroD355List RegistroD355;
};
using TRegistroD350List = TRegistroLista<TRegistroD350>;

// A distinct type with the fields of D301, so the two lists cannot be mixed up; a field added to
// D301 appears here as well.
class TRegistroD411 : public TRegistroD301 {};
using TRegistroD411List = TRegistroLista<TRegistroD411>;

class TRegistroD410 {
public:
    std::string COD_MOD, SER, SUB, NUM_DOC_INI, NUM_DOC_FIN;
    rtl::TDateTime DT_DOC = 0;
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_DESC, VL_SERV, VL_BC_ICMS, VL_ICMS;
    TRegistroD411List RegistroD411;
};
using TRegistroD410List = TRegistroLista<TRegistroD410>;

// Shares its fields with D310 in the same way, so a change meant for D310 alone must not be made
// in the base class.
class TRegistroD420 : public TRegistroD310 {};
using TRegistroD420List = TRegistroLista<TRegistroD420>;

class TRegistroD400 {
public:
    std::string COD_PART, COD_MOD;
    TBrioCodSit COD_SIT = TBrioCodSit::sdRegular;
    std::string SER, SUB, NUM_DOC;
    rtl::TDateTime DT_DOC = 0;
    Currency VL_DOC, VL_DESC, VL_SERV, VL_BC_ICMS, VL_ICMS, VL_PIS, VL_COFINS;
    std::string COD_CTA;
    TRegistroD410List RegistroD410;
    TRegistroD420List RegistroD420;
};
using TRegistroD400List = TRegistroLista<TRegistroD400>;

class TRegistroD510 {
public:
    std::string NUM_ITEM, COD_ITEM, COD_CLASS;
    Currency QTD;
    std::string UNID;
    Currency VL_ITEM, VL_DESC;
    std::string CST_ICMS, CFOP;
    Currency VL_BC_ICMS, ALIQ_ICMS, VL_ICMS, VL_BC_ICMS_UF, VL_ICMS_UF;
    // Defaults to revenue from services rendered, which has to be replaced for other kinds of
    // revenue.
    TBrioIndReceita IND_REC = TBrioIndReceita::recServicoPrestado;
    std::string COD_PART;
    Currency VL_PIS, VL_COFINS;
    std::string COD_CTA;
};
using TRegistroD510List = TRegistroLista<TRegistroD510>;

class TRegistroD530 {
public:
    TBrioServicoPrestado IND_SERV = TBrioServicoPrestado::spTelefonia;
    rtl::TDateTime DT_INI_SERV = 0;
    rtl::TDateTime DT_FIN_SERV = 0;
    std::string PER_FISCAL, COD_AREA, TERMINAL;
};
using TRegistroD530List = TRegistroLista<TRegistroD530>;

// Analytical record of communication services (D590, D696).
class TRegistroD590 {
public:
    std::string CST_ICMS, CFOP;
    Currency ALIQ_ICMS, VL_OPR, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_UF, VL_ICMS_UF, VL_RED_BC;
    std::string COD_OBS;
};
using TRegistroD590List = TRegistroLista<TRegistroD590>;

// Parent of items (D510), terminals (D530) and analytical totals (D590). The totals are supplied
// by the caller; nothing in this class derives them from the items.
class TRegistroD500 {
public:
    TBrioIndOper IND_OPER = TBrioIndOper::tpEntradaAquisicao;
    TBrioIndEmit IND_EMIT = TBrioIndEmit::edEmissaoPropria;
    std::string COD_PART, COD_MOD;
    TBrioCodSit COD_SIT = TBrioCodSit::sdRegular;
    std::string SER, SUB, NUM_DOC;
    rtl::TDateTime DT_DOC = 0;
    rtl::TDateTime DT_A_P = 0;
    Currency VL_DOC, VL_DESC, VL_SERV, VL_SERV_NT, VL_TERC, VL_DA, VL_BC_ICMS, VL_ICMS;
    std::string COD_INF;
    Currency VL_PIS, VL_COFINS;
    std::string COD_CTA;
    // Commercial or industrial subscriber unless set, so other subscriber classes need an explicit
    // value.
    TBrioTpAssinante TP_ASSINANTE = TBrioTpAssinante::assComercialIndustrial;
    TRegistroD510List RegistroD510;
    TRegistroD530List RegistroD530;
    TRegistroD590List RegistroD590;
};
using TRegistroD500List = TRegistroLista<TRegistroD500>;

class TRegistroD610 {};
using TRegistroD610List = TRegistroLista<TRegistroD610>;
class TRegistroD690 {};
using TRegistroD690List = TRegistroLista<TRegistroD690>;

class TRegistroD600 {
public:
    TRegistroD610List RegistroD610;
    TRegistroD690List RegistroD690;
};
using TRegistroD600List = TRegistroLista<TRegistroD600>;

class TRegistroD697 {
public:
    std::string UF;
    Currency VL_BC_ICMS, VL_ICMS;
};
using TRegistroD697List = TRegistroLista<TRegistroD697>;

// Inherits the D590 fields and adds the D697 list, so it can be passed wherever a const
// TRegistroD590& is expected.
class TRegistroD696 : public TRegistroD590 {
public:
    TRegistroD697List RegistroD697;
};
using TRegistroD696List = TRegistroLista<TRegistroD696>;

class TRegistroD695 {
public:
    std::string COD_MOD, SER;
    // The range limits are integers here, while the ranges of D300 and D410 are text.
    int NRO_ORD_INI = 0;
    int NRO_ORD_FIN = 0;
    rtl::TDateTime DT_DOC_INI = 0;
    rtl::TDateTime DT_DOC_FIN = 0;
    std::string NOM_MEST, CHV_COD_DIG;
    TRegistroD696List RegistroD696;
};
using TRegistroD695List = TRegistroLista<TRegistroD695>;

// Top of the tree: the lists declared here are the registers that hang directly on the block
// opening.
class TRegistroD001 : public TOpenBlocos {
public:
    // IND_MOV is inherited, so it is set in the body and not in an initializer list. The inline
    // New methods of TBloco_D do not change it, so the caller sets it when the block has data.
    TRegistroD001() { IND_MOV = TBrioIndMov::imSemDados; }
    TRegistroD100List RegistroD100;
    TRegistroD300List RegistroD300;
    TRegistroD350List RegistroD350;
    TRegistroD400List RegistroD400;
    TRegistroD500List RegistroD500;
    TRegistroD600List RegistroD600;
    TRegistroD695List RegistroD695;
};

class TRegistroD990 {
public:
    // Starts at zero for a fresh record and holds the block's line total.
    int QTD_LIN_D = 0;
};

}  // namespace sped
