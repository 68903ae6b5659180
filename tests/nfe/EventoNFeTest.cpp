// The event batch (envEvento): ids, authority, author, detail by kind, alerts, file names,
// and the reading back of a saved event; the correction-letter batch of its own.
#include <gtest/gtest.h>

#include "dfe/pcnAuxiliar.h"
#include "nfe/messages/pcnCCeNFe.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "platform/rtl/DateUtils.h"
#include "tests/nfe/NFeTestSupport.h"

using namespace nfe;
using namespace dfe;

namespace {



// The fixed parts give 20 + 21 digits, so modelo must have exactly two characters to reach the 43
// that the check digit is computed over. The key starts with 35 and carries the CNPJ that Evento
// assigns, which is what the tests expect to find in the XML.
std::string ChaveValida(const std::string& modelo = "65") {
    const std::string base = "35170358716523000119" + modelo + "001000000042112345678";
    int dv = 0;
    DigitoModulo11Chave(dv, base);
    return base + std::to_string(dv);
}

bool Contem(const std::string& s, const std::string& sub) { return s.find(sub) != std::string::npos; }

// Adds an event to the batch and returns a reference to the batch's own element, so changes made
// by a test reach the XML. Tests go on using it after adding further events. cOrgao and id are
// left unset here on purpose: the tests check what generation makes of them.
TInfEvento& Evento(TEventoNFe& lote, TpcnTpEvento tipo, const std::string& chave) {
    TInfEvento& ev = lote.Evento().Add().InfEvento;
    ev.tpAmb = taHomologacao;
    // Written with punctuation, while the cancellation test expects the bare digits 58716523000119
    // in the XML.
    ev.CNPJ = "58.716.523/0001-19";
    ev.chNFe = chave;
    ev.dhEvento = rtl::EncodeDateTime(2017, 3, 15, 11, 0, 0, 0);
    ev.tpEvento = tipo;
    ev.nSeqEvento = 1;
    return ev;
}

// Meaningful only after GerarXML has run on the same batch, since generation is what produces the
// alerts.
std::string Alertas(TEventoNFe& lote) { return lote.Gerador().ListaDeAlertas().Text(); }

class Eventos : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed offset makes the expected -03:00 in the dates independent of the machine's time
        // zone.
        TimeZoneConf().SetModoDeteccao(tzManual);
        TimeZoneConf().SetTimeZoneStr("-03:00");
        // This number also begins the file names that are formed per batch, such as 7-cce.xml.
        lote.idLote = 7;
        lote.Versao = "1.00";
    }
    // The time zone setting outlives the fixture, so it goes back to the system mode for tests
    // that run later in the same process.
    void TearDown() override { TimeZoneConf().SetModoDeteccao(tzSistema); }
    TEventoNFe lote;
};

// A batch without events is not an error for GerarXML: it returns true. The whole text is
// compared, so any extra element would fail the test.
TEST_F(Eventos, EmptyBatchHoldsOnlyItsNumber) {
    EXPECT_TRUE(lote.GerarXML());
    EXPECT_EQ("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>7</idLote></envEvento>",
              lote.Gerador().ArquivoFormatoXML);
}

TEST_F(Eventos, CancellationTakesTheAuthorityFromTheKeyAndFormsTheId) {
    TInfEvento& ev = Evento(lote, teCancelamento, ChaveValida());
    ev.detEvento.nProt = "135170000000001";
    ev.detEvento.xJust = "Cliente desistiu da compra";
    EXPECT_TRUE(lote.GerarXML()) << Alertas(lote);
    // The helper never sets id, so this value was written into the event by GerarXML: ID, the kind
    // 110111, the key, and the sequence 1 padded to 01.
    EXPECT_EQ("ID110111" + ChaveValida() + "01", ev.id);
    EXPECT_EQ(54u, ev.id.size());
    const std::string& x = lote.Gerador().ArquivoFormatoXML;
    // The 35 in cOrgao can only come from the first two digits of the key, as the test assigns no
    // authority.
    EXPECT_TRUE(Contem(x, "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"" +
                              ev.id + "\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>58716523000119</CNPJ><chNFe>" +
                              ChaveValida() +
                              "</chNFe><dhEvento>2017-03-15T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                              "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                              "<descEvento>Cancelamento</descEvento><nProt>135170000000001</nProt>"
                              "<xJust>Cliente desistiu da compra</xJust></detEvento></infEvento></evento>"))
        << x;
}

