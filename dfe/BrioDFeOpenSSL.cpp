/*
 * Signs, validates, verifies, hashes and sends DF-e documents on behalf of the TDFeSSL facade,
 * with OpenSSL for keys and certificates and libxml2 with xmlsec for the XML. Signing tries the
 * quickest way first: on the text itself, then on the parsed tree, and last through xmlsec, which
 * takes the templates the other two decline. The key, the certificate and the last document signed
 * on its own template live in Chaves, so a validation that follows a signature can reuse that
 * document instead of parsing its text. The certificate is loaded when first needed, by a getter,
 * a signature or a send, and stays until it is unloaded. Signing, validating and verifying first
 * call InicializarXmlSec, which does its work once.
 */
#include "dfe/BrioDFeOpenSSL.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxslt/xslt.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <algorithm>
#include <cctype>
#include <istream>
#include <mutex>
#include <vector>

#include "dfe/BrioDFeException.h"
#include "dfe/BrioDFeSchemas.h"
#include "dfe/BrioDFeUtil.h"
#include "dfe/BrioDFeXmlTexto.h"
#include "platform/crypto/Digest.h"
#include "platform/net/HTTPSend.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace dfe {

namespace {

// Guarded by gXmlSecMutex. It turns true after the last start-up step, so a start that failed half
// way is tried again in full.
bool gXmlSecIniciado = false;
std::mutex gXmlSecMutex;

// Declares the attribute Id of one element as an XML ID. Without this, libxml2 has no ID to look
// up and a reference such as #X1 finds no element.
const char* const kDTD = "<!DOCTYPE test [<!ATTLIST &infElement& Id ID #IMPLIED>]>";
const char* const kParse = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
const char* const kCtx = "Erro: Falha ao criar Ctx \"xmlSecDSigCtxCreate\"";

// AssinarTexto compares the document's text with the result of this function, so the form written
// here is also the form recognised there.
std::string MontarDTD(const std::string& infElement) {
    return rtl::StringReplace(kDTD, "&infElement&", infElement, rtl::rfReplaceAll);
}

// An XML declaration must be the first thing in a document, so the document type goes right behind
// it. With no declaration, or one that is not closed, it goes at position 0.
void InserirDTD(std::string& xml, const std::string& dtd) {
    const size_t decl = xml.find("<?xml");
    const size_t fim = decl == std::string::npos ? decl : xml.find("?>", decl);
    xml.insert(fim == std::string::npos ? 0 : fim + 2, dtd);
}

// Takes out the first exact occurrence and no more; a text that does not hold it stays as it is.
void RemoverPrimeira(std::string& xml, const std::string& trecho) {
    const size_t p = xml.find(trecho);
    if (p != std::string::npos) xml.erase(p, trecho.size());
}

// Drops a namespace prefix: ds:Signature gives Signature, and a name without a colon comes back
// whole.
std::string DepoisDoisPontos(const std::string& s) {
    const size_t p = s.find(':');
    return p == std::string::npos ? s : s.substr(p + 1);
}

// Rewrites both arguments in place. The node name loses its prefix and becomes Signature when
// empty. The namespaces text is reduced to what stands between its first two double quotes, so
// xmlns:a="X" gives X; a result that does not begin with the signature namespace is then replaced
// by that namespace.
void AjustarParametrosAssinaturaXmlSec(std::string& SignatureNode, std::string& SelectionNamespaces) {
    SignatureNode = DepoisDoisPontos(SignatureNode);
    if (SignatureNode.empty()) SignatureNode = reinterpret_cast<const char*>(xmlSecNodeSignature);
    std::string ns;
    const size_t a = SelectionNamespaces.find('"');
    if (a != std::string::npos) {
        const size_t b = SelectionNamespaces.find('"', a + 1);
        if (b != std::string::npos) ns = SelectionNamespaces.substr(a + 1, b - a - 1);
    }
    const std::string dsig = reinterpret_cast<const char*>(xmlSecDSigNs);
    // The signature element lives in the signature namespace whatever the caller's prefixes say.
    if (ns.empty() || ns.rfind(dsig, 0) != 0) ns = dsig;
    SelectionNamespaces = ns;
}

// Accepts a null node, so the result of a search can be passed straight in. An empty ns matches
// whatever namespace the element has; otherwise the element must have one, with the same address.
bool Casa(xmlNodePtr n, const std::string& nome, const std::string& ns) {
    if (!n || n->type != XML_ELEMENT_NODE) return false;
    if (nome != reinterpret_cast<const char*>(n->name)) return false;
    if (ns.empty()) return true;
    return n->ns && n->ns->href && ns == reinterpret_cast<const char*>(n->ns->href);
}

// Searches depth first in document order and returns the first match. The base itself is not
// tested, so callers that also want the base test it with Casa or start one level higher.
xmlNodePtr PrimeiroElemento(xmlNodePtr base, const std::string& nome, const std::string& ns) {
    for (xmlNodePtr c = base ? base->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (Casa(c, nome, ns)) return c;
        if (xmlNodePtr r = PrimeiroElemento(c, nome, ns)) return r;
    }
    return nullptr;
}

// Text and comments behind the last element do not count. Returns null when there is no element
// child, which Casa accepts.
xmlNodePtr UltimoFilho(xmlNodePtr n) {
    xmlNodePtr u = nullptr;
    for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) u = c;
    return u;
}

// Finds the signature to fill or check, from the likeliest place to the widest search, and throws
// when there is none. The strings come by value because they are normalised here; the caller's
// copies stay as given.
xmlNodePtr LocalizarNoAssinatura(xmlDocPtr doc, std::string SignatureNode, std::string infElement,
                                 std::string SelectionNamespaces) {
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    if (!raiz) throw EBrioDFeException("Erro: Falha ao localizar o nó Raiz");
    AjustarParametrosAssinaturaXmlSec(SignatureNode, SelectionNamespaces);
    infElement = DepoisDoisPontos(infElement);
    xmlNodePtr base = raiz;
    if (!infElement.empty()) {
        xmlNodePtr inf = Casa(raiz, infElement, {}) ? raiz : PrimeiroElemento(raiz, infElement, {});
        if (!inf) throw EBrioDFeException("Erro: Falha ao localizar o nó Raiz");
        // The signature is looked for beside the signed element, so the search starts at its
        // parent. When the signed element is the root, its parent is the document node and not an
        // element, and the search starts at the element itself.
        base = (inf->parent && inf->parent->type == XML_ELEMENT_NODE) ? inf->parent : inf;
    }
    const std::string& ns = SelectionNamespaces;
    // The last child is tried before the full search, so when a document already holds signatures
    // further in, the one at the end of base is chosen.
    if (xmlNodePtr u = UltimoFilho(base); Casa(u, SignatureNode, ns)) return u;
    if (xmlNodePtr n = PrimeiroElemento(base, SignatureNode, ns)) return n;
    if (xmlNodePtr u = UltimoFilho(raiz); Casa(u, SignatureNode, ns)) return u;
    // Starts from the document node because PrimeiroElemento does not test its base: this way the
    // root element can match too.
    if (xmlNodePtr n = PrimeiroElemento(reinterpret_cast<xmlNodePtr>(doc), SignatureNode, ns)) return n;
    throw EBrioDFeException("Erro: Falha ao localizar o nó de Assinatura");
}

