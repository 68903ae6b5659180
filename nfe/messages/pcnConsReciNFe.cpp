/*
 * Builds the consReciNFe request in the owned generator from the environment and the receipt
 * number, and names its file after that receipt. The name uses the digits of nRec, while the XML
 * field is given nRec as it stands.
 */
#include "nfe/messages/pcnConsReciNFe.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;

TConsReciNFe::TConsReciNFe() : FGerador(std::make_unique<TGerador>()) {}
TConsReciNFe::~TConsReciNFe() = default;

bool TConsReciNFe::GerarXML() {
    TGerador& g = *FGerador;
    mensagem::AbrirRaiz(g, "consReciNFe", Versao);
    g.wCampo(tcStr, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
    g.wGrupo("/consReciNFe");
    return g.ListaDeAlertas().Count() == 0;
}

std::string TConsReciNFe::ObterNomeArquivo() const { return ExtrairDigitos(nRec) + "-ped-rec.xml"; }

}  // namespace nfe
