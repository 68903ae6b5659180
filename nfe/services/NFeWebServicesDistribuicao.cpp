/*
 * Implements the recipient query, the document download, the administration of the CSC, the
 * distribution of documents and a free send of XML supplied by the caller. The first four fill a
 * message object from public fields and configuration, generate its XML into FPDadosMsg, then cut
 * the reply into FPRetWS, parse it and judge it by cStat. Download and distribution go through the
 * reply twice, first with entities left encoded to save the documents, then decoded to obtain the
 * final result. Messages need FPVersaoServico set beforehand. A document reaches disk only when
 * its access key passes ChaveSeguraParaArquivo.
 */
#include "nfe/services/NFeWebServicesDistribuicao.h"

#include <cstdio>

#include "dfe/pcnAuxiliar.h"
#include "dfe/pcnLeitor.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnAdmCSCNFCe.h"
#include "nfe/messages/pcnConsNFeDest.h"
#include "nfe/messages/pcnDistDFeInt.h"
#include "nfe/messages/pcnDownloadNFe.h"
#include "nfe/messages/pcnRetAdmCSCNFCe.h"
#include "nfe/messages/pcnRetConsNFeDest.h"
#include "nfe/messages/pcnRetDistDFeInt.h"
#include "nfe/messages/pcnRetDownloadNFe.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;