TEST_F(Eventos, OddValuesBecomeAlertsAndTheXmlIsWrittenAnyway) {
    // a key with separators: the id from its digits, the key too long as written
    TInfEvento& a = Evento(lote, teCCe, FormatarChaveAcesso(ChaveValida()));
    a.detEvento.xCorrecao = "Correcao do endereco do destinatario";
    // sequence 100: a 55-character id, no id alert, the field too long
    TInfEvento& b = Evento(lote, teCCe, ChaveValida());
    // Three digits no longer fit the two-digit padding: 2 + 6 + 44 + 3 gives the 55 characters
    // checked below.
    b.nSeqEvento = 100;
    b.detEvento.xCorrecao = "Correcao do endereco do destinatario";
    // The first event skips this call. That difference is why one letter ends up with an empty
    // xCondUso and the other with the full conditions text.
    b.detEvento.SetxCondUso("");
    // an author of 12 digits: neither CNPJ nor CPF
    TInfEvento& c = Evento(lote, teManifDestCiencia, ChaveValida("55"));
    c.CNPJ = "123456789012";
    // False reports that there are alerts, not that nothing was written; the checks below still
    // read the XML of all three events.
    EXPECT_FALSE(lote.GerarXML());
    const std::string alertas = Alertas(lote);
    EXPECT_EQ("ID110110" + ChaveValida() + "01", a.id);
    EXPECT_EQ(55u, b.id.size());
    EXPECT_FALSE(Contem(alertas, "ID de Evento inválido"));
    EXPECT_TRUE(Contem(alertas, "chNFe")) << alertas;
    EXPECT_TRUE(Contem(alertas, "nSeqEvento")) << alertas;
    EXPECT_TRUE(Contem(alertas, "Tamanho maior que o máximo permitido")) << alertas;
    // the correction letter whose conditions were never assigned: an empty element and an alert
    const std::string& x = lote.Gerador().ArquivoFormatoXML;
    EXPECT_TRUE(Contem(x, "<xCondUso></xCondUso>") || Contem(x, "<xCondUso/>")) << x;
    EXPECT_TRUE(Contem(alertas, "Nenhum valor informado"));
    EXPECT_TRUE(Contem(x, "<xCondUso>A Carta de Correcao e disciplinada"));
    // Cuts the XML from the third event's id to the end, so the CNPJ of the first two events
    // cannot satisfy the search. This needs that event to stay last in the batch.
    const std::string terceiro = x.substr(x.find(c.id));
    EXPECT_FALSE(Contem(terceiro, "<CNPJ>") || Contem(terceiro, "<CPF>"));
}

