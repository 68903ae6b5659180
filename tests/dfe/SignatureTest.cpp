// The signature block filled by a real signer (xmlsec over OpenSSL) with a
// throw-away key and certificate, then checked against the signature schema.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dfe/BrioDFeException.h"
#include "dfe/BrioDFeUtil.h"
#include "dfe/pcnLeitor.h"
#include "dfe/pcnSignature.h"
#include "sim/SoapHttpsServer.h"

using namespace dfe;

namespace {

// Tests the signature block generator first as plain text, then with a real RSA signature.
// Documento places a generated block beside a minimal infNFe, Assinar fills in its digest,
// signature value and certificate, and Verificar and ValidarAssinatura judge the text that comes
// back. The helpers exchange strings, so signing and verifying each parse a tree of their own and
// register the Id there before xmlsec can follow the reference. Library state and one credential
// are shared by the fixture's suite, because xmlsec must be initialised before a key is loaded.
const char* const kId = "NFe35170358716523000119550010000000301000000300";

// A throw-away RSA key and its certificate, both as PEM.
struct Credencial {
    // Holds the private key, which carries the public half too, so this one text serves both
    // signing and verifying.
    std::string chavePem;
    std::string certificadoPem;
};

// The issuing authority is generated inside the call and not returned, so the certificate serves
// as content for the block and its chain is not checked here.
Credencial GerarCredencial() {
    const sim::TCertificadoTeste c =
        sim::TCertificadoTeste::Gerar(sim::TCertificadoTeste::GerarAC("AC TESTE"), "POSTO TESTE:58716523000119", false);
    return {c.ChavePem, c.CertificadoPem};
}

// Ties the library's global state to one object's lifetime. A failed start is recorded in ok
// rather than thrown, and the signing test asserts it before going on.
class XmlSec {
public:
    XmlSec() {
        xmlInitParser();
        // The order matters: the core comes first, then the application layer, then the crypto
        // layer. The && chain stops at the first negative result and leaves ok false.
        ok = xmlSecInit() >= 0 && xmlSecCryptoAppInit(nullptr) >= 0 && xmlSecCryptoInit() >= 0;
        // The negative cases fail on purpose; keep their reports out of the test log.
        xmlSecErrorsSetCallback([](const char*, int, const char*, const char*, const char*, int, const char*) {});
    }
    ~XmlSec() {
        // Shut down in the reverse order of the constructor, since the crypto layers rest on the
        // core.
        xmlSecCryptoShutdown();
        xmlSecCryptoAppShutdown();
        xmlSecShutdown();
    }
    bool ok = false;
};

using DocPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Gives a null pointer when the text is not well formed, so callers test it before use.
// XML_PARSE_NONET keeps the parser off the network, and "nfe.xml" is just a name for messages.
DocPtr Parse(const std::string& xml) {
    return DocPtr(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", nullptr, XML_PARSE_NONET),
                  xmlFreeDoc);
}

// Registers the Id attribute of infNFe so that the reference "#NFe..." resolves.
void RegistrarId(xmlDocPtr doc) {
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    // Looks at the root's direct children alone, which is enough because infNFe sits right under
    // NFe. A document without a root gives a null start and the loop does not run.
    for (xmlNodePtr n = raiz ? raiz->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (xmlAttrPtr id = xmlHasProp(n, BAD_CAST "Id")) {
            // The string is a fresh allocation owned here. xmlAddID keeps its own copy, so freeing
            // it afterwards is correct.
            xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
            xmlAddID(nullptr, doc, valor, id);
            xmlFree(valor);
        }
    }
}

// Returns a key the caller owns, or null. With comCertificado the certificate is attached to the
// key, which lets the signer write it into X509Certificate.
xmlSecKeyPtr CarregarChave(const Credencial& c, bool comCertificado) {
    xmlSecKeyPtr chave = xmlSecCryptoAppKeyLoadMemory(reinterpret_cast<const xmlSecByte*>(c.chavePem.data()),
                                                      static_cast<xmlSecSize>(c.chavePem.size()),
                                                      xmlSecKeyDataFormatPem, nullptr, nullptr, nullptr);
    if (chave && comCertificado &&
        xmlSecCryptoAppKeyCertLoadMemory(chave, reinterpret_cast<const xmlSecByte*>(c.certificadoPem.data()),
                                         static_cast<xmlSecSize>(c.certificadoPem.size()),
                                         xmlSecKeyDataFormatPem) < 0) {
        // A key without the requested certificate is destroyed rather than returned, so the caller
        // sees either a complete key or null.
        xmlSecKeyDestroy(chave);
        return nullptr;
    }
    return chave;
}

// Returns the signed document as UTF-8 text, or the empty string when parsing, finding the
// Signature, loading the key or signing fails. The signer writes its results into the nodes of the
// existing block.
std::string Assinar(const std::string& xml, const Credencial& c) {
    DocPtr doc = Parse(xml);
    if (!doc) return {};
    RegistrarId(doc.get());
    xmlNodePtr no = xmlSecFindNode(xmlDocGetRootElement(doc.get()), xmlSecNodeSignature, xmlSecDSigNs);
    if (!no) return {};
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    // The context takes ownership of the key and destroys it with itself, so there is no separate
    // release.
    ctx->signKey = CarregarChave(c, true);
    const bool ok = ctx->signKey && xmlSecDSigCtxSign(ctx, no) >= 0;
    xmlSecDSigCtxDestroy(ctx);
    if (!ok) return {};
    xmlChar* texto = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc.get(), &texto, &tamanho, "UTF-8");
    std::string r(reinterpret_cast<char*>(texto), static_cast<size_t>(tamanho));
    xmlFree(texto);
    return r;
}

