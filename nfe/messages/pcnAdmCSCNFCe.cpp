/*
 * Builds the request from the public fields, which the caller fills before GerarXML. The result
 * only tells whether the generator's alert list is empty; the details are read through Gerador().
 */
#include "nfe/messages/pcnAdmCSCNFCe.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

TAdmCSCNFCe::TAdmCSCNFCe() : FGerador(std::make_unique<TGerador>()) {}
TAdmCSCNFCe::~TAdmCSCNFCe() = default;

bool TAdmCSCNFCe::GerarXML() {
    TGerador& g = *FGerador;
    AbrirRaiz(g, "admCscNFCe", Versao);
    g.wCampo(tcStr, "AP03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcStr, "AP04", "indOp", 1, 1, 1, IndOperacaoToStr(indOP), "Indicador de Operação");
    g.wCampo(tcStr, "AP05", "raizCNPJ", 8, 8, 1, raizCNPJ, "Raiz do CNPJ");
    // Only a revocation has to name a code, so idCsc and codigoCsc are ignored for the other
    // operations. An idCsc of 7 goes out as 000007.
    if (indOP == ioRevogaCSC) {
        g.wGrupo("dadosCsc");
        g.wCampo(tcStr, "AP07", "idCsc", 6, 6, 1, ZerosAEsquerda(idCsc, 6), "Identificador do CSC");
        g.wCampo(tcStr, "AP08", "codigoCsc", 16, 16, 1, codigoCsc, "Código do CSC");
        g.wGrupo("/dadosCsc");
    }
    g.wGrupo("/admCscNFCe");
    return g.ListaDeAlertas().Count() == 0;
}

std::string TAdmCSCNFCe::ObterNomeArquivo() const { return DataHoraArquivo() + "-ped-csc.xml"; }

}  // namespace nfe
