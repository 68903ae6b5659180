/*
 * Reads the service-status reply into the object's fields; a missing root or an exception gives
 * false.
 */
#include "nfe/messages/pcnRetConsStatServ.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

TRetConsStatServ::TRetConsStatServ() : FLeitor(std::make_unique<TLeitor>()) {}
TRetConsStatServ::~TRetConsStatServ() = default;

bool TRetConsStatServ::LerXml() {
    TLeitor& l = *FLeitor;
    try {
        if (!ExtrairRaiz(l, "retConsStatServ")) return false;
        // The template assigns the members by name, so renaming one here breaks the build.
        LerCabecalho(l, *this);
        dhRecbto = DatHor(l, "dhRecbto");
        tMed = Int(l, "tMed");
        dhRetorno = DatHor(l, "dhRetorno");
        xObs = Str(l, "xObs");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
