// The certificate store's folder as the till lists it: its settings file (the input, without the
// lines naming token modules, which would load libraries) and a certificate file (the input again).
#include <fstream>
#include <sstream>

#include "FuzzComum.h"
#include "platform/certstore/CertStore.h"
#include "platform/rtl/StrUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const std::string pasta = fuzz::PastaPropria("certificados");
    const std::string texto = fuzz::Texto(dados, tamanho);
    std::istringstream linhas(texto);
    std::string ini;
    for (std::string l; std::getline(linhas, l);)
        if (rtl::LowerCase(l).find("modul") == std::string::npos) ini += l + "\n";
    std::ofstream(pasta + "certificados.ini", std::ios::binary | std::ios::trunc) << ini;
    std::ofstream(pasta + "loja.pfx", std::ios::binary | std::ios::trunc) << texto;
    fuzz::Recusavel([&] {
        certstore::TLojaCertificados loja(pasta);
        for (auto& c : loja.Certificados()) (void)c;
        certstore::TCertificado c;
        loja.Localizar("01", c);
    });
    return 0;
}
