// The TXT form of the NF-e: the layout of each version and the records that
// the writer fills from a document.
#include <gtest/gtest.h>

#include "NFeTestSupport.h"
#include "dfe/pcnAuxiliar.h"
#include "nfe/xml/pcnLayoutTXT.h"
#include "nfe/xml/pcnNFeW.h"
#include "platform/rtl/Classes.h"

using namespace nfe;
using namespace dfe;

namespace {

// Two things are tested: the layout text that CarregarLayoutTXT gives for a version, and the TXT
// records that the writer produces beside the XML in the same run. Layout lines have a marker in
// angle brackets, spaces, the record name and its fields, each field followed by this character
// (U+00A8 in UTF-8). Linhas and LinhaDoRegistro break the layout into lines and pick one record,
// while the fixture's TXT method runs the writer. Layout lines end in LF CR, but the records of a
// document end in CR LF.
const std::string kTrema = "\xC2\xA8";

// The LF CR endings leave an empty entry after each line in the string list. Dropping the empty
// ones gives one entry per record.
std::vector<std::string> Linhas(const std::string& layout) {
    rtl::TStringList l;
    l.SetText(layout);
    std::vector<std::string> r;
    for (const std::string& s : l.Items())
        if (!s.empty()) r.push_back(s);
    return r;
}

// Finds a record by marker and name together. The name must be followed by "|" or end the line, so
// asking for "N" does not return "N08". An absent record gives an empty string, which the tests
// use to show that a version lacks it.
std::string LinhaDoRegistro(const std::vector<std::string>& linhas, const std::string& marcador,
                            const std::string& registro) {
    for (const std::string& l : linhas)
        if (l.rfind(marcador + "     " + registro + "|", 0) == 0 || l == marcador + "     " + registro) return l;
    return {};
}

// The mode is shared state and the B record carries the emission time with its offset, so it is
// fixed before each test and set to tzSistema afterwards.
class LayoutTXTTest : public ::testing::Test {
protected:
    void SetUp() override { TimeZoneConf().SetModoDeteccao(tzPCN); }
    void TearDown() override { TimeZoneConf().SetModoDeteccao(tzSistema); }

    // One GerarXml call fills both outputs, so the XML handed out through the pointer and the TXT
    // returned come from the same run.
    static std::string TXT(TNFe& nfe, std::string* xml = nullptr, bool gerarTXT = true) {
        TNFeW w(nfe);
        w.Opcoes().GerarTXTSimultaneamente = gerarTXT;
        w.GerarXml();
        if (xml) *xml = w.Gerador().ArquivoFormatoXML;
        return w.Gerador().ArquivoFormatoTXT;
    }
};

}  // namespace

// The line counts and opening lines pin each layout as a whole. A record added to or removed from
// a layout changes its count here.
TEST_F(LayoutTXTTest, UmLayoutPorVersao) {
    struct Caso {
        const char* versao;
        size_t linhas;
        const char* primeira;
    } casos[] = {
        {"3.10", 118, "<B>     NOTA FISCAL|1"},
        {"2.00", 105, "<B01>     NOTA FISCAL|1"},
        {"1.10", 87, "<B01>     NOTA FISCAL|1"},
    };
    for (const Caso& caso : casos) {
        const std::string layout = CarregarLayoutTXT(caso.versao);
        const std::vector<std::string> linhas = Linhas(layout);
        EXPECT_EQ(linhas.size(), caso.linhas) << caso.versao;
        ASSERT_FALSE(linhas.empty());
        EXPECT_EQ(linhas[0], caso.primeira);
        // The second line carries the version asked for and the place of the document's ID.
        EXPECT_EQ(linhas[1], std::string("<B01>     A|") + caso.versao + "|^ID^");
        EXPECT_EQ(layout.substr(layout.size() - 2), "\n\r");
        // Every line ends in LF CR; the pair gives an empty entry in a string list.
        rtl::TStringList lista;
        lista.SetText(layout);
        // For 3.10 that is 118 records and 118 empty entries, 236 in all.
        EXPECT_EQ(static_cast<size_t>(lista.Count()), 2 * caso.linhas);
    }
    // The version must match exactly: "3.1" is not taken as "3.10". A version without a layout
    // gives an empty string, not an exception.
    for (const char* versao : {"3.00", "4.00", "3.1", ""}) EXPECT_EQ(CarregarLayoutTXT(versao), "") << versao;
}

