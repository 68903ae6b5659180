/*
 * Plays the Brazilian tax authority's NF-e and NFC-e SOAP services in memory. A POST taken in by
 * FServidor reaches Atender, which reads the envelope, picks the service by the root element of
 * the message, applies the schema, signature and business rules, and joins strings into the XML
 * answer. Impl holds the notes, batches, cancellations, distributed documents and CSCs under one
 * mutex, so what one request registers is there for later ones: a note has to be authorised before
 * it can be queried, cancelled or downloaded. Just the receipt and protocol counters can outlive
 * the process, through the file named to GuardarNumeracaoEm.
 */
#include "sim/SefazSimulada.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <ctime>
#include <fstream>
#include <set>
#include <stdexcept>

#include "platform/crypto/Digest.h"
#include "platform/crypto/Gzip.h"
#include "platform/rtl/Files.h"

namespace sim {

namespace {

const char* const kNS = "http://www.portalfiscal.inf.br/nfe";
const char* const kVerAplic = "SIMSEFAZ_1.0";

// ---- text ----

// The content of the first element `tag` (its start tag may carry attributes), empty when absent.
std::string Campo(const std::string& xml, const std::string& tag, size_t desde = 0) {
    size_t ini = desde;
    for (;;) {
        // A plain text search, not a parse: it goes by the name as written, so a prefixed tag is
        // not found.
        ini = xml.find("<" + tag, ini);
        if (ini == std::string::npos) return {};
        // The character after the name tells a whole name from the start of a longer one: looking
        // for "vBC", the text "<vBCST>" has an 'S' here and is passed over.
        const char c = xml[ini + tag.size() + 1];
        if (c == '>' || c == ' ' || c == '/') break;
        ++ini;
    }
    const size_t abre = xml.find('>', ini);
    if (xml[abre - 1] == '/') return {};
    // The first closing tag of that name ends the content, so an element nested in another of the
    // same name would cut it short. The '>' in the search keeps "</ICMS00>" from closing ICMS.
    const size_t fim = xml.find("</" + tag + ">", abre);
    return fim == std::string::npos ? std::string{} : xml.substr(abre + 1, fim - abre - 1);
}

// The n-th element `tag` (from 1) with its tags; empty when absent.
std::string Elemento(const std::string& xml, const std::string& tag, int n = 1) {
    size_t pos = 0;
    for (;;) {
        size_t ini = xml.find("<" + tag, pos);
        while (ini != std::string::npos && xml[ini + tag.size() + 1] != '>' && xml[ini + tag.size() + 1] != ' ')
            ini = xml.find("<" + tag, ini + 1);
        if (ini == std::string::npos) return {};
        const size_t fim = xml.find("</" + tag + ">", ini);
        if (fim == std::string::npos) return {};
        // The 3 counts the "</" and the ">" around the name in the closing tag, so the piece
        // returned ends right after it.
        if (--n == 0) return xml.substr(ini, fim + tag.size() + 3 - ini);
        // Goes on from the closing tag, which skips whatever was nested in the element just
        // counted. Callers loop with n = 1, 2, 3... until the empty answer, and each call scans
        // again from the start.
        pos = fim;
    }
}

// Expects text that begins with the element's own start tag. An attribute found past the first '>'
// belongs to a child and counts as absent.
std::string Atributo(const std::string& elemento, const std::string& nome) {
    const size_t fimTag = elemento.find('>');
    const size_t p = elemento.find(" " + nome + "=\"");
    if (p == std::string::npos || p > fimTag) return {};
    // Skips the space, the '=' and the opening quote around the name: for Id, 2 + 3 = 5
    // characters.
    const size_t ini = p + nome.size() + 3;
    return elemento.substr(ini, elemento.find('"', ini) - ini);
}

// Serves as a filter (an Id such as "NFe" plus 44 digits becomes the bare key) and as a test,
// Digitos(x) == x. The empty string passes that test, so the callers that use it check the length
// as well.
std::string Digitos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (std::isdigit(static_cast<unsigned char>(c))) r += c;
    return r;
}

// Pads on the left and does not cut: Zeros(7, 6) gives "000007", and a number wider than `largura`
// comes out whole.
std::string Zeros(long long v, int largura) {
    std::string s = std::to_string(v);
    return std::string(s.size() < static_cast<size_t>(largura) ? largura - s.size() : 0, '0') + s;
}

// Brasília time, as the authorities answer it.
std::string Agora(int desvioMin = 0) {
    // The shift is applied to the UTC count and gmtime_r formats it, so the result does not depend
    // on the machine's time zone: 15:00 UTC becomes 12:00:00-03:00. `desvioMin` then moves the
    // clock by whole minutes, for answers with a wrong time.
    const std::time_t t = std::time(nullptr) - 3 * 3600 + desvioMin * 60;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
    return buf;
}

// Makes free text fit to be put inside an element without escaping: markup characters and line
// breaks become spaces. The size counts bytes, and trailing spaces go last, so a cut that lands on
// a space leaves none behind.
std::string Limitar(std::string s, size_t n) {
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '<' || c == '>' || c == '&') c = ' ';
    if (s.size() > n) s.resize(n);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Checks the modulo 11 digit of a 44-digit access key. The first 43 digits are weighted from right
// to left with 2 to 9, over and over. A sum of 104 leaves 5, so the digit must be 6; a sum of 100
// leaves 1, and remainders 0 and 1 both ask for digit 0.
bool DigitoChaveConfere(const std::string& chave) {
    if (chave.size() != 44 || Digitos(chave) != chave) return false;
    int soma = 0, peso = 2;
    for (int i = 42; i >= 0; --i) {
        soma += (chave[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    const int dv = resto < 2 ? 0 : 11 - resto;
    return chave[43] - '0' == dv;
}

std::string Base64(const unsigned char* dados, size_t n) {
    // EVP_EncodeBlock writes a closing NUL after the text, hence the extra byte, which the resize
    // removes. A SHA-1 digest of 20 bytes takes 4 * 7 + 1 = 29 bytes and yields 28 characters.
    std::string r(4 * ((n + 2) / 3) + 1, '\0');
    const int m = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()), dados, static_cast<int>(n));
    r.resize(static_cast<size_t>(m));
    return r;
}

std::string DeBase64(const std::string& texto) {
    // Base64 inside XML may be broken into lines, and the decoder does not take white space in the
    // middle of the text.
    std::string limpo;
    for (char c : texto)
        if (!std::isspace(static_cast<unsigned char>(c))) limpo += c;
    std::string r(limpo.size() * 3 / 4 + 3, '\0');
    const int m = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                                  reinterpret_cast<const unsigned char*>(limpo.data()), static_cast<int>(limpo.size()));
    // Invalid base64 comes back empty. The signature check then finds no certificate, or a
    // signature value that does not match, and refuses.
    if (m < 0) return {};
    size_t n = static_cast<size_t>(m);
    // EVP_DecodeBlock counts the padding as decoded bytes: 28 characters ending in one '=' give
    // 21, of which 20 are data. Without this the result would carry zero bytes at its end.
    if (!limpo.empty() && limpo.back() == '=') --n;
    if (limpo.size() > 1 && limpo[limpo.size() - 2] == '=') --n;
    r.resize(n);
    return r;
}

// ---- XML: schema and signature ----

using Doc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Null when the text is not well formed. The Doc owns the tree, so nodes found in it must not be
// used after it goes. The options keep the parser off the network and its messages off the error
// output.
Doc Ler(const std::string& xml) {
    return Doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "msg.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
               xmlFreeDoc);
}

// Depth-first search over `no`, its following siblings and their descendants, in document order;
// passing x->children therefore searches the whole inside of x. Names are compared without the
// namespace, so a prefix makes no difference.
xmlNodePtr Achar(xmlNodePtr no, const char* nome) {
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(n->name, BAD_CAST nome)) return n;
        if (xmlNodePtr f = Achar(n->children, nome)) return f;
    }
    return nullptr;
}

std::string Texto(xmlNodePtr n) {
    if (!n) return {};
    // The content is a copy allocated by libxml2, which is why it is freed here.
    xmlChar* c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return r;
}

// The callback by which the canonicalisation asks whether a node belongs to the output: it does
// when it is `alvo` or lies below it.
int Visivel(void* alvo, xmlNodePtr node, xmlNodePtr parent) {
    // Namespace declarations and attributes are judged by the element that carries them. An xmlNs
    // is not laid out as a node, so its parent cannot be followed. Judged this way, a namespace
    // that infNFe inherits from NFe still counts as visible and enters the canonical text, as
    // inclusive C14N asks.
    xmlNodePtr n = (node == nullptr || node->type == XML_NAMESPACE_DECL || node->type == XML_ATTRIBUTE_NODE)
                       ? parent
                       : node;
    for (; n; n = n->parent)
        if (n == alvo) return 1;
    return 0;
}

// Inclusive C14N 1.0 of the subtree of `no`.
std::string Canonico(xmlDocPtr doc, xmlNodePtr no) {
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    std::string r;
    // No list of inclusive prefixes and no comments in the output. A failure leaves the result
    // empty, and the digest or signature taken over it then does not match.
    if (xmlC14NExecute(doc, Visivel, no, XML_C14N_1_0, nullptr, 0, buf) >= 0)
        r.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)), xmlOutputBufferGetSize(buf));
    // Comes after the copy into `r`, because the content belongs to the buffer and goes away with
    // it.
    xmlOutputBufferClose(buf);
    return r;
}

