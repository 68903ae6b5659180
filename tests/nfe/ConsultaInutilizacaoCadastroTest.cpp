// Consult, voiding and registry messages, and the events that a consult
// reply carries: requests byte for byte and against the official schemas,
// replies from the authorities' samples and from hand-made replies.
#include <gtest/gtest.h>

#include "MensagensTestSupport.h"
#include "NFeTestSupport.h"
#include "dfe/pcnSignature.h"
#include "nfe/messages/pcnConsCad.h"
#include "nfe/messages/pcnRetConsCad.h"
#include "nfe/messages/pcnConsSitNFe.h"
#include "nfe/messages/pcnInutNFe.h"
#include "nfe/messages/pcnRetCancNFe.h"
#include "nfe/messages/pcnRetConsSitNFe.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/TempDir.h"

using namespace nfe;
using namespace dfe;
using namespace nfetest;

namespace {

// Key of the document in the repository's authorisation sample. The hand-made replies repeat it,
// so a test can tell a value read from this document's protocol from one read from the sample
// events, which carry other keys.
const char* const kChave = "35170358716523000119550010000000301000000300";

// Looks for a fragment in the text of the whole alert list, so an expected alert may be given
// without its field path or its value, and its place in the list does not matter.
bool TemAlerta(TGerador& g, const std::string& texto) {
    return g.ListaDeAlertas().Text().find(texto) != std::string::npos;
}

// The element `tag` of a sample file, from its opening to its closing tag.
std::string Elemento(const std::string& texto, const std::string& tag) {
    // The space after the name keeps a longer tag with the same beginning from matching, so the
    // element must have at least one attribute. If it is not found, `ini` is npos and the `substr`
    // below throws std::out_of_range, which fails the test at once instead of passing an empty
    // text on.
    const size_t ini = texto.find("<" + tag + " ");
    const std::string fim = "</" + tag + ">";
    const size_t f = texto.find(fim, ini);
    return texto.substr(ini, f + fim.size() - ini);
}

// One authority answer to an event. The Id is built as "ID" plus the protocol number, and the
// recipient is given as CPFDest rather than as a CNPJ. It declares no namespace of its own because
// it is meant to sit inside a procEventoNFe or a retEnvEvento that does.
std::string RetEvento(const std::string& chave, const std::string& tpEvento, const std::string& nProt, int cStat) {
    return "<retEvento versao=\"1.00\"><infEvento Id=\"ID" + nProt +
           "\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" + chave +
           "</chNFe><tpEvento>" + tpEvento + "</tpEvento><xEvento>Evento</xEvento><nSeqEvento>1</nSeqEvento>"
           "<CPFDest>12345678909</CPFDest><emailDest>a@b.com.br</emailDest>"
           "<dhRegEvento>2017-03-20T10:01:02-03:00</dhRegEvento><nProt>" +
           nProt + "</nProt></infEvento></retEvento>";
}

// Joins a sent event and its answer in one record. An empty `evento` gives a record with the
// answer alone, which the tests use to see what is read when the request half is absent.
std::string ProcEvento(const std::string& evento, const std::string& retEvento) {
    return std::string("<procEventoNFe versao=\"1.00\" xmlns=\"") + kNS + "\">" + evento + retEvento + "</procEventoNFe>";
}

// A sent event cut from a sample, without an answer. Its key belongs to the sample's document and
// not to kChave.
std::string EventoCancelamento() {
    return Elemento(LerArquivo(PastaAmostras() + "exemplo_xml_sefazCancela.xml"), "evento");
}
std::string EventoCartaCorrecao() {
    return Elemento(LerArquivo(PastaAmostras() + "exemplo_xml_request_cce_cnpj.xml"), "evento");
}

// A consult reply inside a SOAP envelope, so the reader has to find retConsSitNFe below the root.
// `cStat` is the status of the document, and `corpo` goes after chNFe, where the protocol, the
// cancellation and the events belong. The dhRecbto here differs from the protocol's and the
// cancellation's, so a mix-up between the three would show.
std::string RetConsSit(int cStat, const std::string& corpo) {
    return std::string("<soap:Envelope><soap:Body><nfeConsultaNF2Result><retConsSitNFe versao=\"3.10\" xmlns=\"") +
           kNS + "\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>situacao</xMotivo><cUF>35</cUF><dhRecbto>2017-03-20T10:00:00-03:00</dhRecbto><chNFe>" +
           kChave + "</chNFe>" + corpo + "</retConsSitNFe></nfeConsultaNF2Result></soap:Body></soap:Envelope>";
}

std::string ProtocoloDaAmostra() { return Elemento(LerArquivo(PastaAmostras() + "2017protocoled.xml"), "protNFe"); }

// An approved cancellation in the older layout: status 101 and a date without an offset. It serves
// both inside a consult reply and as a text of its own.
std::string RetCanc() {
    return std::string("<retCancNFe versao=\"2.00\"><infCanc Id=\"ID135170001136999\"><tpAmb>2</tpAmb>"
                       "<verAplic>SP_NFE_PL_006</verAplic><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado"
                       "</xMotivo><cUF>35</cUF><chNFe>") +
           kChave + "</chNFe><dhRecbto>2017-03-17T09:00:00</dhRecbto><nProt>135170001136999</nProt></infCanc>"
                    "</retCancNFe>";
}

}  // namespace

