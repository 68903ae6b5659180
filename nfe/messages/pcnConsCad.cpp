/*
 * Builds the ConsCad request inside the generator it owns: GerarXML opens the root, writes the
 * service, the UF and the first non-empty taxpayer identification, then closes the groups in
 * reverse order. The result reports whether the generator's alert list is empty.
 */
#include "nfe/messages/pcnConsCad.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

TConsCad::TConsCad() : FGerador(std::make_unique<TGerador>()) {}
TConsCad::~TConsCad() = default;

bool TConsCad::GerarXML() {
    TGerador& g = *FGerador;
    AbrirRaiz(g, "ConsCad", Versao);
    g.wGrupo("infCons");
    g.wCampo(tcStr, "GP04", "xServ", 8, 8, 1, "CONS-CAD", "Descrição do serviço");
    g.wCampo(tcStr, "GP05", "UF", 2, 2, 1, UF, "Sigla da UF");
    if (!IE.empty())
        g.wCampo(tcStr, "GP06", "IE", 2, 14, 1, IE, "Inscrição Estadual");
    else if (!CNPJ.empty())
        g.wCampoCNPJCPF("GP07", "CNPJ", CNPJ);
    else if (!CPF.empty())
        g.wCampoCNPJCPF("GP08", "CPF", CPF);
    g.wGrupo("/infCons");
    g.wGrupo("/ConsCad");
    return g.ListaDeAlertas().Count() == 0;
}

}  // namespace nfe
