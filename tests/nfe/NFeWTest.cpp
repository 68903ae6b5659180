// The XML writer: the byte-exact form of a small NFC-e, the official schema
// after a real signature, the access key and the rules of the groups.
#include <gtest/gtest.h>

#include "NFeTestSupport.h"
#include "dfe/pcnAuxiliar.h"
#include "nfe/xml/pcnNFeW.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TempDir.h"

using namespace nfe;
using namespace dfe;

namespace {

const char* const kNS = "http://www.portalfiscal.inf.br/nfe";

// Gives each test its own filled model and runs the writer over it. The writer works on that model
// by reference and also changes it (Id, cNF, cDV, CST and others), so tests can look at nfe after
// a run as well as at the text.
class NFeWTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the UTC offset independently of the machine's time zone; the expected texts
        // contain -03:00 for March 2017.
        TimeZoneConf().SetModoDeteccao(tzPCN);
        nfetest::PreencherNFCe(nfe);
    }
    // The setting lives outside the fixture, so it is put back for the tests that follow.
    void TearDown() override { TimeZoneConf().SetModoDeteccao(tzSistema); }

    // Uses a new writer with default options on each call. Tests that need other options build
    // their own TNFeW, and then ok and alertas are not updated.
    std::string Gerar() {
        TNFeW w(nfe);
        ok = w.GerarXml();
        alertas = w.Gerador().ListaDeAlertas().Text();
        return w.Gerador().ArquivoFormatoXML;
    }
    bool Contem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

    TNFe nfe;
    // ok and alertas describe the latest Gerar() only, so call it before reading them.
    bool ok = false;
    std::string alertas;
};

}  // namespace

TEST_F(NFeWTest, NFCeDeCombustivelByteAByte) {
    // The key in the Id reads 35 (state), 1703 (year and month), the CNPJ, 65 (model), 001
    // (series), 000000042 (number), 1 (tpEmis), 12345678 (cNF) and the check digit 0. The digit is
    // modulo 11 with weights 2 to 9 from the right: the sum is 661, 661 mod 11 = 1, and a
    // remainder of 1 gives 0. The text also pins conversions: nro "7" becomes 007, CEP 4207040
    // gets its leading zero, accents are dropped, and the item name gives way to the homologation
    // text.
    const std::string esperado =
        std::string("<NFe xmlns=\"") + kNS +
        "\"><infNFe versao=\"3.10\" Id=\"NFe35170358716523000119650010000000421123456780\">"
        "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA DE COMBUSTIVEL</natOp><indPag>0</indPag><mod>65</mod>"
        "<serie>1</serie><nNF>42</nNF><dhEmi>2017-03-15T10:20:30-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
        "<cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>"
        "<indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>Quendor 1.0</verProc></ide>"
        "<emit><CNPJ>58716523000119</CNPJ><xNome>POSTO QUENDOR LTDA</xNome><xFant>POSTO QUENDOR</xFant>"
        "<enderEmit><xLgr>RUA DOS PATRIOTAS</xLgr><nro>007</nro><xBairro>IPIRANGA</xBairro><cMun>3550308</cMun>"
        "<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>04207040</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
        "<fone>1120677300</fone></enderEmit><IE>112006603110</IE><CRT>3</CRT></emit>"
        "<det nItem=\"1\"><prod><cProd>1</cProd><cEAN/>"
        "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd><NCM>27101259</NCM>"
        "<CFOP>5656</CFOP><uCom>L</uCom><qCom>10.5000</qCom><vUnCom>4.3990000000</vUnCom><vProd>46.19</vProd>"
        "<cEANTrib/><uTrib>L</uTrib><qTrib>10.5000</qTrib><vUnTrib>4.3990000000</vUnTrib><indTot>1</indTot>"
        "<comb><cProdANP>320102001</cProdANP><UFCons>SP</UFCons><encerrante><nBico>3</nBico><nBomba>1</nBomba>"
        "<nTanque>2</nTanque><vEncIni>1000.000</vEncIni><vEncFin>1010.500</vEncFin></encerrante></comb></prod>"
        "<imposto><vTotTrib>14.32</vTotTrib><ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS></imposto>"
        "</det>"
        "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
        "<vFCPUFDest>0.00</vFCPUFDest><vBCST>0.00</vBCST><vST>0.00</vST><vProd>46.19</vProd>"
        "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
        "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>46.19</vNF>"
        "<vTotTrib>14.32</vTotTrib></ICMSTot></total>"
        "<transp><modFrete>9</modFrete></transp>"
        "<pag><tPag>01</tPag><vPag>50.00</vPag></pag>"
        "<infAdic><infCpl>Obrigado &amp; volte sempre</infCpl></infAdic>"
        "</infNFe></NFe>";
    // This call has to come first: the checks below read what the writer stored in the model.
    EXPECT_EQ(Gerar(), esperado);
    EXPECT_TRUE(ok) << alertas;
    EXPECT_EQ(nfe.infNFe.ID, "NFe35170358716523000119650010000000421123456780");
    EXPECT_EQ(nfe.Ide.cDV, 0);
    EXPECT_EQ(nfe.Ide.cNF, 12345678);
    // A new writer that has generated nothing can still name the file, because the Id is already
    // in the model: its 44 digits without the "NFe" prefix, plus "-nfe.xml".
    EXPECT_EQ(TNFeW(nfe).ObterNomeArquivo(), "35170358716523000119650010000000421123456780-nfe.xml");
}

