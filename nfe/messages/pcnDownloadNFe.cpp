/*
 * Builds the downloadNFe request in the owned generator: environment, service, CNPJ, then one
 * chNFe element for each key in the list. Problems are gathered as alerts while the XML is still
 * written to its end, so the return value has to be checked before the text is used.
 */
#include "nfe/messages/pcnDownloadNFe.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

TDownloadNFe::TDownloadNFe() : FGerador(std::make_unique<TGerador>()) {}
TDownloadNFe::~TDownloadNFe() = default;

bool TDownloadNFe::GerarXML() {
    TGerador& g = *FGerador;
    AbrirRaiz(g, "downloadNFe", Versao);
    g.wCampo(tcStr, "JP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcStr, "JP04", "xServ", 12, 12, 1, "DOWNLOAD NFE", "Descrição do serviço");
    const std::string cnpj = ExtrairDigitos(CNPJ);
    g.wCampo(tcStr, "JP05", "CNPJ", 14, 14, 1, cnpj, "CNPJ(MF)");
    if (!CNPJValido(cnpj)) g.wAlerta("JP05", "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
    for (int i = 0; i < FChaves.Count(); ++i) g.wCampo(tcStr, "JP06", "chNFe", 44, 44, 1, FChaves[i].chNFe, "");
    // The limits are tested on the count after writing: 12 keys give 12 chNFe elements and this
    // alert, and an empty list gives the next one.
    if (FChaves.Count() > 10)
        g.wAlerta("JP06", "chNFe", "Numero do item", "Número de ocorrências maior que o máximo permitido - Máximo 10");
    if (FChaves.Count() == 0)
        g.wAlerta("JP06", "chNFe", "Numero do item", "Número de ocorrências menor que o mínimo permitido - Mínimo 1");
    g.wGrupo("/downloadNFe");
    return g.ListaDeAlertas().Count() == 0;
}

std::string TDownloadNFe::ObterNomeArquivo() const { return DataHoraArquivo() + "-ped-down-nfe.xml"; }

}  // namespace nfe
