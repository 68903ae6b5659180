#pragma once
// Throw-away credentials and a small component for the DF-e framework tests.
#include <string>

#include "dfe/BrioDFe.h"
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

std::string PastaSchemas();  // the 3.10 package of the shared schemas

}  // namespace dfeteste
