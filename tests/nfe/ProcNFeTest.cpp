// The authorised-document envelope: from texts, from the protocol values and from reply files.
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"
#include "dfe/pcnAuxiliar.h"
#include "nfe/model/pcnProcNFe.h"
#include "platform/rtl/SysUtils.h"

using namespace nfe;
using namespace dfe;

namespace {

// The tests expect this key back from the Id attribute, where it follows the letters NFe. Its
// first two digits, 35, are the state.
const char* const kChave = "35170358716523000119550010000000301000000300";

// The smallest document the envelope needs: an infNFe with its Id and an empty ide, with no
// Signature element. The XML declaration is there on purpose, because GerarXML has to drop it when
// it nests the document.
std::string DocumentoAssinado() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"") + NAME_SPACE +
           "\"><infNFe versao=\"3.10\" Id=\"NFe" + kChave + "\"><ide/></infNFe></NFe>";
}

class ProcNFeTest : public ::testing::Test {
protected:
    // ProtocoloDosValores expects -03:00 on a date given without a zone, so the mode is fixed
    // here. TearDown sets tzSistema again because the setting outlives the fixture.
    void SetUp() override { TimeZoneConf().SetModoDeteccao(tzPCN); }
    void TearDown() override { TimeZoneConf().SetModoDeteccao(tzSistema); }
    testsupport::TempDir pasta;
};

}  // namespace

// Both parts are given as text, so no file is read. The document's own declaration disappears, the
// envelope's stands first, and XML_prot goes in unchanged after the NFe.
TEST_F(ProcNFeTest, ModoTextoEnvolveODocumentoComUmaSoDeclaracao) {
    TProcNFe p;
    p.Versao = "3.10";
    p.XML_NFe = DocumentoAssinado();
    p.XML_prot = "<protNFe versao=\"3.10\"><infProt><nProt>1</nProt></infProt></protNFe>";
    ASSERT_TRUE(p.GerarXML());
    EXPECT_EQ(p.Gerador().ArquivoFormatoXML,
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"3.10\" xmlns=\"") + NAME_SPACE +
                  "\"><NFe xmlns=\"" + NAME_SPACE + "\"><infNFe versao=\"3.10\" Id=\"NFe" + kChave +
                  "\"><ide/></infNFe></NFe>" + p.XML_prot + "</nfeProc>");
}

// With no protocol text, values or reply file, GerarXML still returns true and leaves the output
// empty. A true result alone therefore does not mean that an envelope exists.
TEST_F(ProcNFeTest, SemProtocoloNadaEEscritoENaoHaAlerta) {
    TProcNFe p;
    p.XML_NFe = DocumentoAssinado();
    EXPECT_TRUE(p.GerarXML());
    EXPECT_EQ(p.Gerador().ArquivoFormatoXML, "");
}

TEST_F(ProcNFeTest, ProtocoloDosValores) {
    const std::string arquivo = pasta.Write("nfe.xml", DocumentoAssinado());
    struct Caso {
        const char* versao;
        const char* nProt;
        const char* verAplic;
        // The Id is "ID" plus nProt, but the prefix is not doubled: the third case already starts
        // with ID and keeps it once. The nProt element repeats the input as given.
        const char* id;
        // The same moment is written with its offset in layout 3.10 and without one in 2.00.
        const char* dhRecbto;
    } casos[] = {
        {"3.10", "135170000000001", "SP_NFE_PL_008i2", "ID135170000000001", "2017-03-15T18:11:00-03:00"},
        {"2.00", "135170000000001", "SP_NFE_PL_008i2", "ID135170000000001", "2017-03-15T18:11:00"},
        {"3.10", "ID135170000000001", "SP_NFE_PL_008i2", "ID135170000000001", "2017-03-15T18:11:00-03:00"},
        // A virtual authoriser: the state comes from the key (35, SP), not from "SV".
        {"3.10", "135170000000001", "SVRS201703", "ID135170000000001", "2017-03-15T18:11:00-03:00"},
    };
    // A new object for each case keeps the key and protocol of one from reaching the next.
    for (const Caso& c : casos) {
        TProcNFe p;
        p.PathNFe = arquivo;
        p.Versao = c.versao;
        p.nProt = c.nProt;
        p.verAplic = c.verAplic;
        p.tpAmb = taHomologacao;
        p.dhRecbto = rtl::EncodeDateTime(2017, 3, 15, 18, 11, 0, 0);
        p.digVal = "abc=";
        p.cStat = 100;
        p.xMotivo = "Autorizado o uso da NF-e";
        ASSERT_TRUE(p.GerarXML()) << c.nProt;
        // The test never sets chNFe; GerarXML filled it from the file at PathNFe.
        EXPECT_EQ(p.chNFe, kChave);
        EXPECT_EQ(p.XML_prot, std::string("<protNFe versao=\"") + c.versao + "\"><infProt Id=\"" + c.id +
                                  "\"><tpAmb>2</tpAmb><verAplic>" + c.verAplic + "</verAplic><chNFe>" + kChave +
                                  "</chNFe><dhRecbto>" + c.dhRecbto + "</dhRecbto><nProt>" + c.nProt +
                                  "</nProt><digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da "
                                  "NF-e</xMotivo></infProt></protNFe>");
        EXPECT_NE(p.Gerador().ArquivoFormatoXML.find("</NFe><protNFe"), std::string::npos);
    }
}