namespace {

const char* const kInoperante = "\r\n- Inativo ou Inoperante tente novamente.";

// A zero time stands for a date the reply did not give and prints as nothing. In the pattern, mm
// is the month and nn the minutes.
std::string Quando(rtl::TDateTime t) { return t == 0 ? std::string{} : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", t); }

// Every codigoCsc of the text with its content replaced by asterisks.
std::string MascararCsc(std::string texto) {
    // The envelope or the raw reply can carry the message as escaped text inside another element,
    // so both the plain and the entity form of the tag are looked for. The first character of the
    // opening form decides which closing form to match.
    for (const char* abre : {"<codigoCsc>", "&lt;codigoCsc&gt;"}) {
        const std::string a = abre;
        const std::string f = a[0] == '<' ? "</codigoCsc>" : "&lt;/codigoCsc&gt;";
        for (size_t p = texto.find(a); p != std::string::npos; p = texto.find(a, p + 1)) {
            const size_t ini = p + a.size();
            const size_t fim = texto.find(f, ini);
            if (fim == std::string::npos) break;
            // The replacement is as long as the content, so positions in the text stay valid for
            // the next search: AB12 becomes four asterisks.
            texto.replace(ini, fim - ini, std::string(fim - ini, '*'));
        }
    }
    return texto;
}

}  // namespace

// Digits alone leave no room for separators or dots in a file name. EhNumero runs first, so
// ValidarChave only receives text that passed it. Callers apply this before they cut pieces out of
// a key or build a name from it.
bool ChaveSeguraParaArquivo(const std::string& chave) { return EhNumero(chave) && ValidarChave(chave); }

// Looks the address up under "AN" in place of a state. The recipient query, download and
// distribution share this; the CSC service and the free send derive from TNFeWebService directly
// and do not.
void TNFeWebServiceAN::DefinirURL() {
    auto& cfg = *FPConfiguracoesNFe;
    LerServico(FPOwnerNFe->GetNomeModeloDFe(), "AN", cfg.WebServices().Ambiente(), VersaoDFToDbl(cfg.Geral().VersaoDF));
}

// ---- recipient consult ----

TNFeConsNFeDest::TNFeConsNFeDest(TBrioNFe* AOwner) : TNFeWebServiceAN(AOwner) { TNFeConsNFeDest::Clear(); }
TNFeConsNFeDest::~TNFeConsNFeDest() = default;

// The constructor calls this with its class name because a virtual call made there would not reach
// a further override anyway. The new reply object ensures that no field of an earlier reply
// survives a Clear.
void TNFeConsNFeDest::Clear() {
    TNFeWebService::Clear();
    Definir(stConsNFeDest, LayNFeConsNFeDest, "con-nfe-dest", "nfe-dest");
    FretConsNFeDest = std::make_unique<TRetConsNFeDest>();
}

void TNFeConsNFeDest::DefinirServicoEAction() {
    FPServico = GerarNameSpaceServico() + "NfeConsultaDest";
    // Built from FPServico, so the service name has to be assigned first.
    FPSoapAction = FPServico + "/nfeConsultaNFDest";
}

void TNFeConsNFeDest::DefinirDadosMsg() {
    TConsNFeDest c;
    c.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
    c.CNPJ = CNPJ;
    c.indNFe = indNFe;
    c.indEmi = indEmi;
    // Passed on exactly as the caller set it, whereas the distribution service trims its NSU
    // fields.
    c.ultNSU = ultNSU;
    c.Versao = FPVersaoServico;
    AjustarOpcoes(c.Gerador().Opcoes());
    c.GerarXML();
    FPDadosMsg = c.Gerador().ArquivoFormatoXML;
}

bool TNFeConsNFeDest::TratarResposta() {
    FPRetWS = CortarResposta({"nfeConsultaNFDestResult"});
    TRetConsNFeDest& r = *FretConsNFeDest;
    r.Leitor().Arquivo = FPRetWS;
    r.LerXml();
    FPMsg = r.xMotivo;
    // Both 137 and 138 count as an accepted reply. Any other code gives false, but FPMsg already
    // holds the reason sent by the authority.
    return r.cStat == 137 || r.cStat == 138;
}

std::string TNFeConsNFeDest::MontarMensagemRetorno() {
    TRetConsNFeDest& r = *FretConsNFeDest;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + Ambiente(r.tpAmb) + " \r\nVersão Aplicativo: " +
           r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
           " \r\nRecebimento: " + Quando(r.dhResp) + " \r\nInd. Continuação: " + IndicadorContinuacaoToStr(r.indCont) +
           " \r\nÚltimo NSU: " + r.ultNSU + " \r\n";
}

// The text of the exception is not used; the caller gets a fixed message whatever the failure was.
std::string TNFeConsNFeDest::MontarMensagemErro(const std::exception&) {
    return std::string("WebService Consulta NF-e Destinadas:") + kInoperante;
}

// ---- download ----

TNFeDownloadNFe::TNFeDownloadNFe(TBrioNFe* AOwner, TDownloadNFe& ADownload)
    : TNFeWebServiceAN(AOwner), FDownload(ADownload) {
    TNFeDownloadNFe::Clear();
}
TNFeDownloadNFe::~TNFeDownloadNFe() = default;

void TNFeDownloadNFe::Clear() {
    TNFeWebService::Clear();
    Definir(stDownloadNFe, LayNFeDownloadNFe, "ped-down-nfe", "down-nfe");
    FretDownloadNFe = std::make_unique<TRetDownloadNFe>();
}

void TNFeDownloadNFe::DefinirServicoEAction() {
    FPServico = GerarNameSpaceServico() + "NfeDownloadNF";
    FPSoapAction = FPServico + "/nfeDownloadNF";
}

void TNFeDownloadNFe::DefinirDadosMsg() {
    TDownloadNFe d;
    d.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
    d.CNPJ = FDownload.CNPJ;
    // The keys are copied into the message's own collection, leaving the component's download
    // request unchanged. An empty request produces a message without keys.
    for (int i = 0; i < FDownload.Chaves().Count(); ++i) d.Chaves().Add().chNFe = FDownload.Chaves()[i].chNFe;
    d.Versao = FPVersaoServico;
    AjustarOpcoes(d.Gerador().Opcoes());
    d.GerarXML();
    FPDadosMsg = d.Gerador().ArquivoFormatoXML;
}

bool TNFeDownloadNFe::TratarResposta() {
    // In this first pass entities stay encoded, so that procNFe is taken from the reply before any
    // decoding alters the markup around it.
    FPRetWS = CortarResposta({"nfeDownloadNFResult"}, false);
    FretDownloadNFe->Leitor().Arquivo = FPRetWS;
    FretDownloadNFe->LerXml();
    auto& arq = FPConfiguracoesNFe->Arquivos();
    TRetNFeCollection& docs = FretDownloadNFe->retNFe();
    for (int i = 0; i < docs.Count(); ++i) {
        const TRetNFeCollectionItem& d = docs[i];
        // Items with another status are passed over without a log entry; only a 140 item whose key
        // fails the check is logged.
        if (d.cStat != 140) continue;
        if (!ChaveSeguraParaArquivo(d.chNFe)) {
            RegistrarLog("Documento baixado com chave inválida não foi salvo: " + d.chNFe);
            continue;
        }
        // The 14 characters from position 6 of the key are the issuer's CNPJ: a key beginning
        // 35200112345678000195 gives 12345678000195. The substr relies on the key check above. The
        // folder date is the issue date or the current time, depending on EmissaoPathNFe.
        const std::string pasta =
            arq.GetPathDownload({}, d.chNFe.substr(6, 14), arq.EmissaoPathNFe ? d.dhEmi : rtl::Now());
        FPOwnerNFe->Gravar(d.chNFe + "-nfe.xml", d.procNFe, pasta);
    }
    FPRetWS = CortarResposta({"nfeDownloadNFResult"});
    // Destroys the object that docs refers to, so the saving loop must be finished by now.
    // Starting afresh also keeps the items of the first pass out of the final result.
    FretDownloadNFe = std::make_unique<TRetDownloadNFe>();
    FretDownloadNFe->Leitor().Arquivo = FPRetWS;
    FretDownloadNFe->LerXml();
    FPMsg = FretDownloadNFe->xMotivo;
    // The verdict concerns the reply as a whole: it can be true even though some documents were
    // skipped above.
    return FretDownloadNFe->cStat == 139;
}

std::string TNFeDownloadNFe::MontarMensagemRetorno() {
    TRetDownloadNFe& r = *FretDownloadNFe;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + Ambiente(r.tpAmb) + " \r\nVersão Aplicativo: " +
           r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
           " \r\nRecebimento: " + Quando(r.dhResp) + " \r\n";
}

std::string TNFeDownloadNFe::MontarMensagemErro(const std::exception&) {
    return std::string("WebService Download de NF-e:") + kInoperante;
}

// ---- CSC ----

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TBrioNFe* AOwner) : TNFeWebService(AOwner) {
    TAdministrarCSCNFCe::Clear();
}
TAdministrarCSCNFCe::~TAdministrarCSCNFCe() = default;

