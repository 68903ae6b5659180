// The signing facade and its OpenSSL/xmlsec back end: real signatures with a throw-away
// certificate, checked by xmlsec and against the tax authority's schema.
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "dfe/BrioDFeException.h"
#include "dfe/BrioDFeOpenSSL.h"
#include "dfe/BrioDFeSSL.h"
#include "dfe/BrioDFeSchemas.h"
#include "platform/crypto/Digest.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/dfe/DFeTestSupport.h"
#include "tests/support/TempDir.h"

using namespace dfe;
using dfeteste::Mensagem;
using dfeteste::kInut;
using dfeteste::Cred;

namespace {

// Returns the text from the opening tag, that tag included, up to the closing one, so two results
// compare equal only when their contents do. It matches an opening tag without attributes only,
// and gives an empty string when either tag is absent.
std::string ExtrairConteudo(const std::string& xml, const std::string& tag) {
    const size_t a = xml.find("<" + tag + ">");
    const size_t b = xml.find("</" + tag + ">");
    return a == std::string::npos || b == std::string::npos ? std::string() : xml.substr(a, b - a);
}

// The name is appended as it is, so the folder must already end in its separator.
std::string Schema(const char* nome) { return dfeteste::PastaSchemas() + nome; }

// Each test gets a fresh facade holding the PFX bytes and the password in memory. Setting them
// loads nothing yet: the certificate is read when a test first signs or asks for its data.
class Facade : public ::testing::Test {
protected:
    void SetUp() override {
        ssl.SetSSLLib(libOpenSSL);
        ssl.SetDadosPFX(Cred().pfx);
        ssl.SetSenha(dfeteste::kSenhaPFX);
    }
    TDFeSSL ssl;
};

// A new facade starts at libNone, where the base class itself answers, so the refusals carry its
// name. The checks on arguments come before that refusal, which is why some calls below fail with
// another message although no back end is chosen.
TEST(FacadeBase, LibNoneRefusesWithTheClassName) {
    TDFeSSL ssl;
    EXPECT_EQ(libNone, ssl.SSLLib());
    EXPECT_EQ("TDFeSSLClass.Assinar, não implementado", Mensagem([&] { ssl.Assinar(kInut, "inutNFe", "infInut"); }));
    std::string env = "<x/>";
    EXPECT_EQ("TDFeSSLClass.Enviar não implementado", Mensagem([&] { ssl.Enviar(env, "https://x", "a"); }));
    std::string msg;
    // The schema must exist here: a missing file would be reported first and the refusal would not
    // be reached.
    EXPECT_EQ("\"Validar\" não suportado em: TDFeSSLClass",
              Mensagem([&] { ssl.Validar(kInut, Schema("inutNFe_v3.10.xsd"), msg); }));
    EXPECT_EQ("\"ValidarAssinatura\" não suportado em: TDFeSSLClass",
              Mensagem([&] { ssl.VerificarAssinatura(kInut, msg); }));
    EXPECT_EQ("\"CalcHash\" não suportado em: TDFeSSLClass", Mensagem([&] { ssl.CalcHash("abc", dgstSHA1); }));
    EXPECT_EQ("\"SelecionarCertificado\" não suportado em: TDFeSSLClass",
              Mensagem([&] { ssl.SelecionarCertificado(); }));
    // From here on the arguments are at fault, and the answer is about them: an empty schema path,
    // a path that leads nowhere, a null stream, an empty content.
    EXPECT_EQ("Arquivo de Schema não especificado", Mensagem([&] { ssl.Validar(kInut, "", msg); }));
    EXPECT_EQ("Arquivo \r\n/nao/existe.xsd\r\nNão encontrado", Mensagem([&] { ssl.Validar(kInut, "/nao/existe.xsd", msg); }));
    // The cast picks the stream overload of CalcHash, as a bare null pointer would not say which
    // one is meant.
    EXPECT_EQ("Stream inválido", Mensagem([&] { ssl.CalcHash(static_cast<std::istream*>(nullptr), dgstSHA1); }));
    EXPECT_EQ("Stream vazio", Mensagem([&] { ssl.CalcHash(std::string(), dgstSHA1); }));
}

// The template is compared whole because its text becomes part of what is signed: a changed blank
// or attribute order inside SignedInfo can change the signature. The digest, the signature value
// and the certificate stay empty for the signer to fill.
TEST(FacadeBase, TemplateAndItsInsertion) {
    TDFeSSL ssl;
    TDFeSSLClass& b = ssl.SSLClass();
    // The identifier becomes the reference "#ID1", the flag asks for the X509Certificate
    // placeholder, and the last text goes into the opening Signature tag as given, so it must
    // bring its own leading blank.
    const std::string t = b.MontarTemplateAssinatura("ID1", true, " Id=\"S1\"");
    EXPECT_EQ(
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
        "<Reference URI=\"#ID1\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" /><DigestValue></DigestValue>"
        "</Reference></SignedInfo><SignatureValue></SignatureValue>"
        "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>",
        t);
    // Without an identifier the URI is empty, which in XML signatures means the whole document;
    // without the flag KeyInfo stays empty.
    EXPECT_NE(std::string::npos, b.MontarTemplateAssinatura("", false, "").find("<Reference URI=\"\">"));
    EXPECT_NE(std::string::npos, b.MontarTemplateAssinatura("", false, "").find("<KeyInfo></KeyInfo>"));
    const std::string doc = "<a><b Id=\"X9\">1</b></a>\r\n";
    // No identifier is passed, so it is taken from the document: X9, from the Id of the inner
    // element. The template goes right before the closing tag of the named element, and the line
    // break after the root is dropped.
    const std::string r = b.InserirTemplateAssinatura(doc, false, "a", "");
    EXPECT_EQ("<a><b Id=\"X9\">1</b>" + b.MontarTemplateAssinatura("X9", false, "") + "</a>", r);
    // The place is found by the closing tag, so an element name that the document lacks raises an
    // error instead of giving back an unsigned text.
    EXPECT_EQ("Não encontrei final do elemento: </z>", Mensagem([&] { b.InserirTemplateAssinatura(doc, false, "z", ""); }));
}

// What is tidied here is Signature content that the signature does not cover, the base64 values
// and the certificate list, so blanks and extra certificates can go without breaking it.
TEST(FacadeBase, AjustarXMLAssinadoKeepsTheLastCertificateAndSqueezesBlanks) {
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<a><Signature><SignatureValue>AB CD\n</SignatureValue><KeyInfo><X509Data>"
        "<X509Certificate>C1</X509Certificate><X509Certificate>C2</X509Certificate>"
        "<X509Certificate>C 3</X509Certificate></X509Data></KeyInfo></Signature></a>";
    // The declaration goes because it names no encoding, "AB CD\n" becomes "ABCD", and of C1, C2
    // and "C 3" the last stays, squeezed to C3.
    EXPECT_EQ(
        "<a><Signature><SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data>"
        "<X509Certificate>C3</X509Certificate></X509Data></KeyInfo></Signature></a>",
        TDFeSSLClass::AjustarXMLAssinado(xml));
    // A certificate passed by the caller takes the place of the whole list, the last one included.
    EXPECT_EQ(
        "<a><Signature><SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data>"
        "<X509Certificate>NOVO</X509Certificate></X509Data></KeyInfo></Signature></a>",
        TDFeSSLClass::AjustarXMLAssinado(xml, "NOVO"));
    // A declaration that names UTF-8 is kept, since it tells how the bytes are to be read.
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>";
    EXPECT_EQ(utf8, TDFeSSLClass::AjustarXMLAssinado(utf8));
}

// Two independent checks: a table of expected results for both values of the flag, then a
// comparison with a simple character by character pass over many generated texts.
TEST(FacadeBase, BlanksBetweenElementsGoAndTextKeepsItsOwn) {
    struct Caso {
        const char* xml;
        // Whether line breaks inside texts and tags go as well. Blanks between elements go with
        // either value.
        bool quebras;
        const char* esperado;
    };
    // In the rows with two attributes only the line break is taken, and the blank after it stays
    // to keep them apart. Blanks before "texto" stay since a text follows them, while those after
    // the last tag go. Empty input and input without tags come back unchanged.
    const Caso casos[] = {
        {"<a>\r\n   <b>1</b>\n\t<c> x y </c>\n</a>\n", true, "<a><b>1</b><c> x y </c></a>"},
        {"<a>\r\n   <b>1</b>\n\t<c> x y </c>\n</a>\n", false, "<a><b>1</b><c> x y </c></a>"},
        // A line break inside a text goes only when the line breaks go.
        {"<a>linha 1\r\nlinha 2</a>", true, "<a>linha 1linha 2</a>"},
        {"<a>linha 1\r\nlinha 2</a>", false, "<a>linha 1\r\nlinha 2</a>"},
        {"<a>  texto</a>  ", true, "<a>  texto</a>"},
        {"<a b=\"1\"\n c=\"2\">v</a>", true, "<a b=\"1\" c=\"2\">v</a>"},
        {"<a b=\"1\"\n c=\"2\">v</a>", false, "<a b=\"1\"\n c=\"2\">v</a>"},
        {"", true, ""},
        {"sem tags", true, "sem tags"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.esperado, RemoverBrancosEntreElementos(c.xml, c.quebras)) << c.xml << " / " << c.quebras;
    // Blanks put at every place of a long text, after a tag end or not, up to its last byte: the
    // runs between a tag end and the next tag (or the end) go, as a plain pass takes them out.
    const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // The reference result. Every character is copied, and after each '>' the run of blanks is
    // looked over: it is skipped only when a '<' or the end follows. For "<a> x" the run ends at
    // x, so the blank is copied; for "<a> <b>" it ends at '<' and is dropped.
    const auto passe = [&](const std::string& x) {
        std::string r;
        for (size_t i = 0; i < x.size();) {
            r += x[i];
            // The index moves on here for every character, whichever way the test goes, so the
            // loop always advances.
            if (x[i++] != '>') continue;
            size_t k = i;
            while (k < x.size() && branco(x[k])) ++k;
            // When the run leads to a text, the index stays on its first blank and the next turns
            // copy the run unchanged.
            if (k == x.size() || x[k] == '<') i = k;
        }
        return r;
    };
    // The escaped "&gt;" inside a text is there to show that only a literal '>' counts as a tag
    // end.
    const std::string longo = "<NFe><infNFe><det nItem=\"1\"><prod><cProd>1</cProd><xProd>A&gt;B</xProd></prod>";
    // The bound is inclusive so that a piece is also put after the last byte: 78 bytes give 79
    // places, and with 8 pieces 632 texts. Many of them are not well-formed XML, which does not
    // matter, as both passes work on plain characters.
    for (size_t onde = 0; onde <= longo.size(); ++onde)
        for (const char* trecho : {" ", "\t", ">", "> ", ">\t<", ">\r", ">\n", "> x"}) {
            const std::string xml = longo.substr(0, onde) + trecho + longo.substr(onde);
            SCOPED_TRACE(xml);
            EXPECT_EQ(passe(xml), RemoverBrancosEntreElementos(xml, false));
        }
}

// The subject and issuer come as comma separated names, and the fields are cut out of the CN part.
// A part that is not there gives an empty string, not an error.
TEST(FacadeBase, NamesOfTheCertificate) {
    const std::string s = "C=BR, O=ICP-Brasil, CN=POSTO TESTE LTDA:58716523000119";
    // The number is what follows the colon in the CN, and the company name is what precedes it; a
    // CN without a colon is a name alone and has no number.
    EXPECT_EQ("58716523000119", TDFeSSLClass::ExtrairCNPJDoSubject(s));
    EXPECT_EQ("POSTO TESTE LTDA", TDFeSSLClass::ExtrairRazaoSocialDoSubject(s));
    EXPECT_EQ("FULANO DE TAL", TDFeSSLClass::ExtrairRazaoSocialDoSubject("CN=FULANO DE TAL, OU=RFB"));
    EXPECT_EQ("", TDFeSSLClass::ExtrairCNPJDoSubject("CN=FULANO, OU=RFB"));
    // The authority's name ends before " RFB", so "AC SERASA RFB v5" gives "AC SERASA"; without
    // that mark it ends at the comma.
    EXPECT_EQ("AC SERASA", TDFeSSLClass::ExtrairCertificadoraDoIssuer("C=BR, CN=AC SERASA RFB v5"));
    EXPECT_EQ("AC X", TDFeSSLClass::ExtrairCertificadoraDoIssuer("CN=AC X, O=ICP"));
    EXPECT_EQ("", TDFeSSLClass::ExtrairCertificadoraDoIssuer("O=ICP"));
}

TEST_F(Facade, SignsAndTheSignatureHoldsAndFitsTheSchema) {
    const std::string assinado = ssl.Assinar(kInut, "inutNFe", "infInut");
    EXPECT_EQ(std::string::npos, assinado.find("DOCTYPE"));
    EXPECT_EQ(std::string::npos, assinado.find("<?xml"));
    EXPECT_NE(std::string::npos, assinado.find("<Reference URI=\"#ID35175871652300011955001000000001000000001\">"));
    // The certificate must appear as one unbroken base64 run of the DER bytes, with nothing before
    // or after it inside its element.
    EXPECT_NE(std::string::npos,
              assinado.find("<X509Certificate>" + crypto::Base64Encode(Cred().cliente.CertificadoDER) +
                            "</X509Certificate>"));
    // Not one line break may remain, neither from the document nor from wrapped base64.
    EXPECT_EQ(std::string::npos, assinado.find('\n'));
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infInut")) << msg;
    EXPECT_TRUE(ssl.Validar(assinado, Schema("inutNFe_v3.10.xsd"), msg)) << msg;

    // The replacement has the same length, 10 characters, and leaves the XML valid, so the failure
    // can only come from the digest no longer matching. It needs the value 1 in the sample: a
    // search that finds nothing would make replace throw.
    std::string adulterado = assinado;
    adulterado.replace(adulterado.find("<nNFFin>1<"), 10, "<nNFFin>2<");
    EXPECT_FALSE(ssl.VerificarAssinatura(adulterado, msg, "infInut"));
    EXPECT_EQ("Erro: Assinatura é inválida", msg);
    // An unsigned document fails earlier, for want of a certificate to read, and so gets a
    // different message from a broken signature.
    EXPECT_FALSE(ssl.VerificarAssinatura(kInut, msg, "infInut"));
    EXPECT_EQ("Erro: Falha ao ler informação do Certificado no Gerenciador de Chaves", msg);

    // an already signed document is signed again in its own signature element
    const std::string deNovo = ssl.Assinar(assinado, "inutNFe", "infInut");
    // First and last match being the same shows there is one Signature element. The blank in the
    // search text keeps SignatureValue and SignatureMethod from matching.
    EXPECT_EQ(deNovo.find("<Signature "), deNovo.rfind("<Signature "));
    EXPECT_TRUE(ssl.VerificarAssinatura(deNovo, msg, "infInut")) << msg;
}

// The signature is the one xmlsec1 makes of the same document with the same key, byte for byte,
// whatever the text holds: escaped characters and references, tabs, accents, empty elements,
// attributes out of order, namespaces declared again or undeclared, a comment, a prefix.
TEST_F(Facade, SignatureIsByteForByteTheOneXmlsec1Makes) {
    testsupport::TempDir tmp;
    // The external program reads its key from a file, so the PFX held in memory is written out
    // first.
    const std::string p12 = tmp.Write("certificado.p12", Cred().pfx);
    // The third member names the element that receives the signature. Its default serves the cases
    // that leave it out; the one whose root is itself the referenced element gives its own.
    const struct {
        const char* nome;
        std::string xml;
        const char* documento = "inutNFe";
    } casos[] = {
        {"inutilização", kInut},
        {"texto escapado",
         "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><infInut Id=\"ID1\">"
         "<xJust a=\"x &quot;y&quot; &amp; &lt;z&gt;\" b='1'>A &amp; B \"C\" 'D' &gt; &lt;</xJust>"
         "<!-- nota --><vazio/></infInut></inutNFe>"},
        {"declaração UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
         "xmlns:x=\"urn:x\" versao=\"3.10\"><infInut Id=\"ID2\"><x:a>ação</x:a></infInut></inutNFe>"},
        {"escapes e referências no texto e nos atributos",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><infInut Id=\"ID3\">"
         "<xJust a=\"&amp;&lt;&gt;&quot;&apos;&#xD;&#9;&#10;>\" b=\"'\">&amp;&lt;&gt;&quot;&apos;&#xD;&#13;&#9;&#10;"
         "\"'></xJust><x>]]&gt;&#x41;&#65;</x></infInut></inutNFe>"},
        {"tabulações e acentos, crus e como referências",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><infInut Id=\"ID4\">"
         "<xJust t=\"a\tb\" u=\"ação &#231;&#xE3;\">\tpão\t&#233; € 𝄞 &#x1D11E;</xJust></infInut></inutNFe>"},
                {"elementos vazios e a ordem dos atributos",
         "<inutNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut versao=\"1\" Id=\"ID6\" "
         "ano='17' Z=\"z\" _b=\"\" a-b=\"2\" a.b=\"3\"><a></a><b/><c x=\"1\" ></c><d\ty=\"2\"\t/></infInut></inutNFe>"},
        {"um namespace próprio e o vazio abaixo dele",
         "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><infInut Id=\"ID7\">"
         "<a xmlns=\"urn:outro\"><b xmlns=\"urn:outro\">1</b><c xmlns=\"\"><d xmlns=\"\">2</d></c></a>"
         "<e xmlns=\"http://www.portalfiscal.inf.br/nfe\"/></infInut></inutNFe>"},
        {"sem namespace",
         "<inutNFe versao=\"3.10\"><infInut Id=\"ID8\"><a xmlns=\"\">1</a></infInut></inutNFe>"},
        {"a referência é o próprio documento",
         "<infInut xmlns=\"http://www.portalfiscal.inf.br/nfe\" Id=\"ID9\"><a>1</a></infInut>", "infInut"},
        {"texto solto entre os elementos",
         "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\">antes<infInut Id=\"ID10\">"
         "x<a>1</a>z<b>2</b>y</infInut>depois</inutNFe>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string assinado = ssl.Assinar(c.xml, c.documento, "infInut");
        // The unsigned text with its empty template, in the form xmlsec1 needs as input. The flag
        // asks for the certificate placeholder, and the empty identifier is looked up in the
        // document.
        const std::string modelo = TDFeSSLClass(&ssl).InserirTemplateAssinatura(c.xml, true, c.documento, "");
        const std::string entrada = tmp.Write("entrada.xml", modelo), saida = tmp.File("saida.xml");
        // No DTD tells that Id is an identifier, so id-attr declares it for infInut; without it
        // the reference "#ID1" could not be resolved.
        const std::string cmd = "xmlsec1 --sign --pkcs12 " + p12 + " --pwd " + dfeteste::kSenhaPFX +
                                " --id-attr:Id infInut --output " + saida + " " + entrada + " >/dev/null 2>&1";
        // Stops the test at once, because the output name is the same for every case and going on
        // could compare with the result of an earlier one.
        ASSERT_EQ(0, std::system(cmd.c_str()));
        // Brings the program's output to the facade's form: blanks leave the base64 values and the
        // signer's certificate replaces whatever list was written. KeyInfo lies outside
        // SignedInfo, so this cannot hide a difference in the signature itself.
        std::string esperado = TDFeSSLClass::AjustarXMLAssinado(rtl::ReadFileBytes(saida),
                                                                crypto::Base64Encode(Cred().cliente.CertificadoDER));
        // The program may add a declaration that the input did not have. It is removed only in
        // that case, so an input that brought its own must keep it.
        if (c.xml.find("<?xml") == std::string::npos && esperado.rfind("<?xml", 0) == 0)
            esperado.erase(0, esperado.find("?>") + 2);
        EXPECT_EQ(esperado, assinado);
        // The same document given with its template already in place is signed the same.
        EXPECT_EQ(assinado, ssl.Assinar(modelo, c.documento, "infInut"));
    }
}

// The document just signed is checked against the schema as its text would be: valid or not,
// the same answer and the same messages as a signer that never saw it, before and after the
// text is changed.
TEST_F(Facade, TheDocumentJustSignedIsCheckedAsItsText) {
    // Valid, and with errors of each kind: a value out of its set, an attribute not allowed, a
    // missing element, an element out of place, a text against its pattern, several at once.
    const std::pair<const char*, const char*> mudancas[] = {
        {"", ""},
        {"<tpAmb>2<", "<tpAmb>9<"},
        {"<infInut Id", "<infInut z=\"1\" Id"},
        {"<cUF>35</cUF>", ""},
        {"<mod>55</mod>", "<mod>55</mod><x>1</x>"},
        {"<xJust>Falha", "<xJust> Falha"},
        {"<serie>1</serie>", "<serie>A</serie><nNFIni/>"},
    };
    for (const auto& [de, para] : mudancas) {
        std::string xml = kInut;
        // An empty search text means no change; any other must occur in the sample, or replace
        // would throw.
        if (*de) xml.replace(xml.find(de), std::strlen(de), para);
        SCOPED_TRACE(xml);
        const std::string assinado = ssl.Assinar(xml, "inutNFe", "infInut");
        // This second facade validates without ever signing, so it has only the text to go by and
        // its answer serves as the reference.
        TDFeSSL outro;
        outro.SetSSLLib(libOpenSSL);
        // The second text differs from what was just signed by one value of the same length, so
        // the signer must notice that it is no longer its own document and check the new text.
        for (const std::string& texto : {assinado, rtl::StringReplace(assinado, "<ano>17<", "<ano>1X<", {})}) {
            std::string msg, esperado;
            const bool ok = outro.Validar(texto, Schema("inutNFe_v3.10.xsd"), esperado);
            // Valid only for the unchanged sample exactly as signed: one of the 14 checks, 7
            // changes with two texts each. This keeps the comparison below from passing because
            // both facades are wrong in the same way.
            EXPECT_EQ(!*de && texto == assinado, ok) << esperado;
            EXPECT_EQ(ok, ssl.Validar(texto, Schema("inutNFe_v3.10.xsd"), msg)) << msg;
            EXPECT_EQ(esperado, msg);
        }
    }
}

// The indented form of a text: a line break and blanks between every two adjacent tags.
std::string Indentado(const std::string& xml) {
    std::string r;
    for (size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] == '<' && i > 0 && xml[i - 1] == '>') r += "\n    ";
        r += xml[i];
    }
    return r;
}

TEST_F(Facade, IndentedDocumentIsSignedWithoutItsBlanksAndVerifiesWithXmlsec1) {
    testsupport::TempDir tmp;
    const std::string assinado = ssl.Assinar(Indentado(kInut), "inutNFe", "infInut");
    EXPECT_EQ(std::string::npos, assinado.find('\n'));
    // Blanks must leave before the digest is made: taken out afterwards, they would change the
    // signed bytes and the signature would not hold.
    EXPECT_NE(std::string::npos, assinado.find("<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"));
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infInut")) << msg;
    const std::string arq = tmp.Write("assinado.xml", assinado);
    // The key comes from the certificate inside the document, and insecure skips the check of its
    // chain, which a throw-away certificate could not pass.
    const std::string cmd = "xmlsec1 --verify --insecure --enabled-key-data x509 --id-attr:Id infInut " + arq +
                            " >/dev/null 2>&1";
    EXPECT_EQ(0, std::system(cmd.c_str()));

    // Indented after signing (as the public samples were), it still verifies; a changed value does not.
    EXPECT_TRUE(ssl.VerificarAssinatura(Indentado(assinado), msg, "infInut")) << msg;
    std::string adulterado = Indentado(assinado);
    adulterado.replace(adulterado.find("<nNFFin>1<"), 10, "<nNFFin>2<");
    EXPECT_FALSE(ssl.VerificarAssinatura(adulterado, msg, "infInut"));
}

TEST_F(Facade, ANewCertificateSignsWithItsOwnKey) {
    const std::string primeiro = ssl.Assinar(kInut, "inutNFe", "infInut");
    // New PFX bytes must drop the key already loaded by the first signing; otherwise the second
    // document would carry the old certificate. The password stays, as both files use the same
    // one.
    ssl.SetDadosPFX(Cred().vencido.PFX(dfeteste::kSenhaPFX));
    const std::string segundo = ssl.Assinar(kInut, "inutNFe", "infInut");
    EXPECT_NE(std::string::npos, segundo.find(crypto::Base64Encode(Cred().vencido.CertificadoDER)));
    EXPECT_NE(ExtrairConteudo(primeiro, "SignatureValue"), ExtrairConteudo(segundo, "SignatureValue"));
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(segundo, msg, "infInut")) << msg;
    // The bytes have not changed, but a new password also discards the loaded certificate, so the
    // next signing opens the PFX again and fails.
    ssl.SetSenha("outra");
    EXPECT_ANY_THROW(ssl.Assinar(kInut, "inutNFe", "infInut"));
}

