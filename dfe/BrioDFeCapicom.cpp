/*
 * Signs, checks and sends fiscal XML with a certificate taken from the user's store by serial
 * number or from a PFX file. The certificate is loaded on first need and kept with its number and
 * the data read from it; an empty number means that none is loaded. XML is parsed by libxml2 and
 * signed or verified by xmlsec, while streams are hashed or signed directly with OpenSSL. A key
 * held in hardware takes a second step, since xmlsec cannot read it. Sending copies the current
 * settings and the certificate into the HTTP object before the request.
 */
#include "dfe/BrioDFeCapicom.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/keys.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <istream>
#include <vector>

#include "dfe/BrioDFeException.h"
#include "dfe/BrioDFeSchemas.h"
#include "dfe/BrioDFeOpenSSL.h"
#include "dfe/BrioDFeUtil.h"
#include "dfe/BrioHTTPReqResp.h"
#include "platform/crypto/Digest.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

namespace dfe {

namespace {

const char* const kDSigNs = "http://www.w3.org/2000/09/xmldsig#";
const char* const kNoPadrao = ".//ds:Signature";
const char* const kDeclDs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";  // 45 characters

// Holds serial numbers, each closed by a comma, and no PINs. It is shared by the objects of the
// process, so a number entered by one is seen by the others.
std::string gPINsDefinidos;

std::string Hex8(unsigned long v) { return rtl::Format("%.8X", {static_cast<int>(v)}); }

xmlDocPtr LerDocumento(const std::string& xml) {
    // Validar reads the last libxml2 error after a failed parse, which must not be one left by an
    // earlier document.
    xmlResetLastError();
    // Returns null when the text does not parse; otherwise the caller must free the document. The
    // parser may not fetch anything from the network.
    return xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// The attributes Id, ID and id are identifiers, as the reference "#..." of a signature expects.
void RegistrarIds(xmlDocPtr doc, xmlNodePtr no) {
    // Goes through the siblings here and through the children by recursion, so one call on the
    // root covers the whole tree.
    for (; no; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        for (xmlAttrPtr a = no->properties; a; a = a->next) {
            const std::string nome = reinterpret_cast<const char*>(a->name);
            if (nome != "Id" && nome != "ID" && nome != "id") continue;
            xmlChar* v = xmlNodeListGetString(doc, a->children, 1);
            // When a value occurs twice, the first in document order stays the identifier and the
            // later one is not registered.
            if (v && !xmlGetID(doc, v)) xmlAddID(nullptr, doc, v, a);
            xmlFree(v);
        }
        RegistrarIds(doc, no->children);
    }
}

// The first node that `caminho` selects, with the prefixes declared in `namespaces`
// ("xmlns:ds=\"...\" xmlns:n=\"...\""); ds is always the signature namespace.
xmlNodePtr Selecionar(xmlDocPtr doc, xmlNodePtr contexto, const std::string& caminho, const std::string& namespaces) {
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    if (!ctx) return nullptr;
    xmlXPathRegisterNs(ctx, BAD_CAST "ds", BAD_CAST kDSigNs);
    size_t p = 0;
    while ((p = namespaces.find("xmlns:", p)) != std::string::npos) {
        const size_t igual = namespaces.find('=', p);
        // A position not found is passed on from step to step, so one test of the last one ends
        // the loop on an incomplete declaration.
        const size_t a = igual == std::string::npos ? igual : namespaces.find_first_of("\"'", igual);
        // The closing quote must be the same character as the opening one.
        const size_t b = a == std::string::npos ? a : namespaces.find(namespaces[a], a + 1);
        if (b == std::string::npos) break;
        // The 6 is the length of "xmlns:". In xmlns:n="u" the equals sign is at 7 and the quotes
        // at 8 and 10, which gives the prefix "n" and the address "u".
        const std::string prefixo = rtl::Trim(namespaces.substr(p + 6, igual - p - 6));
        const std::string uri = namespaces.substr(a + 1, b - a - 1);
        xmlXPathRegisterNs(ctx, BAD_CAST prefixo.c_str(), BAD_CAST uri.c_str());
        p = b + 1;
    }
    // Without a context node the search starts at the document itself, so a path beginning with
    // ".//" reaches the root element too.
    ctx->node = contexto ? contexto : reinterpret_cast<xmlNodePtr>(doc);
    xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST caminho.c_str(), ctx);
    xmlNodePtr no = nullptr;
    // The node belongs to the document and outlives the XPath result freed below; it must not be
    // used after the document is freed.
    if (r && r->nodesetval && r->nodesetval->nodeNr > 0) no = r->nodesetval->nodeTab[0];
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    return no;
}

std::string Despejar(xmlDocPtr doc, bool comDeclaracao) {
    xmlChar* buf = nullptr;
    int n = 0;
    xmlDocDumpMemoryEnc(doc, &buf, &n, "UTF-8");
    std::string r(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    xmlFree(buf);
    // libxml2 writes a declaration and a line break in front of the root; both go when the caller
    // wants none.
    if (!comDeclaracao && r.rfind("<?xml", 0) == 0) {
        const size_t f = r.find("?>");
        r.erase(0, f + 2);
        if (!r.empty() && r[0] == '\n') r.erase(0, 1);
    }
    return r;
}

// xmlsec signs only with keys whose private part it can read, and the key of a token has none
// outside the token. For such a key xmlsec signs with a key of the moment (digests, KeyInfo),
// and the signature value is then made again on the token over the canonical SignedInfo.
EVP_PKEY* ChaveDoMomento() {
    // Made on the first call and then kept for the life of the process. Whoever hands it to an
    // owner that will free it must add a reference first.
    static EVP_PKEY* const chave = EVP_RSA_gen(2048);
    return chave;
}

std::string Atributo(xmlNodePtr no, const char* nome) {
    xmlChar* v = no ? xmlGetProp(no, BAD_CAST nome) : nullptr;
    std::string r = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return r;
}

// Runs after xmlsec has signed, when the digests inside SignedInfo are final. It canonicalises
// that element, signs the bytes with the real key and replaces SignatureValue. A missing element,
// another signature method or a failed signature gives false.
bool AssinarSignedInfo(xmlDocPtr doc, xmlNodePtr assinatura, EVP_PKEY* chave) {
    xmlNodePtr si = xmlSecFindChild(assinatura, xmlSecNodeSignedInfo, xmlSecDSigNs);
    xmlNodePtr sv = xmlSecFindChild(assinatura, xmlSecNodeSignatureValue, xmlSecDSigNs);
    if (!si || !sv) return false;
    const std::string c14n = Atributo(xmlSecFindChild(si, xmlSecNodeCanonicalizationMethod, xmlSecDSigNs), "Algorithm");
    const std::string metodo = Atributo(xmlSecFindChild(si, xmlSecNodeSignatureMethod, xmlSecDSigNs), "Algorithm");
    // The method named in the document decides the mode, because a verifier canonicalises by that
    // same name; other bytes would give a signature that does not match.
    int modo = XML_C14N_1_0;
    if (c14n.find("xml-exc-c14n#") != std::string::npos)
        modo = XML_C14N_EXCLUSIVE_1_0;
    else if (c14n.find("xml-c14n11") != std::string::npos)
        modo = XML_C14N_1_1;
    const int comentarios = c14n.find("WithComments") != std::string::npos ? 1 : 0;
    const EVP_MD* md = nullptr;
    if (metodo == std::string(kDSigNs) + "rsa-sha1") md = EVP_sha1();
    if (metodo == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256") md = EVP_sha256();
    // Just RSA with SHA-1 or SHA-256 is handled here; other methods leave md null.
    if (!md) return false;

    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    ctx->node = si;
    // Canonicalisation writes just what is in the node set. Attributes and namespace nodes are not
    // children, so they are selected separately; without them the signed bytes would lack the
    // declarations inherited from the enclosing elements.
    xmlXPathObjectPtr conjunto = xmlXPathEvalExpression(
        BAD_CAST "descendant-or-self::node() | descendant-or-self::node()/@* | descendant-or-self::node()/namespace::*",
        ctx);
    xmlChar* canonico = nullptr;
    const int n = conjunto ? xmlC14NDocDumpMemory(doc, conjunto->nodesetval, modo, nullptr, comentarios, &canonico) : -1;
    xmlXPathFreeObject(conjunto);
    xmlXPathFreeContext(ctx);
    bool ok = false;
    if (n > 0) {
        EVP_MD_CTX* m = EVP_MD_CTX_new();
        size_t tam = 0;
        // The first final call, without a buffer, asks for the largest size; the second signs and
        // reports the size really used, to which the text is cut.
        if (EVP_DigestSignInit(m, nullptr, md, nullptr, chave) == 1 && EVP_DigestSignUpdate(m, canonico, static_cast<size_t>(n)) == 1 &&
            EVP_DigestSignFinal(m, nullptr, &tam) == 1) {
            std::string valor(tam, '\0');
            if (EVP_DigestSignFinal(m, reinterpret_cast<unsigned char*>(valor.data()), &tam) == 1) {
                valor.resize(tam);
                // Replaces the value that xmlsec made with the temporary key.
                xmlNodeSetContent(sv, BAD_CAST crypto::Base64Encode(valor).c_str());
                ok = true;
            }
        }
        EVP_MD_CTX_free(m);
    }
    xmlFree(canonico);
    return ok;
}

const EVP_MD* Algoritmo(TSSLDgst d, const std::string& classe) {
    switch (d) {
        // Looked up by name because OpenSSL may be built without MD2; the result is then null,
        // which CalcHash reports as an error.
        case dgstMD2: return EVP_get_digestbyname("md2");
        case dgstMD4: return EVP_md4();
        case dgstMD5: return EVP_md5();
        case dgstSHA:
        case dgstSHA1: return EVP_sha1();
        case dgstSHA256: return EVP_sha256();
        case dgstSHA512: return EVP_sha512();
        case dgstRMD160: break;
    }
    throw EBrioDFeException("Digest dgstRMD160 não suportado em " + classe);
}


}  // namespace

const std::string& PINCertificadosA3Definidos() { return gPINsDefinidos; }
// With the list empty, the next load with a password sets the PIN of a hardware certificate again.
void LimparPINCertificadosA3() { gPINsDefinidos.clear(); }

certstore::TCertificado EscolherCertificadoDaLoja(const std::string& titulo, const std::string& texto) {
    std::vector<certstore::TCertificado> certs = certstore::TLojaCertificados::Usuario().Certificados();
    const std::vector<std::string> colunas = {"Emitido para", "Emitido por", "Válido até", "Número de série", "Tipo"};
    std::vector<std::vector<std::string>> linhas;
    // The rows keep the order of certs, so the row chosen is also the index of the certificate.
    for (const auto& c : certs) {
        std::vector<std::string> linha = {TDFeSSLClass::ExtrairRazaoSocialDoSubject(c.SubjectName()),
                                          TDFeSSLClass::ExtrairCertificadoraDoIssuer(c.IssuerName()),
                                          rtl::FormatDateTime("dd/mm/yyyy", c.ValidToDate()), c.NumeroSerie(),
                                          c.Hardware() ? "A3 (" + c.Origem() + ")" : "A1"};
        linhas.push_back(linha);
    }
    int escolhido = -1;
    // An empty store shows no dialog. That case, a cancelled choice and an index outside the list
    // give an empty certificate.
    if (certs.empty() || !ui::Dialogs().SelectItem(titulo, texto, colunas, linhas, escolhido) || escolhido < 0 ||
        escolhido >= static_cast<int>(certs.size()))
        return {};
    return certs[static_cast<size_t>(escolhido)];
}

TDFeCapicom::TDFeCapicom(TDFeSSL* ADFeSSL) : TDFeSSLClass(ADFeSSL), FReqResp(std::make_unique<TBrioHTTPReqResp>()) {}

TDFeCapicom::~TDFeCapicom() {
    // The HTTP object goes first, which is why DescarregarCertificado tests it for null.
    FReqResp.reset();
    DescarregarCertificado();
}

// ---- certificate ----

void TDFeCapicom::CarregarCertificadoSeNecessario() {
    // The getters come through here, so a certificate already loaded is kept even if the
    // configured number has changed since; an explicit CarregarCertificado compares the two.
    if (FNumCertCarregado.empty()) CarregarCertificado();
}

// Forgets the certificate and all that was derived from it, so that no name or CNPJ of the
// previous one is returned for the next.
void TDFeCapicom::LiberarCertificado() {
    FCertificado = certstore::TCertificado();
    FNumCertCarregado.clear();
    FCNPJ.clear();
    FRazaoSocial.clear();
    FCertificadora.clear();
}

// Goes further than LiberarCertificado: it also takes the certificate out of the HTTP object and
// marks it as not read.
void TDFeCapicom::DescarregarCertificado() {
    LiberarCertificado();
    if (FReqResp) FReqResp->SetCertificate(certstore::TCertificado());
    FpCertificadoLido = false;
}

void TDFeCapicom::CarregarCertificado() {
    // Skips the work when the configured number is the one loaded. A certificate from a file with
    // no number configured does not match, so an explicit call reads the file again.
    if (!FCertificado.Vazio() && FNumCertCarregado == FpDFeSSL->NumeroSerie()) return;
    LiberarCertificado();
    try {
        certstore::TCertificado cert;
        // The serial number has precedence over the file. With neither, the message depends on
        // whether DadosPFX was filled, which this class does not load.
        if (!FpDFeSSL->NumeroSerie().empty()) {
            certstore::TLojaCertificados::Usuario().Localizar(FpDFeSSL->NumeroSerie(), cert);
        } else if (FpDFeSSL->ArquivoPFX().empty()) {
            if (FpDFeSSL->DadosPFX().empty())
                throw EBrioDFeException("Número de Série do Certificado Digital não especificado !");
            throw EBrioDFeException(
                "TDFeCapicom não suporta carga de Certificado por DadosPFX.\r\nUtilize \"NumeroSerie\" ou "
                "\"ArquivoPFX\"");
        } else {
            // The platform's own failures of loading a file, as it reports them.
            const std::string& arquivo = FpDFeSSL->ArquivoPFX();
            if (!rtl::FileExists(arquivo)) throw EBrioDFeException("Arquivo " + arquivo + " não encontrado");
            if (!certstore::TCertificado::DePFX(rtl::ReadFileBytes(arquivo), FpDFeSSL->Senha(), arquivo, cert))
                throw EBrioDFeException("Não foi possível abrir o arquivo " + arquivo +
                                        " (senha errada ou arquivo inválido)");
        }
        // The result of the store search is not tested above; a certificate that was not found
        // shows here as empty.
        if (cert.Vazio()) throw EBrioDFeException("Certificado Digital não encontrado!");
        FCertificado = cert;
        // Must be set before the PIN step, which uses it for its list and its messages.
        FNumCertCarregado = cert.NumeroSerie();
        DefinirPINCertificadoA3();
        FCNPJ = CNPJDasExtensoes(FCertificado.ExtensoesFormatadas());
    } catch (...) {
        // A failure halfway, such as a refused PIN, leaves no certificate loaded, so the next use
        // tries again from the start.
        LiberarCertificado();
        throw;
    }
    FpCertificadoLido = true;
}

void TDFeCapicom::DefinirPINCertificadoA3() {
    const std::string senha = FpDFeSSL->Senha();
    // Without a password nothing is set here; ChavePrivada asks for the PIN when the key is
    // needed.
    if (senha.empty() || FCertificado.Vazio()) return;
    // Being listed is not enough: if the key is no longer available, the PIN is set again.
    if (gPINsDefinidos.find(FNumCertCarregado + ",") != std::string::npos && FCertificado.ChaveDisponivel()) return;
    if (FCertificado.Hardware()) {
        std::string erro;
        if (!FCertificado.DefinirPIN(senha, erro))
            throw EBrioDFeException("Erro ao ler Chave do certificado: " + FNumCertCarregado + "\r\n" + erro);
    }
    if (gPINsDefinidos.find(FNumCertCarregado + ",") == std::string::npos) gPINsDefinidos += FNumCertCarregado + ",";
}

// Finds the extension text with the CNPJ identifier and decodes the hexadecimal after its equals
// sign. "04 0E 31 32" becomes the bytes 04, 0E, "1" and "2", of which the digits "12" remain. The
// first matching line decides, even if it has no digits; without a match the result is empty.
std::string TDFeCapicom::CNPJDasExtensoes(const std::vector<std::string>& extensoes) {
    for (const std::string& texto : extensoes) {
        if (texto.find("2.16.76.1.3.3") == std::string::npos) continue;
        for (const std::string& linha : rtl::SplitString(rtl::StringReplace(texto, "\r\n", "\n", rtl::rfReplaceAll), "\n")) {
            if (linha.find("2.16.76.1.3.3") == std::string::npos) continue;
            const size_t igual = linha.find('=');
            std::string hex;
            for (char c : igual == std::string::npos ? std::string{} : linha.substr(igual + 1))
                if (c != ' ') hex += c;
            std::string texto8;
            // Works in pairs, so a single digit left at the end is ignored.
            for (size_t i = 0; i + 1 < hex.size(); i += 2) {
                const std::string par = hex.substr(i, 2);
                // A pair that is not hexadecimal becomes a space, because std::stoi would throw on
                // text such as "zz".
                if (par.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    texto8 += ' ';
                } else {
                    texto8 += static_cast<char>(std::stoi(par, nullptr, 16));
                }
            }
            return rtl::OnlyNumber(texto8);
        }
    }
    return {};
}

rtl::TDateTime TDFeCapicom::GetCertDataVenc() {
    CarregarCertificadoSeNecessario();
    return FCertificado.ValidToDate();
}

std::string TDFeCapicom::GetCertNumeroSerie() {
    CarregarCertificadoSeNecessario();
    return FCertificado.NumeroSerie();
}

std::string TDFeCapicom::GetCertSubjectName() {
    CarregarCertificadoSeNecessario();
    return FCertificado.SubjectName();
}

std::string TDFeCapicom::GetCertIssuerName() {
    CarregarCertificadoSeNecessario();
    return FCertificado.IssuerName();
}

std::string TDFeCapicom::GetCertRazaoSocial() {
    CarregarCertificadoSeNecessario();
    // Extracted on the first request and kept until LiberarCertificado clears it;
    // GetCertCertificadora works the same way.
    if (FRazaoSocial.empty()) FRazaoSocial = ExtrairRazaoSocialDoSubject(FCertificado.SubjectName());
    return FRazaoSocial;
}

std::string TDFeCapicom::GetCertCertificadora() {
    CarregarCertificadoSeNecessario();
    if (FCertificadora.empty()) FCertificadora = ExtrairCertificadoraDoIssuer(FCertificado.IssuerName());
    return FCertificadora;
}

std::string TDFeCapicom::GetCertCNPJ() {
    CarregarCertificadoSeNecessario();
    return FCNPJ;
}

// Unlike the getters above it does not load anything and answers for the certificate held at the
// moment, so one must be loaded first.
TSSLTipoCertificado TDFeCapicom::GetCertTipo() { return FCertificado.Hardware() ? tpcA3 : tpcA1; }

// Both codes come from the HTTP object and stay readable after Enviar has thrown.
int TDFeCapicom::GetHTTPResultCode() { return FReqResp->HTTPResultCode(); }
int TDFeCapicom::GetInternalErrorCode() { return FReqResp->InternalErrorCode(); }

std::string TDFeCapicom::SelecionarCertificado() {
    certstore::TCertificado c = EscolherCertificadoDaLoja("Certificado(s) Digital(is) disponível(is)",
                                                          "Selecione o Certificado Digital para uso no aplicativo");
    // A cancelled choice leaves the configured number and the loaded certificate as they were.
    if (c.Vazio()) return {};
    // The number must be set before loading, since CarregarCertificado searches by it.
    FpDFeSSL->SetNumeroSerie(c.NumeroSerie());
    CarregarCertificado();
    return FNumCertCarregado;
}

// Returns the key ready for use, loading the certificate and asking for a PIN as needed. The
// callers here do not free it; Assinar adds a reference before handing it to xmlsec.
evp_pkey_st* TDFeCapicom::ChavePrivada() {
    CarregarCertificadoSeNecessario();
    if (FCertificado.Hardware() && !FCertificado.ChaveDisponivel()) {
        // No PIN in the settings (or the token was opened again): the token asks for it, once.
        std::string pin;
        if (!ui::Dialogs().InputQuery("Certificado Digital",
                                      "Informe o PIN do token \"" + FCertificado.Origem() + "\"\r\npara o certificado " +
                                          FNumCertCarregado + ":",
                                      pin, true))
            throw EBrioDFeException("Erro ao criar a chave do CSP.");
        std::string erro;
        const bool ok = FCertificado.DefinirPIN(pin, erro);
        // The typed PIN is overwritten before the result is tested, so this also happens when the
        // token refuses it.
        pin.assign(pin.size(), '\0');
        if (!ok) throw EBrioDFeException("Erro ao ler Chave do certificado: " + FNumCertCarregado + "\r\n" + erro);
    }
    evp_pkey_st* chave = FCertificado.ChavePrivada();
    if (!chave) throw EBrioDFeException("Erro ao criar a chave do CSP.");
    return chave;
}

// ---- XML ----

void TDFeCapicom::AjustarParametrosAssinatura(std::string& SignatureNode, std::string& SelectionNamespaces) {
    // The ds declaration is put in front unless the text already begins with it, so "xmlns:n=..."
    // becomes the ds declaration, a space and "xmlns:n=...". An empty path becomes the default
    // one.
    const std::string decl = kDeclDs;
    if (SignatureNode.empty()) SignatureNode = kNoPadrao;
    if (SelectionNamespaces.empty())
        SelectionNamespaces = decl;
    else if (SelectionNamespaces.compare(0, decl.size(), decl) != 0)
        SelectionNamespaces = decl + " " + SelectionNamespaces;
}

// Puts a signature template into the XML where needed, lets xmlsec fill it and returns the text. A
// token takes a second signature over the finished SignedInfo. Failures are thrown, after the
// document, key and context have been released.
std::string TDFeCapicom::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                 const std::string&, const std::string& SignatureNode,
                                 const std::string& SelectionNamespaces, const std::string& IdSignature) {
    CarregarCertificadoSeNecessario();
    InicializarXmlSec();
    std::string no = SignatureNode;
    std::string ns = SelectionNamespaces;
    AjustarParametrosAssinatura(no, ns);
    std::string xml = ConteudoXML;
    // The template is left out just when the XML already has a signature and the default path is
    // used; the existing node is then the one that gets signed.
    if (!XmlEstaAssinado(xml) || no != kNoPadrao) xml = InserirTemplateAssinatura(xml, false, docElement, IdSignature);

    xmlDocPtr doc = LerDocumento(xml);
    if (!doc) throw EBrioDFeException("Não foi possível carregar XML\r\n" + xml);
    xmlSecKeyPtr chave = nullptr;
    xmlSecDSigCtxPtr ctx = nullptr;
    try {
        // Must come before signing: xmlsec finds the element behind a "#..." reference through
        // these identifiers.
        RegistrarIds(doc, xmlDocGetRootElement(doc));
        xmlNodePtr assinatura = Selecionar(doc, nullptr, no, ns);
        if (!assinatura) throw EBrioDFeException("É preciso carregar o template antes de assinar.");

        // Called for a token as well, although xmlsec gets another key, so that a missing PIN is
        // asked for before signing starts.
        EVP_PKEY* daChave = ChavePrivada();
        const bool noToken = FCertificado.Hardware();
        EVP_PKEY* pkey = noToken ? ChaveDoMomento() : daChave;
        // xmlSecOpenSSLEvpKeyAdopt takes over one reference. The extra one keeps the certificate's
        // own key, or the shared temporary key, alive when xmlsec frees its part.
        EVP_PKEY_up_ref(pkey);
        xmlSecKeyDataPtr dados = xmlSecOpenSSLEvpKeyAdopt(pkey);
        if (!dados) {
            EVP_PKEY_free(pkey);
            throw EBrioDFeException("Erro ao criar a chave do CSP.");
        }
        chave = xmlSecKeyCreate();
        // Once the value is set the key owns dados; until then it has to be destroyed here.
        if (!chave || xmlSecKeySetValue(chave, dados) < 0) {
            xmlSecKeyDataDestroy(dados);
            throw EBrioDFeException("Erro ao criar a chave do CSP.");
        }
        // The certificate goes into KeyInfo.
        xmlSecKeyDataPtr x509 = xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id);
        if (x509) {
            // The key data becomes the owner of what it adopts, so it gets a copy and FCertificado
            // keeps its own certificate.
            X509* copia = X509_dup(FCertificado.CertX509());
            if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, copia) < 0) X509_free(copia);
            if (xmlSecKeyAdoptData(chave, x509) < 0) xmlSecKeyDataDestroy(x509);
        }
        // xmlsec writes the certificate where the template has an X509Data node, so the node is
        // added if the template came without it.
        xmlNodePtr keyInfo = xmlSecFindChild(assinatura, xmlSecNodeKeyInfo, xmlSecDSigNs);
        if (!keyInfo) keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
        if (keyInfo && !xmlSecFindChild(keyInfo, xmlSecNodeX509Data, xmlSecDSigNs))
            xmlSecTmplKeyInfoAddX509Data(keyInfo);