// The reply holds two protocols, 111 for the authorisation and 222 for the cancellation. With
// cStat 101 the number and date must come from infCanc, which gives Id ID222 and the date of 16
// March. The reply has no digVal, so that element is written empty.
TEST_F(ProcNFeTest, RespostaDeSituacaoCanceladaUsaInfCanc) {
    TProcNFe p;
    p.PathNFe = pasta.Write("nfe.xml", DocumentoAssinado());
    p.PathRetConsSitNFe = pasta.Write(
        "sit.xml",
        std::string("<retConsSitNFe><tpAmb>2</tpAmb><verAplic>SP_1</verAplic><cStat>101</cStat><xMotivo>Cancelada"
                    "</xMotivo><chNFe>") +
            kChave +
            "</chNFe><protNFe><infProt><dhRecbto>2017-03-15T18:11:00-03:00</dhRecbto><nProt>111</nProt>"
            "</infProt></protNFe><retCancNFe><infCanc><dhRecbto>2017-03-16T09:00:00-03:00</dhRecbto><nProt>222"
            "</nProt></infCanc></retCancNFe></retConsSitNFe>");
    p.Versao = "3.10";
    ASSERT_TRUE(p.GerarXML());
    EXPECT_EQ(p.XML_prot, std::string("<protNFe versao=\"3.10\"><infProt Id=\"ID222\"><tpAmb>2</tpAmb><verAplic>SP_1"
                                      "</verAplic><chNFe>") +
                              kChave +
                              "</chNFe><dhRecbto>2017-03-16T09:00:00-03:00</dhRecbto><nProt>222</nProt><digVal>"
                              "</digVal><cStat>101</cStat><xMotivo>Cancelada</xMotivo></infProt></protNFe>");
}

// The key's protocol sits between two others, so taking simply the first or the last would fail.
TEST_F(ProcNFeTest, RespostaDeReciboTomaOProtocoloDaChave) {
    auto prot = [](const std::string& chave, const std::string& numero) {
        return "<protNFe versao=\"3.10\"><infProt><chNFe>" + chave + "</chNFe><nProt>" + numero +
               "</nProt></infProt></protNFe>";
    };
    TProcNFe p;
    p.PathNFe = pasta.Write("nfe.xml", DocumentoAssinado());
    p.PathRetConsReciNFe = pasta.Write(
        "rec.xml", "<retConsReciNFe>" + prot("35170358716523000119550010000000311000000311", "901") +
                       prot(kChave, "902") + prot("35170358716523000119550010000000321000000322", "903") +
                       "</retConsReciNFe>");
    p.Versao = "3.10";
    ASSERT_TRUE(p.GerarXML());
    EXPECT_EQ(p.nProt, "902");
    // The protocol found is copied as it stands, without the Id attribute that a protocol rebuilt
    // from values gets.
    EXPECT_EQ(p.XML_prot, prot(kChave, "902"));
}

// One call gathers all three alerts instead of stopping at the first. The missing document also
// leaves the key empty, which is an alert of its own (XR01).
TEST_F(ProcNFeTest, ArquivosQueFaltamSaoAlertas) {
    TProcNFe p;
    p.PathNFe = pasta.File("nao-existe.xml");
    p.PathRetConsSitNFe = pasta.File("nem-este.xml");
    EXPECT_FALSE(p.GerarXML());
    const std::string alertas = p.Gerador().ListaDeAlertas().Text();
    EXPECT_NE(alertas.find("ID:XR04/NFE(NFE) - Arquivo não encontrado."), std::string::npos) << alertas;
    EXPECT_NE(alertas.find("ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado."), std::string::npos);
    EXPECT_NE(alertas.find("ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado."), std::string::npos);
    EXPECT_EQ(p.Gerador().ArquivoFormatoXML, "");
}

// The name needs only these fields, without GerarXML. The private name uses the key; the public
// one uses the protocol and the version with two digits before the point, so 3.10 becomes 03.10.
TEST_F(ProcNFeTest, NomeDoArquivo) {
    TProcNFe p;
    p.chNFe = kChave;
    p.nProt = "135170000000001";
    p.Versao = "3.10";
    EXPECT_EQ(p.ObterNomeArquivo(tpnPrivado), std::string(kChave) + "-procNFe.xml");
    EXPECT_EQ(p.ObterNomeArquivo(tpnPublico), "135170000000001_v03.10-procNFe.xml");
}
