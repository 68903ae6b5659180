#pragma once
// What the NF-e tests share: the official schemas and samples, a real signer
// over a throw-away key, and a small NFC-e of a fuel sale.
#include <string>

#include "nfe/model/pcnNFe.h"

namespace nfetest {

std::string PastaSchemas();   // the 3.10 schema package, with a trailing "/"
std::string PastaSchemas400();  // the 4.00 schema package, with a trailing "/"
std::string PastaAmostras();  // the signed sample documents, with a trailing "/"
std::string LerArquivo(const std::string& caminho);

// Validates against a schema file of PastaSchemas(); the validator's messages in `erro`.
bool ValidarSchema(const std::string& xml, const std::string& arquivoXsd, std::string& erro);
// The same against a schema file of another folder.
bool ValidarSchemaEm(const std::string& pasta, const std::string& xml, const std::string& arquivoXsd,
                     std::string& erro);

// Signs the Signature skeleton of an NFe (or nfeProc) text with a key made once per run.
std::string Assinar(const std::string& xml);
// Checks the signature with the certificate it carries.
bool VerificarAssinatura(const std::string& xml);

// A homologation NFC-e (layout 3.10) of one fuel item from a pump, paid in cash.
void PreencherNFCe(nfe::TNFe& nfe);

}  // namespace nfetest