        ctx = xmlSecDSigCtxCreate(nullptr);
        if (!ctx) throw EBrioDFeException("Assinatura Falhou.");
        ctx->signKey = chave;
        // The context now owns the key and frees it; the null keeps the handler below from freeing
        // it a second time.
        chave = nullptr;
        if (xmlSecDSigCtxSign(ctx, assinatura) < 0) throw EBrioDFeException("Assinatura Falhou.");
        // Has to follow xmlSecDSigCtxSign, which fills in the digests that this signature covers.
        if (noToken && !AssinarSignedInfo(doc, assinatura, daChave)) throw EBrioDFeException("Assinatura Falhou.");
        // The declaration is written just when the input had one.
        const std::string r = Despejar(doc, xml.find("<?xml") != std::string::npos);
        xmlSecDSigCtxDestroy(ctx);
        xmlFreeDoc(doc);
        // Errors left in OpenSSL's queue would otherwise be reported by a later CalcHash as its
        // own.
        ERR_clear_error();
        return AjustarXMLAssinado(r);
    } catch (...) {
        if (ctx) xmlSecDSigCtxDestroy(ctx);
        if (chave) xmlSecKeyDestroy(chave);
        xmlFreeDoc(doc);
        ERR_clear_error();
        throw;
    }
}

// XML that does not parse or breaks the schema gives false and a text in MsgErro; a schema that
// cannot be loaded is thrown. A certificate must be loadable here too, since the first step throws
// without one.
bool TDFeCapicom::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
    CarregarCertificadoSeNecessario();
    InicializarXmlSec();
    xmlDocPtr doc = LerDocumento(ConteudoXML);
    if (!doc) {
        const xmlError* e = xmlGetLastError();
        MsgErro = "Não foi possível carregar o arquivo.\r\nErr: " + std::to_string(e ? e->code : 0) +
                  ", Lin: " + std::to_string(e ? e->line : 0) + ", Pos: " + std::to_string(e ? e->int2 : 0) +
                  " - " + rtl::Trim(e && e->message ? e->message : "");
        return false;
    }
    TSchemaCarga carga = TSchemaCarga::Ok;
    std::vector<TErroSchema> erros;
    const bool ok = ValidarComSchema(doc, ArqSchema, carga, erros);
    // Freed before the test below, which may throw; the errors needed afterwards have already been
    // copied into the list.
    xmlFreeDoc(doc);
    if (carga != TSchemaCarga::Ok) throw EBrioDFeException("Não foi possível carregar o schema " + ArqSchema);
    MsgErro = ok ? std::string{} : JuntarErrosSchema(erros, false);  // every error, one per line
    return ok;
}

