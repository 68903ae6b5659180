#pragma once
// The result of a batch (retConsReciNFe): its status and, once processed,
// one authorisation protocol per document.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnLeitor.h"
#include "nfe/model/NFeCollection.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

class TProtNFeCollectionItem {
public:
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    std::string chNFe;
    rtl::TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    std::string XMLprotNFe;
};

using TProtNFeCollection = TNFeCollection<TProtNFeCollectionItem>;

class TRetConsReciNFe {
public:
    TRetConsReciNFe();
    ~TRetConsReciNFe();
    TRetConsReciNFe(const TRetConsReciNFe&) = delete;
    TRetConsReciNFe& operator=(const TRetConsReciNFe&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    std::string nRec;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    int cMsg = 0;
    std::string xMsg;
    TProtNFeCollection& ProtNFe() { return FProtNFe; }
    // Copies the items of `valor`.
    void SetProtNFe(const TProtNFeCollection& valor) { FProtNFe.Assign(valor); }

    // Protocols are read only for a processed batch (104) and are appended to ProtNFe.
    bool LerXML();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
    TProtNFeCollection FProtNFe;
};

}  // namespace nfe
