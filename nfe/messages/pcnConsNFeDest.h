/*
 * Holds the query's fields for the caller to fill before GerarXML turns them into XML in the owned
 * generator.
 */
#pragma once
// The request of the documents issued to a recipient (consNFeDest).
#include <memory>
#include <string>

#include "dfe/pcnConversaoNFe.h"
#include "dfe/pcnGerador.h"

namespace nfe {

class TConsNFeDest {
public:
    TConsNFeDest();
    ~TConsNFeDest();
    TConsNFeDest(const TConsNFeDest&) = delete;
    TConsNFeDest& operator=(const TConsNFeDest&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    // Starts at taHomologacao, so a query meant for taProducao has to set it.
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    std::string CNPJ;
    dfe::TpcnIndicadorNFe indNFe = dfe::inTodas;
    dfe::TpcnIndicadorEmissor indEmi = dfe::ieTodos;
    std::string ultNSU;
    std::string Versao;

    bool GerarXML();
    std::string ObterNomeArquivo() const;

private:
    std::unique_ptr<dfe::TGerador> FGerador;
};

}  // namespace nfe