TEST_F(LayoutTXTTest, LinhasEmMaiusculasComOsCamposAPreencher) {
    const std::vector<std::string> v310 = Linhas(CarregarLayoutTXT("3.10"));
    EXPECT_EQ(LinhaDoRegistro(v310, "<I05C>", "I05C"), "<I05C>     I05C|CEST" + kTrema);
    EXPECT_EQ(LinhaDoRegistro(v310, "<C01>", "C02A"), "<C01>     C02A|CPF" + kTrema);
    // A record without fields has no "|" at all, the case for which LinhaDoRegistro also compares
    // the whole line.
    EXPECT_EQ(LinhaDoRegistro(v310, "<N01>", "N"), "<N01>     N");
    EXPECT_EQ(LinhaDoRegistro(v310, "<ZC>", "ZB"),
              "<ZC>     ZB|SAFRA" + kTrema + "|REF" + kTrema + "|QTOTMES" + kTrema + "|QTOTANT" + kTrema + "|QTOTGER" +
                  kTrema + "|VFOR" + kTrema + "|VTOTDED" + kTrema + "|VLIQFOR" + kTrema);
    EXPECT_EQ(LinhaDoRegistro(v310, "<X26>", "X33"), "<X26>     X33|NLACRE" + kTrema);

    const std::vector<std::string> v200 = Linhas(CarregarLayoutTXT("2.00"));
    const std::string b200 = LinhaDoRegistro(v200, "<B01>", "B");
    // In 2.00 the dates of emission and exit and the time of exit are separate fields of the B
    // record.
    EXPECT_NE(b200.find("|NNF" + kTrema + "|DEMI" + kTrema + "|DSAIENT" + kTrema + "|HSAIENT" + kTrema + "|TPNF"),
              std::string::npos)
        << b200;
    // A record of both versions keeps the 3.10 fields.
    EXPECT_EQ(LinhaDoRegistro(v200, "<C05>", "C05"), LinhaDoRegistro(v310, "<C05>", "C05"));
    // The same record sits under another marker than in 3.10, <X33> instead of <X26>, so a search
    // needs the marker of the right version.
    EXPECT_EQ(LinhaDoRegistro(v200, "<X33>", "X33"), "<X33>     X33|NLACRE" + kTrema);
    EXPECT_EQ(LinhaDoRegistro(v200, "<X26>", "X33"), "");
    EXPECT_EQ(LinhaDoRegistro(v200, "<E01>", "E03A"), "");

    const std::vector<std::string> v110 = Linhas(CarregarLayoutTXT("1.10"));
    EXPECT_NE(LinhaDoRegistro(v110, "<I01>", "I").find("|EXTIPI" + kTrema + "|GENERO" + kTrema + "|CFOP"),
              std::string::npos);
    // In 1.10 the CNPJ is a field of F itself, and there is no F02 record.
    EXPECT_EQ(LinhaDoRegistro(v110, "<F01>", "F").rfind("<F01>     F|CNPJ" + kTrema + "|XLGR" + kTrema, 0), 0u);
    EXPECT_EQ(LinhaDoRegistro(v110, "<F01>", "F02"), "");
    EXPECT_EQ(LinhaDoRegistro(v110, "<L109>", "L109"), LinhaDoRegistro(v200, "<L109>", "L109"));
    EXPECT_EQ(LinhaDoRegistro(v110, "<U01>", "U"),
              "<U01>     U|VBC" + kTrema + "|VALIQ" + kTrema + "|VISSQN" + kTrema + "|CMUNFG" + kTrema + "|CLISTSERV" + kTrema);
    // The 2.00 record is the 1.10 one with CSITTRIB added at the end.
    EXPECT_EQ(LinhaDoRegistro(v200, "<U01>", "U"), LinhaDoRegistro(v110, "<U01>", "U") + "|CSITTRIB" + kTrema);
    EXPECT_EQ(LinhaDoRegistro(v110, "<N10A>", "N10A"), "");

    std::string texto;
    // Capitals are applied to ASCII letters only, in the marker as well as in the fields: "Ação"
    // becomes "AçãO", with the two accented letters left as they were. The LF CR ending is added
    // by the call.
    AdicionarLinhaLayout(texto, "<N10a>     N10a|pBCOp" + kTrema + "|Ação");
    EXPECT_EQ(texto, "<N10A>     N10A|PBCOP" + kTrema + "|AçãO\n\r");
}