TEST_F(NFeWTest, AssinadoValidaNoSchemaEConfere) {
    TNFeW w(nfe);
    // The model has no signature data yet, so the Signature skeleton that Assinar needs must be
    // forced.
    w.Opcoes().GerarTagAssinatura = taSempre;
    w.GerarXml();
    const std::string assinado = nfetest::Assinar(w.Gerador().ArquivoFormatoXML);
    ASSERT_FALSE(assinado.empty());
    // A fatal check, since the altered text below proves nothing unless the untouched one
    // verifies.
    ASSERT_TRUE(nfetest::VerificarAssinatura(assinado));
    std::string erro;
    EXPECT_TRUE(nfetest::ValidarSchema(assinado, "nfe_v3.10.xsd", erro)) << erro;

    // A changed value after signing breaks the signature, not the schema.
    std::string alterado = assinado;
    // Ten characters are replaced by ten ("<vNF>" plus "46.19"), so only the value changes. If the
    // tag were missing, find would give npos and replace would throw.
    alterado.replace(alterado.find("<vNF>46.19"), 10, "<vNF>46.18");
    EXPECT_FALSE(nfetest::VerificarAssinatura(alterado));
    EXPECT_TRUE(nfetest::ValidarSchema(alterado, "nfe_v3.10.xsd", erro)) << erro;

    // A document that breaks the layout fails the schema.
    nfe.Emit.xNome.clear();
    // The writer still refers to nfe, so running it again picks up the cleared name.
    w.GerarXml();
    EXPECT_FALSE(nfetest::ValidarSchema(nfetest::Assinar(w.Gerador().ArquivoFormatoXML), "nfe_v3.10.xsd", erro));
}

TEST_F(NFeWTest, AssinaturaSoQuandoAsOpcoesPedem) {
    std::string xml = Gerar();
    EXPECT_FALSE(Contem(xml, "<Signature"));
    // The last 15 characters are exactly the two closing tags, which shows that nothing follows
    // infNFe.
    EXPECT_EQ(xml.substr(xml.size() - 15), "</infNFe></NFe>");

    // With default options, signature data in the model is enough for the writer to emit the
    // group.
    nfe.signature.DigestValue = "ZGln";
    nfe.signature.SignatureValue = "c2ln";
    nfe.signature.X509Certificate = "Y2VydA==";
    xml = Gerar();
    EXPECT_TRUE(Contem(xml, "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"));
    // The reference is "#" plus the Id that the writer computed, which ties the signature to
    // infNFe.
    EXPECT_TRUE(Contem(xml, "<Reference URI=\"#NFe35170358716523000119650010000000421123456780\">"));
    EXPECT_TRUE(Contem(xml, "<DigestValue>ZGln</DigestValue>"));
    EXPECT_TRUE(Contem(xml, "</Signature></NFe>"));

    TNFeW w(nfe);
    // The model counts as signed now, so this option leaves the group out. The options are read at
    // each run, which lets one writer serve both cases.
    w.Opcoes().GerarTagAssinatura = taSomenteParaNaoAssinada;
    w.GerarXml();
    EXPECT_FALSE(Contem(w.Gerador().ArquivoFormatoXML, "<Signature"));
    w.Opcoes().GerarTagAssinatura = taNunca;
    w.GerarXml();
    EXPECT_FALSE(Contem(w.Gerador().ArquivoFormatoXML, "<Signature"));
}

TEST_F(NFeWTest, QRCodeEmCDATAComLimitesDeTamanho) {
    // The address contains a raw "&". Inside CDATA it stays as it is, where a normal field would
    // show &amp;.
    nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
                            "ConsultaQRCode.aspx?chNFe=35170358716523000119650010000000421123456780&nVersao=100";
    std::string xml = Gerar();
    EXPECT_TRUE(Contem(xml, "</infNFe><infNFeSupl><qrCode><![CDATA[" + nfe.infNFeSupl.qrCode +
                                "]]></qrCode></infNFeSupl></NFe>"));
    EXPECT_TRUE(ok) << alertas;

    // 87 characters are reported as too short and 589 as too long, while the real address above
    // raises no alert.
    nfe.infNFeSupl.qrCode = std::string(87, 'a');
    Gerar();
    EXPECT_NE(alertas.find("Tamanho menor que o mínimo permitido"), std::string::npos) << alertas;
    nfe.infNFeSupl.qrCode = std::string(589, 'a');
    xml = Gerar();
    EXPECT_NE(alertas.find("Tamanho maior que o máximo permitido"), std::string::npos);
    // A length alert does not suppress the group: the text is still written.
    EXPECT_TRUE(Contem(xml, "<infNFeSupl>"));
}