// A certificate whose key is not RSA cannot make the RSA-SHA1 signature the template names:
// the signing fails with its message instead of giving a document whose signature cannot hold.
TEST_F(Facade, AKeyThatIsNotRsaDoesNotSign) {
    EVP_PKEY* chave = EVP_EC_gen("P-256");
    ASSERT_NE(nullptr, chave);
    X509* c = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(c), 7);
    // Valid from now for 86400 seconds, one day, so the dates are not what makes the signing fail.
    X509_gmtime_adj(X509_getm_notBefore(c), 0);
    X509_gmtime_adj(X509_getm_notAfter(c), 86400);
    X509_set_pubkey(c, chave);
    X509_NAME* nome = X509_get_subject_name(c);
    // The lengths of -1 let the library measure the text and append the entry at the end of the
    // name.
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("POSTO TESTE LTDA:58716523000119"), -1, -1, 0);
    // Issuer and subject are the same, which makes the certificate self-signed.
    X509_set_issuer_name(c, nome);
    // Signed last, because the signature covers the fields set above and a later change would
    // invalidate it. EC keys need a digest such as SHA-256 named here.
    X509_sign(c, chave, EVP_sha256());
    // Packed under the fixture's password, so only the bytes have to be changed in the facade. The
    // zeros choose the library's default algorithms and iteration counts.
    PKCS12* p12 = PKCS12_create(dfeteste::kSenhaPFX, "posto", chave, c, nullptr, 0, 0, 0, 0, 0);
    unsigned char* der = nullptr;
    // With a null output pointer the library allocates the buffer. It is copied into the string
    // before being released with OPENSSL_free, and the objects are then freed one by one, as each
    // holds its own reference.
    const int n = i2d_PKCS12(p12, &der);
    const std::string pfx(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    PKCS12_free(p12);
    X509_free(c);
    EVP_PKEY_free(chave);
    ssl.SetDadosPFX(pfx);
    EXPECT_EQ("Erro -1: Falha ao assinar o Documento", Mensagem([&] { ssl.Assinar(kInut, "inutNFe", "infInut"); }));
}

