/*
 * Data holders for the inventory tree, nested as H001, H005, H010 and H020 through list members.
 * Conditions on version and period are applied by the writer, so a field may be filled here and
 * still not reach the text.
 */
#pragma once
// Registers of block H: inventory.
#include <string>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"

namespace sped {

using rtl::Currency;

class TRegistroH020 {
public:
    std::string CST_ICMS;
    Currency BC_ICMS, VL_ICMS;
};
using TRegistroH020List = TRegistroLista<TRegistroH020>;

class TRegistroH010 {
public:
    std::string COD_ITEM, UNID;
    double QTD = 0;
    double VL_UNIT = 0;
    Currency VL_ITEM;
    TBrioIndProp IND_PROP = TBrioIndProp::piInformante;
    std::string COD_PART, TXT_COMPL, COD_CTA;
    // Reaches the text only when the period starts in 2015 or later.
    double VL_ITEM_IR = 0;
    TRegistroH020List RegistroH020;
};

// A class of its own, not an alias like the other lists, because it adds a search by item code.
class TRegistroH010List : public TRegistroLista<TRegistroH010> {
public:
    bool LocalizaRegistro(const std::string& pCOD_ITEM) const;
};

class TRegistroH005 {
public:
    rtl::TDateTime DT_INV = 0;
    Currency VL_INV;
    // Written only for later layouts and periods; otherwise ignored.
    TBrioMotInv MOT_INV = TBrioMotInv::miFinalPeriodo;
    TRegistroH010List RegistroH010;
};
using TRegistroH005List = TRegistroLista<TRegistroH005>;

class TRegistroH001 : public TOpenBlocos {
public:
    TRegistroH001() { IND_MOV = TBrioIndMov::imSemDados; }
    TRegistroH005List RegistroH005;
};

class TRegistroH990 {
public:
    int QTD_LIN_H = 0;
};

}  // namespace sped
