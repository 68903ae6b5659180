#pragma once
// The request of a batch's result by its receipt number (consReciNFe).
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"

namespace nfe {

class TConsReciNFe {
public:
    TConsReciNFe();
    ~TConsReciNFe();
    TConsReciNFe(const TConsReciNFe&) = delete;
    TConsReciNFe& operator=(const TConsReciNFe&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string nRec;
    std::string Versao;

    bool GerarXML();
    std::string ObterNomeArquivo() const;

private:
    std::unique_ptr<dfe::TGerador> FGerador;
};

}  // namespace nfe