// A certificate file is read once for its settings: the documents after the first are signed
// with what was read, even with the file gone; naming another file reads that one.
TEST(FacadeArquivo, APfxFileIsReadOncePerSetting) {
    testsupport::TempDir tmp;
    const std::string arquivo = tmp.File("certificado.pfx"), outro = tmp.File("outro.pfx");
    rtl::WriteFileBytes(arquivo, Cred().pfx);
    rtl::WriteFileBytes(outro, Cred().vencido.PFX(dfeteste::kSenhaPFX));
    TDFeSSL ssl;
    ssl.SetSSLLib(libOpenSSL);
    ssl.SetArquivoPFX(arquivo);
    ssl.SetSenha(dfeteste::kSenhaPFX);
    const std::string primeiro = ssl.Assinar(kInut, "inutNFe", "infInut");
    // With the file gone, a second signing can succeed only from what was kept in memory.
    std::filesystem::remove(arquivo);
    const std::string segundo = ssl.Assinar(kInut, "inutNFe", "infInut");
    EXPECT_EQ(ExtrairConteudo(primeiro, "X509Certificate"), ExtrairConteudo(segundo, "X509Certificate"));
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(segundo, msg, "infInut")) << msg;
    // Setting another path discards the kept certificate, and the unchanged password opens the new
    // file.
    ssl.SetArquivoPFX(outro);
    const std::string terceiro = ssl.Assinar(kInut, "inutNFe", "infInut");
    EXPECT_NE(std::string::npos, terceiro.find(crypto::Base64Encode(Cred().vencido.CertificadoDER)));
}