void TAdministrarCSCNFCe::Clear() {
    TNFeWebService::Clear();
    Definir(stAdmCSCNFCe, LayAdministrarCSCNFCe, "ped-csc", "csc");
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
    FPServico = GerarNameSpaceServico() + "CscNFCe";
    FPSoapAction = FPServico + "/admCscNFCe";
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
    TAdmCSCNFCe a;
    a.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
    a.raizCNPJ = RaizCNPJ;
    a.indOP = indOP;
    a.idCsc = idCsc;
    a.codigoCsc = codigoCsc;
    a.Versao = FPVersaoServico;
    AjustarOpcoes(a.Gerador().Opcoes());
    a.GerarXML();
    FPDadosMsg = a.Gerador().ArquivoFormatoXML;
}

// Replaces the base version so that the code is masked in both files. MascararCsc works on a copy,
// so FPDadosMsg and FPEnvelopeSoap keep the real value for sending. The two settings are
// independent: with both on, the files end in -ped-csc.xml and -ped-csc-soap.xml.
void TAdministrarCSCNFCe::SalvarRequisicao() {
    if (FPArqEnv.empty()) return;
    const std::string prefixo = GerarPrefixoNomeArquivo() + "-" + FPArqEnv;
    if (FPConfiguracoesNFe->Geral().Salvar) FPOwnerNFe->Gravar(prefixo + ".xml", MascararCsc(FPDadosMsg));
    if (FPConfiguracoesNFe->WebServices().Salvar)
        FPOwnerNFe->Gravar(prefixo + "-soap.xml", MascararCsc(FPEnvelopeSoap));
}

void TAdministrarCSCNFCe::SalvarRetorno() {
    if (FPArqResp.empty()) return;
    const std::string prefixo = GerarPrefixoNomeArquivo() + "-" + FPArqResp;
    // Masks the extracted result here and the raw reply below, since either may repeat the code.
    if (FPConfiguracoesNFe->Geral().Salvar) FPOwnerNFe->Gravar(prefixo + ".xml", MascararCsc(FPRetWS));
    if (FPConfiguracoesNFe->WebServices().Salvar)
        FPOwnerNFe->Gravar(prefixo + "-soap.xml", MascararCsc(FPRetornoWS));
}

bool TAdministrarCSCNFCe::TratarResposta() {
    FPRetWS = CortarResposta({"cscNFCeResult"});
    TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
    r.Leitor().Arquivo = FPRetWS;
    r.LerXml();
    FPMsg = r.xMotivo;
    // The range is inclusive at both ends: 150 and 153 are accepted, 149 and 154 are not.
    return r.cStat >= 150 && r.cStat <= 153;
}

std::string TAdministrarCSCNFCe::MontarMensagemRetorno() {
    TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + Ambiente(r.tpAmb) + " \r\nStatus Código: " +
           std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo + " \r\n";
}

std::string TAdministrarCSCNFCe::MontarMensagemErro(const std::exception&) {
    return std::string("WebService Administrar CSC da NFC-e:") + kInoperante;
}

