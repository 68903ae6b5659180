// The XML reader: the signed public samples, round trips through the writer,
// and the rules of the groups that it reads differently.
#include <gtest/gtest.h>

#include "NFeTestSupport.h"
#include "dfe/pcnAuxiliar.h"
#include "nfe/xml/pcnNFeR.h"
#include "nfe/xml/pcnNFeW.h"
#include "platform/rtl/SysUtils.h"

using namespace nfe;
using namespace dfe;

namespace {

// Samples, generated documents and handwritten XML go through the reader, and the tests look at
// the model it fills or at what the writer makes of that model. Ler and Escrever are the two
// directions. SemEspacos undoes the indentation of a sample, which is needed before its signature
// can be verified. Round trips are judged by equal text, by the schema and, for a signed document,
// by whether the signature still fits. SetUp and TearDown switch the shared time-zone mode around
// each test.
class NFeRTest : public ::testing::Test {
protected:
    void SetUp() override { TimeZoneConf().SetModoDeteccao(tzPCN); }
    void TearDown() override { TimeZoneConf().SetModoDeteccao(tzSistema); }

    // ASSERT_TRUE leaves this helper only, so after a failed reading the test still runs its own
    // checks.
    static void Ler(TNFe& nfe, const std::string& xml) {
        TNFeR r(nfe);
        r.Leitor().Arquivo = xml;
        ASSERT_TRUE(r.LerXml());
    }
    static std::string Escrever(TNFe& nfe, bool* ok = nullptr) {
        TNFeW w(nfe);
        const bool r = w.GerarXml();
        if (ok) *ok = r;
        return w.Gerador().ArquivoFormatoXML;
    }
    // Drops blanks that stand between two tags and keeps those that begin a text: "<a>\n <b>
    // x</b></a>" becomes "<a><b> x</b></a>". An element holding nothing but blanks comes out
    // empty.
    static std::string SemEspacos(const std::string& xml) {
        // The samples were pretty-printed after signing.
        std::string r;
        bool entreTags = false;
        std::string brancos;
        for (char ch : xml) {
            if (ch == '>') {
                r += ch;
                entreTags = true;
                brancos.clear();
                continue;
            }
            if (entreTags && (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t')) {
                // Held back until the next character shows whether a tag or a text follows.
                brancos += ch;
                continue;
            }
            // A text follows, so the blanks belong to it and are put back. Before "<" they are
            // dropped.
            if (entreTags && ch != '<') r += brancos;
            entreTags = false;
            brancos.clear();
            r += ch;
        }
        return r;
    }
};

}  // namespace

TEST_F(NFeRTest, LeAAmostraAssinadaDaVersao310) {
    TNFe nfe;
    Ler(nfe, nfetest::LerArquivo(nfetest::PastaAmostras() + "2017signed.xml"));
    // The key repeats fields checked below: 35 is the state, 1703 the year and month, then the
    // CNPJ, model 55, series 001, number 000000030, emission type 1, code 00000030 and the check
    // digit 0.
    EXPECT_EQ(nfe.infNFe.ID, "NFe35170358716523000119550010000000301000000300");
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 3.10);
    EXPECT_EQ(nfe.Ide.cUF, 35);
    EXPECT_EQ(nfe.Ide.cNF, 30);
    EXPECT_EQ(nfe.Ide.natOp, "VENDA DE PRODUTO");
    EXPECT_EQ(nfe.Ide.indPag, ipPrazo);
    EXPECT_EQ(nfe.Ide.modelo, 55);
    EXPECT_EQ(nfe.Ide.nNF, 30);
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", nfe.Ide.dEmi), "2017-03-15 18:10:30");
    EXPECT_EQ(nfe.Ide.indPres, pcOutros);
    EXPECT_EQ(nfe.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(nfe.Emit.CNPJCPF, "58716523000119");
    EXPECT_EQ(nfe.Emit.EnderEmit.xMun, "Sao Paulo");
    // The CEP is a number in the model, so its leading zero is gone. The CNPJ of the recipient is
    // text and keeps the zero it starts with.
    EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 4207040);
    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(nfe.Dest.CNPJCPF, "02536490000170");
    EXPECT_EQ(nfe.Dest.indIEDest, inContribuinte);
    EXPECT_EQ(nfe.Dest.Email, "linux.rlm@gmail.com");
    ASSERT_EQ(nfe.Det.Count(), 1);
    const TProd& p = nfe.Det[0].Prod;
    EXPECT_EQ(p.nItem, 1);
    EXPECT_EQ(p.cProd, "2517BCB01");
    EXPECT_EQ(p.qCom, 389.95);
    EXPECT_DOUBLE_EQ(p.vUnCom, 49.92);
    // The figures agree: 389.95 x 49.92 = 19466.304, which is 19466.30 with two decimals.
    EXPECT_EQ(p.vProd, 19466.30);
    EXPECT_EQ(p.IndTot, itSomaTotalNFe);
    EXPECT_FALSE(nfe.signature.DigestValue.empty());
    EXPECT_FALSE(nfe.signature.X509Certificate.empty());
    // This sample is signed but not authorised, so the protocol fields stay at their initial
    // values.
    EXPECT_TRUE(nfe.procNFe.nProt.empty());
}