// The same path goes through three contents: xs:int, which refuses "x", xs:string, which accepts
// it, and a broken file. A schema kept from an earlier check would give the wrong answer at each
// change.
TEST_F(Facade, AChangedSchemaFileIsReadAgain) {
    testsupport::TempDir tmp;
    const std::string xsd = tmp.Write("a.xsd",
                                      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                      "<xs:element name=\"a\" type=\"xs:int\"/></xs:schema>");
    std::string msg;
    EXPECT_TRUE(ssl.Validar("<a>1</a>", xsd, msg)) << msg;
    EXPECT_FALSE(ssl.Validar("<a>x</a>", xsd, msg));
    tmp.Write("a.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                       "<xs:element name=\"a\" type=\"xs:string\"/></xs:schema>");
    // The time is moved forward by hand because two quick writes may get the same timestamp, and
    // the change could then pass unseen.
    std::filesystem::last_write_time(xsd, std::filesystem::last_write_time(xsd) + std::chrono::seconds(5));
    EXPECT_TRUE(ssl.Validar("<a>x</a>", xsd, msg)) << msg;
    tmp.Write("a.xsd", "<xs:schema");
    std::filesystem::last_write_time(xsd, std::filesystem::last_write_time(xsd) + std::chrono::seconds(10));
    // The schema that worked before must not be used in place of a file that no longer loads: the
    // check fails and says why.
    EXPECT_FALSE(ssl.Validar("<a>x</a>", xsd, msg));
    EXPECT_EQ("Erro: Schema não pode ser carregado ou está corrompido", msg);
}

