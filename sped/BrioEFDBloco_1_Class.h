/*
 * Holds the data of block 1 as plain records with public fields, without any formatting or
 * checking. The records form a tree: 1001 owns the first-level lists, and a record with children
 * holds a list of each kind. Classes are declared from the leaves up, since a parent contains the
 * lists of its children. Dates and doubles start at zero and enums at a stated default, so a field
 * left alone by the caller still has a defined value when the writer reads it.
 */
#pragma once
// Registers of block 1: other information (exports, credits, fuel movement, ...).
#include <string>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"

namespace sped {

using rtl::Currency;

// Nine yes-or-no style indicators kept as free text, written in the order declared and without a
// default, so the caller has to fill them.
class TRegistro1010 {
public:
    std::string IND_EXP, IND_CCRF, IND_COMB, IND_USINA, IND_VA, IND_EE, IND_CART, IND_FORM, IND_AER;
};
using TRegistro1010List = TRegistroLista<TRegistro1010>;

// Leaf of the 1100 branch. It is declared ahead of 1105 because 1105 holds a list of it.
class TRegistro1110 {
public:
    std::string COD_PART, COD_MOD, SER, NUM_DOC;
    // Zero stands for a date not filled in.
    rtl::TDateTime DT_DOC = 0;
    std::string CHV_NFE, NR_MEMO;
    double QTD = 0;
    std::string UNID;
};
using TRegistro1110List = TRegistroLista<TRegistro1110>;

// An export document; its 1110 children are written right after its own line.
class TRegistro1105 {
public:
    std::string COD_MOD, SERIE, NUM_DOC, CHV_NFE;
    rtl::TDateTime DT_DOC = 0;
    std::string COD_ITEM;
    TRegistro1110List Registro1110;
};
using TRegistro1105List = TRegistroLista<TRegistro1105>;

// Root of the export branch: each 1100 has its 1105 documents, and they have their 1110 records.
class TRegistro1100 {
public:
    // The enum fields of this record start with a real choice, not an "unset" one, so a caller who
    // forgets them gets that code in the file without notice.
    TBrioTipoDocto IND_DOC = TBrioTipoDocto::docDeclaracaoExportacao;
    std::string NRO_DE;
    rtl::TDateTime DT_DE = 0;
    TBrioExportacao NAT_EXP = TBrioExportacao::exDireta;
    std::string NRO_RE;
    rtl::TDateTime DT_RE = 0;
    std::string CHC_EMB;
    rtl::TDateTime DT_CHC = 0;
    rtl::TDateTime DT_AVB = 0;
    TBrioConhecEmbarque TP_CHC = TBrioConhecEmbarque::ceAWB;
    std::string PAIS;
    TRegistro1105List Registro1105;
};
using TRegistro1100List = TRegistroLista<TRegistro1100>;

// One use of the credit held in the parent 1200.
class TRegistro1210 {
public:
    std::string TIPO_UTIL, NR_DOC;
    Currency VL_CRED_UTIL;
};
using TRegistro1210List = TRegistroLista<TRegistro1210>;

// The four movements and the final balance are independent fields; the record does not compute
// SLD_CRED_FIM from the others.
class TRegistro1200 {
public:
    std::string COD_AJ_APUR;
    Currency SLD_CRED, CRED_APR, CRED_RECEB, CRED_UTIL, SLD_CRED_FIM;
    TRegistro1210List Registro1210;
};
using TRegistro1200List = TRegistroLista<TRegistro1200>;

// Volumes of one fuel on one day, in litres (1300, and per tank 1310).
class TMovimentoCombustivel {
public:
    // The fields stand in the order in which the writer puts them out for both 1300 and 1310. None
    // is derived from another, so closing, loss and gain have to be worked out by the caller.
    double ESTQ_ABERT = 0;
    double VOL_ENTR = 0;
    double VOL_DISP = 0;
    double VOL_SAIDAS = 0;
    double ESTQ_ESCR = 0;
    double VAL_AJ_PERDA = 0;
    double VAL_AJ_GANHO = 0;
    double FECH_FISICO = 0;
};

// Readings of one nozzle. It does not share the volume base of its parents, as it has a different
// set of figures.
class TRegistro1320 {
public:
    std::string NUM_BICO, NR_INTERV, MOT_INTERV, NOM_INTERV, CNPJ_INTERV, CPF_INTERV;
    double VAL_FECHA = 0;
    double VAL_ABERT = 0;
    double VOL_AFERI = 0;
    double VOL_VENDAS = 0;
};
using TRegistro1320List = TRegistroLista<TRegistro1320>;

// Takes the eight volumes from the base class and adds only the tank number and its nozzles.
class TRegistro1310 : public TMovimentoCombustivel {
public:
    std::string NUM_TANQUE;
    TRegistro1320List Registro1320;
};
using TRegistro1310List = TRegistroLista<TRegistro1310>;

// Same volumes as the tank record, here for the product on the day of DT_FECH. The figures are not
// summed from the 1310 children.
class TRegistro1300 : public TMovimentoCombustivel {
public:
    std::string COD_ITEM;
    rtl::TDateTime DT_FECH = 0;
    TRegistro1310List Registro1310;
};
using TRegistro1300List = TRegistroLista<TRegistro1300>;

class TRegistro1360 {
public:
    std::string NUM_LACRE;
    rtl::TDateTime DT_APLICACAO = 0;
};
using TRegistro1360List = TRegistroLista<TRegistro1360>;

class TRegistro1370 {
public:
    std::string NUM_BICO, COD_ITEM, NUM_TANQUE;
};
using TRegistro1370List = TRegistroLista<TRegistro1370>;

// Has two independent child lists, seals and nozzles; the order between them in the file comes
// from the writer.
class TRegistro1350 {
public:
    std::string SERIE, FABRICANTE, MODELO;
    TBrioMedicao TIPO_MEDICAO = TBrioMedicao::medAnalogico;
    TRegistro1360List Registro1360;
    TRegistro1370List Registro1370;
};
using TRegistro1350List = TRegistroLista<TRegistro1350>;

// One day of the parent product's movement. The figures are Currency even where they are
// quantities, which is why they are written with two decimals.
class TRegistro1391 {
public:
    rtl::TDateTime DT_REGISTRO = 0;
    Currency QTD_MOID, ESTQ_INI, QTD_PRODUZ, ENT_ANID_HID, OUTR_ENTR, PERDA, CONS, SAI_ANI_HID, SAIDAS, ESTQ_FIN,
        ESTQ_INI_MEL, PROD_DIA_MEL, UTIL_MEL, PROD_ALC_MEL;
    std::string OBS;
};
using TRegistro1391List = TRegistroLista<TRegistro1391>;

class TRegistro1390 {
public:
    std::string COD_PROD;
    TRegistro1391List Registro1391;
};
using TRegistro1390List = TRegistroLista<TRegistro1390>;

// A first-level register without children: one value per item and place.
class TRegistro1400 {
public:
    std::string COD_ITEM, MUN;
    Currency VALOR;
};
using TRegistro1400List = TRegistroLista<TRegistro1400>;

// Item of a 1500 document. The quantity is a double, the amounts and the two rates are Currency.
class TRegistro1510 {
public:
    std::string NUM_ITEM, COD_ITEM, COD_CLASS;
    double QTD = 0;
    std::string UNID;
    Currency VL_ITEM, VL_DESC;
    std::string CST_ICMS, CFOP;
    Currency VL_BC_ICMS, ALIQ_ICMS, VL_ICMS, VL_BC_ICMS_ST, ALIQ_ST, VL_ICMS_ST;
    // Written as its ordinal, so an untouched item goes out with the code of trPropria.
    TBrioIndRec IND_REC = TBrioIndRec::trPropria;
    std::string COD_PART;
    Currency VL_PIS, VL_COFINS;
    std::string COD_CTA;
};
using TRegistro1510List = TRegistroLista<TRegistro1510>;

// Document header with its items below. It keeps IND_OPER and IND_EMIT as text, so their codes are
// the caller's to provide.
class TRegistro1500 {
public:
    std::string IND_OPER, IND_EMIT, COD_PART, COD_MOD;
    TBrioCodSit COD_SIT = TBrioCodSit::sdRegular;
    std::string SER, SUB;
    TBrioClasseConsumo COD_CONS = TBrioClasseConsumo::ccComercial;
    std::string NUM_DOC;
    rtl::TDateTime DT_DOC = 0;
    rtl::TDateTime DT_E_S = 0;
    Currency VL_DOC, VL_DESC, VL_FORN, VL_SERV_NT, VL_TERC, VL_DA, VL_BC_ICMS, VL_ICMS, VL_BC_ICMS_ST, VL_ICMS_ST;
    std::string COD_INF;
    Currency VL_PIS, VL_COFINS;
    // These two do start as unset: at writing time tlNenhum becomes "1", while gtNenhum leaves its
    // field empty.
    TBrioTpLigacao TP_LIGACAO = TBrioTpLigacao::tlNenhum;
    TBrioGrupoTensao COD_GRUPO_TENSAO = TBrioGrupoTensao::gtNenhum;
    TRegistro1510List Registro1510;
};
using TRegistro1500List = TRegistroLista<TRegistro1500>;

class TRegistro1600 {
public:
    std::string COD_PART;
    Currency TOT_CREDITO, TOT_DEBITO;
};
using TRegistro1600List = TRegistroLista<TRegistro1600>;

// A cancelled range of numbers inside the parent 1700. Both ends must be digits only; the writer
// checks this, not the record.
class TRegistro1710 {
public:
    std::string NUM_DOC_INI, NUM_DOC_FIN;
};
using TRegistro1710List = TRegistroLista<TRegistro1710>;

// The two document numbers and NUM_AUT are texts, so leading zeros survive. The writer checks that
// they hold digits only.
class TRegistro1700 {
public:
    TBrioDispositivo COD_DISP = TBrioDispositivo::cdaFormSeguranca;
    std::string COD_MOD, SER, SUB, NUM_DOC_INI, NUM_DOC_FIN, NUM_AUT;
    TRegistro1710List Registro1710;
};
using TRegistro1700List = TRegistroLista<TRegistro1700>;

// Every field is Currency, IND_RAT included, though it is written with a width of its own.
class TRegistro1800 {
public:
    Currency VL_CARGA, VL_PASS, VL_FAT, IND_RAT, VL_ICMS_ANT, VL_BC_ICMS, VL_ICMS_APUR, VL_BC_ICMS_APUR, VL_DIF;
};
using TRegistro1800List = TRegistroLista<TRegistro1800>;

// A document or process that backs the parent adjustment 1921.
class TRegistro1922 {
public:
    std::string NUM_DA, NUM_PROC, IND_PROC, PROC, TXT_COMPL;
};
using TRegistro1922List = TRegistroLista<TRegistro1922>;

class TRegistro1923 {
public:
    std::string COD_PART, COD_MOD, SER, SUB, NUM_DOC;
    rtl::TDateTime DT_DOC = 0;
    std::string COD_ITEM;
    Currency VL_AJ_ITEM;
};
using TRegistro1923List = TRegistroLista<TRegistro1923>;

// An adjustment with two kinds of backing below it, 1922 and 1923; either list may be empty.
class TRegistro1921 {
public:
    std::string COD_AJ_APUR, DESCR_COMPL_AJ;
    Currency VL_AJ_APUR;
    TRegistro1922List Registro1922;
    TRegistro1923List Registro1923;
};
using TRegistro1921List = TRegistroLista<TRegistro1921>;

class TRegistro1925 {
public:
    std::string COD_INF_ADIC;
    Currency VL_INF_ADIC;
    std::string DESCR_COMPL_AJ;
};
using TRegistro1925List = TRegistroLista<TRegistro1925>;

// An amount due with its date and references. It hangs directly on 1920, beside the adjustments
// and not below them.
class TRegistro1926 {
public:
    std::string COD_OR;
    Currency VL_OR;
    rtl::TDateTime DT_VCTO = 0;
    std::string COD_REC, NUM_PROC, IND_PROC, PROC, TXT_COMPL, MES_REF;
};
using TRegistro1926List = TRegistroLista<TRegistro1926>;

// Totals of one period. They are fields to be filled, not sums over the 1921 or 1926 children, so
// the caller keeps them in agreement.
class TRegistro1920 {
public:
    Currency VL_TOT_TRANSF_DEBITOS_OA, VL_TOT_AJ_DEBITOS_OA, VL_ESTORNOS_CRED_OA, VL_TOT_TRANSF_CREDITOS_OA,
        VL_TOT_AJ_CREDITOS_OA, VL_ESTORNOS_DEB_OA, VL_SLD_CREDOR_ANT_OA, VL_SLD_APURADO_OA, VL_TOT_DED,
        VL_ICMS_RECOLHER_OA, VL_SLD_CREDOR_TRANSP_OA, DEB_ESP_OA;
    TRegistro1921List Registro1921;
    TRegistro1925List Registro1925;
    TRegistro1926List Registro1926;
};
using TRegistro1920List = TRegistroLista<TRegistro1920>;

// The period from DT_INI to DT_FIN; the totals for it are in the 1920 children.
class TRegistro1910 {
public:
    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    TRegistro1920List Registro1920;
};
using TRegistro1910List = TRegistroLista<TRegistro1910>;

class TRegistro1900 {
public:
    std::string IND_APUR_ICMS, DESCR_COMPL_OUT_APUR;
    TRegistro1910List Registro1910;
};
using TRegistro1900List = TRegistroLista<TRegistro1900>;

// Root of the block's tree. The lists are declared in the order in which the block is written, and
// dropping this one record drops them together with what they contain.
class TRegistro1001 : public TOpenBlocos {
public:
    // Starts as a block without data. The caller must set imComDados after filling the lists, or
    // the writer stops after the opening line.
    TRegistro1001() { IND_MOV = TBrioIndMov::imSemDados; }
    TRegistro1010List Registro1010;
    TRegistro1100List Registro1100;
    TRegistro1200List Registro1200;
    TRegistro1300List Registro1300;
    TRegistro1350List Registro1350;
    TRegistro1390List Registro1390;
    TRegistro1400List Registro1400;
    TRegistro1500List Registro1500;
    TRegistro1600List Registro1600;
    TRegistro1700List Registro1700;
    TRegistro1800List Registro1800;
    TRegistro1900List Registro1900;
};

// Running count of the block's lines, raised while they are written and printed by the closing
// one.
class TRegistro1990 {
public:
    int QTD_LIN_1 = 0;
};

}  // namespace sped
