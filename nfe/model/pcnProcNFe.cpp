/*
 * Joins a signed NF-e with its authorisation protocol into one nfeProc document and works out the
 * name of its file. GerarXML takes texts already placed in XML_NFe and XML_prot or, when both are
 * empty, reads files through the Path fields. In that second case the protocol comes from a batch
 * reply, a status reply or the plain field values. Alerts gathered in the writer decide the
 * outcome: the envelope is written only while that list is empty. Versao must be set beforehand,
 * because it is stamped into the envelope and never read from the inputs.
 */
#include "nfe/model/pcnProcNFe.h"

#include "dfe/pcnAuxiliar.h"
#include "dfe/pcnLeitor.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace nfe {

using namespace dfe;

namespace {

// The element as found first in `texto`, written again between new tags; empty when absent.
std::string CopiarCampoXML(const std::string& texto, const std::string& tag) {
    return "<" + tag + ">" + ExtrairConteudoEntre(texto, "<" + tag + ">", "</" + tag + ">") + "</" + tag + ">";
}

}  // namespace

// The writer is created once and never replaced, so a reference taken from Gerador() stays valid
// as long as the object lives.
TProcNFe::TProcNFe() : FGerador(std::make_unique<TGerador>()) {}
TProcNFe::~TProcNFe() = default;

// Copies field by field because the class owns its writer through a unique_ptr and has copying
// deleted. The target keeps its own writer, with the alerts and text in it. A new field has to be
// added here as well, or TNFeConsulta, which takes over the reply's protocol this way, would lose
// it.
void TProcNFe::Assign(const TProcNFe& source) {
    if (this == &source) return;
    PathNFe = source.PathNFe;
    PathRetConsReciNFe = source.PathRetConsReciNFe;
    PathRetConsSitNFe = source.PathRetConsSitNFe;
    tpAmb = source.tpAmb;
    verAplic = source.verAplic;
    chNFe = source.chNFe;
    dhRecbto = source.dhRecbto;
    nProt = source.nProt;
    digVal = source.digVal;
    cStat = source.cStat;
    xMotivo = source.xMotivo;
    Versao = source.Versao;
    XML_NFe = source.XML_NFe;
    XML_prot = source.XML_prot;
}

std::string TProcNFe::ObterNomeArquivo(TPcnPadraoNomeProcNFe PadraoNome) const {
    if (PadraoNome == tpnPrivado) return chNFe + "-procNFe.xml";
    // Padding and then keeping the last five characters gives the version a fixed width: 4.00
    // becomes 004.00 and ends as 04.00. The min keeps the start inside the text when Versao is
    // very short, so "4" gives 004.
    const std::string v = "00" + Versao;
    return nProt + "_v" + v.substr(v.size() - std::min<size_t>(5, v.size())) + "-procNFe.xml";
}