// The caller owns the tree and must release it with xmlFreeDoc; null means the text could not be
// parsed. The options forbid network access and keep parser messages off the console, since
// callers report the failure in their own words.
xmlDocPtr LerXml(const std::string& xml) {
    return xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_DTDATTR | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// The buffer is allocated by libxml2, so it is copied to a string and given back with xmlFree. The
// text starts with an XML declaration, which AssinarComXmlSec may take out again.
std::string Despejar(xmlDocPtr doc) {
    xmlChar* buf = nullptr;
    int n = 0;
    xmlDocDumpMemoryEnc(doc, &buf, &n, "UTF-8");
    std::string r(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    xmlFree(buf);
    return r;
}

// Indexed by the enum value, so the order here must follow the declaration of TSSLDgst. The names
// are those passed to EVP_get_digestbyname.
const char* NomeDigest(TSSLDgst d) {
    static const char* const nomes[] = {"md2", "md4", "md5", "rmd160", "sha", "sha1", "sha256", "sha512"};
    return nomes[d];
}

// Also indexed by the enum value; a new TSSLType needs its name at the same position here.
const char* NomeSSLType(TSSLType t) {
    static const char* const nomes[] = {"LT_all", "LT_SSLv2", "LT_SSLv3", "LT_TLSv1",
                                        "LT_TLSv1_1", "LT_TLSv1_2", "LT_SSHv2"};
    return nomes[t];
}

// The pointer leads into the BIO's own memory, so the copy has to be made before the BIO is freed.
std::string TextoBio(BIO* bio) {
    char* d = nullptr;
    const long n = BIO_get_mem_data(bio, &d);
    return std::string(d, static_cast<size_t>(n));
}

// The text from the root element on, when what comes before it is nothing or the plain UTF-8
// declaration; empty otherwise (another encoding, a document type, a comment...).
std::string_view RaizDoTexto(std::string_view xml) {
    // A line break behind the declaration is not skipped: the rest then does not begin with an
    // element and the next test gives an empty result.
    if (xml.substr(0, kDeclaracaoUTF8.size()) == kDeclaracaoUTF8) xml.remove_prefix(kDeclaracaoUTF8.size());
    if (xml.empty() || xml[0] != '<' || xml.substr(0, 2) == "<?" || xml.substr(0, 2) == "<!") return {};
    return xml;
}

// The root element of a text written with its document type in front and a line break after it
// (the writer's form); empty when the text is not of that form.
std::string_view RaizEscrita(std::string_view r) {
    const size_t tipo = r.find("]>\n");
    // The size test makes sure that something stands between the document type and the final line
    // break.
    if (tipo == std::string_view::npos || r.empty() || r.back() != '\n' || r.size() <= tipo + 4) return {};
    // Skips the three characters of the end mark and drops the final line break. With the mark at
    // 40 in a text of 100 characters, the root is the 56 characters from 43 on.
    return r.substr(tipo + 3, r.size() - 1 - (tipo + 3));
}

// ---- the signature of the documents' own template, made on the parsed document ----
// The template every document carries (one reference to an element by its Id, the signature
// enveloped in the document, inclusive canonical XML, RSA with SHA-1) is signed here without
// xmlsec's node sets, which cost a search of the whole set for every node written. Any other
// template is left to xmlsec.

const char* const kDSigNs = "http://www.w3.org/2000/09/xmldsig#";
// Compared whole, so the variant of this algorithm that keeps comments is not accepted here and
// goes to xmlsec.
const char* const kC14NAlg = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Compares the local name and the namespace, so the prefix used in the document makes no
// difference. A null node gives false.
bool EhDSig(xmlNodePtr n, const char* nome) {
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome) && n->ns &&
           xmlStrEqual(n->ns->href, BAD_CAST kDSigNs);
}

// The element children of n, in order; any other node but blanks makes the list fail.
bool Filhos(xmlNodePtr n, std::vector<xmlNodePtr>& r) {
    // The node pointer was copied on the call, so a caller may pass f[0] together with f itself,
    // as AssinarModeloProprio does, and clearing the list does no harm.
    r.clear();
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) r.push_back(c);
        else if (c->type != XML_TEXT_NODE || !xmlIsBlankNode(c)) return false;
    }
    return true;
}

// An absent attribute and an empty one both give an empty string; TemAtributo tells them apart.
// xmlGetProp returns a copy, which is freed here.
std::string Atributo(xmlNodePtr n, const char* nome) {
    xmlChar* v = xmlGetProp(n, BAD_CAST nome);
    std::string r = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return r;
}

bool TemAtributo(xmlNodePtr n, const char* nome) { return xmlHasProp(n, BAD_CAST nome) != nullptr; }

// An algorithm element with parameters inside is refused, because the direct signing would ignore
// them. Blanks inside are tolerated.
bool SoAlgoritmo(xmlNodePtr n, const std::string& algoritmo) {
    std::vector<xmlNodePtr> f;
    return Filhos(n, f) && f.empty() && Atributo(n, "Algorithm") == algoritmo;
}

// Stricter than SoAlgoritmo: not even a blank text node may be inside. A value already filled in
// therefore makes the template fail.
bool Vazio(xmlNodePtr n) {
    std::vector<xmlNodePtr> f;
    return Filhos(n, f) && f.empty() && !n->children;
}

// The nodes a reference to one element sees: that element's subtree, the signature left out.
struct TSubarvore {
    // The element whose subtree is written, itself included.
    xmlNodePtr raiz;
    // The subtree left out; null when nothing is left out.
    xmlNodePtr fora;
};

// A node counts as its own descendant, so the root of a subtree belongs to it. The walk goes up
// the parents, so its cost is the depth of the node and not the size of the document.
bool Descende(xmlNodePtr n, xmlNodePtr a) {
    for (; n; n = n->parent)
        if (n == a) return true;
    return false;
}

