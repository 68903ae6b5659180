/*
 * Drives the XML writer TGerador and compares both the text it builds and the alerts it collects.
 * A typical test sets options, opens groups with wGrupo, adds typed fields with wCampo and closes
 * each group by passing its name with a leading "/". The writer carries the path of open groups
 * from call to call and puts it into its alerts. A bad value adds an alert but does not stop the
 * writing, so output and alerts are checked separately. The record-based text form is filled from
 * template lines added beforehand and completed by gtAjustarRegistros.
 */
#include <libxml/parser.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dfe/pcnGerador.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

using namespace dfe;

namespace {

// True when libxml2 accepts the text as well-formed. Network access and printed messages are
// switched off, so a broken document shows only as a null result.
bool ParsesAsXml(const std::string& xml) {
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "gerado.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    // A parsed document belongs to the caller and has to be freed before returning.
    xmlFreeDoc(doc);
    return true;
}

// Returns the alerts as a plain vector, so one comparison checks their number, order and text.
std::vector<std::string> Alertas(TGerador& g) { return g.ListaDeAlertas().Items(); }

}  // namespace

TEST(Gerador, WritesSmallDocumentByteForByte) {
    TGerador g;
    g.wGrupo("NFe");
    g.wGrupo("infNFe");
    g.wGrupo("emit");
    // The argument after the two sizes is the minimum number of occurrences. With 1, an empty
    // value still writes "<xNome/>" and raises an alert; with 0, as for fone below, nothing is
    // written.
    g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, "", "Razão Social");
    // Outer spaces are trimmed, the run of three spaces becomes one, the line break turns into ";"
    // and the markup characters are escaped. The result is "Posto &amp; Cia &lt;Centro&gt;;Filial
    // 2".
    g.wCampo(tcStr, "C04", "xFant", 1, 60, 0, "  Posto & Cia   <Centro>\r\nFilial 2 ", "Nome fantasia");
    g.wCampo(tcStr, "C05", "xLgr", 2, 60, 1, "Praça da Sé", "Logradouro");
    g.wCampo(tcStr, "C06", "fone", 6, 14, 0, "", "Telefone");
    g.wGrupo("/emit");
    // An integer is padded with zeros to its minimum size: 123 with a minimum of 8 gives
    // "00000123", while 42 with a minimum of 1 stays "42".
    g.wCampo(tcInt, "B03", "cNF", 8, 8, 1, 123, "Código numérico");
    g.wCampo(tcInt, "B08", "nNF", 1, 9, 1, 42, "Número");
    // Zero counts as no value in an optional number, so this field is left out. The same holds for
    // vFrete, while the mandatory vDesc writes "0.00".
    g.wCampo(tcInt, "B09", "nFat", 1, 9, 0, 0, "Fatura");
    g.wCampo(tcDat, "B10", "dEmi", 10, 10, 1, Variant::FromDateTime(rtl::EncodeDate(2017, 1, 15)), "Data");
    g.wCampo(tcDatHor, "B11", "dhEmi", 19, 19, 1,
             Variant::FromDateTime(rtl::EncodeDateTime(2017, 1, 15, 12, 5, 9, 0)), "Data e hora");
    g.wCampo(tcHor, "B12", "hSaiEnt", 8, 8, 1, Variant::FromDateTime(rtl::EncodeTime(8, 30, 0, 0)), "Hora");
    // The due-date kind writes day/month/year, whereas tcDat writes 2017-02-05 and tcDatCFe writes
    // 20170205 for the same day.
    g.wCampo(tcDatVcto, "Y09", "dVenc", 10, 10, 1, Variant::FromDateTime(rtl::EncodeDate(2017, 2, 5)), "Vencimento");
    g.wCampo(tcDatCFe, "B13", "dCFe", 8, 8, 1, Variant::FromDateTime(rtl::EncodeDate(2017, 2, 5)), "Data CF-e");
    g.wCampo(tcHorCFe, "B14", "hCFe", 6, 6, 1, Variant::FromDateTime(rtl::EncodeTime(23, 4, 5, 0)), "Hora CF-e");
    g.wCampo(tcDe2, "W07", "vProd", 1, 13, 1, 1234.5, "Valor dos produtos");
    g.wCampo(tcDe2, "W08", "vDesc", 1, 13, 1, 0.0, "Desconto");
    g.wCampo(tcDe2, "W09", "vFrete", 1, 13, 0, 0.0, "Frete");
    g.wCampo(tcDe3, "I10", "qCom", 1, 11, 1, 1.5, "Quantidade");
    g.wCampo(tcDe4, "N16", "pICMS", 1, 7, 1, 18.0, "Alíquota");
    // The kind fixes the number of decimals, so 3.999 is filled up to "3.999000".
    g.wCampo(tcDe6, "I11", "vUnCom", 1, 16, 1, 3.999, "Valor unitário");
    g.wCampo(tcDe10, "I12", "vUnTrib", 1, 21, 1, 0.1234567891, "Valor unitário tributável");
    g.wCampo(tcEsp, "C17", "CEP", 8, 8, 1, "01001000", "CEP");
    // The last argument is attribute text that goes into the opening tag as given.
    g.wCampo(tcStr, "Z03", "infCpl", 1, 60, 1, "texto", "Informações", true, "versao=\"1.00\"");
    g.wGrupo("/infNFe");
    g.wGrupo("/NFe");

    const std::string expected =
        "<NFe><infNFe><emit>"
        "<xNome/>"
        "<xFant>Posto &amp; Cia &lt;Centro&gt;;Filial 2</xFant>"
        "<xLgr>Praca da Se</xLgr>"
        "</emit>"
        "<cNF>00000123</cNF>"
        "<nNF>42</nNF>"
        "<dEmi>2017-01-15</dEmi>"
        "<dhEmi>2017-01-15T12:05:09</dhEmi>"
        "<hSaiEnt>08:30:00</hSaiEnt>"
        "<dVenc>05/02/2017</dVenc>"
        "<dCFe>20170205</dCFe>"
        "<hCFe>230405</hCFe>"
        "<vProd>1234.50</vProd>"
        "<vDesc>0.00</vDesc>"
        "<qCom>1.500</qCom>"
        "<pICMS>18.0000</pICMS>"
        "<vUnCom>3.999000</vUnCom>"
        "<vUnTrib>0.1234567891</vUnTrib>"
        "<CEP>01001000</CEP>"
        "<infCpl versao=\"1.00\">texto</infCpl>"
        "</infNFe></NFe>";
    EXPECT_EQ(g.ArquivoFormatoXML, expected);
    EXPECT_TRUE(ParsesAsXml(g.ArquivoFormatoXML));
    // Only the empty xNome raises an alert. The text also shows the default alert format, with the
    // path of open groups in front.
    EXPECT_EQ(Alertas(g), std::vector<std::string>{
                              "TAG:<NFe><infNFe><emit> ID:C03/xNome(Razão Social) - Nenhum valor informado."});
}