// GerarXML can be called again on the same object: the second call, after the version change, has
// to replace the first text and not add to it, or the 4.00 schema check would fail.
TEST(ConsSitNFe, PedidoDaSituacaoPelaChave) {
    TConsSitNFe c;
    c.tpAmb = taHomologacao;
    c.chNFe = kChave;
    c.Versao = "3.10";
    ASSERT_TRUE(c.GerarXML());
    EXPECT_EQ(c.Gerador().ArquivoFormatoXML,
              std::string("<consSitNFe xmlns=\"") + kNS + "\" versao=\"3.10\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>"
                                                          "<chNFe>" + kChave + "</chNFe></consSitNFe>");
    ValidoNoSchema(c.Gerador().ArquivoFormatoXML, "consSitNFe_v3.10.xsd");
    c.Versao = "4.00";
    ASSERT_TRUE(c.GerarXML());
    ValidoNoSchema(c.Gerador().ArquivoFormatoXML, SchemaV4("consSitNFe_v4.00.xsd"));
    EXPECT_EQ(c.ObterNomeArquivo(), std::string(kChave) + "-ped-sit.xml");

    // The same 44 digits in groups of four, with 10 spaces between them, make 54 characters. The
    // request is still written with the key exactly as given and an alert reports the length,
    // while the file name is built from the digits alone and so comes out as before.
    c.chNFe = "3517 0358 7165 2300 0119 5500 1000 0000 3010 0000 0300";
    EXPECT_FALSE(c.GerarXML());
    EXPECT_TRUE(TemAlerta(c.Gerador(), "Tamanho maior que o máximo permitido"));
    EXPECT_NE(c.Gerador().ArquivoFormatoXML.find("<chNFe>" + c.chNFe + "</chNFe>"), std::string::npos);
    EXPECT_EQ(c.ObterNomeArquivo(), std::string(kChave) + "-ped-sit.xml");
}

TEST(RetConsSitNFe, DocumentoCanceladoComProtocoloCancelamentoEEventos) {
    // Three records that differ in what they hold: a cancellation and a correction letter, each
    // with its request, and a recipient's confirmation that has an answer only. The first two
    // concern other keys than the reply's, and the count of 3 below shows that the reader does not
    // filter events by key.
    const std::string eventos =
        ProcEvento(EventoCancelamento(), RetEvento("35150300822602000124550010009923461099234656", "110111",
                                                   "135240000000001", 135)) +
        ProcEvento(EventoCartaCorrecao(), RetEvento("35220605730928000145550010000048661583302923", "110110",
                                                    "135240000000002", 135)) +
        ProcEvento("", RetEvento(kChave, "210200", "891170000000003", 135));
    TRetConsSitNFe r;
    // The event list does not exist until a reply has been read, so callers have to test the
    // pointer before using it. After a successful read it is there even when it holds nothing.
    EXPECT_EQ(r.procEventoNFe(), nullptr);
    r.Leitor().Arquivo = RetConsSit(101, ProtocoloDaAmostra() + RetCanc() + eventos);
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "3.10");
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.cStat, 101);
    EXPECT_EQ(r.cUF, 35);
    // The hour is kept as written, 10:00:00, and the -03:00 offset does not shift it. This is the
    // reply's own date; the protocol's, a few lines down, is from 16 March.
    EXPECT_EQ(r.dhRecbto, DataHora(2017, 3, 20, 10, 0, 0));
    EXPECT_EQ(r.chNfe, kChave);
    EXPECT_EQ(r.nRec, "");

    EXPECT_EQ(r.protNFe().chNFe, kChave);
    EXPECT_EQ(r.protNFe().nProt, "135170001136476");
    EXPECT_EQ(r.protNFe().dhRecbto, DataHora(2017, 3, 16, 15, 50, 2));
    EXPECT_EQ(r.protNFe().digVal, "EqYTTcw4JWqY8+nKOnqSvYh+LXA=");
    EXPECT_EQ(r.protNFe().cStat, 100);
    EXPECT_EQ(r.protNFe().xMotivo, "Autorizado o uso da NF-e");
    // The protocol is also kept as raw text, character for character, beside the fields parsed
    // from it.
    EXPECT_EQ(r.XMLprotNFe, ProtocoloDaAmostra());

    EXPECT_EQ(r.retCancNFe().cStat, 101);
    EXPECT_EQ(r.retCancNFe().verAplic, "SP_NFE_PL_006");
    EXPECT_EQ(r.retCancNFe().chNFE, kChave);
    EXPECT_EQ(r.retCancNFe().nProt, "135170001136999");
    // A date without an offset is read in the same way as one that has it.
    EXPECT_EQ(r.retCancNFe().dhRecbto, DataHora(2017, 3, 17, 9, 0, 0));

    ASSERT_NE(r.procEventoNFe(), nullptr);
    ASSERT_EQ(r.procEventoNFe()->Count(), 3);
    // InfEvento holds what was sent and retEvento what the authority answered, so each side is
    // checked on its own values.
    TRetEventoNFe& canc = (*r.procEventoNFe())[0].RetEventoNFe();
    EXPECT_EQ(canc.InfEvento.tpEvento, teCancelamento);
    // The identifier is "ID", the event type 110111, the 44 digits of the key and the two-digit
    // sequence 01, 54 characters in all.
    EXPECT_EQ(canc.InfEvento.id, "ID1101113515030082260200012455001000992346109923465601");
    EXPECT_EQ(canc.InfEvento.detEvento.nProt, "123456789101234");
    EXPECT_EQ(canc.InfEvento.detEvento.xJust, "Preenchimento incorreto dos dados");
    EXPECT_EQ(canc.InfEvento.dhEvento, DataHora(2024, 2, 1, 14, 7, 5));
    ASSERT_EQ(canc.retEvento.Count(), 1);
    // A single retEvento gives the answer's own values and no batch number.
    EXPECT_EQ(canc.cStat, 135);
    EXPECT_EQ(canc.versao, "1.00");
    EXPECT_EQ(canc.idLote, 0);
    EXPECT_EQ(canc.retEvento[0].RetInfEvento.nProt, "135240000000001");
    // rfind with position 0 is a prefix test: the kept text has to start at the record's own tag
    // and not at the event or the answer inside it.
    EXPECT_EQ(canc.XML.rfind("<procEventoNFe", 0), 0u);
    TRetEventoNFe& cce = (*r.procEventoNFe())[1].RetEventoNFe();
    EXPECT_EQ(cce.InfEvento.tpEvento, teCCe);
    EXPECT_EQ(cce.InfEvento.detEvento.xCorrecao, "Descrição da correção");
    EXPECT_EQ(cce.retEvento[0].RetInfEvento.tpEvento, teCCe);
    // With no request in the record the sent side stays empty, so the type 210200 can be learned
    // from the answer alone.
    TRetEventoNFe& manif = (*r.procEventoNFe())[2].RetEventoNFe();
    EXPECT_EQ(manif.retEvento[0].RetInfEvento.tpEvento, teManifDestConfirmacao);
    EXPECT_EQ(manif.InfEvento.id, "");
}