// The callback libxml2 asks for each node of the canonical form: 1 writes the node, 0 skips it.
// Comments are skipped because the algorithm used is the one without comments.
int Visivel(void* dados, xmlNodePtr no, xmlNodePtr pai) {
    const auto* s = static_cast<const TSubarvore*>(dados);
    if (!no) return 0;
    if (no->type == XML_COMMENT_NODE) return 0;
    // A namespace declaration has no parent link of its own, so the element passed along is tested
    // for it, and likewise for attributes.
    xmlNodePtr n = (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
    return Descende(n, s->raiz) && !(s->fora && Descende(n, s->fora)) ? 1 : 0;
}

// Writes the canonical form straight into r, which is cleared first so that one string can serve
// several calls. False means r must not be used.
bool Canonico(xmlDocPtr doc, const TSubarvore& s, std::string& r) {
    r.clear();
    xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(
        [](void* ctx, const char* b, int n) {
            static_cast<std::string*>(ctx)->append(b, static_cast<size_t>(n));
            return n;
        },
        nullptr, &r, nullptr);
    if (!saida) return false;
    const int rc = xmlC14NExecute(doc, Visivel, const_cast<TSubarvore*>(&s), XML_C14N_1_0, nullptr, 0, saida);
    // The close is tested first so that it runs even when the canonical form failed: it hands the
    // last buffered bytes to r and frees the buffer.
    return xmlOutputBufferClose(saida) >= 0 && rc >= 0;
}

// libxml2 takes this content as already escaped. The values passed here are Base64, which has no
// character that needs escaping.
void Conteudo(xmlNodePtr n, const std::string& texto) {
    xmlNodeSetContentLen(n, BAD_CAST texto.data(), static_cast<int>(texto.size()));
}

// The RSA-SHA1 signature of the canonical SignedInfo, in Base64, with the signing context of
// the key made once for it.
class TAssinadorRSA {
public:
    TAssinadorRSA() = default;
    // Not copyable because it owns FCtx: two copies would free the same context.
    TAssinadorRSA(const TAssinadorRSA&) = delete;
    TAssinadorRSA& operator=(const TAssinadorRSA&) = delete;
    ~TAssinadorRSA() { Liberar(); }
    // Forgets the key together with its context, so the next signature builds a new one. Calling
    // it with nothing held is harmless.
    void Liberar() {
        EVP_PKEY_CTX_free(FCtx);
        FCtx = nullptr;
        FChave = nullptr;
    }
    std::string Assinar(EVP_PKEY* chave, const std::string& texto) {
        // Keys are told apart by address. The context holds its own reference to the key, so
        // another key cannot take the same address while the context lives.
        if (chave != FChave || !FCtx) {
            Liberar();
            FCtx = EVP_PKEY_CTX_new(chave, nullptr);
            if (!FCtx || EVP_PKEY_sign_init(FCtx) != 1 || EVP_PKEY_CTX_set_rsa_padding(FCtx, RSA_PKCS1_PADDING) != 1 ||
                EVP_PKEY_CTX_set_signature_md(FCtx, EVP_sha1()) != 1) {
                // Drops a context that is only partly set up, so a later call does not sign with
                // it.
                Liberar();
                throw EBrioDFeException("Erro -1: Falha ao assinar o Documento");
            }
            FChave = chave;
        }
        // EVP_PKEY_sign expects the digest and not the text, so the SHA-1 is made here. The digest
        // set on the context makes OpenSSL name SHA-1 inside the PKCS#1 padding.
        const std::string resumo = crypto::SHA1Raw(texto);
        const auto* d = reinterpret_cast<const unsigned char*>(resumo.data());
        size_t tam = 0;
        std::string assinado;
        // The first call, without a buffer, only asks for the size: 256 bytes for a 2048-bit key.
        // The second call signs and sets the real length, to which the string is cut.
        bool ok = EVP_PKEY_sign(FCtx, nullptr, &tam, d, resumo.size()) == 1;
        if (ok) {
            assinado.resize(tam);
            ok = EVP_PKEY_sign(FCtx, reinterpret_cast<unsigned char*>(assinado.data()), &tam, d, resumo.size()) == 1;
            assinado.resize(tam);
        }
        if (!ok) throw EBrioDFeException("Erro -1: Falha ao assinar o Documento");
        return crypto::Base64Encode(assinado);
    }

private:
    // Used only for the comparison in Assinar; its owner releases it.
    EVP_PKEY* FChave = nullptr;
    EVP_PKEY_CTX* FCtx = nullptr;
};

// False when the template is not the documents' own: nothing is changed, and xmlsec signs it.
bool AssinarModeloProprio(xmlDocPtr doc, xmlNodePtr assinatura, EVP_PKEY* chave, TAssinadorRSA& assinador,
                          const std::string& certificado) {
    // This list is reused for each level of the template, so nodes needed later are copied out
    // before the next call to Filhos.
    std::vector<xmlNodePtr> f;
    if (!chave || !EhDSig(assinatura, "Signature") || !Filhos(assinatura, f)) return false;
    if (f.size() != 3 || !EhDSig(f[0], "SignedInfo") || !EhDSig(f[1], "SignatureValue") || !EhDSig(f[2], "KeyInfo"))
        return false;
    xmlNodePtr info = f[0], valor = f[1], chaveInfo = f[2];
    // SignatureValue must still be empty. An Id on SignedInfo or KeyInfo is not part of the
    // documents' own template, so such a signature goes to xmlsec.
    if (!Vazio(valor) || TemAtributo(info, "Id") || TemAtributo(chaveInfo, "Id") || !Filhos(info, f) ||
        f.size() != 3 || !EhDSig(f[0], "CanonicalizationMethod") || !EhDSig(f[1], "SignatureMethod") ||
        !EhDSig(f[2], "Reference"))
        return false;
    if (!SoAlgoritmo(f[0], kC14NAlg) || !SoAlgoritmo(f[1], std::string(kDSigNs) + "rsa-sha1")) return false;
    xmlNodePtr ref = f[2];
    const std::string uri = Atributo(ref, "URI");
    // The reference must be # and a plain Id of at least one character. Parentheses would mean an
    // XPointer expression, which the ID lookup below cannot resolve.
    if (uri.size() < 2 || uri[0] != '#' || uri.find_first_of("()") != std::string::npos || TemAtributo(ref, "Type") ||
        TemAtributo(ref, "Id") || !Filhos(ref, f) || f.size() != 3 || !EhDSig(f[0], "Transforms") ||
        !EhDSig(f[1], "DigestMethod") || !EhDSig(f[2], "DigestValue") || !Vazio(f[2]))
        return false;
    if (!SoAlgoritmo(f[1], std::string(kDSigNs) + "sha1")) return false;
    xmlNodePtr digestValue = f[2];
    // Exactly these two transforms in this order: they are what the Canonico call for the digest
    // carries out, by leaving the signature out and writing the canonical form.
    if (!Filhos(f[0], f) || f.size() != 2 || !EhDSig(f[0], "Transform") || !EhDSig(f[1], "Transform") ||
        !SoAlgoritmo(f[0], std::string(kDSigNs) + "enveloped-signature") || !SoAlgoritmo(f[1], kC14NAlg))
        return false;
    // The key information: nothing, or the certificate alone.
    xmlNodePtr noCertificado = nullptr;
    if (!Filhos(chaveInfo, f) || f.size() > 1) return false;
    if (f.size() == 1) {
        xmlNodePtr dados = f[0];
        // Without a certificate text to write, the X509Certificate element would stay empty, so
        // that case is declined.
        if (!EhDSig(dados, "X509Data") || !Filhos(dados, f) || f.size() != 1 || !EhDSig(f[0], "X509Certificate") ||
            !Vazio(f[0]) || certificado.empty())
            return false;
        noCertificado = f[0];
    }
    // The + 1 skips the #. This finds the element only if the document type declared its Id as an
    // ID before the parse. What comes back is the attribute, and its parent is the signed element.
    xmlAttrPtr id = xmlGetID(doc, BAD_CAST uri.c_str() + 1);
    if (!id || !id->parent || id->parent->doc != doc) return false;

    std::string texto;
    if (!Canonico(doc, {id->parent, assinatura}, texto)) return false;
    // The digest has to be in place before SignedInfo is written in canonical form, because the
    // signature covers it.
    Conteudo(digestValue, crypto::Base64Encode(crypto::SHA1Raw(texto)));
    // Nothing is left out this time. Namespaces declared on outer elements still appear on
    // SignedInfo, as inclusive canonical XML demands, so it must be written from within the
    // document.
    if (!Canonico(doc, {info, nullptr}, texto)) return false;
    Conteudo(valor, assinador.Assinar(chave, texto));
    // Neither the digest nor the signature covers KeyInfo, so the certificate can be written last.
    if (noCertificado) Conteudo(noCertificado, certificado);
    return true;
}

// The same template signed on the text itself when the document is of the plain kind
// TXmlTexto reads, with the document type that names its Id put in front: the digest, the
// signature and the written text are those of the parsed path, without libxml2's parse,
// canonical form and writer. False (nothing done) for any other text or template.
bool AssinarTexto(const std::string& xml, const std::string& dtd, const std::string& infElement, EVP_PKEY* chave,
                  TAssinadorRSA& assinador, const std::string& certificado, std::string& r,
                  std::unique_ptr<TXmlTexto>& documento) {
    // The document type must be exactly the one MontarDTD makes for this element, since it is cut
    // out here and written again from the element name at the end.
    if (!chave || certificado.empty() || infElement.empty() || dtd != MontarDTD(infElement)) return false;
    const std::string_view t = xml;
    const size_t p = t.substr(0, kDeclaracaoUTF8.size()) == kDeclaracaoUTF8 ? kDeclaracaoUTF8.size() : 0;
    // The document type must stand directly behind the declaration, or at the start when there is
    // none; this is where InserirDTD puts it.
    if (t.substr(p, dtd.size()) != dtd) return false;
    std::string texto(t.substr(0, p));
    texto += t.substr(p + dtd.size());
    documento = std::make_unique<TXmlTexto>();
    TXmlTexto& doc = *documento;
    if (!doc.Ler(std::move(texto))) return false;
    // With two elements of this name it would not be clear which one is signed, so anything but
    // exactly one is declined.
    const std::vector<int> inf = doc.Elementos(infElement);
    const std::string* id = inf.size() == 1 ? doc.Atributo(inf[0], "Id") : nullptr;
    // Characters that need no escaping in an attribute or a URI. They let the Id be pasted into
    // the expected template as it stands.
    const auto simples = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.'; };
    if (!id || id->empty() || !std::all_of(id->begin(), id->end(), simples)) return false;
    // The same choice as in LocalizarNoAssinatura: the parent of the signed element, or the
    // element itself when it has no parent. Here the signature must be the last child of that
    // base.
    const int base = doc.Pai(inf[0]) >= 0 ? doc.Pai(inf[0]) : inf[0];
    const int assinatura = doc.UltimoFilho(base);
    if (assinatura < 0 || doc.Nome(assinatura) != "Signature" || doc.Namespace(assinatura) != kDSigNs) return false;
    // The template as it must read, its Signature start tag aside.
    const std::string c14n = kC14NAlg, dsig = kDSigNs;
    // Canonical form writes an empty element as a start and an end tag, so the expected text does
    // too. A blank between the elements is enough to decline, which makes this path stricter than
    // the one on the parsed tree.
    const std::string modelo = "<SignedInfo><CanonicalizationMethod Algorithm=\"" + c14n +
                               "\"></CanonicalizationMethod><SignatureMethod Algorithm=\"" + dsig +
                               "rsa-sha1\"></SignatureMethod><Reference URI=\"#" + *id +
                               "\"><Transforms><Transform Algorithm=\"" + dsig +
                               "enveloped-signature\"></Transform><Transform Algorithm=\"" + c14n +
                               "\"></Transform></Transforms><DigestMethod Algorithm=\"" + dsig +
                               "sha1\"></DigestMethod><DigestValue></DigestValue></Reference></SignedInfo>"
                               "<SignatureValue></SignatureValue><KeyInfo><X509Data><X509Certificate>"
                               "</X509Certificate></X509Data></KeyInfo></Signature>";
    std::string canonico;
    doc.Canonico(assinatura, -1, canonico);
    // The first closing bracket ends the Signature start tag. That tag is left out of the
    // comparison because its declarations and attributes may differ; everything behind it must
    // match to the last character.
    const size_t abertura = canonico.find('>');
    if (abertura == std::string::npos || canonico.compare(abertura + 1, std::string::npos, modelo) != 0) return false;
    // The comparison above has proved that these elements exist, so the searches need no check of
    // their own.
    const int info = doc.PrimeiroFilho(assinatura, "SignedInfo");
    const int digest = doc.PrimeiroFilho(doc.PrimeiroFilho(info, "Reference"), "DigestValue");
    const int valor = doc.PrimeiroFilho(assinatura, "SignatureValue");
    const int noCertificado =
        doc.PrimeiroFilho(doc.PrimeiroFilho(doc.PrimeiroFilho(assinatura, "KeyInfo"), "X509Data"), "X509Certificate");

    canonico.clear();
    // Room for the signed part in one allocation, as it is mostly no longer than the whole
    // document plus some namespace declarations.
    canonico.reserve(xml.size() + 512);
    doc.Canonico(inf[0], assinatura, canonico);
    // As on the parsed tree, the digest is set first, because the SignedInfo written next must
    // already contain it.
    doc.DefinirTexto(digest, crypto::Base64Encode(crypto::SHA1Raw(canonico)));
    canonico.clear();
    doc.Canonico(info, -1, canonico);
    // A failure of the key throws instead of returning false, so the caller does not go on to
    // another way of signing.
    doc.DefinirTexto(valor, assinador.Assinar(chave, canonico));
    doc.DefinirTexto(noCertificado, certificado);
    // As libxml2 writes the document with its document type.
    r = std::string(kDeclaracaoUTF8) + "\n<!DOCTYPE test [\n<!ATTLIST " + infElement + " Id ID #IMPLIED>\n]>\n";
    r.reserve(xml.size() + 4096);
    doc.Escrever(r);
    // libxml2 ends a document with a line break, and RaizEscrita requires it.
    r += '\n';
    return true;
}

// Gives the name in one line with short field names and commas, in the order of the certificate.
// High-bit characters are left unescaped so that accented names stay readable. The Extrair
// functions read this text, so a change of flags affects them.
std::string NomeImpresso(const X509_NAME* nome) {
    BIO* bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, nome, 0,
                       XN_FLAG_SEP_COMMA_PLUS | XN_FLAG_FN_SN | (ASN1_STRFLGS_RFC2253 & ~ASN1_STRFLGS_ESC_MSB));
    std::string r = TextoBio(bio);
    BIO_free(bio);
    return r;
}

}  // namespace

