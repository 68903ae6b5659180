#pragma once
// What the tests of the web services share: the certificates of the simulated authority and
// of the station, and a client set up against the simulated authority.
#include <initializer_list>
#include <string>

#include "sim/SoapHttpsServer.h"

namespace nfe {
class TBrioNFe;
}
namespace testsupport {
class TempDir;
}

namespace nfetest {

inline const char* const kSenhaCliente = "p0st0-Qu3nd0r";

struct CredenciaisSefaz {
    sim::TCertificadoTeste ac;
    sim::TCertificadoTeste servidor;
    sim::TCertificadoTeste cliente;  // the station's, CNPJ 58716523000119
};
// Made once per run.
const CredenciaisSefaz& Credenciais();

// A schema package of the shared schemas, with a trailing "/".
std::string SchemasNFe(const char* pacote);

// OpenSSL signing with the station's PKCS#12, NFC-e 3.10 of SP in homologation, a 3 s
// timeout, files under tmp + "docs", the 4.00 schemas and trust in the authority's CA.
void ConfigurarCliente(nfe::TBrioNFe& nfe, const testsupport::TempDir& tmp);

// Makes `ini` the services table of the client.
void CarregarTabela(nfe::TBrioNFe& nfe, const testsupport::TempDir& tmp, const std::string& ini);
// A services table of our own that sends each of `servicos` of each section to `url`.
void UsarTabela(nfe::TBrioNFe& nfe, const testsupport::TempDir& tmp, const std::string& url,
                std::initializer_list<const char*> sessoes, std::initializer_list<const char*> servicos);

// What a test station adds to the till's NF-e settings: signing with the station's PKCS#12
// (OpenSSL), the 3.10 schemas, trust in `arquivoCA`, 3 s timeouts, no wait before the receipt
// query, and every NFC-e service of SP homologation at `url`.
void ConfigurarTill(nfe::TBrioNFe& nfe, const testsupport::TempDir& tmp, const std::string& url,
                    const std::string& pfx, const std::string& arquivoCA);

}  // namespace nfetest