TEST(Gerador, SuprimirDecimaisWritesIntegralValuesBare) {
    TGerador g;
    g.Opcoes().SuprimirDecimais = true;
    g.wGrupo("total");
    g.wCampo(tcDe2, "W16", "vNF", 1, 13, 1, 15.0, "Total");
    // A value with a fraction keeps its decimals; only whole values lose them, so 15.0 becomes
    // "15" and the zero below becomes "0" rather than "0.0000".
    g.wCampo(tcDe2, "W17", "vTroco", 1, 13, 1, 15.25, "Troco");
    g.wCampo(tcDe4, "W18", "pRed", 1, 5, 1, 0.0, "Redução");
    g.wGrupo("/total");
    EXPECT_EQ(g.ArquivoFormatoXML, "<total><vNF>15</vNF><vTroco>15.25</vTroco><pRed>0</pRed></total>");
    EXPECT_EQ(g.ListaDeAlertas().Count(), 0);
}

// The decimals of every kind as the number's format gives them, for the values that take the
// quick way (a few decimals, held exactly or not) and those that do not (more places than six,
// halves, large values).
TEST(Gerador, DecimalFieldsAreThoseOfTheNumbersFormat) {
    // The list mixes exact values such as 0.125 with ones a double cannot hold. For instance,
    // 2.675 is stored slightly below the half, and 1e-6 - 1e-13 lies just under one millionth.
    const double valores[] = {0,      5,      0.1,   3.999,   1.234567, 999.999999, 1e-7,         1e-13,
                              0.125,  2.675,  1.0 / 3, 0.12345678905, 123456.5, 987654.321, 0.0000005,
                              1e-6 - 1e-13, 4.9999999999, 12.3456789012345};
    const struct {
        TpcnTipoCampo tipo;
        int decimais;
    } tipos[] = {{tcDe2, 2}, {tcDe3, 3}, {tcDe4, 4}, {tcDe6, 6}, {tcDe10, 10}};
    // Each value runs through each kind with a fresh writer, so one output cannot run into the
    // next.
    for (const auto& t : tipos)
        for (const double v : valores) {
            SCOPED_TRACE(std::to_string(t.decimais) + " casas, " + std::to_string(v));
            TGerador g;
            g.wCampo(t.tipo, "I12", "v", 1, 30, 1, v, "Valor");
            rtl::TFormatSettings fs = rtl::FormatSettings();
            // Set on a local copy, so the global format settings stay as they are. The writer's
            // default separator is a point, whatever the locale says.
            fs.DecimalSeparator = '.';
            // The expected text is computed with a mask such as "0.0000" for four places. The test
            // thus demands agreement with FormatFloat and does not fix a rounding rule of its own.
            const std::string esperado =
                rtl::FormatFloat("0." + std::string(static_cast<size_t>(t.decimais), '0'), v, fs);
            // The field is mandatory, so zero is written too and the output is never empty.
            EXPECT_EQ("<v>" + esperado + "</v>", g.ArquivoFormatoXML);
        }
}

