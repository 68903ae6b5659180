// The messages of the recipient consult, the download by key, the DF-e distribution and the
// CSC administration: what the requests write (checked against the official schemas where
// there is one) and what the readers take from replies, compressed content included.
#include <gtest/gtest.h>

#include "MensagensTestSupport.h"
#include "tests/nfe/DistribuicaoTestSupport.h"

#include "nfe/messages/pcnAdmCSCNFCe.h"
#include "nfe/messages/pcnConsNFeDest.h"
#include "nfe/messages/pcnDistDFeInt.h"
#include "nfe/messages/pcnDownloadNFe.h"
#include "nfe/messages/pcnRetAdmCSCNFCe.h"
#include "nfe/messages/pcnRetConsNFeDest.h"
#include "nfe/messages/pcnRetDistDFeInt.h"
#include "nfe/messages/pcnRetDownloadNFe.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/TempDir.h"

using namespace nfe;
using namespace dfe;
using namespace nfetest;

namespace {

// ComDigito appends the check digit to these 43 digits, so the key has 44 characters and
// kChave[43] below is that last digit. The strings built from the key further down depend on this
// definition coming first, because statics of one file are initialised in the order they are
// written.
const std::string kChave = ComDigito("3526121122233300018155001000000123100000001");
// the same key with another check digit
const std::string kChaveErrada = kChave.substr(0, 43) + static_cast<char>('0' + (kChave[43] - '0' + 1) % 10);

bool Contem(const std::string& s, const std::string& sub) { return s.find(sub) != std::string::npos; }

// Joins the alerts of a generator into one text, both to search for a wording and to explain a
// failed expectation. GerarXML reports rule violations through this list and its false result, and
// the XML is still there to inspect afterwards.
std::string Alertas(TGerador& g) { return g.ListaDeAlertas().Text(); }

}  // namespace

// ---- recipient consult ----

TEST(ConsNFeDest, WritesTheRequestAndAnEmptyLastNSUAsZero) {
    TConsNFeDest c;
    c.tpAmb = taHomologacao;
    // Given with its mask on purpose: 58.716.523/0001-19 has to reach the XML as the bare
    // 58716523000119.
    c.CNPJ = "58.716.523/0001-19";
    c.indNFe = inSemManifestacaoSemCiencia;
    c.indEmi = ieRaizCNPJDiferente;
    c.Versao = "1.01";
    EXPECT_TRUE(c.GerarXML()) << Alertas(c.Gerador());
    const std::string& xml = c.Gerador().ArquivoFormatoXML;
    // The whole text is compared, so the order of the elements counts as well as their values.
    // ultNSU was not assigned and must come out as 0 instead of as an empty or missing element.
    EXPECT_EQ(std::string("<consNFeDest xmlns=\"") + kNS +
                  "\" versao=\"1.01\"><tpAmb>2</tpAmb><xServ>CONSULTAR NFE DEST</xServ><CNPJ>58716523000119</CNPJ>"
                  "<indNFe>2</indNFe><indEmi>1</indEmi><ultNSU>0</ultNSU></consNFeDest>",
              xml);
    ValidoNoSchema(xml, SchemaV4("consNFeDest_v1.01.xsd"));
    EXPECT_TRUE(rtl::EndsText("-con-nfe-dest.xml", c.ObterNomeArquivo()));
    // The suffix takes 17 of the 31 characters, which leaves 14 for the part in front of it.
    EXPECT_EQ(31u, c.ObterNomeArquivo().size());

    // Still 14 digits, but the final pair is 00 where this number needs 19. The same object is
    // generated again and must report the value through false and an alert, not through an
    // exception.
    c.CNPJ = "58716523000100";
    EXPECT_FALSE(c.GerarXML());
    EXPECT_TRUE(Contem(Alertas(c.Gerador()), "Conteúdo inválido")) << Alertas(c.Gerador());
}