TEST_F(NFeRTest, AmostraReescritaValidaNoSchema) {
    // Written again from the model the key is the same and the document keeps to the layout; the
    // signed part differs (rates with four decimals, vFCPUFDest), so the old signature does not fit.
    const std::string original = nfetest::LerArquivo(nfetest::PastaAmostras() + "2017signed.xml");
    TNFe nfe;
    Ler(nfe, original);
    const std::string xml = Escrever(nfe);
    EXPECT_EQ(nfe.infNFe.ID, "NFe35170358716523000119550010000000301000000300");
    // The digest covers the blanks between tags as well, so the indented sample verifies only
    // after they are taken out.
    EXPECT_TRUE(nfetest::VerificarAssinatura(SemEspacos(original)));
    EXPECT_FALSE(nfetest::VerificarAssinatura(xml));
    EXPECT_NE(xml.find("<pICMS>12.0000</pICMS>"), std::string::npos);
    std::string erro;
    EXPECT_TRUE(nfetest::ValidarSchema(xml, "nfe_v3.10.xsd", erro)) << erro;
}

TEST_F(NFeRTest, LeODocumentoAutorizado) {
    const std::string original = nfetest::LerArquivo(nfetest::PastaAmostras() + "2017protocoled.xml");
    TNFe nfe;
    Ler(nfe, original);
    // The ID has the prefix "NFe" before the 44 digits and chNFe has the digits alone.
    EXPECT_EQ(nfe.procNFe.chNFe, ExtrairDigitos(nfe.infNFe.ID));
    EXPECT_FALSE(nfe.procNFe.nProt.empty());
    EXPECT_EQ(nfe.procNFe.cStat, 100);
    EXPECT_GT(nfe.procNFe.dhRecbto, 0);
    const std::string xml = Escrever(nfe);
    std::string erro;
    // The procNFe schema has the document and its protocol under one root, so the writer has to
    // produce that envelope from the protocol data read.
    EXPECT_TRUE(nfetest::ValidarSchema(xml, "procNFe_v3.10.xsd", erro)) << erro;
    EXPECT_NE(xml.find("<nProt>" + nfe.procNFe.nProt + "</nProt>"), std::string::npos);
}