std::string TProcNFe::ProtocoloDeValores() const {
    // An application name starting with SV belongs to a virtual authority and says nothing about
    // the state, so the state comes from the first two digits of the key. Otherwise the first two
    // letters of verAplic are the state. It is needed only for the time zone below.
    const std::string uf = verAplic.rfind("SV", 0) == 0
                               ? CodigoParaUF(static_cast<int>(rtl::StrToIntDef(chNFe.substr(0, 2), 0)))
                               : verAplic.substr(0, 2);
    std::string dh = rtl::FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", dhRecbto);
    // The comparison is textual: 2.00 gets no time zone, while 3.10 and 4.00 do.
    if (Versao >= "3.10") dh += ObterFusoHorarioUF(uf, dhRecbto);
    const std::string id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;
    return "<protNFe versao=\"" + Versao + "\"><infProt Id=\"" + id + "\"><tpAmb>" + TipoAmbienteToStr(tpAmb) +
           "</tpAmb><verAplic>" + verAplic + "</verAplic><chNFe>" + chNFe + "</chNFe><dhRecbto>" + dh +
           "</dhRecbto><nProt>" + nProt + "</nProt><digVal>" + digVal + "</digVal><cStat>" +
           rtl::IntToStr(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
}

bool TProcNFe::GerarXML() {
    TGerador& g = *FGerador;
    g.ListaDeAlertas().Clear();

    // One text given beforehand is enough to skip the files, so a caller that works from memory
    // has to set both.
    if (XML_NFe.empty() && XML_prot.empty()) {
        std::string documento;
        if (rtl::FileExists(PathNFe)) {
            rtl::TStringList linhas;
            linhas.LoadFromFile(PathNFe);
            documento = linhas.Text();
            // Takes off a single trailing line break, LF first and then CR, so that a CR LF pair
            // goes as a whole.
            if (!documento.empty() && documento.back() == '\n') documento.pop_back();
            if (!documento.empty() && documento.back() == '\r') documento.pop_back();
        } else {
            g.wAlerta("XR04", "NFE", "NFE", "Arquivo não encontrado");
        }
        const size_t p = documento.find("Id=\"NFe");
        // Skips the seven characters of the search text and reads up to the next quote. If no
        // quote follows, the length becomes huge and substr stops at the end of the document.
        chNFe = p == std::string::npos ? std::string() : documento.substr(p + 7, documento.find('"', p + 7) - p - 7);
        if (rtl::Trim(chNFe).empty()) g.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", ERR_MSG_VAZIO);

        std::string protocolo;
        if (PathRetConsReciNFe.empty() && PathRetConsSitNFe.empty()) {
            if (!chNFe.empty() || !nProt.empty())
                protocolo = ProtocoloDeValores();
            else
                g.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
        } else if (PathRetConsSitNFe.empty()) {
            if (!rtl::FileExists(PathRetConsReciNFe)) {
                g.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
            } else {
                TLeitor leitor;
                leitor.CarregarArquivo(PathRetConsReciNFe);
                // Groups are numbered from 1, and an empty result marks the end of the list.
                for (int i = 1;; ++i) {
                    const std::string grupo = leitor.rExtrai(1, "protNFe", "", i);
                    if (grupo.empty()) break;
                    if (VarToStr(leitor.rCampo(tcStr, "chNFe")) == chNFe) nProt = VarToStr(leitor.rCampo(tcStr, "nProt"));
                    if (!rtl::Trim(nProt).empty()) {
                        protocolo = grupo;
                        // Each group passed over has left an alert. They are dropped once a group
                        // is accepted, since a remaining alert would stop the envelope below.
                        g.ListaDeAlertas().Clear();
                        break;
                    }
                    g.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", ERR_MSG_VAZIO);
                }
            }
        } else if (PathRetConsReciNFe.empty()) {
            if (!rtl::FileExists(PathRetConsSitNFe)) {
                g.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
            } else {
                const std::string resposta = rtl::ReadFileBytes(PathRetConsSitNFe);
                const std::string status = rtl::Trim(ExtrairConteudoEntre(resposta, "<cStat>", "</cStat>"));
                // For these three statuses the number and time of the cancellation are used, in
                // place of those of the authorisation.
                const std::string origem = (status == "101" || status == "151" || status == "155")
                                               ? ExtrairConteudoEntre(resposta, "<infCanc", "</infCanc>")
                                               : ExtrairConteudoEntre(resposta, "<infProt", "</infProt>");
                const std::string numero = ExtrairConteudoEntre(origem, "<nProt>", "</nProt>");
                protocolo = "<protNFe versao=\"" + Versao + "\"><infProt Id=\"ID" + numero + "\">" +
                            CopiarCampoXML(resposta, "tpAmb") + CopiarCampoXML(resposta, "verAplic") +
                            CopiarCampoXML(resposta, "chNFe") + CopiarCampoXML(origem, "dhRecbto") +
                            CopiarCampoXML(origem, "nProt") + CopiarCampoXML(resposta, "digVal") +
                            CopiarCampoXML(resposta, "cStat") + CopiarCampoXML(resposta, "xMotivo") +
                            "</infProt></protNFe>";
            }
        }
        XML_NFe = documento;
        XML_prot = protocolo;
    }

    if (g.ListaDeAlertas().Count() == 0 && !XML_NFe.empty() && !XML_prot.empty()) {
        g.ArquivoFormatoXML.clear();
        g.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
        g.wGrupo("nfeProc versao=\"" + Versao + "\" xmlns=\"" + NAME_SPACE + "\"", "");
        // Cutting out just the NFe element drops a declaration or an outer envelope, so an XML
        // that is already wrapped does not end up nested. The 6 is the length of the closing tag.
        const size_t inicio = XML_NFe.find("<NFe xmlns");
        if (inicio != std::string::npos) {
            const size_t fim = XML_NFe.find("</NFe>", inicio);
            g.wTexto(fim == std::string::npos ? XML_NFe.substr(inicio) : XML_NFe.substr(inicio, fim + 6 - inicio));
        }
        g.wTexto(XML_prot);
        g.wGrupo("/nfeProc");
    }
    return g.ListaDeAlertas().Count() == 0;
}

}  // namespace nfe