// Three replies go through the reader: one without documents, one with a summary and a correction
// letter, and one with a foreign root element. LerXml answers whether the root was recognised, so
// a reply that found nothing still reads as true.
TEST(RetConsNFeDest, ReadsTheSummariesAndAlwaysHoldsOneItem) {
    TRetConsNFeDest vazio;
    vazio.Leitor().Arquivo = "<retConsNFeDest versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>AN</verAplic><cStat>137"
                             "</cStat><xMotivo>Nenhum documento</xMotivo><dhResp>2026-12-10T10:00:00-03:00</dhResp>"
                             "<indCont>0</indCont><ultNSU>0</ultNSU></retConsNFeDest>";
    ASSERT_TRUE(vazio.LerXml());
    EXPECT_EQ(137, vazio.cStat);
    // The reply has no ret element, yet the list holds one blank item. Count therefore cannot tell
    // an empty answer from one document; callers have to look at cStat or at the key of the item.
    ASSERT_EQ(1, vazio.ret().Count());
    EXPECT_TRUE(vazio.ret()[0].resNFe.chNFe.empty());
    EXPECT_TRUE(vazio.ret()[0].resCCe.chNFe.empty());

    TRetConsNFeDest r;
    // Each ret element carries one kind of summary, here resNFe in the first and resCCe in the
    // second. The first one also has an empty CNPJ next to a filled CPF.
    r.Leitor().Arquivo =
        "<retConsNFeDest versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>AN</verAplic><cStat>138</cStat><xMotivo>Ok"
        "</xMotivo><dhResp>2026-12-10T10:00:00-03:00</dhResp><indCont>1</indCont><ultNSU>120</ultNSU>"
        "<ret><resNFe NSU=\"119\"><chNFe>" + kChave + "</chNFe><CNPJ></CNPJ><CPF>12345678909</CPF><xNome>JOSE"
        "</xNome><IE>ISENTO</IE><dEmi>2026-12-09</dEmi><tpNF>1</tpNF><vNF>99.90</vNF><digVal>abc=</digVal>"
        "<dhRecbto>2026-12-09T11:00:00-03:00</dhRecbto><cSitNFe>3</cSitNFe><cSitConf>4</cSitConf></resNFe></ret>"
        "<ret><resCCe NSU=\"120\"><chNFe>" + kChave + "</chNFe><dhEvento>2026-12-10T09:00:00-03:00</dhEvento>"
        "<tpEvento>110110</tpEvento><nSeqEvento>2</nSeqEvento><descEvento>Carta de Correcao</descEvento>"
        "<xCorrecao>Placa do veiculo</xCorrecao><tpNF>0</tpNF><dhRecbto>2026-12-10T09:00:02-03:00</dhRecbto>"
        "</resCCe></ret></retConsNFeDest>";
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(icPossuiMaisDocumentos, r.indCont);
    EXPECT_EQ("120", r.ultNSU);
    ASSERT_EQ(2, r.ret().Count());
    const TresNFe& n = r.ret()[0].resNFe;
    EXPECT_EQ("119", n.NSU);
    // The two possible identifications share one field. With CNPJ present but empty, the value has
    // to come from the CPF element.
    EXPECT_EQ("12345678909", n.CNPJCPF);
    EXPECT_EQ(rtl::EncodeDate(2026, 12, 9), n.dEmi);
    EXPECT_DOUBLE_EQ(99.90, n.vNF);
    // The codes of the reply become enumeration values: cSitNFe 3 reads as snCancelado and
    // cSitConf 4 as smdCiencia.
    EXPECT_EQ(snCancelado, n.cSitNFe);
    EXPECT_EQ(smdCiencia, n.cSitConf);
    // An item holds the three summaries side by side and fills the one found in its ret element.
    // An empty chNFe is how a reader recognises that a summary was not sent.
    const TRetCollectionItem& cce = r.ret()[1];
    EXPECT_TRUE(cce.resNFe.chNFe.empty());
    EXPECT_TRUE(cce.resCanc.chNFe.empty());
    EXPECT_EQ(teCCe, cce.resCCe.tpEvento);
    EXPECT_EQ(2, cce.resCCe.nSeqEvento);
    EXPECT_EQ("Placa do veiculo", cce.resCCe.xCorrecao);
    // The 0 is a real value here, for tnEntrada, and has to be kept apart from the 1 of the first
    // document.
    EXPECT_EQ(tnEntrada, cce.resCCe.tpNF);

    // A well-formed document with another root element is no reply to this consult, and the reader
    // says so with false.
    TRetConsNFeDest sem;
    sem.Leitor().Arquivo = "<retConsSitNFe/>";
    EXPECT_FALSE(sem.LerXml());
}

// ---- download ----

