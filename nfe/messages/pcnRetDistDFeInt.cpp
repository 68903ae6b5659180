/*
 * Reads a distribution reply and unpacks the documents it carries. LerXml takes the header, then
 * for each docZip decodes and inflates the content into InfZip and passes the item to LerConteudo,
 * which recognises the document by its root element and fills the matching part of the item.
 * Failures during this work are raised as rtl::Exception rather than returned as false.
 */
#include "nfe/messages/pcnRetDistDFeInt.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnMensagem.h"

namespace nfe::distdfe {

using namespace dfe;
using namespace nfe::mensagem;

namespace {

const char* const kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The ok flag is dropped, so an unknown code gives whatever the converter returns.
template <class T, class F>
T Codigo(TLeitor& l, const std::string& tag, F conversor) {
    bool ok = true;
    return conversor(ok, Str(l, tag));
}

std::string CNPJouCPF(TLeitor& l) {
    const std::string cnpj = Str(l, "CNPJ");
    return cnpj.empty() ? Str(l, "CPF") : cnpj;
}

// Extracts the first `tag` of the content at level 1; when found the item's XML becomes it.
bool Achar(TLeitor& l, TdocZipCollectionItem& item, const std::string& tag) {
    if (!Extrair(l, 1, tag)) return false;
    // The declaration is added only when this exact text is absent, so it is not doubled.
    item.XML = l.Grupo.find(kDeclaracao) != std::string::npos ? l.Grupo : kDeclaracao + l.Grupo;
    return true;
}

void LerConteudo(TdocZipCollectionItem& item) {
    TLeitor l;
    l.Arquivo = item.InfZip;
    if (Achar(l, item, "resNFe")) {
        TresNFe& r = item.resNFe;
        r.chNFe = Str(l, "chNFe");
        r.CNPJCPF = CNPJouCPF(l);
        r.xNome = Str(l, "xNome");
        r.IE = Str(l, "IE");
        r.dhEmi = DatHor(l, "dhEmi");
        r.tpNF = Codigo<TpcnTipoNFe>(l, "tpNF", StrToTipoNFe);
        r.vNF = rtl::Currency(l.rCampo(tcDe2, "vNF").AsFloat());
        r.digVal = Str(l, "digVal");
        r.dhRecbto = DatHor(l, "dhRecbto");
        r.nProt = Str(l, "nProt");
        r.cSitNFe = Codigo<TSituacaoDFe>(l, "cSitNFe", StrToSituacaoDFe);
    }
    if (Achar(l, item, "resEvento")) {
        TresEvento& r = item.resEvento;
        r.cOrgao = Int(l, "cOrgao");
        r.CNPJCPF = CNPJouCPF(l);
        r.chNFe = Str(l, "chNFe");
        r.dhEvento = DatHor(l, "dhEvento");
        r.tpEvento = Codigo<TpcnTpEvento>(l, "tpEvento", StrToTpEvento);
        r.nSeqEvento = Int(l, "nSeqEvento");
        r.xEvento = Str(l, "xEvento");
        r.dhRecbto = DatHor(l, "dhRecbto");
        r.nProt = Str(l, "nProt");
    }
    // A full document is reduced to the same resNFe fields as a summary, so callers can treat both
    // alike.
    if (Achar(l, item, "nfeProc")) {
        TresNFe& r = item.resNFe;
        if (Extrair(l, 1, "infNFe")) {
            const size_t id = l.Grupo.find("Id=\"NFe");
            // The searched text Id="NFe has 7 characters, so the 44-character access key begins at
            // id + 7.
            if (id != std::string::npos) r.chNFe = l.Grupo.substr(id + 7, 44);
        }
        // Narrowing to emit matters because the recipient's group has fields with the same names.
        if (Extrair(l, 1, "emit")) {
            r.CNPJCPF = CNPJouCPF(l);
            r.xNome = Str(l, "xNome");
            r.IE = Str(l, "IE");
        }
        if (Extrair(l, 1, "ide")) {
            r.dhEmi = DatHor(l, "dhEmi");
            // Zero means that dhEmi gave no date; dEmi, which has no time of day, is then used.
            if (r.dhEmi == 0) r.dhEmi = Dat(l, "dEmi");
            r.tpNF = Codigo<TpcnTipoNFe>(l, "tpNF", StrToTipoNFe);
        }
        if (Extrair(l, 1, "total")) r.vNF = rtl::Currency(l.rCampo(tcDe2, "vNF").AsFloat());
        if (Extrair(l, 1, "infProt")) {
            r.digVal = Str(l, "digVal");
            r.dhRecbto = DatHor(l, "dhRecbto");
            r.nProt = Str(l, "nProt");
            // Other statuses leave cSitNFe at the value it already had.
            switch (Int(l, "cStat")) {
                case 100: r.cSitNFe = snAutorizado; break;
                case 101: r.cSitNFe = snCancelado; break;
                case 110: r.cSitNFe = snDenegado; break;
                default: break;
            }
        }
    }
    if (Achar(l, item, "procEventoNFe")) {
        // The event's own fields are read first, while procEventoNFe is the current group; the
        // extractions below narrow it.
        TprocEvento& p = item.procEvento;
        p.Id = Atributo(l, "Id");
        p.cOrgao = Int(l, "cOrgao");
        p.tpAmb = TpAmb(l);
        p.CNPJ = Str(l, "CNPJ");
        p.chNFe = Str(l, "chNFe");
        p.dhEvento = DatHor(l, "dhEvento");
        p.tpEvento = Codigo<TpcnTpEvento>(l, "tpEvento", StrToTpEvento);
        p.nSeqEvento = Int(l, "nSeqEvento");
        p.verEvento = Str(l, "verEvento");
        // The fields of detEvento must be read before CTe and emit are extracted, as each of those
        // replaces the current group.
        if (Extrair(l, 2, "detEvento")) {
            TprocEvento_DetEvento& d = p.detEvento;
            d.versao = Atributo(l, "versao");
            d.nProt = Str(l, "nProt");
            d.xJust = Str(l, "xJust");
            d.xCorrecao = Str(l, "xCorrecao");
            d.descEvento = Str(l, "descEvento");
            if (Extrair(l, 3, "CTe")) {
                d.CTe.chCTe = Str(l, "chCTe");
                d.CTe.modal = Codigo<TpcteModal>(l, "modal", StrToModal);
                d.CTe.dhEmi = DatHor(l, "dhEmi");
                d.CTe.nProt = Str(l, "nProt");
                d.CTe.dhRecbto = DatHor(l, "dhRecbto");
            }
            if (Extrair(l, 3, "emit")) {
                d.emit.CNPJ = Str(l, "CNPJ");
                d.emit.IE = Str(l, "IE");
                d.emit.xNome = Str(l, "xNome");
            }
        }
        // Back at level 2: retEvento is a sibling of the event, not part of detEvento. Its fields
        // repeat names used above and go to a separate structure.
        if (Extrair(l, 2, "retEvento")) {
            TprocEvento_RetInfEvento& r = p.RetinfEvento;
            r.Id = Atributo(l, "Id");
            r.tpAmb = TpAmb(l);
            r.verAplic = Str(l, "verAplic");
            r.cOrgao = Int(l, "cOrgao");
            r.cStat = Int(l, "cStat");
            r.xMotivo = Str(l, "xMotivo");
            r.chNFe = Str(l, "chNFe");
            r.tpEvento = Codigo<TpcnTpEvento>(l, "tpEvento", StrToTpEvento);
            r.xEvento = Str(l, "xEvento");
            r.nSeqEvento = Int(l, "nSeqEvento");
            r.CNPJDest = Str(l, "CNPJDest");
            r.dhRegEvento = DatHor(l, "dhRegEvento");
            r.nProt = Str(l, "nProt");
        }
    }
}

}  // namespace

TRetDistDFeInt::TRetDistDFeInt() : FLeitor(std::make_unique<TLeitor>()) {}
TRetDistDFeInt::~TRetDistDFeInt() = default;

bool TRetDistDFeInt::LerXml() {
    TLeitor& l = *FLeitor;
    XML = l.Arquivo;
    // Sits outside the try, so a missing root gives false while an exception here keeps its own
    // type.
    if (!ExtrairRaiz(l, "retDistDFeInt")) return false;
    try {
        versao = Atributo(l, "versao");
        tpAmb = TpAmb(l);
        verAplic = Str(l, "verAplic");
        cStat = Int(l, "cStat");
        xMotivo = Str(l, "xMotivo");
        dhResp = DatHor(l, "dhResp");
        ultNSU = Str(l, "ultNSU");
        maxNSU = Str(l, "maxNSU");
        // Unlike the other list replies, no placeholder is added: without docZip the collection
        // gains nothing.
        for (int n = 1; Extrair(l, 2, "docZip", n); ++n) {
            TdocZipCollectionItem& item = FdocZip.Add();
            item.NSU = Atributo(l, "NSU");
            item.schema = StrToSchemaNFe(Atributo(l, "schema"));
            // This is a reference into the reader, so the reader must not extract again until the
            // content has been cut out.
            const std::string& grupo = l.Grupo;
            const size_t abre = grupo.find('>');
            const size_t fim = grupo.find("</docZip", abre);
            // The content lies between the end of the opening tag and the closing tag: with '>' at
            // 20 and the closing tag at 60, 39 characters are taken from position 21.
            item.InfZip = DescompactarBase64(
                abre == std::string::npos || fim == std::string::npos ? std::string{} : grupo.substr(abre + 1, fim - abre - 1));
            LerConteudo(item);
        }
        return true;
    } catch (const std::exception& e) {
        // Only the message survives the change of type. Items added before the failure remain,
        // including the one being unpacked.
        throw rtl::Exception(e.what());
    }
}

// The file becomes the reader's text, so LerXml also keeps it in XML.
bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo) {
    FLeitor->CarregarArquivo(CaminhoArquivo);
    return LerXml();
}

}  // namespace nfe::distdfe