bool Verificar(const std::string& xml, const Credencial& c) {
    DocPtr doc = Parse(xml);
    if (!doc) return false;
    RegistrarId(doc.get());
    xmlNodePtr no = xmlSecFindNode(xmlDocGetRootElement(doc.get()), xmlSecNodeSignature, xmlSecDSigNs);
    if (!no) return false;
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    // Loaded without the certificate: as the key is set in advance, verification uses it and does
    // not look for one in the block's KeyInfo.
    ctx->signKey = CarregarChave(c, false);
    // Both checks are needed. The return value says that the processing ran to its end, while a
    // digest or signature that does not match shows up in status.
    const bool ok = ctx->signKey && xmlSecDSigCtxVerify(ctx, no) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
    xmlSecDSigCtxDestroy(ctx);
    return ok;
}

// Validates the document's Signature element against the signature schema.
std::string ValidarAssinatura(const std::string& xml) {
    const std::string xsd = std::string(QUENDOR_SHARED_DIR) + "/schemas/nfe/PL_008i2/xmldsig-core-schema_v1.01.xsd";
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(xsd.c_str());
    xmlSchemaPtr schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    if (!schema) return "schema não carregado";
    std::string erro;
    DocPtr doc = Parse(xml);
    xmlNodePtr no = doc ? xmlSecFindNode(xmlDocGetRootElement(doc.get()), xmlSecNodeSignature, xmlSecDSigNs) : nullptr;
    if (!no) {
        erro = "sem Signature";
    } else {
        xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
        // A lambda without captures is needed for the C callback, so the result string travels
        // through the context pointer. Several messages are joined in the order they are reported.
        xmlSchemaSetValidStructuredErrors(
            vctx,
            [](void* ctx, xmlErrorPtr e) {
                if (e && e->message) *static_cast<std::string*>(ctx) += e->message;
            },
            &erro);
        // The fallback word matters because an empty result means valid: a failure that reported
        // no message would otherwise pass as success.
        if (xmlSchemaValidateOneElement(vctx, no) != 0 && erro.empty()) erro = "inválido";
        xmlSchemaFreeValidCtxt(vctx);
    }
    xmlSchemaFree(schema);
    return erro;
}