TEST(DownloadNFe, WritesEveryKeyAndWarnsAboutTheirNumber) {
    TDownloadNFe d;
    d.CNPJ = "58716523000119";
    d.Versao = "1.00";
    // Add returns the new item, so the key is set directly on the entry that the list keeps.
    d.Chaves().Add().chNFe = kChave;
    EXPECT_TRUE(d.GerarXML()) << Alertas(d.Gerador());
    ValidoNoSchema(d.Gerador().ArquivoFormatoXML, SchemaV4("downloadNFe_v1.00.xsd"));
    // With a single key the chNFe element directly follows the CNPJ and closes the message, which
    // fixes the order the schema asks for.
    EXPECT_TRUE(Contem(d.Gerador().ArquivoFormatoXML, "<xServ>DOWNLOAD NFE</xServ><CNPJ>58716523000119</CNPJ><chNFe>" +
                                                          kChave + "</chNFe></downloadNFe>"));

    // Ten more on top of the first make 11 keys, one above the maximum of 10.
    for (int i = 1; i < 11; ++i) d.Chaves().Add().chNFe = kChave;
    EXPECT_FALSE(d.GerarXML());
    // Counts the keys in the text by searching again from one character after the last hit.
    // Finding all 11 shows that going over the limit raises an alert without cutting the list.
    int chaves = 0;
    for (size_t p = d.Gerador().ArquivoFormatoXML.find("<chNFe>"); p != std::string::npos;
         p = d.Gerador().ArquivoFormatoXML.find("<chNFe>", p + 1))
        ++chaves;
    EXPECT_EQ(11, chaves);
    EXPECT_TRUE(Contem(Alertas(d.Gerador()), "Número de ocorrências maior que o máximo permitido - Máximo 10"));

    // The other end of the range: with no key left, the minimum of 1 is missed and the message has
    // no chNFe at all.
    d.Chaves().Clear();
    EXPECT_FALSE(d.GerarXML());
    EXPECT_FALSE(Contem(d.Gerador().ArquivoFormatoXML, "<chNFe>"));
    EXPECT_TRUE(Contem(Alertas(d.Gerador()), "Número de ocorrências menor que o mínimo permitido - Mínimo 1"));
}

namespace {

// A small invoice with what the download reader is tested on: the key in the Id and a dhEmi with
// time and offset. It has no XML declaration, so a test that wants one puts it in front.
const std::string kNFe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"3.10\" Id=\"NFe" +
                         kChave + "\"><ide><dhEmi>2026-12-10T10:20:30-03:00</dhEmi></ide></infNFe></NFe>";
// The protocol that goes with the invoice. It has no namespace of its own, because it is meant to
// sit inside an nfeProc root that declares one.
const std::string kProt = "<protNFe versao=\"3.10\"><infProt><chNFe>" + kChave +
                          "</chNFe><cStat>100</cStat></infProt></protNFe>";

// Wraps the given retNFe elements in a complete reply. The status 139 belongs to the whole
// request; each element inside brings its own status.
std::string RetDownload(const std::string& itens) {
    return "<retDownloadNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>"
           "AN</verAplic><cStat>139</cStat><xMotivo>Pedido de Download processado</xMotivo><dhResp>"
           "2026-12-12T10:00:00-03:00</dhResp>" + itens + "</retDownloadNFe>";
}

// One answered key, which is kChave in each call. The default 140 goes with the items that carry a
// document; the tests pass 632 together with empty content for a document that is not available.
std::string RetNFe(const std::string& conteudo, int cStat = 140) {
    return "<retNFe><chNFe>" + kChave + "</chNFe><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>Download"
           "</xMotivo>" + conteudo + "</retNFe>";
}

}  // namespace

