/*
 * Turns a download reply, already loaded into the reader or read from a file, into header fields
 * and one list item per retNFe group. Each group may carry its document as one compressed piece,
 * as document and protocol compressed apart, or as plain XML. These routes fill procNFe and take
 * dhEmi from the document's text rather than from the reply's own fields. The helpers work on raw
 * text by position and signal bad input with exceptions, which LerXml turns into false.
 */
#include "nfe/messages/pcnRetDownloadNFe.h"

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnMensagem.h"
#include "nfe/model/pcnProcNFe.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;
using namespace nfe::mensagem;

namespace {

const char* const kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Matches the declaration character by character, so one written differently, for instance with
// single quotes, stays in the text.
std::string SemDeclaracao(const std::string& xml) { return rtl::StringReplace(xml, kDeclaracao, "", rtl::rfReplaceAll); }

// The length is checked first because substr would quietly return a shorter piece, and the digits
// before stoi because stoi accepts trailing text, reading "1x" as 1.
int Numero(const std::string& s, size_t ini, size_t n) {
    if (s.size() < ini + n) throw rtl::EConvertError("Data de emissão inválida: " + s);
    const std::string parte = s.substr(ini, n);
    if (!EhNumero(parte)) throw rtl::EConvertError("Data de emissão inválida: " + s);
    return std::stoi(parte);
}

// The date and time of a dhEmi text read by position; the UTC offset is ignored.
rtl::TDateTime DhEmi(const std::string& texto) {
    const size_t ini = texto.find("<dhEmi>");
    if (ini == std::string::npos) throw rtl::EConvertError("Documento sem dhEmi");
    const std::string s = ExtrairConteudoEntre(texto.substr(ini), "<dhEmi>", "</dhEmi");
    // For "2015-03-10T14:05:30-03:00" the offsets 0, 5, 8, 11, 14 and 17 give 2015, 3, 10, 14, 5
    // and 30.
    return rtl::EncodeDateTime(Numero(s, 0, 4), Numero(s, 5, 2), Numero(s, 8, 2), Numero(s, 11, 2), Numero(s, 14, 2),
                               Numero(s, 17, 2), 0);
}

// The first four characters of the first versao attribute value of the text.
std::string VersaoDoDocumento(const std::string& texto) {
    const size_t a = texto.find("versao=");
    if (a == std::string::npos) return {};
    const size_t q = texto.find('"', a);
    if (q == std::string::npos) return {};
    const size_t f = texto.find("\">", q + 1);
    if (f == std::string::npos) return {};
    // The end mark is the quote that closes the tag, so later attributes may be caught too:
    // versao="3.10" Id="NFe1"> yields 3.10" Id="NFe1, and the cut to four characters leaves 3.10.
    return texto.substr(q + 1, f - q - 1).substr(0, 4);
}

}  // namespace

TRetDownloadNFe::TRetDownloadNFe() : FLeitor(std::make_unique<TLeitor>()) {}
TRetDownloadNFe::~TRetDownloadNFe() = default;

bool TRetDownloadNFe::LerXml() {
    TLeitor& l = *FLeitor;
    // Stored before the root check, so the raw reply is available even when the result is false.
    XML = l.Arquivo;
    if (!ExtrairRaiz(l, "retDownloadNFe")) return false;
    try {
        versao = Atributo(l, "versao");
        tpAmb = TpAmb(l);
        verAplic = Str(l, "verAplic");
        cStat = Int(l, "cStat");
        xMotivo = Str(l, "xMotivo");
        dhResp = DatHor(l, "dhResp");
        // Occurrences count from 1, and items are added to whatever the list already holds.
        for (int n = 1; Extrair(l, 2, "retNFe", n); ++n) {
            TRetNFeCollectionItem& item = FRetNFe.Add();
            item.chNFe = Str(l, "chNFe");
            item.cStat = Int(l, "cStat");
            item.xMotivo = Str(l, "xMotivo");
            // Copied because the level 3 extraction below puts the inner group in l.Grupo, while
            // the last branch still needs the whole retNFe.
            const std::string grupo = l.Grupo;
            // "procNFe" is a prefix of both compressed tag names, so the plain form has to be
            // tested last.
            if (grupo.find("procNFeZip") != std::string::npos) {
                item.NFeZip = DescompactarBase64(ExtrairConteudoEntre(grupo, "<procNFeZip>", "</procNFeZip"));
                item.dhEmi = DhEmi(item.NFeZip);
                item.procNFe = SemDeclaracao(item.NFeZip);
            } else if (Extrair(l, 3, "procNFeGrupoZip")) {
                const std::string zip = l.Grupo;
                item.NFeZip = DescompactarBase64(ExtrairConteudoEntre(zip, "<NFeZip>", "</NFeZip"));
                item.ProtNFeZip = DescompactarBase64(ExtrairConteudoEntre(zip, "<protNFeZip>", "</protNFeZip"));
                item.dhEmi = DhEmi(item.NFeZip);
                std::string prot;
                const size_t p = item.ProtNFeZip.find("<protNFe");
                const size_t f = item.ProtNFeZip.find("</protNFe>", p == std::string::npos ? 0 : p);
                // 10 is the length of "</protNFe>", so the closing tag is kept. Without a complete
                // protNFe, prot stays empty and the nfeProc wrapper is built around the document
                // alone.
                if (p != std::string::npos && f != std::string::npos) prot = item.ProtNFeZip.substr(p, f + 10 - p);
                item.procNFe = "<nfeProc versao=\"" + VersaoDoDocumento(item.NFeZip) + "\" xmlns=\"" + NAME_SPACE +
                               "\">" + item.NFeZip + prot + "</nfeProc>";
            } else if (grupo.find("procNFe") != std::string::npos) {
                item.dhEmi = DhEmi(grupo);
                // The lowercase copy serves to find the tag in any letter case. Its positions then
                // cut the original text, which requires lowercasing to keep the length.
                const std::string baixo = rtl::LowerCase(grupo);
                const size_t a = baixo.find("<procnfe");
                const size_t abre = a == std::string::npos ? a : baixo.find('>', a);
                const size_t fim = abre == std::string::npos ? abre : baixo.find("</procnfe>", abre);
                if (fim != std::string::npos) item.procNFe = SemDeclaracao(grupo.substr(abre + 1, fim - abre - 1));
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRetDownloadNFe::LerXMLFromFile(const std::string& CaminhoArquivo) {
    // Loading happens outside the try of LerXml, so an exception raised here reaches the caller
    // instead of becoming false.
    FLeitor->CarregarArquivo(CaminhoArquivo);
    return LerXml();
}

}  // namespace nfe