// ---- distribution ----

TDistribuicaoDFe::TDistribuicaoDFe(TBrioNFe* AOwner) : TNFeWebServiceAN(AOwner) { TDistribuicaoDFe::Clear(); }
TDistribuicaoDFe::~TDistribuicaoDFe() = default;

void TDistribuicaoDFe::Clear() {
    TNFeWebService::Clear();
    Definir(stDistDFeInt, LayDistDFeInt, "con-dist-dfe", "dist-dfe");
    // Assigned after the base Clear so that it cannot overwrite them. This is the one service here
    // that names its own body element and empties the header element.
    FPBodyElement = "nfeDistDFeInteresse";
    FPHeaderElement.clear();
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>();
}

void TDistribuicaoDFe::DefinirServicoEAction() {
    FPServico = GerarNameSpaceServico() + "NFeDistribuicaoDFe";
    FPSoapAction = FPServico + "/nfeDistDFeInteresse";
}

void TDistribuicaoDFe::DefinirDadosMsg() {
    TDistDFeInt d;
    d.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
    d.cUFAutor = cUFAutor;
    d.CNPJCPF = CNPJCPF;
    // Trimming turns a field of nothing but blanks into an empty one, so padded input is not sent
    // as a value.
    d.ultNSU = rtl::Trim(ultNSU);
    d.NSU = rtl::Trim(NSU);
    d.chNFe = rtl::Trim(chNFe);
    d.Versao = FPVersaoServico;
    AjustarOpcoes(d.Gerador().Opcoes());
    d.GerarXML();
    FPDadosMsg = d.Gerador().ArquivoFormatoXML;
}

namespace {

// The file name of a distributed document by its schema; empty when it is not saved, or when
// its key is not one that may name a file.
std::string NomeDistribuido(const distdfe::TdocZipCollectionItem& d) {
    switch (d.schema) {
        case schresNFe:
            return ChaveSeguraParaArquivo(d.resNFe.chNFe) ? d.resNFe.chNFe + "-resNFe.xml" : std::string{};
        case schprocNFe:
            // For a complete document the key is also taken from resNFe, so the reader must fill
            // that part for this schema too.
            return ChaveSeguraParaArquivo(d.resNFe.chNFe) ? d.resNFe.chNFe + "-nfe.xml" : std::string{};
        case schresEvento: {
            if (!ChaveSeguraParaArquivo(d.resEvento.chNFe)) return {};
            char seq[16];
            // Pads to at least two digits: 1 becomes 01 and 12 stays 12. The buffer holds the text
            // of any 32-bit int.
            std::snprintf(seq, sizeof seq, "%.2d", d.resEvento.nSeqEvento);
            return ExtrairDigitos(TpEventoToStr(d.resEvento.tpEvento) + d.resEvento.chNFe + seq) +
                   "-resEventoNFe.xml";
        }
        case schprocEventoNFe: {
            // "ID" + event code (6) + key (44) + sequence (2)
            const std::string& id = d.procEvento.Id;
            const std::string digitos = ExtrairDigitos(id);
            // Comparing with "ID" plus the digits proves that the Id contains nothing else. The
            // length test, 6 + 44 + 2 = 52, must come before substr, which would throw on a text
            // shorter than 6.
            if (id != "ID" + digitos || digitos.size() != 52 || !ChaveSeguraParaArquivo(digitos.substr(6, 44)))
                return {};
            return digitos + "-procEventoNFe.xml";
        }
        default: return {};
    }
}

}  // namespace

bool TDistribuicaoDFe::TratarResposta() {
    FPRetWS = CortarResposta({"nfeDistDFeInteresseResult"}, false);
    FretDistDFeInt->Leitor().Arquivo = FPRetWS;
    FretDistDFeInt->LerXml();
    auto& arq = FPConfiguracoesNFe->Arquivos();
    distdfe::TdocZipCollection& docs = FretDistDFeInt->docZip();
    for (int i = 0; i < docs.Count(); ++i) {
        const distdfe::TdocZipCollectionItem& d = docs[i];
        if (d.XML.empty() || !arq.Salvar) continue;
        const std::string nome = NomeDistribuido(d);
        if (nome.empty()) {
            // An empty name has two causes. For these four schemas it means the key or Id was
            // rejected, which is logged; for the others it means the document is not one to save,
            // and nothing is logged.
            if (d.schema == schresNFe || d.schema == schprocNFe || d.schema == schresEvento ||
                d.schema == schprocEventoNFe)
                RegistrarLog("Documento distribuído com chave inválida não foi salvo (NSU " + d.NSU + ")");
            continue;
        }
        const std::string pasta = arq.GetPathDownload(d.resNFe.xNome, d.resNFe.CNPJCPF,
                                                      arq.EmissaoPathNFe ? d.resNFe.dhEmi : rtl::Now());
        FPOwnerNFe->Gravar(nome, d.XML, pasta);
    }
    FPRetWS = CortarResposta({"nfeDistDFeInteresseResult"});
    // From here docs is a dangling reference, so everything that needs the first reading has to
    // come before this line.
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>();
    FretDistDFeInt->Leitor().Arquivo = FPRetWS;
    FretDistDFeInt->LerXml();
    FPMsg = FretDistDFeInt->xMotivo;
    return FretDistDFeInt->cStat == 137 || FretDistDFeInt->cStat == 138;
}