// The same invoice arrives in the forms the reply allows, and in each of them procNFe must end up
// as one nfeProc document without XML declaration. The reader unpacks the content, removes the
// declaration and, where invoice and protocol come apart, joins them under a new root.
TEST(RetDownloadNFe, UnpacksTheDocumentInOnePieceOrApartAndTakesAnUnavailableOne) {
    const std::string proc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"3.10\" xmlns=\"" +
                             std::string(kNS) + "\">" + kNFe + kProt + "</nfeProc>";
    TRetDownloadNFe r;
    // Three items in one reply: the complete document, the invoice and protocol packed separately,
    // and a key without content. The protocol of the second has a declaration of its own, which
    // would be illegal in the middle of the joined document.
    r.Leitor().Arquivo = RetDownload(RetNFe("<procNFeZip>" + Zip(proc) + "</procNFeZip>") +
                                     RetNFe("<procNFeGrupoZip><NFeZip>" + Zip(kNFe) + "</NFeZip><protNFeZip>" +
                                            Zip("<?xml version=\"1.0\"?>" + kProt) + "</protNFeZip></procNFeGrupoZip>") +
                                     RetNFe("", 632));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(139, r.cStat);
    ASSERT_EQ(3, r.retNFe().Count());
    const TRetNFeCollectionItem& um = r.retNFe()[0];
    // NFeZip keeps the unpacked text as it came, declaration included.
    EXPECT_EQ(proc, um.NFeZip);
    // The declaration is 38 characters long, so substr(38) starts at the nfeProc tag.
    EXPECT_EQ(proc.substr(38), um.procNFe);
    EXPECT_TRUE(um.ProtNFeZip.empty());
    // The time is taken as written, 10:20:30; the offset of -03:00 is not applied to it.
    EXPECT_EQ(rtl::EncodeDateTime(2026, 12, 10, 10, 20, 30, 0), um.dhEmi);
    const TRetNFeCollectionItem& grupo = r.retNFe()[1];
    // The reader has to build this root itself, since neither part contained it. The text must
    // equal the document sent in one piece, apart from the declaration.
    EXPECT_EQ("<nfeProc versao=\"3.10\" xmlns=\"" + std::string(kNS) + "\">" + kNFe + kProt + "</nfeProc>",
              grupo.procNFe);
    // An item without content is a normal outcome: the reading still returns true, and the caller
    // sees from cStat and the empty procNFe that there is nothing to save.
    const TRetNFeCollectionItem& fora = r.retNFe()[2];
    EXPECT_EQ(632, fora.cStat);
    EXPECT_EQ(kChave, fora.chNFe);
    EXPECT_TRUE(fora.procNFe.empty());

    // The document may also come as plain XML inside procNFe. Its declaration then stands in the
    // middle of the reply and has to be dropped in the same way.
    TRetDownloadNFe plano;
    plano.Leitor().Arquivo = RetDownload(RetNFe("<procNFe schema=\"procNFe_v3.10.xsd\">" + proc + "</procNFe>"));
    ASSERT_TRUE(plano.LerXml());
    EXPECT_EQ(proc.substr(38), plano.retNFe()[0].procNFe);

    // Reading from a file must give the same items as reading from memory, so the first reply is
    // written out and read back.
    testsupport::TempDir tmp;
    TRetDownloadNFe arquivo;
    EXPECT_TRUE(arquivo.LerXMLFromFile(tmp.Write("ret.xml", r.Leitor().Arquivo)));
    EXPECT_EQ(3, arquivo.retNFe().Count());
}

// Each case puts a good item before a bad one. The reader must return false without raising, and
// keep both the good document and the item it was working on.
TEST(RetDownloadNFe, DamagedContentEndsTheReadingWithFalse) {
    std::string danificado = crypto::GzipCompress(kNFe);
    // Changes some bits of one byte in the middle of the compressed data. The Base64 made from it
    // afterwards is still correct, so the failure has to come from the gzip step.
    danificado[danificado.size() / 2] ^= 0x55;
    // 17 MiB of spaces pack into very little but unpack beyond the default limit. A complete dhEmi
    // is included so that the size is the one reason for the refusal.
    const std::string grande = "<NFe><dhEmi>2026-12-10T10:20:30</dhEmi>" + std::string(17 * 1024 * 1024, ' ') + "</NFe>";
    // One case for each step of the reading: Base64, gzip, size limit and emission date. The
    // truncated case cuts at 40 characters, a multiple of 4, so the Base64 stays whole and gzip
    // meets the early end. The last two show that a document without dhEmi, or with a date of just
    // 10 characters in it, also ends the reading.
    const struct {
        const char* caso;
        std::string conteudo;
    } casos[] = {
        {"Base64 com caracteres de fora", "<procNFeZip>H4sI*AAA$$</procNFeZip>"},
        {"gzip danificado", "<procNFeZip>" + crypto::Base64Encode(danificado) + "</procNFeZip>"},
        {"gzip truncado", "<procNFeZip>" + Zip(kNFe).substr(0, 40) + "</procNFeZip>"},
        {"acima do limite", "<procNFeZip>" + Zip(grande) + "</procNFeZip>"},
        {"sem dhEmi", "<procNFeZip>" + Zip("<NFe><dEmi>2010-01-01</dEmi></NFe>") + "</procNFeZip>"},
        {"dhEmi curto", "<procNFeZip>" + Zip("<NFe><dhEmi>2010-01-01</dhEmi></NFe>") + "</procNFeZip>"},
    };
    for (const auto& c : casos) {
        TRetDownloadNFe r;
        r.Leitor().Arquivo = RetDownload(RetNFe("<procNFeZip>" + Zip("<NFe>" + kNFe.substr(5)) + "</procNFeZip>") +
                                         RetNFe(c.conteudo));
        // False is the whole report here. The distribution reader further down raises an exception
        // for the same kind of damage, so callers of the two have to be written differently.
        EXPECT_FALSE(r.LerXml()) << c.caso;
        EXPECT_EQ(2, r.retNFe().Count()) << c.caso;  // what was read stays
        EXPECT_FALSE(r.retNFe()[0].procNFe.empty()) << c.caso;
    }
}