TEST_F(Facade, KeepsTheUtf8DeclarationAndLetsTheHookSign) {
    // The lower case "utf-8" counts as UTF-8 too, and the declaration comes back exactly as given.
    const std::string comDecl = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + kInut;
    const std::string assinado = ssl.Assinar(comDecl, "inutNFe", "infInut");
    EXPECT_EQ(0u, assinado.find("<?xml version=\"1.0\" encoding=\"utf-8\"?><inutNFe"));
    int chamadas = 0;
    // The hook gets the document by reference. If it leaves the text alone, the facade signs as
    // usual; if it changes it, the changed text is returned as the signed document. Here the
    // sample, with number 1, is left alone and the one with number 3 is replaced.
    ssl.AntesDeAssinar = [&](std::string& xml, const std::string& doc, const std::string& inf, const std::string&,
                             const std::string&, const std::string&) {
        ++chamadas;
        EXPECT_EQ("inutNFe", doc);
        EXPECT_EQ("infInut", inf);
        if (xml.find("<nNFFin>1<") == std::string::npos) xml = "<assinadoPeloGancho/>";
    };
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(ssl.Assinar(kInut, "inutNFe", "infInut"), msg, "infInut"));
    std::string outro = kInut;
    outro.replace(outro.find("<nNFFin>1<"), 10, "<nNFFin>3<");
    EXPECT_EQ("<assinadoPeloGancho/>", ssl.Assinar(outro, "inutNFe", "infInut"));
    // One call for each signing, and none for the verification.
    EXPECT_EQ(2, chamadas);
}