TEST(Gerador, DecimalCharAndFullEmptyTag) {
    TGerador g;
    g.Opcoes().DecimalChar = ',';
    // With the short form off, an empty element is written as an opening and a closing tag instead
    // of "<xObs/>".
    g.Opcoes().TagVaziaNoFormatoResumido = false;
    g.wCampo(tcDe2, "W16", "vNF", 1, 13, 1, 2.5, "Total");
    g.wCampo(tcStr, "X01", "xObs", 0, 60, 1, "", "Observação");
    EXPECT_EQ(g.ArquivoFormatoXML, "<vNF>2,50</vNF><xObs></xObs>");
    // Minimum 0: an empty mandatory element raises nothing.
    EXPECT_EQ(g.ListaDeAlertas().Count(), 0);
}

TEST(Gerador, TextIsRawWithoutParsingAndKeepsAccentsOnRequest) {
    TGerador g;
    g.Opcoes().RetirarAcentos = false;
    g.Opcoes().RetirarEspacos = false;
    // The final false turns off text processing, so "&" and "<B>" go out unescaped; the caller has
    // to supply valid content.
    g.wCampo(tcStr, "A1", "a", 0, 60, 1, "A & <B>", "", false);
    // With both options off, the accents and the double space survive, but quotes and apostrophes
    // are still escaped.
    g.wCampo(tcStr, "A2", "b", 0, 60, 1, "Ação  \"dupla\" 'x'", "");
    EXPECT_EQ(g.ArquivoFormatoXML, "<a>A & <B></a><b>Ação  &quot;dupla&quot; &#39;x&#39;</b>");
}