TEST_F(NFeRTest, LeANFCeComQRCode) {
    TNFe nfe;
    Ler(nfe, nfetest::LerArquivo(nfetest::PastaAmostras() + "nfce_com_qrcode.xml"));
    EXPECT_EQ(nfe.Ide.modelo, 65);
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 4.00);
    EXPECT_EQ(nfe.Det.Count(), 2);
    EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
    EXPECT_GE(nfe.pag.Count(), 1);
    // The reader gives the bare address. A CDATA wrapper left in the model would be written back
    // as part of the text.
    EXPECT_EQ(nfe.infNFeSupl.qrCode.find("<![CDATA["), std::string::npos);
    EXPECT_EQ(nfe.infNFeSupl.qrCode.rfind("http", 0), 0u) << nfe.infNFeSupl.qrCode;
}

// Fills groups that the basic document lacks, then follows the chain a, signed text, b, segunda,
// c. What the reader or writer loses or alters on the way breaks either the signature or the final
// comparison.
TEST_F(NFeRTest, EscreverLerEscreverDaOMesmoXML) {
    TNFe a;
    nfetest::PreencherNFCe(a);
    TDetCollectionItem& item = a.Det.Add();
    item.Prod.nItem = 2;
    item.Prod.cProd = "77";
    item.Prod.xProd = "OLEO LUBRIFICANTE 1L";
    item.Prod.NCM = "27101932";
    item.Prod.CFOP = "5405";
    item.Prod.uCom = "UN";
    item.Prod.qCom = 2;
    item.Prod.vUnCom = 29.9;
    item.Prod.vProd = 59.8;
    item.Prod.uTrib = "UN";
    item.Prod.qTrib = 2;
    item.Prod.vUnTrib = 29.9;
    item.Prod.vDesc = 1.8;
    item.infAdProd = "Lote 12";
    item.Imposto.ICMS.CST = cst00;
    // The taxes follow from the item: 59.80 less the discount of 1.80 is 58.00. Of that, 18% is
    // 10.44, 1.65% is 0.957 or 0.96, and 7.6% is 4.408 or 4.41.
    item.Imposto.ICMS.vBC = 58;
    item.Imposto.ICMS.pICMS = 18;
    item.Imposto.ICMS.vICMS = 10.44;
    item.Imposto.PIS.CST = pis01;
    item.Imposto.PIS.vBC = 58;
    item.Imposto.PIS.pPIS = 1.65;
    item.Imposto.PIS.vPIS = 0.96;
    item.Imposto.COFINS.CST = cof01;
    item.Imposto.COFINS.vBC = 58;
    item.Imposto.COFINS.pCOFINS = 7.6;
    item.Imposto.COFINS.vCOFINS = 4.41;
    a.Dest.CNPJCPF = "11144477735";
    a.Dest.indIEDest = inNaoContribuinte;
    // The time and reason of contingency go with the emission type teOffLine set below.
    a.Ide.dhCont = rtl::EncodeDateTime(2017, 3, 15, 10, 0, 0, 0);
    a.Ide.xJust = "SEM COMUNICACAO COM A SEFAZ";
    a.Ide.tpEmis = teOffLine;
    // The filled document already has one payment, so the one added here is item 1. It carries all
    // the card fields.
    a.pag.Add().tPag = fpCartaoDebito;
    a.pag[1].vPag = 10;
    a.pag[1].tpIntegra = tiPagNaoIntegrado;
    a.pag[1].CNPJ = "02536490000170";
    a.pag[1].tBand = bcMasterCard;
    a.pag[1].cAut = "123456";
    a.InfAdic.obsCont.Add().xCampo = "Bico";
    a.InfAdic.obsCont[0].xTexto = "3";
    a.Total.ICMSTot.vBC = 58;
    a.Total.ICMSTot.vICMS = 10.44;
    a.Total.ICMSTot.vDesc = 1.8;
    a.Total.ICMSTot.vPIS = 0.96;
    a.Total.ICMSTot.vCOFINS = 4.41;
    // The address is full of "&", which must come back unchanged after being written and read
    // twice.
    a.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
                          "ConsultaQRCode.aspx?chNFe=35170358716523000119650010000000421123456780&nVersao=100"
                          "&tpAmb=2&cDest=11144477735&dhEmi=" + std::string(50, 'a') + "&vNF=56.19&vICMS=10.44"
                          "&digVal=" + std::string(56, 'b') + "&cIdToken=000001&cHashQRCode=" + std::string(40, 'c');

    // The writer is used directly because Escrever has no switch for the signature tag, and
    // Assinar needs that tag in the text.
    TNFeW w(a);
    w.Opcoes().GerarTagAssinatura = taSempre;
    w.GerarXml();
    const std::string assinado = nfetest::Assinar(w.Gerador().ArquivoFormatoXML);
    ASSERT_FALSE(assinado.empty());

    TNFe b;
    Ler(b, assinado);
    bool ok = false;
    const std::string segunda = Escrever(b, &ok);
    EXPECT_TRUE(ok);
    // Nothing is signed again here: the signature read into b is written back, so it fits only if
    // the signed part comes out with the same content as the first time.
    EXPECT_TRUE(nfetest::VerificarAssinatura(segunda));
    std::string erro;
    EXPECT_TRUE(nfetest::ValidarSchema(segunda, "nfe_v3.10.xsd", erro)) << erro;

    TNFe c;
    Ler(c, segunda);
    // From the second writing on, the text must no longer change.
    EXPECT_EQ(Escrever(c), segunda);
    EXPECT_EQ(c.Det[1].Imposto.ICMS.vICMS, 10.44);
    EXPECT_EQ(c.pag[1].tBand, bcMasterCard);
    EXPECT_EQ(c.InfAdic.obsCont[0].xCampo, "Bico");
    EXPECT_EQ(c.infNFeSupl.qrCode, a.infNFeSupl.qrCode);
    // This value comes from the filling of the first item, a group nested three levels below it.
    EXPECT_EQ(c.Det[0].Prod.comb.encerrante.vEncFin, 1010.5);
}