TEST_F(Facade, SchemaErrorsComeBackInMsgErro) {
    // Starts with an old text to show that a failed check replaces the message instead of relying
    // on an empty one.
    std::string msg = "antigo";
    std::string ruim = kInut;
    ruim.replace(ruim.find("<ano>17</ano>"), 13, "<ano>x</ano>");
    EXPECT_FALSE(ssl.Validar(ssl.Assinar(ruim, "inutNFe", "infInut"), Schema("inutNFe_v3.10.xsd"), msg));
    EXPECT_NE(std::string::npos, msg.find(" - ")) << msg;
    EXPECT_NE(std::string::npos, msg.find("ano")) << msg;
    // Every error is reported, one a line, not only the last one.
    ruim.replace(ruim.find("<serie>1</serie>"), 16, "<serie>x</serie>");
    EXPECT_FALSE(ssl.Validar(ssl.Assinar(ruim, "inutNFe", "infInut"), Schema("inutNFe_v3.10.xsd"), msg));
    EXPECT_NE(std::string::npos, msg.find("ano")) << msg;
    EXPECT_NE(std::string::npos, msg.find("serie")) << msg;
    EXPECT_NE(std::string::npos, msg.find("\r\n")) << msg;
    // Text that is not well-formed never reaches the schema and gets one fixed message.
    EXPECT_FALSE(ssl.Validar("<a", Schema("inutNFe_v3.10.xsd"), msg));
    EXPECT_EQ("Erro: unable to parse", msg);
}

