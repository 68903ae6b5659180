/*
 * Feeds service replies and small hand-written documents to the reader TLeitor and checks what it
 * takes out. Text arrives through CarregarArquivo or Arquivo; rExtrai at level 1 searches that
 * text, and a higher level searches the group last found one level up, so outer groups come first.
 * The group found is left in Grupo, where rCampo and rAtributo look. The reader searches text
 * rather than building a tree, which is why the tests dwell on stop tags, repeated items and
 * broken input. Absent fields read as empty or zero, while malformed dates and levels out of range
 * raise.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dfe/pcnLeitor.h"
#include "platform/rtl/DateUtils.h"

using namespace dfe;

namespace {

// Path of a sample reply in the shared folder, whose root comes from the build.
std::string Amostra(const std::string& nome) { return std::string(QUENDOR_SHARED_DIR) + "/oracles/nfe-samples/" + nome; }

}  // namespace

TEST(Leitor, StatusReply) {
    TLeitor l;
    ASSERT_TRUE(l.CarregarArquivo(Amostra("retConsStatServ.xml")));
    // Must succeed before any field is read, because the reads below look in the group it leaves
    // behind.
    ASSERT_NE(l.rExtrai(1, "retConsStatServ"), "");
    EXPECT_EQ(l.rAtributo("versao").AsString(), "3.10");
    EXPECT_EQ(l.rCampo(tcStr, "tpAmb").AsString(), "2");
    EXPECT_EQ(l.rCampo(tcStr, "verAplic").AsString(), "SP_NFE_PL_008f");
    EXPECT_EQ(l.rCampo(tcInt, "cStat").AsInteger(), 107);
    EXPECT_EQ(l.rCampo(tcStr, "xMotivo").AsString(), "Serviço em Operação");
    EXPECT_EQ(l.rCampo(tcInt, "cUF").AsInteger(), 35);
    // The exact comparison also fixes the seconds of the date and time.
    EXPECT_EQ(l.rCampo(tcDatHor, "dhRecbto").AsDateTime(), rtl::EncodeDateTime(2015, 5, 31, 12, 24, 12, 0));
    EXPECT_EQ(l.rCampo(tcInt, "tMed").AsInteger(), 1);
    // An element that is not in the reply gives an empty string, not an error.
    EXPECT_EQ(l.rCampo(tcStr, "dhRetorno").AsString(), "");
}

TEST(Leitor, ReceiptConsultReplyWithProtocol) {
    TLeitor l;
    ASSERT_TRUE(l.CarregarArquivo(Amostra("2017reconsrec.xml")));
    ASSERT_NE(l.rExtrai(1, "retConsReciNFe"), "");
    EXPECT_EQ(l.rCampo(tcStr, "nRec").AsString(), "351000109901280");
    EXPECT_EQ(l.rCampo(tcInt, "cStat").AsInteger(), 104);
    EXPECT_EQ(l.rCampo(tcStr, "xMotivo").AsString(), "Lote processado");
    // The key belongs to the protocol group: with the stop tag it is not read at this level.
    EXPECT_EQ(l.rCampo(tcStr, "chNFe", "infProt").AsString(), "");
    // A stop tag is found only in its bare form; "<protNFe versao=...>" does not stop.
    EXPECT_EQ(l.rCampo(tcStr, "chNFe", "protNFe").AsString(), "35170358716523000119550010000000301000000300");

    // Level 2 searches inside the group taken at level 1, so the protocol is found within this
    // reply.
    ASSERT_NE(l.rExtrai(2, "protNFe"), "");
    EXPECT_EQ(l.rAtributo("versao").AsString(), "3.10");
    ASSERT_NE(l.rExtrai(3, "infProt"), "");
    EXPECT_EQ(l.rCampo(tcStr, "chNFe").AsString(), "35170358716523000119550010000000301000000300");
    EXPECT_EQ(l.rCampo(tcStr, "nProt").AsString(), "135170001136476");
    EXPECT_EQ(l.rCampo(tcStr, "digVal").AsString(), "EqYTTcw4JWqY8+nKOnqSvYh+LXA=");
    // The same field name gave 104 for the batch above. Now that Grupo is narrowed to infProt, it
    // gives the protocol's own 100.
    EXPECT_EQ(l.rCampo(tcInt, "cStat").AsInteger(), 100);
    EXPECT_EQ(l.rCampo(tcStr, "xMotivo").AsString(), "Autorizado o uso da NF-e");
    EXPECT_EQ(l.rCampo(tcDatHor, "dhRecbto").AsDateTime(), rtl::EncodeDateTime(2017, 3, 16, 15, 50, 2, 0));
    // The key read from the reply also passes the library's own key check.
    EXPECT_TRUE(ValidarChave(l.rCampo(tcStr, "chNFe").AsString()));

    // A second protocol is not there.
    EXPECT_EQ(l.rExtrai(2, "protNFe", "", 2), "");
    // A failed search clears Grupo, so later reads cannot pick up values from the group found
    // before.
    EXPECT_EQ(l.Grupo, "");
}

TEST(Leitor, BatchReply) {
    TLeitor l;
    ASSERT_TRUE(l.CarregarArquivo(Amostra("retEnviNFe.xml")));
    ASSERT_NE(l.rExtrai(1, "retEnviNFe"), "");
    EXPECT_EQ(l.rAtributo("versao").AsString(), "4.00");
    EXPECT_EQ(l.rCampo(tcInt, "cStat").AsInteger(), 104);
    EXPECT_EQ(l.rCampo(tcStr, "xMotivo").AsString(), "Lote processado");
    EXPECT_EQ(l.rCampo(tcInt, "cUF").AsInteger(), 43);
    ASSERT_NE(l.rExtrai(2, "protNFe"), "");
    ASSERT_NE(l.rExtrai(3, "infProt"), "");
    EXPECT_EQ(l.rCampo(tcStr, "chNFe").AsString(), "43211105730928000145650010000002401717268120");
    EXPECT_EQ(l.rCampo(tcStr, "nProt").AsString(), "143220000009921");
    // As in the receipt reply, the status read at level 3 is that of the protocol and differs from
    // the batch's 104.
    EXPECT_EQ(l.rCampo(tcInt, "cStat").AsInteger(), 100);
    EXPECT_EQ(l.rCampo(tcStr, "xMotivo").AsString(), "Autorizado o uso da NF-e");
}

TEST(Leitor, ItemsLevelsAndStopTag) {
    TLeitor l;
    l.Arquivo =
        "<NFe><infNFe versao=\"3.10\" Id=\"NFe35\"><emit><CNPJ>58716523000119</CNPJ><xNome>Jo&amp;Cia</xNome>"
        "</emit><dest><CPF>12345678909</CPF></dest>"
        "<det nItem=\"1\"><prod><xProd>A</xProd></prod></det>"
        "<det nItem=\"2\"><prod><xProd>B</xProd></prod></det>"
        "<total><vNF>10,50</vNF><vPag>10.50</vPag><nNF>-12</nNF><nItem>abc</nItem></total>"
        "</infNFe></NFe>";
    ASSERT_NE(l.rExtrai(1, "infNFe"), "");
    EXPECT_EQ(l.rAtributo("Id").AsString(), "NFe35");
    // The name is matched without regard to case, and "&amp;" is decoded to "&".
    EXPECT_EQ(l.rCampo(tcStr, "xnome").AsString(), "Jo&Cia");
    // The whole infNFe is the current group, so the issuer's CNPJ is returned although the
    // recipient has a CPF. Within dest, further down, only the CPF is there to be read.
    EXPECT_EQ(l.rCampoCNPJCPF(), "58716523000119");

    // The last argument is the item number, counted from 1.
    ASSERT_NE(l.rExtrai(2, "det", "", 2), "");
    EXPECT_EQ(l.rAtributo("nItem").AsString(), "2");
    EXPECT_EQ(l.rCampo(tcStr, "xProd").AsString(), "B");
    EXPECT_EQ(l.rExtrai(2, "det", "", 3), "");
    EXPECT_EQ(l.Grupo, "");
    // Level 2 keeps the last group found, so level 3 still searches the second item.
    EXPECT_EQ(l.FNivel()[2], "<det nItem=\"2\"><prod><xProd>B</xProd></prod></det>");
    EXPECT_NE(l.rExtrai(3, "prod"), "");
    EXPECT_EQ(l.rCampo(tcStr, "xProd").AsString(), "B");

    ASSERT_NE(l.rExtrai(2, "dest"), "");
    EXPECT_EQ(l.rCampoCNPJCPF(), "12345678909");

    ASSERT_NE(l.rExtrai(2, "total"), "");
    // Both a comma and a point are taken as the decimal separator, so "10,50" and "10.50" give
    // 10.5; the absent vTroco gives 0.
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "vNF").AsFloat(), 10.5);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "vPag").AsFloat(), 10.5);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "vTroco").AsFloat(), 0);
    // Reading tcInt yields 12 for "-12", without the sign, and 0 for "abc", which has no digits.
    EXPECT_EQ(l.rCampo(tcInt, "nNF").AsInteger(), 12);
    EXPECT_EQ(l.rCampo(tcInt, "nItem").AsInteger(), 0);

    // The stop tag: the recipient's CNPJ is not the group's own.
    l.Grupo = "<infNFe><dest><CNPJ>58716523000119</CNPJ></dest></infNFe>";
    EXPECT_EQ(l.rCampo(tcStr, "CNPJ", "dest").AsString(), "");
    EXPECT_EQ(l.rCampo(tcStr, "CNPJ").AsString(), "58716523000119");
}

TEST(Leitor, DateKinds) {
    TLeitor l;
    // Grupo can be assigned directly, which lets the field reads be tested without a document or
    // rExtrai.
    l.Grupo =
        "<a><dhEmi>2016-12-27T10:20:30-02:00</dhEmi><dEmi>2017-01-05</dEmi><dVenc>05/01/2017</dVenc>"
        "<hSai>08:09:10</hSai><dCFe>20170105</dCFe><hCFe>080910</hCFe><dRuim>2017-13-40</dRuim>"
        "<hRuim>ab:cd:ef</hRuim><dVazio></dVazio></a>";
    // The offset "-02:00" does not shift the result: the hour stays 10 as written.
    EXPECT_EQ(l.rCampo(tcDatHor, "dhEmi").AsDateTime(), rtl::EncodeDateTime(2016, 12, 27, 10, 20, 30, 0));
    EXPECT_EQ(l.rCampo(tcDat, "dEmi").AsDateTime(), rtl::EncodeDate(2017, 1, 5));
    EXPECT_EQ(l.rCampo(tcDatVcto, "dVenc").AsDateTime(), rtl::EncodeDate(2017, 1, 5));
    EXPECT_EQ(l.rCampo(tcDatCFe, "dCFe").AsDateTime(), rtl::EncodeDate(2017, 1, 5));
    EXPECT_DOUBLE_EQ(l.rCampo(tcHor, "hSai").AsDateTime(), rtl::EncodeTime(8, 9, 10, 0));
    EXPECT_DOUBLE_EQ(l.rCampo(tcHorCFe, "hCFe").AsDateTime(), rtl::EncodeTime(8, 9, 10, 0));
    // An empty element and an absent one both give date 0, so a caller cannot tell them apart.
    EXPECT_EQ(l.rCampo(tcDat, "dVazio").AsDateTime(), 0);
    EXPECT_EQ(l.rCampo(tcDatHor, "dAusente").AsDateTime(), 0);
    // Text that is present but is not a date raises: month 13 and day 40 here, letters in the time
    // below.
    EXPECT_THROW(l.rCampo(tcDat, "dRuim"), rtl::EConvertError);
    EXPECT_THROW(l.rCampo(tcHor, "hRuim"), rtl::EConvertError);
}

TEST(Leitor, CharacterReferences) {
    TLeitor l;
    l.Grupo =
        "<a><xMotivo>Servi&#x00E7;o em Opera&#xE7;&#xE3;o</xMotivo><x>&#x41;&#x41; &lt;b&gt; &quot;c&quot; "
        "&#39;d&#39;</x><ruim>&#xZZ; ok</ruim><fim>abc&#x42</fim></a>";
    EXPECT_EQ(l.rCampo(tcStr, "xMotivo").AsString(), "Serviço em Operação");
    EXPECT_EQ(l.rCampo(tcStr, "x").AsString(), "AA <b> \"c\" 'd'");
    // "&#xZZ;" has no hexadecimal digits and stays as it is.
    EXPECT_EQ(l.rCampo(tcStr, "ruim").AsString(), "&#xZZ; ok");
    // A reference cut off by the end of the text is still decoded, so "&#x42" gives "B".
    EXPECT_EQ(l.rCampo(tcStr, "fim").AsString(), "abcB");
    // The tcEsp kind returns the raw text, with the references left undecoded.
    EXPECT_EQ(l.rCampo(tcEsp, "x").AsString(), "&#x41;&#x41; &lt;b&gt; &quot;c&quot; &#39;d&#39;");
    // Single and double quotes both work around attribute values, and the opening tag alone is
    // enough to read them.
    l.Grupo = "<retEnviNFe versao='4.00' xMotivo=\"a&amp;b\">";
    EXPECT_EQ(l.rAtributo("versao").AsString(), "4.00");
    EXPECT_EQ(l.rAtributo("xMotivo").AsString(), "a&b");
    EXPECT_EQ(l.rAtributo("Id").AsString(), "");
}

TEST(Leitor, AttributeAnchoredOnTag) {
    TLeitor l;
    l.Grupo = "<evento versao=\"1.00\"><infEvento Id=\"ID1101\"><detEvento versao=\"2.00\"/></infEvento></evento>";
    EXPECT_EQ(l.rAtributo("versao").AsString(), "1.00");
    // With a tag name the search is tied to that element and gives "2.00"; without one, the first
    // versao of the group is read, which belongs to evento.
    EXPECT_EQ(l.rAtributo("versao", "detEvento").AsString(), "2.00");
}

TEST(Leitor, BrokenReplyReadsEmpty) {
    TLeitor l;
    std::istringstream truncado(
        "<retConsStatServ versao=\"3.10\"><tpAmb>2</tpAmb><cStat>107</cStat><xMotivo>Servi");
    ASSERT_TRUE(l.CarregarArquivo(truncado));
    // The closing tag never arrived, so no group is found and Grupo is emptied, which is why cStat
    // reads 0 next.
    EXPECT_EQ(l.rExtrai(1, "retConsStatServ"), "");
    EXPECT_EQ(l.Grupo, "");
    EXPECT_EQ(l.rCampo(tcInt, "cStat").AsInteger(), 0);
    // Reading straight from the whole text, complete elements still work: cStat gives 107, but
    // xMotivo lacks its closing tag and reads empty.
    l.Grupo = l.Arquivo;
    EXPECT_EQ(l.rCampo(tcStr, "xMotivo").AsString(), "");
    EXPECT_EQ(l.rCampo(tcInt, "cStat").AsInteger(), 107);

    l.Arquivo = "";
    EXPECT_EQ(l.rExtrai(1, "retConsStatServ"), "");
}

TEST(Leitor, LevelOutOfRangeRaises) {
    TLeitor l;
    l.Arquivo = "<a><b>1</b></a>";
    EXPECT_EQ(l.rExtrai(9, "a"), "");  // level 8 is empty
    // Level 9 is the highest accepted, and levels start at 1, so both 10 and 0 raise.
    EXPECT_THROW(l.rExtrai(10, "a"), rtl::EListError);
    EXPECT_THROW(l.rExtrai(0, "a"), rtl::EListError);
}

TEST(Leitor, PosLast) {
    TLeitor l;
    // Gives the position of the last match counted from 1: the second "ab" begins at character 7.
    // Matches may overlap, so "aa" in "aaaa" is found at 3, and 0 means no match.
    EXPECT_EQ(l.PosLast("ab", "xxabyyabzz"), 7);
    EXPECT_EQ(l.PosLast("aa", "aaaa"), 3);
    EXPECT_EQ(l.PosLast("q", "xyz"), 0);
}

// Items read in order, out of order and again, while the text below them changes between reads.
TEST(Leitor, ItemsFollowTheTextTheyAreReadFrom) {
    TLeitor l;
    // Builds n numbered items, so item 3 with prefix "p" holds "p3". Prefixes of one letter give
    // documents of equal length.
    auto doc = [](const std::string& prefixo, int n) {
        std::string s = "<a>";
        for (int i = 1; i <= n; ++i) s += "<v><x>" + prefixo + std::to_string(i) + "</x><w>" + std::to_string(i) + "</w></v>";
        return s + "</a>";
    };
    l.Arquivo = doc("p", 5);
    // The order goes forward, back and over the same item twice, so a reader that remembers its
    // last place must not depend on moving ahead.
    for (int i : {1, 2, 3, 4, 5, 3, 1, 5, 2, 2}) {
        ASSERT_NE(l.rExtrai(1, "v", "", i), "") << i;
        EXPECT_EQ(l.rCampo(tcStr, "x").AsString(), "p" + std::to_string(i));
    }
    EXPECT_EQ(l.rExtrai(1, "v", "", 6), "");
    // The same tag in a new document of the same size is read from the new document.
    l.Arquivo = doc("q", 5);
    ASSERT_NE(l.rExtrai(1, "v", "", 3), "");
    EXPECT_EQ(l.rCampo(tcStr, "x").AsString(), "q3");

    // Level 2 follows the group that level 1 last took.
    l.Arquivo = "<r><g><v><x>a1</x></v><v><x>a2</x></v></g><g><v><x>b1</x></v><v><x>b2</x></v></g></r>";
    ASSERT_NE(l.rExtrai(1, "g", "", 1), "");
    ASSERT_NE(l.rExtrai(2, "v", "", 1), "");
    ASSERT_NE(l.rExtrai(2, "v", "", 2), "");
    EXPECT_EQ(l.rCampo(tcStr, "x").AsString(), "a2");
    ASSERT_NE(l.rExtrai(1, "g", "", 2), "");
    // Item 2 of level 2 was read a moment ago from the first g. After level 1 moves on, the same
    // request has to give b2, not a2.
    ASSERT_NE(l.rExtrai(2, "v", "", 2), "");
    EXPECT_EQ(l.rCampo(tcStr, "x").AsString(), "b2");
    EXPECT_EQ(l.rExtrai(2, "v", "", 3), "");
    // Another closing tag at the same level does not reuse the place of the first.
    ASSERT_NE(l.rExtrai(2, "x", "", 2), "");
    EXPECT_EQ(l.Grupo, "<x>b2</x>");
}

// A reply field of tens of thousands of references decodes in one pass, with the same result
// as replacing them one after the other: a reference that stands for "&" is read again with
// the text after it.
TEST(Leitor, ManyCharacterReferences) {
    std::string texto, esperado;
    for (int i = 0; i < 32000; ++i) {
        // The highest value is 0x4E00 + 31999 = 0xCAFF, so each reference has four hexadecimal
        // digits and fits easily in the 16-byte buffer.
        const int cp = 0x4E00 + i;  // 32,000 distinct characters
        char ref[16];
        std::snprintf(ref, sizeof ref, "&#x%X;", cp);
        texto += ref;
        // Builds the three-byte UTF-8 form by hand, so the expected text does not rely on the
        // decoder. The first character, 4E00, becomes E4 B8 80.
        esperado += static_cast<char>(0xE0 | (cp >> 12));
        esperado += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        esperado += static_cast<char>(0x80 | (cp & 0x3F));
    }
    EXPECT_EQ(DecodificarEntidadesXML(texto), esperado);
    // Traced: "&#x26;" gives "&", which joins "#x41;" and is read again as "A"; "&amp;lt;" becomes
    // "&lt;" and then "<"; "&amp x" has no semicolon and stays.
    EXPECT_EQ(DecodificarEntidadesXML("&#x26;#x41; &amp;lt; &#x26;amp x&#x26;"), "A < &amp x&");
    // "&#x;" has no digits, and "&#x41" is followed by another "&" rather than by a semicolon or
    // the end of the text, so both stay as they are; only "&#x42;" becomes "B".
    EXPECT_EQ(DecodificarEntidadesXML("&#x;&#x41&#x42;"), "&#x;&#x41B");
}
