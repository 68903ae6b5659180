#include "nfe/messages/pcnRetEnvNFe.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

TretEnvNFe::TretEnvNFe() : FLeitor(std::make_unique<TLeitor>()), FinfRec(std::make_unique<TInfREC>()) {}
TretEnvNFe::~TretEnvNFe() = default;

bool TretEnvNFe::LerXml() {
    TLeitor& l = *FLeitor;
    try {
        if (!ExtrairRaiz(l, "retEnviNFe")) return false;
        LerCabecalho(l, *this);
        // The receipt fields are searched in the whole reply, not only in infRec.
        FinfRec->nRec = Str(l, "nRec");
        FinfRec->dhRecbto = DatHor(l, "dhRecbto");
        FinfRec->tMed = Int(l, "tMed");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