// Verifies the enveloped signature of a stand-alone document whose signed element is `inf`:
// the reference digest, the signature value and the certificate's chain up to `ac`.
// On success `digest` holds the DigestValue.
bool VerificarAssinatura(const std::string& xml, const char* inf, X509* ac, std::string& erro, std::string& digest) {
    // The fragment is parsed alone, so it must carry its own namespace declarations. One declared
    // just on an element left outside the fragment would be missing from the canonical text and
    // change the digest.
    Doc doc = Ler(xml);
    // The comma expression stores the reason and then returns false; the checks below use the same
    // form.
    if (!doc) return erro = "XML mal formado", false;
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    xmlNodePtr alvo = Achar(raiz, inf);
    xmlNodePtr sig = Achar(raiz, "Signature");
    if (!alvo || !sig) return erro = "Assinatura ausente", false;
    xmlNodePtr si = Achar(sig->children, "SignedInfo");
    xmlNodePtr ref = si ? Achar(si->children, "Reference") : nullptr;
    if (!ref) return erro = "Referencia ausente", false;
    xmlChar* uri = xmlGetProp(ref, BAD_CAST "URI");
    xmlChar* id = xmlGetProp(alvo, BAD_CAST "Id");
    // The reference has to name the element being checked, "#" plus its Id. Otherwise a valid
    // signature over some other element would pass for this one. Either attribute may be missing,
    // which counts as a mismatch.
    const bool mesmoId = uri && id && uri[0] == '#' && xmlStrEqual(uri + 1, id);
    xmlFree(uri);
    xmlFree(id);
    if (!mesmoId) return erro = "Referencia nao aponta o elemento assinado", false;
    const std::string c14n = Canonico(doc.get(), alvo);
    unsigned char sha[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(c14n.data()), c14n.size(), sha);
    // Filled before the later checks have run, so it means something to the caller only when the
    // function returns true. The comparison is of texts: a DigestValue with white space in it does
    // not match.
    digest = Texto(Achar(ref->children, "DigestValue"));
    if (Base64(sha, sizeof sha) != digest) return erro = "Digest difere do calculado", false;
    const std::string der = DeBase64(Texto(Achar(sig->children, "X509Certificate")));
    // d2i_X509 moves the pointer it is given forward, so it gets a separate one, and `der` has to
    // outlive the call.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return erro = "Certificado ausente", false;
    bool ok = false;
    // The key is borrowed from the certificate and is not freed here. A key that cannot be read
    // gives null and leaves `ok` false.
    if (EVP_PKEY* chave = X509_get0_pubkey(cert)) {
        // What was signed is the canonical SignedInfo, not the element itself. It is taken within
        // the whole document so that the namespace inherited from Signature is part of it.
        const std::string assinado = Canonico(doc.get(), si);
        const std::string valor = DeBase64(Texto(Achar(sig->children, "SignatureValue")));
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        // Compared with 1 because OpenSSL also answers negative values on errors, which would
        // otherwise count as true.
        ok = EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, chave) == 1 &&
             EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(valor.data()), valor.size(),
                              reinterpret_cast<const unsigned char*>(assinado.data()), assinado.size()) == 1;
        EVP_MD_CTX_free(md);
    }
    if (!ok) erro = "Valor da assinatura nao confere";
    if (ok) {
        // The store holds `ac` alone and no intermediate certificates are offered, so the signer
        // must have been issued by it directly. The verification also looks at validity dates: an
        // expired certificate is refused here even though its signature matches.
        X509_STORE* loja = X509_STORE_new();
        // The store takes its own reference, so freeing the store leaves the caller's `ac` usable
        // for the next signature.
        X509_STORE_add_cert(loja, ac);
        X509_STORE_CTX* ctx = X509_STORE_CTX_new();
        X509_STORE_CTX_init(ctx, loja, cert, nullptr);
        ok = X509_verify_cert(ctx) == 1;
        if (!ok) erro = "Certificado da assinatura nao confiavel";
        X509_STORE_CTX_free(ctx);
        X509_STORE_free(loja);
    }
    X509_free(cert);
    return ok;
}

}  // namespace

// The authority's state. None of its methods takes the mutex: Atender holds it while calling them,
// and any new caller must do the same.
struct TSefazSimulada::Impl {
    std::string pastaSchemas;
    // The root for signature chains, owned here; null when the constructor could not read a
    // certificate from the PEM text.
    X509* ac = nullptr;
    mutable std::mutex mutex;
    // Parsed schemas by file name, kept because parsing is repeated work. A name whose file was
    // not found stays here as null and is looked for again next time.
    std::map<std::string, xmlSchemaPtr> schemas;
    std::vector<TEntradaSefaz> log;

    // An authorised note. Rejected ones are not stored, so finding a key in `notas` means that the
    // note was authorised, cancelled or not.
    struct Nota {
        // protNFe is the complete element as first answered. Queries and downloads send it again
        // unchanged, so the protocol does not vary between answers.
        std::string nProt, digVal, protNFe, cnpj;
        std::string nfe, versao, dest;  // the signed document, its layout and its recipient
        std::string procEvento;  // the cancellation, when cancelled
    };
    std::map<std::string, Nota> notas;          // by key
    // Catches a second note that reuses a number under a different key, which `notas` alone would
    // take for a new one.
    std::map<std::string, std::string> numeros;  // CNPJ/model/series/number -> key
    // The protocols are ready when the batch is received. `consultas` counts the queries made so
    // far, so that the wait for processing can be acted out.
    struct Lote {
        int consultas = 0;
        std::string protocolos;
        std::string tpAmb, cUF;
    };
    std::map<std::string, Lote> lotes;
    std::set<std::string> inutilizadas;
    // How many numbers have been given out. The offsets that turn them into receipts and protocols
    // are added in NovoRecibo and NovoProtocolo, and the numbering file keeps these raw counts.
    long long seqRecibo = 0, seqProt = 0;
    struct Distribuido {
        long long nsu;
        std::string schema, conteudo;  // conteudo: the docZip text
    };
    // In ascending order of NSU, because documents are appended with a growing counter. The
    // distribution service relies on it: it reads the highest NSU from the last entry and pages
    // forward through the rest.
    std::vector<Distribuido> distribuicao;
    // The last NSU given out; the next document gets one more.
    long long seqNSU = 0;
    std::map<std::string, std::map<int, std::string>> cscs;  // CNPJ root -> idCsc -> code
    long long seqCsc = 0;

    ~Impl() {
        // Entries left null by a failed lookup are fine here, as xmlSchemaFree accepts null.
        for (auto& [nome, s] : schemas) xmlSchemaFree(s);
        X509_free(ac);
    }

    // Validates against `xsd` of the schema folder; the validator's messages in `erro`.
    bool Validar(const std::string& xml, const std::string& xsd, std::string& erro) {
        // A reference to the cache's own slot, so the schema parsed below is stored by the
        // assignment to `s`.
        xmlSchemaPtr& s = schemas[xsd];
        if (!s) {
            std::string caminho;
            // `pastaSchemas` may list several folders separated by ';', and the first that has the
            // file wins. Nothing is put between folder and name, so a folder must end in its
            // slash: "a/;b/" with x.xsd tries a/x.xsd, then b/x.xsd. An empty piece tries the bare
            // name.
            for (size_t ini = 0; ini <= pastaSchemas.size();) {
                size_t fim = pastaSchemas.find(';', ini);
                if (fim == std::string::npos) fim = pastaSchemas.size();
                const std::string c = pastaSchemas.substr(ini, fim - ini) + xsd;
                if (caminho.empty() && std::ifstream(c).good()) caminho = c;
                ini = fim + 1;
            }
            if (caminho.empty()) return erro = "Schema nao encontrado: " + xsd, false;
            xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(caminho.c_str());
            s = xmlSchemaParse(p);
            xmlSchemaFreeParserCtxt(p);
            if (!s) return erro = "Schema nao encontrado: " + xsd, false;
        }
        Doc doc = Ler(xml);
        if (!doc) return erro = "XML mal formado", false;
        xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(s);
        // A message left from an earlier call would keep the callback from storing the new one.
        erro.clear();
        xmlSchemaSetValidStructuredErrors(
            v,
            [](void* dados, xmlError* e) {
                auto* t = static_cast<std::string*>(dados);
                // Just the first message is kept, since it becomes the reason text of rejection
                // 225.
                if (e && e->message && t->empty()) *t = e->message;
            },
            &erro);
        // Zero means valid; a positive result is a validation error and a negative one an internal
        // failure, and both count as invalid.
        const bool ok = xmlSchemaValidateDoc(v, doc.get()) == 0;
        xmlSchemaFreeValidCtxt(v);
        return ok;
    }

    // Empty while no file was named, and then the numbering lives in memory alone.
    std::string arquivoNumeracao;