TEST_F(Facade, CertificateDataComesFromThePfx) {
    // SetUp only stores the settings. The first question about the certificate, on the next line,
    // loads it.
    EXPECT_FALSE(ssl.CertificadoLido());
    EXPECT_EQ("58716523000119", ssl.CertCNPJ());
    EXPECT_TRUE(ssl.CertificadoLido());
    EXPECT_EQ("POSTO TESTE LTDA", ssl.CertRazaoSocial());
    EXPECT_EQ("1A2B3C", ssl.CertNumeroSerie());
    EXPECT_EQ("AC TESTE", ssl.CertCertificadora());
    EXPECT_NE(std::string::npos, ssl.CertSubjectName().find("CN=POSTO TESTE LTDA:58716523000119"));
    EXPECT_NE(std::string::npos, ssl.CertIssuerName().find("CN=AC TESTE RFB v5"));
    // A margin of one on either side of 30 allows for the time between the making of the
    // certificate and this check.
    EXPECT_GT(ssl.CertDataVenc(), rtl::Now() + 29);
    EXPECT_LT(ssl.CertDataVenc(), rtl::Now() + 31);
    EXPECT_EQ(tpcA1, ssl.CertTipo());
    // a new password unloads the certificate
    ssl.SetSenha("outra");
    EXPECT_FALSE(ssl.CertificadoLido());
}

TEST_F(Facade, CnpjOfTheDocumentAgainstTheCertificate) {
    // An 11-digit number is a person's CPF, which is not compared with the certificate's CNPJ.
    // Punctuation is ignored in both kinds.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("123.456.789-09"));
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("58.716.523/0001-19"));
    // Only the first eight digits, 58716523, identify the company, so a different branch number is
    // accepted.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("58716523000208"));  // another branch of the company
    EXPECT_EQ("O CNPJ do Documento é diferente do CNPJ do Certificado Digital",
              Mensagem([&] { ssl.ValidarCNPJCertificado("11222333000181"); }));
    // The last check digit should be 9, so the number itself is refused before any comparison.
    // Only the start of the message is checked.
    EXPECT_EQ(0u, Mensagem([&] { ssl.ValidarCNPJCertificado("58716523000118"); }).find("Erro CNPJ Documento: "));
}

