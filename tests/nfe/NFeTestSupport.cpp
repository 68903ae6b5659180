/*
 * Builds, signs and checks the documents that the NF-e tests work on. Texts go through libxml2 as
 * parsed trees; signing and verifying both start xmlsec once, mark the Id attributes, find the
 * Signature node and hand it to an xmlsec context. The key and certificate are created on first
 * use and then shared by the whole process. Failures come back as an empty string or false instead
 * of an exception, so a caller checks the result before using it. PreencherNFCe stands apart from
 * this and only fills a model with fixed values that agree with one another.
 */
#include "NFeTestSupport.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "platform/rtl/SysUtils.h"
#include "sim/SoapHttpsServer.h"

using namespace nfe;
using namespace dfe;

namespace nfetest {

namespace {

using DocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Gives a null pointer when the text is not well formed, so each caller tests it before use. The
// tree is freed with the returned pointer, and XML_PARSE_NONET keeps libxml2 from fetching
// anything over the network.
DocPtr Parse(const std::string& xml) {
    return DocPtr(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", nullptr, XML_PARSE_NONET),
                  xmlFreeDoc);
}

struct Credencial {
    std::string chavePem;
    std::string certificadoPem;
};

// A throw-away key with its certificate, made once for the whole test program.
const Credencial& CredencialDoTeste() {
    // A function-local static is initialised on the first call only, so all signatures of a run
    // come from the same key.
    static const Credencial c = [] {
        const sim::TCertificadoTeste cert = sim::TCertificadoTeste::Gerar(
            sim::TCertificadoTeste::GerarAC("AC TESTE"), "POSTO QUENDOR:58716523000119", false);
        return Credencial{cert.ChavePem, cert.CertificadoPem};
    }();
    return c;
}

struct XmlSec {
    // The parser library must be up before xmlsec, and xmlsec before its crypto layer; the &&
    // chain stops at the first step that fails and leaves ok false.
    XmlSec() {
        xmlInitParser();
        ok = xmlSecInit() >= 0 && xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
        // Silences the error printing of xmlsec, because tests check altered signatures on purpose
        // and read the outcome from the return values.
        xmlSecErrorsSetCallback([](const char*, int, const char*, const char*, const char*, int, const char*) {});
    }
    bool ok = false;
};

bool IniciarXmlSec() {
    // Construction happens once, so a failed start is remembered and not tried again.
    static XmlSec x;
    return x.ok;
}

// Registers every Id attribute so that the reference "#NFe..." resolves.
void RegistrarIds(xmlDocPtr doc, xmlNodePtr no) {
    // The loop walks the siblings and the recursion goes down to the children, so one call with
    // the root covers the whole tree.
    for (xmlNodePtr n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        // Without a DTD libxml2 treats Id as a plain attribute, and a "#..." reference would find
        // nothing.
        if (xmlAttrPtr id = xmlHasProp(n, BAD_CAST "Id")) {
            xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
            // A value that is already registered is left alone, so the first element in document
            // order keeps it.
            if (!xmlGetID(doc, valor)) xmlAddID(nullptr, doc, valor, id);
            xmlFree(valor);
        }
        RegistrarIds(doc, n->children);
    }
}

// Searches by name and namespace from the root downwards, so it works whether NFe or nfeProc is
// the outer element. Null when there is no Signature.
xmlNodePtr AcharAssinatura(xmlDocPtr doc) {
    return xmlSecFindNode(xmlDocGetRootElement(doc), xmlSecNodeSignature, xmlSecDSigNs);
}

}  // namespace

std::string PastaSchemas() { return std::string(QUENDOR_SHARED_DIR) + "/schemas/nfe/PL_008i2/"; }
std::string PastaSchemas400() { return std::string(QUENDOR_SHARED_DIR) + "/schemas/nfe/PL_009_V4/"; }
std::string PastaAmostras() { return std::string(QUENDOR_SHARED_DIR) + "/oracles/nfe-samples/"; }

// Binary mode keeps line ends and bytes as they are on disk. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string LerArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool ValidarSchema(const std::string& xml, const std::string& arquivoXsd, std::string& erro) {
    return ValidarSchemaEm(PastaSchemas(), xml, arquivoXsd, erro);
}

