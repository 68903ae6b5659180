#pragma once
// The reply to the voiding of a range of numbers (retInutNFe).
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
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

}  // namespace nfe
