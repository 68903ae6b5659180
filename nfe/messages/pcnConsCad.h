#pragma once
// The request of the registry consultation of a taxpayer (ConsCad).
#include <memory>
#include <string>

#include "dfe/pcnGerador.h"

namespace nfe {

class TConsCad {
public:
    TConsCad();
    ~TConsCad();
    TConsCad(const TConsCad&) = delete;
    TConsCad& operator=(const TConsCad&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    std::string UF;
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    std::string Versao;

    // Writes one identification: IE, else CNPJ, else CPF.
    bool GerarXML();

private:
    std::unique_ptr<dfe::TGerador> FGerador;
};

}  // namespace nfe