TEST_F(Eventos, EpecWritesTheRecipientByTheModelOfTheKey) {
    TInfEvento& nfce = Evento(lote, teEPECNFe, ChaveValida("65"));
    nfce.detEvento.cOrgaoAutor = 35;
    nfce.detEvento.verAplic = "Quendor 1.0";
    // The event's own time is reused as the emission time; no check here depends on it.
    nfce.detEvento.dhEmi = nfce.dhEvento;
    nfce.detEvento.tpNF = tnSaida;
    nfce.detEvento.IE = "112006603110";
    nfce.detEvento.vNF = 46.19;
    nfce.detEvento.vICMS = 0;
    lote.GerarXML();
    // A copy, unlike the references in other tests.
    const std::string x = lote.Gerador().ArquivoFormatoXML;
    EXPECT_FALSE(Contem(x, "<dest>"));
    // A zero vICMS is still written, as 0.00, and with model 65 the values follow IE directly.
    EXPECT_TRUE(Contem(x, "<IE>112006603110</IE><vNF>46.19</vNF><vICMS>0.00</vICMS></detEvento>")) << x;

    TEventoNFe outro;
    outro.Versao = "1.00";
    TInfEvento& nfe = Evento(outro, teEPECNFe, ChaveValida("55"));
    // Copying the whole detail leaves the model in the key, 55 instead of 65, as the difference
    // between the two events.
    nfe.detEvento = nfce.detEvento;
    outro.GerarXML();
    // With model 55 the dest group appears and vNF moves inside it. UF was never assigned, so it
    // comes out as an empty element and raises the alert checked next.
    EXPECT_TRUE(Contem(outro.Gerador().ArquivoFormatoXML, "<dest><UF/><vNF>46.19</vNF>")) << outro.Gerador().ArquivoFormatoXML;
    EXPECT_TRUE(Contem(Alertas(outro), "Nenhum valor informado"));
}

TEST_F(Eventos, KindsNameTheirFilesAndDescriptions) {
    // Some names below are formed from an access key, so the batch needs an event to take it from.
    Evento(lote, teCCe, ChaveValida());
    struct Caso {
        TpcnTpEvento tipo;
        std::string arquivo;
    } casos[] = {{teCCe, "7-cce.xml"},
                 {teCancelamento, "7-can-eve.xml"},
                 {teManifDestOperNaoRealizada, "7-man-des.xml"},
                 {teEPECNFe, ChaveValida() + "-ped-epec.xml"},
                 {tePedProrrog2, ChaveValida() + "-ped-prorr.xml"},
                 {teCanPedProrrog1, ChaveValida() + "-can-prorr.xml"}};
    // The batch holds only a correction letter, yet each kind gets its own name: the argument
    // decides, not the tpEvento of the stored event.
    for (const auto& c : casos) EXPECT_EQ(c.arquivo, lote.ObterNomeArquivo(c.tipo));
    // A kind with no file name raises an exception instead of returning an empty or default name.
    EXPECT_THROW(lote.ObterNomeArquivo(teEncerramento), EventoException);

    // The two descriptions treat a kind they do not cover differently: DescricaoTipoEvento returns
    // a fallback text, while DescEvento throws.
    EXPECT_EQ("Não Definido", TInfEvento::DescricaoTipoEvento(tePrestDesacordo));
    EXPECT_EQ("CARTA DE CORREÇÃO ELETRÔNICA", TInfEvento::DescricaoTipoEvento(teCCe));
    TInfEvento gtv;
    gtv.tpEvento = teGTV;
    EXPECT_THROW(gtv.DescEvento(), EventoException);
    // With neither an authority nor a key there is nothing to derive cOrgao from, so even reading
    // it throws. Code that reads it must set one of them first.
    TInfEvento semOrgao;
    EXPECT_THROW(semOrgao.cOrgao(), EventoException);
}

// The item number becomes an attribute and the quantity an element with two decimals, so 10.5 is
// written as 10.50.
TEST_F(Eventos, ExtensionRequestWritesItsItems) {
    TInfEvento& ev = Evento(lote, tePedProrrog1, ChaveValida("55"));
    ev.detEvento.nProt = "135170000000001";
    auto& item = ev.detEvento.itemPedido.Add();
    item.numItem = 2;
    item.qtdeItem = 10.5;
    lote.GerarXML();
    EXPECT_TRUE(Contem(lote.Gerador().ArquivoFormatoXML,
                       "<nProt>135170000000001</nProt><itemPedido numItem=\"2\"><qtdeItem>10.50</qtdeItem></itemPedido>"))
        << lote.Gerador().ArquivoFormatoXML;
}

