// The plain documents read from their text: their canonical form and written text are those
// libxml2 gives for the same text, and whatever is outside that plain form is refused.
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <string>

#include "dfe/BrioDFeXmlTexto.h"
#include "platform/rtl/StrUtils.h"

using dfe::TXmlTexto;

namespace {

// Feeds the same text to TXmlTexto and to libxml2 and demands equal strings, with libxml2 as the
// reference. This helper gives the reference tree, or null for text that is not well formed, with
// its messages silenced; the caller frees it. Escrito and CanonicoLibxml2 turn that tree into the
// two expected texts. On the other side Ler must succeed first, after which elements are addressed
// by int positions and -1 means that no subtree is left out.
xmlDocPtr LerComLibxml2(const std::string& xml) {
    return xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "documento.xml", nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

// libxml2 allocates the buffer and reports its length. The dump starts with an XML declaration and
// ends with a line feed, which the comparison in the first test takes into account.
std::string Escrito(xmlDocPtr doc) {
    xmlChar* b = nullptr;
    int n = 0;
    xmlDocDumpMemoryEnc(doc, &b, &n, "UTF-8");
    std::string r(reinterpret_cast<char*>(b), static_cast<size_t>(n));
    xmlFree(b);
    return r;
}

// Searches in document order: the node itself, then its descendants, then its next siblings. It
// compares the local name alone, so the namespace plays no part, and a null start gives null.
xmlNodePtr Primeiro(xmlNodePtr n, const std::string& nome) {
    for (; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && nome == reinterpret_cast<const char*>(n->name)) return n;
        if (xmlNodePtr r = Primeiro(n->children, nome)) return r;
    }
    return nullptr;
}

// The inclusive canonical form of the subtree of one element, without comments.
std::string CanonicoLibxml2(xmlDocPtr doc, xmlNodePtr elemento) {
    std::string r;
    // The canonical text is appended to r piece by piece through the write callback. No close
    // callback is needed because r is an ordinary local string.
    xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(
        [](void* ctx, const char* b, int n) {
            static_cast<std::string*>(ctx)->append(b, static_cast<size_t>(n));
            return n;
        },
        nullptr, &r, nullptr);
    // The canonicaliser asks this for each node whether to write it. Non-zero is given for the
    // chosen element and whatever lies below it, and zero for comments and the rest of the
    // document.
    const auto visivel = [](void* dados, xmlNodePtr no, xmlNodePtr pai) -> int {
        if (!no || no->type == XML_COMMENT_NODE) return 0;
        // A namespace declaration has no parent link of its own in libxml2, so the climb starts
        // from the parent handed to the callback. Attributes take the same route.
        xmlNodePtr n = (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
        for (; n; n = n->parent)
            if (n == dados) return 1;
        return 0;
    };
    EXPECT_GE(xmlC14NExecute(doc, visivel, elemento, XML_C14N_1_0, nullptr, 0, saida), 0);
    // Closing flushes what is still buffered, so r is complete only after this call.
    xmlOutputBufferClose(saida);
    return r;
}

}  // namespace

TEST(XmlTexto, CanonicalFormAndWrittenTextAreThoseOfLibxml2) {
    const struct {
        const char* nome;
        std::string xml;
        const char* elemento;
    } casos[] = {
        {"um documento fiscal",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
         "<infNFe Id=\"NFe35\" versao=\"4.00\"><ide><cUF>35</cUF></ide><det nItem=\"1\"><prod>"
         "<xProd>AGUA</xProd></prod></det></infNFe></NFe>",
         "infNFe"},
        {"escapes no texto", "<a><b>&amp;&lt;&gt;&quot;&apos;\"'&#xD;&#13;&#9;&#10;&#x41;&#65;]]&gt;></b></a>", "b"},
        {"escapes nos atributos", "<a><b x=\"&amp;&lt;&gt;&quot;&apos;'&#xD;&#9;&#10;>\" y='\"&quot;'/></a>", "b"},
        {"tabulações e quebras cruas", "<a>\n\t<b x=\"1\t2\n3\">\tx\ny\t</b>\n</a>\n", "b"},
        {"acentos sem a declaração", "<a x=\"ção &#231;\">pão &#xE3; € 𝄞 &#x1D11E;</a>", "a"},
        {"acentos com a declaração", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"ção\">PÃO</a>", "a"},
        {"elementos vazios", "<a><b></b><c/><d x=\"1\" ></d><e\ty=\"2\"\n/><f> </f></a>", "a"},
        {"ordem dos atributos", "<a xmlns=\"urn:a\" z=\"1\" Z=\"2\" _=\"3\" a-b=\"4\" a.b=\"5\" a=\"6\" ab=\"7\"/>", "a"},
        {"namespace herdado", "<a xmlns=\"urn:a\"><b><c>1</c></b></a>", "b"},
        {"namespaces declarados de novo e vazios",
         "<a xmlns=\"urn:a\"><b xmlns=\"urn:a\"><c xmlns=\"\"><d xmlns=\"\">1</d><e xmlns=\"urn:e\"/></c></b></a>", "b"},
        {"vazio no alto", "<a xmlns=\"\"><b xmlns=\"\">1</b></a>", "a"},
        {"texto e elementos misturados", "<a>x<b>1</b>y<c>2</c>z</a>", "a"},
        {"brancos antes do fim", "<a ><b >1</b ></a >  \n", "a"},
        // Elements whose text is already in either form lie beside and inside others that are not.
        {"campos vazios e escapes ao lado de elementos como escritos",
         "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35\" versao=\"4.00\"><det nItem=\"1\">"
         "<prod><cEAN/><xProd>A &amp; B &lt; C &gt; D \"E\" 'F'</xProd><cEANTrib/></prod></det><det nItem=\"2\">"
         "<prod><cEAN></cEAN><x y=\"1\"  z=\"2\">t</x><w/></prod><v><u/></v></det></infNFe></NFe>",
         "infNFe"},
        {"atributos fora de ordem e namespaces depois dos atributos ou repetidos",
         "<a><b z=\"1\" a=\"2\"><c>1</c></b><d x=\"1\" xmlns=\"urn:d\"><e>2</e></d>"
         "<f xmlns=\"urn:f\" x=\"&gt;>\"><g xmlns=\"urn:f\">3</g><h>4</h></f><i/></a>",
         "a"},
        {"referências que uma das formas escreve de outro modo",
         "<a><b x=\"&apos;&#65;\">&quot;&#x41;</b><c>&amp;&lt;&gt;</c><d x=\"&amp;&lt;&quot;'\">'\"</d>"
         "<e x=\"&gt;\"/><f x=\"a\tb\"/><g x=\'1\'/><h x = \"1\"/></a>",
         "a"},
        // Values that grow the most when escaped, longer than the room a text starts with.
        {"escapes longos",
         "<a x=\"" + rtl::DupeString("&quot;&#9;", 3000) + "\"><b y=\"" + rtl::DupeString("&#10;", 5000) + "\">" +
             rtl::DupeString("&amp;&#13;&gt;", 3000) + "</b></a>",
         "a"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TXmlTexto texto;
        ASSERT_TRUE(texto.Ler(c.xml));
        xmlDocPtr doc = LerComLibxml2(c.xml);
        ASSERT_NE(nullptr, doc);
        // Escrever appends and writes no declaration itself, so the text starts with the one
        // libxml2 produces. The line feed libxml2 puts after the root is added in the comparison
        // below.
        std::string escrito = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        texto.Escrever(escrito);
        EXPECT_EQ(Escrito(doc), escrito + "\n");
        const std::vector<int> elementos = texto.Elementos(c.elemento);
        // Exactly one match is required, because the libxml2 side takes the first element of that
        // name and both sides must speak of the same one.
        ASSERT_EQ(1u, elementos.size());
        std::string canonico;
        texto.Canonico(elementos[0], -1, canonico);
        EXPECT_EQ(CanonicoLibxml2(doc, Primeiro(doc->children, c.elemento)), canonico);
        xmlFreeDoc(doc);
    }
}

// Leaves the Signature out of its parent's canonical form, as an enveloped signature requires,
// then changes a text inside it and checks both ways of writing.
TEST(XmlTexto, ASubtreeIsLeftOutAndANewTextIsEscaped) {
    const std::string xml = "<a xmlns=\"urn:a\" Id=\"X\"><b>1</b><Signature xmlns=\"urn:s\"><v/></Signature></a>";
    TXmlTexto texto;
    ASSERT_TRUE(texto.Ler(xml));
    const int a = texto.Raiz();
    const int s = texto.UltimoFilho(a);
    ASSERT_EQ("Signature", texto.Nome(s));
    EXPECT_EQ("urn:s", texto.Namespace(s));
    ASSERT_NE(nullptr, texto.Atributo(a, "Id"));
    EXPECT_EQ("X", *texto.Atributo(a, "Id"));
    std::string c;
    texto.Canonico(a, s, c);
    EXPECT_EQ("<a xmlns=\"urn:a\" Id=\"X\"><b>1</b></a>", c);
    // The new text is given raw. Its carriage return shows the difference between the forms:
    // canonical text has "&#xD;" and written text "&#13;", while "<" and "&" are escaped alike.
    texto.DefinirTexto(texto.PrimeiroFilho(s, "v"), "x<y&z\r");
    // Emptied first so that the comparison sees the second canonical text alone.
    c.clear();
    texto.Canonico(s, -1, c);
    EXPECT_EQ("<Signature xmlns=\"urn:s\"><v>x&lt;y&amp;z&#xD;</v></Signature>", c);
    std::string escrito;
    texto.Escrever(escrito);
    EXPECT_EQ("<a xmlns=\"urn:a\" Id=\"X\"><b>1</b><Signature xmlns=\"urn:s\"><v>x&lt;y&amp;z&#13;</v></Signature></a>",
              escrito);
}

// What the plain reading refuses, for the general path to take: forms it does not write the
// way libxml2 does, and texts that are not well formed (which libxml2 refuses too).
TEST(XmlTexto, RefusesWhatIsOutsideThePlainForm) {
    const struct {
        const char* nome;
        std::string xml;
        // Tells the two kinds of refusal apart: true when libxml2 still reads the text, false when
        // it gives no document either.
        bool bemFormado;
    } casos[] = {
        {"comentário", "<a><!-- x --></a>", true},
        {"instrução", "<a><?pi x?></a>", true},
        {"CDATA", "<a><![CDATA[x]]></a>", true},
        {"tipo de documento", "<!DOCTYPE a><a/>", true},
        {"outra declaração", "<?xml version=\"1.0\"?><a/>", true},
        {"declaração em minúsculas", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", true},
        {"prefixo no elemento", "<x:a xmlns:x=\"urn:x\"/>", true},
        {"prefixo no atributo", "<a xml:lang=\"pt\"/>", true},
        {"retorno de carro cru", "<a>x\r\ny</a>", true},
        {"entidade sem declaração", "<a>&nbsp;</a>", false},
        {"referência a um caractere proibido", "<a>&#1;</a>", false},
        {"UTF-8 inválido", "<a>\xC3</a>", false},
        {"UTF-8 longo demais", "<a>\xC0\xAF</a>", false},
        {"]]> no texto", "<a>]]></a>", false},
        {"< num atributo", "<a x=\"<\"/>", false},
        {"atributo repetido", "<a x=\"1\" x=\"2\"/>", false},
        {"atributos sem branco entre eles", "<a x=\"1\"y=\"2\"/>", false},
        {"fim trocado", "<a><b></a></b>", false},
        {"sem fim", "<a><b></b>", false},
        {"texto depois da raiz", "<a/>x", false},
        {"duas raízes", "<a/><b/>", false},
        {"namespace relativo", "<a xmlns=\"rel\"/>", true},
        {"fundo demais", [] {
             std::string r;
             // The tags balance, but 300 levels exceed the 256 that libxml2 accepts without its
             // option for huge documents, so the row expects null from it as well.
             for (int i = 0; i < 300; ++i) r += "<a>";
             for (int i = 0; i < 300; ++i) r += "</a>";
             return r;
         }(), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TXmlTexto texto;
        EXPECT_FALSE(texto.Ler(c.xml));
        xmlDocPtr doc = LerComLibxml2(c.xml);
        // Checks the row's own flag against libxml2, so a case cannot be listed under the wrong
        // kind of refusal.
        EXPECT_EQ(c.bemFormado, doc != nullptr);
        if (doc) xmlFreeDoc(doc);
    }
}