// ---- distribution ----

TEST(DistDFeInt, ChoosesOneGroupAndPadsTheNSU) {
    // The request holds one group, chosen in this order: NSU if given, then the key, then ultNSU,
    // which is also used when all three are empty. Numbers are padded to 15 digits, so 987 becomes
    // 000000000000987. 3000000000 is above 2147483647, the largest signed 32-bit value, and would
    // be lost in a narrower integer. A bad value does not fall through to the next group: "12a" is
    // written as zeros and reported, and a key with a wrong digit still produces consChNFe.
    const struct {
        const char* caso;
        std::string ultNSU, NSU, chNFe;
        // Zero stands for not given and leaves the cUFAutor element out.
        int cUFAutor;
        const char* esperado;
        bool valido;
    } casos[] = {
        {"NSU vence a chave", "5", "987", kChave, 0, "<consNSU><NSU>000000000000987</NSU></consNSU>", true},
        {"chave", "5", "", kChave, 0, "<consChNFe><chNFe>", true},
        {"ultNSU vazio", "", "", "", 35, "<cUFAutor>35</cUFAutor><CNPJ>58716523000119</CNPJ><distNSU><ultNSU>000000000000000</ultNSU>", true},
        {"acima de 32 bits", "3000000000", "", "", 0, "<distNSU><ultNSU>000003000000000</ultNSU></distNSU>", true},
        {"15 digitos", "999999999999999", "", "", 0, "<ultNSU>999999999999999</ultNSU>", true},
        {"NSU que nao e numero", "", "12a", "", 0, "<NSU>000000000000000</NSU>", false},
        {"chave com digito errado", "", "", kChaveErrada, 0, "<consChNFe>", false},
    };
    for (const auto& c : casos) {
        // A new request for each case, so that no field or alert of the case before has an
        // influence.
        TDistDFeInt d;
        d.Versao = "1.01";
        d.CNPJCPF = "58716523000119";
        d.cUFAutor = c.cUFAutor;
        d.ultNSU = c.ultNSU;
        d.NSU = c.NSU;
        d.chNFe = c.chNFe;
        EXPECT_EQ(c.valido, d.GerarXML()) << c.caso << ": " << Alertas(d.Gerador());
        const std::string& xml = d.Gerador().ArquivoFormatoXML;
        EXPECT_TRUE(Contem(xml, c.esperado)) << c.caso << ": " << xml;
        EXPECT_EQ(c.cUFAutor != 0, Contem(xml, "cUFAutor")) << c.caso;
        // This message brings its nfeDadosMsg wrapper with it, unlike the other requests tested
        // here, which begin with their own root.
        EXPECT_TRUE(rtl::StartsText("<nfeDadosMsg><distDFeInt xmlns=", xml)) << c.caso;
        EXPECT_TRUE(rtl::EndsText("</distDFeInt></nfeDadosMsg>", xml)) << c.caso;
        // The schema describes distDFeInt alone, so the wrapper is cut off: 13 characters for the
        // opening tag and 14 for the closing one. Cases that were meant to fail are not put to the
        // schema.
        if (c.valido)
            ValidoNoSchema(xml.substr(13, xml.size() - 13 - 14), SchemaV4("distDFeInt_v1.01.xsd"));
    }
    TDistDFeInt cpf;
    cpf.Versao = "1.01";
    // The element follows from the kind of number: 11 digits once the mask is removed give CPF,
    // where 14 gave CNPJ.
    cpf.CNPJCPF = "123.456.789-09";
    EXPECT_TRUE(cpf.GerarXML());
    EXPECT_TRUE(Contem(cpf.Gerador().ArquivoFormatoXML, "<CPF>12345678909</CPF>"));
    TDistDFeInt chave;
    chave.chNFe = kChaveErrada;
    // The result is not checked because other fields are unset too; what matters is that the alert
    // about the key is in the list.
    chave.GerarXML();
    EXPECT_TRUE(Contem(Alertas(chave.Gerador()), "Chave de NFe inválida"));
}