TEST_F(NFeRTest, RegrasDeLeitura) {
    const std::string ns = "http://www.portalfiscal.inf.br/nfe";
    // A handwritten document with gaps, unknown values and special groups, each there for one rule
    // checked below. It would not pass the schema; the reader does not ask for that.
    const std::string xml =
        "<NFe xmlns=\"" + ns +
        "\"><infNFe versao=\"3.10\" Id=\"NFe35170358716523000119550010000000301000000300\"><ide><cUF>35</cUF>"
        "<cNF>00000000</cNF><dhEmi>2016-12-27T10:15:00-02:00</dhEmi><tpNF>1</tpNF><tpAmb>3</tpAmb>"
        "<NFref><refNF><cUF>35</cUF><AAMM>1701</AAMM><serie>1</serie><nNF>5</nNF></refNF></NFref>"
        "<NFref><refNFP><mod>04</mod><nNF>6</nNF></refNFP></NFref></ide><emit><xNome>X</xNome></emit>"
        "<det nItem=\"5\"><prod><cProd>A</cProd></prod><imposto><ICMS><ICMS10><orig>0</orig><CST>10</CST>"
        "<UFST>SP</UFST></ICMS10></ICMS><IPI><cEnq>999</cEnq></IPI></imposto></det>\r\n"
        "<det nItem=\"7\"><prod><cProd>B</cProd></prod><imposto><ICMS><ICMSSN102><orig>0</orig>"
        "<CSOSN>102</CSOSN></ICMSSN102></ICMS></imposto></det>"
        "<det nItem=\"9\"><prod><cProd>C</cProd><comb><cProdANP>320102001</cProdANP><pMixGN>0.5000</pMixGN>"
        "<UFCons>SP</UFCons><encerrante><nBico>3</nBico><nBomba>1</nBomba><nTanque>2</nTanque>"
        "<vEncIni>10.000</vEncIni><vEncFin>20.500</vEncFin></encerrante></comb></prod><imposto><ICMS><ICMS40>"
        "<orig>0</orig><CST>41</CST><vBCSTRet>10.00</vBCSTRet></ICMS40></ICMS></imposto></det>"
        "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total><infNFeSupl><qrCode><![CDATA[http://x?a=1&b=2]]>"
        "</qrCode></infNFeSupl></infNFe></NFe>";
    TNFe nfe;
    Ler(nfe, xml);
    // A cNF of zeros is read as -2, not as 0.
    EXPECT_EQ(nfe.Ide.cNF, -2);
    // The time is taken as written. The offset -02:00 does not shift the value in the model.
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss", nfe.Ide.dEmi), "2016-12-27 10:15:00");
    // The 3 is not a known environment and falls back to production.
    EXPECT_EQ(nfe.Ide.tpAmb, taProducao);
    // The XML has neither CRT nor a dest group: the emitter gets the normal regime and the
    // recipient counts as a non-contributor.
    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
    ASSERT_EQ(nfe.Ide.NFref.Count(), 2);
    // This refNF has no mod element, so model 55 is assumed. In the refNFP the mod is present and
    // loses its leading zero, "04" becoming "4".
    EXPECT_EQ(nfe.Ide.NFref[0].RefNF.modelo, 55);
    EXPECT_EQ(nfe.Ide.NFref[1].RefNFP.modelo, "4");
    ASSERT_EQ(nfe.Det.Count(), 3);
    // Items are numbered by position, not by the attribute: nItem 5, 7 and 9 become 1, 2 and 3.
    EXPECT_EQ(nfe.Det[0].Prod.nItem, 1);
    EXPECT_EQ(nfe.Det[2].Prod.nItem, 3);
    EXPECT_EQ(nfe.Det[2].Prod.cProd, "C");
    // CST 10 alone would not tell the two forms apart. The UFST in the group makes it the
    // partition form.
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, cstPart10);
    // An IPI group with nothing but cEnq still gets a CST, ipi03.
    EXPECT_EQ(nfe.Det[0].Imposto.IPI.CST, ipi03);
    EXPECT_EQ(nfe.Det[1].Imposto.ICMS.CSOSN, csosn102);
    // A CSOSN group leaves CST at its initial value, so cst00 here does not mean that the item has
    // that CST.
    EXPECT_EQ(nfe.Det[1].Imposto.ICMS.CST, cst00);
    // As with CST 10, an extra field decides: vBCSTRet turns CST 41 into cstRep41.
    EXPECT_EQ(nfe.Det[2].Imposto.ICMS.CST, cstRep41);
    EXPECT_EQ(nfe.Det[2].Prod.comb.pMixGN, 0.5);
    EXPECT_EQ(nfe.Det[2].Prod.comb.encerrante.nBomba, 1);
    EXPECT_EQ(nfe.Det[2].Prod.comb.encerrante.vEncFin, 20.5);
    // The "&" inside the CDATA section is plain text and is kept.
    EXPECT_EQ(nfe.infNFeSupl.qrCode, "http://x?a=1&b=2");
    EXPECT_EQ(nfe.procNFe.cStat, 0);
}

