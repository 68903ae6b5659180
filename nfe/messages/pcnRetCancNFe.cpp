/*
 * Reads a cancellation result from the reader's text and decides which statuses count as a
 * cancellation.
 */
#include "nfe/messages/pcnRetCancNFe.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

bool CStatCancelamento(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

TRetCancNFe::TRetCancNFe() : FLeitor(std::make_unique<TLeitor>()) {}
TRetCancNFe::~TRetCancNFe() = default;

bool TRetCancNFe::LerXml() {
    TLeitor& l = *FLeitor;
    try {
        if (!ExtrairRaiz(l, "infCanc")) return false;
        LerCabecalho(l, *this);
        // With another status the key, date and protocol are not read and keep the values they
        // had.
        if (CStatCancelamento(cStat)) {
            chNFE = Str(l, "chNFe");
            dhRecbto = DatHor(l, "dhRecbto");
            nProt = Str(l, "nProt");
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
