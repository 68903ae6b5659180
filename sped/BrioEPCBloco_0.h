/*
 * Keeps the registers as a tree owned by the block, with 0000 and 0001 at the roots. The caller
 * asks a New method for a register, fills it through the returned pointer, and the protected
 * overrides later write the tree. The participant, unit and item lists can also be searched by
 * key, so that a caller can tell whether a code is already there before creating it.
 */
#pragma once
// Block 0 of the EFD-Contribuições file: the taxpayer, the accountant, the
// regime, and per establishment its participants, units and items.
#include <memory>
#include <string>
#include <unordered_map>

#include "sped/BrioEPCBlocos.h"

namespace sped::epc {

class TRegistro0000 {
public:
    // Has to be set by the caller: WriteRegistroInicial checks that it is no longer vlNenhum.
    TBrioVersaoLeiaute COD_VER = TBrioVersaoLeiaute::vlNenhum;
    TBrioTipoEscrituracao TIPO_ESCRIT = TBrioTipoEscrituracao::tpEscrOriginal;
    TBrioIndSitEsp IND_SIT_ESP = TBrioIndSitEsp::indNenhum;
    std::string NUM_REC_ANTERIOR;
    TDateTime DT_INI = 0;
    TDateTime DT_FIN = 0;
    std::string NOME, CNPJ, UF;
    int COD_MUN = 0;
    std::string SUFRAMA;
    TBrioIndNatPJ IND_NAT_PJ = TBrioIndNatPJ::indNatPJSocEmpresariaGeral;
    TBrioIndAtividade IND_ATIV = TBrioIndAtividade::indAtivIndustrial;
};

class TRegistro0100 {
public:
    std::string NOME, CPF, CRC, CNPJ, CEP, ENDERECO, NUM, COMPL, BAIRRO, FONE, FAX, EMAIL;
    int COD_MUN = 0;
};

class TRegistro0110 {
public:
    TBrioCodIncTrib COD_INC_TRIB = TBrioCodIncTrib::codNenhum;
    TBrioIndAproCred IND_APRO_CRED = TBrioIndAproCred::indNenhum;
    TBrioCodTipoCont COD_TIPO_CONT = TBrioCodTipoCont::codNenhum;
    TBrioIndRegCum IND_REG_CUM = TBrioIndRegCum::codNenhum;
};

class TRegistro0150 {
public:
    std::string COD_PART, NOME, COD_PAIS, CNPJ, CPF, IE;
    int COD_MUN = 0;
    std::string SUFRAMA, ENDERECO, NUM, COMPL, BAIRRO;
};

class TRegistro0190 {
public:
    std::string UNID, DESCR;
};

class TRegistro0200 {
public:
    std::string COD_ITEM, DESCR_ITEM, COD_BARRA, COD_ANT_ITEM, UNID_INV;
    TBrioTipoItem TIPO_ITEM = TBrioTipoItem::tiMercadoriaRevenda;
    std::string COD_NCM, EX_IPI, COD_GEN, COD_LST;
    Currency ALIQ_ICMS;
};

// A register list that finds a record by its key field. The key of a record
// is taken when it is first looked for past it, so it is set before the next
// search (as the generators do: create, fill, then look for the next key).
template <typename T, std::string T::*Chave>
class TListaComChave : public TRegistroLista<T> {
public:
    // Indexes only the records added since the last search, then looks in the map. With keys A, B,
    // A the first search stores A and B (emplace keeps the first A) and leaves FIndexados at 3;
    // after a fourth record the next search reads that one alone. A key changed after it was
    // indexed is not noticed. Though const, the call updates the index.
    bool LocalizaRegistro(const std::string& Valor) const {
        for (; FIndexados < this->Count(); ++FIndexados)
            FIndice.emplace(this->Items(FIndexados)->*Chave, FIndexados);
        return FIndice.count(Valor) > 0;
    }
    // Hides the base Clear, which is not virtual, so it must be called on this type. Were
    // FIndexados left at 3, the first three records added afterwards would never be indexed.
    void Clear() {
        TRegistroLista<T>::Clear();
        FIndice.clear();
        FIndexados = 0;
    }

private:
    mutable std::unordered_map<std::string, int> FIndice;
    // Records at positions below this one already have their keys in FIndice.
    mutable int FIndexados = 0;
};

using TRegistro0150List = TListaComChave<TRegistro0150, &TRegistro0150::COD_PART>;
using TRegistro0190List = TListaComChave<TRegistro0190, &TRegistro0190::UNID>;
using TRegistro0200List = TListaComChave<TRegistro0200, &TRegistro0200::COD_ITEM>;

class TRegistro0140 {
public:
    std::string COD_EST, NOME, CNPJ, UF, IE;
    int COD_MUN = 0;
    std::string IM, SUFRAMA;
    // Keys are looked up per establishment: the same COD_PART may stand under two 0140 records,
    // and a search in one does not see the other.
    TRegistro0150List Registro0150;
    TRegistro0190List Registro0190;
    TRegistro0200List Registro0200;
};
using TRegistro0140List = TRegistroLista<TRegistro0140>;

class TRegistro0001 : public TOpenBlocoEPC {
public:
    TRegistro0100 Registro0100;
    TRegistro0110 Registro0110;
    TRegistro0140List Registro0140;
};

class TBloco_0 : public TBlocoEPC {
public:
    TBloco_0();
    ~TBloco_0() override;

    TRegistro0000* Registro0000() const { return FRegistro0000.get(); }
    TRegistro0001* Registro0001() const { return FRegistro0001.get(); }

    // Creates nothing: the single registers exist from construction on, so a second call returns
    // the same object with the values already filled in.
    TRegistro0000* Registro0000New() { return FRegistro0000.get(); }
    TRegistro0001* Registro0001New() { return FRegistro0001.get(); }
    TRegistro0100* Registro0100New() { return &FRegistro0001->Registro0100; }
    TRegistro0110* Registro0110New() { return &FRegistro0001->Registro0110; }
    // The list holds its records by pointer, so the returned one stays valid while more
    // establishments are added.
    TRegistro0140* Registro0140New() { return FRegistro0001->Registro0140.New(); }
    // Under the newest 0140; EBrioSPEDPisCofinsException without one.
    TRegistro0150* Registro0150New();
    TRegistro0190* Registro0190New();
    TRegistro0200* Registro0200New();

    int Registro0150Count() const { return RegistroCount("0150"); }
    int Registro0190Count() const { return RegistroCount("0190"); }
    int Registro0200Count() const { return RegistroCount("0200"); }

protected:
    // Lets the base class reach the opening register, and its IND_MOV, without knowing the block's
    // own type.
    TOpenBlocos& Abertura() override { return *FRegistro0001; }
    void WriteRegistroInicial() override;
    void WriteRegistros() override;
    void NovosRegistros() override;

private:
    TRegistro0140& Ultimo0140(const char* Filho);
    std::unique_ptr<TRegistro0000> FRegistro0000;
    std::unique_ptr<TRegistro0001> FRegistro0001;
};

}  // namespace sped::epc
