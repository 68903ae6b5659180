#pragma once
// Throw-away credentials and a small component for the DF-e framework tests.
#include <string>

#include "dfe/BrioDFe.h"
#include "platform/rtl/SysUtils.h"
#include "sim/SoapHttpsServer.h"

namespace dfeteste {

inline constexpr const char* kSenhaPFX = "s3nh@-Secreta!";

struct Credenciais {
    sim::TCertificadoTeste ac = sim::TCertificadoTeste::GerarAC("AC TESTE RFB v5");
    sim::TCertificadoTeste servidor = sim::TCertificadoTeste::Gerar(ac, "localhost", true);
    sim::TCertificadoTeste cliente =
        sim::TCertificadoTeste::Gerar(ac, "POSTO TESTE LTDA:58716523000119", false, 30, 0x1A2B3C);
    sim::TCertificadoTeste vencido = sim::TCertificadoTeste::Gerar(ac, "POSTO VENCIDO:58716523000119", false, -2);
    sim::TCertificadoTeste outraAc = sim::TCertificadoTeste::GerarAC("AC ESTRANHA");
    sim::TCertificadoTeste servidorEstranho = sim::TCertificadoTeste::Gerar(outraAc, "localhost", true);
    std::string pfx = cliente.PFX(kSenhaPFX);
};
const Credenciais& Cred();

// A component with the NF-e namespace, for the framework alone.
class TDFeTeste : public dfe::TBrioDFe {
public:
    std::string Modelo = "NFe";
    std::string Schema;
    std::string GetNomeModeloDFe() override { return Modelo; }
    std::string GetNameSpaceURI() override { return "http://www.portalfiscal.inf.br/nfe"; }
    std::string NomeServicoToNomeSchema(const std::string&) override { return Schema; }
};

std::string PastaSchemas();

// An unsigned number-voiding request of layout 3.10, valid against its schema.
inline constexpr const char* kInut =
    "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\">"
    "<infInut Id=\"ID35175871652300011955001000000001000000001\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
    "<cUF>35</cUF><ano>17</ano><CNPJ>58716523000119</CNPJ><mod>55</mod><serie>1</serie><nNFIni>1</nNFIni>"
    "<nNFFin>1</nNFFin><xJust>Falha na sequencia de numeracao do sistema</xJust></infInut></inutNFe>";

// The message of the rtl::Exception that `f` raises.
template <class F>
std::string Mensagem(F f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "(nenhuma exceção)";
}
  // the 3.10 package of the shared schemas

}  // namespace dfeteste
