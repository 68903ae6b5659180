/*
 * Runs the exchanges with the NF-e and NFC-e web services: status, batches, receipts,
 * consultation, number voiding, registry and events. The services override the same steps of a
 * base class: find the address, name service and action, build the message, read the reply. These
 * steps talk through inherited fields such as FPLayout, FPVersaoServico, FPDadosMsg and FPRetWS,
 * so the address comes first, as it settles layout and version for the rest. Replies are written
 * back into the component's documents and events, and from there to files. TWebServices owns the
 * services and chains sending with the receipt query.
 */
#include "nfe/services/NFeWebServices.h"

#include <chrono>
#include <thread>

#include "dfe/BrioDFeOpenSSL.h"
#include "dfe/pcnAuxiliar.h"
#include "dfe/pcnLeitor.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnConsCad.h"
#include "nfe/messages/pcnDownloadNFe.h"
#include "nfe/messages/pcnConsReciNFe.h"
#include "nfe/messages/pcnConsSitNFe.h"
#include "nfe/messages/pcnConsStatServ.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "nfe/messages/pcnInutNFe.h"
#include "nfe/messages/pcnRetCancNFe.h"
#include "nfe/messages/pcnRetConsCad.h"
#include "nfe/messages/pcnRetConsReciNFe.h"
#include "nfe/messages/pcnRetConsStatServ.h"
#include "nfe/messages/pcnRetEnvEventoNFe.h"
#include "nfe/messages/pcnRetEnvNFe.h"
#include "nfe/messages/pcnRetInutNFe.h"
#include "nfe/services/NFeWebServicesDistribuicao.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

using namespace dfe;

