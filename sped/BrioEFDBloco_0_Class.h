/*
 * Defines the data of block 0 as plain records with public fields, and the lists that hold them.
 * TRegistro0001 is the root: it contains the tables and the single registers 0005 and 0100 by
 * value, and entries of 0150, 0200 and 0300 contain their own child registers in turn. Lists that
 * must be searched by code derive from TRegistroLista and add LocalizaRegistro, while the others
 * are mere aliases of it. The records do no checking; they only carry values and defaults.
 */
#pragma once
// Registers of block 0.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"

namespace sped {

// The enum fields start with a usable value rather than an unset mark, so code that needs another
// version, purpose, profile or activity has to assign it.
class TRegistro0000 {
public:
    TBrioCodVer COD_VER = TBrioCodVer::vlVersao100;
    TBrioCodFin COD_FIN = TBrioCodFin::raOriginal;
    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    std::string NOME, CNPJ, CPF, UF, IE;
    int COD_MUN = 0;
    std::string IM, SUFRAMA;
    TBrioIndPerfil IND_PERFIL = TBrioIndPerfil::pfPerfilA;
    TBrioIndAtiv IND_ATIV = TBrioIndAtiv::atIndustrial;
};

class TRegistro0005 {
public:
    std::string FANTASIA, CEP, ENDERECO, NUM, COMPL, BAIRRO, FONE, FAX, EMAIL;
};

class TRegistro0015 {
public:
    std::string UF_ST, IE_ST;
};
using TRegistro0015List = TRegistroLista<TRegistro0015>;

class TRegistro0100 {
public:
    std::string NOME, CPF, CRC, CNPJ, CEP, ENDERECO, NUM, COMPL, BAIRRO, FONE, FAX, EMAIL;
    int COD_MUN = 0;
};

// Has to be declared ahead of TRegistro0150, which holds a list of these by value.
class TRegistro0175 {
public:
    rtl::TDateTime DT_ALT = 0;
    std::string NR_CAMPO, CONT_ANT;
};
using TRegistro0175List = TRegistroLista<TRegistro0175>;

class TRegistro0150 {
public:
    std::string COD_PART, NOME, COD_PAIS, CNPJ, CPF, IE;
    int COD_MUN = 0;
    std::string SUFRAMA, ENDERECO, NUM, COMPL, BAIRRO;
    // Belongs to this participant alone, so the changes of two participants never share a list.
    TRegistro0175List Registro0175;
};

class TRegistro0150List : public TRegistroLista<TRegistro0150> {
public:
    // 14 characters: a CNPJ; 11: a CPF; otherwise a participant code.
    bool LocalizaRegistro(const std::string& pCOD_PART) const;
};

class TRegistro0190 {
public:
    std::string UNID, DESCR;
};
class TRegistro0190List : public TRegistroLista<TRegistro0190> {
public:
    bool LocalizaRegistro(const std::string& pUNID) const;
};

class TRegistro0205 {
public:
    std::string DESCR_ANT_ITEM;
    rtl::TDateTime DT_INI = 0;
    rtl::TDateTime DT_FIN = 0;
    std::string COD_ANT_ITEM;
};
using TRegistro0205List = TRegistroLista<TRegistro0205>;

class TRegistro0206 {
public:
    std::string COD_COMB;
};
class TRegistro0206List : public TRegistroLista<TRegistro0206> {
public:
    // Searches the list of one 0200 item only; the same code may be present under another item.
    bool LocalizaRegistro(const std::string& pCOD_COMB) const;
};

class TRegistro0210 {
public:
    std::string COD_ITEM_COMP;
    double PERDA = 0;
    double QTD_COMP = 0;
};
using TRegistro0210List = TRegistroLista<TRegistro0210>;

class TRegistro0220 {
public:
    std::string UNID_CONV;
    double FAT_CONV = 0;
};
using TRegistro0220List = TRegistroLista<TRegistro0220>;

class TRegistro0200 {
public:
    std::string COD_ITEM, DESCR_ITEM, COD_BARRA, COD_ANT_ITEM, UNID_INV;
    // An item whose type is never assigned keeps this value and cannot be told from one set to it
    // on purpose.
    TBrioTipoItem TIPO_ITEM = TBrioTipoItem::tiMercadoriaRevenda;
    std::string COD_NCM, EX_IPI, COD_GEN, COD_LST;
    TVariant ALIQ_ICMS;
    std::string CEST;
    TRegistro0205List Registro0205;
    TRegistro0206List Registro0206;
    TRegistro0210List Registro0210;
    TRegistro0220List Registro0220;
};
class TRegistro0200List : public TRegistroLista<TRegistro0200> {
public:
    // Through an index of the codes, extended with the items added since the last look-up (they
    // are filled by then) and rebuilt when the list shrank or an indexed code changed.
    bool LocalizaRegistro(const std::string& pCOD_ITEM) const;
    // The base call is qualified because a plain Clear() would call this method again. The index
    // must be reset with the items: after 3 indexed items are replaced by 3 new ones, FIndexados
    // would still equal Count() and the new codes would not be read.
    void Clear() {
        TRegistroLista<TRegistro0200>::Clear();
        FIndice.clear();
        FIndexados = 0;
    }

private:
    // Mutable because the const look-up fills it. Simultaneous look-ups on one list therefore need
    // a lock, even though they look like mere reads.
    mutable std::unordered_map<std::string, int> FIndice;  // code -> first position
    // Number of leading items already taken into FIndice, and so the position where the next
    // look-up resumes: at 3 with 5 items, it reads positions 3 and 4.
    mutable int FIndexados = 0;
};

class TRegistro0305 {
public:
    std::string COD_CCUS, FUNC;
    int VIDA_UTIL = 0;
};

class TRegistro0300 {
public:
    std::string COD_IND_BEM;
    int IDENT_MERC = 0;
    std::string DESCR_ITEM, COD_PRNC, COD_CTA;
    double NR_PARC = 0;
    // A single member, not a list, so each 0300 entry has exactly one 0305.
    TRegistro0305 Registro0305;
};
class TRegistro0300List : public TRegistroLista<TRegistro0300> {
public:
    bool LocalizaRegistro(const std::string& pCOD_IND_BEM) const;
};

class TRegistro0400 {
public:
    std::string COD_NAT, DESCR_NAT;
};
class TRegistro0400List : public TRegistroLista<TRegistro0400> {
public:
    bool LocalizaRegistro(const std::string& pCOD_NAT) const;
};

class TRegistro0450 {
public:
    std::string COD_INF, TXT;
};
// The number of arguments selects the overload: one gives a bool, two give a position as text,
// which must be tested for being empty.
class TRegistro0450List : public TRegistroLista<TRegistro0450> {
public:
    bool LocalizaRegistro(const std::string& pCOD_INF) const;
    // 1-based position of the first entry whose TXT (ABuscaTxt) or code equals
    // AValue, in decimal; empty when there is none.
    std::string LocalizaRegistro(const std::string& AValue, bool ABuscaTxt) const;
};

class TRegistro0460 {
public:
    std::string COD_OBS, TXT;
};
class TRegistro0460List : public TRegistroLista<TRegistro0460> {
public:
    bool LocalizaRegistro(const std::string& pCOD_OBS) const;
    // Follows the same rule as in TRegistro0450List, with COD_OBS as the code. If several entries
    // share a text, the first one's position is returned.
    std::string LocalizaRegistro(const std::string& AValue, bool ABuscaTxt) const;
};

class TRegistro0500 {
public:
    rtl::TDateTime DT_ALT = 0;
    std::string COD_NAT_CC, IND_CTA, NIVEL, COD_CTA, NOME_CTA;
};
using TRegistro0500List = TRegistroLista<TRegistro0500>;

class TRegistro0600 {
public:
    rtl::TDateTime DT_ALT = 0;
    std::string COD_CCUS, CCUS;
};
using TRegistro0600List = TRegistroLista<TRegistro0600>;

class TRegistro0001 : public TOpenBlocos {
public:
    // IND_MOV is inherited, so it is set in the body and not in an initializer list. The inline
    // New methods of TBloco_0 do not change it.
    TRegistro0001() { IND_MOV = TBrioIndMov::imSemDados; }
    // Held by value, like the lists below, so destroying the TRegistro0001 ends the life of every
    // register under it.
    TRegistro0005 Registro0005;
    TRegistro0015List Registro0015;
    TRegistro0100 Registro0100;
    TRegistro0150List Registro0150;
    TRegistro0190List Registro0190;
    TRegistro0200List Registro0200;
    TRegistro0300List Registro0300;
    TRegistro0400List Registro0400;
    TRegistro0450List Registro0450;
    TRegistro0460List Registro0460;
    TRegistro0500List Registro0500;
    TRegistro0600List Registro0600;
};

class TRegistro0990 {
public:
    int QTD_LIN_0 = 0;
};

}  // namespace sped