TEST(RetConsSitNFe, RespostaSincronaDaAutorizacaoComORaizRenomeado) {
    std::string texto = LerArquivo(PastaAmostras() + "retEnviNFe.xml");
    // Both the opening and the closing tag are renamed, so all occurrences have to be replaced.
    // The result is a synchronous authorisation reply under the root that the consult reader
    // expects.
    texto = rtl::StringReplace(texto, "retEnviNFe", "retConsSitNFe", rtl::rfReplaceAll);
    TRetConsSitNFe r;
    r.Leitor().Arquivo = texto;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "4.00");
    // 104 is the status of the batch and 100, checked below, that of the document in its protocol.
    // The protocol is read although the outer status is not 100.
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.dhRecbto, DataHora(2022, 1, 6, 17, 7, 34));
    EXPECT_EQ(r.protNFe().chNFe, "43211105730928000145650010000002401717268120");
    EXPECT_EQ(r.protNFe().nProt, "143220000009921");
    EXPECT_EQ(r.protNFe().cStat, 100);
    EXPECT_EQ(r.protNFe().tpAmb, taHomologacao);
    // Zero means that no cancellation was read, and the empty list that there were no events;
    // neither makes the read fail.
    EXPECT_EQ(r.retCancNFe().cStat, 0);
    ASSERT_NE(r.procEventoNFe(), nullptr);
    EXPECT_EQ(r.procEventoNFe()->Count(), 0);
}

// Reads two replies with one object to fix what survives from the first. The protocol stays, the
// cancellation loses its status but keeps its number, and the event list starts again from empty.
// Code that reuses a reader therefore has to look at the cancellation's cStat before it trusts the
// nProt beside it.
TEST(RetConsSitNFe, OutraSituacaoMantemOProtocoloAnteriorEZeraOCancelamento) {
    TRetConsSitNFe r;
    r.Leitor().Arquivo = RetConsSit(101, ProtocoloDaAmostra() + RetCanc() + ProcEvento("", RetEvento(kChave, "110111", "1", 135)));
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.procEventoNFe()->Count(), 1);

    // Status 217 with no body: whatever protocol or cancellation data is found after this read can
    // only come from the previous one.
    r.Leitor().Arquivo = RetConsSit(217, "");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 217);
    EXPECT_EQ(r.protNFe().nProt, "135170001136476");
    EXPECT_EQ(r.XMLprotNFe, ProtocoloDaAmostra());
    EXPECT_EQ(r.retCancNFe().cStat, 0);
    EXPECT_EQ(r.retCancNFe().nProt, "135170001136999");
    EXPECT_EQ(r.procEventoNFe()->Count(), 0);

    // Protocol statuses other than the document's own are not read.
    TRetConsSitNFe outra;
    outra.Leitor().Arquivo = RetConsSit(217, ProtocoloDaAmostra());
    ASSERT_TRUE(outra.LerXml());
    EXPECT_EQ(outra.protNFe().nProt, "");
    EXPECT_EQ(outra.XMLprotNFe, "");
}

TEST(RetConsSitNFe, RespostaIncompletaOuQuebrada) {
    TRetConsSitNFe r;
    // Another service's reply. The root does not match, so nothing is taken from it, not even its
    // cStat of 107, and the event list is not created.
    r.Leitor().Arquivo = "<retConsStatServ><cStat>107</cStat></retConsStatServ>";
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.cStat, 0);
    EXPECT_EQ(r.procEventoNFe(), nullptr);

    // Absent elements are not errors: texts come out empty and dates as 0, and the read still
    // succeeds. The envelope and the namespace may be missing too.
    r.Leitor().Arquivo = "<retConsSitNFe><cStat>100</cStat></retConsSitNFe>";
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 100);
    EXPECT_EQ(r.chNfe, "");
    EXPECT_EQ(r.dhRecbto, 0);
    EXPECT_EQ(r.protNFe().nProt, "");

    std::string prot = ProtocoloDaAmostra();
    // Turns 15:50:02 into the impossible hour 25 by replacing exactly 13 characters. Reading stops
    // at that date: the status and the key, which were read before it, stay set, and nProt, which
    // comes after, stays empty. A false result can thus leave a half-filled object.
    prot.replace(prot.find("2017-03-16T15"), 13, "2017-03-16T25");
    TRetConsSitNFe q;
    q.Leitor().Arquivo = RetConsSit(100, prot);
    EXPECT_FALSE(q.LerXml());
    EXPECT_EQ(q.cStat, 100);
    EXPECT_EQ(q.protNFe().chNFe, kChave);
    EXPECT_EQ(q.protNFe().nProt, "");
}