TEST_F(NFeWTest, ProtocoloEnvolveEmNfeProc) {
    // With the protocol data filled in, the writer wraps NFe and protNFe in an outer nfeProc.
    nfe.procNFe.nProt = "135170000000001";
    nfe.procNFe.tpAmb = taHomologacao;
    nfe.procNFe.verAplic = "SP_NFCE_PL_008i2";
    nfe.procNFe.chNFe = "35170358716523000119650010000000421123456780";
    nfe.procNFe.dhRecbto = rtl::EncodeDateTime(2017, 3, 15, 10, 21, 0, 0);
    nfe.procNFe.digVal = "abc=";
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
    std::string xml = Gerar();
    // rfind with position 0 can only match at the start, so the result 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(xml.rfind(std::string("<nfeProc versao=\"3.10\" xmlns=\"") + kNS + "\"><NFe xmlns=", 0), 0u);
    EXPECT_TRUE(Contem(xml, "</NFe><protNFe versao=\"3.10\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_008i2"
                            "</verAplic><chNFe>35170358716523000119650010000000421123456780</chNFe><dhRecbto>"
                            "2017-03-15T10:21:00-03:00</dhRecbto><nProt>135170000000001</nProt><digVal>abc="
                            "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
                            "</protNFe></nfeProc>"));
    // Layout 2.00 writes the receipt time without the UTC offset.
    nfe.infNFe.SetVersao(2.00);
    xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<dhRecbto>2017-03-15T10:21:00</dhRecbto>"));
}

TEST_F(NFeWTest, ChaveAcessoVoltaAoModelo) {
    // Zero asks the writer to pick a code itself and store it in the model.
    nfe.Ide.cNF = 0;
    Gerar();
    const std::string id = nfe.infNFe.ID;
    // "NFe" plus 44 digits. The cuts below rely on this length, hence the fatal check.
    ASSERT_EQ(id.size(), 47u);
    EXPECT_TRUE(ValidarChave(id));
    // cNF starts at 38: 3 for the prefix, then 2 + 4 + 14 + 2 + 3 + 9 + 1 digits for state, date,
    // CNPJ, model, series, number and tpEmis.
    EXPECT_EQ(nfe.Ide.cNF, rtl::StrToInt(id.substr(38, 8)));
    EXPECT_EQ(nfe.Ide.cDV, id.back() - '0');
    EXPECT_GT(nfe.Ide.cNF, 0);
    // cNF is no longer zero, so another run keeps the code and the Id stays the same.
    Gerar();
    EXPECT_EQ(nfe.infNFe.ID, id);

    // The special value -2 gives a code of eight zeros instead of a generated one.
    nfe.Ide.cNF = -2;
    Gerar();
    EXPECT_EQ(nfe.infNFe.ID.substr(38, 8), "00000000");

    nfe.Ide.cNF = 12345678;
    // When Avulsa has a CNPJ, it replaces the issuer's in the key, at position 3 + 2 + 4 = 9.
    nfe.Avulsa.CNPJ = "02536490000170";
    Gerar();
    EXPECT_EQ(nfe.infNFe.ID.substr(9, 14), "02536490000170");
}

TEST_F(NFeWTest, DestinatarioDaNFCe) {
    std::string xml = Gerar();
    EXPECT_FALSE(Contem(xml, "<dest>"));

    // Eleven digits after removing the punctuation select the CPF tag. In homologation the fixed
    // text appears as the name even though xNome is empty.
    nfe.Dest.CNPJCPF = "111.444.777-35";
    xml = Gerar();
    EXPECT_TRUE(Contem(xml, "</emit><dest><CPF>11144477735</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - "
                            "SEM VALOR FISCAL</xNome><indIEDest>1</indIEDest></dest><det"));

    // With no document number, the foreign address data still brings the group out.
    nfe.Dest.CNPJCPF.clear();
    nfe.Dest.EnderDest.UF = "EX";
    nfe.Dest.indIEDest = inNaoContribuinte;
    xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<dest>"));

    // In production the recipient's own name is written. For an exempt recipient the IE is left
    // out although the model has one.
    nfe.Ide.tpAmb = taProducao;
    nfe.Dest.CNPJCPF = "11144477735";
    nfe.Dest.xNome = "JOSE DA SILVA";
    nfe.Dest.indIEDest = inIsento;
    nfe.Dest.IE = "123";
    xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<dest><CPF>11144477735</CPF><xNome>JOSE DA SILVA</xNome><indIEDest>2</indIEDest></dest>"));
}

TEST_F(NFeWTest, PagamentoSoNaNFCe) {
    EXPECT_TRUE(Contem(Gerar(), "<pag>"));
    // The payment stays in the model; the change of model number alone removes the group from the
    // text.
    nfe.Ide.modelo = 55;
    EXPECT_FALSE(Contem(Gerar(), "<pag>"));
    nfe.Ide.modelo = 65;
    // A card payment by itself writes no card group; it takes the integration type set below.
    nfe.pag[0].tPag = fpCartaoCredito;
    EXPECT_FALSE(Contem(Gerar(), "<card>"));
    nfe.pag[0].tpIntegra = tiPagIntegrado;
    EXPECT_TRUE(Contem(Gerar(), "<card><tpIntegra>1</tpIntegra></card></pag>"));
    // The optional card fields follow tpIntegra once they have values.
    nfe.pag[0].CNPJ = "02536490000170";
    nfe.pag[0].tBand = bcElo;
    nfe.pag[0].cAut = "A1";
    EXPECT_TRUE(Contem(Gerar(), "<card><tpIntegra>1</tpIntegra><CNPJ>02536490000170</CNPJ><tBand>06</tBand>"
                                "<cAut>A1</cAut></card>"));
}