// Checks the signature with the key of the certificate written in the document itself, so none has
// to be loaded. Problems found give false and a text in MsgErro, which stays untouched on success.
bool TDFeCapicom::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro, const std::string&,
                                      const std::string& SignatureNode, const std::string& SelectionNamespaces) {
    InicializarXmlSec();
    std::string no = SignatureNode;
    std::string ns = SelectionNamespaces;
    AjustarParametrosAssinatura(no, ns);
    xmlDocPtr doc = LerDocumento(ConteudoXML);
    if (!doc) {
        MsgErro = "Não foi possível carregar o arquivo.";
        return false;
    }
    // As in signing, the references inside the signature are resolved through these identifiers.
    RegistrarIds(doc, xmlDocGetRootElement(doc));
    xmlSecKeyPtr chave = nullptr;
    xmlSecDSigCtxPtr ctx = nullptr;
    bool ok = false;
    xmlNodePtr assinatura = Selecionar(doc, nullptr, no, ns);
    xmlNodePtr x509 = assinatura ? Selecionar(doc, assinatura, ".//ds:KeyInfo/ds:X509Data", ns) : nullptr;
    xmlNodePtr certNo = x509 ? xmlSecFindChild(x509, xmlSecNodeX509Certificate, xmlSecDSigNs) : nullptr;
    std::string der;
    if (certNo) {
        xmlChar* t = xmlNodeGetContent(certNo);
        der = crypto::Base64Decode(rtl::Trim(t ? reinterpret_cast<const char*>(t) : ""));
        xmlFree(t);
    }
    // Each branch relies on the ones before it having passed, and two of them create the key and
    // the context inside their conditions, so the order must stay.
    if (!assinatura) {
        MsgErro = "Não foi possível carregar ou ler a assinatura (" + no + ")";
    } else if (!x509) {
        MsgErro = "Erro ao ler KeyInfo.";
    } else if (der.empty() ||
               !(chave = xmlSecOpenSSLAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(der.data()),
                                                       static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatCertDer,
                                                       nullptr, nullptr, nullptr))) {
        MsgErro = "Erro criar a Chave de KeyInfo.";
    } else if (!(ctx = xmlSecDSigCtxCreate(nullptr))) {
        MsgErro = "Erro ao verificar assinatura do arquivo: falha ao criar o contexto";
    } else {
        ctx->signKey = chave;
        chave = nullptr;
        // A negative result means that the check could not be carried out; a signature that was
        // checked and does not match shows in the status instead.
        if (xmlSecDSigCtxVerify(ctx, assinatura) < 0)
            MsgErro = "Erro ao verificar assinatura do arquivo: falha na verificação";
        else if (ctx->status != xmlSecDSigStatusSucceeded)
            MsgErro = "Erro ao verificar assinatura do arquivo: assinatura inválida";
        else
            ok = true;
    }
    if (ctx) xmlSecDSigCtxDestroy(ctx);
    // The key is still held here just when no context took it over.
    if (chave) xmlSecKeyDestroy(chave);
    xmlFreeDoc(doc);
    ERR_clear_error();
    return ok;
}