TEST_F(LayoutTXTTest, RegistrosDoDocumentoNaOrdemDosGrupos) {
    TNFe nfe;
    nfetest::PreencherNFCe(nfe);
    std::string xml;
    const std::string txt = TXT(nfe, &xml);
    // Empty fields keep their bars, so positions stay fixed, and groups without data, such as the
    // recipient, give no record. Quantities have four decimals, unit prices ten and totals two:
    // 10.5000 x 4.3990000000 = 46.1895, written as 46.19. The "&" in the last record is written as
    // it is, without XML escaping.
    EXPECT_EQ(txt,
              "A|3.10|NFe35170358716523000119650010000000421123456780\r\n"
              "B|35|12345678|VENDA DE COMBUSTÍVEL|0|65|1|42|2017-03-15T10:20:30-03:00||1|1|3550308|4|1|0|2|1|1|1|0|"
              "Quendor 1.0||\r\n"
              "C|POSTO QUENDOR LTDA|POSTO QUENDOR|112006603110||||3\r\n"
              "C02|58716523000119\r\n"
              "C05|RUA DOS PATRIOTAS|007||IPIRANGA|3550308|SAO PAULO|SP|04207040|1058|BRASIL|1120677300\r\n"
              "H|1|\r\n"
              "I|1||NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL|27101259||5656|L|10.5000|"
              "4.3990000000|46.19||L|10.5000|4.3990000000|||||1|||\r\n"
              "M|14.32\r\n"
              "N\r\n"
              "N08|0|60||\r\n"
              "W\r\n"
              "W02|0.00|0.00|0.00|0.00|0.00|46.19|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|46.19|14.32\r\n"
              "X|9\r\n"
              "Z||Obrigado & volte sempre\r\n");
    // The XML is the same with or without the TXT form.
    std::string semTXT;
    EXPECT_EQ(TXT(nfe, &semTXT, false), "");
    EXPECT_EQ(semTXT, xml);
}

TEST_F(LayoutTXTTest, DoisItensEVersoesSemLayout) {
    TNFe nfe;
    nfetest::PreencherNFCe(nfe);
    TDetCollectionItem& segundo = nfe.Det.Add();
    // The whole item is copied, then number and code are changed, so the records of the two can be
    // told apart in the text.
    segundo = nfe.Det[0];
    segundo.Prod.nItem = 2;
    segundo.Prod.cProd = "2";
    const std::string txt = TXT(nfe);
    const size_t h1 = txt.find("H|1|\r\nI|1|");
    const size_t h2 = txt.find("H|2|\r\nI|2|");
    ASSERT_NE(h1, std::string::npos) << txt;
    ASSERT_NE(h2, std::string::npos) << txt;
    EXPECT_LT(h1, h2);
    // The tax records of an item must come before the H record of the next one: the output runs
    // item by item, not record type by record type. A missing N08 fails too, as npos is larger
    // than h2.
    EXPECT_LT(txt.find("N08|0|60||\r\n", h1), h2);
    EXPECT_LT(h2, txt.find("N08|0|60||\r\n", h2));
    EXPECT_LT(h2, txt.find("W\r\n"));

    // There is no 4.00 layout, so the TXT stays empty although it was asked for, and the XML is
    // written all the same.
    nfe.infNFe.SetVersao(4.00);
    std::string xml;
    EXPECT_EQ(TXT(nfe, &xml), "");
    EXPECT_NE(xml.find("versao=\"4.00\""), std::string::npos);
}

TEST_F(LayoutTXTTest, Versao200ComecaPelaNotaFiscal) {
    TNFe nfe;
    nfetest::PreencherNFCe(nfe);
    nfe.infNFe.SetVersao(2.00);
    const std::string txt = TXT(nfe);
    // In 2.00 the NOTA FISCAL line reaches the output. The 3.10 layout has that line too, under
    // the marker <B>, but a 3.10 document starts at the A record.
    EXPECT_EQ(txt.rfind("NOTA FISCAL|1\r\nA|2.00|NFe", 0), 0u) << txt;
    EXPECT_NE(txt.find("\r\nB|35|12345678|"), std::string::npos);
    // The emitter has a CNPJ: C02 is written and the CPF record C02a is dropped.
    EXPECT_NE(txt.find("\r\nC02|58716523000119\r\n"), std::string::npos);
    EXPECT_EQ(txt.find("C02a"), std::string::npos);
}
