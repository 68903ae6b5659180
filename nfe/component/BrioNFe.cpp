/*
 * Joins the configuration, the loaded documents, their XML and signature, and the sending of
 * events. A NotaFiscal either builds its XML from the TNFe object in Gerar or fills that object
 * from a text in LerXML; both pass through SetXMLOriginal, which keeps the plain and the signed
 * text in step. Documents reach the settings, the certificate and the service addresses through
 * FOwner, so the component must outlive them. EnviarEvento completes each event from the loaded
 * documents before the web service object sends the lot.
 */
#include "nfe/component/BrioNFe.h"

#include <cctype>
#include <mutex>

#include "dfe/pcnAuxiliar.h"
#include "dfe/pcnLeitor.h"
#include "nfe/messages/pcnDownloadNFe.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "nfe/messages/pcnInutNFe.h"
#include "nfe/messages/pcnRetDistDFeInt.h"
#include "nfe/messages/pcnRetDownloadNFe.h"
#include "nfe/services/NFePaginasConsulta.h"
#include "nfe/services/NFeWebServices.h"
#include "nfe/xml/pcnNFeR.h"
#include "nfe/xml/pcnNFeW.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace nfe {

// The services table, embedded at build time.
extern const unsigned char kBrioNFeServicos[];
extern const unsigned long kBrioNFeServicosTamanho;

using namespace dfe;

namespace {
const char* const kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Looks at the first 50 characters, where the XML declaration stands, and ignores letter case. The
// search expects double quotes, so a declaration written with single quotes counts as not UTF-8
// and SetXMLOriginal replaces it.
bool EmUTF8(const std::string& texto) {
    return rtl::LowerCase(texto.substr(0, 50)).find("encoding=\"utf-8\"") != std::string::npos;
}
}  // namespace

void RegistrarServicosNFe() {
    // However many components are built, on whatever threads, the table is registered once. If the
    // registration throws, the flag stays unset and the next call tries again.
    static std::once_flag feito;
    std::call_once(feito, [] {
        RegistrarRecurso("BrioNFeServicos", std::string(reinterpret_cast<const char*>(kBrioNFeServicos),
                                                        kBrioNFeServicosTamanho));
    });
}

// The contingency authorizers are looked up under their own names in place of the state: teSVCAN
// with "SP" gives "SVC-AN", while the other forms of emission keep "SP".
std::string UFDoServico(TpcnTipoEmissao forma, const std::string& uf) {
    if (forma == teSVCAN) return "SVC-AN";
    if (forma == teSVCRS) return "SVC-RS";
    return uf;
}

// ---- configuration ----

void TGeralConfNFe::Assign(const TGeralConf& De) {
    TGeralConf::Assign(De);
    // The added settings are copied only from another TGeralConfNFe; with any other source they
    // keep their present values.
    if (auto* d = dynamic_cast<const TGeralConfNFe*>(&De)) {
        ModeloDF = d->ModeloDF;
        VersaoDF = d->VersaoDF;
        AtualizarXMLCancelado = d->AtualizarXMLCancelado;
        IncluirQRCodeXMLNFCe = d->IncluirQRCodeXMLNFCe;
        FIdCSC = d->FIdCSC;
        FCSC = d->FCSC;
    }
}

void TArquivosConfNFe::Assign(TArquivosConf& De) {
    TArquivosConf::Assign(De);
    if (auto* d = dynamic_cast<TArquivosConfNFe*>(&De)) {
        SalvarApenasNFeProcessadas = d->SalvarApenasNFeProcessadas;
        EmissaoPathNFe = d->EmissaoPathNFe;
        PathNFe = d->PathNFe;
        PathInu = d->PathInu;
        PathEvento = d->PathEvento;
        SalvarEvento = d->SalvarEvento;
        DownloadNFe.Assign(d->DownloadNFe);
    }
}

std::string TArquivosConfNFe::GetPathNFe(rtl::TDateTime Data, const std::string& CNPJ, int Modelo) {
    // A model other than 55 or 65 gives an empty literal.
    const std::string literal = Modelo == 55 ? "NFe" : Modelo == 65 ? "NFCe" : "";
    return GetPath(PathNFe, literal, CNPJ, Data);
}

