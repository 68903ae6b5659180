#pragma once
// Voiding of a range of numbers: the request inutNFe, read back from a saved
// request or voiding record too.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"
#include "dfe/pcnLeitor.h"
#include "nfe/messages/pcnRetInutNFe.h"

namespace nfe {

class TinutNFe {
public:
    TinutNFe();
    ~TinutNFe();
    TinutNFe(const TinutNFe&) = delete;
    TinutNFe& operator=(const TinutNFe&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    dfe::TGerador& Gerador() { return *FGerador; }
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    int cUF = 0;
    int ano = 0;
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    std::string xJust;
    std::string ID;
    std::string Versao;
    TRetInutNFe& RetInutNFe() { return *FRetInutNFe; }

    // Rebuilds ID and brings ano to two digits.
    bool GerarXML();
    std::string ObterNomeArquivo() const;
    bool LerXML(const std::string& CaminhoArquivo);
    bool LerXMLFromString(const std::string& AXML);

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
    std::unique_ptr<dfe::TGerador> FGerador;
    std::unique_ptr<TRetInutNFe> FRetInutNFe;
};

}  // namespace nfe