TEST_F(NFeWTest, AlertasComCaminhoDoGrupo) {
    // Both fields are required. The writer reports them and goes on, so the text is complete but
    // ok is false.
    nfe.Ide.natOp.clear();
    nfe.Det[0].Prod.CFOP.clear();
    const std::string xml = Gerar();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Contem(xml, "<natOp/>"));
    // An alert names the path of the open groups, the field's layout code and name, its
    // description and the message.
    EXPECT_NE(alertas.find("TAG:<ide> ID:B04/natOp(Descrição da Natureza da Operação) - Nenhum valor informado."),
              std::string::npos)
        << alertas;
    // An empty special field is both not digits and missing.
    EXPECT_NE(alertas.find("TAG:<det nItem=\"1\"><prod> ID:I08/CFOP(CFOP) - Conteúdo inválido.\r\n"
                           "TAG:<det nItem=\"1\"><prod> ID:I08/CFOP(CFOP) - Nenhum valor informado."),
              std::string::npos)
        << alertas;

    // Each run of the same writer reports its own alerts only.
    TNFeW w(nfe);
    EXPECT_FALSE(w.GerarXml());
    EXPECT_GT(w.Gerador().ListaDeAlertas().Count(), 0);
    // Filling the fields makes the same writer succeed, which it could not report if the earlier
    // alerts were still in its list.
    nfe.Ide.natOp = "VENDA";
    nfe.Det[0].Prod.CFOP = "5656";
    EXPECT_TRUE(w.GerarXml()) << w.Gerador().ListaDeAlertas().Text();
    EXPECT_EQ(w.Gerador().ListaDeAlertas().Count(), 0);
}

TEST_F(NFeWTest, ItensEOGrupoDoCombustivel) {
    // A nozzle number of 0 means no pump reading, so encerrante disappears and the rest of comb
    // stays.
    nfe.Det[0].Prod.comb.encerrante.nBico = 0;
    EXPECT_TRUE(Contem(Gerar(), "<comb><cProdANP>320102001</cProdANP><UFCons>SP</UFCons></comb>"));
    // Without an ANP code the whole fuel group goes, even though UFcons still has a value.
    nfe.Det[0].Prod.comb.cProdANP = 0;
    EXPECT_FALSE(Contem(Gerar(), "<comb>"));

    TDetCollectionItem& b = nfe.Det.Add();
    // The second item has number 5 to show that nItem comes from the field and not from the
    // position in the list.
    b.Prod.nItem = 5;
    b.Prod.xProd = "ARLA 32";
    b.Prod.CFOP = "5102";
    const std::string xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<det nItem=\"5\"><prod><cProd/><cEAN/><xProd>ARLA 32</xProd>"));
    // Only the first item carries the homologation text.
    EXPECT_TRUE(Contem(xml, "<det nItem=\"1\"><prod><cProd>1</cProd><cEAN/><xProd>NOTA FISCAL EMITIDA"));
}

// One row of the ICMS table: the tax regime and layout version, a function that fills a blank
// TICMS, the exact group expected, and the CST that the model must hold afterwards. preparar is a
// plain function pointer, so the lambdas in the table cannot capture anything.
struct CasoICMS {
    const char* nome;
    TpcnCRT crt;
    double versao;
    void (*preparar)(TICMS&);
    const char* esperado;
    TpcnCSTIcms cstDepois;
};

// GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes of
// the struct.
void PrintTo(const CasoICMS& c, std::ostream* os) { *os << c.nome; }

// Takes the model and Gerar() from the fixture and only adds the parameter.
class NFeWICMSTest : public NFeWTest, public ::testing::WithParamInterface<CasoICMS> {};

TEST_P(NFeWICMSTest, GrupoDoICMS) {
    const CasoICMS& c = GetParam();
    // The regime decides which code matters: the Simples Nacional rows are described by CSOSN, the
    // others by CST.
    nfe.Emit.CRT = c.crt;
    nfe.infNFe.SetVersao(c.versao);
    TICMS& icms = nfe.Det[0].Imposto.ICMS;
    // Starts from a blank group so that the cst60 set by the fixture does not leak into the case.
    // The reference still points at the item inside nfe.
    icms = TICMS();
    c.preparar(icms);
    const std::string xml = Gerar();
    const size_t i = xml.find("<ICMS>");
    ASSERT_NE(i, std::string::npos);
    // Cuts from the opening tag to the end of the closing one, whose length is 7. The ">" in the
    // search text keeps ICMSTot from matching.
    EXPECT_EQ(xml.substr(i, xml.find("</ICMS>") + 7 - i), c.esperado) << c.nome;
    // Read after Gerar() through the same reference, because the writer may replace the CST by the
    // variant that it wrote.
    EXPECT_EQ(icms.CST, c.cstDepois) << c.nome;
}

