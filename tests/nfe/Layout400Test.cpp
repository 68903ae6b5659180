// Layout 4.00 output against the official 4.00 schemas: the signed samples read and written
// back, the payment group of both models, the retained ST of ICMS 60 and CSOSN 500, and the
// state-registration alerts of the writer.
#include <gtest/gtest.h>

#include "NFeTestSupport.h"
#include "dfe/pcnAuxiliar.h"
#include "nfe/xml/pcnNFeR.h"
#include "nfe/xml/pcnNFeW.h"

using namespace nfe;
using namespace dfe;

namespace {

// The tests move a document between the model and its XML text through the writer and the reader,
// then compare the text with literals, with the sample it came from, or with the official schemas.
// Escrever and Ler are the two directions, and Entre cuts one element out of the text for
// comparison. For schema checks the fixture writes the document again with an empty signature and
// has it signed, so that text is not the one the literals are compared with. The alert test leaves
// the fixture aside and looks at the list of alerts the writer collects while it generates.
std::string Escrever(TNFe& nfe, std::string* alertas = nullptr, bool comAssinatura = false) {
    TNFeW w(nfe);
    if (comAssinatura) w.Opcoes().GerarTagAssinatura = taSempre;
    w.GerarXml();
    if (alertas) *alertas = w.Gerador().ListaDeAlertas().Text();
    return w.Gerador().ArquivoFormatoXML;
}

// Fills the model from the text. A fatal ASSERT leaves only this helper, so the calling test goes
// on with whatever was read.
void Ler(TNFe& nfe, const std::string& xml) {
    TNFeR r(nfe);
    r.Leitor().Arquivo = xml;
    ASSERT_TRUE(r.LerXml());
}

// Gives the content of the first element whose opening tag has no attributes. For tag "a" in
// "<a>xy</a>", a is 0 and b is 5, so the content starts at 0+1+2=3 and has 5-0-1-2=2 characters,
// "xy". A missing element and an empty one both give an empty string.
std::string Entre(const std::string& xml, const std::string& tag) {
    const size_t a = xml.find("<" + tag + ">");
    if (a == std::string::npos) return {};
    const size_t b = xml.find("</" + tag + ">", a);
    return xml.substr(a + tag.size() + 2, b - a - tag.size() - 2);
}

// The detection mode belongs to the shared time-zone configuration, not to the document, and it
// outlives each test. TearDown therefore sets tzSistema again; the offsets expected below count on
// tzPCN.
class Layout400Test : public ::testing::Test {
protected:
    void SetUp() override { TimeZoneConf().SetModoDeteccao(tzPCN); }
    void TearDown() override { TimeZoneConf().SetModoDeteccao(tzSistema); }