TEST(Gerador, AlertCases) {
    // One call of wCampo with its size limits, its minimum occurrences and its value, and what it
    // must write and report.
    struct Caso {
        TpcnTipoCampo tipo;
        int min, max, ocorrencias;
        Variant valor;
        std::string xml;     // what is written
        std::string alerta;  // "" when none
    };
    // The size of a decimal is not that of the text written. 12345678901234 has 14 digits and
    // exceeds 13, but 12345678901 passes although "12345678901.00" is 14 characters long. A time
    // field holding a date without a time, a zero date and -0.0 all count as empty.
    const std::vector<Caso> casos = {
        {tcStr, 2, 10, 1, "a", "<t>a</t>", ""},  // one character below the minimum raises nothing
        {tcStr, 3, 10, 1, "ab", "<t>ab</t>", "Tamanho menor que o mínimo permitido [ab]"},
        {tcStr, 1, 3, 1, "abcd", "<t>abcd</t>", "Tamanho maior que o máximo permitido [abcd]"},
        {tcStr, 1, 10, 0, "", "", ""},
        {tcStr, 1, 10, 1, "", "<t/>", "Nenhum valor informado"},
        {tcEsp, 0, 8, 0, "", "", "Conteúdo inválido"},
        {tcEsp, 0, 8, 1, "12a", "<t>12a</t>", "Conteúdo inválido"},
        {tcEsp, 8, 8, 1, "123456789", "<t>123456789</t>", "Tamanho maior que o máximo permitido [123456789]"},
        {tcInt, 1, 9, 1, "abc", "<t>0</t>", ""},
        {tcStr, 1, 1, 1, 'S', "<t>S</t>", ""},
        {tcInt, 1, 3, 1, 12345, "<t>12345</t>", "Tamanho maior que o máximo permitido [12345]"},
        {tcDe2, 1, 13, 1, "xyz", "<t>0.00</t>", ""},
        {tcDe4, 1, 15, 1, "xyz", "<t>0.00</t>", ""},  // not a number: "0.00" whatever the decimals
        {tcDe2, 1, 13, 1, 12345678901234.0, "<t>12345678901234.00</t>",
         "Tamanho maior que o máximo permitido [12345678901234]"},
        {tcDe2, 1, 13, 1, 12345678901.0, "<t>12345678901.00</t>", ""},
        {tcDat, 10, 10, 0, Variant::FromDateTime(0), "", ""},
        {tcDat, 10, 10, 1, Variant::FromDateTime(0), "<t/>", "Nenhum valor informado"},
        {tcHor, 8, 8, 0, Variant::FromDateTime(rtl::EncodeDate(2017, 1, 1)), "", ""},
        {tcDe2, 1, 13, 0, -0.0, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor.AsString() + " -> " + c.xml);
        TGerador g;
        // Reduces each alert to its message, so the table needs no path, identifier or
        // description.
        g.Opcoes().FormatoAlerta = "%MSG%";
        g.wCampo(c.tipo, "ID", "t", c.min, c.max, c.ocorrencias, c.valor, "Campo");
        // The output is checked in the alert rows too, since an oversized or invalid value is
        // still written.
        EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
        if (c.alerta.empty()) {
            EXPECT_EQ(g.ListaDeAlertas().Count(), 0);
        } else {
            EXPECT_EQ(Alertas(g), std::vector<std::string>{c.alerta});
        }
    }
}

TEST(Gerador, EmptyMandatorySpecialFieldIsInvalidAndMissing) {
    TGerador g;
    g.Opcoes().FormatoAlerta = "%MSG%";
    // An empty value is both invalid content for tcEsp and missing for a mandatory field, so two
    // alerts come, in that order. The optional row in AlertCases raises just the first.
    g.wCampo(tcEsp, "ID", "t", 4, 4, 1, "", "Campo");
    EXPECT_EQ(g.ArquivoFormatoXML, "<t/>");
    EXPECT_EQ(Alertas(g), (std::vector<std::string>{"Conteúdo inválido", "Nenhum valor informado"}));
}

TEST(Gerador, AlertFormatPlaceholdersAndBadDecimalValue) {
    TGerador g;
    g.wGrupo("NFe");
    // The spaces around the description do not reach the alert. This alert is raised before the
    // format changes below, so it keeps the default form.
    g.wCampo(tcDe2, "W07", "vProd", 1, 13, 1, 12345678901234.0, " Valor dos produtos ");
    // The format applies when an alert is raised, not when the list is read: the first entry stays
    // as it was and only the second uses this pattern.
    g.Opcoes().FormatoAlerta = "[%ID%|%TAG%|%DESCRICAO%|%MSG%|%TAGNIVEL%]";
    g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, "", "Nome");
    EXPECT_EQ(Alertas(g), (std::vector<std::string>{
                              "TAG:<NFe> ID:W07/vProd(Valor dos produtos) - Tamanho maior que o máximo permitido "
                              "[12345678901234].",
                              "[C03|xNome|Nome|Nenhum valor informado|<NFe>]"}));
    // The value is written anyway.
    EXPECT_EQ(g.ArquivoFormatoXML, "<NFe><vProd>12345678901234.00</vProd><xNome/>");
}