TEST(RetCancNFe, ResultadoAvulsoDoCancelamento) {
    TRetCancNFe c;
    // The element is read without a consult reply around it. Its version attribute is "2.00" in
    // the text, but this reader leaves `versao` empty.
    c.Leitor().Arquivo = RetCanc();
    ASSERT_TRUE(c.LerXml());
    EXPECT_EQ(c.versao, "");
    EXPECT_EQ(c.tpAmb, taHomologacao);
    EXPECT_EQ(c.cStat, 101);
    EXPECT_EQ(c.chNFE, kChave);
    EXPECT_EQ(c.nProt, "135170001136999");

    TRetCancNFe rejeitado;
    // Only the status changes; the key and the protocol number are still in the text. With 218
    // they are not taken over, and yet LerXml returns true, because a refusal is a readable
    // answer. Success has to be judged by cStat.
    rejeitado.Leitor().Arquivo = rtl::StringReplace(RetCanc(), "<cStat>101", "<cStat>218", rtl::rfReplaceAll);
    ASSERT_TRUE(rejeitado.LerXml());
    EXPECT_EQ(rejeitado.cStat, 218);
    EXPECT_EQ(rejeitado.chNFE, "");
    EXPECT_EQ(rejeitado.nProt, "");

    TRetCancNFe nada;
    nada.Leitor().Arquivo = "<retCancNFe/>";
    EXPECT_FALSE(nada.LerXml());
}

TEST(RetEventoNFe, RespostaDoLoteComDoisEventosEChavesPendentes) {
    TRetEventoNFe r;
    // A batch reply has its own status, 128, beside those of its events, 135 and 573. The
    // replacement slips two pending keys in after the second event's nProt, so that just one of
    // the two answers has them.
    r.Leitor().Arquivo =
        std::string("<retEnvEvento versao=\"1.00\" xmlns=\"") + kNS +
        "\"><idLote>123</idLote><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao>"
        "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>" +
        RetEvento(kChave, "110111", "135170000000001", 135) +
        rtl::StringReplace(RetEvento(kChave, "110110", "135170000000002", 573), "</nProt>",
                           "</nProt><chNFePend>1</chNFePend><chNFePend>2</chNFePend>", rtl::rfReplaceAll) +
        "</retEnvEvento>";
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "1.00");
    EXPECT_EQ(r.idLote, 123);
    EXPECT_EQ(r.cOrgao, 35);
    EXPECT_EQ(r.cStat, 128);
    ASSERT_EQ(r.retEvento.Count(), 2);
    const TRetInfEvento& a = r.retEvento[0].RetInfEvento;
    EXPECT_EQ(a.Id, "ID135170000000001");
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.tpEvento, teCancelamento);
    // The recipient's CPF is stored in the field named for the CNPJ; the two tags share it.
    EXPECT_EQ(a.CNPJDest, "12345678909");
    EXPECT_EQ(a.emailDest, "a@b.com.br");
    EXPECT_EQ(a.dhRegEvento, DataHora(2017, 3, 20, 10, 1, 2));
    // The text kept for each answer starts at infEvento, inside the retEvento element.
    EXPECT_EQ(a.XML.rfind("<infEvento Id=\"ID135170000000001\">", 0), 0u);
    EXPECT_EQ(a.chNFePend.Count(), 0);
    const TRetInfEvento& b = r.retEvento[1].RetInfEvento;
    EXPECT_EQ(b.cStat, 573);
    ASSERT_EQ(b.chNFePend.Count(), 2);
    EXPECT_EQ(b.chNFePend[1].ChavePend, "2");
}

TEST(RetEventoNFe, EventoSemRespostaEVazios) {
    TRetEventoNFe r;
    r.Leitor().Arquivo = EventoCartaCorrecao();
    // False here means that no answer was found, not that the text was unreadable: the fields of
    // the sent event are filled and can be used.
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.InfEvento.chNFe, "35220605730928000145550010000048661583302923");
    EXPECT_EQ(r.InfEvento.cOrgao(), 35);
    EXPECT_EQ(r.InfEvento.versaoEvento(), "1.00");
    // The type held as an enumeration value turns back into its six-digit code.
    EXPECT_EQ(r.InfEvento.TipoEvento(), "110110");
    EXPECT_EQ(r.InfEvento.detEvento.xCondUso().rfind("A Carta de Correcao e disciplinada", 0), 0u);

    // An absent condition of use reads as the default text.
    TRetEventoNFe c;
    c.Leitor().Arquivo = ProcEvento(EventoCancelamento(), RetEvento(kChave, "110111", "1", 135));
    ASSERT_TRUE(c.LerXml());
    EXPECT_EQ(c.InfEvento.detEvento.xCondUso(), r.InfEvento.detEvento.xCondUso());

    TInfEvento semOrgao;
    // An event without an issuing body throws instead of giving 0, so the getter can be called
    // safely only once there is something to take the value from, such as the explicit 91 below.
    EXPECT_THROW(semOrgao.cOrgao(), EventoException);
    semOrgao.SetcOrgao(91);
    EXPECT_EQ(semOrgao.cOrgao(), 91);
}

