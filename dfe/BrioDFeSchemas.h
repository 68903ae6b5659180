#pragma once
// Schema validation shared by the signing back ends: each schema file is parsed once (again
// only when the file changes) and reused by every validation, from any thread.
#include <string>
#include <utility>
#include <vector>

struct _xmlDoc;

namespace dfe {

class TXmlTexto;

enum class TSchemaCarga { Ok, NaoCarregado, Invalido };

struct TErroSchema {
    int Codigo = 0;
    std::string Mensagem;  // trimmed
};

// Validates `doc` against `ArqSchema`; every error found goes into `Erros`, in document order.
// `Carga` tells whether the schema could be read and compiled (when not, the result is false
// and `Erros` is empty).
bool ValidarComSchema(_xmlDoc* doc, const std::string& ArqSchema, TSchemaCarga& Carga,
                      std::vector<TErroSchema>& Erros);

// The same for a document read by TXmlTexto, given to the validator without a parse.
bool ValidarComSchema(const TXmlTexto& doc, const std::string& ArqSchema, TSchemaCarga& Carga,
                      std::vector<TErroSchema>& Erros);

// Every schema error, one per line.
std::string JuntarErrosSchema(const std::vector<TErroSchema>& Erros, bool comCodigo);

// The blanks that stand alone between two tags taken out, and with `quebrasDeLinha` every line
// break too: a document is signed in the first form (its digest then covers what is sent) and
// checked in the second, so that an indented document keeps a valid signature.
std::string RemoverBrancosEntreElementos(const std::string& xml, bool quebrasDeLinha = true);

}  // namespace dfe