// Safe to call before any XML work: the lock lets one thread do the start and makes the others
// wait. The order matters, as the crypto layer needs xmlsec and xmlsec needs libxml2.
void InicializarXmlSec() {
    std::lock_guard<std::mutex> g(gXmlSecMutex);
    if (gXmlSecIniciado) return;
    xmlInitParser();
    if (xmlSecInit() < 0) throw EBrioDFeException("Error: xmlsec initialization failed.");
    // Only the result 1 is a match; zero and negative results are both refused.
    if (xmlSecCheckVersionExt(1, 2, 18, xmlSecCheckVersionABICompatible) != 1)
        throw EBrioDFeException("Error: loaded xmlsec library version is not compatible.");
    if (xmlSecCryptoAppInit(nullptr) < 0) throw EBrioDFeException("Error: crypto initialization failed.");
    if (xmlSecCryptoInit() < 0) throw EBrioDFeException("Error: xmlsec-crypto initialization failed.");
    // Failures come back as our own messages; keep xmlsec's reports off the console.
    xmlSecErrorsSetCallback([](const char*, int, const char*, const char*, const char*, int, const char*) {});
    gXmlSecIniciado = true;
}

// Takes the layers down in the reverse order of the start. It clears global state of libxml2 and
// xmlsec, so no thread may still be using either of them. Does nothing when the start was not
// made.
void FinalizarXmlSec() {
    std::lock_guard<std::mutex> g(gXmlSecMutex);
    if (!gXmlSecIniciado) return;
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
    xsltCleanupGlobals();
    xmlCleanupParser();
    gXmlSecIniciado = false;
}

