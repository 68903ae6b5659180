/*
 * Data holders for the production and stock tree. K001 holds the K100 periods; each period holds
 * eight lists, and five of those registers carry a detail list of their own: K210 with K215, K230
 * with K235, K250 with K255, K260 with K265 and K270 with K275. Dates start at 0, which the
 * writer's checks treat as not informed. The rules between fields are enforced only when the block
 * is written.
 */
#pragma once
// Registers of block K: production and stock control.
#include <string>

#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"

namespace sped {

class TRegistroK200 {
public:
    // Must equal the DT_FIN of the K100 above it.
    rtl::TDateTime DT_EST = 0;
    std::string COD_ITEM;
    double QTD = 0;
    // With this default COD_PART may stay empty; any other value makes it mandatory.
    TBrioIndEstoque IND_EST = TBrioIndEstoque::estPropInformantePoder;
    std::string COD_PART;
};
using TRegistroK200List = TRegistroLista<TRegistroK200>;

class TRegistroK215 {
public:
    std::string COD_ITEM_DES;
    double QTD_DES = 0;
};
using TRegistroK215List = TRegistroLista<TRegistroK215>;

// COD_DOC_OS and DT_INI_OS are filled together or not at all, and DT_FIN_OS requires both. The
// start may precede the period, but a given end must fall inside it.
class TRegistroK210 {
public:
    rtl::TDateTime DT_INI_OS = 0;
    rtl::TDateTime DT_FIN_OS = 0;
    std::string COD_DOC_OS, COD_ITEM_ORI;
    double QTD_ORI = 0;
    TRegistroK215List RegistroK215;
};
using TRegistroK210List = TRegistroLista<TRegistroK210>;

class TRegistroK220 {
public:
    // Has to be filled with a date inside the K100 period, as 0 is refused.
    rtl::TDateTime DT_MOV = 0;
    std::string COD_ITEM_ORI, COD_ITEM_DEST;
    double QTD = 0;
};
using TRegistroK220List = TRegistroLista<TRegistroK220>;

// Consumption of an input (K235, K255).
class TRegistroK235 {
public:
    // May not be earlier than the DT_INI_OP of the K230 that holds this record.
    rtl::TDateTime DT_SAIDA = 0;
    std::string COD_ITEM;
    double QTD = 0;
    std::string COD_INS_SUBST;
};
using TRegistroK235List = TRegistroLista<TRegistroK235>;

class TRegistroK230 {
public:
    // Tied to COD_DOC_OP: one without the other stops the writing.
    rtl::TDateTime DT_INI_OP = 0;
    rtl::TDateTime DT_FIN_OP = 0;
    std::string COD_DOC_OP, COD_ITEM;
    double QTD_ENC = 0;
    TRegistroK235List RegistroK235;
};
using TRegistroK230List = TRegistroLista<TRegistroK230>;

// Same shape as K235, but dated by DT_CONS and nested under K250.
class TRegistroK255 {
public:
    rtl::TDateTime DT_CONS = 0;
    std::string COD_ITEM;
    double QTD = 0;
    std::string COD_INS_SUBST;
};
using TRegistroK255List = TRegistroLista<TRegistroK255>;

class TRegistroK250 {
public:
    // Must lie within the K100 period, first and last day included.
    rtl::TDateTime DT_PROD = 0;
    std::string COD_ITEM;
    double QTD = 0;
    TRegistroK255List RegistroK255;
};
using TRegistroK250List = TRegistroLista<TRegistroK250>;

class TRegistroK265 {
public:
    std::string COD_ITEM;
    double QTD_CONS = 0;
    double QTD_RET = 0;
};
using TRegistroK265List = TRegistroLista<TRegistroK265>;

class TRegistroK260 {
public:
    std::string COD_OP_OS, COD_ITEM;
    // Checked against the K100 period, so the default 0 is not enough.
    rtl::TDateTime DT_SAIDA = 0;
    double QTD_SAIDA = 0;
    rtl::TDateTime DT_RET = 0;
    double QTD_RET = 0;
    TRegistroK265List RegistroK265;
};
using TRegistroK260List = TRegistroLista<TRegistroK260>;

class TRegistroK275 {
public:
    std::string COD_ITEM;
    double QTD_COR_POS = 0;
    double QTD_COR_NEG = 0;
    std::string COD_INS_SUBST;
};
using TRegistroK275List = TRegistroLista<TRegistroK275>;

class TRegistroK270 {
public:
    rtl::TDateTime DT_INI_AP = 0;
    rtl::TDateTime DT_FIN_AP = 0;
    std::string COD_OP_OS, COD_ITEM;
    // Correction upwards and downwards are two fields, not one signed number; both go to the line.
    double QTD_COR_POS = 0;
    double QTD_COR_NEG = 0;
    std::string ORIGEM;
    TRegistroK275List RegistroK275;
};
using TRegistroK270List = TRegistroLista<TRegistroK270>;

class TRegistroK280 {
public:
    // Must be earlier than the DT_INI of the K100, unlike the DT_EST of K200, which must match its
    // DT_FIN.
    rtl::TDateTime DT_EST = 0;
    std::string COD_ITEM;
    double QTD_COR_POS = 0;
    double QTD_COR_NEG = 0;
    TBrioIndEstoque IND_EST = TBrioIndEstoque::estPropInformantePoder;
    std::string COD_PART;
};
using TRegistroK280List = TRegistroLista<TRegistroK280>;

class TRegistroK100 {
public:
    // Both dates must fall inside the period held by Bloco_0, and the children are checked against
    // them in turn.
    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    TRegistroK200List RegistroK200;
    TRegistroK210List RegistroK210;
    TRegistroK220List RegistroK220;
    TRegistroK230List RegistroK230;
    TRegistroK250List RegistroK250;
    TRegistroK260List RegistroK260;
    TRegistroK270List RegistroK270;
    TRegistroK280List RegistroK280;
};
using TRegistroK100List = TRegistroLista<TRegistroK100>;

class TRegistroK001 : public TOpenBlocos {
public:
    // The filler must set imComDados for the K100 records to be written; adding records to the
    // list is no substitute for it within this class.
    TRegistroK001() { IND_MOV = TBrioIndMov::imSemDados; }
    TRegistroK100List RegistroK100;
};

class TRegistroK990 {
public:
    int QTD_LIN_K = 0;
};

}  // namespace sped
