/*
 * Plain data holders that form a tree: G001 holds G110 records, these hold G125, each G125 holds
 * both G126 and G130 records, and G130 holds G140. Each parent stores its children by list member,
 * so a record's place in the tree is its only link to its parent. Nothing is checked here.
 */
#pragma once
// Registers of block G: ICMS credit on fixed assets (CIAP).
#include <string>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"

namespace sped {

using rtl::Currency;

class TRegistroG140 {
public:
    std::string NUM_ITEM, COD_ITEM;
};
using TRegistroG140List = TRegistroLista<TRegistroG140>;

class TRegistroG130 {
public:
    TBrioIndEmit IND_EMIT = TBrioIndEmit::edEmissaoPropria;
    std::string COD_PART, COD_MOD, SERIE, NUM_DOC, CHV_NFE_CTE;
    rtl::TDateTime DT_DOC = 0;
    TRegistroG140List RegistroG140;
};
using TRegistroG130List = TRegistroLista<TRegistroG130>;

class TRegistroG126 {
public:
    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    int NUM_PARC = 0;
    Currency VL_PARC_PASS, VL_TRIB_OC, VL_TOTAL;
    // A long double, unlike the amounts around it, which are Currency.
    long double IND_PER_SAI = 0;
    Currency VL_PARC_APROP;
};
using TRegistroG126List = TRegistroLista<TRegistroG126>;

class TRegistroG125 {
public:
    std::string COD_IND_BEM;
    rtl::TDateTime DT_MOV = 0;
    TBrioMovimentoBens TIPO_MOV = TBrioMovimentoBens::mbcSI;
    Currency VL_IMOB_ICMS_OP, VL_IMOB_ICMS_ST, VL_IMOB_ICMS_FRT, VL_IMOB_ICMS_DIF;
    int NUM_PARC = 0;
    Currency VL_PARC_PASS, VL_PARC_APROP;
    // Two independent child lists: a G130 and a G126 under the same G125 carry no reference to
    // each other.
    TRegistroG130List RegistroG130;
    TRegistroG126List RegistroG126;
};
using TRegistroG125List = TRegistroLista<TRegistroG125>;

class TRegistroG110 {
public:
    std::string MODO_CIAP;
    Currency SALDO_IN_ICMS, SALDO_FN_ICMS, SOM_PARC, VL_TRIB_EXP, VL_TOTAL;
    long double IND_PER_SAI = 0;
    Currency ICMS_APROP, SOM_ICMS_OC;
    TRegistroG125List RegistroG125;
};
using TRegistroG110List = TRegistroLista<TRegistroG110>;

class TRegistroG001 : public TOpenBlocos {
public:
    // Starts as imSemDados, so a G001 that nobody touched declares a block without data.
    TRegistroG001() { IND_MOV = TBrioIndMov::imSemDados; }
    TRegistroG110List RegistroG110;
};

class TRegistroG990 {
public:
    int QTD_LIN_G = 0;
};

}  // namespace sped