// Owns the library objects behind the component. At most one of FAssinado and FTexto is set, and
// FRaizAssinada is the text of the root of that document; Guardar and GuardarTexto keep the three
// in step and should be the only ones to change them.
struct TDFeOpenSSL::Chaves {
    EVP_PKEY* FPrivKey = nullptr;
    X509* FCert = nullptr;
    // The signing key of xmlsec, made once from the decoded PKCS#12; each signature takes a copy.
    xmlSecKeyPtr FChaveXmlSec = nullptr;
    // The signature check takes its key from the document's certificate; the manager is made once.
    xmlSecKeysMngrPtr FGerente = nullptr;
    // The last document signed on its own template, kept as parsed with the root element of the
    // text it gave: checking that text against a schema needs no second parse.
    // Or, signed on its text, the document as TXmlTexto read it.
    xmlDocPtr FAssinado = nullptr;
    // The text form of the last signed document; null when the document was kept as a tree or not
    // at all.
    std::unique_ptr<TXmlTexto> FTexto;
    // Compared byte for byte with the root of a later text to decide whether the kept document
    // stands for it.
    std::string FRaizAssinada;
    bool TemAssinado() const { return FAssinado || FTexto; }
    // Takes over doc and frees the one held before. Called with null, it forgets whatever was
    // kept, in either form.
    void Guardar(xmlDocPtr doc, std::string raiz) {
        if (FAssinado) xmlFreeDoc(FAssinado);
        FAssinado = doc;
        FTexto.reset();
        FRaizAssinada = doc ? std::move(raiz) : std::string();
    }
    // Clears the tree first, so a tree and a text are not held together.
    void GuardarTexto(std::unique_ptr<TXmlTexto> texto, std::string raiz) {
        Guardar(nullptr, {});
        FTexto = std::move(texto);
        FRaizAssinada = FTexto ? std::move(raiz) : std::string();
    }
    TAssinadorRSA FAssinador;
    // Releases what belongs to the certificate. The last signed document and the key manager do
    // not depend on it and stay.
    void Liberar() {
        FAssinador.Liberar();
        if (FChaveXmlSec) xmlSecKeyDestroy(FChaveXmlSec);
        EVP_PKEY_free(FPrivKey);
        X509_free(FCert);
        FChaveXmlSec = nullptr;
        FPrivKey = nullptr;
        FCert = nullptr;
    }
    // Makes the xmlsec form of the key on first use. The result stays owned by this struct; null
    // means there is no private key or xmlsec refused it.
    xmlSecKeyPtr ChaveXmlSec() {
        if (FChaveXmlSec || !FPrivKey) return FChaveXmlSec;
        // Adopting takes over one reference to the key, so one is added first; otherwise both
        // FPrivKey and xmlsec would release the same one. If the adoption fails, the added
        // reference is given back.
        EVP_PKEY_up_ref(FPrivKey);
        xmlSecKeyDataPtr dados = xmlSecOpenSSLEvpKeyAdopt(FPrivKey);
        if (!dados) {
            EVP_PKEY_free(FPrivKey);
            return nullptr;
        }
        xmlSecKeyPtr chave = xmlSecKeyCreate();
        if (!chave || xmlSecKeySetValue(chave, dados) < 0) {
            if (chave) xmlSecKeyDestroy(chave);
            // The key did not take the data over, so it must be released here, which also drops
            // the added reference.
            xmlSecKeyDataDestroy(dados);
            return nullptr;
        }
        // The certificate goes with the key so that xmlsec can write it into the signature.
        // Failing to attach it does not make the key fail.
        if (FCert) {
            if (xmlSecKeyDataPtr x509 = xmlSecKeyDataCreate(xmlSecOpenSSLKeyDataX509Id)) {
                // A copy, because xmlsec takes over the certificate it adopts while FCert stays
                // with this struct. When an adoption fails, ownership has not moved and the object
                // is freed here.
                X509* copia = X509_dup(FCert);
                if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, copia) < 0) X509_free(copia);
                if (xmlSecKeyAdoptData(chave, x509) < 0) xmlSecKeyDataDestroy(x509);
            }
        }
        FChaveXmlSec = chave;
        return FChaveXmlSec;
    }
    // A manager that could not be initialised is destroyed and null is returned, so the next call
    // tries again.
    xmlSecKeysMngrPtr Gerente() {
        if (FGerente) return FGerente;
        FGerente = xmlSecKeysMngrCreate();
        if (FGerente && xmlSecCryptoAppDefaultKeysMngrInit(FGerente) < 0) {
            xmlSecKeysMngrDestroy(FGerente);
            FGerente = nullptr;
        }
        return FGerente;
    }
    ~Chaves() {
        Liberar();
        Guardar(nullptr, {});
        if (FGerente) xmlSecKeysMngrDestroy(FGerente);
    }
};

// No certificate is read here; that waits until something needs it.
TDFeOpenSSL::TDFeOpenSSL(TDFeSSL* ADFeSSL)
    : TDFeSSLClass(ADFeSSL), FHTTP(std::make_unique<net::THTTPSend>()), FChaves(std::make_unique<Chaves>()) {}

TDFeOpenSSL::~TDFeOpenSSL() { DescarregarCertificado(); }