bool ValidarSchemaEm(const std::string& pasta, const std::string& xml, const std::string& arquivoXsd,
                     std::string& erro) {
    // Cleared first so that the text describes this call only; the validator callback appends to
    // it.
    erro.clear();
    DocPtr doc = Parse(xml);
    if (!doc) {
        erro = "XML mal formado";
        return false;
    }
    const std::string caminho = pasta + arquivoXsd;
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(caminho.c_str());
    xmlSchemaPtr schema = xmlSchemaParse(pctx);
    // The parsed schema does not depend on its parser context, which can go before the result is
    // even tested.
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema) {
        erro = "schema ilegível: " + caminho;
        return false;
    }
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
    // libxml2 wants a plain function here, so the lambda captures nothing and reaches erro through
    // the user data pointer. A document with several errors gives several messages in a row.
    xmlSchemaSetValidStructuredErrors(
        vctx,
        [](void* dados, xmlError* e) {
            auto* texto = static_cast<std::string*>(dados);
            if (e && e->message) *texto += e->message;
        },
        &erro);
    const int r = xmlSchemaValidateDoc(vctx, doc.get());
    xmlSchemaFreeValidCtxt(vctx);
    xmlSchemaFree(schema);
    // Zero means valid; a positive code is a schema error and a negative one an internal failure,
    // and both count as not valid.
    return r == 0;
}

// Empty when xmlsec did not start, the text does not parse, it has no Signature element, or the
// key, certificate or signing step fails.
std::string Assinar(const std::string& xml) {
    if (!IniciarXmlSec()) return {};
    const Credencial& c = CredencialDoTeste();
    DocPtr doc = Parse(xml);
    if (!doc) return {};
    RegistrarIds(doc.get(), xmlDocGetRootElement(doc.get()));
    xmlNodePtr no = AcharAssinatura(doc.get());
    if (!no) return {};
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    // The context takes ownership of the key, so destroying the context frees both.
    ctx->signKey = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(c.chavePem.data()),
                                                static_cast<xmlSecSize>(c.chavePem.size()), xmlSecKeyDataFormatPem,
                                                nullptr, nullptr, nullptr);
    // The certificate is attached to the key so that xmlsec can write it into the KeyInfo of the
    // signature.
    bool ok = ctx->signKey &&
              xmlSecCryptoAppKeyCertLoadMemory(ctx->signKey,
                                               reinterpret_cast<const xmlSecByte*>(c.certificadoPem.data()),
                                               static_cast<xmlSecSize>(c.certificadoPem.size()),
                                               xmlSecKeyDataFormatPem) >= 0;
    ok = ok && xmlSecDSigCtxSign(ctx, no) >= 0;
    xmlSecDSigCtxDestroy(ctx);
    if (!ok) return {};
    xmlChar* texto = nullptr;
    int tamanho = 0;
    // Dumps the whole tree with an XML declaration in front. The buffer belongs to libxml2's
    // allocator, so it is copied and then released with xmlFree.
    xmlDocDumpMemoryEnc(doc.get(), &texto, &tamanho, "UTF-8");
    std::string r(reinterpret_cast<char*>(texto), static_cast<size_t>(tamanho));
    xmlFree(texto);
    return r;
}