std::string TArquivosConfNFe::GetPathInu(const std::string& CNPJ) { return GetPath(PathInu, "Inu", CNPJ, 0); }

std::string TArquivosConfNFe::GetPathEvento(TpcnTpEvento tipoEvento, const std::string& CNPJ, rtl::TDateTime Data) {
    std::string dir = GetPath(PathEvento, "Evento", CNPJ, Data);
    // The folder of the event type is one level below what GetPath returned, so it is created
    // here; a failure throws before a caller tries to write into it.
    if (AdicionarLiteral) {
        dir = rtl::IncludeTrailingPathDelimiter(dir) + TpEventoToNomePasta(tipoEvento);
        if (!rtl::DirectoryExists(dir) && !rtl::ForceDirectories(dir))
            throw rtl::EInOutError("Não foi possível criar a pasta: " + dir);
    }
    return dir;
}

std::string TArquivosConfNFe::GetPathDownload(const std::string& xNome, const std::string& CNPJ, rtl::TDateTime Data) {
    // The default is stored, not just used: later calls keep this folder even if PathSalvar would
    // by then return another.
    if (DownloadNFe.PathDownload.empty()) DownloadNFe.PathDownload = PathSalvar();
    std::string dir = DownloadNFe.PathDownload;
    if (DownloadNFe.SepararPorNome) {
        // Accents go first, so that the letters survive the filter; then only letters, digits,
        // spaces, hyphens and underscores stay. "Posto São João/2" becomes "Posto Sao Joao2". A
        // name with nothing left adds no folder level.
        std::string nome;
        for (char c : rtl::RemoveAccents(xNome))
            if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_') nome += c;
        nome = rtl::Trim(nome);
        if (!nome.empty()) dir = rtl::IncludeTrailingPathDelimiter(dir) + nome;
    }
    return GetPath(dir, "Down", CNPJ, Data);
}

TConfiguracoesNFe::TConfiguracoesNFe(TBrioNFe* AOwner) : TConfiguracoes(AOwner) {}

void TConfiguracoesNFe::CriarGeralConf() { FPGeral = std::make_unique<TGeralConfNFe>(this); }
void TConfiguracoesNFe::CriarWebServicesConf() {
    FPWebServices = std::make_unique<TWebServicesConf>(this);
    // Must be the same name under which RegistrarServicosNFe registers the table.
    FPWebServices->ResourceName = "BrioNFeServicos";
}
void TConfiguracoesNFe::CriarArquivosConf() { FPArquivos = std::make_unique<TArquivosConfNFe>(this); }

// ---- documents ----

NotaFiscal::~NotaFiscal() = default;

// The settings are copied at this moment; changing the configuration later does not alter the Ide
// fields of documents already added.
NotaFiscal::NotaFiscal(TBrioNFe* AOwner) : FOwner(AOwner), FNFe(std::make_unique<TNFe>()) {
    // The defaults of a new document come from the component.
    auto& cfg = FOwner->Configuracoes();
    TNFe& n = *FNFe;
    n.Ide.modelo = cfg.Geral().ModeloDFCodigo();
    n.infNFe.SetVersao(VersaoDFToDbl(cfg.Geral().VersaoDF));
    n.Ide.tpNF = tnSaida;
    n.Ide.indPag = ipVista;
    n.Ide.verProc = "BrioNFe";
    n.Ide.tpAmb = cfg.WebServices().Ambiente();
    n.Ide.tpEmis = cfg.Geral().FormaEmissao();
    // Without a DANFE attached, the print type keeps the value that TNFe itself starts with.
    if (FOwner->DANFE()) n.Ide.tpImp = FOwner->DANFE()->TipoDANFE;
    n.Emit.EnderEmit.xPais = "BRASIL";
    n.Emit.EnderEmit.cPais = 1058;
    n.Emit.EnderEmit.nro = "SEM NUMERO";
    n.Dest.EnderDest.xPais = "BRASIL";
    n.Dest.EnderDest.cPais = 1058;
}
// Every new XML text enters here. The signed text becomes a copy of it when it holds a signature
// tag and is emptied otherwise, so a signed text from an earlier state does not linger beside a
// newer unsigned one.
void NotaFiscal::SetXMLOriginal(std::string texto) {
    // Only the declaration is exchanged or added; the body's bytes are not converted, so the
    // caller has to pass text that is already UTF-8.
    if (!EmUTF8(texto)) {
        std::string_view corpo = texto;
        if (rtl::StartsText("<?xml", corpo)) {
            const size_t fim = corpo.find("?>");
            if (fim != std::string_view::npos) corpo.remove_prefix(fim + 2);
        }
        // corpo is a view into texto, so the new string is built completely before the assignment
        // replaces the old contents.
        texto = std::string(kDeclaracaoUTF8).append(corpo);
    }
    FXMLOriginal = std::move(texto);
    if (rtl::ContainsText(FXMLOriginal, "<signature"))
        FXMLAssinado = FXMLOriginal;
    else
        FXMLAssinado.clear();
}