// The rows show how other fields steer the group. CST 41 with a retained base becomes ICMSST and
// cstRep41, and CST 10 with a UFST becomes ICMSPart and cstPart10. CST 20 appears in 3.00 and
// 3.10: the rate 18 goes from 18.00 to 18.0000, and the relief fields appear only in 3.10. The
// CSOSN rows expect cst00, the value left by the blank TICMS. Names must be unique and made of
// letters, digits and underscores, because the last argument turns them into test names.
INSTANTIATE_TEST_SUITE_P(
    Casos, NFeWICMSTest,
    ::testing::Values(
        CasoICMS{"cst41_retido", crtRegimeNormal, 3.10,
                 [](TICMS& i) { i.CST = cst41; i.vBCSTRet = 1; },
                 "<ICMS><ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>1.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
                 "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST></ICMS>",
                 cstRep41},
        CasoICMS{"cst41", crtRegimeNormal, 3.10, [](TICMS& i) { i.CST = cst41; },
                 "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>", cst41},
        CasoICMS{"cst60_400", crtRegimeNormal, 4.00, [](TICMS& i) { i.CST = cst60; i.vBCSTRet = 2; },
                 "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>2.00</vBCSTRet><pST>0.0000</pST>"
                 "<vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS>",
                 cst60},
        CasoICMS{"cst10_partilha", crtRegimeNormal, 3.10,
                 [](TICMS& i) { i.CST = cst10; i.UFST = "SP"; },
                 "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
                 "<vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
                 "<vICMSST>0.00</vICMSST><pBCOp>0.0000</pBCOp><UFST>SP</UFST></ICMSPart></ICMS>",
                 cstPart10},
        CasoICMS{"cst90_vazio", crtRegimeNormal, 3.10, [](TICMS& i) { i.CST = cst90; },
                 "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>", cst90},
        CasoICMS{"cst20_deson_300", crtRegimeNormal, 3.00,
                 [](TICMS& i) { i.CST = cst20; i.vICMSDeson = 5; i.pICMS = 18; },
                 "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.00</pRedBC><vBC>0.00</vBC>"
                 "<pICMS>18.00</pICMS><vICMS>0.00</vICMS></ICMS20></ICMS>",
                 cst20},
        CasoICMS{"cst20_deson_310", crtRegimeNormal, 3.10,
                 [](TICMS& i) { i.CST = cst20; i.vICMSDeson = 5; i.motDesICMS = mdiOutros; i.pICMS = 18; },
                 "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
                 "<pICMS>18.0000</pICMS><vICMS>0.00</vICMS><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS>"
                 "</ICMS20></ICMS>",
                 cst20},
        CasoICMS{"cst51_diferimento", crtRegimeNormal, 3.10,
                 [](TICMS& i) { i.CST = cst51; i.pDif = 33.33; },
                 "<ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>0</modBC><pDif>33.3300</pDif><vICMS>0.00</vICMS>"
                 "</ICMS51></ICMS>",
                 cst51},
        CasoICMS{"cst00", crtRegimeNormal, 3.10,
                 [](TICMS& i) { i.orig = oeEstrangeiraImportacaoDireta; i.modBC = dbiValorOperacao; i.vBC = 46.19;
                                // 25% of 46.19 is 11.5475, given here already rounded to 11.55.
                                i.pICMS = 25; i.vICMS = 11.55; },
                 "<ICMS><ICMS00><orig>1</orig><CST>00</CST><modBC>3</modBC><vBC>46.19</vBC><pICMS>25.0000</pICMS>"
                 "<vICMS>11.55</vICMS></ICMS00></ICMS>",
                 cst00},
        CasoICMS{"csosn102", crtSimplesNacional, 3.10, [](TICMS& i) { i.CSOSN = csosn102; },
                 "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>", cst00},
        CasoICMS{"csosn400", crtSimplesNacional, 3.10, [](TICMS& i) { i.CSOSN = csosn400; },
                 "<ICMS><ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102></ICMS>", cst00},
        CasoICMS{"csosn101", crtSimplesNacional, 3.10,
                 [](TICMS& i) { i.CSOSN = csosn101; i.pCredSN = 1.25; i.vCredICMSSN = 0.58; },
                 "<ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>1.2500</pCredSN>"
                 "<vCredICMSSN>0.58</vCredICMSSN></ICMSSN101></ICMS>",
                 cst00},
        CasoICMS{"csosn900_vazio", crtSimplesNacional, 3.10, [](TICMS& i) { i.CSOSN = csosn900; },
                 "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900></ICMS>", cst00}),
    [](const ::testing::TestParamInfo<CasoICMS>& info) { return std::string(info.param.nome); });

TEST_F(NFeWTest, PISECOFINSDaNFCeEDaNFe) {
    // A reference into the model, so each change below is seen by the next Gerar().
    TImposto& imp = nfe.Det[0].Imposto;
    EXPECT_FALSE(Contem(Gerar(), "<PIS>"));
    // CST 07 is not taxed and needs no amounts, so the group holds the code alone.
    imp.PIS.CST = pis07;
    imp.COFINS.CST = cof07;
    std::string xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>"));

    // In model 55 a taxed CST writes its base, rate and value even when they are zero.
    imp.PIS.CST = pis01;
    nfe.Ide.modelo = 55;
    xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS>"
                            "</PISAliq></PIS>"));

    imp.PIS.CST = pis99;
    // A quantity selects the form per unit (qBCProd and vAliqProd) instead of base and percentage;
    // 10 x 0.5 = 5.00.
    imp.PIS.qBCProd = 10;
    imp.PIS.vAliqProd = 0.5;
    imp.PIS.vPIS = 5;
    xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<PISOutr><CST>99</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
                            "<vPIS>5.00</vPIS></PISOutr>"));

    // Base and rate belong to one form of the group and qBCProd to the other. Filling both raises
    // the R01 alert and writes PISST twice, once in each form.
    imp.PISST.vBc = 10;
    imp.PISST.pPis = 1.65;
    imp.PISST.qBCProd = 2;
    xml = Gerar();
    EXPECT_NE(alertas.find("ID:R01/PISST(Grupo PIS outras operações)"), std::string::npos) << alertas;
    EXPECT_TRUE(Contem(xml, "<PISST><vBC>10.00</vBC><pPIS>1.6500</pPIS><vPIS>0.00</vPIS></PISST><PISST><qBCProd>"));
}

