/*
 * Defines the data tree of block E, with no calculation or output of its own. E001 is the root and
 * holds four independent branches: E100, E200, E300 and E500. Each parent keeps its children in
 * lists, except E100, which embeds its single E110. Registers with the same fields share a base
 * class, so one formatting routine can serve them while their lists stay distinct types.
 */
#pragma once
// Registers of block E: ICMS, ICMS-ST, DIFAL/FCP and IPI assessments.
#include <string>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"

namespace sped {

using rtl::Currency;

// Assessment document (E112, E230, E312).
class TRegistroE112 {
public:
    std::string NUM_DA, NUM_PROC;
    // A new register already carries opSefaz, so an object where the caller left this alone looks
    // the same as one where it was chosen.
    TBrioOrigemProcesso IND_PROC = TBrioOrigemProcesso::opSefaz;
    std::string PROC, TXT_COMPL;
};
using TRegistroE112List = TRegistroLista<TRegistroE112>;

// Document of an adjustment (E113, E240).
class TRegistroE113 {
public:
    std::string COD_PART, COD_MOD, SER, SUB, NUM_DOC;
    // Zero is only the starting value, so the filler has to assign the real document date.
    rtl::TDateTime DT_DOC = 0;
    std::string CHV_NFE, COD_ITEM;
    Currency VL_AJ_ITEM;
};
using TRegistroE113List = TRegistroLista<TRegistroE113>;

// Both child lists hang from the adjustment itself, so one E111 can carry E112 and E113 entries
// side by side.
class TRegistroE111 {
public:
    std::string COD_AJ_APUR, DESCR_COMPL_AJ;
    Currency VL_AJ_APUR;
    TRegistroE112List RegistroE112;
    TRegistroE113List RegistroE113;
};
using TRegistroE111List = TRegistroLista<TRegistroE111>;

class TRegistroE115 {
public:
    std::string COD_INF_ADIC;
    Currency VL_INF_ADIC;
    std::string DESCR_COMPL_AJ;
};
using TRegistroE115List = TRegistroLista<TRegistroE115>;

// Obligation to pay (E116, E250, E316).
class TRegistroE116 {
public:
    std::string COD_OR;
    Currency VL_OR;
    rtl::TDateTime DT_VCTO = 0;
    std::string COD_REC, NUM_PROC;
    TBrioOrigemProcesso IND_PROC = TBrioOrigemProcesso::opSefaz;
    std::string PROC, TXT_COMPL, MES_REF;
};
using TRegistroE116List = TRegistroLista<TRegistroE116>;

// The totals are plain fields and nothing here derives one from another. Whoever fills the
// register must supply consistent balances, for example VL_SLD_APURADO alongside the debits and
// credits it depends on.
class TRegistroE110 {
public:
    Currency VL_TOT_DEBITOS, VL_AJ_DEBITOS, VL_TOT_AJ_DEBITOS, VL_ESTORNOS_CRED, VL_TOT_CREDITOS, VL_AJ_CREDITOS,
        VL_TOT_AJ_CREDITOS, VL_ESTORNOS_DEB, VL_SLD_CREDOR_ANT, VL_SLD_APURADO, VL_TOT_DED, VL_ICMS_RECOLHER,
        VL_SLD_CREDOR_TRANSPORTAR, DEB_ESP;
    TRegistroE111List RegistroE111;
    TRegistroE115List RegistroE115;
    TRegistroE116List RegistroE116;
};

class TRegistroE100 {
public:
    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    // Held by value, so every E100 has exactly one E110 from the moment it is created, even if
    // nobody fills it.
    TRegistroE110 RegistroE110;
};
using TRegistroE100List = TRegistroLista<TRegistroE100>;

// Adds no fields. The separate type keeps E230 lists apart from E112 lists, while code that takes
// a TRegistroE112 reference still accepts it.
class TRegistroE230 : public TRegistroE112 {};
using TRegistroE230List = TRegistroLista<TRegistroE230>;

class TRegistroE240 : public TRegistroE113 {};
using TRegistroE240List = TRegistroLista<TRegistroE240>;

// Has the same three data fields as E111 but is not related to it by inheritance, because its
// children are E230 and E240. A field added to one does not appear in the other.
class TRegistroE220 {
public:
    std::string COD_AJ_APUR, DESCR_COMPL_AJ;
    Currency VL_AJ_APUR;
    TRegistroE230List RegistroE230;
    TRegistroE240List RegistroE240;
};
using TRegistroE220List = TRegistroLista<TRegistroE220>;

// A field added to TRegistroE116 reaches this class and E316 too.
class TRegistroE250 : public TRegistroE116 {};
using TRegistroE250List = TRegistroLista<TRegistroE250>;

class TRegistroE210 {
public:
    // Starts as "no ST operation", so the filler must change it when the period has movement;
    // setting the amounts below does not.
    TBrioMovimentoST IND_MOV_ST = TBrioMovimentoST::mstSemOperacaoST;
    Currency VL_SLD_CRED_ANT_ST, VL_DEVOL_ST, VL_RESSARC_ST, VL_OUT_CRED_ST, VL_AJ_CREDITOS_ST, VL_RETENCAO_ST,
        VL_OUT_DEB_ST, VL_AJ_DEBITOS_ST, VL_SLD_DEV_ANT_ST, VL_DEDUCOES_ST, VL_ICMS_RECOL_ST,
        VL_SLD_CRED_ST_TRANSPORTAR, DEB_ESP_ST;
    TRegistroE220List RegistroE220;
    TRegistroE250List RegistroE250;
};
using TRegistroE210List = TRegistroLista<TRegistroE210>;

// Carries its own state and period, independent of the dates in E100.
class TRegistroE200 {
public:
    std::string UF;
    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    TRegistroE210List RegistroE210;
};
using TRegistroE200List = TRegistroLista<TRegistroE200>;

class TRegistroE312 : public TRegistroE112 {};
using TRegistroE312List = TRegistroLista<TRegistroE312>;

// Not derived from TRegistroE113, because it holds CHV_DOCe in place of CHV_NFE. Changes to the
// E113 fields must be repeated here when they apply to both.
class TRegistroE313 {
public:
    std::string COD_PART, COD_MOD, SER, SUB, NUM_DOC, CHV_DOCe;
    rtl::TDateTime DT_DOC = 0;
    std::string COD_ITEM;
    Currency VL_AJ_ITEM;
};
using TRegistroE313List = TRegistroLista<TRegistroE313>;

class TRegistroE311 {
public:
    std::string COD_AJ_APUR, DESCR_COMPL_AJ;
    Currency VL_AJ_APUR;
    TRegistroE312List RegistroE312;
    TRegistroE313List RegistroE313;
};
using TRegistroE311List = TRegistroLista<TRegistroE311>;

class TRegistroE316 : public TRegistroE116 {};
using TRegistroE316List = TRegistroLista<TRegistroE316>;

// Both forms of the DIFAL/FCP assessment; each form writes only its own fields.
class TRegistroE310 {
public:
    TBrioMovimentoDIFAL IND_MOV_DIFAL = TBrioMovimentoDIFAL::mDifalSemOperacaoICMS;
    // Two parallel sets of ten amounts, one for DIFAL and one for FCP, so a change to one set
    // usually has a counterpart in the other.
    Currency VL_SLD_CRED_ANT_DIF, VL_TOT_DEBITOS_DIFAL, VL_OUT_DEB_DIFAL, VL_TOT_CREDITOS_DIFAL, VL_OUT_CRED_DIFAL,
        VL_SLD_DEV_ANT_DIFAL, VL_DEDUCOES_DIFAL, VL_RECOL_DIFAL, VL_SLD_CRED_TRANSPORTAR_DIFAL, DEB_ESP_DIFAL,
        VL_SLD_CRED_ANT_FCP, VL_TOT_DEB_FCP, VL_OUT_DEB_FCP, VL_TOT_CRED_FCP, VL_OUT_CRED_FCP, VL_SLD_DEV_ANT_FCP,
        VL_DEDUCOES_FCP, VL_RECOL_FCP, VL_SLD_CRED_TRANSPORTAR_FCP, DEB_ESP_FCP;
    // These have no suffix and are separate from VL_RECOL_DIFAL and VL_SLD_CRED_TRANSPORTAR_DIFAL.
    // Filling one does not fill the other.
    Currency VL_RECOL, VL_SLD_CRED_TRANSPORTAR;
    TRegistroE311List RegistroE311;
    TRegistroE316List RegistroE316;
};
using TRegistroE310List = TRegistroLista<TRegistroE310>;

class TRegistroE300 {
public:
    std::string UF;
    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    TRegistroE310List RegistroE310;
};
using TRegistroE300List = TRegistroLista<TRegistroE300>;

class TRegistroE510 {
public:
    std::string CFOP, CST_IPI;
    Currency VL_CONT_IPI, VL_BC_IPI, VL_IPI;
};
using TRegistroE510List = TRegistroLista<TRegistroE510>;

class TRegistroE530 {
public:
    TBrioTipoAjuste IND_AJ = TBrioTipoAjuste::ajDebito;
    Currency VL_AJ;
    std::string COD_AJ;
    TBrioOrigemDocto IND_DOC = TBrioOrigemDocto::odPorcessoJudicial;
    std::string NUM_DOC, DESCR_AJ;
};
using TRegistroE530List = TRegistroLista<TRegistroE530>;

// Adjustments (E530) belong to this register, not to E500, so each E520 keeps its own list.
class TRegistroE520 {
public:
    Currency VL_SD_ANT_IPI, VL_DEB_IPI, VL_CRED_IPI, VL_OD_IPI, VL_OC_IPI, VL_SC_IPI, VL_SD_IPI;
    TRegistroE530List RegistroE530;
};
using TRegistroE520List = TRegistroLista<TRegistroE520>;

// E510 and E520 are sibling lists under one period, with no link between their entries.
class TRegistroE500 {
public:
    TBrioApuracaoIPI IND_APUR = TBrioApuracaoIPI::iaMensal;
    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    TRegistroE510List RegistroE510;
    TRegistroE520List RegistroE520;
};
using TRegistroE500List = TRegistroLista<TRegistroE500>;

class TRegistroE001 : public TOpenBlocos {
public:
    // Set in the body because IND_MOV is inherited and cannot appear in the initializer list.
    // Filling the lists below does not change it, so the caller has to mark the block as having
    // data.
    TRegistroE001() { IND_MOV = TBrioIndMov::imSemDados; }
    TRegistroE100List RegistroE100;
    TRegistroE200List RegistroE200;
    TRegistroE300List RegistroE300;
    TRegistroE500List RegistroE500;
};

class TRegistroE990 {
public:
    int QTD_LIN_E = 0;
};

}  // namespace sped