// Refused protocols throw and leave the former choice in force. An accepted value takes effect at
// the next send, when ConfigurarHTTP reads it.
void TDFeOpenSSL::SetSSLType(TSSLType valor) {
    if (valor == FSSLType) return;
    if (valor == LT_SSLv2 || valor == LT_SSLv3 || valor == LT_SSHv2)
        throw EBrioDFeException(std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta " + NomeSSLType(valor));
    FSSLType = valor;
}

namespace {
// A serial number alone counts as configured. The load then fails with a message that explains it,
// instead of the getters quietly returning nothing.
bool Configurado(TDFeSSL* s) { return !s->ArquivoPFX().empty() || !s->DadosPFX().empty() || !s->NumeroSerie().empty(); }
}  // namespace

// Loads the certificate if the date is unknown, 0, and none has been read. With nothing configured
// it returns 0 rather than throwing.
rtl::TDateTime TDFeOpenSSL::GetCertDataVenc() {
    if (FValidade == 0 && !FpCertificadoLido && Configurado(FpDFeSSL)) CarregarCertificado();
    return FValidade;
}

// The same loading on demand for the text fields. Testing FpCertificadoLido as well keeps a field
// that the certificate simply does not have from causing a new load at each call.
#define BRIO_GETTER(Nome, Campo)                                                                 \
    std::string TDFeOpenSSL::Nome() {                                                            \
        if (Campo.empty() && !FpCertificadoLido && Configurado(FpDFeSSL)) CarregarCertificado(); \
        return Campo;                                                                            \
    }
BRIO_GETTER(GetCertNumeroSerie, FNumSerie)
BRIO_GETTER(GetCertSubjectName, FSubjectName)
BRIO_GETTER(GetCertRazaoSocial, FRazaoSocial)
BRIO_GETTER(GetCertCNPJ, FCNPJ)
BRIO_GETTER(GetCertIssuerName, FIssuerName)
BRIO_GETTER(GetCertCertificadora, FCertificadora)
#undef BRIO_GETTER

int TDFeOpenSSL::GetHTTPResultCode() { return FHTTP->ResultCode(); }
int TDFeOpenSSL::GetInternalErrorCode() { return FHTTP->ErroInterno(); }

// Drops the key, the certificate and the copy held by the HTTP client, so the next use loads again
// from the current settings.
void TDFeOpenSSL::DescarregarCertificado() {
    FChaves->Liberar();
    FValidade = 0;
    FpCertificadoLido = false;
    FHTTP->LimparCertificado();
}

// A PFX file comes before DadosPFX, and a serial number alone cannot be used here. Throws on any
// failure; on success the key, the certificate fields and the HTTP client are all set.
void TDFeOpenSSL::CarregarCertificado() {
    const std::string conselho = "\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\"";
    if (FpDFeSSL->ArquivoPFX().empty() && FpDFeSSL->DadosPFX().empty()) {
        if (FpDFeSSL->NumeroSerie().empty()) throw EBrioDFeException("Certificado não informado." + conselho);
        throw EBrioDFeException("TDFeOpenSSL não suporta carga de Certificado pelo número de série." + conselho);
    }
    // An existing file replaces the contents of DadosPFX. A missing file is an error only when
    // DadosPFX is empty too.
    if (!FpDFeSSL->ArquivoPFX().empty()) {
        if (rtl::FileExists(FpDFeSSL->ArquivoPFX())) {
            const std::string arquivo = FpDFeSSL->ArquivoPFX();
            const std::string dados = rtl::ReadFileBytes(arquivo);
            // Stored in the facade because signing and sending look at DadosPFX later, not at the
            // file.
            FpDFeSSL->SetDadosPFX(dados);
        } else if (FpDFeSSL->DadosPFX().empty()) {
            throw EBrioDFeException("Arquivo: " + FpDFeSSL->ArquivoPFX() + " não encontrado, e DadosPFX não informado");
        }
    }
    // Reached with an empty file, for example.
    if (FpDFeSSL->DadosPFX().empty()) throw EBrioDFeException("Erro ao Carregar Certificado");
    FHTTP->SetCertificadoPFX(FpDFeSSL->DadosPFX(), FpDFeSSL->Senha());
    if (!LerPFXInfo(FpDFeSSL->DadosPFX()))
        throw EBrioDFeException("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
    // Set last, so a load that threw is tried again at the next use.
    FpCertificadoLido = true;
}

// Returns false when the data is not PKCS#12, the password does not open it or it holds no
// certificate. A container without a private key is accepted; signing then fails for want of a
// key.
bool TDFeOpenSSL::LerPFXInfo(const std::string& pfxdata) {
    EVP_PKEY_free(FChaves->FPrivKey);
    FChaves->FPrivKey = nullptr;
    BIO* bio = BIO_new_mem_buf(pfxdata.data(), static_cast<int>(pfxdata.size()));
    PKCS12* p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    if (!p12) return false;
    // PKCS12_parse stores new pointers in both fields, so the old objects have to be released
    // before it.
    FChaves->Liberar();
    const std::string senha = FpDFeSSL->Senha();
    const bool ok = PKCS12_parse(p12, senha.c_str(), &FChaves->FPrivKey, &FChaves->FCert, nullptr) == 1 &&
                    FChaves->FCert != nullptr;
    PKCS12_free(p12);
    if (!ok) {
        // The parse may have stored a key even though no certificate came with it; nothing of a
        // refused container is kept.
        FChaves->Liberar();
        return false;
    }
    LerInfoCertificado();
    unsigned char* der = nullptr;
    // With a null pointer OpenSSL allocates the output itself, and it must be freed with
    // OPENSSL_free.
    const int n = i2d_X509(FChaves->FCert, &der);
    // Holds the DER in Base64, the form in which it goes into the X509Certificate element.
    FCertAsDER = crypto::Base64Encode(std::string(reinterpret_cast<char*>(der), static_cast<size_t>(n)));
    OPENSSL_free(der);
    return true;
}

// Reads a certificate alone, given as Base64 of its DER. The private key and FpCertificadoLido are
// left as they are.
bool TDFeOpenSSL::LerX509Info(const std::string& X509Certificate) {
    FCertAsDER = X509Certificate;
    const std::string der = crypto::Base64Decode(X509Certificate);
    // d2i_X509 moves the pointer it is given past what it read, hence a separate variable.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* c = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!c) return false;
    // The old certificate is released only after the new one has been decoded.
    X509_free(FChaves->FCert);
    FChaves->FCert = c;
    LerInfoCertificado();
    return true;
}

// FCert must be set; both callers make sure of that. Fills the fields that the certificate getters
// return.
void TDFeOpenSSL::LerInfoCertificado() {
    X509* cert = FChaves->FCert;
    const ASN1_TIME* fim = X509_get0_notAfter(cert);
    // Keeps the digits and drops the closing Z: 301231235959Z becomes 301231235959.
    std::string t = rtl::OnlyNumber(
        std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(fim)), static_cast<size_t>(ASN1_STRING_length(fim))));
    // UTCTime has a two-digit year, so the first two digits of the current year are put in front.
    // In the 2000s, 301231235959 becomes 20301231235959.
    if (ASN1_STRING_type(fim) == V_ASN1_UTCTIME) t = rtl::FormatDateTime("yyyy", rtl::Now()).substr(0, 2) + t;
    // Fourteen digits are year, month, day, hour, minute and second. A shorter text leaves
    // FValidade unchanged. The hour is taken as written, without conversion to local time.
    if (t.size() >= 14) {
        FValidade = rtl::EncodeDateTime(std::stoi(t.substr(0, 4)), std::stoi(t.substr(4, 2)), std::stoi(t.substr(6, 2)),
                                        std::stoi(t.substr(8, 2)), std::stoi(t.substr(10, 2)),
                                        std::stoi(t.substr(12, 2)), 0);
    }
    // Going through a BIGNUM gives the serial number as plain big-endian bytes, with no leading
    // zero byte, before it is turned into hexadecimal.
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    std::string bytes(static_cast<size_t>(BN_num_bytes(bn)), '\0');
    BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
    BN_free(bn);
    FNumSerie = crypto::HexOf(bytes);
    FSubjectName = NomeImpresso(X509_get_subject_name(cert));
    FIssuerName = NomeImpresso(X509_get_issuer_name(cert));
    FRazaoSocial = ExtrairRazaoSocialDoSubject(FSubjectName);
    FCNPJ = ExtrairCNPJDoSubject(FSubjectName);
    // When the subject has no CNPJ, it is searched for in the raw bytes of the extensions. The
    // loop ends at the first one that gives a value.
    if (FCNPJ.empty()) {
        const std::string oidCNPJ("\x01\x03\x03\xA0\x10", 5);
        const std::string oidCPF("\x01\x03\x01\xA0\x34", 5);
        for (int i = 0; i < X509_get_ext_count(cert) && FCNPJ.empty(); ++i) {
            const ASN1_OCTET_STRING* d = X509_EXTENSION_get_data(X509_get_ext(cert, i));
            const std::string v(reinterpret_cast<const char*>(ASN1_STRING_get0_data(d)),
                                static_cast<size_t>(ASN1_STRING_length(d)));
            size_t p = v.find(oidCNPJ);
            if (p != std::string::npos) {
                // Keeps the digits among the 16 bytes behind the mark, and the last 14 if there
                // are more; 16 digits lose their first two.
                std::string dig = rtl::OnlyNumber(v.substr(p + oidCNPJ.size(), 16));
                FCNPJ = dig.size() > 14 ? dig.substr(dig.size() - 14) : dig;
            }
            // Tried only when the first mark gave nothing. Skips 10 bytes behind the mark and
            // takes 11: with the mark at 20, the value starts at 35. The result goes into the same
            // field, so FCNPJ can hold 11 characters instead of 14.
            if (FCNPJ.empty() && (p = v.find(oidCPF)) != std::string::npos && p + oidCPF.size() + 10 < v.size())
                FCNPJ = v.substr(p + oidCPF.size() + 10, 11);
        }
    }
    FCertificadora = ExtrairCertificadoraDoIssuer(FIssuerName);
}

// Runs the whole signing: document type in, template in, signature, adjustments, document type
// out. The document type serves only to make the Id known while signing and is not meant for the
// caller's text.
std::string TDFeOpenSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                 const std::string& infElement, const std::string& SignatureNode,
                                 const std::string& SelectionNamespaces, const std::string& IdSignature) {
    InicializarXmlSec();
    std::string xml = ConteudoXML;
    std::string dtd;
    if (!infElement.empty()) {
        dtd = MontarDTD(DepoisDoisPontos(infElement));
        InserirDTD(xml, dtd);
    }
    // A document not yet signed gets a template, and so does a signed one when the caller names a
    // signature node. Otherwise the signature already in the text is filled again.
    const bool modelo = !XmlEstaAssinado(xml) || !SignatureNode.empty();
    if (modelo) xml = InserirTemplateAssinatura(xml, true, docElement, IdSignature);
    // The document type is passed on only when the template was inserted here; an empty one keeps
    // the text path from being tried.
    xml = AssinarComXmlSec(xml, SignatureNode, SelectionNamespaces, infElement, modelo ? dtd : std::string());
    xml = AjustarXMLAssinado(xml, FCertAsDER);
    // Works by exact match, so it finds the document type only in the one-line form that MontarDTD
    // gives.
    if (!dtd.empty()) RemoverPrimeira(xml, dtd);
    // The kept tree stands for the text given back only if the adjustments left its root as written.
    if (FChaves->TemAssinado() && RaizDoTexto(xml) != FChaves->FRaizAssinada) FChaves->Guardar(nullptr, {});
    return xml;
}

