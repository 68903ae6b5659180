/*
 * Builds the consNFeDest request in the owned generator from the public fields, which have to be
 * set before GerarXML. The CNPJ is reduced to its digits first, so a punctuated one can be passed.
 */
#include "nfe/messages/pcnConsNFeDest.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

TConsNFeDest::TConsNFeDest() : FGerador(std::make_unique<TGerador>()) {}
TConsNFeDest::~TConsNFeDest() = default;

bool TConsNFeDest::GerarXML() {
    TGerador& g = *FGerador;
    AbrirRaiz(g, "consNFeDest", Versao);
    g.wCampo(tcStr, "IP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcStr, "IP04", "xServ", 18, 18, 1, "CONSULTAR NFE DEST", "Descrição do serviço");
    const std::string cnpj = ExtrairDigitos(CNPJ);
    g.wCampo(tcStr, "IP05", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
    // wCampo is given just the length of 14, so the validity of the number is tested apart; the
    // field stays written and the alert makes the result false.
    if (!CNPJValido(cnpj)) g.wAlerta("IP05", "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
    g.wCampo(tcStr, "IP06", "indNFe", 1, 1, 1, IndicadorNFeToStr(indNFe), "Indicador de NF-e consultada");
    g.wCampo(tcStr, "IP07", "indEmi", 1, 1, 1, IndicadorEmissorToStr(indEmi), "Indicador do Emissor da NF-e");
    // An empty ultNSU goes out as "0".
    g.wCampo(tcStr, "IP08", "ultNSU", 1, 15, 1, ultNSU.empty() ? std::string("0") : ultNSU,
             "Último NSU recebido pela Empresa");
    g.wGrupo("/consNFeDest");
    return g.ListaDeAlertas().Count() == 0;
}

std::string TConsNFeDest::ObterNomeArquivo() const { return DataHoraArquivo() + "-con-nfe-dest.xml"; }

}  // namespace nfe
