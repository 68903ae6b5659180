/*
 * Builds the consStatServ request for one state in the owned generator; cUF starts at 0 and has to
 * be set before GerarXML.
 */
#include "nfe/messages/pcnConsStatServ.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;

TConsStatServ::TConsStatServ() : FGerador(std::make_unique<TGerador>()) {}
TConsStatServ::~TConsStatServ() = default;

bool TConsStatServ::GerarXML() {
    TGerador& g = *FGerador;
    mensagem::AbrirRaiz(g, "consStatServ", Versao);
    g.wCampo(tcStr, "FP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcInt, "FP04", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
    g.wCampo(tcStr, "FP05", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
    g.wGrupo("/consStatServ");
    return g.ListaDeAlertas().Count() == 0;
}

// The request has no key or receipt of its own, so the name is built from DataHoraArquivo.
std::string TConsStatServ::ObterNomeArquivo() const { return mensagem::DataHoraArquivo() + "-ped-sta.xml"; }

}  // namespace nfe