namespace {

// Signs a voiding request. GerarXML must have run on `inut` first, since both its ID and its text
// are used here. An unsigned signature block is placed as the last child of inutNFe, next to
// infInut, and Assinar then works on the complete text.
std::string Assinado(TinutNFe& inut) {
    TSignature s;
    s.URI = inut.ID;
    s.GerarXML();
    // The voiding request refers to its infInut as "#ID...".
    const std::string assinatura = rtl::StringReplace(s.Gerador().ArquivoFormatoXML, "URI=\"#NFe", "URI=\"#", {});
    std::string xml = inut.Gerador().ArquivoFormatoXML;
    xml.insert(xml.rfind("</inutNFe>"), assinatura);
    return Assinar(xml);
}

// A valid request that each test alters in one respect. The year has four digits and the CNPJ its
// punctuation on purpose, so that GerarXML has to bring both to the form the layout wants.
void PreencherInutilizacao(TinutNFe& i) {
    i.tpAmb = taHomologacao;
    i.cUF = 35;
    i.ano = 2016;
    i.CNPJ = "58.716.523/0001-19";
    i.modelo = 65;
    i.serie = 1;
    i.nNFIni = 10;
    i.nNFFin = 12;
    i.xJust = "Numeracao pulada por falha do sistema";
    i.Versao = "3.10";
}

}  // namespace

TEST(InutNFe, PedidoComIdentificadorAssinadoEValido) {
    TinutNFe i;
    PreencherInutilizacao(i);
    // A stale identifier must not survive: GerarXML builds it again from the fields.
    i.ID = "antigo";
    ASSERT_TRUE(i.GerarXML()) << i.Gerador().ListaDeAlertas().Text();
    // "ID", state 35, year 16, the 14 digits of the CNPJ, model 65, series 001, first number
    // 000000010 and last number 000000012: 2+2+2+14+2+3+9+9 = 43 characters.
    const std::string id = "ID3516587165230001196500100000001000000001" "2";
    EXPECT_EQ(i.ID, id);
    EXPECT_EQ(i.ID.size(), 43u);
    // GerarXML changes the object as well as writing the text: 2016 has become 16.
    EXPECT_EQ(i.ano, 16);
    EXPECT_EQ(i.Gerador().ArquivoFormatoXML,
              std::string("<inutNFe xmlns=\"") + kNS + "\" versao=\"3.10\"><infInut Id=\"" + id +
                  "\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>16</ano><CNPJ>58716523000119</CNPJ>"
                  "<mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
                  "<xJust>Numeracao pulada por falha do sistema</xJust></infInut></inutNFe>");
    // The file name takes the identifier without its two letters.
    EXPECT_EQ(i.ObterNomeArquivo(), id.substr(2) + "-ped-inu.xml");
    const std::string assinado = Assinado(i);
    ASSERT_FALSE(assinado.empty());
    EXPECT_TRUE(VerificarAssinatura(assinado));
    ValidoNoSchema(assinado, "inutNFe_v3.10.xsd");
    TinutNFe v4;
    PreencherInutilizacao(v4);
    v4.Versao = "4.00";
    ASSERT_TRUE(v4.GerarXML());
    ValidoNoSchema(Assinado(v4), SchemaV4("inutNFe_v4.00.xsd"));

    // Two-digit years give the same identifier.
    TinutNFe curto;
    PreencherInutilizacao(curto);
    curto.ano = 16;
    ASSERT_TRUE(curto.GerarXML());
    EXPECT_EQ(curto.Gerador().ArquivoFormatoXML, i.Gerador().ArquivoFormatoXML);
}

TEST(InutNFe, ConteudoInvalidoViraAlertaEOPedidoEEscritoAssimMesmo) {
    struct Caso {
        const char* nome;
        // A plain function pointer, so the lambdas in the table cannot capture anything and get
        // the request as their argument.
        void (*ajustar)(TinutNFe&);
        std::vector<std::string> alertas;
    } casos[] = {
        {"CNPJ de 13 digitos", [](TinutNFe& i) { i.CNPJ = "5871652300011"; },
         {"ID de inutilização inválido", "Tamanho menor que o mínimo permitido [5871652300011]",
          "/CNPJ(CNPJ(MF)) - Conteúdo inválido"}},
        {"numero final menor", [](TinutNFe& i) { i.nNFFin = 9; },
         {"O numero final não pode ser menor que o inicial"}},
        {"justificativa curta", [](TinutNFe& i) { i.xJust = "Falha sistema!"; },
         {"Tamanho menor que o mínimo permitido [Falha sistema!]"}},
        {"UF inexistente", [](TinutNFe& i) { i.cUF = 99; }, {"/cUF(Código do UF (Unidade da Federação)) - Conteúdo inválido"}},
    };
    // Each case starts from a fresh valid request, so the alerts can only come from the one change
    // made to it. A single bad value may raise several: the 13-digit CNPJ gives one for the
    // identifier, one for the length and one for the content.
    for (const Caso& caso : casos) {
        TinutNFe i;
        PreencherInutilizacao(i);
        caso.ajustar(i);
        EXPECT_FALSE(i.GerarXML()) << caso.nome;
        for (const std::string& a : caso.alertas)
            EXPECT_TRUE(TemAlerta(i.Gerador(), a)) << caso.nome << ": " << i.Gerador().ListaDeAlertas().Text();
        // The text runs to its last closing tag even after an alert, so the return value and the
        // alert list, not the presence of XML, tell whether a request may be sent.
        EXPECT_NE(i.Gerador().ArquivoFormatoXML.find("</xJust></infInut></inutNFe>"), std::string::npos);
    }
    TinutNFe i;
    PreencherInutilizacao(i);
    // The range 10 to 9 is written as it stands: the numbers are neither swapped nor left out.
    i.nNFFin = 9;
    i.GerarXML();
    EXPECT_NE(i.Gerador().ArquivoFormatoXML.find("<nNFIni>10</nNFIni><nNFFin>9</nNFFin>"), std::string::npos);

    TinutNFe acentos;
    PreencherInutilizacao(acentos);
    // Accents are removed and runs of spaces reduced to one, and neither counts as an error, so
    // GerarXML succeeds.
    acentos.xJust = "Numeração  pulada   por falha";
    ASSERT_TRUE(acentos.GerarXML());
    EXPECT_NE(acentos.Gerador().ArquivoFormatoXML.find("<xJust>Numeracao pulada por falha</xJust>"), std::string::npos)
        << acentos.Gerador().ArquivoFormatoXML;
}