TEST(Gerador, GroupPathKeepsItemsAndIgnoreLists) {
    TGerador g;
    // Entries stand between bars and match the beginning of a group's text: "NFe xmlns" covers the
    // group opened with that attribute and its address. Matching groups are written but stay out
    // of the path.
    g.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
    g.Opcoes().FormatoAlerta = "%TAGNIVEL%";
    g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    g.wGrupo("infNFe versao=\"3.10\" Id=\"NFe1\"");
    g.wGrupo("det nItem=\"1\"");
    g.wGrupo("prod");
    // The empty mandatory field is only there to raise an alert, whose text is now the current
    // path.
    g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, "");
    g.wGrupo("/prod");
    g.wGrupo("/det");
    // NFe and infNFe are still open here, yet the path is empty because both are on the ignore
    // list.
    EXPECT_EQ(g.FTagNivel, "");
    g.wGrupo("total");
    g.wCampo(tcStr, "W01", "x", 1, 10, 1, "");
    EXPECT_EQ(Alertas(g), (std::vector<std::string>{"<det nItem=\"1\"><prod>", "<total>"}));
    // A list changed on the same writer counts from the next group on, entry by entry.
    g.wGrupo("/total");
    // The entry "tot" is enough to hide "total", since an entry only has to match the start. The
    // path after the next two groups is therefore just "<transp>".
    g.FIgnorarTagNivel = "|tot|";
    g.wGrupo("total");
    g.wGrupo("transp");
    g.wCampo(tcStr, "X02", "modFrete", 1, 1, 1, "");
    EXPECT_EQ(g.FTagNivel, "<transp>");
}

TEST(Gerador, SomenteValidarWritesGroupsOnly) {
    TGerador g;
    // Fields are checked but not written, while group tags still are. The empty xNome gives the
    // single alert and xFant passes.
    g.Opcoes().SomenteValidar = true;
    g.wGrupo("emit");
    g.wCampo(tcStr, "C03", "xNome", 1, 60, 1, "", "Razão Social");
    g.wCampo(tcStr, "C04", "xFant", 1, 60, 1, "Fantasia", "Fantasia");
    g.wGrupo("/emit");
    EXPECT_EQ(g.ArquivoFormatoXML, "<emit></emit>");
    EXPECT_EQ(g.ListaDeAlertas().Count(), 1);
}

TEST(Gerador, IndentedOutput) {
    TGerador g;
    // Each level indents by three spaces, and each line ends in CR LF, the last one included.
    g.Opcoes().IdentarXML = true;
    g.wGrupo("NFe");
    g.wGrupo("ide");
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
    g.wCampo(tcStr, "B03", "natOp", 1, 60, 1, "");
    g.wGrupo("/ide");
    g.wGrupo("/NFe");
    EXPECT_EQ(g.ArquivoFormatoXML,
              "<NFe>\r\n   <ide>\r\n      <cUF>35</cUF>\r\n      <natOp/>\r\n   </ide>\r\n</NFe>\r\n");
    EXPECT_TRUE(ParsesAsXml(g.ArquivoFormatoXML));
}

TEST(Gerador, CnpjCpfFields) {
    {
        TGerador g;
        // Punctuation is removed and the digit count picks the tag: 11 digits give CPF and, in the
        // next block, 14 give CNPJ.
        g.wCampoCNPJCPF("C02", "C02a", "123.456.789-09");
        EXPECT_EQ(g.ArquivoFormatoXML, "<CPF>12345678909</CPF>");
        EXPECT_EQ(g.ListaDeAlertas().Count(), 0);
    }
    {
        TGerador g;
        g.wCampoCNPJCPF("C02", "C02a", "58.716.523/0001-19");
        EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>58716523000119</CNPJ>");
        EXPECT_EQ(g.ListaDeAlertas().Count(), 0);
    }
    {
        TGerador g;
        g.Opcoes().FormatoAlerta = "%ID%/%TAG%(%DESCRICAO%) %MSG%";
        // Thirteen digits fit neither number. The value goes out under CNPJ without padding, and
        // two alerts follow: one for the field and one for the CNPJ/CPF pair.
        g.wCampoCNPJCPF("C02", "C02a", "1234567890123", true, false);
        EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>1234567890123</CNPJ>");
        EXPECT_EQ(Alertas(g), (std::vector<std::string>{"C02/CNPJ(CNPJ) Conteúdo inválido",
                                                         "C02-C02a/CNPJ-CPF(CNPJ/CPF) Conteúdo inválido"}));
    }
    {
        TGerador g;
        // With the last argument true, a short number is filled with zeros to 11 digits, so "4567"
        // becomes a CPF.
        g.wCampoCNPJCPF("C02", "C02a", "4567", true, true);
        EXPECT_EQ(g.ArquivoFormatoXML, "<CPF>00000004567</CPF>");
    }
    {
        TGerador g;
        g.wCampoCNPJ("E02", "58.716.523/0001-19", 1058, true);
        // An empty number with this flag set still writes an empty tag.
        g.wCampoCNPJ("E02", "", 2496, true);
        g.wCampoCPF("E03", "123.456.789-00", 1058, true);
        EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ>58716523000119</CNPJ><CNPJ/><CPF>12345678900</CPF>");
        // The three calls together raise one alert, and all three tags are written.
        EXPECT_EQ(g.ListaDeAlertas().Count(), 1);
    }
}