    // The numbering kept for the next start, before the new number goes out: a number
    // answered is never answered again, even after a kill.
    void GuardarNumeracao() {
        if (arquivoNumeracao.empty()) return;
        // Rewrites the whole file for each new number, as lines such as "recibo=3" and
        // "protocolo=7", the form GuardarNumeracaoEm looks for.
        rtl::WriteFileBytes(arquivoNumeracao, "recibo=" + std::to_string(seqRecibo) + "\nprotocolo=" +
                                                   std::to_string(seqProt) + "\n");
    }
    // Fifteen digits: "1", the state in two and a sequence in twelve. The first protocol for state
    // 35 is 135160000000001. A `cUF` that is not two digits falls back to 35, which keeps the
    // length fixed.
    std::string NovoProtocolo(const std::string& cUF) {
        ++seqProt;
        GuardarNumeracao();
        const int uf = cUF.size() == 2 && Digitos(cUF) == cUF ? std::stoi(cUF) : 35;
        return "1" + Zeros(uf, 2) + Zeros(seqProt + 160000000000LL, 12);
    }
    // Fifteen digits when `cUF` has two: the first receipt for state 35 is 351000000000001.
    std::string NovoRecibo(const std::string& cUF) {
        ++seqRecibo;
        GuardarNumeracao();
        return cUF + Zeros(seqRecibo + 1000000000000LL, 13);
    }
};

// The same CA serves twice: it goes to the server for its clients, and it is the root against
// which the signatures inside the messages are verified.
TSefazSimulada::TSefazSimulada(const TCertificadoTeste& servidor, const std::string& acClientes,
                               const std::string& pastaSchemas)
    : FImpl(std::make_unique<Impl>()), FServidor(servidor, acClientes) {
    FImpl->pastaSchemas = pastaSchemas;
    // The BIO reads straight from the string without copying it, so it must be freed while
    // `acClientes` still exists. One certificate is read, the first in the text.
    BIO* bio = BIO_new_mem_buf(acClientes.data(), static_cast<int>(acClientes.size()));
    FImpl->ac = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // libxml2 wants its global setup done before several threads parse at once, so it comes before
    // the server can be started.
    xmlInitParser();
    // The handler captures `this`, so it must not be called once this object is gone.
    FServidor.Responder = [this](const TRequisicaoRecebida& r) { return Atender(r); };
}

// The server stops first, because its handler still uses FImpl, which is destroyed after this
// body.
TSefazSimulada::~TSefazSimulada() { Parar(); }

int TSefazSimulada::Iniciar(int porta) { return FServidor.Iniciar(porta); }

// Takes up the numbering of an earlier run. Meant to come before the first request, so that no
// number from that run is given out again.
void TSefazSimulada::GuardarNumeracaoEm(const std::string& arquivo) {
    std::lock_guard<std::mutex> g(FImpl->mutex);
    // Set even when the file does not exist yet; the first number given out creates it.
    FImpl->arquivoNumeracao = arquivo;
    if (!rtl::FileExists(arquivo)) return;
    const std::string texto = rtl::ReadFileBytes(arquivo);
    // A name that is missing from the file reads as 0, which the max below then ignores.
    auto valor = [&](const std::string& nome) {
        const size_t p = texto.find(nome + "=");
        return p == std::string::npos ? 0LL : std::strtoll(texto.c_str() + p + nome.size() + 1, nullptr, 10);
    };
    // The larger count wins, so loading a file cannot move the numbering backwards: with 5 in
    // memory and 3 in the file, it stays 5.
    FImpl->seqRecibo = std::max(FImpl->seqRecibo, valor("recibo"));
    FImpl->seqProt = std::max(FImpl->seqProt, valor("protocolo"));
}
void TSefazSimulada::Parar() { FServidor.Parar(); }
std::string TSefazSimulada::Url() const { return FServidor.Url("/ws/nfe.asmx"); }

// Returns a copy made under the lock, so the caller can go through it while requests keep
// arriving.
std::vector<TEntradaSefaz> TSefazSimulada::Log() const {
    std::lock_guard<std::mutex> g(FImpl->mutex);
    return FImpl->log;
}

TEntradaSefaz TSefazSimulada::Ultima() const {
    std::lock_guard<std::mutex> g(FImpl->mutex);
    if (FImpl->log.empty()) throw std::runtime_error("nenhum pedido chegou à autoridade simulada");
    return FImpl->log.back();
}

// Counted by the server, not from the log, so it can be the larger number: the GET page, refused
// envelopes and the early failures of Atender leave no log entry.
int TSefazSimulada::Requisicoes() const { return static_cast<int>(FServidor.Requisicoes().size()); }

// Empty for a key that was not authorised. A cancelled note keeps its authorisation protocol.
std::string TSefazSimulada::Protocolo(const std::string& chave) const {
    std::lock_guard<std::mutex> g(FImpl->mutex);
    auto it = FImpl->notas.find(chave);
    return it == FImpl->notas.end() ? std::string{} : it->second.nProt;
}

long long TSefazSimulada::Distribuir(const std::string& schema, const std::string& xml) {
    return DistribuirConteudo(schema, crypto::Base64Encode(crypto::GzipCompress(xml)));
}

// Takes the docZip text as it is, without compressing or checking it, so damaged content can be
// handed out too. Distribuir is the way in for plain XML.
long long TSefazSimulada::DistribuirConteudo(const std::string& schema, const std::string& conteudo) {
    std::lock_guard<std::mutex> g(FImpl->mutex);
    FImpl->distribuicao.push_back({++FImpl->seqNSU, schema, conteudo});
    return FImpl->seqNSU;
}

// With 100 the next document gets NSU 101. A value below one already used would break the
// ascending order that the distribution service counts on.
void TSefazSimulada::NSUInicial(long long nsu) {
    std::lock_guard<std::mutex> g(FImpl->mutex);
    FImpl->seqNSU = nsu;
}

// An unknown root and a root without active codes both give an empty map.
std::map<int, std::string> TSefazSimulada::CSCs(const std::string& raizCNPJ) const {
    std::lock_guard<std::mutex> g(FImpl->mutex);
    auto it = FImpl->cscs.find(raizCNPJ);
    return it == FImpl->cscs.end() ? std::map<int, std::string>{} : it->second;
}

namespace {

std::string Zip(const std::string& xml) { return crypto::Base64Encode(crypto::GzipCompress(xml)); }

const char* const kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
const char* const kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// The answer's envelope in the request's SOAP version: 1.1 (text/xml) or 1.2.
std::string Envelope(bool soap11, const std::string& servico, const std::string& resultado, const std::string& conteudo,
                     const std::string& cabecalho) {
    // The namespace of the answer is the service's own, built from the last part of the namespace
    // in the request.
    const std::string ns = std::string(kNS) + "/wsdl/" + servico;
    std::string s = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") +
                    (soap11 ? kSoap11 : kSoap12) +
                    "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">";
    if (!cabecalho.empty()) s += "<soap:Header><nfeCabecMsg xmlns=\"" + ns + "\">" + cabecalho + "</nfeCabecMsg></soap:Header>";
    s += "<soap:Body><" + resultado + " xmlns=\"" + ns + "\">" + conteudo + "</" + resultado + "></soap:Body></soap:Envelope>";
    return s;
}

// A SOAP fault; `doCliente` when the request is at fault (Sender, Client), else the server
// (Receiver, Server); `codigo` overrides both (VersionMismatch).
std::string Fault(bool soap11, const std::string& texto, bool doCliente = false, const char* codigo = nullptr) {
    // The text can hold pieces of the request, such as its SOAPAction, so it is cleared of markup
    // before it goes into the XML.
    const std::string t = Limitar(texto, 500);
    // The versions differ in structure, not just in namespace: 1.1 has faultcode and faultstring
    // without a prefix, while 1.2 nests Value and Text under Code and Reason.
    if (soap11)
        return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kSoap11 +
               "\"><soap:Body><soap:Fault><faultcode>soap:" + (codigo ? codigo : doCliente ? "Client" : "Server") +
               "</faultcode><faultstring>" + t + "</faultstring></soap:Fault></soap:Body></soap:Envelope>";
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kSoap12 +
           "\"><soap:Body><soap:Fault><soap:Code><soap:Value>soap:" +
           (codigo ? codigo : doCliente ? "Sender" : "Receiver") +
           "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + t +
           "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

std::string Minusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips any mix of spaces and quotes at both ends, since the action may arrive quoted or bare.
std::string SemAspas(std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '"')) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '"')) s.pop_back();
    return s;
}

// The content of the first element named `nome` (with its prefix, if any) of the text, as
// sent; empty when it is absent or empty.
std::string ConteudoBruto(const std::string& xml, const std::string& nome) {
    // Works on the raw body instead of writing the parsed tree out again, so the message is
    // logged, validated and checked for signatures in the client's own text.
    size_t ini = 0;
    for (;; ++ini) {
        ini = xml.find("<" + nome, ini);
        if (ini == std::string::npos) return {};
        // The name must end here, as in Campo, but a line break or a tab after it is accepted as
        // well.
        const size_t depois = ini + nome.size() + 1;
        if (depois < xml.size() && (xml[depois] == '>' || xml[depois] == '/' || std::isspace(static_cast<unsigned char>(xml[depois]))))
            break;
    }
    const size_t abre = xml.find('>', ini);
    if (abre == std::string::npos || xml[abre - 1] == '/') return {};
    // Searched without the '>', because a closing tag may have white space before it.
    const size_t fim = xml.find("</" + nome, abre);
    return fim == std::string::npos ? std::string{} : xml.substr(abre + 1, fim - abre - 1);
}