TEST_F(NFeRTest, SemTotalNaoHaItensEIdOuVersaoFaltandoSaoErros) {
    TNFe nfe;
    // The document has a det but no total group, and without the total the reader takes no items.
    // The reading itself still succeeds.
    Ler(nfe, "<NFe><infNFe versao=\"3.10\" Id=\"NFe1\"><det nItem=\"1\"><prod/></det></infNFe></NFe>");
    EXPECT_EQ(nfe.Det.Count(), 0);

    TNFeR r(nfe);
    // An empty Id is treated like a missing one, and LerXml throws instead of returning false.
    r.Leitor().Arquivo = "<NFe><infNFe versao=\"3.10\" Id=\"\"></infNFe></NFe>";
    try {
        r.LerXml();
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Não encontrei o atributo: Id");
    }
    // The same reader takes a new text after the exception. A version that is not a number gives
    // the message for a missing attribute.
    r.Leitor().Arquivo = "<NFe><infNFe versao=\"x\" Id=\"NFe1\"></infNFe></NFe>";
    try {
        r.LerXml();
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Não encontrei o atributo: versao");
    }
}

TEST_F(NFeRTest, EscreverLerEscreverNasVersoes200E300) {
    // The two versions differ in what they can carry: 2.00 comes back whole, while 3.00 loses
    // fields, so the checks after reading are not the same.
    for (double versao : {2.00, 3.00}) {
        TNFe a;
        nfetest::PreencherNFCe(a);
        a.infNFe.SetVersao(versao);
        a.Ide.modelo = 55;
        a.Ide.dSaiEnt = rtl::EncodeDate(2017, 3, 16);
        a.Ide.hSaiEnt = rtl::EncodeTime(8, 30, 0, 0);
        a.Dest.CNPJCPF = "02536490000170";
        a.Dest.xNome = "CLIENTE";
        a.Dest.EnderDest.xLgr = "RUA PARAIBA";
        a.Dest.EnderDest.nro = "73";
        a.Dest.EnderDest.xBairro = "BRAS";
        a.Dest.EnderDest.cMun = 3550308;
        a.Dest.EnderDest.xMun = "SAO PAULO";
        a.Dest.EnderDest.UF = "SP";
        a.Dest.IE = "115399484115";
        // These ISSQN fields make the item a service item, written with an ISSQN group in place of
        // ICMS.
        a.Det[0].Imposto.ISSQN.cSitTrib = ISSQNcSitTribNORMAL;
        a.Det[0].Imposto.ISSQN.cListServ = "1401";
        a.Det[0].Imposto.ISSQN.cMunFG = 3550308;
        const std::string primeira = Escrever(a);
        TNFe b;
        Ler(b, primeira);
        if (versao < 3) {
            // Layout 2.00 has room for cSitTrib and the time of exit, so nothing is lost and the
            // texts are equal.
            EXPECT_EQ(Escrever(b), primeira);
        } else {
            // Layout 3.00 carries no cSitTrib, and below 3.10 cListServ alone makes no service item:
            // read back, the item is a goods item.
            EXPECT_NE(primeira.find("<ISSQN>"), std::string::npos);
            EXPECT_EQ(b.Det[0].Imposto.ISSQN.cSitTrib, ISSQNcSitTribVazio);
            // With no service data left, the writer uses the ICMS group, and the CST, never read,
            // still has its initial value cst00.
            EXPECT_NE(Escrever(b).find("<ICMS><ICMS00>"), std::string::npos);
        }
        // Only 2.00 carries the time of exit in a field that fills hSaiEnt. Read from 3.00 it
        // stays at zero, shown as 00:00.
        EXPECT_EQ(rtl::FormatDateTime("hh:nn", b.Ide.hSaiEnt), versao < 3 ? "08:30" : "00:00");
    }
}