TEST(Gerador, NFSePrefixAndReadyText) {
    TGerador g;
    // The prefix goes onto both opening and closing tags of the NFSe methods, but not onto text
    // added with wTexto, which is inserted unchanged.
    g.Prefixo = "ns2:";
    g.wGrupoNFSe("Rps");
    g.wCampoNFSe(tcInt, "1", "Numero", 1, 15, 1, 7);
    g.wTexto("<Signature/>");
    g.wGrupoNFSe("/Rps");
    EXPECT_EQ(g.ArquivoFormatoXML, "<ns2:Rps><ns2:Numero>7</ns2:Numero><Signature/></ns2:Rps>");
}

TEST(Gerador, TxtFormFromTemplate) {
    TGerador g;
    // A template line has a group identifier in angle brackets, then the record with its
    // placeholders. The bytes C2 A8 are the UTF-8 form of the diaeresis that ends each
    // placeholder.
    g.LayoutArquivoTXT().Add("<A01>A|VERSAO\xC2\xA8|ID\xC2\xA8|");
    g.LayoutArquivoTXT().Add("<B01>B|CUF\xC2\xA8|CNF\xC2\xA8|NATOP\xC2\xA8|");
    g.LayoutArquivoTXT().Add("<B12A>B12A|REFNFE\xC2\xA8|");
    g.LayoutArquivoTXT().Add("<C01>C02A|^ID^|CNPJ\xC2\xA8|");
    // The second argument selects the template line. The versao attribute fills VERSAO, and the
    // absent Id leaves its place empty: "A|3.10||".
    g.wGrupo("infNFe versao=\"3.10\"", "A01");
    g.wGrupo("ide", "B01");
    // Field names match placeholders without regard to case. CNF is never written, so its slot
    // stays empty in "B|35||VENDA|".
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
    g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "VENDA");
    // A group that receives no field leaves no record, so the expected text has no B12A line.
    g.wGrupo("NFref", "B12A");
    g.wGrupo("/NFref");
    g.wGrupo("/ide");
    g.wGrupo("emit", "C01");
    g.wCampo(tcStr, "C02", "CNPJ", 14, 14, 1, "58716523000119");
    g.wGrupo("/emit");
    g.wGrupo("/infNFe");
    // Has to come after the last group, since it finishes the records: ^ID^ becomes "NFe123" and
    // the record name C02A becomes "C02a".
    g.gtAjustarRegistros("NFe123");
    EXPECT_EQ(g.ArquivoFormatoTXT, "A|3.10||\r\nB|35||VENDA|\r\nC02a|NFe123|58716523000119|\r\n");

    TGerador semModelo;
    // Without a template there is no record to fill, and the text form stays empty.
    semModelo.wGrupo("ide", "B01");
    semModelo.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
    semModelo.gtAjustarRegistros("NFe123");
    EXPECT_EQ(semModelo.ArquivoFormatoTXT, "");
}

TEST(Gerador, SalvarArquivoWritesOneAnsiLine) {
    const std::string pasta = rtl::GetTempDir() + "quendor_gerador_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    std::filesystem::create_directories(pasta);
    const std::string arquivo = pasta + "/saida.xml";
    TGerador g;
    // Accents must be kept here; otherwise "cao" would be saved and the encoding would go
    // untested.
    g.Opcoes().RetirarAcentos = false;
    g.wCampo(tcStr, "A", "x", 0, 10, 1, "ção");
    EXPECT_TRUE(g.SalvarArquivo(arquivo));
    // In memory the text is UTF-8, but the file holds one byte per character, E7 for ç and E3 for
    // ã, followed by CR LF.
    EXPECT_EQ(rtl::ReadFileBytes(arquivo), "<x>\xE7\xE3o</x>\r\n");
    // A folder that does not exist raises an exception instead of returning false.
    EXPECT_ANY_THROW(g.SalvarArquivo(pasta + "/nao/existe/saida.xml"));
    std::filesystem::remove_all(pasta);
}
