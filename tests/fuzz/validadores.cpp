// The document validators (CPF, CNPJ, state, state registration, postal code, GTIN); the text
// after a "|" names the state.
#include "FuzzComum.h"
#include "platform/validador/BrioValidador.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string s = fuzz::Texto(dados, tamanho);
    fuzz::Recusavel([&] {
        const size_t corte = s.find('|');
        const std::string uf = corte == std::string::npos ? std::string("SP") : s.substr(corte + 1, 2);
        const std::string doc = s.substr(0, corte);
        validador::ValidarCPF(doc);
        validador::ValidarCNPJ(doc);
        validador::ValidarUF(uf);
        validador::ValidarIE(doc, uf);
        validador::ValidarCEP(doc, uf);
        validador::ValidarGTIN(doc);
    });
    return 0;
}
