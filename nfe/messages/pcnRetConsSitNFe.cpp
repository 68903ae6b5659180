/*
 * Reads the situation of one document. LerXml takes the header, and its cStat then decides whether
 * the protocol and the cancellation are looked for; events are read whatever the status.
 */
#include "nfe/messages/pcnRetConsSitNFe.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

namespace {

// Statuses whose reply carries the document's protocol: those of a document
// and those of a synchronous batch.
bool CStatComProtocolo(int cStat) {
    switch (cStat) {
        // 101, 151 and 155 are also cancellation statuses, so such a reply can fill both the
        // protocol and the cancellation.
        case 100: case 101: case 104: case 110: case 150: case 151: case 155: case 301: case 302: case 303:
            return true;
        default:
            return false;
    }
}

}  // namespace

TRetConsSitNFe::TRetConsSitNFe()
    : FLeitor(std::make_unique<TLeitor>()),
      FprotNFe(std::make_unique<TProcNFe>()),
      FretCancNFe(std::make_unique<TRetCancNFe>()) {}
TRetConsSitNFe::~TRetConsSitNFe() = default;

bool TRetConsSitNFe::LerXml() {
    TLeitor& l = *FLeitor;
    try {
        if (!ExtrairRaiz(l, "retConsSitNFe")) return false;
        LerCabecalho(l, *this);
        nRec = Str(l, "nRec");
        dhRecbto = DatHor(l, "dhRecbto");
        chNfe = Str(l, "chNFe");

        if (CStatComProtocolo(cStat) && Extrair(l, 1, "protNFe")) {
            // Kept before infProt is extracted, because that replaces the current group.
            XMLprotNFe = l.Grupo;
            if (Extrair(l, 2, "infProt")) {
                LerProtocolo(l, *FprotNFe);
            }
        }

        // Clears a cancellation left by an earlier read; the other fields of retCancNFe are
        // overwritten only when infCanc is found.
        FretCancNFe->cStat = 0;
        if (CStatCancelamento(cStat) && Extrair(l, 1, "infCanc")) {
            TRetCancNFe& c = *FretCancNFe;
            c.tpAmb = TpAmb(l);
            c.verAplic = Str(l, "verAplic");
            c.cStat = Int(l, "cStat");
            c.xMotivo = Str(l, "xMotivo");
            c.cUF = Int(l, "cUF");
            c.chNFE = Str(l, "chNFe");
            c.dhRecbto = DatHor(l, "dhRecbto");
            c.nProt = Str(l, "nProt");
        }

        // A fresh collection keeps events of an earlier read out and replaces one that
        // TomarProcEventoNFe has moved away.
        FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
        for (int n = 1;; ++n) {
            const std::string proc = l.rExtrai(1, "procEventoNFe", "", n);
            if (proc.empty()) break;
            TRetEventoNFe& ev = FprocEventoNFe->Add().RetEventoNFe();
            ev.Leitor().Arquivo = proc;
            ev.XML = proc;
            // The result is not tested: an event that yields false stays in the list with its XML.
            ev.LerXml();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
