/*
 * Reads the list of documents issued to a recipient. LerXml takes the header fields, then walks
 * the ret elements and fills, in one item each, whichever of the three summaries is present.
 * indCont and ultNSU are kept for the caller, as nothing here asks for a further page.
 */
#include "nfe/messages/pcnRetConsNFeDest.h"

#include "nfe/messages/pcnMensagem.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

namespace {

// T appears only as the return type, so callers must name it. The ok flag is dropped: for an
// unknown code the field takes whatever the converter returns.
template <class T, class F>
T Codigo(TLeitor& l, const std::string& tag, F conversor) {
    bool ok = true;
    return conversor(ok, Str(l, tag));
}

// Serves resNFe and resCanc alike, since TresCanc is an alias of TresNFe.
void LerResumo(TLeitor& l, TresNFe& r) {
    r.NSU = Atributo(l, "NSU");
    r.chNFe = Str(l, "chNFe");
    r.CNPJCPF = Str(l, "CNPJ");
    // The issuer may be a person, in which case CPF fills the shared field.
    if (r.CNPJCPF.empty()) r.CNPJCPF = Str(l, "CPF");
    r.xNome = Str(l, "xNome");
    r.IE = Str(l, "IE");
    r.dEmi = Dat(l, "dEmi");
    r.tpNF = Codigo<TpcnTipoNFe>(l, "tpNF", StrToTipoNFe);
    r.vNF = l.rCampo(tcDe2, "vNF").AsFloat();
    r.digVal = Str(l, "digVal");
    r.dhRecbto = DatHor(l, "dhRecbto");
    r.cSitNFe = Codigo<TSituacaoDFe>(l, "cSitNFe", StrToSituacaoDFe);
    r.cSitConf = Codigo<TpcnSituacaoManifDest>(l, "cSitConf", StrToSituacaoManifDest);
}

}  // namespace

TRetConsNFeDest::TRetConsNFeDest() : FLeitor(std::make_unique<TLeitor>()) {}
TRetConsNFeDest::~TRetConsNFeDest() = default;

bool TRetConsNFeDest::LerXml() {
    TLeitor& l = *FLeitor;
    // Stored before the root is looked for, so the raw text is available even when the result is
    // false.
    XML = l.Arquivo;
    if (!ExtrairRaiz(l, "retConsNFeDest")) return false;
    try {
        versao = Atributo(l, "versao");
        tpAmb = TpAmb(l);
        verAplic = Str(l, "verAplic");
        cStat = Int(l, "cStat");
        xMotivo = Str(l, "xMotivo");
        dhResp = DatHor(l, "dhResp");
        indCont = Codigo<TpcnIndicadorContinuacao>(l, "indCont", StrToIndicadorContinuacao);
        ultNSU = Str(l, "ultNSU");
        int n = 1;
        for (; Extrair(l, 2, "ret", n); ++n) {
            TRetCollectionItem& item = FRet.Add();
            // Each summary is sought at level 3, within the current ret; those not found keep
            // their defaults.
            if (Extrair(l, 3, "resNFe")) LerResumo(l, item.resNFe);
            if (Extrair(l, 3, "resCanc")) LerResumo(l, item.resCanc);
            if (Extrair(l, 3, "resCCe")) {
                TresCCe& c = item.resCCe;
                c.NSU = Atributo(l, "NSU");
                c.chNFe = Str(l, "chNFe");
                c.dhEvento = DatHor(l, "dhEvento");
                c.tpEvento = Codigo<TpcnTpEvento>(l, "tpEvento", StrToTpEvento);
                c.nSeqEvento = Int(l, "nSeqEvento");
                c.descEvento = Str(l, "descEvento");
                c.xCorrecao = Str(l, "xCorrecao");
                c.tpNF = Codigo<TpcnTipoNFe>(l, "tpNF", StrToTipoNFe);
                c.dhRecbto = DatHor(l, "dhRecbto");
            }
        }
        if (n == 1) FRet.Add();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace nfe