// What a request's envelope carries, read as a SOAP stack does: any prefixes, either version.
struct TPedidoSoap {
    bool soap11 = false;
    std::string acao;       // SOAPAction (1.1) or the content type's action (1.2), unquoted
    // Tells a request without an action from one whose action is empty.
    bool temAcao = false;
    std::string corpo;      // the local name of the body's element
    std::string servico;    // the namespace of nfeDadosMsg (else of the body's element)
    std::string cabecalho;  // the content of nfeCabecMsg
    std::string dados;      // the content of nfeDadosMsg
    bool temDados = false;
};

// Without `ns` an element of any namespace matches; this is how a wrong envelope version is told
// from a missing envelope.
bool Nome(xmlNodePtr n, const char* local, const char* ns = nullptr) {
    return n && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST local) &&
           (!ns || (n->ns && xmlStrEqual(n->ns->href, BAD_CAST ns)));
}

// The name with the prefix the client chose, which ConteudoBruto needs to find the same element in
// the raw text.
std::string NomeQualificado(xmlNodePtr n) {
    std::string r = reinterpret_cast<const char*>(n->name);
    if (n->ns && n->ns->prefix) r = std::string(reinterpret_cast<const char*>(n->ns->prefix)) + ":" + r;
    return r;
}

// Looks at direct children alone, unlike Achar, so a Body or Header somewhere deeper in the
// message is not taken for the envelope's own.
xmlNodePtr Filho(xmlNodePtr pai, const char* local, const char* ns = nullptr) {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (Nome(n, local, ns)) return n;
    return nullptr;
}

// Skips the text nodes that indentation leaves between elements.
xmlNodePtr PrimeiroElemento(xmlNodePtr pai) {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) return n;
    return nullptr;
}

// Reads the request; on a request no SOAP service takes, the answer it gets in `recusa`.
bool LerPedidoSoap(const TRequisicaoRecebida& req, TPedidoSoap& p, TRespostaHttp& recusa) {
    auto cab = [&](const char* nome) {
        auto it = req.Cabecalhos.find(nome);
        return it == req.Cabecalhos.end() ? std::string{} : it->second;
    };
    const std::string tipo = cab("content-type");
    // Drops the parameters: "text/xml; charset=utf-8" becomes "text/xml". The media type alone
    // decides the SOAP version, and the envelope is then held to it.
    const std::string midia = Minusculas(SemAspas(tipo.substr(0, tipo.find(';'))));
    if (midia == "text/xml") {
        p.soap11 = true;
        p.temAcao = req.Cabecalhos.count("soapaction") > 0;
        p.acao = SemAspas(cab("soapaction"));
    } else if (midia == "application/soap+xml") {
        // The search runs on a lower-case copy, but the value is cut from the original at the same
        // position, so the action keeps its case. Without a ';' after it, the value runs to the
        // end.
        const size_t a = Minusculas(tipo).find("action=");
        if (a != std::string::npos) {
            p.temAcao = true;
            p.acao = SemAspas(tipo.substr(a + 7, tipo.find(';', a) - a - 7));
        }
    } else {
        recusa = {415, "<html><body>Tipo de conteudo nao suportado: " + Limitar(tipo, 100) + "</body></html>", false,
                  false, "text/html; charset=utf-8"};
        return false;
    }
    const char* nsEnvelope = p.soap11 ? kSoap11 : kSoap12;
    // Fills `recusa` with a fault that blames the client and returns false, so that each check
    // below can refuse in one statement.
    auto falha = [&](const std::string& texto, const char* codigo = nullptr) {
        recusa = {500, Fault(p.soap11, texto, true, codigo), false, false,
                  p.soap11 ? "text/xml; charset=utf-8" : "application/soap+xml; charset=utf-8"};
        return false;
    };
    Doc doc = Ler(req.Corpo);
    if (!doc) return falha("Requisicao SOAP mal formada");
    xmlNodePtr env = xmlDocGetRootElement(doc.get());
    if (!Nome(env, "Envelope")) return falha("Requisicao sem o elemento Envelope");
    // The element is an Envelope by now, so a different namespace means the other SOAP version,
    // not a missing envelope.
    if (!Nome(env, "Envelope", nsEnvelope))
        return falha(std::string("Versao SOAP do envelope difere do tipo de conteudo ") + midia, "VersionMismatch");
    xmlNodePtr body = Filho(env, "Body", nsEnvelope);
    xmlNodePtr elemento = PrimeiroElemento(body);
    if (!elemento) return falha("Requisicao sem o elemento do corpo SOAP");
    p.corpo = reinterpret_cast<const char*>(elemento->name);
    // Two shapes are accepted: nfeDadosMsg directly in the body, or inside an element named after
    // the operation.
    xmlNodePtr dados = Nome(elemento, "nfeDadosMsg") ? elemento : Filho(elemento, "nfeDadosMsg");
    // The namespace of nfeDadosMsg comes first, and the wrapping element's is the fallback.
    xmlNodePtr comNs = dados && dados->ns ? dados : elemento;
    if (comNs->ns) p.servico = reinterpret_cast<const char*>(comNs->ns->href);
    if (dados) {
        p.temDados = true;
        p.dados = ConteudoBruto(req.Corpo, NomeQualificado(dados));
    }
    if (xmlNodePtr header = Filho(env, "Header", nsEnvelope))
        if (xmlNodePtr c = Filho(header, "nfeCabecMsg")) p.cabecalho = ConteudoBruto(req.Corpo, NomeQualificado(c));
    // The action picks the operation: one of another service, or none in SOAP 1.1, is refused
    // before the message is read (an action of SOAP 1.2 is optional).
    if ((p.soap11 || p.temAcao) && (p.servico.empty() || (p.acao != p.servico && p.acao.rfind(p.servico + "/", 0) != 0)))
        return falha("Server did not recognize the value of HTTP Header SOAPAction: " + p.acao + ".");
    // Comes after the check of the action, so a request with both faults is told about the action.
    if (!dados) return falha("Requisicao sem o elemento nfeDadosMsg");
    return true;
}

// CNPJ of the client certificate (the digits after the last ':' of its subject).
std::string CNPJCertificado(const std::string& sujeito) {
    // Fifteen characters from the ':' are the colon and fourteen digits: "CN=X:12345678000195,
    // C=BR" gives 12345678000195. Without a colon the result is empty, and MesmaRaiz then matches
    // nothing.
    const size_t p = sujeito.rfind(':');
    return p == std::string::npos ? std::string{} : Digitos(sujeito.substr(p, 15)).substr(0, 14);
}

// The first total of ICMSTot that differs from the sum over the items' tax groups (rules
// 531 to 534 of the authority, and those of PIS and COFINS); 0 when they agree.
int TotalDifereDosItens(const std::string& nfe, std::string& xMotivo) {
    const std::string tot = Campo(nfe, "ICMSTot");
    // `campo` is the name inside the item's group and `total` the name in ICMSTot. They differ for
    // tax substitution, where the items' vICMSST adds up to vST.
    struct Regra {
        int cStat;
        const char* grupo;
        const char* campo;
        const char* total;
        const char* motivo;
    };
    const Regra regras[] = {
        {531, "ICMS", "vBC", "vBC", "Total da BC ICMS difere do somatorio dos itens"},
        {532, "ICMS", "vICMS", "vICMS", "Total do ICMS difere do somatorio dos itens"},
        {533, "ICMS", "vBCST", "vBCST", "Total da BC ICMS-ST difere do somatorio dos itens"},
        {534, "ICMS", "vICMSST", "vST", "Total do ICMS-ST difere do somatorio dos itens"},
        {602, "PIS", "vPIS", "vPIS", "Total do PIS difere do somatorio dos itens sujeitos ao ICMS"},
        {603, "COFINS", "vCOFINS", "vCOFINS", "Total do COFINS difere do somatorio dos itens sujeitos ao ICMS"}};
    // An absent field counts as zero, so an item without the tax group adds nothing.
    auto numero = [](const std::string& t) { return t.empty() ? 0.0 : std::strtod(t.c_str(), nullptr); };
    for (const Regra& r : regras) {
        double soma = 0;
        for (int i = 1;; ++i) {
            const std::string det = Elemento(nfe, "det", i);
            if (det.empty()) break;
            // Narrowed to the group first, because PIS and COFINS may have a vBC of their own that
            // must not enter the ICMS sum.
            soma += numero(Campo(Campo(det, r.grupo), r.campo));
        }
        // Half a cent of slack absorbs the rounding of binary fractions, while a real difference
        // of one cent, 0.01, is still reported.
        if (std::abs(soma - numero(Campo(tot, r.total))) > 0.005) {
            xMotivo = std::string("Rejeicao: ") + r.motivo;
            // `xMotivo` is written just on this path, so the caller's own text stands when the
            // totals agree.
            return r.cStat;
        }
    }
    return 0;
}

// Compares the first eight digits, the CNPJ root shared by a company's branches: 12345678000195
// and 12345678000276 match. Strings shorter than eight do not match even when equal, so an empty
// certificate CNPJ is refused.
bool MesmaRaiz(const std::string& a, const std::string& b) { return a.size() >= 8 && b.size() >= 8 && a.substr(0, 8) == b.substr(0, 8); }

}  // namespace

