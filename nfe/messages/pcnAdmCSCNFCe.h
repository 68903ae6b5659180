#pragma once
// The request of the CSC administration of NFC-e (admCscNFCe): consult the active codes,
// ask for a new one or revoke one.
#include <memory>
#include <string>

#include "dfe/pcnConversaoNFe.h"
#include "dfe/pcnGerador.h"

namespace nfe {

class TAdmCSCNFCe {
public:
    TAdmCSCNFCe();
    ~TAdmCSCNFCe();
    TAdmCSCNFCe(const TAdmCSCNFCe&) = delete;
    TAdmCSCNFCe& operator=(const TAdmCSCNFCe&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    std::string Versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    dfe::TpcnIndOperacao indOP = dfe::ioConsultaCSC;
    std::string raizCNPJ;
    int idCsc = 0;
    std::string codigoCsc;

    bool GerarXML();
    std::string ObterNomeArquivo() const;

private:
    std::unique_ptr<dfe::TGerador> FGerador;
};

}  // namespace nfe