// An unsigned document is signed on request, so a mere read can generate XML, use the certificate,
// write a file and throw. A signed text already held is returned as it is.
const std::string& NotaFiscal::XMLAssinado() {
    if (FXMLAssinado.empty()) Assinar();
    return FXMLAssinado;
}

bool NotaFiscal::Confirmada() const { return FOwner->CstatConfirmada(FNFe->procNFe.cStat); }
bool NotaFiscal::Processada() const { return FOwner->CstatProcessado(FNFe->procNFe.cStat); }
bool NotaFiscal::Cancelada() const { return FOwner->CstatCancelada(FNFe->procNFe.cStat); }
// The ID carries letters before the access key; keeping the digits gives the key alone.
std::string NotaFiscal::NumID() const { return ExtrairDigitos(FNFe->infNFe.ID); }

std::string NotaFiscal::GerarXML() { return Gerar(false, nullptr); }

std::string NotaFiscal::GerarTXT() {
    std::string txt;
    Gerar(true, &txt);
    return txt;
}

const std::string& NotaFiscal::Gerar(bool comTXT, std::string* txt) {
    // Generation can change the ID, so the old one is kept to tell whether the file name still
    // fits.
    const std::string idAntes = FNFe->infNFe.ID;
    TNFeW w(*FNFe);
    auto& cfg = FOwner->Configuracoes();
    w.Gerador().Opcoes().FormatoAlerta = cfg.Geral().FormatoAlerta();
    w.Gerador().Opcoes().RetirarAcentos = cfg.Geral().RetirarAcentos;
    w.Gerador().Opcoes().RetirarEspacos = cfg.Geral().RetirarEspacos;
    TimeZoneConf().Assign(cfg.WebServices().TimeZoneConf());
    w.Opcoes().GerarTXTSimultaneamente = comTXT;
    w.GerarXml();
    // The text is moved out of the generator, so from here on it has to be read from FXMLOriginal.
    SetXMLOriginal(std::move(w.Gerador().ArquivoFormatoXML));
    if (txt) *txt = w.Gerador().ArquivoFormatoTXT;
    // A document that already has a file name gets a new one in the same folder when its ID
    // changed. One without a name stays without.
    if (!NomeArq.empty() && FNFe->infNFe.ID != idAntes)
        NomeArq = CalcularNomeArquivoCompleto({}, rtl::ExtractFilePath(NomeArq));
    FAlertas = w.Gerador().ListaDeAlertas().Text();
    return FXMLOriginal;
}

