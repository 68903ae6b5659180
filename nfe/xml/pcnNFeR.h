#pragma once
// Reader of the NF-e/NFC-e XML: fills a document model from a bare NFe, an
// authorised nfeProc or any text that holds one.
#include <memory>

#include "dfe/pcnLeitor.h"
#include "nfe/model/pcnNFe.h"

namespace nfe {

class TNFeR {
public:
    explicit TNFeR(TNFe& AOwner);
    ~TNFeR();
    TNFeR(const TNFeR&) = delete;
    TNFeR& operator=(const TNFeR&) = delete;

    dfe::TLeitor& Leitor() { return *FLeitor; }
    TNFe& NFe() { return FNFe; }

    // Reads Leitor().Arquivo into the document. Raises rtl::Exception when the
    // infNFe Id or version is missing; conversion errors of malformed dates pass.
    bool LerXml();

private:
    void LerIde();
    void LerNFref();
    void LerEmit();
    void LerAvulsa();
    void LerDest();
    void LerLocal(TLocal& local, const char* grupo);
    void LerautXML();
    void LerDet();
    void LerItem(TDetCollectionItem& item);
    void LerProd(TProd& prod);
    void LerImposto(TDetCollectionItem& item);
    void LerTotal();
    void LerTransp();
    void LerCobr();
    void LerPag();
    void LerInfAdic();
    void LerExporta();
    void LerCompra();
    void LerCana();
    void LerAssinatura();
    void LerProtocolo();
    bool Versao3() const { return FNFe.infNFe.Versao() >= 3; }

    TNFe& FNFe;
    std::unique_ptr<dfe::TLeitor> FLeitor;
    char FAspas = '"';
};

}  // namespace nfe