// Signs by the first way that accepts the document and returns the written text. Blank input comes
// back unchanged; failures are thrown.
std::string TDFeOpenSSL::AssinarComXmlSec(const std::string& ConteudoXML, const std::string& SignatureNode,
                                          const std::string& SelectionNamespaces, const std::string& infElement,
                                          const std::string& dtdDoModelo) {
    // Nothing but blanks and control characters: nothing to sign (no copy of a long text to tell).
    if (std::all_of(ConteudoXML.begin(), ConteudoXML.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
        return ConteudoXML;
    // After this line the private key and FCertAsDER come from the configured certificate, and
    // both direct ways of signing use them.
    if (FpDFeSSL->DadosPFX().empty() || !FpCertificadoLido) CarregarCertificado();
    // The writer adds a declaration the input may not have had.
    const auto semDeclaracaoAcrescida = [&](std::string& r) {
        // An input that had its own declaration keeps the one now in the text.
        if (ConteudoXML.find("<?xml") != std::string::npos) return;
        const size_t d = r.find("<?xml");
        const size_t f = d == std::string::npos ? d : r.find("?>", d);
        if (f != std::string::npos) r.erase(d, f + 2 - d);
    };
    if (!dtdDoModelo.empty()) {
        // Normalised copies: LocalizarNoAssinatura does the same to the original values further
        // down.
        std::string no = SignatureNode, ns = SelectionNamespaces;
        AjustarParametrosAssinaturaXmlSec(no, ns);
        std::string r;
        std::unique_ptr<TXmlTexto> documento;
        // The text path knows only the standard signature element, so another name or namespace
        // goes to the parsed path.
        if (no == "Signature" && ns == kDSigNs &&
            AssinarTexto(ConteudoXML, dtdDoModelo, DepoisDoisPontos(infElement), FChaves->FPrivKey,
                         FChaves->FAssinador, FCertAsDER, r, documento)) {
            // Kept with its root element as written: the text given back is checked on it
            // when it still holds that root as it stands.
            FChaves->GuardarTexto(std::move(documento), std::string(RaizEscrita(r)));
            semDeclaracaoAcrescida(r);
            return r;
        }
    }
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    if (!ctx) throw EBrioDFeException(kCtx);
    xmlDocPtr doc = nullptr;
    // The key and certificate read once for the configuration sign every document: the context
    // borrows them and gives them back before it is destroyed.
    struct Devolve {
        xmlSecDSigCtxPtr c;
        ~Devolve() {
            // Destroying the context would destroy its signKey too, and the next document would
            // then be signed with a freed key. As a destructor, this runs on return and on
            // exception alike.
            c->signKey = nullptr;
            xmlSecDSigCtxDestroy(c);
        }
    } devolve{ctx};
    try {
        ctx->signKey = FChaves->ChaveXmlSec();
        if (!ctx->signKey) throw EBrioDFeException("Erro: Falha ao ler a Chave Privada de DadosPFX");
        doc = LerXml(ConteudoXML);
        if (!doc) throw EBrioDFeException(kParse);
        xmlNodePtr no = LocalizarNoAssinatura(doc, SignatureNode, infElement, SelectionNamespaces);
        // Forgets the former document before signing, so a failure from here on leaves none kept
        // that could be taken for this one.
        FChaves->Guardar(nullptr, {});
        const bool proprio = AssinarModeloProprio(doc, no, FChaves->FPrivKey, FChaves->FAssinador, FCertAsDER);
        // The result 0 stands for success on the direct path; xmlsec reports failure with a
        // negative value, which goes into the message.
        const int rc = proprio ? 0 : xmlSecDSigCtxSign(ctx, no);
        if (rc < 0) throw EBrioDFeException(rtl::Format("Erro %d: Falha ao assinar o Documento", {rc}));
        std::string r = Despejar(doc);
        if (proprio) {
            // Kept when the written root element has no line break of its own to be taken out
            // afterwards: then the text given back parses to this very tree.
            const std::string_view raiz = RaizEscrita(r);
            if (!raiz.empty() && raiz.find_first_of("\r\n") == std::string_view::npos) {
                FChaves->Guardar(doc, std::string(raiz));
                // The tree now belongs to Chaves; setting the pointer to null keeps both the
                // normal end and the handler below from freeing it.
                doc = nullptr;
            }
        }
        semDeclaracaoAcrescida(r);
        if (doc) xmlFreeDoc(doc);
        return r;
    } catch (...) {
        if (doc) xmlFreeDoc(doc);
        throw;
    }
}

// Returns true when the document follows the schema. Otherwise it returns false with the reason in
// MsgErro, be it the document, its parse or the schema itself.
bool TDFeOpenSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
    InicializarXmlSec();
    // The document just signed is checked on its own tree.
    const std::string_view raiz = FChaves->TemAssinado() ? RaizDoTexto(ConteudoXML) : std::string_view();
    // Compares the text and not just a flag, so a changed document is parsed anew. The test for an
    // empty root is needed because a kept root may be empty too, and two empty texts would match.
    const bool mesmo = !raiz.empty() && raiz == FChaves->FRaizAssinada;
    const TXmlTexto* texto = mesmo ? FChaves->FTexto.get() : nullptr;
    xmlDocPtr guardado = mesmo ? FChaves->FAssinado : nullptr;
    // Three cases: the kept tree, a fresh parse, or null when the kept text form will be checked.
    xmlDocPtr doc = guardado || texto ? guardado : LerXml(ConteudoXML);
    // A null tree is an error only when there is no text form to check in its place.
    if (!texto && (!doc || !xmlDocGetRootElement(doc))) {
        if (doc) xmlFreeDoc(doc);
        MsgErro = "Erro: unable to parse";
        return false;
    }
    TSchemaCarga carga = TSchemaCarga::Ok;
    std::vector<TErroSchema> erros;
    const bool ok = texto ? ValidarComSchema(*texto, ArqSchema, carga, erros)
                          : ValidarComSchema(doc, ArqSchema, carga, erros);
    // A tree taken from Chaves stays owned there and must outlive this call; only one parsed here
    // is freed.
    if (doc && doc != guardado) xmlFreeDoc(doc);
    if (carga == TSchemaCarga::NaoCarregado)
        MsgErro = "Erro: Schema não pode ser carregado ou está corrompido";
    else if (carga == TSchemaCarga::Invalido)
        MsgErro = "Error: the schema itself is not valid";
    else if (!ok)
        MsgErro = JuntarErrosSchema(erros, true);  // every error, one per line
    return ok;
}

// Checks the signature with the certificate found in the document itself, so success says that
// content and signature agree, not whose certificate it is. Problems come back as false with a
// message.
bool TDFeOpenSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                      const std::string& infElement, const std::string& SignatureNode,
                                      const std::string& SelectionNamespaces) {
    InicializarXmlSec();
    std::string xml = ConteudoXML;
    std::string certificado;
    {
        // The lower-case copy serves only to find the element whatever its case. The contents are
        // cut from the original, because Base64 depends on case.
        const std::string baixo = rtl::LowerCase(xml);
        const size_t ini = baixo.find("<x509certificate>");
        if (ini != std::string::npos) {
            const size_t fim = baixo.find("</x509certificate>", ini);
            if (fim != std::string::npos) {
                // The start tag has 17 characters: found at 100 with its end tag at 1500, the
                // certificate is the 1383 characters from 117 on.
                const size_t a = ini + std::string("<x509certificate>").size();
                certificado = crypto::Base64Decode(xml.substr(a, fim - a));
            }
        }
    }
    // Added to the local copy alone, so that the reference to the Id can be resolved.
    if (!infElement.empty()) InserirDTD(xml, MontarDTD(DepoisDoisPontos(infElement)));

    xmlSecKeysMngrPtr mngr = FChaves->Gerente();
    xmlDocPtr doc = nullptr;
    xmlSecDSigCtxPtr ctx = nullptr;
    bool ok = false;
    const auto* der = reinterpret_cast<const xmlSecByte*>(certificado.data());
    const auto tam = static_cast<xmlSecSize>(certificado.size());
    // Each step runs only if those before it succeeded. Whatever was not created stays null, so
    // the cleanup at the end serves all the outcomes.
    if (!mngr) {
        MsgErro = "Erro: Falha ao criar Gerenciador de Chaves \"xmlSecKeysMngrCreate\"";
    } else if (certificado.empty()) {
        MsgErro = "Erro: Falha ao ler informação do Certificado no Gerenciador de Chaves";
    } else if (!(doc = LerXml(xml))) {
        MsgErro = kParse;
    } else {
        try {
            xmlNodePtr no = LocalizarNoAssinatura(doc, SignatureNode, infElement, SelectionNamespaces);
            if (!(ctx = xmlSecDSigCtxCreate(mngr))) {
                // Unlike in signing, this key is made for this context alone and is destroyed with
                // it.
                MsgErro = kCtx;
            } else if (!(ctx->signKey = xmlSecCryptoAppKeyLoadMemory(der, tam, xmlSecKeyDataFormatCertDer, nullptr,
                                                                     nullptr, nullptr))) {
                MsgErro = "Erro: Falha ao ler a Chave Publica do Certificado";
            } else if (xmlSecDSigCtxVerify(ctx, no) < 0) {
                MsgErro = "Erro: Falha na verificação da Assinatura";
            } else if (ctx->status == xmlSecDSigStatusSucceeded) {
                // A result that is not negative only means the check could be carried out; the
                // status tells whether digest and signature match.
                ok = true;
            } else {
                MsgErro = "Erro: Assinatura é inválida";
            }
        } catch (const EBrioDFeException& e) {
            // A missing root or signature element is thrown by LocalizarNoAssinatura and is turned
            // into a message here.
            MsgErro = e.Message();
        }
    }
    if (ctx) xmlSecDSigCtxDestroy(ctx);
    if (doc) xmlFreeDoc(doc);
    return ok;
}