namespace {

// The counters are fixed at 3 and 9 whatever documents are passed in, so a test can tell that the
// reader takes them from the reply and does not derive them from the list.
std::string RetDist(const std::string& docs) {
    return "<retDistDFeInt versao=\"1.01\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><verAplic>"
           "AN</verAplic><cStat>138</cStat><xMotivo>Documento localizado</xMotivo><dhResp>2026-12-12T10:00:00-03:00"
           "</dhResp><ultNSU>000000000000003</ultNSU><maxNSU>000000000000009</maxNSU><loteDistDFeInt>" + docs +
           "</loteDistDFeInt></retDistDFeInt>";
}

// The NSU is written without padding and the content must already be packed by the caller, which
// lets a test pass damaged content.
std::string Doc(int nsu, const std::string& schema, const std::string& conteudo) {
    return "<docZip NSU=\"" + std::to_string(nsu) + "\" schema=\"" + schema + "\">" + conteudo + "</docZip>";
}

}  // namespace

// The schema attribute decides how an unpacked document is read: as an invoice summary, an event
// summary, a complete event or a complete invoice. Each entry fills its own group and leaves the
// others blank.
TEST(RetDistDFeInt, UnpacksSummariesEventsAndFullDocuments) {
    // An invoice of the older layout: it has dEmi, a date without time, in place of dhEmi, and its
    // protocol reports status 101.
    const std::string nfe200 = "<nfeProc versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe "
                               "versao=\"2.00\" Id=\"NFe" + kChave + "\"><ide><dEmi>2013-05-06</dEmi><tpNF>0</tpNF>"
                               "</ide><emit><CNPJ>11222333000181</CNPJ><xNome>ANTIGA</xNome><IE>1</IE></emit><total>"
                               "<ICMSTot><vNF>10.50</vNF></ICMSTot></total></infNFe></NFe><protNFe><infProt><digVal>"
                               "x=</digVal><nProt>1</nProt><cStat>101</cStat></infProt></protNFe></nfeProc>";
    TRetDistDFeInt r;
    r.Leitor().Arquivo = RetDist(Doc(1, "resNFe_v1.01.xsd", Zip(ResNFe(kChave))) +
                                 Doc(2, "resEvento_v1.01.xsd", Zip(ResEvento(kChave))) +
                                 Doc(3, "procEventoNFe_v1.00.xsd", Zip(ProcEventoNFe(kChave))) +
                                 Doc(4, "procNFe_v2.00.xsd", Zip(nfe200)));
    ASSERT_TRUE(r.LerXml());
    // The counters stay text with their zeros, ready to be handed back as the ultNSU of the next
    // request.
    EXPECT_EQ("000000000000003", r.ultNSU);
    EXPECT_EQ("000000000000009", r.maxNSU);
    ASSERT_EQ(4, r.docZip().Count());
    const auto& res = r.docZip()[0];
    EXPECT_EQ(schresNFe, res.schema);
    // The NSU of a document is kept as the attribute gives it, without padding.
    EXPECT_EQ("1", res.NSU);
    // InfZip is the unpacked text as received; XML is the same text with a declaration in front,
    // the form that suits a file.
    EXPECT_EQ(ResNFe(kChave), res.InfZip);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + ResNFe(kChave), res.XML);
    EXPECT_EQ(kChave, res.resNFe.chNFe);
    // Raw is the amount as an integer with four implied decimals: the 10.50 of the old invoice
    // below reads as 105000, and by the same scale 15005500 is 1500.55.
    EXPECT_EQ(15005500, res.resNFe.vNF.Raw());
    EXPECT_EQ(rtl::EncodeDateTime(2026, 12, 10, 10, 20, 30, 0), res.resNFe.dhEmi);

    const auto& ev = r.docZip()[1];
    EXPECT_EQ(schresEvento, ev.schema);
    EXPECT_EQ(teCancelamento, ev.resEvento.tpEvento);
    EXPECT_EQ(1, ev.resEvento.nSeqEvento);
    EXPECT_EQ(35, ev.resEvento.cOrgao);
    // The event summary repeats the key, but in its own group. The groups of the invoice and of
    // the complete event must not pick anything up from it.
    EXPECT_TRUE(ev.resNFe.chNFe.empty());
    EXPECT_TRUE(ev.procEvento.Id.empty());

    const auto& proc = r.docZip()[2];
    EXPECT_EQ(schprocEventoNFe, proc.schema);
    // The Id is made of the letters ID, the event type 110111, the 44 digits of the key and the
    // sequence 01.
    EXPECT_EQ("ID110111" + kChave + "01", proc.procEvento.Id);
    EXPECT_EQ("Cliente desistiu da compra", proc.procEvento.detEvento.xJust);
    EXPECT_EQ("1.00", proc.procEvento.detEvento.versao);
    EXPECT_EQ(135, proc.procEvento.RetinfEvento.cStat);
    // The registration answer inside the event has an Id of its own, which must not be mixed up
    // with the Id of the event.
    EXPECT_EQ("ID135260000000003", proc.procEvento.RetinfEvento.Id);
    EXPECT_EQ("58716523000119", proc.procEvento.RetinfEvento.CNPJDest);

    // A complete invoice fills the summary group as well, so a caller finds key, name, date and
    // value in resNFe whether the summary or the whole document came.
    const auto& antiga = r.docZip()[3];
    EXPECT_EQ(schprocNFe, antiga.schema);
    EXPECT_EQ(kChave, antiga.resNFe.chNFe);
    // With dEmi as the source, dhEmi holds the day at midnight.
    EXPECT_EQ(rtl::EncodeDate(2013, 5, 6), antiga.resNFe.dhEmi);
    EXPECT_EQ("ANTIGA", antiga.resNFe.xNome);
    // There is no cSitNFe element in a complete invoice; the situation comes from status 101 of
    // its protocol.
    EXPECT_EQ(snCancelado, antiga.resNFe.cSitNFe);
    EXPECT_EQ(105000, antiga.resNFe.vNF.Raw());

    // An empty lot is a valid reply and leaves the list at zero items, in contrast to the
    // recipient consult, whose list holds one blank item.
    TRetDistDFeInt vazio;
    vazio.Leitor().Arquivo = RetDist("");
    EXPECT_TRUE(vazio.LerXml());
    EXPECT_EQ(0, vazio.docZip().Count());
    TRetDistDFeInt sem;
    sem.Leitor().Arquivo = "<retConsSitNFe/>";
    EXPECT_FALSE(sem.LerXml());
}