TEST_F(NFeWTest, IPIEIIDaNFe) {
    nfe.Ide.modelo = 55;
    TImposto& imp = nfe.Det[0].Imposto;
    std::string xml = Gerar();
    EXPECT_FALSE(Contem(xml, "<IPI>"));
    EXPECT_FALSE(Contem(xml, "<II>"));

    // Setting the CST is enough to bring out the group, and the missing cEnq is filled with 999.
    imp.IPI.CST = ipi50;
    xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI>"
                            "<vIPI>0.00</vIPI></IPITrib></IPI>"));
    // The default is also stored in the model, not just in the text.
    EXPECT_EQ(imp.IPI.cEnq, "999");

    // A blank group removes the 999 stored by the previous run, so the next runs start clean.
    imp.IPI = TIPI();
    imp.IPI.CST = ipi53;
    TNFeW w(nfe);
    // This option drops the group for the untaxed CST 53; the default writer in Gerar() keeps it.
    w.Opcoes().GerarTagIPIparaNaoTributado = false;
    w.GerarXml();
    EXPECT_FALSE(Contem(w.Gerador().ArquivoFormatoXML, "<IPI>"));
    EXPECT_TRUE(Contem(Gerar(), "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>"));

    // A CFOP starting with 3 is an entry from abroad, and the import tax group then appears with
    // zero amounts.
    nfe.Det[0].Prod.CFOP = "3102";
    EXPECT_TRUE(Contem(Gerar(), "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>"));
}

TEST_F(NFeWTest, ItemDeServicoLevaISSQNNoLugarDoICMS) {
    TImposto& imp = nfe.Det[0].Imposto;
    // Service data on the item makes ISSQN take the place of ICMS. Both indicators at the end come
    // from defaults, since the test does not set them.
    imp.ISSQN.cListServ = "14.01";
    imp.ISSQN.cMunFG = 3550308;
    imp.ISSQN.vBC = 100;
    imp.ISSQN.vAliq = 5;
    imp.ISSQN.vISSQN = 5;
    std::string xml = Gerar();
    EXPECT_FALSE(Contem(xml, "<ICMS>"));
    EXPECT_TRUE(Contem(xml, "<ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308"
                            "</cMunFG><cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo>"
                            "</ISSQN>"));
    // In layout 3.00 the same item has the ICMS group again.
    nfe.infNFe.SetVersao(3.00);
    EXPECT_TRUE(Contem(Gerar(), "<ICMS>"));
}

TEST_F(NFeWTest, TotaisTransporteEInformacoes) {
    // A negative service total does not count as a value, so the group stays out.
    nfe.Total.ISSQNtot.vServ = -1;
    std::string xml = Gerar();
    EXPECT_FALSE(Contem(xml, "<ISSQNtot>"));
    EXPECT_FALSE(Contem(xml, "<retTrib>"));

    // Six trailers, one above the limit of 5 named in the alert.
    for (int i = 0; i < 6; ++i) {
        TreboqueCollectionItem& r = nfe.Transp.Reboque.Add();
        r.placa = "ABC1234";
        r.UF = "SP";
    }
    // The word is kept as text, although other IE values are reduced to their digits.
    nfe.Transp.Transporta.IE = "ISENTO";
    // 25 characters is over the limit for the name, yet the writer reports it and still writes it
    // uncut.
    nfe.InfAdic.obsCont.Add().xCampo = std::string(25, 'x');
    nfe.InfAdic.obsCont[0].xTexto = "texto";
    xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<transp><modFrete>9</modFrete><transporta><IE>ISENTO</IE></transporta><reboque>"));
    EXPECT_NE(alertas.find("ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5."),
              std::string::npos)
        << alertas;
    EXPECT_TRUE(Contem(xml, "<obsCont xCampo=\"" + std::string(25, 'x') + "\"><xTexto>texto</xTexto></obsCont>"));
    EXPECT_NE(alertas.find("ID:ZO5/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido."),
              std::string::npos)
        << alertas;
}