// The order matters: the delay and the transport failures come before the request is read, the
// envelope before the lock, and the dispatch under it. What is answered before the dispatch
// changes no state and is not logged.
TRespostaHttp TSefazSimulada::Atender(const TRequisicaoRecebida& req) {
    Impl& I = *FImpl;
    // Waits in steps of 10 ms and reads AtrasoMs again at each one, so lowering it shortens a wait
    // already under way. The lock is not held yet, so other requests are not kept waiting by it.
    for (int esperado = 0; esperado < AtrasoMs; esperado += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TRespostaHttp r;
    switch (Falha) {
        case TFalha::Http500: return {500, "<html><body>Erro interno do servidor</body></html>", false, false};
        case TFalha::Derrubar: r.Derrubar = true; return r;
        default: break;
    }
    // A browser's visit gets the service's page, as a web service of the authority shows it;
    // no other method is served.
    if (req.Metodo == "GET")
        return {200,
                "<html><head><title>SEFAZ simulada</title></head><body><h1>Servicos da NF-e e da NFC-e</h1>"
                "<p>Este endereco atende requisicoes SOAP 1.1 e 1.2 (POST), layouts 3.10 e 4.00.</p></body></html>",
                false, false, "text/html; charset=utf-8"};
    if (req.Metodo != "POST") return {405, "<html><body>Metodo nao permitido</body></html>", false, false, "text/html; charset=utf-8"};
    TPedidoSoap pedido;
    TRespostaHttp recusa;
    if (!LerPedidoSoap(req, pedido, recusa)) return recusa;
    r.ContentType = pedido.soap11 ? "text/xml; charset=utf-8" : "application/soap+xml; charset=utf-8";
    // Comes after the envelope was read because the fault has to be in the request's SOAP version.
    if (Falha == TFalha::SoapFault) return {500, Fault(pedido.soap11, "Servidor indisponivel"), false, false, r.ContentType};
    // Held to the end of the method, so requests are processed one at a time and nothing can
    // register the same key or range between a check and its insertion.
    std::lock_guard<std::mutex> g(I.mutex);
    TEntradaSefaz e;
    e.Caminho = req.Caminho;
    e.Corpo = pedido.corpo;
    // The part after the last '/'. Without a slash, rfind gives npos, npos + 1 wraps to 0 and the
    // whole text is kept.
    e.Servico = pedido.servico.substr(pedido.servico.rfind('/') + 1);
    e.Cabecalho = pedido.cabecalho;
    const std::string& msg = pedido.dados;
    e.Mensagem = msg;
    // the message's root element, past a declaration or a comment
    size_t inicioMsg = 0;
    while ((inicioMsg = msg.find('<', inicioMsg)) != std::string::npos && inicioMsg + 1 < msg.size() &&
           (msg[inicioMsg + 1] == '?' || msg[inicioMsg + 1] == '!'))
        ++inicioMsg;
    const std::string raizMsg = inicioMsg == std::string::npos ? std::string{} : msg.substr(inicioMsg);
    // For a message that starts with <enviNFe versao="4.00"> this is enviNFe, the text between '<'
    // and the first space, '/' or '>'. The dispatch below goes by it and not by the name of the
    // service.
    e.Raiz = raizMsg.empty() ? std::string{} : raizMsg.substr(1, raizMsg.find_first_of(" \t\r\n/>") - 1);
    // the services of layout 4.00 answer in nfeResultMsg, without a SOAP header
    const bool servico4 = !e.Servico.empty() && e.Servico.back() == '4';
    const std::string sujeito = CNPJCertificado(req.SujeitoCliente);
    // Picks the schema file and is echoed in the answers, so one piece of code serves the
    // different layouts.
    const std::string versao = Atributo(raizMsg, "versao");
    const std::string tpAmb = Campo(msg, "tpAmb");
    // The state comes from the SOAP header of the older layouts, then from the message, then falls
    // back to 35.
    std::string cUF = Campo(e.Cabecalho, "cUF");
    if (cUF.empty()) cUF = Campo(msg, "cUF");
    if (cUF.empty()) cUF = "35";
    std::string resultado, conteudo, erro;
    // (a reply names the environment of the service that answers it)
    const std::string cab = "<tpAmb>" + std::to_string(Ambiente.load()) + "</tpAmb><verAplic>" + kVerAplic + "</verAplic>";

    // Leaves the validator's message in `erro`, which motivo225 reads afterwards. It has to be the
    // first test of a branch, since the later ones take the fields of the message as well formed.
    auto schema = [&](const std::string& xsd) { return I.Validar(msg, xsd, erro); };
    auto motivo225 = [&] { return "Rejeicao: Falha no Schema XML [" + Limitar(erro, 200) + "]"; };
    // a message of the other environment than the one this service is
    const std::string ambiente = std::to_string(Ambiente.load());
    // A message without tpAmb counts as one of the other environment.
    auto outroAmbiente = [&](const std::string& tp) { return tp != ambiente; };
    const char* const motivo252 = "Rejeicao: Ambiente informado diverge do Ambiente de recebimento";

    if (e.Raiz == "consStatServ") {
        // The result names set in the branches serve the older layouts; a service of layout 4.00
        // has its name replaced at the end.
        resultado = "nfeStatusServicoNF2Result";
        e.cStat = !schema("consStatServ_v" + versao + ".xsd") ? 225 : outroAmbiente(tpAmb) ? 252 : 107;
        // dhRetorno goes out just when a clock deviation is set, which lets a client see a server
        // whose time differs from its own.
        conteudo = "<retConsStatServ versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\">" + cab + "<cStat>" +
                   std::to_string(e.cStat) + "</cStat><xMotivo>" +
                   (e.cStat == 107   ? std::string("Servico em Operacao")
                    : e.cStat == 252 ? std::string(motivo252)
                                     : motivo225()) +
                   "</xMotivo><cUF>" +
                   Campo(msg, "cUF") + "</cUF><dhRecbto>" + Agora() + "</dhRecbto><tMed>" + std::to_string(TMed) +
                   "</tMed>" + (DesvioRelogioMin ? "<dhRetorno>" + Agora(DesvioRelogioMin) + "</dhRetorno>" : "") +
                   "</retConsStatServ>";
    } else if (e.Raiz == "enviNFe") {
        resultado = "nfeAutorizacaoLoteResult";
        e.idLote = Campo(msg, "idLote");
        e.indSinc = Campo(msg, "indSinc");
        std::string protocolos;
        int n = 0;
        if (!schema("enviNFe_v" + versao + ".xsd")) {
            e.cStat = 225;
        } else {
            for (int i = 1;; ++i) {
                const std::string nfe = Elemento(msg, "NFe", i);
                if (nfe.empty()) break;
                ++n;
                std::string digest;
                // One bad signature ends the loop and makes 297 the answer of the whole batch,
                // unlike the rules below, which reject a note in its own protNFe.
                if (!VerificarAssinatura(nfe, "infNFe", I.ac, erro, digest)) {
                    e.cStat = 297;
                    break;
                }
                // The key is taken from the Id attribute, which is the value the signature's
                // reference points to.
                const std::string chave = Digitos(Atributo(Elemento(nfe, "infNFe"), "Id"));
                const std::string emit = Campo(Campo(nfe, "emit"), "CNPJ");
                const std::string numero = emit + "/" + Campo(nfe, "mod") + "/" + Campo(nfe, "serie") + "/" + Campo(nfe, "nNF");
                int cStat = 100;
                std::string xMotivo = "Autorizado o uso da NF-e";
                const std::string ide = Campo(nfe, "ide");
                // The first rule that fails decides the code. The key is looked up before the
                // number because a note sent again would fail both, and 204 says that it is the
                // same note, while 539 means another note took the number. The totals rule writes
                // `xMotivo` itself.
                if (!DigitoChaveConfere(chave))
                    cStat = 236, xMotivo = "Rejeicao: Chave de Acesso com digito verificador invalido";
                else if (outroAmbiente(Campo(ide, "tpAmb")))
                    cStat = 252, xMotivo = motivo252;
                else if (!MesmaRaiz(emit, sujeito))
                    cStat = 213, xMotivo = "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital";
                else if (Campo(ide, "mod") == "65" && Campo(Campo(nfe, "infNFeSupl"), "qrCode").empty())
                    cStat = 394, xMotivo = "Rejeicao: Nota Fiscal sem a informacao do QR-Code";
                else if (I.notas.count(chave))
                    cStat = 204, xMotivo = "Rejeicao: Duplicidade de NF-e [nRec:" + Zeros(I.seqRecibo, 15) + "]";
                else if (const int total = TotalDifereDosItens(nfe, xMotivo))
                    cStat = total;
                else if (I.numeros.count(numero))
                    cStat = 539, xMotivo = "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso [chNFe:" +
                                           I.numeros[numero] + "]";
                // ChaveTrocada changes the key in the answer alone; the note is still stored under
                // its real key.
                std::string prot = "<protNFe versao=\"" + versao + "\"><infProt><tpAmb>" + ambiente + "</tpAmb><verAplic>" +
                                   kVerAplic + "</verAplic><chNFe>" + (ChaveTrocada.empty() ? chave : ChaveTrocada) +
                                   "</chNFe><dhRecbto>" + Agora() +
                                   "</dhRecbto>";
                // A protocol number is spent on an authorised note alone. Rejected ones leave no
                // record, so they can be corrected and sent again with the same number.
                if (cStat == 100) {
                    Impl::Nota nota;
                    nota.nProt = I.NovoProtocolo(cUF);
                    // The replaced digest is stored with the note, so later queries and downloads
                    // repeat it.
                    nota.digVal = DigValTrocado ? "AAAAAAAAAAAAAAAAAAAAAAAAAAA=" : digest;
                    nota.cnpj = emit;
                    nota.nfe = nfe;
                    nota.versao = versao;
                    nota.dest = Campo(Campo(nfe, "dest"), "CNPJ");
                    prot += "<nProt>" + nota.nProt + "</nProt><digVal>" + nota.digVal + "</digVal>";
                    prot += "<cStat>100</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
                    // Stored once the text is complete, since later answers send it without adding
                    // anything.
                    nota.protNFe = prot;
                    I.notas[chave] = nota;
                    I.numeros[numero] = chave;
                } else {
                    prot += "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo></infProt></protNFe>";
                }
                protocolos += prot;
            }
        }
        const std::string raiz = "<retEnviNFe versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\">" + cab;
        if (e.cStat == 225 || e.cStat == 297) {
            conteudo = raiz + "<cStat>" + std::to_string(e.cStat) + "</cStat><xMotivo>" +
                       (e.cStat == 225 ? motivo225() : "Rejeicao: Assinatura difere do calculado") + "</xMotivo><cUF>" +
                       cUF + "</cUF><dhRecbto>" + Agora() + "</dhRecbto></retEnviNFe>";
        } else if (e.indSinc == "1" && n > 1) {
            e.cStat = 452;
            conteudo = raiz + "<cStat>452</cStat><xMotivo>Rejeicao: Solicitada resposta sincrona para Lote com mais de "
                              "uma NF-e</xMotivo><cUF>" + cUF + "</cUF><dhRecbto>" + Agora() + "</dhRecbto></retEnviNFe>";
        } else if (e.indSinc == "1") {
            // The synchronous answer carries the protocols at once, and no receipt is created.
            e.cStat = 104;
            conteudo = raiz + "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>" + cUF + "</cUF><dhRecbto>" +
                       Agora() + "</dhRecbto>" + protocolos + "</retEnviNFe>";
        } else {
            e.cStat = 103;
            // The asynchronous answer gives a receipt alone; the protocols wait in `lotes` for a
            // consReciNFe with that number.
            const std::string nRec = I.NovoRecibo(cUF);
            I.lotes[nRec] = {0, protocolos, tpAmb, cUF};
            conteudo = raiz + "<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>" + cUF +
                       "</cUF><dhRecbto>" + Agora() + "</dhRecbto><infRec><nRec>" + nRec + "</nRec><tMed>" +
                       std::to_string(TMed) + "</tMed></infRec></retEnviNFe>";
        }
    } else if (e.Raiz == "consReciNFe") {
        resultado = "nfeRetAutorizacaoLoteResult";
        const std::string nRec = Campo(msg, "nRec");
        std::string resto;
        if (!schema("consReciNFe_v" + versao + ".xsd")) {
            e.cStat = 225;
        } else if (outroAmbiente(tpAmb)) {
            e.cStat = 252;
        } else if (!I.lotes.count(nRec)) {
            e.cStat = 106;
        } else {
            Impl::Lote& l = I.lotes[nRec];
            // With Processando at 2, the first two queries get 105 and the third gets 104 with the
            // protocols; a negative value keeps the batch in processing for good. The batch is not
            // removed, so asking again repeats the result.
            const bool emProcessamento = Processando < 0 || l.consultas < Processando;
            ++l.consultas;
            e.cStat = emProcessamento ? 105 : 104;
            if (!emProcessamento) resto = l.protocolos;
        }
        const char* motivos[] = {"Lote processado", "Lote em processamento", "Lote nao localizado"};
        const std::string xMotivo = e.cStat == 225   ? motivo225()
                                    : e.cStat == 252 ? std::string(motivo252)
                                                     : motivos[e.cStat == 104 ? 0 : e.cStat == 105 ? 1 : 2];
        conteudo = "<retConsReciNFe versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\">" + cab + "<nRec>" + nRec +
                   "</nRec><cStat>" + std::to_string(e.cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" +
                   cUF + "</cUF><dhRecbto>" + Agora() + "</dhRecbto>" + resto + "</retConsReciNFe>";
    } else if (e.Raiz == "consSitNFe") {
        resultado = "nfeConsultaNF2Result";
        const std::string chave = Campo(msg, "chNFe");
        std::string xMotivo, resto;
        if (!schema("consSitNFe_v" + versao + ".xsd")) {
            e.cStat = 225, xMotivo = motivo225();
        } else if (outroAmbiente(tpAmb)) {
            e.cStat = 252, xMotivo = motivo252;
        } else if (!DigitoChaveConfere(chave)) {
            e.cStat = 236, xMotivo = "Rejeicao: Chave de Acesso com digito verificador invalido";
        } else if (!I.notas.count(chave)) {
            e.cStat = 217, xMotivo = "Rejeicao: NF-e nao consta na base de dados da SEFAZ";
        } else {
            // A cancelled note is answered with 101 and both documents, the authorisation followed
            // by the cancellation event.
            const Impl::Nota& n = I.notas[chave];
            const bool cancelada = !n.procEvento.empty();
            e.cStat = cancelada ? 101 : 100;
            xMotivo = cancelada ? "Cancelamento de NF-e homologado" : "Autorizado o uso da NF-e";
            resto = n.protNFe + n.procEvento;
        }
        conteudo = "<retConsSitNFe versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\">" + cab + "<cStat>" +
                   std::to_string(e.cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" + cUF +
                   "</cUF><dhRecbto>" + Agora() + "</dhRecbto><chNFe>" +
                   (ChaveTrocada.empty() ? chave : ChaveTrocada) + "</chNFe>" + resto +
                   "</retConsSitNFe>";
    } else if (e.Raiz == "inutNFe") {
        resultado = "nfeInutilizacaoNF2Result";
        const std::string inf = Campo(msg, "infInut");
        // The Id identifies the range: a request counts as repeated when its Id is the same as
        // that of one already accepted.
        const std::string faixa = Atributo(Elemento(msg, "infInut"), "Id");
        std::string xMotivo, digest, nProt;
        if (!schema("inutNFe_v" + versao + ".xsd")) {
            e.cStat = 225, xMotivo = motivo225();
        } else if (outroAmbiente(Campo(inf, "tpAmb"))) {
            e.cStat = 252, xMotivo = motivo252;
        } else if (!VerificarAssinatura(msg, "infInut", I.ac, erro, digest)) {
            e.cStat = 297, xMotivo = "Rejeicao: Assinatura difere do calculado";
        } else if (!MesmaRaiz(Campo(inf, "CNPJ"), sujeito)) {
            e.cStat = 213, xMotivo = "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital";
        } else if (I.inutilizadas.count(faixa)) {
            e.cStat = 563, xMotivo = "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao";
        } else {
            // Reached after the other checks have passed, so a refused request does not use up its
            // range.
            I.inutilizadas.insert(faixa);
            e.cStat = 102, xMotivo = "Inutilizacao de numero homologado";
            // Left empty on a rejection, which is also how the code below knows to leave out the
            // protocol and the Id attribute.
            nProt = I.NovoProtocolo(cUF);
        }
        std::string corpoInf = cab + "<cStat>" + std::to_string(e.cStat) + "</cStat><xMotivo>" + xMotivo +
                               "</xMotivo><cUF>" + Campo(inf, "cUF") + "</cUF>";
        if (e.cStat == 102)
            corpoInf += "<ano>" + Campo(inf, "ano") + "</ano><CNPJ>" + Campo(inf, "CNPJ") + "</CNPJ><mod>" +
                        Campo(inf, "mod") + "</mod><serie>" + Campo(inf, "serie") + "</serie><nNFIni>" +
                        Campo(inf, "nNFIni") + "</nNFIni><nNFFin>" + Campo(inf, "nNFFin") + "</nNFFin>";
        corpoInf += "<dhRecbto>" + Agora() + "</dhRecbto>";
        if (!nProt.empty()) corpoInf += "<nProt>" + nProt + "</nProt>";
        conteudo = "<retInutNFe versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\"><infInut" +
                   (nProt.empty() ? std::string{} : " Id=\"ID" + nProt + "\"") + ">" + corpoInf + "</infInut></retInutNFe>";
    } else if (e.Raiz == "ConsCad") {
        resultado = "consultaCadastro2Result";
        const std::string inf = Campo(msg, "infCons");
        const std::string uf = Campo(inf, "UF");
        std::string chaveCad;
        // There is no break, so when several are filled in the last of IE, CNPJ and CPF is the one
        // echoed.
        for (const char* t : {"IE", "CNPJ", "CPF"})
            if (!Campo(inf, t).empty()) chaveCad = std::string("<") + t + ">" + Campo(inf, t) + "</" + t + ">";
        e.cStat = schema("consCad_v" + versao + ".xsd") ? 111 : 225;
        conteudo = "<retConsCad versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\"><infCons><verAplic>" + kVerAplic +
                   "</verAplic><cStat>" + std::to_string(e.cStat) + "</cStat><xMotivo>" +
                   (e.cStat == 111 ? std::string("Consulta cadastro com uma ocorrencia") : motivo225()) +
                   "</xMotivo><UF>" + uf + "</UF>" + chaveCad + "<dhCons>" + Agora() + "</dhCons><cUF>" + cUF +
                   "</cUF>";
        // One fixed record whatever was asked; just the state follows the request.
        if (e.cStat == 111)
            conteudo += "<infCad><IE>112233445566</IE><CNPJ>58716523000119</CNPJ><UF>" + uf +
                        "</UF><cSit>1</cSit><indCredNFe>1</indCredNFe><indCredCTe>4</indCredCTe>"
                        "<xNome>POSTO TESTE LTDA</xNome></infCad>";
        conteudo += "</infCons></retConsCad>";
    } else if (e.Raiz == "envEvento") {
        resultado = "nfeRecepcaoEventoResult";
        e.idLote = Campo(msg, "idLote");
        // The first event's type picks the schema for the whole message, as the validation covers
        // the batch at once.
        const std::string tipo = Campo(msg, "tpEvento");
        const std::string xsd = tipo == "110111"   ? "envEventoCancNFe_v1.00.xsd"
                                : tipo == "110110" ? "envCCe_v1.00.xsd"
                                : tipo == "110140" ? "envEPEC_v1.00.xsd"
                                : tipo.rfind("2102", 0) == 0 ? "envConfRecebto_v1.00.xsd"
                                                             : "envEvento_v1.00.xsd";
        std::string retornos, xMotivo = "Lote de Evento Processado";
        if (!schema(xsd)) {
            e.cStat = 225, xMotivo = motivo225();
        } else {
            // The batch counts as processed even when its events are refused: each event has its
            // own code in its retEvento.
            e.cStat = 128;
            for (int i = 1;; ++i) {
                const std::string evento = Elemento(msg, "evento", i);
                if (evento.empty()) break;
                const std::string chave = Campo(evento, "chNFe");
                const std::string tp = Campo(evento, "tpEvento");
                std::string digest, nProt, motivo;
                int cStat = 135;
                // Stays valid through the loop body, because events change a note but do not add
                // or remove any.
                auto it = I.notas.find(chave);
                // As with the notes, the first failing rule decides. The test for an unknown key
                // has to stand before those that read `it`. Both the event's author and the note's
                // issuer must share the root of the certificate.
                if (!VerificarAssinatura(evento, "infEvento", I.ac, erro, digest))
                    cStat = 297, motivo = "Rejeicao: Assinatura difere do calculado";
                else if (outroAmbiente(Campo(evento, "tpAmb")))
                    cStat = 252, motivo = motivo252;
                else if (!DigitoChaveConfere(chave))
                    cStat = 236, motivo = "Rejeicao: Chave de Acesso com digito verificador invalido";
                else if (it == I.notas.end())
                    cStat = 494, motivo = "Rejeicao: Chave de Acesso inexistente";
                else if (!MesmaRaiz(Campo(evento, "CNPJ"), sujeito) || !MesmaRaiz(it->second.cnpj, sujeito))
                    cStat = 574, motivo = "Rejeicao: O autor do evento diverge do emissor da NF-e";
                else if (tp == "110111" && !it->second.procEvento.empty())
                    cStat = 573, motivo = "Rejeicao: Duplicidade de evento";
                else if (tp == "110111" && Campo(evento, "nProt") != it->second.nProt)
                    cStat = 222, motivo = "Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado";
                else
                    motivo = "Evento registrado e vinculado a NF-e";
                std::string inf = "<tpAmb>" + Campo(evento, "tpAmb") + "</tpAmb><verAplic>" + kVerAplic +
                                  "</verAplic><cOrgao>" + Campo(evento, "cOrgao") + "</cOrgao><cStat>" +
                                  std::to_string(cStat) + "</cStat><xMotivo>" + motivo + "</xMotivo><chNFe>" + chave +
                                  "</chNFe><tpEvento>" + tp + "</tpEvento>";
                if (cStat == 135) {
                    // A registered event gets a protocol from the same sequence as the notes; a
                    // refused one spends none.
                    nProt = I.NovoProtocolo(cUF);
                    inf += "<xEvento>" + Campo(evento, "descEvento") + "</xEvento><nSeqEvento>" +
                           Campo(evento, "nSeqEvento") + "</nSeqEvento>";
                }
                inf += "<dhRegEvento>" + Agora() + "</dhRegEvento>";
                if (!nProt.empty()) inf += "<nProt>" + nProt + "</nProt>";
                const std::string ret = "<retEvento versao=\"1.00\"><infEvento" +
                                        (nProt.empty() ? std::string{} : " Id=\"ID" + nProt + "\"") + ">" + inf +
                                        "</infEvento></retEvento>";
                retornos += ret;
                // This is what cancels the note: with procEvento filled, a query answers 101, a
                // second cancellation gets 573 and the recipient's list shows situation 3. Other
                // event types are answered but leave nothing on the note.
                if (cStat == 135 && tp == "110111")
                    it->second.procEvento = "<procEventoNFe versao=\"1.00\">" + evento + ret + "</procEventoNFe>";
            }
        }
        conteudo = "<retEnvEvento versao=\"1.00\" xmlns=\"" + std::string(kNS) + "\"><idLote>" + e.idLote +
                   "</idLote>" + cab + "<cOrgao>" + cUF + "</cOrgao><cStat>" + std::to_string(e.cStat) +
                   "</cStat><xMotivo>" + xMotivo + "</xMotivo>" + retornos + "</retEnvEvento>";
    } else if (e.Raiz == "distDFeInt") {
        resultado = "nfeDistDFeInteresseResult";
        const std::string ini = "<retDistDFeInt versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\">" + cab;
        std::string xMotivo, docs;
        long long ultimo = 0;
        // The highest NSU there is, sent as maxNSU so that the client can tell whether more
        // documents wait.
        const long long maximo = I.distribuicao.empty() ? 0 : I.distribuicao.back().nsu;
        auto doc = [](const Impl::Distribuido& d) {
            return "<docZip NSU=\"" + Zeros(d.nsu, 15) + "\" schema=\"" + d.schema + "\">" + d.conteudo + "</docZip>";
        };
        if (!schema("distDFeInt_v" + versao + ".xsd")) {
            e.cStat = 225, xMotivo = motivo225();
        } else if (outroAmbiente(tpAmb)) {
            e.cStat = 252, xMotivo = motivo252;
        } else if (!MesmaRaiz(Digitos(Campo(msg, "CNPJ")), sujeito) && Campo(msg, "CPF").empty()) {
            e.cStat = 593, xMotivo = "Rejeicao: CNPJ-Base consultado difere do CNPJ-Base do Certificado Digital";
        } else if (!Campo(msg, "consNSU").empty()) {
            // std::stoll throws on text that is not a number, so this depends on the schema check
            // having come first.
            const long long pedido = std::stoll(Campo(msg, "NSU"));
            for (const auto& d : I.distribuicao)
                if (d.nsu == pedido) docs = doc(d), ultimo = pedido;
            e.cStat = docs.empty() ? 137 : 138;
        } else if (!Campo(msg, "consChNFe").empty()) {
            const std::string chave = Campo(msg, "chNFe");
            if (!DigitoChaveConfere(chave)) {
                e.cStat = 236, xMotivo = "Rejeicao: Chave de Acesso com digito verificador invalido";
            } else {
                // Each content is unpacked to look for the key in its text, so the note itself and
                // the events that mention it are all returned.
                for (const auto& d : I.distribuicao) {
                    std::string xml;
                    try {
                        xml = crypto::GzipDecompress(crypto::Base64Decode(d.conteudo));
                    } catch (const std::exception&) {
                        continue;  // a content put there damaged on purpose
                    }
                    if (xml.find(chave) != std::string::npos) docs += doc(d), ultimo = d.nsu;
                }
                e.cStat = docs.empty() ? 137 : 138;
            }
        } else {
            ultimo = std::stoll(Campo(msg, "ultNSU"));
            int n = 0;
            // At most 50 documents go in one answer, and `ultimo` follows the last one sent. With
            // 120 documents and ultNSU 0, the client gets 1 to 50, then asks from 50 and gets 51
            // to 100, then 101 to 120.
            for (const auto& d : I.distribuicao)
                if (d.nsu > ultimo && n < 50) docs += doc(d), ultimo = d.nsu, ++n;
            // With nothing new, the position moves up to the highest NSU but not below what the
            // client sent.
            if (docs.empty()) ultimo = std::max(ultimo, maximo);
            e.cStat = docs.empty() ? 137 : 138;
        }
        // Already filled when the request was refused, so the general texts do not replace the
        // reason.
        if (xMotivo.empty())
            xMotivo = e.cStat == 138 ? "Documento localizado" : "Nenhum documento localizado";
        conteudo = ini + "<cStat>" + std::to_string(e.cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><dhResp>" +
                   Agora() + "</dhResp>";
        // A rejection carries no NSU, so the client's saved position is not disturbed by it.
        if (e.cStat == 137 || e.cStat == 138)
            conteudo += "<ultNSU>" + Zeros(ultimo, 15) + "</ultNSU><maxNSU>" + Zeros(maximo, 15) + "</maxNSU>" +
                        (docs.empty() ? std::string{} : "<loteDistDFeInt>" + docs + "</loteDistDFeInt>");
        conteudo += "</retDistDFeInt>";
    } else if (e.Raiz == "downloadNFe") {
        resultado = "nfeDownloadNFResult";
        std::string xMotivo = "Pedido de Download processado", docs;
        if (!schema("downloadNFe_v" + versao + ".xsd")) {
            e.cStat = 225, xMotivo = motivo225();
        } else if (outroAmbiente(tpAmb)) {
            e.cStat = 252, xMotivo = motivo252;
        } else {
            e.cStat = 139;
            for (int i = 1;; ++i) {
                // Elemento picks the n-th key and Campo takes off its tags; the first empty result
                // ends the list.
                const std::string ch = Campo(Elemento(msg, "chNFe", i), "chNFe");
                if (ch.empty()) break;
                auto it = I.notas.find(ch);
                // Each key gets its own retNFe with its own code, so one unknown note does not
                // spoil the download of the others.
                docs += "<retNFe><chNFe>" + ch + "</chNFe>";
                if (it == I.notas.end() || it->second.nfe.empty()) {
                    docs += "<cStat>217</cStat><xMotivo>Rejeicao: NF-e nao consta na base de dados da SEFAZ</xMotivo>";
                } else {
                    const Impl::Nota& n = it->second;
                    docs += "<cStat>140</cStat><xMotivo>Download disponibilizado</xMotivo>";
                    // Two forms of delivery: the note and its protocol compressed apart, or both
                    // joined in one nfeProc document and compressed together.
                    if (DownloadEmGrupo)
                        docs += "<procNFeGrupoZip><NFeZip>" + Zip(n.nfe) + "</NFeZip><protNFeZip>" + Zip(n.protNFe) +
                                "</protNFeZip></procNFeGrupoZip>";
                    else
                        docs += "<procNFeZip>" +
                                Zip("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"" + n.versao +
                                    "\" xmlns=\"" + kNS + "\">" + n.nfe + n.protNFe + "</nfeProc>") +
                                "</procNFeZip>";
                }
                docs += "</retNFe>";
            }
        }
        conteudo = "<retDownloadNFe versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\">" + cab + "<cStat>" +
                   std::to_string(e.cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><dhResp>" + Agora() +
                   "</dhResp>" + docs + "</retDownloadNFe>";
    } else if (e.Raiz == "consNFeDest") {
        resultado = "nfeConsultaNFDestResult";
        const std::string cnpj = Campo(msg, "CNPJ");
        std::string xMotivo, rets;
        long long nsu = 0;
        if (!schema("consNFeDest_v" + versao + ".xsd")) {
            e.cStat = 225, xMotivo = motivo225();
        } else if (outroAmbiente(tpAmb)) {
            e.cStat = 252, xMotivo = motivo252;
        } else if (!MesmaRaiz(cnpj, sujeito)) {
            e.cStat = 593, xMotivo = "Rejeicao: CNPJ-Base consultado difere do CNPJ-Base do Certificado Digital";
        } else {
            for (const auto& [chave, n] : I.notas) {
                // Counted before the filter, so the number is the note's place in key order among
                // the stored notes, and the list for one recipient can have gaps. A new note whose
                // key sorts earlier moves the later ones up.
                ++nsu;
                // The recipient must match the full CNPJ, though the access check above compares
                // the root alone.
                if (n.dest != cnpj) continue;
                const std::string inf = Campo(n.nfe, "infNFe");
                rets += "<ret><resNFe NSU=\"" + std::to_string(nsu) + "\"><chNFe>" + chave + "</chNFe><CNPJ>" + n.cnpj +
                        "</CNPJ><xNome>" + Campo(Campo(inf, "emit"), "xNome") + "</xNome><IE>" +
                        Campo(Campo(inf, "emit"), "IE") + "</IE><dEmi>" + Campo(inf, "dhEmi").substr(0, 10) +
                        "</dEmi><tpNF>" + Campo(inf, "tpNF") + "</tpNF><vNF>" + Campo(Campo(inf, "total"), "vNF") +
                        "</vNF><digVal>" + n.digVal + "</digVal><dhRecbto>" + Agora() + "</dhRecbto><cSitNFe>" +
                        (n.procEvento.empty() ? "1" : "3") + "</cSitNFe><cSitConf>0</cSitConf></resNFe></ret>";
            }
            e.cStat = rets.empty() ? 137 : 138;
            xMotivo = rets.empty() ? "Nenhum documento localizado para o destinatario" : "Consulta realizada com sucesso";
        }
        conteudo = "<retConsNFeDest versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\">" + cab + "<cStat>" +
                   std::to_string(e.cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><dhResp>" + Agora() +
                   "</dhResp><indCont>0</indCont><ultNSU>" + std::to_string(nsu) + "</ultNSU>" + rets +
                   "</retConsNFeDest>";
    } else if (e.Raiz == "admCscNFCe") {
        resultado = "cscNFCeResult";
        const std::string indOp = Campo(msg, "indOp");
        const std::string raiz = Campo(msg, "raizCNPJ");
        std::string xMotivo;
        // Creates an empty entry for a root not seen before; CSCs answers the same with or without
        // it.
        std::map<int, std::string>& ativos = I.cscs[raiz];
        // Checked by hand, as this message is not validated against a schema. The fixed length of
        // the root also matters to MesmaRaiz, which needs eight digits.
        if (tpAmb.size() != 1 || (indOp != "1" && indOp != "2" && indOp != "3") || raiz.size() != 8 ||
            Digitos(raiz) != raiz) {
            e.cStat = 225, xMotivo = "Rejeicao: Falha no Schema XML [admCscNFCe]";
        } else if (outroAmbiente(tpAmb)) {
            e.cStat = 252, xMotivo = motivo252;
        } else if (!MesmaRaiz(raiz, sujeito)) {
            e.cStat = 213, xMotivo = "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital";
        } else if (indOp == "1") {
            e.cStat = 150, xMotivo = "Consulta de CSC realizada com sucesso";
        } else if (indOp == "2") {
            char codigo[17];
            // Sixteen characters and the closing NUL fill the buffer: the first code is
            // SIM0000000007919.
            std::snprintf(codigo, sizeof codigo, "SIM%013lld", ++I.seqCsc * 7919);
            // One above the highest active identifier, or 1 when there is none. With 1 and 2
            // active the next is 3; had 2 been revoked, it would be 2 again.
            ativos[ativos.empty() ? 1 : ativos.rbegin()->first + 1] = codigo;
            e.cStat = 151, xMotivo = "Solicitacao de novo CSC realizada com sucesso";
        } else {
            const std::string id = Campo(msg, "idCsc");
            // Six digits are required before the conversion, so std::stoi gets a number it can
            // read: "000001" looks for 1.
            auto it = id.size() == 6 && Digitos(id) == id ? ativos.find(std::stoi(id)) : ativos.end();
            // The identifier and the code must both match, so knowing one of them is not enough to
            // revoke.
            if (it == ativos.end() || it->second != Campo(msg, "codigoCsc")) {
                e.cStat = 464, xMotivo = "Rejeicao: CSC informado nao confere com o CSC ativo";
            } else {
                ativos.erase(it);
                e.cStat = 152, xMotivo = "Revogacao de CSC realizada com sucesso";
            }
        }
        conteudo = "<retAdmCscNFCe versao=\"" + versao + "\" xmlns=\"" + std::string(kNS) + "\"><tpAmb>" + tpAmb +
                   "</tpAmb><indOp>" + indOp + "</indOp><cStat>" + std::to_string(e.cStat) + "</cStat><xMotivo>" +
                   xMotivo + "</xMotivo>";
        // The query and the request for a new code both list the active codes, the new one
        // included; a revocation answers without the list.
        if (e.cStat == 150 || e.cStat == 151)
            for (const auto& [id, codigo] : ativos)
                conteudo += "<dadosCsc><idCsc>" + Zeros(id, 6) + "</idCsc><codigoCsc>" + codigo + "</codigoCsc></dadosCsc>";
        conteudo += "</retAdmCscNFCe>";
    } else {
        // Logged before the fault goes out, so a message sent to the wrong place can still be
        // examined through Ultima.
        I.log.push_back(e);
        return {500, Fault(pedido.soap11, "Servico desconhecido: " + e.Servico), false, false, r.ContentType};
    }
    // Added once the branch has finished, so that the entry holds the resulting cStat.
    I.log.push_back(e);
    // A SOAP header is answered when the request brought one and the service is of an older
    // layout.
    const std::string cabecalho = e.Cabecalho.empty() || servico4
                                      ? std::string{}
                                      : "<cUF>" + cUF + "</cUF><versaoDados>" + versao + "</versaoDados>";
    if (servico4) resultado = "nfeResultMsg";
    r.Corpo = Envelope(pedido.soap11, e.Servico, resultado, conteudo, cabecalho);
    // The request has been processed and logged by now, and just its result is withheld: the
    // element sent is not the one the client looks for in that layout. A note authorised this way
    // is still found by a later query.
    if (Falha == TFalha::SemResultado) r.Corpo = Envelope(pedido.soap11, e.Servico, servico4 ? "outroResultMsg" : "nfeResultMsg", "", cabecalho);
    // The body stays whole here and the flag tells the server to cut it. As above, the state has
    // already changed when the answer is lost.
    r.Truncar = Falha == TFalha::Truncar;
    return r;
}

}  // namespace sim
