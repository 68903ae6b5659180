#pragma once
// Voiding of a range of numbers: the request inutNFe, read back from a saved
// request or voiding record too, and its reply retInutNFe.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"
#include "dfe/pcnLeitor.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

class TRetInutNFe {
public:
    TRetInutNFe();
    ~TRetInutNFe();
    TRetInutNFe(const TRetInutNFe&) = delete;
    TRetInutNFe& operator=(const TRetInutNFe&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    std::string Id;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string xJust;
    int cUF = 0;
    int ano = 0;
    std::string CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    rtl::TDateTime dhRecbto = 0;
    std::string nProt;

    // Reads retInutNFe, or the infInut of a request or record without one.
    bool LerXml();

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
};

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