void NotaFiscal::Assinar() {
    // This check and the CSC check come before the XML is generated, so a refusal by exception
    // leaves the document's texts as they were.
    FOwner->SSL().ValidarCNPJCertificado(FNFe->Emit.CNPJCPF);
    auto& cfg = FOwner->Configuracoes();
    if (FNFe->Ide.modelo == 65 && cfg.Geral().IncluirQRCodeXMLNFCe && rtl::Trim(cfg.Geral().CSC()).empty())
        throw EBrioNFeException("CSC (Código de Segurança do Contribuinte) não informado: a NFC-e não pode ser "
                                "assinada sem o CSC e o seu Id (IdCSC) fornecidos pela SEFAZ.");
    // Generated again even when a text exists, so that the signature covers the present contents
    // of FNFe.
    Gerar(false, nullptr);
    SetXMLOriginal(FOwner->SSL().Assinar(FXMLOriginal, "NFe", "infNFe"));
    // The signed text, also when it does not say so.
    if (FXMLAssinado.empty()) FXMLAssinado = FXMLOriginal;
    // A reference to the member, not a copy: it must not be relied on after GerarXML below changes
    // FXMLAssinado.
    const std::string& assinado = FXMLAssinado;
    // The search text is 15 characters long, its opening quote included, so the value starts at
    // uri + 15 and runs up to the next quote.
    const size_t uri = rtl::FindBytes(assinado, "Reference URI=\"");
    if (uri != std::string::npos) {
        const size_t fim = assinado.find('"', uri + 15);
        FNFe->signature.URI = assinado.substr(uri + 15, fim - uri - 15);
    }
    // Read back into the object because the QR code needs the digest and the second generation
    // writes the signature from these fields.
    FNFe->signature.DigestValue = ExtrairConteudoEntre(assinado, "<DigestValue>", "</DigestValue>");
    FNFe->signature.SignatureValue = ExtrairConteudoEntre(assinado, "<SignatureValue>", "</SignatureValue>");
    FNFe->signature.X509Certificate = ExtrairConteudoEntre(assinado, "<X509Certificate>", "</X509Certificate>");
    if (FNFe->Ide.modelo == 65 && cfg.Geral().IncluirQRCodeXMLNFCe) {
        // infNFeSupl lies outside the signed infNFe: written again with the signature read back.
        TNFe& n = *FNFe;
        // A foreign buyer's id goes before the CNPJ or CPF; with both empty the QR code address is
        // built with an empty buyer.
        const std::string destinatario = rtl::Trim(n.Dest.idEstrangeiro.empty() ? n.Dest.CNPJCPF : n.Dest.idEstrangeiro);
        n.infNFeSupl.qrCode = FOwner->GetURLQRCode(n.Ide.cUF, n.Ide.tpAmb, NumID(), destinatario, n.Ide.dEmi,
                                                   n.Total.ICMSTot.vNF, n.Total.ICMSTot.vICMS, n.signature.DigestValue);
        // An address already filled in is kept; layouts below 4.00 do not get the field here.
        if (n.infNFe.Versao() >= 4.00 && n.infNFeSupl.urlChave.empty()) {
            // The 4.00 layout takes the page of the authorities' list (85 characters at most); the
            // services table's page, which the receipt prints, where the list has none.
            n.infNFeSupl.urlChave = PaginaConsultaChaveNFCe(CodigoParaUF(n.Ide.cUF), n.Ide.tpAmb);
            if (n.infNFeSupl.urlChave.empty())
                n.infNFeSupl.urlChave = FOwner->GetURLConsultaNFCe(n.Ide.cUF, n.Ide.tpAmb);
        }
        // This second pass must write infNFe exactly as it was signed, or the digest would no
        // longer match it.
        GerarXML();
        FXMLAssinado = FXMLOriginal;
    }
    auto& arq = cfg.Arquivos();
    // With SalvarApenasNFeProcessadas on, signing writes no file. A name worked out here serves
    // this one write and is not stored in NomeArq.
    if (arq.Salvar && !arq.SalvarApenasNFeProcessadas)
        FOwner->Gravar(NomeArq.empty() ? CalcularNomeArquivoCompleto() : NomeArq, FXMLAssinado);
}

// The reader works on the text as SetXMLOriginal left it, so that call comes first. When the
// reader returns false, FXMLOriginal already holds the new text.
bool NotaFiscal::LerXML(const std::string& AXML) {
    SetXMLOriginal(AXML);
    // The tags are searched in the text as it stands and each value decoded once by the reader:
    // an escaped "&lt;det" in a description stays text.
    TNFeR r(*FNFe);
    r.Leitor().Arquivo = FXMLOriginal;
    return r.LerXml();
}