TEST_F(Facade, CertificateLoadingErrors) {
    // One combination of settings and the exact message it must give. The back ends accept
    // different sources: OpenSSL takes a file or bytes but no serial number, CAPICOM a serial
    // number or a file but no bytes, and each words its errors in its own way.
    struct Caso {
        const char* nome;
        TSSLLib lib;
        std::string arquivo, dados, serie, senha;
        std::string mensagem;
    } casos[] = {
        {"nada", libOpenSSL, "", "", "", "", "Certificado não informado.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\""},
        {"só série", libOpenSSL, "", "", "1A2B", "",
         "TDFeOpenSSL não suporta carga de Certificado pelo número de série.\r\nUtilize \"ArquivoPFX\" ou \"DadosPFX\""},
        {"CAPICOM sem série", libCapicomDelphiSoap, "", "", "", "",
         "Número de Série do Certificado Digital não especificado !"},
        {"CAPICOM com dados", libCapicom, "", Cred().pfx, "", dfeteste::kSenhaPFX,
         "TDFeCapicom não suporta carga de Certificado por DadosPFX.\r\nUtilize \"NumeroSerie\" ou \"ArquivoPFX\""},
        {"CAPICOM, arquivo ausente", libCapicom, "/nao/existe.pfx", "", "", "", "Arquivo /nao/existe.pfx não encontrado"},
        {"arquivo ausente", libOpenSSL, "/nao/existe.pfx", "", "", "",
         "Arquivo: /nao/existe.pfx não encontrado, e DadosPFX não informado"},
        {"senha errada", libOpenSSL, "", Cred().pfx, "", "errada",
         "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TDFeSSL s;
        s.SetSSLLib(c.lib);
        s.SetArquivoPFX(c.arquivo);
        s.SetDadosPFX(c.dados);
        s.SetNumeroSerie(c.serie);
        s.SetSenha(c.senha);
        EXPECT_EQ(c.mensagem, Mensagem([&] { s.CarregarCertificado(); }));
        // Signing loads the certificate by itself, and must report the same cause as a direct load
        // instead of a general signing error.
        EXPECT_EQ(c.mensagem, Mensagem([&] { s.Assinar(kInut, "inutNFe", "infInut"); }));
        // A failed load must not leave the facade believing that it holds a certificate.
        EXPECT_FALSE(s.CertificadoLido());
    }
    // The CAPICOM back end's certificate data load the certificate, and so tell what is missing;
    // the kind of certificate loads nothing.
    for (TSSLLib lib : {libCapicom, libCapicomDelphiSoap}) {
        TDFeSSL s;
        s.SetSSLLib(lib);
        const std::string falta = "Número de Série do Certificado Digital não especificado !";
        // Each getter is asked in turn after the previous one failed, so this also shows that a
        // failed load is tried again and not remembered.
        EXPECT_EQ(falta, Mensagem([&] { s.CertNumeroSerie(); }));
        EXPECT_EQ(falta, Mensagem([&] { s.CertDataVenc(); }));
        EXPECT_EQ(falta, Mensagem([&] { s.CertSubjectName(); }));
        EXPECT_EQ(falta, Mensagem([&] { s.CertIssuerName(); }));
        EXPECT_EQ(falta, Mensagem([&] { s.CertRazaoSocial(); }));
        EXPECT_EQ(falta, Mensagem([&] { s.CertCertificadora(); }));
        EXPECT_EQ(falta, Mensagem([&] { s.CertCNPJ(); }));
        EXPECT_EQ(tpcA1, s.CertTipo());
    }
}

TEST_F(Facade, CapicomChoiceSignsFromAPfxFile) {
    testsupport::TempDir tmp;
    // A file is needed because this back end refuses PFX bytes.
    const std::string arq = tmp.Write("cert.pfx", Cred().pfx);
    TDFeSSL s;
    s.SetSSLLib(libCapicom);
    s.SetArquivoPFX(arq);
    s.SetSenha(dfeteste::kSenhaPFX);
    std::string msg;
    EXPECT_TRUE(s.VerificarAssinatura(s.Assinar(kInut, "inutNFe", "infInut"), msg, "infInut")) << msg;
    EXPECT_EQ("1A2B3C", s.CertNumeroSerie());
    EXPECT_EQ(tpcA1, s.CertTipo());
    // the same choice again keeps the back end and its loaded certificate
    TDFeSSLClass* antes = &s.SSLClass();
    s.SetSSLLib(libCapicom);
    EXPECT_EQ(antes, &s.SSLClass());
    EXPECT_TRUE(s.CertificadoLido());
    // The new password unloads the certificate, so the next load opens the file again and fails,
    // naming its path.
    s.SetSenha("errada");
    EXPECT_EQ("Não foi possível abrir o arquivo " + arq + " (senha errada ou arquivo inválido)",
              Mensagem([&] { s.CarregarCertificado(); }));
    EXPECT_FALSE(s.CertificadoLido());
}

TEST_F(Facade, DigestsAndRsaSignatures) {
    // Without a third argument the digest comes in hexadecimal.
    EXPECT_EQ(crypto::HexOf(crypto::SHA1Raw("abc")), ssl.CalcHash("abc", dgstSHA1));
    EXPECT_EQ(crypto::SHA256Hex("abc"), ssl.CalcHash("abc", dgstSHA256));
    EXPECT_EQ(crypto::Base64Encode(crypto::SHA1Raw("abc")), ssl.CalcHash("abc", dgstSHA1, outBase64));
    const std::string grande(100000, 'x');
    EXPECT_EQ(crypto::SHA256Hex(grande), ssl.CalcHash(grande, dgstSHA256));
    rtl::TStringList linhas;
    linhas.Add("a");
    linhas.Add("b");
    // A list is hashed as its whole Text, line ends included, so the result depends on them and
    // not on the items alone.
    EXPECT_EQ(ssl.CalcHash(linhas.Text(), dgstMD5), ssl.CalcHash(linhas, dgstMD5));

    // The last argument asks for an RSA signature of the content instead of its plain digest. The
    // 256 bytes are the size of a 2048-bit key's signature.
    const std::string assinatura = ssl.CalcHash("conteudo", dgstSHA1, outBinary, true);
    EXPECT_EQ(256u, assinatura.size());
    // d2i_X509 moves the pointer it is given past what it read, so it gets this separate variable.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Cred().cliente.CertificadoDER.data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(Cred().cliente.CertificadoDER.size()));
    // The key still belongs to the certificate: it must not be freed, and the certificate has to
    // outlive the check.
    EVP_PKEY* pub = X509_get0_pubkey(cert);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The check runs over the 8 bytes of "conteudo" itself, which proves that the content is
    // hashed once, and not a digest in text form.
    EVP_DigestVerifyInit(ctx, nullptr, EVP_sha1(), nullptr, pub);
    EXPECT_EQ(1, EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(assinatura.data()), assinatura.size(),
                                  reinterpret_cast<const unsigned char*>("conteudo"), 8));
    EVP_MD_CTX_free(ctx);
    X509_free(cert);
}

TEST(OpenSSLBackEnd, SslTypeRefusesWhatOpenSSLDoesNotOffer) {
    TDFeSSL s;
    s.SetSSLLib(libOpenSSL);
    // SetSSLType is called on the concrete class. The cast has no check at run time and rests on
    // libOpenSSL having been chosen just above.
    auto& b = static_cast<TDFeOpenSSL&>(s.SSLClass());
    b.SetSSLType(LT_TLSv1_2);
    EXPECT_EQ(LT_TLSv1_2, b.SSLType());
    const std::string m = Mensagem([&] { b.SetSSLType(LT_SSLv2); });
    EXPECT_NE(std::string::npos, m.find("OpenSSL")) << m;
    EXPECT_NE(std::string::npos, m.find(", não suporta LT_SSLv2")) << m;
    // The refusal comes before anything is stored, so the earlier choice still stands.
    EXPECT_EQ(LT_TLSv1_2, b.SSLType());
}

TEST(OpenSSLBackEnd, ReadsACertificateGivenInBase64) {
    TDFeSSL s;
    // Built directly with the facade as its owner but not chosen in it, since reading a
    // certificate needs neither a PFX nor a password.
    TDFeOpenSSL b(&s);
    ASSERT_TRUE(b.LerX509Info(crypto::Base64Encode(Cred().cliente.CertificadoDER)));
    EXPECT_EQ("58716523000119", b.GetCertCNPJ());
    // Input that holds no certificate gives false, not an exception.
    EXPECT_FALSE(b.LerX509Info("bGl4bw=="));
}

}  // namespace
