/*
 * Builds the consSitNFe request for one access key in the owned generator and derives the file
 * name from the same key.
 */
#include "nfe/messages/pcnConsSitNFe.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;

TConsSitNFe::TConsSitNFe() : FGerador(std::make_unique<TGerador>()) {}
TConsSitNFe::~TConsSitNFe() = default;

bool TConsSitNFe::GerarXML() {
    TGerador& g = *FGerador;
    mensagem::AbrirRaiz(g, "consSitNFe", Versao);
    g.wCampo(tcStr, "EP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
    g.wCampo(tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
    g.wGrupo("/consSitNFe");
    return g.ListaDeAlertas().Count() == 0;
}

// Letters or punctuation in chNFe are left out of the name; an empty key gives just
// "-ped-sit.xml".
std::string TConsSitNFe::ObterNomeArquivo() const { return ExtrairDigitos(chNFe) + "-ped-sit.xml"; }

}  // namespace nfe
