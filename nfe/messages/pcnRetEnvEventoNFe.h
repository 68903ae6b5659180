#pragma once
// The reader of the authority's answer to a batch of events (retEnvEvento),
// of a single retEvento and of a saved event (procEventoNFe).
#include <memory>
#include <string>

#include "dfe/pcnLeitor.h"
#include "nfe/messages/pcnEventoNFe.h"

namespace nfe {

class TRetInfEventoCollectionItem {
public:
    TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TNFeCollection<TRetInfEventoCollectionItem>;

class TRetEventoNFe {
public:
    TRetEventoNFe();
    ~TRetEventoNFe();
    TRetEventoNFe(const TRetEventoNFe&) = delete;
    TRetEventoNFe& operator=(const TRetEventoNFe&) = delete;

    int idLote = 0;
    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    TInfEvento InfEvento;
    TRetInfEventoCollection retEvento;
    std::string XML;

    // Reads Leitor().Arquivo: the event of a saved procEventoNFe, then the answer
    // (retEnvEvento or retEvento), appending one item per answered event.
    bool LerXml();

private:
    void LerEvento();
    std::unique_ptr<dfe::TLeitor> FLeitor;
};

}  // namespace nfe