TEST(InutNFe, LeDeVoltaOsPedidosDasAmostras) {
    TinutNFe i;
    // LerXMLFromString takes the text itself, while LerXML, used further down, takes the path of a
    // file.
    ASSERT_TRUE(i.LerXMLFromString(LerArquivo(PastaAmostras() + "exemplo_xml_inutiliza.xml")));
    EXPECT_EQ(i.ID, "ID35229362305700012855001000000001000000010");
    EXPECT_EQ(i.Versao, "4.00");
    EXPECT_EQ(i.tpAmb, taProducao);
    EXPECT_EQ(i.cUF, 35);
    EXPECT_EQ(i.ano, 22);
    EXPECT_EQ(i.CNPJ, "93623057000128");
    EXPECT_EQ(i.modelo, 55);
    EXPECT_EQ(i.serie, 1);
    EXPECT_EQ(i.nNFIni, 1);
    EXPECT_EQ(i.nNFFin, 10);
    // The accents stay when a request is read; they are dropped when one is written.
    EXPECT_EQ(i.xJust, "Testando Inutilização");
    // The reply object is filled from the request as well. Its cStat of 0 is what shows that no
    // answer has come yet.
    EXPECT_EQ(i.RetInutNFe().Id, i.ID);
    EXPECT_EQ(i.RetInutNFe().cStat, 0);
    EXPECT_EQ(i.RetInutNFe().nNFFin, 10);

    TinutNFe f;
    ASSERT_TRUE(f.LerXML(PastaAmostras() + "request_inut_cnpj.xml"));
    // First and last number are both 53: a range may void a single number.
    EXPECT_EQ(f.ID, "ID52250780680800010055003000000053000000053");
    EXPECT_EQ(f.cUF, 52);
    EXPECT_EQ(f.serie, 3);
    EXPECT_EQ(f.nNFIni, 53);
    EXPECT_EQ(f.xJust, "Exemplo de inutilizacao de NFe");

    TinutNFe nada;
    EXPECT_FALSE(nada.LerXMLFromString("<consStatServ/>"));
    EXPECT_EQ(nada.ID, "");
}

namespace {

// Request and reply in one record, each with its own infInut. The reply's has neither an Id nor an
// xJust, so a test can tell which half those values were taken from.
std::string RegistroInutilizacao() {
    return std::string("<procInutNFe versao=\"3.10\" xmlns=\"") + kNS +
           "\"><inutNFe versao=\"3.10\"><infInut Id=\"ID35165871652300011965001000000010000000012\"><tpAmb>2</tpAmb>"
           "<xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>16</ano><CNPJ>58716523000119</CNPJ><mod>65</mod>"
           "<serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin><xJust>Numeracao pulada por falha</xJust>"
           "</infInut></inutNFe><retInutNFe versao=\"3.10\"><infInut><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2"
           "</verAplic><cStat>102</cStat><xMotivo>Inutilização de número homologado</xMotivo><cUF>35</cUF>"
           "<ano>16</ano><CNPJ>58716523000119</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni>"
           "<nNFFin>12</nNFFin><dhRecbto>2016-12-27T10:15:00-02:00</dhRecbto><nProt>135160000000001</nProt>"
           "</infInut></retInutNFe></procInutNFe>";
}

}  // namespace

