#pragma once
// The batch of events sent to the event service (envEvento), its file name and the
// reading back of a saved event (procEventoNFe).
#include <memory>
#include <string>

#include "dfe/pcnGerador.h"
#include "nfe/messages/pcnEventoNFe.h"

namespace nfe {

class TInfEventoCollectionItem {
public:
    TInfEvento InfEvento;
    TRetInfEvento RetInfEvento;
};
using TInfEventoCollection = TNFeCollection<TInfEventoCollectionItem>;

class TEventoNFe {
public:
    TEventoNFe();
    ~TEventoNFe();
    TEventoNFe(const TEventoNFe&) = delete;
    TEventoNFe& operator=(const TEventoNFe&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    int idLote = 0;
    TInfEventoCollection& Evento() { return FEvento; }
    void SetEvento(const TInfEventoCollection& valor) { FEvento.Assign(valor); }
    std::string Versao;

    // Forms the id of every event and writes the batch to Gerador().ArquivoFormatoXML;
    // true without alerts. EventoException for an event without authority or description.
    bool GerarXML();
    // By the kind of event; EventoException for a kind without a file name.
    std::string ObterNomeArquivo(dfe::TpcnTpEvento tpEvento) const;
    bool LerXML(const std::string& CaminhoArquivo);
    // Appends the event of a saved procEventoNFe (or retEvento) text.
    bool LerXMLFromString(const std::string& AXML);

private:
    void GerarEvento(TInfEvento& ev);
    std::unique_ptr<dfe::TGerador> FGerador;
    TInfEventoCollection FEvento;
};

}  // namespace nfe