// Damage ends this reading with an exception that names the step that failed, where the download
// reader returns false. What was read before stays in the object.
TEST(RetDistDFeInt, DamagedContentRaisesAndKeepsWhatWasRead) {
    std::string danificado = crypto::GzipCompress(ResNFe(kChave));
    danificado[danificado.size() / 2] ^= 0x55;
    // The three cases fail one step later each time: at the Base64 characters, at the gzip data,
    // and at the size of the unpacked text. The last field is the part of the message that tells
    // them apart.
    const struct {
        const char* caso;
        std::string conteudo;
        const char* mensagem;
    } casos[] = {
        {"Base64", "H4sI%%%%", "Base64"},
        {"gzip", crypto::Base64Encode(danificado), "gzip"},
        {"limite", Zip("<resNFe>" + std::string(17 * 1024 * 1024, 'a') + "</resNFe>"), "limite"},
    };
    for (const auto& c : casos) {
        TRetDistDFeInt r;
        r.Leitor().Arquivo = RetDist(Doc(1, "resNFe_v1.01.xsd", Zip(ResNFe(kChave))) + Doc(2, "resNFe_v1.01.xsd", c.conteudo));
        // Reaching the line after LerXml means nothing was raised, which is recorded as a failure
        // of that case while the loop goes on.
        try {
            r.LerXml();
            ADD_FAILURE() << c.caso << ": nenhuma exceção";
        } catch (const rtl::Exception& e) {
            EXPECT_TRUE(Contem(e.Message(), c.mensagem)) << c.caso << ": " << e.Message();
        }
        // The second entry was already in the list when its content failed, so the count is 2 and
        // a caller that catches the exception must not assume that the last entry is filled.
        ASSERT_EQ(2, r.docZip().Count()) << c.caso;
        EXPECT_EQ(kChave, r.docZip()[0].resNFe.chNFe) << c.caso;
    }
}

// ---- CSC ----

TEST(AdmCSCNFCe, WritesTheCodeOnlyForARevocation) {
    // The identifier and the code are set for all three operations, so leaving them out for a
    // query or a new code has to be the choice of the writer.
    TAdmCSCNFCe a;
    a.Versao = "1.00";
    a.raizCNPJ = "58716523";
    a.idCsc = 2;
    a.codigoCsc = "ABCDEF0123456789";
    for (TpcnIndOperacao op : {ioConsultaCSC, ioNovoCSC}) {
        a.indOP = op;
        EXPECT_TRUE(a.GerarXML());
        // The exact text proves that no dadosCsc group was written. tpAmb is 2 although this test
        // did not set it, so that is the value the object starts with.
        EXPECT_EQ(std::string("<admCscNFCe xmlns=\"") + kNS + "\" versao=\"1.00\"><tpAmb>2</tpAmb><indOp>" +
                      (op == ioConsultaCSC ? "1" : "2") + "</indOp><raizCNPJ>58716523</raizCNPJ></admCscNFCe>",
                  a.Gerador().ArquivoFormatoXML);
    }
    // For a revocation the pair is required, and the number 2 is padded to the six digits 000002.
    a.indOP = ioRevogaCSC;
    EXPECT_TRUE(a.GerarXML());
    EXPECT_TRUE(Contem(a.Gerador().ArquivoFormatoXML,
                       "<indOp>3</indOp><raizCNPJ>58716523</raizCNPJ><dadosCsc><idCsc>000002</idCsc><codigoCsc>"
                       "ABCDEF0123456789</codigoCsc></dadosCsc></admCscNFCe>"));
    // Seven digits where a root has eight, and a code of five characters. Each gives one alert,
    // two in all, and the message is still written to its closing tag.
    a.raizCNPJ = "5871652";
    a.codigoCsc = "CURTO";
    EXPECT_FALSE(a.GerarXML());
    EXPECT_TRUE(rtl::EndsText("</admCscNFCe>", a.Gerador().ArquivoFormatoXML));
    EXPECT_EQ(2, a.Gerador().ListaDeAlertas().Count()) << Alertas(a.Gerador());
}