TEST(RetInutNFe, RegistroERespostaDaInutilizacao) {
    TRetInutNFe r;
    r.Leitor().Arquivo = RegistroInutilizacao();
    ASSERT_TRUE(r.LerXml());
    // The identifier and, below, the justification come from the request half, while the status,
    // the date and the protocol number come from the reply half.
    EXPECT_EQ(r.Id, "ID35165871652300011965001000000010000000012");
    EXPECT_EQ(r.versao, "3.10");
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.cStat, 102);
    EXPECT_EQ(r.xMotivo, "Inutilização de número homologado");
    EXPECT_EQ(r.Modelo, 65);
    EXPECT_EQ(r.Serie, 1);
    EXPECT_EQ(r.nNFIni, 10);
    EXPECT_EQ(r.nNFFin, 12);
    EXPECT_EQ(r.dhRecbto, DataHora(2016, 12, 27, 10, 15, 0));
    EXPECT_EQ(r.nProt, "135160000000001");
    EXPECT_EQ(r.xJust, "Numeracao pulada por falha");

    // The record read by the request: its own fields and the reply's.
    TinutNFe i;
    ASSERT_TRUE(i.LerXMLFromString(RegistroInutilizacao()));
    EXPECT_EQ(i.ID, "ID35165871652300011965001000000010000000012");
    EXPECT_EQ(i.Versao, "3.10");
    EXPECT_EQ(i.xJust, "Numeracao pulada por falha");
    EXPECT_EQ(i.RetInutNFe().cStat, 102);
    EXPECT_EQ(i.RetInutNFe().nProt, "135160000000001");
    // The reply's version is not passed on when the record is read through the request.
    EXPECT_EQ(i.RetInutNFe().versao, "");

    // A bare reply in its SOAP envelope.
    const std::string registro = RegistroInutilizacao();
    const size_t ini = registro.find("<retInutNFe");
    TRetInutNFe s;
    // Cuts out the reply alone, up to the record's closing tag. Without the request half the
    // identifier and the justification are empty, and the read still succeeds.
    s.Leitor().Arquivo = "<soap:Body>" + registro.substr(ini, registro.find("</procInutNFe>") - ini) + "</soap:Body>";
    ASSERT_TRUE(s.LerXml());
    EXPECT_EQ(s.Id, "");
    EXPECT_EQ(s.cStat, 102);
    EXPECT_EQ(s.xJust, "");

    TRetInutNFe ruim;
    // A date that is not in the ISO form stops the read: the status before it is kept and the
    // protocol number after it is never reached.
    ruim.Leitor().Arquivo = rtl::StringReplace(registro, "2016-12-27T10:15:00", "27/12/2016 10:15", {});
    EXPECT_FALSE(ruim.LerXml());
    EXPECT_EQ(ruim.cStat, 102);
    EXPECT_EQ(ruim.nProt, "");
}

// The table fixes the order of preference. The first row gives both an IE and a CNPJ, and the IE
// alone is written. A CNPJ field holding 11 digits is written as a CPF, and punctuation is removed
// from either.
TEST(ConsCad, UmaSoIdentificacaoPorPedido) {
    struct Caso {
        const char* IE;
        const char* CNPJ;
        const char* CPF;
        const char* identificacao;
    } casos[] = {
        {"112006603110", "58716523000119", "", "<IE>112006603110</IE>"},
        {"", "58.716.523/0001-19", "", "<CNPJ>58716523000119</CNPJ>"},
        {"", "12345678909", "", "<CPF>12345678909</CPF>"},
        {"", "", "123.456.789-09", "<CPF>12345678909</CPF>"},
    };
    for (const Caso& caso : casos) {
        TConsCad c;
        c.UF = "SP";
        c.IE = caso.IE;
        c.CNPJ = caso.CNPJ;
        c.CPF = caso.CPF;
        c.Versao = "2.00";
        ASSERT_TRUE(c.GerarXML()) << c.Gerador().ListaDeAlertas().Text();
        EXPECT_EQ(c.Gerador().ArquivoFormatoXML, std::string("<ConsCad xmlns=\"") + kNS +
                                                     "\" versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF>" +
                                                     caso.identificacao + "</infCons></ConsCad>");
        ValidoNoSchema(c.Gerador().ArquivoFormatoXML, "consCad_v2.00.xsd");
    }
    TConsCad semNada;
    semNada.UF = "SP";
    // With no identification at all the request is still written and no failure is reported, so
    // the caller has to make sure that one is given.
    EXPECT_TRUE(semNada.GerarXML());
    EXPECT_NE(semNada.Gerador().ArquivoFormatoXML.find("<UF>SP</UF></infCons>"), std::string::npos);

    TConsCad errado;
    errado.UF = "SPX";
    // The last check digit is 8 where the valid number used above ends in 9; the length is right,
    // so it is the content check that has to object.
    errado.CNPJ = "58716523000118";
    EXPECT_FALSE(errado.GerarXML());
    EXPECT_TRUE(TemAlerta(errado.Gerador(), "Tamanho maior que o máximo permitido [SPX]"));
    EXPECT_TRUE(TemAlerta(errado.Gerador(), "Conteúdo inválido"));
}

namespace {

// The CNPJ of the query has 13 digits here because its leading zero is lost, as happens when a
// number is sent instead of a text. The reader has to restore it to 14.
std::string RetConsCad(const std::string& cadastros) {
    return std::string("<retConsCad versao=\"2.00\" xmlns=\"") + kNS +
           "\"><infCons><verAplic>SP-CAD_V2</verAplic><cStat>111</cStat><xMotivo>Consulta cadastro com uma "
           "ocorrência</xMotivo><UF>SP</UF><CNPJ>2536490000170</CNPJ><dhCons>2017-03-15T18:10:30-03:00</dhCons>"
           "<cUF>35</cUF>" +
           cadastros + "</infCons></retConsCad>";
}

// Two registrations that complement each other: the first has a CNPJ, an address and no closing
// date; the second has a CPF, no address and a closing date. The CPF is down to nine digits and
// has to be padded to 11.
const char* const kCadastros =
    "<infCad><IE>112006603110</IE><CNPJ>58716523000119</CNPJ><UF>SP</UF><cSit>1</cSit><indCredNFe>1</indCredNFe>"
    "<indCredCTe>4</indCredCTe><xNome>FIMATEC TEXTIL LTDA</xNome><xFant>FIMATEC</xFant>"
    "<xRegApur>NORMAL - REGIME PERIÓDICO DE APURAÇÃO</xRegApur><CNAE>1340501</CNAE><dIniAtiv>1992-05-04</dIniAtiv>"
    "<dUltSit>2005-01-01</dUltSit><ender><xLgr>RUA DOS PATRIOTAS</xLgr><nro>897</nro><xCpl>ARMAZEM 42</xCpl>"
    "<xBairro>IPIRANGA</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><CEP>4207040</CEP></ender></infCad>"
    "<infCad><IE>112006603111</IE><CPF>345678909</CPF><UF>SP</UF><cSit>0</cSit><indCredNFe>0</indCredNFe>"
    "<indCredCTe>4</indCredCTe><xNome>PRODUTOR</xNome><dIniAtiv>2001-02-03</dIniAtiv><dBaixa>2010-11-12</dBaixa>"
    "</infCad>";

}  // namespace