// Produces the same infNFe text on every call, so a digest computed for one document also fits
// another built here with a different block.
std::string Documento(const std::string& assinatura) {
    return std::string("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"") + kId +
           "\" versao=\"3.10\"><ide><cUF>35</cUF><natOp>VENDA</natOp></ide></infNFe>" + assinatura + "</NFe>";
}

// Keeps the library state and the credential in statics, so that the key is generated once for the
// suite. They are released in the reverse order of their creation.
class Assinatura : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        xmlsec = new XmlSec();
        credencial = new Credencial(GerarCredencial());
    }
    static void TearDownTestSuite() {
        delete credencial;
        delete xmlsec;
    }
    static XmlSec* xmlsec;
    static Credencial* credencial;
};
XmlSec* Assinatura::xmlsec = nullptr;
Credencial* Assinatura::credencial = nullptr;

}  // namespace

// The URI is given without its prefix: "3516" comes out as "#NFe3516". Unfilled values are written
// as an opening and a closing tag, so a signer finds the nodes it has to fill.
TEST(Signature, ReferenceUriAndEmptyValues) {
    TSignature s;
    s.URI = "3516";
    EXPECT_TRUE(s.GerarXML());
    const std::string& xml = s.Gerador().ArquivoFormatoXML;
    EXPECT_NE(xml.find("<Reference URI=\"#NFe3516\">"), std::string::npos);
    EXPECT_EQ(xml,
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
              "<Reference URI=\"#NFe3516\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
              "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
              "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
    // Generated again, the text is replaced, not appended.
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador().ArquivoFormatoXML, xml);
}

// Lines end in CR LF and each level adds three spaces: SignedInfo has 3, Reference 6, Transforms 9
// and Transform 12. The closing tags return to the level of their opening ones.
TEST(Signature, IndentedBlockStaysLevel) {
    TSignature s;
    s.URI = "1";
    s.Gerador().Opcoes().IdentarXML = true;
    s.DigestValue = "ZGlnZXN0";
    ASSERT_TRUE(s.GerarXML());
    const std::string& xml = s.Gerador().ArquivoFormatoXML;
    EXPECT_NE(xml.find("\r\n   <SignedInfo>\r\n      <CanonicalizationMethod"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\r\n      <Reference URI=\"#NFe1\">\r\n         <Transforms>\r\n            <Transform "),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("\r\n      </Reference>\r\n   </SignedInfo>\r\n   <SignatureValue></SignatureValue>"),
              std::string::npos)
        << xml;
    EXPECT_TRUE(xml.ends_with("   </KeyInfo>\r\n</Signature>\r\n")) << xml;
}

// The result depends on the alert list being empty, and GerarXML does not empty it: an alert added
// beforehand still counts until the list is cleared.
TEST(Signature, AlertsMakeItFalseUntilCleared) {
    TSignature s;
    s.Gerador().wAlerta("X", "Y", "Z", "Falha");
    EXPECT_FALSE(s.GerarXML());
    s.Gerador().ListaDeAlertas().Clear();
    EXPECT_TRUE(s.GerarXML());
}

TEST(Signature, ClearAndAssign) {
    TSignature a, b;
    a.URI = "1";
    a.DigestValue = "d";
    a.SignatureValue = "s";
    a.X509Certificate = "c";
    b.Assign(a);
    // Four different letters in a fixed order show that each field landed in its own place; two
    // swapped fields would change "1dsc".
    EXPECT_EQ(b.URI + b.DigestValue + b.SignatureValue + b.X509Certificate, "1dsc");
    a.Clear();
    EXPECT_EQ(a.URI + a.DigestValue + a.SignatureValue + a.X509Certificate, "");
    EXPECT_NE(&a.Gerador(), &b.Gerador());
}