TEST(RetAdmCSCNFCe, ReadsTheCodesInOrderAndAlwaysHoldsOne) {
    TRetAdmCSCNFCe r;
    r.Leitor().Arquivo = "<retAdmCscNFCe versao=\"1.00\"><tpAmb>2</tpAmb><indOp>1</indOp><cStat>150</cStat><xMotivo>"
                         "Ok</xMotivo><dadosCsc><idCsc>000001</idCsc><codigoCsc>AAAA</codigoCsc></dadosCsc><dadosCsc>"
                         "<idCsc>000002</idCsc><codigoCsc>BBBB</codigoCsc></dadosCsc></retAdmCscNFCe>";
    // The list follows the order of the dadosCsc elements. The identifier is read as a number, so
    // 000001 becomes 1.
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(2, r.dadosCsc().Count());
    EXPECT_EQ(1, r.dadosCsc()[0].idCsc);
    EXPECT_EQ("BBBB", r.dadosCsc()[1].codigoCsc);

    // A refusal without codes still reads as true and leaves one blank item with identifier 0. The
    // unknown operation 9 falls back to ioConsultaCSC, the same value that a 1 gives, so indOP
    // alone does not show what the reply said.
    TRetAdmCSCNFCe nenhum;
    nenhum.Leitor().Arquivo = "<retAdmCscNFCe versao=\"1.00\"><indOp>9</indOp><cStat>464</cStat></retAdmCscNFCe>";
    ASSERT_TRUE(nenhum.LerXml());
    EXPECT_EQ(ioConsultaCSC, nenhum.indOP);
    ASSERT_EQ(1, nenhum.dadosCsc().Count());
    EXPECT_EQ(0, nenhum.dadosCsc()[0].idCsc);
    // With no text assigned there is no root element to find, and the reading returns false.
    TRetAdmCSCNFCe sem;
    EXPECT_FALSE(sem.LerXml());
}

// ---- the strict Base64 and the capped gzip ----

TEST(Gzip, RoundTripsAndRefusesDamage) {
    const std::string texto = "Posto Água Boa — NF-e";
    EXPECT_EQ(texto, crypto::GzipDecompress(crypto::GzipCompress(texto)));
    // A line break at the end is the one leniency tested for the strict decoder.
    EXPECT_EQ(texto, crypto::GzipDecompress(crypto::Base64DecodeStrict(Zip(texto) + "\r\n")));
    // A single byte after the end of the gzip data is an error and is not silently ignored.
    EXPECT_THROW(crypto::GzipDecompress(crypto::GzipCompress(texto) + "x"), rtl::Exception);
    // The second argument caps the unpacked size and is inclusive: 2000 bytes against a cap of
    // 1000 raise, while exactly 1000 bytes pass in the next line.
    EXPECT_THROW(crypto::GzipDecompress(crypto::GzipCompress(std::string(2000, 'a')), 1000), rtl::Exception);
    EXPECT_EQ(std::string(1000, 'a'), crypto::GzipDecompress(crypto::GzipCompress(std::string(1000, 'a')), 1000));
    // In order: a character outside the alphabet, missing padding, data after padding, a group
    // with a single symbol, whose 6 bits cannot make a byte, and the two symbols of the URL
    // variant of Base64.
    for (const char* ruim : {"QUJD*", "QUJ", "QQ==QQ==", "Q===", "QUJD-_"}) EXPECT_THROW(crypto::Base64DecodeStrict(ruim), rtl::Exception) << ruim;
    EXPECT_EQ("AB", crypto::Base64DecodeStrict("QUI="));
}
