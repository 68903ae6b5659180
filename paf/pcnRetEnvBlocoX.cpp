/*
 * Turns the XML answer of the reception service into plain fields: the caller loads the reader the
 * object owns, then calls LerXml.
 */
#include "paf/pcnRetEnvBlocoX.h"

#include "dfe/pcnLeitor.h"

namespace paf {

TRetEnvBlocoX::TRetEnvBlocoX() : FLeitor(std::make_unique<dfe::TLeitor>()) {}
// Defined here because the header only forward-declares TLeitor, and unique_ptr needs the complete
// type to delete it.
TRetEnvBlocoX::~TRetEnvBlocoX() = default;

bool TRetEnvBlocoX::LerXml() {
    // Use the fields only after true: a failure midway leaves those already read changed.
    try {
        if (FLeitor->rExtrai(1, "Resposta").empty()) return false;
        Versao = FLeitor->rAtributo("Versao").AsString();
        EstadoProcCod = static_cast<int>(FLeitor->rCampo(dfe::tcInt, "EstadoProcessamentoCodigo").AsInteger());
        EstadoProcStr = FLeitor->rCampo(dfe::tcStr, "EstadoProcessamentoDescricao").AsString();
        Recibo = FLeitor->rCampo(dfe::tcStr, "Recibo").AsString();
        Tipo = FLeitor->rCampo(dfe::tcStr, "Tipo").AsString();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace paf