TEST_F(Assinatura, FilledBySignerValidatesAgainstSchemaAndRoundTrips) {
    ASSERT_TRUE(xmlsec->ok);
    TSignature modelo;
    // Drops the three letters "NFe", because the generator puts them back when it writes the
    // reference.
    modelo.URI = std::string(kId).substr(3);
    ASSERT_TRUE(modelo.GerarXML());

    // The empty block already has the schema's shape.
    EXPECT_EQ(ValidarAssinatura(Documento(modelo.Gerador().ArquivoFormatoXML)), "");

    const std::string assinado = Assinar(Documento(modelo.Gerador().ArquivoFormatoXML), *credencial);
    ASSERT_NE(assinado, "");
    EXPECT_EQ(ValidarAssinatura(assinado), "");
    EXPECT_TRUE(Verificar(assinado, *credencial));
    EXPECT_TRUE(XmlEstaAssinado(assinado));

    // Read the values back and write the block again: the document still verifies.
    TLeitor leitor;
    leitor.Arquivo = assinado;
    ASSERT_NE(leitor.rExtrai(1, "Signature"), "");
    TSignature relido;
    relido.URI = ObterURIReferencia(leitor.rExtrai(1, "infNFe")).substr(3);
    // Extracted again because infNFe was the last group taken, and the three fields read next
    // belong to Signature.
    leitor.rExtrai(1, "Signature");
    relido.DigestValue = leitor.rCampo(tcStr, "DigestValue").AsString();
    relido.SignatureValue = leitor.rCampo(tcStr, "SignatureValue").AsString();
    relido.X509Certificate = leitor.rCampo(tcStr, "X509Certificate").AsString();
    EXPECT_EQ(relido.URI, modelo.URI);
    EXPECT_NE(relido.DigestValue, "");
    EXPECT_NE(relido.SignatureValue, "");
    EXPECT_NE(relido.X509Certificate, "");
    relido.GerarXML();
    const std::string regerado = Documento(relido.Gerador().ArquivoFormatoXML);
    EXPECT_EQ(ValidarAssinatura(regerado), "");
    EXPECT_TRUE(Verificar(regerado, *credencial));

    // A changed document no longer verifies with the same block.
    std::string alterado = regerado;
    // The replacement has the same length and touches infNFe alone. The block is unchanged, but
    // the digest of the referenced element no longer matches DigestValue.
    alterado.replace(alterado.find("VENDA"), 5, "TROCA");
    EXPECT_FALSE(Verificar(alterado, *credencial));
}

TEST(SignatureHelpers, ObterURIReferencia) {
    // Here "Id=" starts at the ninth character and is accepted; in the next case it starts at the
    // fourth and yields the empty text.
    EXPECT_EQ(ObterURIReferencia("<infNFe Id=\"NFe3516\" versao=\"3.10\">"), "NFe3516");
    EXPECT_EQ(ObterURIReferencia("<a Id=\"x\"></a>"), "");  // "Id=" within the first five characters
    EXPECT_EQ(ObterURIReferencia("<infNFe versao=\"3.10\">"), "");
    // ADD_FAILURE is reached when no exception comes. The message tells the two faults apart: no
    // opening quote here, no closing quote in the block below.
    try {
        ObterURIReferencia("<infNFe Id=NFe1>");
        ADD_FAILURE();
    } catch (const EBrioDFeException& e) {
        EXPECT_EQ(e.Message(), "Não encontrei inicio do URI: aspas inicial");
    }
    try {
        ObterURIReferencia("<infNFe Id=\"NFe1>");
        ADD_FAILURE();
    } catch (const EBrioDFeException& e) {
        EXPECT_EQ(e.Message(), "Não encontrei inicio do URI: aspas final");
    }
}

TEST(SignatureHelpers, XmlEstaAssinado) {
    // The tag name is matched in upper case as well, and an empty element is enough: the check
    // looks for the tag and does not verify a signature.
    EXPECT_TRUE(XmlEstaAssinado("<NFe><SIGNATURE xmlns=\"x\"/></NFe>"));
    EXPECT_TRUE(XmlEstaAssinado("<NFe><Signature xmlns=\"x\"/></NFe>"));
    EXPECT_FALSE(XmlEstaAssinado("<NFe><infNFe/></NFe>"));
}