TEST_F(NFeRTest, LeTodasAsAmostrasDeDocumento) {
    const struct {
        const char* arquivo;
        int itens;
        int modelo;
        bool protocolo;
        // Some public samples carry a key whose check digit or emission type does not match the document.
        bool chaveCoerente;
    } casos[] = {
        {"2017signed.xml", 1, 55, false, true},      {"2017protocoled.xml", 1, 55, true, true},
        {"nfce.xml", 4, 65, false, false},           {"nfce_com_qrcode.xml", 2, 65, false, false},
        {"nfce_sem_qrcode.xml", 2, 65, false, false}, {"nfe_layout4.xml", 1, 55, false, true},
        {"nfe_layout4_com_prot.xml", 1, 55, true, true},
    };
    for (const auto& c : casos) {
        TNFe nfe;
        Ler(nfe, nfetest::LerArquivo(nfetest::PastaAmostras() + c.arquivo));
        EXPECT_EQ(ExtrairDigitos(nfe.infNFe.ID).size(), 44u) << c.arquivo;
        EXPECT_EQ(nfe.Det.Count(), c.itens) << c.arquivo;
        EXPECT_EQ(nfe.Ide.modelo, c.modelo) << c.arquivo;
        EXPECT_EQ(!nfe.procNFe.nProt.empty(), c.protocolo) << c.arquivo;
        if (c.protocolo) {
            EXPECT_EQ(nfe.procNFe.chNFe, ExtrairDigitos(nfe.infNFe.ID)) << c.arquivo;
        }
        for (int i = 0; i < nfe.Det.Count(); ++i) {
            // The reader's own numbering by position must agree with the order of the items.
            EXPECT_EQ(nfe.Det[i].Prod.nItem, i + 1) << c.arquivo;
            EXPECT_FALSE(nfe.Det[i].Prod.cProd.empty()) << c.arquivo;
            EXPECT_GT(nfe.Det[i].Prod.vProd, 0) << c.arquivo;
        }
        EXPECT_GT(nfe.Total.ICMSTot.vNF, 0) << c.arquivo;
        // The key written back from the model is the key read.
        const std::string id = nfe.infNFe.ID;
        // Called for its effect on the model: the writer builds the key again and stores it in
        // infNFe.ID, which is why the ID read was copied beforehand.
        Escrever(nfe);
        if (c.chaveCoerente) {
            EXPECT_TRUE(ValidarChave(id)) << c.arquivo;
            EXPECT_EQ(nfe.infNFe.ID, id) << c.arquivo;
        }
    }
}

