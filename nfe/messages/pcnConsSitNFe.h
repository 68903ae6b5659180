#pragma once
// The request of a document's situation by its access key (consSitNFe).
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"

namespace nfe {

class TConsSitNFe {
public:
    TConsSitNFe();
    ~TConsSitNFe();
    TConsSitNFe(const TConsSitNFe&) = delete;
    TConsSitNFe& operator=(const TConsSitNFe&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string chNFe;
    std::string Versao;

    bool GerarXML();
    std::string ObterNomeArquivo() const;

private:
    std::unique_ptr<dfe::TGerador> FGerador;
};

}  // namespace nfe
