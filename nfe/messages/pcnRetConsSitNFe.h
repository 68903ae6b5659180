#pragma once
// The situation of a document (retConsSitNFe): its authorisation protocol,
// its cancellation result and the events registered for it.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnLeitor.h"
#include "nfe/messages/pcnRetCancNFe.h"
#include "nfe/messages/pcnRetEnvEventoNFe.h"
#include "nfe/model/pcnProcNFe.h"

namespace nfe {

class TRetEventoNFeCollectionItem {
public:
    TRetEventoNFeCollectionItem() : FRetEventoNFe(std::make_unique<TRetEventoNFe>()) {}
    TRetEventoNFe& RetEventoNFe() { return *FRetEventoNFe; }

private:
    std::unique_ptr<TRetEventoNFe> FRetEventoNFe;
};
using TRetEventoNFeCollection = TNFeCollection<TRetEventoNFeCollectionItem>;

class TRetConsSitNFe {
public:
    TRetConsSitNFe();
    ~TRetConsSitNFe();
    TRetConsSitNFe(const TRetConsSitNFe&) = delete;
    TRetConsSitNFe& operator=(const TRetConsSitNFe&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    rtl::TDateTime dhRecbto = 0;
    std::string chNfe;
    TProcNFe& protNFe() { return *FprotNFe; }
    TRetCancNFe& retCancNFe() { return *FretCancNFe; }
    // Null until the first LerXml that finds the reply; each one replaces it.
    TRetEventoNFeCollection* procEventoNFe() { return FprocEventoNFe.get(); }
    // Hands the events read over to the caller (null when none were read).
    std::unique_ptr<TRetEventoNFeCollection> TomarProcEventoNFe() { return std::move(FprocEventoNFe); }
    std::string nRec;
    std::string XMLprotNFe;

    bool LerXml();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
    std::unique_ptr<TProcNFe> FprotNFe;
    std::unique_ptr<TRetCancNFe> FretCancNFe;
    std::unique_ptr<TRetEventoNFeCollection> FprocEventoNFe;
};

}  // namespace nfe
