/*
 * Keeps a registry consultation reply as plain fields plus a list of registrations. The caller
 * loads Leitor().Arquivo, calls LerXML and then checks cStat before relying on the items, since an
 * item may be only an empty placeholder.
 */
#pragma once
// The reply of the registry consultation: infCons with one infCad per
// registration found.
#include <memory>
#include <string>

#include "dfe/pcnLeitor.h"
#include "nfe/model/NFeCollection.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

// The defaults here are also what the placeholder item shows when the reply has no infCad.
class TInfCadCollectionItem {
public:
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    std::string UF;
    int cSit = 0;
    int indCredNFe = 0;
    int indCredCTe = 0;
    std::string xNome;
    std::string xFant;
    std::string xRegApur;
    int CNAE = 0;
    rtl::TDateTime dIniAtiv = 0;
    rtl::TDateTime dUltSit = 0;
    rtl::TDateTime dBaixa = 0;
    std::string IEUnica;
    std::string IEAtual;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    int CEP = 0;
};
using TInfCadCollection = TNFeCollection<TInfCadCollectionItem>;

class TRetConsCad {
public:
    TRetConsCad();
    ~TRetConsCad();
    TRetConsCad(const TRetConsCad&) = delete;
    TRetConsCad& operator=(const TRetConsCad&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string UF;
    std::string IE;
    // After a read with registrations these two come from the last infCad, not from infCons.
    std::string CNPJ;
    std::string CPF;
    rtl::TDateTime dhCons = 0;
    int cUF = 0;
    // LerXML appends here without emptying the collection first.
    TInfCadCollection& InfCad() { return FInfCad; }
    void SetInfCad(const TInfCadCollection& valor) { FInfCad.Assign(valor); }

    // After a successful read InfCad holds at least one item.
    bool LerXML();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
    TInfCadCollection FInfCad;
};

}  // namespace nfe