TEST_F(NFeWTest, IdentificacaoComReferenciasEContingencia) {
    // A justification alone brings out the contingency fields, although tpEmis stays normal.
    // dhCont was never set, so the zero date of the RTL, 1899-12-30, is printed.
    nfe.Ide.xJust = "SEM CONEXAO COM A SEFAZ";
    TNFrefCollectionItem& r = nfe.Ide.NFref.Add();
    // The entry has an access key and the data of a paper invoice as well; both forms are written,
    // one after the other, inside a single NFref.
    r.refNFe = "35170358716523000119550010000000301000000300";
    r.RefNF.nNF = 1;
    r.RefNF.cUF = 35;
    r.RefNF.AAMM = "1703";
    r.RefNF.CNPJ = "58716523000119";
    // Written with two digits as 02, and reported as an invalid model.
    r.RefNF.modelo = 2;
    const std::string xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<verProc>Quendor 1.0</verProc><dhCont>1899-12-30T00:00:00-02:00</dhCont><xJust>SEM "
                            "CONEXAO COM A SEFAZ</xJust><NFref><refNFe>35170358716523000119550010000000301000000300"
                            "</refNFe><refNF><cUF>35</cUF><AAMM>1703</AAMM><CNPJ>58716523000119</CNPJ><mod>02</mod>"));
    EXPECT_NE(alertas.find("ID:B18/mod(Modelo) - Modelo de documento inválido."), std::string::npos) << alertas;
}

TEST_F(NFeWTest, NFeComDestinatarioTransporteECobrancaValidaNoSchema) {
    // Turns the consumer receipt into a full NF-e. Each group filled below has to satisfy the
    // official schema, so a change here can fail at the final validation.
    nfe.Ide.modelo = 55;
    nfe.Ide.tpImp = tiRetrato;
    nfe.Ide.indFinal = cfNao;
    nfe.Ide.dSaiEnt = rtl::EncodeDateTime(2017, 3, 15, 11, 0, 0, 0);
    // The payment belongs to the NFC-e; the text is checked further down for its absence.
    nfe.pag.Clear();
    TDest& d = nfe.Dest;
    d.CNPJCPF = "02536490000170";
    d.xNome = "TRANSPORTADORA CLIENTE LTDA";
    d.EnderDest.xLgr = "RUA PARAIBA";
    d.EnderDest.nro = "73";
    d.EnderDest.xBairro = "BRAS";
    d.EnderDest.cMun = 3550308;
    d.EnderDest.xMun = "SAO PAULO";
    d.EnderDest.UF = "SP";
    d.EnderDest.CEP = 3013030;
    d.indIEDest = inContribuinte;
    // Comes out as 115399484115, without the dots.
    d.IE = "115.399.484.115";
    d.Email = "compras@cliente.com.br";
    TImposto& imp = nfe.Det[0].Imposto;
    imp.PIS.CST = pis04;
    imp.COFINS.CST = cof04;
    nfe.Transp.modFrete = mfContaDestinatario;
    nfe.Transp.Transporta.CNPJCPF = "02536490000170";
    nfe.Transp.Transporta.xNome = "TRANSPORTADORA CLIENTE LTDA";
    nfe.Transp.Transporta.UF = "SP";
    nfe.Transp.veicTransp.placa = "ABC1234";
    nfe.Transp.veicTransp.UF = "SP";
    TVolCollectionItem& vol = nfe.Transp.Vol.Add();
    vol.qVol = 1;
    vol.esp = "TAMBOR";
    vol.pesoL = 7.5;
    vol.Lacres.Add().nLacre = "L-1";
    nfe.Cobr.Fat.nFat = "42";
    // Invoice, net amount and the single instalment all equal the total of 46.19.
    nfe.Cobr.Fat.vOrig = 46.19;
    nfe.Cobr.Fat.vLiq = 46.19;
    TDupCollectionItem& dup = nfe.Cobr.Dup.Add();
    dup.nDup = "001";
    dup.dVenc = rtl::EncodeDate(2017, 4, 15);
    dup.vDup = 46.19;
    nfe.InfAdic.obsCont.Add().xCampo = "Placa";
    nfe.InfAdic.obsCont[0].xTexto = "ABC1234";
    nfe.autXML.Add().CNPJCPF = "58716523000119";

    TNFeW w(nfe);
    // The schema is checked on a signed document, so the writer must leave a skeleton for Assinar.
    w.Opcoes().GerarTagAssinatura = taSempre;
    EXPECT_TRUE(w.GerarXml()) << w.Gerador().ListaDeAlertas().Text();
    const std::string xml = w.Gerador().ArquivoFormatoXML;
    // The exit date and time share one field with an offset in 3.10; Versao200 shows the split
    // form.
    EXPECT_TRUE(Contem(xml, "<dhSaiEnt>2017-03-15T11:00:00-03:00</dhSaiEnt>"));
    // The homologation text replaces the recipient's name set above.
    EXPECT_TRUE(Contem(xml, "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderDest>"));
    EXPECT_TRUE(Contem(xml, "<indIEDest>1</indIEDest><IE>115399484115</IE><email>"));
    EXPECT_FALSE(Contem(xml, "<pag>"));
    const std::string assinado = nfetest::Assinar(xml);
    std::string erro;
    EXPECT_TRUE(nfetest::ValidarSchema(assinado, "nfe_v3.10.xsd", erro)) << erro;
}