TEST(RetConsCad, CadastrosDaRespostaEOsZerosAEsquerda) {
    TRetConsCad r;
    r.Leitor().Arquivo = RetConsCad(kCadastros);
    // Checks the hand-made reply itself, so that the reader is tested on a text that the schema
    // accepts.
    ValidoNoSchema(r.Leitor().Arquivo, SchemaV4("retConsCad_v2.00.xsd"));
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.versao, "2.00");
    EXPECT_EQ(r.verAplic, "SP-CAD_V2");
    EXPECT_EQ(r.cStat, 111);
    EXPECT_EQ(r.UF, "SP");
    EXPECT_EQ(r.dhCons, DataHora(2017, 3, 15, 18, 10, 30));
    EXPECT_EQ(r.cUF, 35);
    // After the loop these hold the last registration's.
    EXPECT_EQ(r.CNPJ, "");
    EXPECT_EQ(r.CPF, "00345678909");
    ASSERT_EQ(r.InfCad().Count(), 2);
    const TInfCadCollectionItem& a = r.InfCad()[0];
    EXPECT_EQ(a.IE, "112006603110");
    EXPECT_EQ(a.CNPJ, "58716523000119");
    EXPECT_EQ(a.cSit, 1);
    EXPECT_EQ(a.indCredNFe, 1);
    EXPECT_EQ(a.indCredCTe, 4);
    EXPECT_EQ(a.xNome, "FIMATEC TEXTIL LTDA");
    EXPECT_EQ(a.xFant, "FIMATEC");
    EXPECT_EQ(a.xRegApur, "NORMAL - REGIME PERIÓDICO DE APURAÇÃO");
    EXPECT_EQ(a.CNAE, 1340501);
    EXPECT_EQ(a.dIniAtiv, DataHora(1992, 5, 4));
    EXPECT_EQ(a.dUltSit, DataHora(2005, 1, 1));
    // An absent date reads as 0, which here means that the registration has not been closed.
    EXPECT_EQ(a.dBaixa, 0);
    EXPECT_EQ(a.xLgr, "RUA DOS PATRIOTAS");
    EXPECT_EQ(a.nro, "897");
    EXPECT_EQ(a.xCpl, "ARMAZEM 42");
    EXPECT_EQ(a.xBairro, "IPIRANGA");
    EXPECT_EQ(a.cMun, 3550308);
    EXPECT_EQ(a.xMun, "SAO PAULO");
    // The postal code is held as a number, so its leading zero is not restored as it is for CNPJ
    // and CPF.
    EXPECT_EQ(a.CEP, 4207040);
    const TInfCadCollectionItem& b = r.InfCad()[1];
    EXPECT_EQ(b.CPF, "00345678909");
    EXPECT_EQ(b.CNPJ, "");
    EXPECT_EQ(b.dBaixa, DataHora(2010, 11, 12));
    // Nothing of the first registration's address carries over to the second.
    EXPECT_EQ(b.xLgr, "");
}

TEST(RetConsCad, SemCadastroHaUmItemVazioESemInfConsNada) {
    TRetConsCad r;
    r.Leitor().Arquivo = RetConsCad("");
    ASSERT_TRUE(r.LerXML());
    // With no registration to overwrite it, the CNPJ of the query remains, padded from
    // 2536490000170 to 14 digits.
    EXPECT_EQ(r.CNPJ, "02536490000170");
    // One blank item is added even when the reply has no infCad, so a count of 1 does not prove
    // that a registration was found; its IE has to be looked at too.
    ASSERT_EQ(r.InfCad().Count(), 1);
    EXPECT_EQ(r.InfCad()[0].IE, "");
    EXPECT_EQ(r.InfCad()[0].cSit, 0);

    TRetConsCad vazio;
    vazio.Leitor().Arquivo = "<retConsCad versao=\"2.00\"/>";
    // Without infCons the read fails and no blank item is added, but the version has already been
    // taken from the root.
    EXPECT_FALSE(vazio.LerXML());
    EXPECT_EQ(vazio.versao, "2.00");
    EXPECT_EQ(vazio.InfCad().Count(), 0);

    TRetConsCad ruim;
    // Month 13 in the first registration. The item was added and its name read before the date
    // failed, so it stays in the list half filled, and the second registration is never reached.
    ruim.Leitor().Arquivo = RetConsCad(rtl::StringReplace(kCadastros, "1992-05-04", "1992-13-04", {}));
    EXPECT_FALSE(ruim.LerXML());
    EXPECT_EQ(ruim.cStat, 111);
    ASSERT_EQ(ruim.InfCad().Count(), 1);
    EXPECT_EQ(ruim.InfCad()[0].xNome, "FIMATEC TEXTIL LTDA");
}
