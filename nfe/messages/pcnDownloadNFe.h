/*
 * Pairs the list of access keys with the object that writes them. The caller fills the fields and
 * the keys, then calls GerarXML and takes the text from Gerador().
 */
#pragma once
// The request of the download of documents by key (downloadNFe), at most 10 keys.
#include <memory>
#include <string>

#include "dfe/pcnConversao.h"
#include "dfe/pcnGerador.h"
#include "nfe/model/NFeCollection.h"

namespace nfe {

class TChavesCollectionItem {
public:
    std::string chNFe;
};
using TChavesCollection = TNFeCollection<TChavesCollectionItem>;

class TDownloadNFe {
public:
    TDownloadNFe();
    ~TDownloadNFe();
    TDownloadNFe(const TDownloadNFe&) = delete;
    TDownloadNFe& operator=(const TDownloadNFe&) = delete;

    dfe::TGerador& Gerador() { return *FGerador; }
    dfe::TpcnTipoAmbiente tpAmb = dfe::taHomologacao;
    std::string CNPJ;
    // Gives the list itself, so keys added through it reach the next GerarXML.
    TChavesCollection& Chaves() { return FChaves; }
    void SetChaves(const TChavesCollection& valor) { FChaves.Assign(valor); }
    std::string Versao;

    bool GerarXML();
    std::string ObterNomeArquivo() const;

private:
    std::unique_ptr<dfe::TGerador> FGerador;
    TChavesCollection FChaves;
};

}  // namespace nfe
