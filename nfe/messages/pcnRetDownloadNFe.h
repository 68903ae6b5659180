#pragma once
// The reply of the download of documents (retDownloadNFe): per key its status and, when
// found, the document with its protocol, sent plain or compressed (gzip in Base64) as one
// piece or as document and protocol apart.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnLeitor.h"
#include "nfe/model/NFeCollection.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

class TRetNFeCollectionItem {
public:
    std::string chNFe;
    int cStat = 0;
    std::string xMotivo;
    std::string procNFe;
    rtl::TDateTime dhEmi = 0;
    std::string NFeZip;
    std::string ProtNFeZip;
};
using TRetNFeCollection = TNFeCollection<TRetNFeCollectionItem>;

class TRetDownloadNFe {
public:
    TRetDownloadNFe();
    ~TRetDownloadNFe();
    TRetDownloadNFe(const TRetDownloadNFe&) = delete;
    TRetDownloadNFe& operator=(const TRetDownloadNFe&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    std::string versao;
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    rtl::TDateTime dhResp = 0;
    TRetNFeCollection& retNFe() { return FRetNFe; }
    void SetretNFe(const TRetNFeCollection& valor) { FRetNFe.Assign(valor); }
    std::string XML;

    // False without the root, or on a malformed date, bad Base64 or a damaged or oversized
    // gzip member; the items read until then stay.
    bool LerXml();
    bool LerXMLFromFile(const std::string& CaminhoArquivo);

private:
    std::unique_ptr<dfe::TLeitor> FLeitor;
    TRetNFeCollection FRetNFe;
};

}  // namespace nfe
