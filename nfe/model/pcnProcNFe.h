#pragma once
// The authorisation protocol of a document, and the builder of the
// authorised-document file nfeProc (the signed NFe with its protNFe).
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

// Namespace of the national NF-e layout.
inline constexpr const char* NAME_SPACE = "http://www.portalfiscal.inf.br/nfe";

enum TPcnPadraoNomeProcNFe { tpnPublico, tpnPrivado };

class TProcNFe {
public:
    TProcNFe();
    ~TProcNFe();
    TProcNFe(const TProcNFe&) = delete;
    TProcNFe& operator=(const TProcNFe&) = delete;
    // Every value except the writer.
    void Assign(const TProcNFe& source);

    dfe::TGerador& Gerador() { return *FGerador; }
    std::string PathNFe;
    std::string PathRetConsReciNFe;
    std::string PathRetConsSitNFe;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taProducao;
    std::string verAplic;
    std::string chNFe;
    rtl::TDateTime dhRecbto = 0;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    std::string Versao;
    std::string XML_NFe;
    std::string XML_prot;

    std::string ObterNomeArquivo(TPcnPadraoNomeProcNFe PadraoNome = tpnPrivado) const;
    // The envelope goes to Gerador().ArquivoFormatoXML; true without alerts.
    bool GerarXML();

private:
    std::string ProtocoloDeValores() const;
    std::unique_ptr<dfe::TGerador> FGerador;
};

}  // namespace nfe