// A name that brings its own folder wins and PathArquivo is ignored. An empty name becomes the
// key's digits plus "-nfe.xml" and throws when the ID has no digits. An empty folder is taken from
// the configuration, by the emission date or by today's date, as EmissaoPathNFe says.
std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
    if (NomeArquivo.empty()) {
        if (NumID().empty()) throw EBrioNFeException("ID Inválido. Impossível Salvar XML");
        NomeArquivo = NumID() + "-nfe.xml";
    }
    if (!rtl::ExtractFilePath(NomeArquivo).empty()) return NomeArquivo;
    auto& arq = FOwner->Configuracoes().Arquivos();
    if (rtl::Trim(PathArquivo).empty())
        PathArquivo = arq.GetPathNFe(arq.EmissaoPathNFe ? FNFe->Ide.dEmi : rtl::Now(), FNFe->Emit.CNPJCPF,
                                     FNFe->Ide.modelo);
    return rtl::IncludeTrailingPathDelimiter(rtl::Trim(PathArquivo)) + NomeArquivo;
}

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo) {
    // A text already held is written as it stands; changes made to the TNFe object since then are
    // not generated again.
    if (FXMLOriginal.empty()) GerarXML();
    // The name is kept, so a later Assinar writes the signed text over the same file.
    NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return FOwner->Gravar(NomeArq, FXMLOriginal);
}

NotaFiscal& TNotasFiscais::Add() {
    Item& i = FItems.Add();
    i.p = std::make_unique<NotaFiscal>(FOwner);
    return *i.p;
}

NotaFiscal* TNotasFiscais::PorChave(const std::string& chave) {
    // Only digits are compared, so a key with blanks or the letter prefix is found too. A key
    // without digits would match the first document that has no ID yet, which is why EnviarEvento
    // handles the empty key itself. The pointer returned belongs to the list.
    const std::string digitos = ExtrairDigitos(chave);
    for (int i = 0; i < Count(); ++i)
        if (Items(i).NumID() == digitos) return &Items(i);
    return nullptr;
}

// ---- component ----

TBrioNFe::TBrioNFe()
    : FNotasFiscais(std::make_unique<TNotasFiscais>(this)), FEventoNFe(std::make_unique<TEventoNFe>()),
      FInutNFe(std::make_unique<TinutNFe>()), FDownloadNFe(std::make_unique<TDownload>()),
      FRetDistDFeInt(std::make_unique<distdfe::TRetDistDFeInt>()),
      FRetDownloadNFe(std::make_unique<TRetDownloadNFe>()) {
    RegistrarServicosNFe();
}

TBrioNFe::~TBrioNFe() {
    // The DANFE may outlive this component, so its back pointer is cleared, but only while it
    // still points here and not to another component.
    if (FDANFE && FDANFE->BrioNFe == this) FDANFE->BrioNFe = nullptr;
}

std::unique_ptr<TConfiguracoes> TBrioNFe::CriarConfiguracoes() { return std::make_unique<TConfiguracoesNFe>(this); }

TWebServices& TBrioNFe::WebServices() {
    if (!FWebServices) FWebServices = std::make_unique<TWebServices>(this);
    return *FWebServices;
}

void TBrioNFe::SetStatus(TStatusBrioNFe stNewStatus) {
    if (FStatus == stNewStatus) return;
    // Stored before the event fires, so the handler already finds the new status; setting the same
    // status again fires nothing.
    FStatus = stNewStatus;
    if (OnStatusChange) OnStatusChange(this);
}

std::string TBrioNFe::GetNomeModeloDFe() { return ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF); }
std::string TBrioNFe::GetNameSpaceURI() { return "http://www.portalfiscal.inf.br/nfe"; }

std::string TBrioNFe::NomeServicoToNomeSchema(const std::string& NomeServico) {
    bool ok = false;
    const TLayOut lay = ServicoToLayOut(ok, NomeServico);
    // An unknown service name gives an empty string, not an exception.
    return ok ? SchemaNFeToStr(LayOutToSchema(lay)) : std::string{};
}

void TBrioNFe::LerServicoDeParams(TLayOut LayOutServico, double& Versao, std::string& URL) {
    auto& cfg = Configuracoes();
    // Both outputs are set before the lookup, so what the caller had in them has no effect: the
    // version starts as the configured one and the address empty.
    Versao = VersaoDFToDbl(cfg.Geral().VersaoDF);
    URL.clear();
    TBrioDFe::LerServicoDeParams(GetNomeModeloDFe(), UFDoServico(cfg.Geral().FormaEmissao(), cfg.WebServices().UF()),
                                 cfg.WebServices().Ambiente(), LayOutToServico(LayOutServico), Versao, URL);
}