TEST_F(NFeWTest, Versao200) {
    // The older layout separates dates from times, has no indFinal and no relief total between
    // vICMS and vBCST.
    nfe.infNFe.SetVersao(2.00);
    nfe.Ide.modelo = 55;
    nfe.Ide.dSaiEnt = rtl::EncodeDate(2017, 3, 16);
    nfe.Ide.hSaiEnt = rtl::EncodeTime(8, 30, 0, 0);
    // This value is not kept: the writer sets it to inContribuinte, as checked at the end, and
    // writes an empty IE.
    nfe.Dest.indIEDest = inNaoContribuinte;
    const std::string xml = Gerar();
    // Model 55 in place of 65 lowers the check sum from 661 to 653; 653 mod 11 = 4, and 11 - 4
    // gives the final digit 7.
    EXPECT_TRUE(Contem(xml, "<infNFe versao=\"2.00\" Id=\"NFe35170358716523000119550010000000421123456787\">"))
        << xml.substr(0, 200);
    EXPECT_TRUE(Contem(xml, "<nNF>42</nNF><dEmi>2017-03-15</dEmi><dSaiEnt>2017-03-16</dSaiEnt><hSaiEnt>08:30:00"
                            "</hSaiEnt><tpNF>1</tpNF><cMunFG>3550308</cMunFG><tpImp>"));
    EXPECT_FALSE(Contem(xml, "<indFinal>"));
    EXPECT_TRUE(Contem(xml, "<IE/>"));
    EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
    EXPECT_TRUE(Contem(xml, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vBCST>"));
}

TEST_F(NFeWTest, MunicipiosDoArquivoDoEstado) {
    testsupport::TempDir pasta;
    // The file name holds the state code, and each line has a municipality code, a space and the
    // name. The first entry differs only in its last digit, so a loose match would pick the wrong
    // name.
    pasta.Write("MunIBGE-UF35.txt", "3550307 OUTRA\n3550308 São Paulo\n");
    TNFeW w(nfe);
    w.Opcoes().NormatizarMunicipios = true;
    w.Opcoes().PathArquivoMunicipios = pasta.Path();
    w.GerarXml();
    // The name comes from the file with its accent removed; the model's own spelling was all
    // capitals.
    EXPECT_TRUE(Contem(w.Gerador().ArquivoFormatoXML, "<xMun>Sao Paulo</xMun>"));

    // A foreign country code replaces city and state by the fixed exterior values, while the
    // issuer's cPais is still expected as 1058.
    nfe.Emit.EnderEmit.cPais = 2496;
    w.GerarXml();
    EXPECT_TRUE(Contem(w.Gerador().ArquivoFormatoXML,
                       "<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF><CEP>04207040</CEP><cPais>1058</cPais>"));
}

TEST_F(NFeWTest, LimitesDeOcorrencias) {
    // One more than the 10 allowed, and likewise 121 instalments below against 120.
    for (int i = 0; i < 11; ++i) nfe.autXML.Add().CNPJCPF = "58716523000119";
    nfe.Ide.modelo = 55;
    for (int i = 0; i < 121; ++i) nfe.Cobr.Dup.Add().vDup = 1;
    const std::string xml = Gerar();
    size_t n = 0;
    // Each search starts one character after the last match, so every occurrence is counted once.
    // All 11 are written: the limit raises an alert but does not cut the list.
    for (size_t p = xml.find("<autXML>"); p != std::string::npos; p = xml.find("<autXML>", p + 1)) ++n;
    EXPECT_EQ(n, 11u);
    EXPECT_NE(alertas.find("ID:G50/autXML() - Número de ocorrências maior que o máximo permitido - Máximo 10."),
              std::string::npos)
        << alertas;
    EXPECT_NE(alertas.find("ID:Y07/dup(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo "
                           "120."),
              std::string::npos);
}

TEST_F(NFeWTest, DestinatarioEstrangeiroERetirada) {
    nfe.Ide.modelo = 55;
    // In production the buyer's name is kept and can be checked.
    nfe.Ide.tpAmb = taProducao;
    nfe.Dest.xNome = "BUYER SA";
    nfe.Dest.EnderDest.xLgr = "CALLE 1";
    nfe.Dest.EnderDest.nro = "100";
    nfe.Dest.EnderDest.xBairro = "CENTRO";
    // The country code with no document number gives an empty idEstrangeiro, and the city, state
    // and municipality code are filled with the exterior values. The country itself is kept as
    // given.
    nfe.Dest.EnderDest.cPais = 2496;
    nfe.Dest.EnderDest.xPais = "ESTADOS UNIDOS";
    nfe.Dest.indIEDest = inNaoContribuinte;
    nfe.Retirada.xLgr = "RUA B";
    // Padded to 001, whereas the recipient's 100 already has three digits. The missing document
    // number leaves an empty CNPJ tag.
    nfe.Retirada.nro = "1";
    nfe.Retirada.xBairro = "CENTRO";
    nfe.Retirada.cMun = 3550308;
    nfe.Retirada.xMun = "SAO PAULO";
    nfe.Retirada.UF = "SP";
    const std::string xml = Gerar();
    EXPECT_TRUE(Contem(xml, "<dest><idEstrangeiro/><xNome>BUYER SA</xNome><enderDest><xLgr>CALLE 1</xLgr><nro>100</nro>"
                            "<xBairro>CENTRO</xBairro><cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"
                            "<cPais>2496</cPais><xPais>ESTADOS UNIDOS</xPais></enderDest><indIEDest>9</indIEDest>"
                            "</dest>"))
        << xml;
    EXPECT_TRUE(Contem(xml, "<retirada><CNPJ/><xLgr>RUA B</xLgr><nro>001</nro><xBairro>CENTRO</xBairro>"
                            "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></retirada>"));
}