bool VerificarAssinatura(const std::string& xml) {
    if (!IniciarXmlSec()) return false;
    DocPtr doc = Parse(xml);
    if (!doc) return false;
    RegistrarIds(doc.get(), xmlDocGetRootElement(doc.get()));
    xmlNodePtr no = AcharAssinatura(doc.get());
    if (!no) return false;
    xmlSecKeysMngrPtr gerente = xmlSecKeysMngrCreate();
    xmlSecCryptoAppDefaultKeysMngrInit(gerente);
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(gerente);
    // The certificate is self-signed: take the key it carries without a chain check.
    ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    // A return of zero or more only says that the check ran to its end. A wrong digest or
    // signature value shows up in status, so both are tested.
    const bool ok = xmlSecDSigCtxVerify(ctx, no) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
    // The context refers to the keys manager and therefore goes first.
    xmlSecDSigCtxDestroy(ctx);
    xmlSecKeysMngrDestroy(gerente);
    return ok;
}

// Expects a fresh model: the fields are overwritten, but the item and the payment are appended, so
// a second call would leave two of each.
void PreencherNFCe(TNFe& nfe) {
    nfe.infNFe.SetVersao(3.10);
    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    // A fixed code keeps the access key, and with it the expected Id, the same in every run.
    ide.cNF = 12345678;
    ide.natOp = "VENDA DE COMBUSTÍVEL";
    ide.indPag = ipVista;
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 42;
    ide.dEmi = rtl::EncodeDateTime(2017, 3, 15, 10, 20, 30, 0);
    ide.tpNF = tnSaida;
    ide.idDest = doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = tiNFCe;
    ide.tpEmis = teNormal;
    ide.tpAmb = taHomologacao;
    ide.finNFe = fnNormal;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = pcPresencial;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = "Quendor 1.0";

    TEmit& e = nfe.Emit;
    // Punctuated here, as are the phone, IE and CFOP below; the writer's expected output holds
    // digits only.
    e.CNPJCPF = "58.716.523/0001-19";
    e.xNome = "POSTO QUENDOR LTDA";
    e.xFant = "POSTO QUENDOR";
    e.EnderEmit.xLgr = "RUA DOS PATRIOTAS";
    e.EnderEmit.nro = "7";
    e.EnderEmit.xBairro = "IPIRANGA";
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = "SAO PAULO";
    e.EnderEmit.UF = "SP";
    e.EnderEmit.CEP = 4207040;
    e.EnderEmit.fone = "(11) 2067-7300";
    e.IE = "112.006.603.110";
    e.CRT = crtRegimeNormal;

    TDetCollectionItem& det = nfe.Det.Add();
    TProd& p = det.Prod;
    p.nItem = 1;
    p.cProd = "1";
    p.xProd = "GASOLINA COMUM";
    p.NCM = "27101259";
    p.CFOP = "5.656";
    p.uCom = "L";
    p.qCom = 10.5;
    p.vUnCom = 4.399;
    // 10.5 x 4.399 = 46.1895, rounded to 46.19, and the same figure is used in the totals.
    p.vProd = 46.19;
    p.uTrib = "L";
    p.qTrib = 10.5;
    p.vUnTrib = 4.399;
    p.IndTot = itSomaTotalNFe;
    p.comb.cProdANP = 320102001;
    p.comb.UFcons = "SP";
    p.comb.encerrante.nBico = 3;
    p.comb.encerrante.nBomba = 1;
    p.comb.encerrante.nTanque = 2;
    // The pump counter moves by 1010.5 - 1000.0 = 10.5, the quantity sold.
    p.comb.encerrante.vEncIni = 1000.0;
    p.comb.encerrante.vEncFin = 1010.5;
    det.Imposto.vTotTrib = 14.32;
    det.Imposto.ICMS.orig = oeNacional;
    det.Imposto.ICMS.CST = cst60;

    TICMSTot& t = nfe.Total.ICMSTot;
    t.vProd = 46.19;
    t.vNF = 46.19;
    t.vTotTrib = 14.32;
    nfe.Transp.modFrete = mfSemFrete;
    TpagCollectionItem& pag = nfe.pag.Add();
    pag.tPag = fpDinheiro;
    // More than the 46.19 due, as with a cash note.
    pag.vPag = 50.00;
    // The ampersand makes the writer show its escaping.
    nfe.InfAdic.infCpl = "Obrigado & volte sempre";
}

}  // namespace nfetest
