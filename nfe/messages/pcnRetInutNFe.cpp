/*
 * Fills the result of a voiding request from the reader's text, accepting a reply, a request or a
 * record that joins both. Id and xJust come from the request part when there is one, the other
 * fields from the reply if present.
 */
#include "nfe/messages/pcnRetInutNFe.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

TRetInutNFe::TRetInutNFe() : FLeitor(std::make_unique<TLeitor>()) {}
TRetInutNFe::~TRetInutNFe() = default;

bool TRetInutNFe::LerXml() {
    TLeitor& l = *FLeitor;
    try {
        l.Grupo = l.Arquivo;
        if (Extrair(l, 1, "inutNFe")) Id = Atributo(l, "Id=");
        // infInut is tried only when retInutNFe is missing.
        if (!Extrair(l, 1, "retInutNFe") && !Extrair(l, 1, "infInut")) return false;
        LerCabecalho(l, *this);
        ano = Int(l, "ano");
        CNPJ = Str(l, "CNPJ");
        Modelo = Int(l, "mod");
        Serie = Int(l, "serie");
        nNFIni = Int(l, "nNFIni");
        nNFFin = Int(l, "nNFFin");
        dhRecbto = DatHor(l, "dhRecbto");
        nProt = Str(l, "nProt");
        // In a voiding record this is the request's justification.
        if (Extrair(l, 1, "infInut")) xJust = Str(l, "xJust");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