std::string TDistribuicaoDFe::MontarMensagemRetorno() {
    TRetDistDFeInt& r = *FretDistDFeInt;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + Ambiente(r.tpAmb) + " \r\nVersão Aplicativo: " +
           r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
           " \r\nResposta: " + Quando(r.dhResp) + " \r\nÚltimo NSU: " + r.ultNSU + " \r\nMáximo NSU: " + r.maxNSU +
           " \r\n";
}

std::string TDistribuicaoDFe::MontarMensagemErro(const std::exception&) {
    return std::string("WebService Distribuição de DFe:") + kInoperante;
}

// ---- free send ----

TNFeEnvioWebService::TNFeEnvioWebService(TBrioNFe* AOwner) : TNFeWebService(AOwner) {
    TNFeEnvioWebService::Clear();
}

void TNFeEnvioWebService::Clear() {
    TNFeWebService::Clear();
    // Passes the current layout back in, so this service has no layout of its own. FVersao is
    // emptied next because DefinirDadosMsg sets it only when it finds a root tag.
    Definir(stEnvioWebService, FPLayout, "", "");
    FVersao.clear();
}

// The address comes straight from the caller, with no lookup in the services table.
void TNFeEnvioWebService::DefinirURL() { FPURL = URLEnvio; }

void TNFeEnvioWebService::DefinirServicoEAction() {
    FPServico = SoapActionEnvio;
    FPSoapAction = SoapActionEnvio;
}

void TNFeEnvioWebService::DefinirDadosMsg() {
    // the start tag of the root: the first tag that is no declaration, instruction or comment
    size_t p = XMLEnvio.find('<');
    // The bound on p + 1 guards the look at the following character. With a declaration before the
    // root, the first bracket is followed by a question mark, so the search moves on to the root's
    // bracket.
    while (p != std::string::npos && p + 1 < XMLEnvio.size() && (XMLEnvio[p + 1] == '?' || XMLEnvio[p + 1] == '!'))
        p = XMLEnvio.find('<', p + 1);
    if (p != std::string::npos) {
        TLeitor l;
        // Only the start tag is handed to the reader, so a versao attribute on a nested element
        // cannot be mistaken for that of the root.
        l.Grupo = XMLEnvio.substr(p, XMLEnvio.find('>', p) - p + 1);
        FVersao = VarToStr(l.rAtributo("versao"));
    }
    // the message goes as given, but a declaration in front of it would make the envelope
    // no XML document at all
    FPDadosMsg = XMLEnvio;
    if (rtl::StartsText("<?xml", rtl::TrimLeft(FPDadosMsg))) {
        const size_t fim = FPDadosMsg.find("?>");
        // Erases from position 0, which also removes blanks before the declaration. With the
        // closing mark at 36, the first 38 characters go.
        if (fim != std::string::npos) FPDadosMsg.erase(0, fim + 2);
    }
}

// FVersao is filled by DefinirDadosMsg, so the message must be prepared before this header is
// generated.
std::string TNFeEnvioWebService::GerarVersaoDadosSoap() { return "<versaoDados>" + FVersao + "</versaoDados>"; }

// Accepts whatever came back: the body is kept with its entities encoded, no cStat is examined and
// FPMsg is not set, so the caller has to interpret FPRetWS.
bool TNFeEnvioWebService::TratarResposta() {
    FPRetWS = CortarResposta({"soap:Body"}, false);
    return true;
}

std::string TNFeEnvioWebService::MontarMensagemErro(const std::exception&) {
    return "WebService: " + FPServico + kInoperante;
}

}  // namespace nfe
