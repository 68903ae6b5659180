/*
 * Builds the distDFeInt request, wrapped in nfeDadosMsg, in the owned generator. The request
 * carries one kind of query, chosen by which field is filled, and both NSU queries pass through
 * NSUDistribuicao to get the fixed 15-digit form.
 */
#include "nfe/messages/pcnDistDFeInt.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/model/pcnProcNFe.h"
#include "nfe/messages/pcnMensagem.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

std::string NSUDistribuicao(const std::string& nsu) {
    const std::string s = rtl::Trim(nsu);
    if (s.empty()) return std::string(15, '0');
    // The second test refuses text with a character other than a digit, whatever EhNumero accepts.
    if (!EhNumero(s) || ExtrairDigitos(s) != s) return {};
    // Leading zeros go before the length is tested, so "0000000000000000123" becomes "123" and
    // then "000000000000123". Text of zeros alone leaves no digits and pads to 15 zeros.
    const size_t primeiro = s.find_first_not_of('0');
    const std::string digitos = primeiro == std::string::npos ? std::string{} : s.substr(primeiro);
    if (digitos.size() > 15) return {};
    return rtl::PadLeft(digitos, 15, '0');
}

TDistDFeInt::TDistDFeInt() : FGerador(std::make_unique<TGerador>()) {}
TDistDFeInt::~TDistDFeInt() = default;

bool TDistDFeInt::GerarXML() {
    TGerador& g = *FGerador;
    // The root is written here without AbrirRaiz, so the text of an earlier call has to be cleared
    // first.
    g.ArquivoFormatoXML.clear();
    g.wGrupo("nfeDadosMsg");
    g.wGrupo(std::string("distDFeInt xmlns=\"") + NAME_SPACE + "\" versao=\"" + Versao + "\"");
    g.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, TipoAmbienteToStr(tpAmb), "Identificação do Ambiente");
    g.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 0, cUFAutor, "***");
    g.wCampoCNPJCPF("A05", "A06", CNPJCPF);
    // A number that is no NSU is sent as zero, as the authority reads it, and reported.
    auto nsu = [&](const char* id, const char* tag, const std::string& valor, const char* descricao) {
        std::string texto = NSUDistribuicao(valor);
        if (texto.empty()) {
            g.wAlerta(id, tag, descricao, ERR_MSG_INVALIDO);
            texto = std::string(15, '0');
        }
        g.wCampo(tcStr, id, tag, 1, 15, 1, texto, descricao);
    };
    // The order decides when several fields are filled: NSU goes before chNFe, and ultNSU is used
    // when both are empty.
    if (!NSU.empty()) {
        g.wGrupo("consNSU");
        nsu("A10", "NSU", NSU, "NSU específico");
        g.wGrupo("/consNSU");
    } else if (!chNFe.empty()) {
        g.wGrupo("consChNFe");
        g.wCampo(tcStr, "A12", "chNFe", 44, 44, 1, chNFe, "Chave do DFe");
        if (!ValidarChave(chNFe)) g.wAlerta("A12", "chNFe", "", "Chave de NFe inválida");
        g.wGrupo("/consChNFe");
    } else {
        g.wGrupo("distNSU");
        nsu("A08", "ultNSU", ultNSU, "Último NSU recebido pela Empresa");
        g.wGrupo("/distNSU");
    }
    g.wGrupo("/distDFeInt");
    g.wGrupo("/nfeDadosMsg");
    return g.ListaDeAlertas().Count() == 0;
}

std::string TDistDFeInt::ObterNomeArquivo() const { return DataHoraArquivo() + "-con-dist-dfe.xml"; }

}  // namespace nfe