    // The fuel NFC-e of the support, moved to 4.00.
    static void NFCe400(TNFe& nfe) {
        // This has to come first: it creates the item indexed below and sets its own version,
        // 3.10, which the next line replaces.
        nfetest::PreencherNFCe(nfe);
        nfe.infNFe.SetVersao(4.00);
        nfe.Det[0].Prod.comb.descANP = "GASOLINA C COMUM";  // required from 4.00
    }
    // Written with the signature skeleton and signed: the schema requires the signature.
    static bool Valida(TNFe& nfe, std::string& erro) {
        // The document is written afresh here, so validation sees the model as it is at the time
        // of the call, not a text produced earlier by the test.
        return nfetest::ValidarSchemaEm(nfetest::PastaSchemas400(), nfetest::Assinar(Escrever(nfe, nullptr, true)),
                                        "nfe_v4.00.xsd", erro);
    }
};

TEST_F(Layout400Test, AmostrasReescritasValidamEMantemOsHorarios) {
    // Each sample goes with the schema package of its own version. Samples with a protocol are
    // checked against the procNFe schema, so the protocol envelope has to be written back as well.
    const struct {
        const char* arquivo;
        const char* pasta;
        const char* xsd;
    } casos[] = {
        {"nfe_layout4.xml", "PL_009_V4", "nfe_v4.00.xsd"},
        {"nfce_com_qrcode.xml", "PL_009_V4", "nfe_v4.00.xsd"},
        {"nfce_sem_qrcode.xml", "PL_009_V4", "nfe_v4.00.xsd"},
        {"nfe_layout4_com_prot.xml", "PL_009_V4", "procNFe_v4.00.xsd"},
        {"2017signed.xml", "PL_008i2", "nfe_v3.10.xsd"},
        {"2017protocoled.xml", "PL_008i2", "procNFe_v3.10.xsd"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const std::string original = nfetest::LerArquivo(nfetest::PastaAmostras() + c.arquivo);
        TNFe nfe;
        Ler(nfe, original);
        // The signature tag is not forced here. As the schema requires a signature, a valid result
        // also shows that the one read from the sample was written back.
        const std::string xml = Escrever(nfe);
        std::string erro;
        EXPECT_TRUE(nfetest::ValidarSchemaEm(std::string(QUENDOR_SHARED_DIR) + "/schemas/nfe/" + c.pasta + "/", xml,
                                             c.xsd, erro))
            << erro;
        // The Bahia samples carry -04:00: the offset read is written back, not the state's rule.
        EXPECT_EQ(Entre(xml, "dhEmi"), Entre(original, "dhEmi"));
        // Entre returns an empty string for samples without a QR code, and those skip the
        // comparison.
        if (!Entre(original, "qrCode").empty()) {
            EXPECT_EQ(Entre(xml, "urlChave"), Entre(original, "urlChave"));
        }
    }
}

TEST_F(Layout400Test, HorarioAlteradoVoltaAoFusoDoEstado) {
    TNFe nfe;
    Ler(nfe, nfetest::LerArquivo(nfetest::PastaAmostras() + "nfce_com_qrcode.xml"));
    // The offset kept from reading goes with the time that was read. Once dEmi holds another
    // value, the writer takes the offset from the state's rule, -03:00 here.
    nfe.Ide.dEmi = rtl::EncodeDateTime(2018, 10, 1, 9, 0, 0, 0);
    EXPECT_EQ(Entre(Escrever(nfe), "dhEmi"), "2018-10-01T09:00:00-03:00");
}

TEST_F(Layout400Test, PagamentosEmDetPagComUmTroco) {
    TNFe nfe;
    NFCe400(nfe);
    // The filled document already has a payment; without this the two below would not be items 0
    // and 1.
    nfe.pag.Clear();
    TpagCollectionItem& a = nfe.pag.Add();
    a.tPag = fpDinheiro;
    a.vPag = rtl::Currency(50);
    // The model keeps the change on a payment item, but layout 4.00 has a single vTroco after the
    // last detPag. It is set on the first item and expected behind the second.
    a.vTroco = rtl::Currency(1.5);
    TpagCollectionItem& b = nfe.pag.Add();
    b.tPag = fpCartaoCredito;
    b.vPag = rtl::Currency(10);
    b.tpIntegra = tiPagNaoIntegrado;
    const std::string xml = Escrever(nfe);
    // This literal stops at the second tPag and the next one starts at its card group, so the vPag
    // between them is covered by the round trip further down.
    EXPECT_NE(xml.find("<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><detPag><tPag>03</tPag>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<card><tpIntegra>2</tpIntegra></card></detPag><vTroco>1.50</vTroco></pag>"),
              std::string::npos)
        << xml;
    std::string erro;
    EXPECT_TRUE(Valida(nfe, erro)) << erro;

    TNFe lida;
    Ler(lida, xml);
    ASSERT_EQ(lida.pag.Count(), 2);
    // The reader puts the change of the whole document on the first payment, which is why a second
    // writing gives the same text.
    EXPECT_EQ(lida.pag[0].vTroco, rtl::Currency(1.5));
    EXPECT_EQ(lida.pag[1].tPag, fpCartaoCredito);
    EXPECT_EQ(lida.pag[1].tpIntegra, tiPagNaoIntegrado);
    EXPECT_EQ(Escrever(lida), xml);
}

TEST_F(Layout400Test, NFeSemPagamentoDeclara90) {
    TNFe nfe;
    Ler(nfe, nfetest::LerArquivo(nfetest::PastaAmostras() + "nfe_layout4.xml"));
    // With no payments in the model, 4.00 still gets a pag group, with tPag 90 and zero amounts.
    // Reading that group back adds no item, so the list stays empty in both directions.
    nfe.pag.Clear();
    const std::string xml = Escrever(nfe);
    EXPECT_NE(xml.find("<pag><detPag><tPag>90</tPag><vPag>0.00</vPag></detPag><vTroco>0.00</vTroco></pag>"),
              std::string::npos);
    std::string erro;
    EXPECT_TRUE(Valida(nfe, erro)) << erro;
    TNFe lida;
    Ler(lida, xml);
    EXPECT_EQ(lida.pag.Count(), 0);

    // 3.10 keeps its own form: no pag in an NF-e.
    nfe.infNFe.SetVersao(3.10);
    EXPECT_EQ(Escrever(nfe).find("<pag>"), std::string::npos);
}

TEST_F(Layout400Test, STRetidoNoLugarDoSchema) {
    TNFe nfe;
    NFCe400(nfe);
    // A reference into the document: changes made through it later, such as the CSOSN, reach the
    // next writing directly.
    TICMS& icms = nfe.Det[0].Imposto.ICMS;
    icms.CST = cst60;
    // The amounts agree with each other: 18% of 10.00 is 1.80 and 2% of 10.00 is 0.20. The 99
    // given to vBCFCPST differs from every retained value, so using the wrong field would show in
    // the text.
    icms.vBCSTRet = rtl::Currency(10);
    icms.pST = rtl::Currency(18);
    icms.vICMSSTRet = rtl::Currency(1.8);
    icms.vBCFCPSTRet = rtl::Currency(10);
    icms.pFCPSTRet = rtl::Currency(2);
    icms.vFCPSTRet = rtl::Currency(0.2);
    icms.vBCFCPST = rtl::Currency(99);  // not the retained base
    std::string xml = Escrever(nfe);
    EXPECT_NE(xml.find("<CST>60</CST><vBCSTRet>10.00</vBCSTRet><pST>18.0000</pST><vICMSSTRet>1.80</vICMSSTRet>"
                       "<vBCFCPSTRet>10.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>0.20</vFCPSTRet>"
                       "</ICMS60>"),
              std::string::npos)
        << xml;
    std::string erro;
    EXPECT_TRUE(Valida(nfe, erro)) << erro;

    // CST keeps cst60. It is the tax regime of the emitter that makes the writer take the CSOSN
    // group instead.
    nfe.Emit.CRT = crtSimplesNacional;
    icms.CSOSN = csosn500;
    xml = Escrever(nfe);
    EXPECT_NE(xml.find("<CSOSN>500</CSOSN><vBCSTRet>10.00</vBCSTRet><pST>18.0000</pST>"), std::string::npos) << xml;
    EXPECT_TRUE(Valida(nfe, erro)) << erro;
}

TEST(EscritorAlertas, InscricoesEstaduaisRejeitadas) {
    TNFe nfe;
    nfetest::PreencherNFCe(nfe);
    nfe.Ide.modelo = 55;
    nfe.Emit.IE = "123.456.789.012";  // not a São Paulo registration
    nfe.Dest.CNPJCPF = "11222333000181";
    nfe.Dest.xNome = "CLIENTE";
    nfe.Dest.indIEDest = inContribuinte;
    nfe.Dest.IE = "111";
    nfe.Dest.EnderDest.xLgr = "RUA A";
    nfe.Dest.EnderDest.nro = "1";
    nfe.Dest.EnderDest.xBairro = "CENTRO";
    nfe.Dest.EnderDest.cMun = 3550308;
    nfe.Dest.EnderDest.xMun = "SAO PAULO";
    nfe.Dest.EnderDest.UF = "SP";
    nfe.Transp.Transporta.xNome = "TRANSPORTES";
    nfe.Transp.Transporta.IE = "999";
    nfe.Transp.Transporta.UF = "SP";
    // The same document is written with the check off and on, so the three bad registrations must
    // go unreported in the first pass and be reported in the second.
    for (bool validar : {false, true}) {
        TNFeW w(nfe);
        w.Opcoes().ValidarInscricoes = validar;
        // Cuts each alert down to its id and message, the form in which the search below looks for
        // it.
        w.Gerador().Opcoes().FormatoAlerta = "%ID%:%MSG%";
        w.GerarXml();
        const std::string alertas = w.Gerador().ListaDeAlertas().Text();
        for (const char* id : {"C17", "E17", "X07"}) {
            // Whether the alert was found is compared with validar itself, so one line covers both
            // the expected absence and the expected presence.
            EXPECT_EQ(alertas.find(std::string(id) + ":Conteúdo inválido") != std::string::npos, validar)
                << id << "\n" << alertas;
        }
    }
}

}  // namespace
