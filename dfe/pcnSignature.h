#pragma once
// The values of an XML signature of a document, written back as its Signature element.
#include <memory>
#include <string>

#include "dfe/pcnGerador.h"

namespace dfe {

class TSignature {
public:
    TSignature();
    virtual ~TSignature();
    TSignature(const TSignature&) = delete;
    TSignature& operator=(const TSignature&) = delete;

    TGerador& Gerador() { return *FGerador; }
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;

    void Clear();
    void Assign(const TSignature& Source);  // the four texts, not the writer
    // Writes the Signature element into the writer's ArquivoFormatoXML; true without alerts.
    bool GerarXML();

private:
    std::unique_ptr<TGerador> FGerador;
};

}  // namespace dfe