TEST_F(Eventos, ReadsBackASavedCancellation) {
    TInfEvento& ev = Evento(lote, teCancelamento, ChaveValida());
    ev.detEvento.nProt = "135170000000001";
    ev.detEvento.xJust = "Cliente desistiu da compra";
    lote.GerarXML();
    const std::string& x = lote.Gerador().ArquivoFormatoXML;
    // Takes the generated event out of its batch: from the opening evento tag up to, but not
    // including, the closing envEvento tag. The length is the difference of the two positions.
    const std::string evento = x.substr(x.find("<evento "), x.find("</envEvento>") - x.find("<evento "));
    // The reply repeats element names used in the event, such as nProt and chNFe. The two
    // protocols differ in the last digit, 1 and 2, so a reader that mixed up the two halves would
    // be caught.
    const std::string proc = "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + evento +
                             "<retEvento versao=\"1.00\"><infEvento Id=\"ID135170000000002\"><tpAmb>2</tpAmb>"
                             "<verAplic>SP_1</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento "
                             "registrado</xMotivo><chNFe>" + ChaveValida() +
                             "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                             "<dhRegEvento>2017-03-15T11:00:05-03:00</dhRegEvento><nProt>135170000000002</nProt>"
                             "</infEvento></retEvento></procEventoNFe>";
    TEventoNFe lido;
    // An assertion that stops the test, as does the count below, because the later checks index
    // the first event.
    ASSERT_TRUE(lido.LerXMLFromString(proc));
    ASSERT_EQ(1, lido.Evento().Count());
    const auto& item = lido.Evento()[0];
    EXPECT_EQ(ev.id, item.InfEvento.id);
    EXPECT_EQ(teCancelamento, item.InfEvento.tpEvento);
    EXPECT_EQ("Cliente desistiu da compra", item.InfEvento.detEvento.xJust);
    EXPECT_EQ(35, item.InfEvento.cOrgao());
    EXPECT_EQ(135, item.RetInfEvento.cStat);
    EXPECT_EQ("135170000000002", item.RetInfEvento.nProt);
    // a bare event: false, the event read all the same
    TEventoNFe soEvento;
    // A false result therefore does not mean that the batch stayed empty.
    EXPECT_FALSE(soEvento.LerXMLFromString(evento));
    EXPECT_EQ(ChaveValida(), soEvento.Evento()[0].InfEvento.chNFe);
}

// Uses the separate types of the cce namespace and runs without the fixture, so the time zone is
// not fixed here and no date is checked.
TEST(CartaDeCorrecao, WritesTheStoredValuesWithItsOwnRules) {
    cce::TCCeNFe cce;
    cce.idLote = 3;
    cce.Versao = "1.00";
    cce::TInfEvento& ev = cce.Evento().Add().InfEvento;
    ev.chNFe = ChaveValida();
    ev.CNPJ = "58716523000119";
    ev.nSeqEvento = 2;
    ev.detEvento.xCorrecao = "Correcao do endereco do destinatario";
    ev.detEvento.SetxCondUso("");
    EXPECT_FALSE(cce.GerarXML());  // no description, no version
    // The id carries 110110 and the sequence 2 as 02, although the tpEvento element below is
    // written as 000000.
    EXPECT_EQ("ID110110" + ChaveValida() + "02", ev.id);
    const std::string& x = cce.Gerador().ArquivoFormatoXML;
    // Unlike the event batch, this one does not derive the authority from the key: the unassigned
    // value goes out as 0, even though the key starts with 35.
    EXPECT_TRUE(Contem(x, "<cOrgao>0</cOrgao>")) << x;
    EXPECT_TRUE(Contem(x, "<tpEvento>000000</tpEvento>")) << x;
    EXPECT_TRUE(Contem(x, "<xCondUso>A Carta de Correcao e disciplinada"));
    EXPECT_TRUE(Contem(cce.Gerador().ListaDeAlertas().Text(), "Nenhum valor informado"));
    // The name comes from idLote, 3 here, and takes no kind because this batch has only one.
    EXPECT_EQ("3-cce.xml", cce.ObterNomeArquivo());
}

}  // namespace