// Returns raw bytes, not hexadecimal or Base64: the digest of the whole stream, or with Assinar
// the signature over that digest made with the certificate's key.
std::string TDFeOpenSSL::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assinar) {
    // Null when the OpenSSL in use does not offer the algorithm, which can happen with the older
    // names in the list.
    const EVP_MD* md = EVP_get_digestbyname(NomeDigest(Digest));
    if (!md) throw EBrioDFeException(std::string("Digest não suportado: ") + NomeDigest(Digest));
    if (Assinar && !FChaves->FPrivKey) CarregarCertificado();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool inicio = Assinar ? EVP_DigestSignInit(ctx, nullptr, md, nullptr, FChaves->FPrivKey) == 1
                                : EVP_DigestInit_ex(ctx, md, nullptr) == 1;
    if (!inicio) {
        EVP_MD_CTX_free(ctx);
        throw EBrioDFeException(std::string("Digest não suportado: ") + NomeDigest(Digest));
    }
    // A stream already read to its end would refuse the seek until its state is cleared. Hashing
    // starts at the beginning wherever the caller left the position.
    AStream.clear();
    AStream.seekg(0);
    std::vector<char> bloco(32768);
    while (AStream) {
        AStream.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
        // The last read usually comes up short and marks the stream as failed, but its bytes still
        // count: 70000 bytes arrive as 32768, 32768 and 4464.
        const auto n = static_cast<size_t>(AStream.gcount());
        if (n == 0) break;
        if (Assinar)
            EVP_DigestSignUpdate(ctx, bloco.data(), n);
        else
            EVP_DigestUpdate(ctx, bloco.data(), n);
    }
    std::string r;
    if (Assinar) {
        size_t tam = 0;
        // Asks for the largest size first; the second call signs and reports the real length.
        EVP_DigestSignFinal(ctx, nullptr, &tam);
        r.resize(tam);
        EVP_DigestSignFinal(ctx, reinterpret_cast<unsigned char*>(r.data()), &tam);
        r.resize(tam);
    } else {
        unsigned int tam = 0;
        // Starts with room for the longest digest and is cut to the real one, 20 bytes for SHA-1
        // or 32 for SHA-256.
        r.resize(EVP_MAX_MD_SIZE);
        EVP_DigestFinal_ex(ctx, reinterpret_cast<unsigned char*>(r.data()), &tam);
        r.resize(tam);
    }
    EVP_MD_CTX_free(ctx);
    return r;
}

// Copies the facade's settings to the HTTP client before each send, so a change made between two
// sends takes effect.
void TDFeOpenSSL::ConfigurarHTTP(const std::string&, const std::string& SoapAction, const std::string& MimeType) {
    FHTTP->Clear();
    if (FpDFeSSL->UseCertificateHTTP) {
        // A certificate already read is handed over again from DadosPFX. Otherwise
        // CarregarCertificado reads it and hands it to the client itself.
        if (!FHTTP->TemCertificado()) {
            if (FpCertificadoLido && !FpDFeSSL->DadosPFX().empty())
                FHTTP->SetCertificadoPFX(FpDFeSSL->DadosPFX(), FpDFeSSL->Senha());
            else
                CarregarCertificado();
        }
    } else {
        // Removes a certificate that an earlier send may have left in the client.
        FHTTP->LimparCertificado();
    }
    // LT_all has no case of its own and leaves the version open.
    switch (FSSLType) {
        case LT_TLSv1: FHTTP->VersaoTLS = net::TVersaoTLS::tlsV1_0; break;
        case LT_TLSv1_1: FHTTP->VersaoTLS = net::TVersaoTLS::tlsV1_1; break;
        case LT_TLSv1_2: FHTTP->VersaoTLS = net::TVersaoTLS::tlsV1_2; break;
        default: FHTTP->VersaoTLS = net::TVersaoTLS::tlsQualquer; break;
    }
    FHTTP->TimeOut = FpDFeSSL->TimeOut;
    FHTTP->ProxyHost = FpDFeSSL->ProxyHost;
    FHTTP->ProxyPort = FpDFeSSL->ProxyPort;
    FHTTP->ProxyUser = FpDFeSSL->ProxyUser;
    FHTTP->ProxyPass = FpDFeSSL->ProxyPass;
    FHTTP->ArquivoCA = FpDFeSSL->ArquivoCA;
    FHTTP->VerificarServidor = true;
    // With no type given, the header becomes application/soap+xml; charset=utf-8.
    FHTTP->ContentType = (MimeType.empty() ? std::string("application/soap+xml") : MimeType) + "; charset=utf-8";
    if (!SoapAction.empty()) FHTTP->Cabecalhos.push_back("SOAPAction: \"" + SoapAction + "\"");
}

// Posts the text and returns the body of the answer. Only the HTTP results 200 and 202 count as
// success; any other, a 204 or a 500 alike, throws with the internal and the HTTP code.
std::string TDFeOpenSSL::Enviar(const std::string& ConteudoXML, const std::string& URL, const std::string& SoapAction,
                                const std::string& MimeType) {
    ConfigurarHTTP(URL, SoapAction, MimeType);
    const bool ok = FHTTP->Post(URL, ConteudoXML);
    if (!ok || (FHTTP->ResultCode() != 200 && FHTTP->ResultCode() != 202)) {
        std::string msg = rtl::Format("Erro Interno: %d\r\nErro HTTP: %d", {FHTTP->ErroInterno(), FHTTP->ResultCode()});
        // The client's own description is added only when there is one, so the message does not
        // end in an empty line.
        if (!FHTTP->ErroTexto().empty()) msg += "\r\n" + FHTTP->ErroTexto();
        throw EBrioDFeException(msg);
    }
    return FHTTP->Resposta();
}

}  // namespace dfe