// Returns raw bytes, neither hexadecimal nor Base64: the digest, or with Assinar the signature
// made with the certificate's key. The stream is read from its start, wherever it stood.
std::string TDFeCapicom::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assinar) {
    const EVP_MD* md = Algoritmo(Digest, ClassName());
    // Fetched before the context is created, so an exception from the PIN dialog leaves nothing to
    // free.
    EVP_PKEY* chave = Assinar ? ChavePrivada() : nullptr;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    auto falha = [&](const char* passo) {
        // The code is read before the cleanup, which empties the queue; the fixed number serves
        // when OpenSSL reported none. The lambda returns the exception and the caller throws it.
        const unsigned long e = ERR_peek_last_error();
        EVP_MD_CTX_free(ctx);
        ERR_clear_error();
        return EBrioDFeException(std::string(passo) + " , erro: $" + Hex8(e ? e : 0x80090008UL));
    };
    if (!md || !ctx) throw falha("CryptCreateHash");
    const bool inicio = Assinar ? EVP_DigestSignInit(ctx, nullptr, md, nullptr, chave) == 1
                                : EVP_DigestInit_ex(ctx, md, nullptr) == 1;
    if (!inicio) throw falha(Assinar ? "CryptAcquireCertificatePrivateKey" : "CryptCreateHash");
    AStream.clear();
    AStream.seekg(0);
    std::vector<char> bloco(32768);
    // A short last block ends the stream but still counts through gcount: 40000 bytes are read as
    // 32768 and 7232. An empty stream reaches the final step without data.
    while (AStream) {
        AStream.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
        const auto n = static_cast<size_t>(AStream.gcount());
        if (n == 0) break;
        const int rc = Assinar ? EVP_DigestSignUpdate(ctx, bloco.data(), n) : EVP_DigestUpdate(ctx, bloco.data(), n);
        if (rc != 1) throw falha("CryptHashData");
    }
    std::string r;
    if (Assinar) {
        size_t tam = 0;
        if (EVP_DigestSignFinal(ctx, nullptr, &tam) != 1) throw falha("CryptSignHash");
        // The first size is an upper limit, so the text is cut again once the signature is made.
        r.resize(tam);
        if (EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(r.data()), &tam) != 1) throw falha("CryptSignHash");
        r.resize(tam);
    } else {
        unsigned int tam = 0;
        // Takes the largest digest first and is then cut to the real length, 32 bytes for SHA-256.
        r.resize(EVP_MAX_MD_SIZE);
        if (EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char*>(r.data()), &tam) != 1)
            throw falha("CryptGetHashParam");
        r.resize(tam);
    }
    EVP_MD_CTX_free(ctx);
    return r;
}

