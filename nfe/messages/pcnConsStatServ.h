#pragma once
// The request of the service-status query (consStatServ).
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"

namespace nfe {

class TConsStatServ {
public:
    TConsStatServ();
    ~TConsStatServ();
    TConsStatServ(const TConsStatServ&) = delete;
    TConsStatServ& operator=(const TConsStatServ&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    int cUF = 0;
    std::string Versao;

    // The request goes to Gerador().ArquivoFormatoXML; true without alerts.
    bool GerarXML();
    std::string ObterNomeArquivo() const;

private:
    std::unique_ptr<dfe::TGerador> FGerador;
};

}  // namespace nfe