std::string TBrioNFe::LerVersaoDeParams(TLayOut LayOutServico) {
    double versao = 0;
    std::string url;
    LerServicoDeParams(LayOutServico, versao, url);
    return VersaoParaTexto(versao);
}

std::string TBrioNFe::GerarNomeArqSchema(TLayOut layOut, double VersaoServico) {
    const std::string nome = SchemaNFeToStr(LayOutToSchema(layOut));
    if (nome.empty()) return {};
    // The search works on a copy, so the caller's version stays as passed.
    double v = VersaoServico;
    std::string arq;
    AchaArquivoSchema(nome, v, arq);
    return arq;
}

// Takes 1 to 20 events. Each is completed in place, so the values filled in here stay in the
// caller's events after sending.
bool TBrioNFe::EnviarEvento(int idLote) {
    auto& eventos = FEventoNFe->Evento();
    if (eventos.Count() == 0) GerarException("Nenhum Evento adicionado ao Lote");
    if (eventos.Count() > 20)
        GerarException("Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                       std::to_string(eventos.Count()));
    TWebServices& ws = WebServices();
    ws.EnvEvento().idLote = idLote;
    for (int i = 0; i < eventos.Count(); ++i) {
        TInfEvento& ev = eventos[i].InfEvento;
        // Zero means the caller gave no sequence number, and the event goes as the first one.
        if (ev.nSeqEvento == 0) ev.nSeqEvento = 1;
        ev.tpAmb = Configuracoes().WebServices().Ambiente();
        // With no document loaded, the events go as the caller filled them, apart from the
        // sequence number and the environment set above.
        if (FNotasFiscais->Count() == 0) continue;
        const std::string chave = ExtrairDigitos(ev.chNFe);
        // An event without a key is taken to refer to the first loaded document; one with a key
        // must match a loaded document.
        NotaFiscal* nota = chave.empty() ? &FNotasFiscais->Items(0) : FNotasFiscais->PorChave(chave);
        // The lines below use nota without another test, so they rely on GerarException not
        // returning.
        if (!nota) GerarException("Não existe NFe com a chave [" + chave + "] carregada");
        if (rtl::Trim(ev.CNPJ).empty()) ev.CNPJ = nota->NFe().Emit.CNPJCPF;
        if (chave.empty()) ev.chNFe = nota->NumID();
        // A cancellation needs the authorization protocol. The event's own comes first, then the
        // document's, and as a last resort the service is asked by key; chNFe has been filled by
        // then, which the query depends on.
        if (ev.tpEvento == teCancelamento && rtl::Trim(ev.detEvento.nProt).empty()) {
            ev.detEvento.nProt = nota->NFe().procNFe.nProt;
            if (ev.detEvento.nProt.empty()) {
                ws.Consulta().SetNFeChave(ev.chNFe);
                if (!ws.Consulta().Executar()) GerarException(ws.Consulta().Msg());
                ev.detEvento.nProt = ws.Consulta().Protocolo;
            }
        }
    }
    const bool ok = ws.EnvEvento().Executar();
    if (!ok) GerarException(ws.EnvEvento().Msg());
    return ok;
}

bool TBrioNFe::CstatConfirmada(int v) const {
    return v == 100 || v == 110 || v == 150 || v == 301 || v == 302 || v == 303;
}
// The same codes as confirmed. The cancellation codes are not among them, so a document with
// status 101 is cancelled but neither confirmed nor processed.
bool TBrioNFe::CstatProcessado(int v) const { return CstatConfirmada(v); }
bool TBrioNFe::CstatCancelada(int v) const { return v == 101 || v == 151 || v == 155; }

// For NFC-e the state alone decides and the version is ignored: state 35 gives true, 13 gives
// false. For the other models only the version counts, and only ve310 gives true.
bool TBrioNFe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) const {
    if (AModelo == moNFCe) return AUFCodigo != 13;
    return AVersao == ve310;
}

}  // namespace nfe
