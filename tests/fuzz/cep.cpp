// The postal-code service's replies: the SOAP answer of a postal code, from a server on loopback,
// and the street search's lines.
#include "FuzzComum.h"
#include "ServidorHttp.h"
#include "platform/net/SoapRpc.h"
#include "pos/uCEPWS.h"

namespace {

// The SOAP layer refuses a reply that is no envelope with its own error, as it documents.
template <typename F>
void RecusavelSoap(F&& f) {
    try {
        fuzz::Recusavel(f);
    } catch (const net::ESOAPHTTPException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static fuzz::TServidorHttp servidor;
    const std::string texto = fuzz::Texto(dados, tamanho);
    servidor.Corpo(texto, "text/xml");
    fuzz::Recusavel([&] {
        for (const TEnderecoCEP& e : LeLogradouros(texto)) (void)e;
    });
    RecusavelSoap([&] { net::LeRespostaRpc(texto); });
    RecusavelSoap([&] {
        cepwsdlPortType servico;
        servico.URL = servidor.Url("/wscep.php");
        servico.TimeOut = 2000;
        std::string endereco, bairro, cidade, uf;
        servico.ConsultarCEP("", "", "01001000", endereco, bairro, cidade, uf);
        servico.ObterCEP("", "", "PRACA DA SE", "SAO PAULO", "SP", 1);
    });
    return 0;
}
