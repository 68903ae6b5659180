/*
 * Reads the result of a batch: its header and message, then each protNFe as one item. Missing root
 * or exception gives false.
 */
#include "nfe/messages/pcnRetConsReciNFe.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

TRetConsReciNFe::TRetConsReciNFe() : FLeitor(std::make_unique<TLeitor>()) {}
TRetConsReciNFe::~TRetConsReciNFe() = default;

bool TRetConsReciNFe::LerXML() {
    TLeitor& l = *FLeitor;
    try {
        if (!ExtrairRaiz(l, "retConsReciNFe")) return false;
        LerCabecalho(l, *this);
        nRec = Str(l, "nRec");
        cMsg = Int(l, "cMsg");
        xMsg = Str(l, "xMsg");
        // For a batch not yet processed the header alone is a successful read.
        if (cStat != 104) return true;
        for (int n = 1;; ++n) {
            const std::string prot = l.rExtrai(1, "protNFe", "", n);
            if (prot.empty()) break;
            TProtNFeCollectionItem& item = FProtNFe.Add();
            item.XMLprotNFe = prot;
            // Without infProt the item stays, holding only its XML.
            if (!Extrair(l, 2, "infProt")) continue;
            LerProtocolo(l, item);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