// ---- exchange ----

std::string TDFeCapicom::Enviar(const std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                                const std::string& MimeType) {
    // Must be set before ConfigurarReqResp, which copies it into the request.
    FMimeType = MimeType.empty() ? std::string("application/soap+xml") : MimeType;
    ConfigurarReqResp(URL, SoapAction);
    std::string resp;
    ExecutarReqResp(ConteudoXML, resp);
    return resp;
}

// The settings are copied on each sending, so a changed proxy, time limit or CA file applies from
// the next request on.
void TDFeCapicom::ConfigurarReqResp(const std::string& URL, const std::string& SoapAction) {
    if (FpDFeSSL->UseCertificateHTTP) {
        CarregarCertificadoSeNecessario();
        ChavePrivada();  // a token without PIN asks for it before anything is sent
        FReqResp->SetCertificate(FCertificado);
    } else {
        // An empty certificate replaces the one that an earlier request may have left in the HTTP
        // object.
        FReqResp->SetCertificate(certstore::TCertificado());
    }
    FReqResp->ProxyHost = FpDFeSSL->ProxyHost;
    FReqResp->ProxyPort = FpDFeSSL->ProxyPort;
    FReqResp->ProxyUser = FpDFeSSL->ProxyUser;
    FReqResp->ProxyPass = FpDFeSSL->ProxyPass;
    FReqResp->TimeOut = FpDFeSSL->TimeOut;
    FReqResp->ArquivoCA = FpDFeSSL->ArquivoCA;
    FReqResp->Url = URL;
    FReqResp->SOAPAction = SoapAction;
    FReqResp->MimeType = FMimeType;
}

void TDFeCapicom::ExecutarReqResp(const std::string& DataMsg, std::string& Resp) {
    try {
        FReqResp->Execute(DataMsg, Resp);
    } catch (const std::exception& e) {
        // Puts both codes in front of the original message, so the caller gets one exception type
        // for failures of the exchange.
        throw EBrioDFeException(rtl::Format("Erro Interno: %d\r\nErro HTTP: %d",
                                            {FReqResp->InternalErrorCode(), FReqResp->HTTPResultCode()}) +
                                "\r\n" + e.what());
    }
}

}  // namespace dfe