// Repeated groups are read one after the other, not by skipping every earlier group again:
// a document with thousands of volumes and instalments reads in a blink.
TEST_F(NFeRTest, ThousandsOfRepeatedGroups) {
    // Takes out the indentation, so the groups inserted below follow their neighbours directly.
    std::string xml = SemEspacos(nfetest::LerArquivo(nfetest::PastaAmostras() + "nfe_layout4.xml"));
    std::string vols, dups;
    for (int i = 1; i <= 5000; ++i) {
        vols += "<vol><qVol>" + std::to_string(i) + "</qVol><nVol>V" + std::to_string(i) +
                "</nVol><lacres><nLacre>L" + std::to_string(i) + "</nLacre></lacres></vol>";
        dups += "<dup><nDup>" + std::to_string(i) + "</nDup><dVenc>2018-12-31</dVenc><vDup>1.00</vDup></dup>";
    }
    const size_t t = xml.find("</modFrete>");
    ASSERT_NE(t, std::string::npos);
    // The 11 is the length of "</modFrete>", so the volumes go in right behind that element.
    // Likewise 6 is the length of "</dup>" below.
    xml.insert(t + 11, vols);
    // Searched only after the volumes are in; a position found earlier could have been shifted by
    // the insertion.
    const size_t d = xml.find("</dup>");
    ASSERT_NE(d, std::string::npos);
    xml.insert(d + 6, dups);

    TNFe nfe;
    Ler(nfe, xml);
    ASSERT_EQ(nfe.Transp.Vol.Count(), 5000);
    EXPECT_EQ(nfe.Transp.Vol[4999].nVol, "V5000");
    // The sample has no volumes of its own, so volume i is at index i-1 and index 2499 holds
    // number 2500.
    EXPECT_EQ(nfe.Transp.Vol[2499].qVol, 2500);
    ASSERT_EQ(nfe.Transp.Vol[4999].Lacres.Count(), 1);
    EXPECT_EQ(nfe.Transp.Vol[4999].Lacres[0].nLacre, "L5000");
    // The sample's own instalment comes first, then the 5000 inserted ones: 5001 in all, with
    // inserted number i at index i.
    ASSERT_EQ(nfe.Cobr.Dup.Count(), 5001);
    EXPECT_EQ(nfe.Cobr.Dup[5000].nDup, "5000");
}