namespace {

const char* const kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Host of the services of the Rio Grande do Sul virtual authority.
const char* const kHostSVRS = "svrs.rs.gov.br";

// Zero is the value that Clear gives to time fields, so a time that was never received prints as
// nothing.
std::string DataHora(rtl::TDateTime t) { return t == 0 ? std::string{} : rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", t); }

// A declaration may stand only at the very start of an XML text, so it has to go before a document
// is placed inside another element. A declaration that is never closed leaves the text as it was.
std::string SemDeclaracao(const std::string& xml) {
    if (!rtl::StartsText("<?xml", xml)) return xml;
    const size_t fim = xml.find("?>");
    return fim == std::string::npos ? xml : xml.substr(fim + 2);
}

// The element `tag` of `texto` with its tags (the n-th, from 1), empty when absent.
std::string Elemento(const std::string& texto, const std::string& tag, int n = 1) {
    size_t pos = 0;
    for (;;) {
        // A plain search also hits longer names: looking for Signature would stop at
        // SignatureValue. The character after the name must therefore be a closing bracket or a
        // space.
        size_t ini = texto.find("<" + tag, pos);
        while (ini != std::string::npos && texto[ini + tag.size() + 1] != '>' && texto[ini + tag.size() + 1] != ' ')
            ini = texto.find("<" + tag, ini + 1);
        if (ini == std::string::npos) return {};
        const size_t fim = texto.find("</" + tag + ">", ini);
        if (fim == std::string::npos) return {};
        // The closing tag is the name plus three characters, 10 for KeyInfo. The element ends at
        // the first closing tag of that name, so one nested in another of the same name is not
        // told apart.
        if (--n == 0) return texto.substr(ini, fim + tag.size() + 3 - ini);
        pos = fim;
    }
}

// Characters of a UTF-8 text.
size_t ContarCaracteres(const std::string& texto) {
    size_t n = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are not counted: "ação" takes 6 bytes
    // and gives 4.
    for (unsigned char c : texto) n += (c & 0xC0) != 0x80;
    return n;
}

// Blocks the calling thread for the whole pause.
void Esperar(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Model of a key (positions 21 and 22) when the key is valid; NF-e otherwise.
TpcnModeloDF ModeloDaChave(const std::string& chave) {
    // Index 20 is position 21. A key that fails the check never reaches substr, which throws when
    // the text is shorter than 20 characters.
    return ValidarChave(chave) && chave.substr(20, 2) == "65" ? moNFCe : moNFe;
}

}  // namespace

// ---- base ----

TNFeWebService::TNFeWebService(TBrioNFe* AOwner)
    : TDFeWebService(AOwner), FPOwnerNFe(AOwner), FPConfiguracoesNFe(&AOwner->Configuracoes()) {
    // Decided from the version configured at the moment of construction.
    if (FPConfiguracoesNFe->Geral().VersaoDF == ve400) FPHeaderElement.clear();
}

void TNFeWebService::Clear() {
    TDFeWebService::Clear();
    // Each service puts its own status in after this call, through Definir or directly; otherwise
    // PrepararServico would announce the service as idle.
    FPStatus = stIdle;
    // This belongs to the component and not to the service, so clearing one service changes it for
    // the others too.
    FPOwnerNFe->SSL().UseCertificateHTTP = true;
}

void TNFeWebService::PrepararServico() {
    TDFeWebService::PrepararServico();
    // Versions above 3.10 are sent over TLS 1.2. The cast gives null when another SSL class is in
    // use, and that class then keeps its own setting.
    if (FPConfiguracoesNFe->Geral().VersaoDF > ve310)
        if (auto* openssl = dynamic_cast<TDFeOpenSSL*>(&FPOwnerNFe->SSL().SSLClass()))
            openssl->SetSSLType(LT_TLSv1_2);
    FPOwnerNFe->SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL() {
    FPVersaoServico.clear();
    FPURL.clear();
    double versao = 0;
    // versao goes in as zero and is filled by the lookup, together with the address.
    FPOwnerNFe->LerServicoDeParams(FPLayout, versao, FPURL);
    FPVersaoServico = VersaoParaTexto(versao);
}

// Finds the address from values chosen by the caller, for services where the document or the
// request decides the state, model or version. FPLayout must be set before, since it selects the
// service. The qualified call reaches the TBrioDFe lookup past the TBrioNFe one of the same name.
void TNFeWebService::LerServico(const std::string& modelo, const std::string& uf, TpcnTipoAmbiente ambiente,
                                double versao) {
    FPVersaoServico.clear();
    FPURL.clear();
    FPOwnerNFe->TBrioDFe::LerServicoDeParams(modelo, uf, ambiente, LayOutToServico(FPLayout), versao, FPURL);
    FPVersaoServico = VersaoParaTexto(versao);
}

void TNFeWebService::FinalizarServico() { FPOwnerNFe->SetStatus(stIdle); }

std::string TNFeWebService::GerarVersaoDadosSoap() {
    // Looked up only if no address step has set it, and then kept, so that later uses show the
    // same version.
    if (FPVersaoServico.empty()) FPVersaoServico = FPOwnerNFe->LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

// Cuts the content of the result element out of the SOAP reply, whatever the case of its name and
// with or without the ns2 prefix. The search runs on a lower-case copy but the content is cut from
// the original at the same offsets, which holds only while lower-casing keeps the length in bytes.
std::string TNFeWebService::CortarResposta(std::initializer_list<const char*> nomes, bool decodificar) const {
    const std::string baixo = rtl::LowerCase(FPRetornoWS);
    // Names are tried in the given order, each one plain and then with the prefix; the first
    // complete element wins.
    for (const char* nome : nomes)
        for (const std::string& tag : {std::string(nome), "ns2:" + std::string(nome)}) {
            const std::string t = rtl::LowerCase(tag);
            size_t ini = baixo.find("<" + t);
            // Passes over longer names that merely begin with the wanted one.
            while (ini != std::string::npos && baixo[ini + t.size() + 1] != '>' && baixo[ini + t.size() + 1] != ' ' &&
                   baixo[ini + t.size() + 1] != '/')
                ini = baixo.find("<" + t, ini + 1);
            if (ini == std::string::npos) continue;
            const size_t abre = baixo.find('>', ini);
            const size_t fim = baixo.find("</" + t + ">", abre);
            // An element without a closing tag, such as a self-closed one, does not count, and the
            // next name is tried.
            if (abre == std::string::npos || fim == std::string::npos) continue;
            const std::string conteudo = FPRetornoWS.substr(abre + 1, fim - abre - 1);
            // The inner XML can arrive as escaped text, so entities are resolved unless the caller
            // declines.
            return decodificar ? DecodificarEntidadesXML(conteudo) : conteudo;
        }
    // a reply without its result element is a failed exchange, not a refusal
    throw EBrioNFeException("Resposta sem o elemento " + std::string(*nomes.begin()));
}

// Wraps the signed document and its protocol into nfeProc, makes that the note's original XML and
// saves it if the configuration says so. Both texts are set on the builder, so it reads no files.
// Call it after the note's procNFe is filled, as both callers do, because Processada() is asked
// here.
void TNFeWebService::GravarAutorizada(NotaFiscal& nota, const std::string& XMLprot) {
    TProcNFe proc;
    proc.XML_NFe = SemDeclaracao(nota.XMLAssinado());
    proc.XML_prot = XMLprot;
    proc.Versao = FPVersaoServico;
    proc.GerarXML();
    nota.SetXMLOriginal(proc.Gerador().ArquivoFormatoXML);
    auto& arq = FPConfiguracoesNFe->Arquivos();
    if (arq.Salvar && (!arq.SalvarApenasNFeProcessadas || nota.Processada())) SalvarNota(nota);
}

// A note that came from an existing file has that file rewritten, and is also written under its
// calculated name when the two differ. When they are equal the file is written just once.
void TNFeWebService::SalvarNota(NotaFiscal& nota) {
    bool regravado = false;
    if (!nota.NomeArq.empty() && rtl::FileExists(nota.NomeArq)) {
        FPOwnerNFe->Gravar(nota.NomeArq, nota.XMLOriginal());
        regravado = true;
    }
    const std::string completo = nota.CalcularNomeArquivoCompleto();
    if (!regravado || completo != nota.NomeArq) nota.GravarXML();
}

// arqEnv and arqResp are the endings that tell request and reply files apart, such as ped-sta and
// sta.
void TNFeWebService::Definir(TStatusBrioNFe status, TLayOut layout, const char* arqEnv, const char* arqResp) {
    FPStatus = status;
    FPLayout = layout;
    FPArqEnv = arqEnv;
    FPArqResp = arqResp;
}

std::string TNFeWebService::Ambiente(TpcnTipoAmbiente tpAmb) const { return TipoAmbienteToStr(tpAmb); }

// ---- status ----

TNFeStatusServico::TNFeStatusServico(TBrioNFe* AOwner) : TNFeWebService(AOwner) { TNFeStatusServico::Clear(); }

void TNFeStatusServico::Clear() {
    TNFeWebService::Clear();
    Definir(stNFeStatusServico, LayNfeStatusServico, "ped-sta", "sta");
    versao.clear();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    dhRecbto = 0;
    TMed = 0;
    dhRetorno = 0;
    xObs.clear();
    if (FPConfiguracoesNFe) {
        // Starting values only; the reply overwrites both.
        tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
}

void TNFeStatusServico::DefinirServicoEAction() {
    auto& g = FPConfiguracoesNFe->Geral();
    // State 29 (Bahia) has its own names for NF-e 3.10 in normal emission: no 2 at the end of the
    // service, and an action that also names the operation.
    if (FPConfiguracoesNFe->WebServices().UFCodigo() == 29 && g.ModeloDF == moNFe && g.VersaoDF == ve310 &&
        g.FormaEmissao() == teNormal) {
        FPServico = GerarNameSpaceServico() + "NfeStatusServico";
        FPSoapAction = FPServico + "/NfeStatusServicoNF";
    } else {
        FPServico = GerarNameSpaceServico() + "NfeStatusServico2";
        FPSoapAction = FPServico;
    }
}

void TNFeStatusServico::DefinirDadosMsg() {
    TConsStatServ c;
    c.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
    c.cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    c.Versao = FPVersaoServico;
    AjustarOpcoes(c.Gerador().Opcoes());
    c.GerarXML();
    FPDadosMsg = c.Gerador().ArquivoFormatoXML;
}

bool TNFeStatusServico::TratarResposta() {
    FPRetWS = CortarResposta({"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult"});
    TRetConsStatServ r;
    r.Leitor().Arquivo = FPRetWS;
    r.LerXml();
    versao = r.versao;
    tpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    TMed = r.tMed;
    dhRetorno = r.dhRetorno;
    xObs = r.xObs;
    dhRecbto = r.dhRecbto;
    // Corrects replies of this host that run an hour ahead outside daylight saving time. With the
    // local clock at 10:00 and a return time of 11:00 the gap is 60 minutes, above 50, so a
    // receipt time of 11:00 becomes 10:00. A missing return time is left out, as it would always
    // look far away.
    if (rtl::ContainsText(FPURL, kHostSVRS) && r.dhRetorno != 0 &&
        std::abs(rtl::MinutesBetween(rtl::Now(), r.dhRetorno)) > 50 &&
        !EhHorarioDeVerao(CodigoParaUF(r.cUF), r.dhRetorno))
        dhRecbto = rtl::IncMinute(r.dhRecbto, -60);
    FPMsg = xMotivo + "\r\n" + xObs;
    // The average time comes in seconds and the wait is kept in milliseconds: 2 becomes 2000.
    // TNFeRetRecepcao pauses that long before its first query, so a status check changes the
    // timing of later batches.
    if (FPConfiguracoesNFe->WebServices().AjustaAguardaConsultaRet)
        FPConfiguracoesNFe->WebServices().AguardarConsultaRet = static_cast<unsigned>(TMed) * 1000;
    // Only 107, service in operation, counts as success.
    return cStat == 107;
}

std::string TNFeStatusServico::MontarMensagemRetorno() {
    return "Versão Layout: " + versao + " \r\nAmbiente: " + Ambiente(tpAmb) + "\r\nVersão Aplicativo: " + verAplic +
           " \r\nStatus Código: " + std::to_string(cStat) + "\r\nStatus Descrição: " + xMotivo +
           "\r\nUF: " + CodigoParaUF(cUF) + "\r\nRecebimento: " + DataHora(dhRecbto) +
           "\r\nTempo Médio: " + std::to_string(TMed) + "\r\nRetorno: " + DataHora(dhRetorno) +
           "\r\nObservação: " + xObs + "\r\n";
}

// The exception is ignored on purpose of the signature: each failure of this service gives the
// same text.
std::string TNFeStatusServico::MontarMensagemErro(const std::exception&) {
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- batch ----

namespace {

// Model, state code and version of a batch: the first document's, else the configuration's.
struct TDadosLote {
    TpcnModeloDF modelo;
    int cUF;
    TpcnVersaoDF versao;
    double versaoNum;
};

TDadosLote DadosLote(TBrioNFe& owner, TNotasFiscais& notas) {
    auto& cfg = owner.Configuracoes();
    // Without documents the configuration answers, so an address can still be found.
    if (notas.Count() == 0)
        return {cfg.Geral().ModeloDF, cfg.WebServices().UFCodigo(), cfg.Geral().VersaoDF,
                VersaoDFToDbl(cfg.Geral().VersaoDF)};
    // The first document speaks for the whole batch, so all documents in it are expected to share
    // its model, state and version.
    TNFe& nfe = notas[0].NFe();
    // The address is chosen by the configured environment while the XML carries its own. Stopping
    // here keeps a test document from going to production, or the reverse.
    if (nfe.Ide.tpAmb != cfg.WebServices().Ambiente())
        throw EBrioNFeException(
            "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");
    bool ok = false;
    const TpcnVersaoDF versao = DblToVersaoDF(ok, nfe.infNFe.Versao());
    return {nfe.Ide.modelo == 65 ? moNFCe : moNFe, nfe.Ide.cUF, versao, nfe.infNFe.Versao()};
}

}  // namespace

TNFeLoteWebService::TNFeLoteWebService(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {}

// Finds the address for the first document of the batch. The layout picked here also decides the
// service name, the message and the name of the result element, so it must run before those steps.
void TNFeLoteWebService::DefinirURLDoLote(TLayOut autorizacao, TLayOut antigo) {
    const TDadosLote d = DadosLote(*FPOwnerNFe, FNotasFiscais);
    FPLayout = FPOwnerNFe->EhAutorizacao(d.versao, d.modelo, d.cUF) ? autorizacao : antigo;
    // The emission form takes part in choosing the authority, so the address need not be that of
    // the document's own state.
    LerServico(ModeloDFToPrefixo(d.modelo), UFDoServico(FPConfiguracoesNFe->Geral().FormaEmissao(), CodigoParaUF(d.cUF)),
               FPConfiguracoesNFe->WebServices().Ambiente(), d.versaoNum);
}

TNFeRecepcao::TNFeRecepcao(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeLoteWebService(AOwner, ANotasFiscais) {
    // Named with its class because a virtual call made in a constructor does not reach a further
    // derived class.
    TNFeRecepcao::Clear();
}

TNFeRecepcao::~TNFeRecepcao() = default;

// The lot number and Sincrono are not touched, since they are the caller's input. The receipt and
// both reply readers start anew, so nothing from an earlier reply can be taken for the next one.
void TNFeRecepcao::Clear() {
    TNFeWebService::Clear();
    Definir(stNFeRecepcao, LayNfeRecepcao, "env-lot", "rec");
    FRecibo.clear();
    versao.clear();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    dhRecbto = 0;
    TMed = 0;
    if (FPConfiguracoesNFe) {
        TpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
    FNFeRetornoSincrono = std::make_unique<TRetConsSitNFe>();
    FNFeRetorno = std::make_unique<TretEnvNFe>();
}

std::string TNFeRecepcao::Lote() const { return rtl::Trim(FLote); }
std::string TNFeRecepcao::Recibo() const { return rtl::Trim(FRecibo); }

void TNFeRecepcao::DefinirURL() {
    TpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
    // Replaces the configured state set by Clear with that of the first document.
    cUF = DadosLote(*FPOwnerNFe, FNotasFiscais).cUF;
    DefinirURLDoLote(LayNfeAutorizacao, LayNfeRecepcao);
}

void TNFeRecepcao::DefinirServicoEAction() {
    FPServico = GerarNameSpaceServico() + (FPLayout == LayNfeAutorizacao ? "NfeAutorizacao" : "NfeRecepcao2");
    FPSoapAction = FPServico;
}

void TNFeRecepcao::DefinirDadosMsg() {
    auto& g = FPConfiguracoesNFe->Geral();
    std::string sinc;
    // The flag is left out for the older layout, unless the configuration is set to NFC-e or
    // version 3.10.
    if (FPLayout == LayNfeAutorizacao || g.ModeloDF == moNFCe || g.VersaoDF == ve310)
        sinc = std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>";
    std::string notas;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        const std::string& xml = FNotasFiscais[i].XMLAssinado();
        // Only the NFe element goes into the batch, without a declaration or envelope around it.
        // It is copied as text, because rebuilding it could break the signature.
        const size_t ini = xml.find("<NFe");
        const size_t fim = xml.find("</NFe>");
        if (ini != std::string::npos && fim != std::string::npos) notas += xml.substr(ini, fim + 6 - ini);
    }
    FPDadosMsg = "<enviNFe xmlns=\"" + FPOwnerNFe->GetNameSpaceURI() + "\" versao=\"" + FPVersaoServico +
                 "\"><idLote>" + FLote + "</idLote>" + sinc + notas + "</enviNFe>";
    // The limit is 512000 bytes for the complete message, header included; a message of exactly
    // that size still passes.
    if (FPDadosMsg.size() > 500 * 1024)
        GerarExcecao("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                     std::to_string(FPDadosMsg.size() / 1024) + " Kbytes");
    // GerarPrefixoNomeArquivo and Envia read the receipt after the exchange, so one from an
    // earlier batch must not survive.
    FRecibo.clear();
}

// Asking for a synchronous answer is not enough: the reply is read as a protocol only for NFC-e or
// version 3.10, and as a plain batch receipt otherwise.
bool TNFeRecepcao::LeituraSincrona() const {
    auto& g = FPConfiguracoesNFe->Geral();
    return Sincrono && (g.ModeloDF == moNFCe || g.VersaoDF == ve310);
}

bool TNFeRecepcao::TratarResposta() {
    FPRetWS = CortarResposta(FPLayout == LayNfeAutorizacao
                                 ? std::initializer_list<const char*>{"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult"}
                                 : std::initializer_list<const char*>{"nfeRecepcaoLote2Result"});
    // Asynchronous sending yields just a receipt. Status 103 means that the batch was accepted for
    // processing, not that a document was authorised; Envia passes the receipt on to
    // TNFeRetRecepcao.
    if (!LeituraSincrona()) {
        TretEnvNFe& r = *FNFeRetorno;
        r.Leitor().Arquivo = FPRetWS;
        r.LerXml();
        versao = r.versao;
        TpAmb = r.tpAmb;
        verAplic = r.verAplic;
        cStat = r.cStat;
        xMotivo = r.xMotivo;
        cUF = r.cUF;
        dhRecbto = r.infRec().dhRecbto;
        TMed = r.infRec().tMed;
        FPMsg = xMotivo;
        FRecibo = r.infRec().nRec;
        return cStat == 103;
    }
    // A synchronous answer comes under the root of a batch or receipt reply. Renaming that root
    // lets the reader made for consultations take it, and with it the protocol inside.
    std::string texto = FPRetWS;
    if (rtl::ContainsText(texto, "retEnviNFe"))
        texto = rtl::StringReplace(texto, "retEnviNFe", "retConsSitNFe", rtl::rfReplaceAll | rtl::rfIgnoreCase);
    else if (rtl::ContainsText(texto, "retConsReciNFe"))
        texto = rtl::StringReplace(texto, "retConsReciNFe", "retConsSitNFe", rtl::rfReplaceAll | rtl::rfIgnoreCase);
    TRetConsSitNFe& r = *FNFeRetornoSincrono;
    r.Leitor().Arquivo = texto;
    r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    FRecibo = r.nRec;
    cUF = r.cUF;
    TProcNFe& p = r.protNFe();
    // The protocol's own status goes before that of the batch: with 104 for the batch and 100 for
    // the document, cStat is 100.
    cStat = p.cStat > 0 ? p.cStat : r.cStat;
    xMotivo = !p.xMotivo.empty() ? p.xMotivo : r.xMotivo;
    FPMsg = xMotivo;
    // Both levels have to agree: the batch must be processed, and the document's own status must
    // count as processed.
    if (r.cStat != 104 || !FPOwnerNFe->CstatProcessado(p.cStat)) return false;
    NotaFiscal* nota = FNotasFiscais.PorChave(p.chNFe);
    // success only for a protocol of a document of this batch
    if (!nota || ExtrairDigitos(p.chNFe).empty()) return false;
    // The protocol carries the digest of the document the authority received. A different value
    // means it belongs to other content, so the exchange stops before anything is stored in the
    // note. An empty digest is not compared.
    if (FPConfiguracoesNFe->Geral().ValidarDigest && !p.digVal.empty() && p.digVal != nota->NFe().signature.DigestValue)
        throw EBrioNFeException("DigestValue do documento " + nota->NumID() + " não confere.");
    TProcNFe& d = nota->NFe().procNFe;
    d.cStat = p.cStat;
    d.chNFe = p.chNFe;
    d.dhRecbto = p.dhRecbto;
    d.nProt = p.nProt;
    d.digVal = p.digVal;
    d.xMotivo = p.xMotivo;
    // These two come from the reply as a whole, the fields above from the protocol.
    d.tpAmb = r.tpAmb;
    d.verAplic = r.verAplic;
    GravarAutorizada(*nota, r.XMLprotNFe);
    return true;
}

std::string TNFeRecepcao::MontarMensagemRetorno() {
    if (Sincrono) {
        TRetConsSitNFe& r = *FNFeRetornoSincrono;
        return "Versão Layout: " + r.versao + " \r\nAmbiente: " + Ambiente(r.tpAmb) + " \r\nVersão Aplicativo: " +
               r.verAplic + " \r\nStatus Código: " + std::to_string(r.protNFe().cStat) + " \r\nStatus Descrição: " +
               r.protNFe().xMotivo + " \r\nUF: " + CodigoParaUF(r.cUF) + " \r\ndhRecbto: " + DataHora(r.dhRecbto) +
               " \r\nchNFe: " + r.chNfe + " \r\n";
    }
    TretEnvNFe& r = *FNFeRetorno;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + Ambiente(r.tpAmb) + " \r\nVersão Aplicativo: " +
           r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
           " \r\nUF: " + CodigoParaUF(r.cUF) + " \r\nRecibo: " + r.infRec().nRec + " \r\nRecebimento: " +
           DataHora(r.infRec().dhRecbto) + " \r\nTempo Médio: " + std::to_string(r.infRec().tMed) + " \r\n";
}

// Besides giving the prefix, this sets the ending of the reply file. In synchronous mode the
// answer changes during an exchange: the lot number serves until the reply brings a receipt, and
// the receipt from then on.
std::string TNFeRecepcao::GerarPrefixoNomeArquivo() {
    if (!Sincrono) return Lote();
    if (!Recibo().empty()) {
        FPArqResp = "pro-rec";
        return Recibo();
    }
    FPArqResp = "pro-lot";
    return Lote();
}

// ---- receipt queries ----

TNFeReciboWebService::TNFeReciboWebService(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeLoteWebService(AOwner, ANotasFiscais) {}

TNFeReciboWebService::~TNFeReciboWebService() = default;

void TNFeReciboWebService::Clear() {
    TNFeWebService::Clear();
    // Set field by field and not through Definir, because the status differs between the two
    // derived services, which add theirs after this call.
    FPLayout = LayNfeRetRecepcao;
    FPArqEnv = "ped-rec";
    FPArqResp = "pro-rec";
    versao.clear();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    cMsg = 0;
    xMsg.clear();
    if (FPConfiguracoesNFe) {
        TpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
    // Replaces the previous reply, so a derived class that still needs it has to use it before
    // calling this method.
    FNFeRetorno = std::make_unique<TRetConsReciNFe>();
}

void TNFeReciboWebService::DefinirURL() { DefinirURLDoLote(LayNfeRetAutorizacao, LayNfeRetRecepcao); }

void TNFeReciboWebService::DefinirServicoEAction() {
    FPServico = GerarNameSpaceServico() + (FPLayout == LayNfeRetAutorizacao ? "NfeRetAutorizacao" : "NfeRetRecepcao2");
    FPSoapAction = FPServico;
}

void TNFeReciboWebService::DefinirDadosMsg() {
    TConsReciNFe c;
    c.tpAmb = TpAmb;
    c.nRec = NumeroRecibo();
    c.Versao = FPVersaoServico;
    AjustarOpcoes(c.Gerador().Opcoes());
    c.GerarXML();
    FPDadosMsg = c.Gerador().ArquivoFormatoXML;
}

// Shared by both receipt queries. It returns the status of the batch and leaves the caller to
// decide what that means; TNFeRetRecepcao looks for 105.
int TNFeReciboWebService::LerResposta() {
    FPRetWS = CortarResposta(FPLayout == LayNfeRetAutorizacao
                                 ? std::initializer_list<const char*>{"nfeRetAutorizacaoResult",
                                                                      "nfeRetAutorizacaoLoteResult"}
                                 : std::initializer_list<const char*>{"nfeRetRecepcao2Result"});
    TRetConsReciNFe& r = *FNFeRetorno;
    r.Leitor().Arquivo = FPRetWS;
    r.LerXML();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    cUF = r.cUF;
    xMotivo = r.xMotivo;
    cMsg = r.cMsg;
    xMsg = r.xMsg;
    FPMsg = xMotivo;
    return cStat;
}

std::string TNFeReciboWebService::MontarMensagemRecibo(bool comMensagem) {
    TRetConsReciNFe& r = *FNFeRetorno;
    std::string s = "Versão Layout: " + r.versao + " \r\nAmbiente: " + Ambiente(r.tpAmb) + " \r\nVersão Aplicativo: " +
                    r.verAplic + " \r\nRecibo: " + r.nRec + " \r\nStatus Código: " + std::to_string(r.cStat) +
                    " \r\nStatus Descrição: " + r.xMotivo + " \r\nUF: " + CodigoParaUF(r.cUF) + " \r\n";
    if (comMensagem) s += "cMsg: " + std::to_string(r.cMsg) + " \r\nxMsg: " + r.xMsg + " \r\n";
    return s;
}

TNFeRetRecepcao::TNFeRetRecepcao(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeReciboWebService(AOwner, ANotasFiscais) {
    TNFeRetRecepcao::Clear();
}

std::string TNFeRetRecepcao::Recibo() const { return rtl::Trim(FRecibo); }

// Takes back what the last query did to the notes and then starts afresh. The order matters: the
// base Clear replaces FNFeRetorno, and its keys are what tells which notes to reset.
void TNFeRetRecepcao::Clear() {
    // the documents matched by the previous reply lose the protocol it gave them
    if (FNFeRetorno) {
        // The Clear made by the constructor finds no reply object yet and does not come here.
        for (int i = 0; i < FNFeRetorno->ProtNFe().Count(); ++i) {
            const std::string chave = ExtrairDigitos(FNFeRetorno->ProtNFe()[i].chNFe);
            for (int j = 0; j < FNotasFiscais.Count(); ++j) {
                if (FNotasFiscais[j].NumID() != chave) continue;
                TProcNFe& p = FNotasFiscais[j].NFe().procNFe;
                p.verAplic.clear();
                p.chNFe.clear();
                p.dhRecbto = 0;
                p.nProt.clear();
                p.digVal.clear();
                p.cStat = 0;
                p.xMotivo.clear();
            }
        }
    }
    TNFeReciboWebService::Clear();
    FPStatus = stNFeRetRecepcao;
}

// Asks for the result of a batch until it is no longer in process, then hands the protocols to the
// notes. In this loop true means "ask again", because TratarResposta answers true for status 105.
// The final result comes from TratarProtocolos and not from the exchange.
bool TNFeRetRecepcao::Executar() {
    auto& ws = FPConfiguracoesNFe->WebServices();
    FTentativas = 0;
    FPOwnerNFe->SetStatus(stNFeRetRecepcao);
    bool processando = false;
    try {
        // Gives the authority time to work before the first query; a status check may have set
        // this value from the average time.
        Esperar(ws.AguardarConsultaRet);
        processando = TDFeWebService::Executar();
        ++FTentativas;
        // The counter is already 1 after the first query, so the limit applies to the repeats:
        // with 5 attempts there are at most 6 queries.
        while (processando && FTentativas <= ws.Tentativas()) {
            // Pauses for at least a second between queries: a setting of 200 still waits 1000
            // milliseconds.
            Esperar(ws.IntervaloTentativas() <= 1000 ? 1000 : ws.IntervaloTentativas());
            processando = TDFeWebService::Executar();
            ++FTentativas;
        }
    } catch (...) {
        // The component must not go on showing a running query after a failure. The exception
        // itself continues to the caller.
        FPOwnerNFe->SetStatus(stIdle);
        throw;
    }
    FPOwnerNFe->SetStatus(stIdle);
    // If the attempts ran out, cStat is still 105 and the result is false, with no note changed by
    // this query.
    return cStat == 104 ? TratarProtocolos() : false;
}

bool TNFeRetRecepcao::TratarResposta() { return LerResposta() == 105; }

// Matches each protocol with a note by key and stores it there. The result is true when at least
// one note is confirmed, so a batch with some refusals still succeeds, and FPMsg then lists the
// notes that were not confirmed.
bool TNFeRetRecepcao::TratarProtocolos() {
    TRetConsReciNFe& r = *FNFeRetorno;
    if (r.ProtNFe().Count() > 0) FPMsg = xMotivo = r.ProtNFe()[0].xMotivo;
    for (int i = 0; i < r.ProtNFe().Count(); ++i) {
        const TProtNFeCollectionItem& p = r.ProtNFe()[i];
        NotaFiscal* nota = FNotasFiscais.PorChave(p.chNFe);
        if (!nota || ExtrairDigitos(p.chNFe).empty()) continue;
        // A mismatch ends the whole loop. Notes handled before it keep their protocol and any file
        // already written.
        if (FPConfiguracoesNFe->Geral().ValidarDigest && !p.digVal.empty() &&
            p.digVal != nota->NFe().signature.DigestValue)
            throw EBrioNFeException("DigestValue do documento " + nota->NumID() + " não confere.");
        TProcNFe& d = nota->NFe().procNFe;
        // Refused documents get these fields too, so their status and reason can be read from the
        // note; the envelope is made for processed ones alone.
        d.tpAmb = p.tpAmb;
        d.verAplic = p.verAplic;
        d.chNFe = p.chNFe;
        d.dhRecbto = p.dhRecbto;
        d.nProt = p.nProt;
        d.digVal = p.digVal;
        d.cStat = p.cStat;
        d.xMotivo = p.xMotivo;
        if (FPOwnerNFe->CstatProcessado(p.cStat)) GravarAutorizada(*nota, p.XMLprotNFe);
    }
    bool algumaConfirmada = false;
    std::string naoConfirmadas;
    // Goes over all the notes and not just the protocols, so one that the reply does not mention
    // is listed as well, in the form number->message.
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        NotaFiscal& n = FNotasFiscais[i];
        if (n.Confirmada())
            algumaConfirmada = true;
        else
            naoConfirmadas += std::to_string(n.NFe().Ide.nNF) + "->" + n.Msg() + "\r\n";
    }
    if (!naoConfirmadas.empty()) FPMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;
    // From here on cStat is the status of the first document and no longer the 104 of the batch,
    // which is why Executar tests for 104 before calling this method.
    if (r.ProtNFe().Count() > 0) {
        ChaveNFe = r.ProtNFe()[0].chNFe;
        Protocolo = r.ProtNFe()[0].nProt;
        cStat = r.ProtNFe()[0].cStat;
    }
    return algumaConfirmada;
}

TNFeRecibo::TNFeRecibo(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeReciboWebService(AOwner, ANotasFiscais) {
    TNFeRecibo::Clear();
}

void TNFeRecibo::Clear() {
    TNFeReciboWebService::Clear();
    FPStatus = stNFeRecibo;
}

// ---- consult ----

TNFeConsulta::TNFeConsulta(TBrioNFe* AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeWebService(AOwner), FNotasFiscais(ANotasFiscais) {
    TNFeConsulta::Clear();
}

TNFeConsulta::~TNFeConsulta() = default;

// The key stays, as it is the question and not part of an answer. Protocol, cancellation and
// events are created anew, so an earlier consultation cannot show through.
void TNFeConsulta::Clear() {
    TNFeWebService::Clear();
    Definir(stNFeConsulta, LayNfeConsulta, "ped-sit", "sit");
    Protocolo.clear();
    DhRecbto = 0;
    XMotivo.clear();
    versao.clear();
    verAplic.clear();
    cStat = 0;
    RetNFeDFe.clear();
    if (FPConfiguracoesNFe) {
        TpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
    FprotNFe = std::make_unique<TProcNFe>();
    FretCancNFe = std::make_unique<TRetCancNFe>();
    FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
}

// Accepts a key with spaces or a prefix, as only its digits are checked and kept. When the check
// fails the former key stays in place. Passing the stored key again returns at once.
void TNFeConsulta::SetNFeChave(const std::string& valor) {
    if (valor == FNFeChave) return;
    const std::string digitos = ExtrairDigitos(valor);
    if (!ValidarChave(digitos)) throw EBrioNFeException("Chave \"" + valor + "\" inválida.");
    FNFeChave = digitos;
}

void TNFeConsulta::DefinirURL() {
    auto& cfg = *FPConfiguracoesNFe;
    // Model and state are read from the key and not from the configuration, so documents of
    // another state can be consulted as well.
    const TpcnModeloDF modelo = ModeloDaChave(FNFeChave);
    cUF = rtl::StrToIntDef(FNFeChave.substr(0, 2), 0);
    double versao = VersaoDFToDbl(cfg.Geral().VersaoDF);
    TpAmb = cfg.WebServices().Ambiente();
    // When notes are loaded, the environment and version of the first one replace the configured
    // ones.
    if (FNotasFiscais.Count() > 0) {
        TpAmb = FNotasFiscais[0].NFe().Ide.tpAmb;
        versao = FNotasFiscais[0].NFe().infNFe.Versao();
    }
    FPLayout = LayNfeConsulta;
    LerServico(ModeloDFToPrefixo(modelo), UFDoServico(cfg.Geral().FormaEmissao(), CodigoParaUF(cUF)), TpAmb, versao);
}

void TNFeConsulta::DefinirServicoEAction() {
    auto& g = FPConfiguracoesNFe->Geral();
    // The same exception for state 29 as in the status service, but here the action equals the
    // service name.
    const bool bahia = FPConfiguracoesNFe->WebServices().UFCodigo() == 29 && g.ModeloDF == moNFe &&
                       g.VersaoDF == ve310 && g.FormaEmissao() == teNormal;
    FPServico = GerarNameSpaceServico() + (bahia ? "NfeConsulta" : "NfeConsulta2");
    FPSoapAction = FPServico;
}

void TNFeConsulta::DefinirDadosMsg() {
    TConsSitNFe c;
    c.tpAmb = TpAmb;
    c.chNFe = FNFeChave;
    c.Versao = FPVersaoServico;
    AjustarOpcoes(c.Gerador().Opcoes());
    c.GerarXML();
    FPDadosMsg = c.Gerador().ArquivoFormatoXML;
}

// Sends the state that DefinirURL read from the key.
std::string TNFeConsulta::GerarUFSoap() { return "<cUF>" + std::to_string(cUF) + "</cUF>"; }
std::string TNFeConsulta::GerarPrefixoNomeArquivo() { return rtl::Trim(FNFeChave); }

// Works in steps that build on each other: general fields, a cancellation reply, events, and the
// authorisation protocol if nothing cancelled it. Protocolo, DhRecbto and FPMsg keep what the last
// matching step gave. Then the note with this key, if loaded, is updated, the events are joined
// with it in RetNFeDFe and the files are written. Without such a note the method ends early with
// just the result.
bool TNFeConsulta::TratarResposta() {
    FPRetWS = CortarResposta({"NfeConsultaNF2Result", "NfeConsultaNFResult"});
    TRetConsSitNFe r;
    r.Leitor().Arquivo = FPRetWS;
    r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    XMotivo = r.xMotivo;
    cUF = r.cUF;
    // the reply's key names files: taken only when it is a valid key
    if (ValidarChave(r.chNfe)) FNFeChave = r.chNfe;
    FPMsg = XMotivo;
    bool cancelada = false;
    // A status above zero shows that the reply holds a cancellation group. Its fields are copied
    // because r ends with this method.
    if (r.retCancNFe().cStat > 0) {
        TRetCancNFe& c = r.retCancNFe();
        TRetCancNFe& d = *FretCancNFe;
        d.versao = c.versao;
        d.tpAmb = c.tpAmb;
        d.verAplic = c.verAplic;
        d.cStat = c.cStat;
        d.xMotivo = c.xMotivo;
        d.cUF = c.cUF;
        d.chNFE = c.chNFE;
        d.dhRecbto = c.dhRecbto;
        d.nProt = c.nProt;
        Protocolo = c.nProt;
        DhRecbto = c.dhRecbto;
        FPMsg = r.xMotivo;
        cancelada = true;
    }
    FprotNFe->Assign(r.protNFe());
    if (r.procEventoNFe() && r.procEventoNFe()->Count() > 0) {
        // Ownership of the list passes to this service, so r must not be asked for its events
        // after this.
        FprocEventoNFe = r.TomarProcEventoNFe();
        for (int i = 0; i < FprocEventoNFe->Count(); ++i) {
            TRetEventoNFe& ev = (*FprocEventoNFe)[i].RetEventoNFe();
            for (int j = 0; j < ev.retEvento.Count(); ++j) {
                const TRetInfEvento& ret = ev.retEvento[j].RetInfEvento;
                // Other events, such as a correction, leave the protocol alone. With several
                // cancellations the last one in the reply counts.
                if (ret.tpEvento != teCancelamento) continue;
                Protocolo = ret.nProt;
                DhRecbto = ret.dhRegEvento;
                FPMsg = ret.xMotivo;
                cancelada = true;
            }
        }
    }
    // Used only without a cancellation, whose number and time it would overwrite.
    if (!cancelada && !FprotNFe->nProt.empty()) {
        Protocolo = FprotNFe->nProt;
        DhRecbto = FprotNFe->dhRecbto;
        FPMsg = FprotNFe->xMotivo;
    }
    // A cancelled document is a successful answer too: the consultation worked, whatever the state
    // of the document.
    const bool resultado = FPOwnerNFe->CstatProcessado(cStat) || FPOwnerNFe->CstatCancelada(cStat);
    NotaFiscal* nota = FNotasFiscais.PorChave(FNFeChave);
    if (!nota) return resultado;
    auto& geral = FPConfiguracoesNFe->Geral();
    // The note's XML changes only if the reply brings a protocol. For a cancelled document the
    // option AtualizarXMLCancelado must also be on; with it off, the note receives the new status
    // and nothing else.
    const bool atualizar =
        !r.XMLprotNFe.empty() && !(FPOwnerNFe->CstatCancelada(cStat) && !geral.AtualizarXMLCancelado);
    // Unlike in the batch services, case is ignored and an empty digest in the note skips the
    // check. It comes before the note is changed, so a mismatch leaves the note as it was.
    if (geral.ValidarDigest && !FprotNFe->digVal.empty() && !nota->NFe().signature.DigestValue.empty() &&
        !rtl::SameText(FprotNFe->digVal, nota->NFe().signature.DigestValue))
        throw EBrioNFeException("DigestValue do documento " + nota->NumID() + " não confere.");
    TProcNFe& d = nota->NFe().procNFe;
    d.cStat = cStat;
    if (atualizar) {
        d.tpAmb = TpAmb;
        d.verAplic = verAplic;
        d.chNFe = FNFeChave;
        d.xMotivo = XMotivo;
        d.dhRecbto = DhRecbto;
        d.nProt = Protocolo;
        d.digVal = FprotNFe->digVal;
        // A cancelled document has its XML generated again from the note; any other is wrapped
        // with the protocol from the reply.
        if (FPOwnerNFe->CstatCancelada(cStat) && geral.AtualizarXMLCancelado) {
            nota->GerarXML();
        } else {
            TProcNFe proc;
            // The original XML may already be an envelope. TProcNFe cuts the NFe element out of
            // it, so the old protocol is replaced and not nested.
            proc.XML_NFe = SemDeclaracao(nota->XMLOriginal());
            proc.XML_prot = r.XMLprotNFe;
            proc.Versao = FPVersaoServico;
            proc.GerarXML();
            nota->SetXMLOriginal(proc.Gerador().ArquivoFormatoXML);
        }
    }
    const size_t ev = FPRetWS.find("<procEventoNFe");
    if (ev != std::string::npos) {
        // Takes what stands between the envelope's own tags, to be placed in a procNFe element
        // below. A note without an envelope gives empty content.
        const std::string proc = Elemento(nota->XMLOriginal(), "nfeProc");
        const size_t abre = proc.find('>');
        const std::string conteudo =
            proc.empty() ? std::string{} : proc.substr(abre + 1, proc.size() - abre - 1 - std::string("</nfeProc>").size());
        // The events run from the first one up to the end of the reply's root element, or to the
        // end of the text if that tag is not found.
        const size_t fim = FPRetWS.find("</retConsSitNFe", ev);
        RetNFeDFe = std::string(kDeclaracaoUTF8) + "<NFeDFe><procNFe versao=\"" + versao + "\">" + conteudo +
                    "</procNFe><procEventoNFe versao=\"" + versao + "\">" +
                    FPRetWS.substr(ev, fim == std::string::npos ? std::string::npos : fim - ev) +
                    "</procEventoNFe></NFeDFe>";
    }
    auto& arq = FPConfiguracoesNFe->Arquivos();
    if (resultado && arq.Salvar && (!arq.SalvarApenasNFeProcessadas || nota->Processada())) {
        // The folder depends on the emission date or on today, as configured, and also on the
        // issuer and the model.
        const std::string pasta = rtl::IncludeTrailingPathDelimiter(
            arq.GetPathNFe(arq.EmissaoPathNFe ? nota->NFe().Ide.dEmi : rtl::Now(), nota->NFe().Emit.CNPJCPF,
                           nota->NFe().Ide.modelo));
        // Written only when there are events. It goes out even if the note's own XML is not to be
        // updated.
        if (!RetNFeDFe.empty()) FPOwnerNFe->Gravar(FNFeChave + "-NFeDFe.xml", RetNFeDFe, pasta);
        if (atualizar) SalvarNota(*nota);
    }
    return resultado;
}

std::string TNFeConsulta::MontarMensagemRetorno() {
    return "Versão Layout: " + versao + " \r\nIdentificador: " + FNFeChave + " \r\nAmbiente: " + Ambiente(TpAmb) +
           " \r\nVersão Aplicativo: " + verAplic + " \r\nStatus Código: " + std::to_string(cStat) +
           " \r\nStatus Descrição: " + XMotivo + " \r\nUF: " + CodigoParaUF(cUF) + " \r\nChave Acesso: " + FNFeChave +
           " \r\nRecebimento: " + DataHora(DhRecbto) + " \r\nProtocolo: " + Protocolo + " \r\nDigest Value: " +
           FprotNFe->digVal + " \r\n";
}

// ---- number voiding ----

TNFeInutilizacao::TNFeInutilizacao(TBrioNFe* AOwner) : TNFeWebService(AOwner) { TNFeInutilizacao::Clear(); }

// Year, series, number range and justification are kept, because they are the request that
// Inutiliza fills in before the exchange.
void TNFeInutilizacao::Clear() {
    TNFeWebService::Clear();
    Definir(stNFeInutilizacao, LayNfeInutilizacao, "ped-inu", "inu");
    xMotivo.clear();
    versao.clear();
    dhRecbto = 0;
    FXML_ProcInutNFe.clear();
    if (FPConfiguracoesNFe) {
        TpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
}

// Keeps the trimmed text if it has at least 15 characters, counted as characters and not as bytes:
// 14 letters, two of them accented, take 16 bytes and are still too few. A refused text does not
// replace the former one.
void TNFeInutilizacao::SetJustificativa(const std::string& valor) {
    const std::string texto = rtl::Trim(valor);
    if (texto.empty())
        GerarExcecao("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
    else if (ContarCaracteres(texto) < 15)
        GerarExcecao("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo "
                     "15 caracteres");
    else
        FJustificativa = texto;
}

void TNFeInutilizacao::DefinirURL() {
    auto& cfg = *FPConfiguracoesNFe;
    // There is no document to ask here, so the model comes from the request and must be 55 or 65.
    // State, environment and version come from the configuration.
    std::string modelo;
    if (Modelo == 55)
        modelo = "NFe";
    else if (Modelo == 65)
        modelo = "NFCe";
    else
        throw EBrioNFeException("Modelo Inválido: " + std::to_string(Modelo));
    LerServico(modelo, cfg.WebServices().UF(), cfg.WebServices().Ambiente(), VersaoDFToDbl(cfg.Geral().VersaoDF));
}

void TNFeInutilizacao::DefinirServicoEAction() {
    auto& g = FPConfiguracoesNFe->Geral();
    // State 29 differs here too, with the operation name added to the action. The model tested is
    // that of the request, not the configured one.
    if (FPConfiguracoesNFe->WebServices().UFCodigo() == 29 && Modelo == 55 && g.VersaoDF == ve310 &&
        g.FormaEmissao() == teNormal) {
        FPServico = GerarNameSpaceServico() + "NfeInutilizacao";
        FPSoapAction = FPServico + "/NfeInutilizacao";
    } else {
        FPServico = GerarNameSpaceServico() + "NfeInutilizacao2";
        FPSoapAction = FPServico;
    }
}

void TNFeInutilizacao::DefinirDadosMsg() {
    auto& cfg = *FPConfiguracoesNFe;
    TinutNFe inut;
    AjustarOpcoes(inut.Gerador().Opcoes());
    inut.tpAmb = cfg.WebServices().Ambiente();
    inut.cUF = cfg.WebServices().UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNFIni = NumeroInicial;
    inut.nNFFin = NumeroFinal;
    inut.xJust = FJustificativa;
    inut.Versao = FPVersaoServico;
    inut.GerarXML();
    AssinarMensagem(inut.Gerador().ArquivoFormatoXML, "inutNFe", "infInut",
                    "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
    // AssinarMensagem has left the signed text in FPDadosMsg. Its declaration has to go because
    // TratarResposta later places this text inside ProcInutNFe.
    FPDadosMsg = SemDeclaracao(FPDadosMsg);
    // Read only after GerarXML. The digits of this ID become the file prefix, so requests and
    // replies can be named properly only from here on.
    ID = inut.ID;
}

std::string TNFeInutilizacao::GerarPrefixoNomeArquivo() { return rtl::Trim(ExtrairDigitos(ID)); }

std::string TNFeInutilizacao::PastaInutilizacao() {
    auto& arq = FPConfiguracoesNFe->Arquivos();
    // The CNPJ is passed on only when folders are kept apart by company.
    return rtl::IncludeTrailingPathDelimiter(arq.GetPathInu(arq.SepararPorCNPJ ? CNPJ : std::string{}));
}

// Writes a second copy to the voiding folder, next to whatever the base class saves.
void TNFeInutilizacao::SalvarRequisicao() {
    TNFeWebService::SalvarRequisicao();
    if (FPConfiguracoesNFe->Geral().Salvar)
        FPOwnerNFe->Gravar(GerarPrefixoNomeArquivo() + "-ped-inu.xml", FPDadosMsg, PastaInutilizacao());
}

void TNFeInutilizacao::SalvarRetorno() {
    TNFeWebService::SalvarRetorno();
    if (FPConfiguracoesNFe->Geral().Salvar)
        FPOwnerNFe->Gravar(GerarPrefixoNomeArquivo() + "-inu.xml", FPRetWS, PastaInutilizacao());
}

bool TNFeInutilizacao::TratarResposta() {
    FPRetWS = CortarResposta({"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult"});
    TRetInutNFe r;
    r.Leitor().Arquivo = FPRetWS;
    r.LerXml();
    versao = r.versao;
    TpAmb = r.tpAmb;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    cUF = r.cUF;
    dhRecbto = r.dhRecbto;
    Protocolo = r.nProt;
    FPMsg = xMotivo;
    // Status 563 also gets the joined document and its file, yet the result below is true for 102
    // alone.
    if (cStat == 102 || cStat == 563) {
        // Puts the signed request, just as it was sent, and the reply under one root, so that the
        // pair can be kept as a single record.
        FXML_ProcInutNFe = std::string(kDeclaracaoUTF8) + "<ProcInutNFe versao=\"" + FPVersaoServico + "\" xmlns=\"" +
                           FPOwnerNFe->GetNameSpaceURI() + "\">" + FPDadosMsg + FPRetWS + "</ProcInutNFe>";
        NomeArquivo = PastaInutilizacao() + GerarPrefixoNomeArquivo() + "-procInutNFe.xml";
        if (FPConfiguracoesNFe->Arquivos().Salvar) FPOwnerNFe->Gravar(NomeArquivo, FXML_ProcInutNFe);
    }
    return cStat == 102;
}

std::string TNFeInutilizacao::MontarMensagemRetorno() {
    return "Versão Layout: " + versao + " \r\nAmbiente: " + Ambiente(TpAmb) + " \r\nVersão Aplicativo: " + verAplic +
           " \r\nStatus Código: " + std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo +
           " \r\nUF: " + CodigoParaUF(cUF) + " \r\nRecebimento: " + DataHora(dhRecbto) + " \r\n";
}

// ---- registry ----

TNFeConsultaCadastro::TNFeConsultaCadastro(TBrioNFe* AOwner) : TNFeWebService(AOwner) {
    TNFeConsultaCadastro::Clear();
}

TNFeConsultaCadastro::~TNFeConsultaCadastro() = default;

// State, IE, CNPJ and CPF stay, as they are the search terms; cUF goes to zero because it comes
// from the reply.
void TNFeConsultaCadastro::Clear() {
    TNFeWebService::Clear();
    Definir(stNFeCadastro, LayNfeCadastro, "ped-cad", "cad");
    versao.clear();
    verAplic.clear();
    cStat = 0;
    xMotivo.clear();
    DhCons = 0;
    cUF = 0;
    FRetConsCad = std::make_unique<TRetConsCad>();
}

// The query goes by one of three numbers, so a value given to any of the setters empties the other
// two: a CNPJ set after an IE leaves just the CNPJ. An empty value clears only its own field.
void TNFeConsultaCadastro::SetIE(const std::string& valor) {
    FIE = valor;
    if (!valor.empty()) FCNPJ.clear(), FCPF.clear();
}
void TNFeConsultaCadastro::SetCNPJ(const std::string& valor) {
    FCNPJ = valor;
    if (!valor.empty()) FIE.clear(), FCPF.clear();
}
void TNFeConsultaCadastro::SetCPF(const std::string& valor) {
    FCPF = valor;
    if (!valor.empty()) FIE.clear(), FCNPJ.clear();
}

void TNFeConsultaCadastro::DefinirURL() {
    auto& cfg = *FPConfiguracoesNFe;
    // An empty state is filled from the configuration and stays filled. The message and
    // GerarUFSoap rely on it, and a later query for another state has to set it again.
    if (UF.empty()) UF = cfg.WebServices().UF();
    LerServico(FPOwnerNFe->GetNomeModeloDFe(), UF, cfg.WebServices().Ambiente(), VersaoDFToDbl(cfg.Geral().VersaoDF));
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
    FPServico = GerarNameSpaceServico() + "CadConsultaCadastro2";
    FPSoapAction = FPServico;
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
    TConsCad c;
    c.UF = UF;
    c.IE = FIE;
    c.CNPJ = FCNPJ;
    c.CPF = FCPF;
    c.Versao = FPVersaoServico;
    AjustarOpcoes(c.Gerador().Opcoes());
    c.GerarXML();
    FPDadosMsg = c.Gerador().ArquivoFormatoXML;
}

std::string TNFeConsultaCadastro::GerarUFSoap() { return "<cUF>" + std::to_string(UFParaCodigo(UF)) + "</cUF>"; }

bool TNFeConsultaCadastro::TratarResposta() {
    FPRetWS = CortarResposta({"consultaCadastro2Result"});
    TRetConsCad& r = *FRetConsCad;
    r.Leitor().Arquivo = FPRetWS;
    r.LerXML();
    versao = r.versao;
    verAplic = r.verAplic;
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    DhCons = r.dhCons;
    cUF = r.cUF;
    FPMsg = xMotivo;
    // Both 111 and 112 count as an answer; any other status gives false, with the reason in FPMsg.
    return cStat == 111 || cStat == 112;
}

std::string TNFeConsultaCadastro::MontarMensagemRetorno() {
    return "Versão Layout: " + versao + " \r\nVersão Aplicativo: " + verAplic + " \r\nStatus Código: " +
           std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo + " \r\nUF: " + CodigoParaUF(cUF) +
           " \r\nConsulta: " + DataHora(DhCons) + " \r\n";
}

// ---- events ----

TNFeEnvEvento::TNFeEnvEvento(TBrioNFe* AOwner, TEventoNFe& AEvento) : TNFeWebService(AOwner), FEvento(AEvento) {
    TNFeEnvEvento::Clear();
}

TNFeEnvEvento::~TNFeEnvEvento() = default;

void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    Definir(stNFeEvento, LayNFeEvento, "ped-eve", "eve");
    cStat = 0;
    xMotivo.clear();
    FCNPJ.clear();
    if (FPConfiguracoesNFe) TpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

// Picks the authority for the batch by its first event, whose type, key, environment and author
// count for all. Events that go to different authorities therefore cannot share a batch.
void TNFeEnvEvento::DefinirURL() {
    auto& cfg = *FPConfiguracoesNFe;
    FPLayout = LayNFeEvento;
    if (FEvento.Evento().Count() == 0) throw EBrioNFeException("Nenhum evento informado");
    const TInfEvento& ev = FEvento.Evento()[0].InfEvento;
    FCNPJ = ev.CNPJ;
    TpAmb = ev.tpAmb;
    const std::string chave = ExtrairDigitos(ev.chNFe);
    const TpcnModeloDF modelo = ModeloDaChave(chave);
    std::string uf = UFDoServico(cfg.Geral().FormaEmissao(), CodigoParaUF(rtl::StrToIntDef(chave.substr(0, 2), 0)));
    // Corrections, cancellations and extension requests stay with the authority of the document.
    // Types not listed go to the national service, "AN", under a layout of its own.
    switch (ev.tpEvento) {
        case teCCe:
        case teCancelamento:
        case tePedProrrog1:
        case tePedProrrog2:
        case teCanPedProrrog1:
        case teCanPedProrrog2: break;
        case teEPECNFe:
            // This early registration stays with the state only for code 35 with NFC-e configured,
            // using a separate layout. In all other cases it falls through to the national
            // service.
            if (cfg.WebServices().UFCodigo() == 35 && cfg.Geral().ModeloDF == moNFCe) {
                FPLayout = LayNFCeEPEC;
                break;
            }
            [[fallthrough]];
        default:
            FPLayout = LayNFeEventoAN;
            uf = "AN";
    }
    LerServico(ModeloDFToPrefixo(modelo), uf, TpAmb, VersaoDFToDbl(cfg.Geral().VersaoDF));
}

void TNFeEnvEvento::DefinirServicoEAction() {
    FPServico = GerarNameSpaceServico() + "RecepcaoEvento";
    FPSoapAction = FPServico;
}

// Copies the events into a batch of its own, generates it unsigned, then signs the events one at a
// time and puts the batch together again. Signing singly is needed because each event carries its
// own signature. FPDadosMsg serves as the signer's output along the way and holds the finished
// message only at the end.
void TNFeEnvEvento::DefinirDadosMsg() {
    TEventoNFe lote;
    lote.idLote = idLote;
    for (int i = 0; i < FEvento.Evento().Count(); ++i) {
        const TInfEvento& o = FEvento.Evento()[i].InfEvento;
        TInfEvento& d = lote.Evento().Add().InfEvento;
        // Every event gets the environment of the first one, which also chose the address.
        d.tpAmb = TpAmb;
        d.CNPJ = o.CNPJ;
        d.SetcOrgao(o.cOrgao());
        d.chNFe = o.chNFe;
        d.dhEvento = o.dhEvento;
        d.tpEvento = o.tpEvento;
        d.nSeqEvento = o.nSeqEvento;
        const TDetEvento& a = o.detEvento;
        TDetEvento& b = d.detEvento;
        // Copies just the details that belong to the type of event; types without details of their
        // own end in the default.
        switch (o.tpEvento) {
            case teCCe:
                b.xCorrecao = a.xCorrecao;
                b.SetxCondUso(a.xCondUso());
                break;
            case teCancelamento:
                b.nProt = a.nProt;
                b.xJust = a.xJust;
                break;
            case teManifDestOperNaoRealizada: b.xJust = a.xJust; break;
            case teEPECNFe:
                b.cOrgaoAutor = a.cOrgaoAutor;
                b.tpAutor = a.tpAutor;
                b.verAplic = a.verAplic;
                b.dhEmi = a.dhEmi;
                b.tpNF = a.tpNF;
                b.IE = a.IE;
                b.dest = a.dest;
                b.vNF = a.vNF;
                b.vICMS = a.vICMS;
                b.vST = a.vST;
                break;
            case tePedProrrog1:
            case tePedProrrog2:
                b.nProt = a.nProt;
                b.itemPedido = a.itemPedido;
                break;
            case teCanPedProrrog1:
            case teCanPedProrrog2:
                b.idPedidoCancelado = a.idPedidoCancelado;
                b.nProt = a.nProt;
                break;
            default: break;
        }
    }
    lote.Versao = FPVersaoServico;
    AjustarOpcoes(lote.Gerador().Opcoes());
    lote.GerarXML();
    const std::string xml = lote.Gerador().ArquivoFormatoXML;
    // Everything before the first event is the head of the batch, which goes back in front once
    // the events are signed. The space in the search text asks for an opening tag with attributes.
    const size_t primeiro = xml.find("<evento ");
    const std::string cabeca = xml.substr(0, primeiro);
    std::string eventos = primeiro == std::string::npos ? std::string{} : xml.substr(primeiro);
    std::string assinados;
    for (size_t fim; (fim = eventos.find("</evento>")) != std::string::npos;) {
        // The 9 is the length of the closing tag. Each event is removed as it is taken, which ends
        // the loop. What remains is the end of the batch, which is dropped here and written again
        // below.
        const std::string um = eventos.substr(0, fim + 9);
        eventos.erase(0, fim + 9);
        AssinarMensagem(um, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
        // The next round overwrites FPDadosMsg, so the signed event is copied now.
        std::string assinado = FPDadosMsg;
        const size_t decl = assinado.find("<?xml version=\"1.0\"?>");
        // Removes a declaration of exactly 21 characters added in signing, which would be invalid
        // in the middle of the batch.
        if (decl != std::string::npos) assinado.erase(decl, 21);
        assinados += assinado;
    }
    // A declaration still in front has to remain the first thing in the message, so the head goes
    // in after it.
    const size_t q = assinados.find("?>");
    if (q != std::string::npos)
        FPDadosMsg = assinados.substr(0, q + 2) + cabeca + assinados.substr(q + 2) + "</envEvento>";
    else
        FPDadosMsg = cabeca + assinados + "</envEvento>";
    // Emptied so that text found here after the check can only be its error message.
    FPMsg.clear();
    // without a schema file the check itself stops the exchange with its message
    const std::string schema = FPOwnerNFe->GerarNomeArqSchema(FPLayout, TextoParaVersao(FPVersaoServico));
    std::string erro;
    if (!FPOwnerNFe->SSL().Validar(FPDadosMsg, schema, erro)) FPMsg = erro;
    // The ids are generated in the copy. They go back to the caller's events because
    // TratarResposta names the files by them.
    for (int i = 0; i < FEvento.Evento().Count() && i < lote.Evento().Count(); ++i)
        FEvento.Evento()[i].InfEvento.id = lote.Evento()[i].InfEvento.id;
}

std::string TNFeEnvEvento::PastaEvento(const std::string& cnpj) {
    // The folder follows the type of the first event; an empty list is treated as a cancellation.
    const TpcnTpEvento tipo =
        FEvento.Evento().Count() > 0 ? FEvento.Evento()[0].InfEvento.tpEvento : teCancelamento;
    return rtl::IncludeTrailingPathDelimiter(FPConfiguracoesNFe->Arquivos().GetPathEvento(tipo, cnpj));
}

// Files go to the folder of the event type and of the CNPJ taken in DefinirURL. Message and SOAP
// envelope are controlled by two separate options, so either can be saved without the other. An
// empty ending saves nothing.
void TNFeEnvEvento::Salvar(const std::string& ArqMsg, const std::string& Msg, const std::string& Soap) {
    if (ArqMsg.empty()) return;
    const std::string prefixo = GerarPrefixoNomeArquivo() + "-" + ArqMsg;
    if (FPConfiguracoesNFe->Geral().Salvar) FPOwnerNFe->Gravar(prefixo + ".xml", Msg, PastaEvento(FCNPJ));
    if (FPConfiguracoesNFe->WebServices().Salvar) FPOwnerNFe->Gravar(prefixo + "-soap.xml", Soap, PastaEvento(FCNPJ));
}

void TNFeEnvEvento::SalvarRequisicao() { Salvar(FPArqEnv, FPDadosMsg, FPEnvelopeSoap); }
void TNFeEnvEvento::SalvarRetorno() { Salvar(FPArqResp, FPRetWS, FPRetornoWS); }

bool TNFeEnvEvento::TratarResposta() {
    FEvento.idLote = idLote;
    FPRetWS = CortarResposta({"nfeRecepcaoEventoResult"});
    TRetEventoNFe& r = *FEventoRetorno;
    r.Leitor().Arquivo = FPRetWS;
    r.LerXml();
    cStat = r.cStat;
    xMotivo = r.xMotivo;
    FPMsg = xMotivo;
    TpAmb = r.tpAmb;
    // Without status 128 for the batch there are no results for single events, and the caller's
    // events stay as they were.
    if (cStat != 128) return false;
    const std::string V = FPOwnerNFe->LerVersaoDeParams(LayNFeEvento);
    for (int i = 0; i < FEvento.Evento().Count(); ++i) {
        TInfEventoCollectionItem& item = FEvento.Evento()[i];
        for (int j = 0; j < r.retEvento.Count(); ++j) {
            TRetInfEvento& ret = r.retEvento[j].RetInfEvento;
            if (ret.chNFe != item.InfEvento.chNFe) continue;
            item.RetInfEvento.tpAmb = ret.tpAmb;
            item.RetInfEvento.nProt = ret.nProt;
            item.RetInfEvento.dhRegEvento = ret.dhRegEvento;
            item.RetInfEvento.cStat = ret.cStat;
            item.RetInfEvento.xMotivo = ret.xMotivo;
            std::string texto;
            // Only these statuses yield a joined proof document. For others the result fields are
            // filled and the XML stays empty.
            if (ret.cStat == 135 || ret.cStat == 136 || ret.cStat == 155) {
                // Builds the proof from pieces of the request and the reply. Elemento counts from
                // 1, hence i + 1 and j + 1. This relies on DefinirDadosMsg keeping the events in
                // the order of FEvento; otherwise an event would be given the signature of
                // another.
                texto = "<procEventoNFe versao=\"" + V + "\" xmlns=\"" + FPOwnerNFe->GetNameSpaceURI() + "\">" +
                        "<evento versao=\"" + V + "\">" + Elemento(FPDadosMsg, "infEvento", i + 1) +
                        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" +
                        Elemento(FPDadosMsg, "SignedInfo", i + 1) + Elemento(FPDadosMsg, "SignatureValue", i + 1) +
                        Elemento(FPDadosMsg, "KeyInfo", i + 1) + "</Signature></evento><retEvento versao=\"" + V +
                        "\">" + Elemento(FPRetWS, "infEvento", j + 1) + "</retEvento></procEventoNFe>";
                if (FPConfiguracoesNFe->Arquivos().Salvar) {
                    const std::string nome = PastaEvento(item.InfEvento.CNPJ) + ExtrairDigitos(item.InfEvento.id) +
                                             "-procEventoNFe.xml";
                    FPOwnerNFe->Gravar(nome, texto);
                    ret.NomeArquivo = nome;
                    item.RetInfEvento.NomeArquivo = nome;
                }
                // Done after saving, so the file keeps its entities while the XML held in memory
                // has plain characters.
                texto = DecodificarEntidadesXML(texto);
            }
            ret.XML = texto;
            item.RetInfEvento.XML = texto;
            break;
        }
    }
    // Says only that the batch was processed. Single events may still be refused, so the cStat of
    // each one has to be checked.
    return true;
}

std::string TNFeEnvEvento::MontarMensagemRetorno() {
    TRetEventoNFe& r = *FEventoRetorno;
    std::string s = "Versão Layout: " + r.versao + " \r\nAmbiente: " + Ambiente(r.tpAmb) + " \r\nVersão Aplicativo: " +
                    r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " +
                    r.xMotivo + " \r\n";
    // Shows the time of the first event only, and leaves the line out when the reply has none.
    if (r.retEvento.Count() > 0) s += "Recebimento: " + DataHora(r.retEvento[0].RetInfEvento.dhRegEvento) + " \r\n";
    return s;
}

// ---- the set ----

TWebServices::TWebServices(TBrioNFe* AOwner)
    : FBrioNFe(AOwner),
      FStatusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      FEnviar(std::make_unique<TNFeRecepcao>(AOwner, AOwner->NotasFiscais())),
      FRetorno(std::make_unique<TNFeRetRecepcao>(AOwner, AOwner->NotasFiscais())),
      FRecibo(std::make_unique<TNFeRecibo>(AOwner, AOwner->NotasFiscais())),
      FConsulta(std::make_unique<TNFeConsulta>(AOwner, AOwner->NotasFiscais())),
      FInutilizacao(std::make_unique<TNFeInutilizacao>(AOwner)),
      FConsultaCadastro(std::make_unique<TNFeConsultaCadastro>(AOwner)),
      FEnvEvento(std::make_unique<TNFeEnvEvento>(AOwner, AOwner->EventoNFe())),
      FConsNFeDest(std::make_unique<TNFeConsNFeDest>(AOwner)),
      // the component's download request, which outlives the services
      FDownloadNFe(std::make_unique<TNFeDownloadNFe>(AOwner, AOwner->DownloadNFe().Download())),
      FAdministrarCSCNFCe(std::make_unique<TAdministrarCSCNFCe>(AOwner)),
      FDistribuicaoDFe(std::make_unique<TDistribuicaoDFe>(AOwner)),
      FEnvioWebService(std::make_unique<TNFeEnvioWebService>(AOwner)) {}

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(int ALote, bool ASincrono) { return Envia(std::to_string(ALote), ASincrono); }

// Sends the batch and, if asynchronous, goes on to fetch its result. True is the only value
// returned; failures are reported through GerarException with the message of the service that
// failed.
bool TWebServices::Envia(const std::string& ALote, bool ASincrono) {
    FEnviar->SetLote(ALote);
    FEnviar->Sincrono = ASincrono;
    if (!FEnviar->Executar()) FBrioNFe->GerarException(FEnviar->Msg());
    // A synchronous reply has already brought the protocol, so there is no receipt to ask about.
    if (ASincrono) return true;
    // The receipt number exists only after the first exchange, so it is handed over between the
    // two.
    FRetorno->SetRecibo(FEnviar->Recibo());
    if (!FRetorno->Executar()) FBrioNFe->GerarException(FRetorno->Msg());
    return true;
}

void TWebServices::Inutiliza(const std::string& CNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                             int Serie, int NumeroInicial, int NumeroFinal) {
    // A CNPJ with punctuation is accepted, as only its digits are checked and used. The check
    // comes before the service's fields are touched.
    const std::string digitos = ExtrairDigitos(CNPJ);
    if (!CNPJValido(digitos)) throw EBrioNFeException("CNPJ: " + digitos + ", inválido.");
    FInutilizacao->CNPJ = digitos;
    FInutilizacao->Modelo = Modelo;
    FInutilizacao->Serie = Serie;
    FInutilizacao->Ano = Ano;
    FInutilizacao->NumeroInicial = NumeroInicial;
    FInutilizacao->NumeroFinal = NumeroFinal;
    // Goes through the setter, which applies the minimum length before anything is sent.
    FInutilizacao->SetJustificativa(AJustificativa);
    if (!FInutilizacao->Executar()) FBrioNFe->GerarException(FInutilizacao->Msg());
}

}  // namespace nfe
