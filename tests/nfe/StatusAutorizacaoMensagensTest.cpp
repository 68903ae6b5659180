// Status and authorisation messages: requests byte for byte and against the
// official schemas, replies from the authorities' samples and broken replies.
#include <gtest/gtest.h>

#include <regex>

#include "MensagensTestSupport.h"
#include "NFeTestSupport.h"
#include "nfe/messages/pcnConsReciNFe.h"
#include "nfe/messages/pcnConsStatServ.h"
#include "nfe/messages/pcnRetConsReciNFe.h"
#include "nfe/messages/pcnRetConsStatServ.h"
#include "nfe/messages/pcnRetEnvNFe.h"

using namespace nfe;
using namespace dfe;
using namespace nfetest;

// Versao is copied into the versao attribute as it stands, so the rounds differ in that attribute
// and in the schema. The exact comparison also fixes the order of the tags and the absence of line
// breaks, which a schema would let pass.
TEST(ConsStatServ, PedidoDeUmaSoLinhaValidoNasDuasVersoes) {
    for (const char* versao : {"3.10", "4.00"}) {
        TConsStatServ c;
        c.tpAmb = taHomologacao;
        c.cUF = 35;
        c.Versao = versao;
        ASSERT_TRUE(c.GerarXML());
        const std::string xml = c.Gerador().ArquivoFormatoXML;
        EXPECT_EQ(xml, std::string("<consStatServ xmlns=\"") + kNS + "\" versao=\"" + versao +
                           "\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>");
        ValidoNoSchema(xml, std::string(versao) == "3.10" ? "consStatServ_v3.10.xsd"
                                                          : SchemaV4("consStatServ_v4.00.xsd"));
    }
}

// The expected text shows the defaults of a new request: environment 1, production, and state code
// 0 padded to 00. GerarXML returns true all the same, so filling in Versao and cUF is up to the
// caller.
TEST(ConsStatServ, VersaoVaziaEUFZeroSaoEscritosSemAlerta) {
    TConsStatServ c;
    EXPECT_TRUE(c.GerarXML());
    EXPECT_EQ(c.Gerador().ArquivoFormatoXML, std::string("<consStatServ xmlns=\"") + kNS +
                                                 "\" versao=\"\"><tpAmb>1</tpAmb><cUF>00</cUF><xServ>STATUS</xServ>"
                                                 "</consStatServ>");
    // A second writing starts over.
    c.cUF = 43;
    EXPECT_TRUE(c.GerarXML());
    EXPECT_EQ(c.Gerador().ArquivoFormatoXML.find("<consStatServ"), 0u);
    EXPECT_NE(c.Gerador().ArquivoFormatoXML.find("<cUF>43</cUF>"), std::string::npos);
    // Searching from offset 1 skips the root found at 0; a hit would mean that the second GerarXML
    // had appended to the first text.
    EXPECT_EQ(c.Gerador().ArquivoFormatoXML.find("<consStatServ", 1), std::string::npos);
}

TEST(ConsStatServ, NomeDoArquivoEADataEHoraDoPedido) {
    TConsStatServ c;
    // The clock is read on both sides of the call because the name carries the current second. The
    // digits have a fixed width, year first, so comparing text compares time, and a second that
    // turns over in between fails nothing.
    const std::string antes = rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now());
    const std::string nome = c.ObterNomeArquivo();
    const std::string depois = rtl::FormatDateTime("yyyymmddhhnnss", rtl::Now());
    ASSERT_TRUE(std::regex_match(nome, std::regex(R"(\d{14}-ped-sta\.xml)"))) << nome;
    EXPECT_GE(nome.substr(0, 14), antes);
    EXPECT_LE(nome.substr(0, 14), depois);
}

TEST(RetConsStatServ, LeARespostaDaSefazDentroDoEnvelopeSoap) {
    TRetConsStatServ r;
    r.Leitor().Arquivo = LerArquivo(PastaAmostras() + "retConsStatServ.xml");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "3.10");
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.verAplic, "SP_NFE_PL_008f");
    EXPECT_EQ(r.cStat, 107);
    EXPECT_EQ(r.xMotivo, "Serviço em Operação");
    EXPECT_EQ(r.cUF, 35);
    // The offset -03:00 is dropped, not applied.
    EXPECT_EQ(r.dhRecbto, DataHora(2015, 5, 31, 12, 24, 12));
    EXPECT_EQ(r.tMed, 1);
    EXPECT_EQ(r.dhRetorno, 0);
    EXPECT_EQ(r.xObs, "");
}

TEST(RetConsStatServ, ServicoParalisadoComPrevisaoDeRetorno) {
    TRetConsStatServ r;
    // A bare reply, with neither envelope nor namespace, is read too. Character references come
    // out decoded, and 10:15 at -02:00 stays 10:15. tMed is left out, so it ends at 0.
    r.Leitor().Arquivo =
        "<retConsStatServ versao=\"4.00\"><tpAmb>1</tpAmb><verAplic>SVRS</verAplic><cStat>108</cStat>"
        "<xMotivo>Servi&#xE7;o Paralisado Momentaneamente &amp; curto</xMotivo><cUF>43</cUF>"
        "<dhRecbto>2016-12-27T10:15:00-02:00</dhRecbto><dhRetorno>2016-12-27T11:00:00-02:00</dhRetorno>"
        "<xObs>Manutenção</xObs></retConsStatServ>";
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.tpAmb, taProducao);
    EXPECT_EQ(r.cStat, 108);
    EXPECT_EQ(r.xMotivo, "Serviço Paralisado Momentaneamente & curto");
    EXPECT_EQ(r.dhRecbto, DataHora(2016, 12, 27, 10, 15, 0));
    EXPECT_EQ(r.dhRetorno, DataHora(2016, 12, 27, 11, 0, 0));
    EXPECT_EQ(r.tMed, 0);
    EXPECT_EQ(r.xObs, "Manutenção");
}

TEST(RetConsStatServ, RespostasIncompletasOuQuebradas) {
    {  // Without the root nothing changes.
        TRetConsStatServ r;
        // 999 is a marker: a reading that finds no root must return false without touching the
        // fields, for the foreign reply as for the empty text.
        r.cStat = 999;
        r.Leitor().Arquivo = "<soap:Envelope><soap:Body><erro>falha</erro></soap:Body></soap:Envelope>";
        EXPECT_FALSE(r.LerXml());
        EXPECT_EQ(r.cStat, 999);
        r.Leitor().Arquivo = "";
        EXPECT_FALSE(r.LerXml());
    }
    {  // Missing tags read as empty and zero; an unknown environment is production.
        TRetConsStatServ r;
        r.Leitor().Arquivo = "<retConsStatServ><tpAmb>7</tpAmb><cStat>107</cStat></retConsStatServ>";
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.versao, "");
        EXPECT_EQ(r.tpAmb, taProducao);
        EXPECT_EQ(r.cStat, 107);
        EXPECT_EQ(r.verAplic, "");
        EXPECT_EQ(r.cUF, 0);
        EXPECT_EQ(r.dhRecbto, 0);
        EXPECT_EQ(r.tMed, 0);
    }
    {  // A date out of the layout fails the reading; what came before it stays.
        TRetConsStatServ r;
        // 55 shows whether the reading got as far as tMed. cStat and cUF are taken before dhRecbto
        // and keep 107 and 35; the bad date then ends the reading, so tMed stays 55 although the
        // text holds 1. After a false return the object may be half updated.
        r.tMed = 55;
        r.Leitor().Arquivo =
            "<retConsStatServ versao=\"3.10\"><cStat>107</cStat><cUF>35</cUF><dhRecbto>31/05/2015 12:24</dhRecbto>"
            "<tMed>1</tMed></retConsStatServ>";
        EXPECT_FALSE(r.LerXml());
        EXPECT_EQ(r.cStat, 107);
        EXPECT_EQ(r.cUF, 35);
        EXPECT_EQ(r.tMed, 55);
    }
    {  // A reply cut in the middle has no root element to read.
        TRetConsStatServ r;
        // The text already holds the digits 10 of a status, but without the closing root tag they
        // are not taken and cStat stays 0.
        r.Leitor().Arquivo = "<retConsStatServ versao=\"3.10\"><tpAmb>2</tpAmb><cStat>10";
        EXPECT_FALSE(r.LerXml());
        EXPECT_EQ(r.cStat, 0);
    }
}

// One object writes both layouts: changing Versao and calling GerarXML again is enough. The file
// name comes from the receipt, not from the clock as in the status request, so the same receipt
// gives the same name.
TEST(ConsReciNFe, PedidoDoResultadoDoLote) {
    TConsReciNFe c;
    c.tpAmb = taHomologacao;
    c.nRec = "351000109901280";
    c.Versao = "3.10";
    ASSERT_TRUE(c.GerarXML());
    const std::string xml = c.Gerador().ArquivoFormatoXML;
    EXPECT_EQ(xml, std::string("<consReciNFe xmlns=\"") + kNS +
                       "\" versao=\"3.10\"><tpAmb>2</tpAmb><nRec>351000109901280</nRec></consReciNFe>");
    ValidoNoSchema(xml, "consReciNFe_v3.10.xsd");
    c.Versao = "4.00";
    ASSERT_TRUE(c.GerarXML());
    ValidoNoSchema(c.Gerador().ArquivoFormatoXML, SchemaV4("consReciNFe_v4.00.xsd"));
    EXPECT_EQ(c.ObterNomeArquivo(), "351000109901280-ped-rec.xml");
}

TEST(ConsReciNFe, ReciboForaDoTamanhoOuComLetrasEEscritoComoEstaEAlertado) {
    // A receipt has 15 digits. The cases have 14 digits, 16 digits, 14 digits plus a letter (right
    // length, wrong character) and nothing. GerarXML returns false but still writes the value
    // untouched, so a caller that ignores the result holds an invalid request.
    struct Caso {
        const char* nRec;
        const char* alerta;
    } casos[] = {
        {"35100010990128", "Tamanho menor que o mínimo permitido [35100010990128]"},
        {"3510001099012801", "Tamanho maior que o máximo permitido [3510001099012801]"},
        {"35100010990128A", "Conteúdo inválido"},
        {"", "Nenhum valor informado"},
    };
    for (const Caso& caso : casos) {
        TConsReciNFe c;
        c.nRec = caso.nRec;
        c.Versao = "3.10";
        EXPECT_FALSE(c.GerarXML()) << caso.nRec;
        const std::string xml = c.Gerador().ArquivoFormatoXML;
        if (*caso.nRec)
            EXPECT_NE(xml.find(std::string("<nRec>") + caso.nRec + "</nRec>"), std::string::npos) << xml;
        else
            EXPECT_NE(xml.find("<nRec/>"), std::string::npos) << xml;
        EXPECT_NE(c.Gerador().ListaDeAlertas().Text().find(caso.alerta), std::string::npos)
            << c.Gerador().ListaDeAlertas().Text();
    }
}

TEST(RetConsReciNFe, LoteProcessadoDaAmostraDaSefaz) {
    TRetConsReciNFe r;
    r.Leitor().Arquivo = LerArquivo(PastaAmostras() + "2017reconsrec.xml");
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.versao, "3.10");
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.verAplic, "SP_NFE_PL_008i2");
    EXPECT_EQ(r.nRec, "351000109901280");
    // Two statuses must be kept apart: 104 says that the batch was processed, while 100 in the
    // protocol says that this document was authorised. A batch with 104 may hold refused
    // documents.
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.xMotivo, "Lote processado");
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.cMsg, 0);
    ASSERT_EQ(r.ProtNFe().Count(), 1);
    const TProtNFeCollectionItem& p = r.ProtNFe()[0];
    EXPECT_EQ(p.tpAmb, taHomologacao);
    EXPECT_EQ(p.verAplic, "SP_NFE_PL_008i2");
    EXPECT_EQ(p.chNFe, "35170358716523000119550010000000301000000300");
    EXPECT_EQ(p.dhRecbto, DataHora(2017, 3, 16, 15, 50, 2));
    EXPECT_EQ(p.nProt, "135170001136476");
    EXPECT_EQ(p.digVal, "EqYTTcw4JWqY8+nKOnqSvYh+LXA=");
    EXPECT_EQ(p.cStat, 100);
    EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e");
    // rfind at position 0 tests the beginning, and the closing tag has 10 characters; together
    // they show that XMLprotNFe is the whole element, its own tags included.
    EXPECT_EQ(p.XMLprotNFe.rfind("<protNFe versao=\"3.10\">", 0), 0u) << p.XMLprotNFe;
    EXPECT_EQ(p.XMLprotNFe.substr(p.XMLprotNFe.size() - 10), "</protNFe>");
}

namespace {

// The fields follow from the arguments, so a mixed-up item shows. The last digit of cStat ends the
// seconds: 302 gives 15:50:02 and the reason m302, while 100 and 110 both give 15:50:00.
std::string Protocolo(const std::string& chave, const std::string& nProt, int cStat) {
    return "<protNFe versao=\"3.10\"><infProt Id=\"ID" + nProt + "\"><tpAmb>2</tpAmb><verAplic>SVRS</verAplic><chNFe>" +
           chave + "</chNFe><dhRecbto>2017-03-16T15:50:0" + std::to_string(cStat % 10) +
           "-03:00</dhRecbto><nProt>" + nProt + "</nProt><digVal>x=</digVal><cStat>" + std::to_string(cStat) +
           "</cStat><xMotivo>m" + std::to_string(cStat) + "</xMotivo></infProt></protNFe>";
}

// The batch status is given apart from the protocols, so a test can pair a complete protocol with
// a batch that was not processed.
std::string RetConsReci(int cStat, const std::string& protocolos) {
    return "<retConsReciNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
           "<verAplic>SVRS</verAplic><nRec>431000000000001</nRec><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>x</xMotivo><cUF>43</cUF><cMsg>12</cMsg><xMsg>aviso</xMsg>" +
           protocolos + "</retConsReciNFe>";
}

}  // namespace

TEST(RetConsReciNFe, TresProtocolosNaOrdemDoDocumentoEAcumuladosEntreLeituras) {
    const std::string protocolos = Protocolo("43170300000000000191650010000000011000000011", "143170000000001", 100) +
                                   Protocolo("43170300000000000191650010000000021000000021", "143170000000002", 110) +
                                   Protocolo("43170300000000000191650010000000031000000031", "143170000000003", 302);
    TRetConsReciNFe r;
    r.Leitor().Arquivo = RetConsReci(104, protocolos);
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.cMsg, 12);
    EXPECT_EQ(r.xMsg, "aviso");
    ASSERT_EQ(r.ProtNFe().Count(), 3);
    const int cStats[] = {100, 110, 302};
    for (int i = 0; i < 3; ++i) {
        const TProtNFeCollectionItem& p = r.ProtNFe()[i];
        EXPECT_EQ(p.nProt, "14317000000000" + std::to_string(i + 1));
        EXPECT_EQ(p.cStat, cStats[i]);
        EXPECT_EQ(p.xMotivo, "m" + std::to_string(cStats[i]));
        EXPECT_EQ(p.dhRecbto, DataHora(2017, 3, 16, 15, 50, cStats[i] % 10));
        EXPECT_NE(p.XMLprotNFe.find("<nProt>" + p.nProt + "</nProt>"), std::string::npos);
        // A second opening tag would mean that the item had swallowed the protocol after it.
        EXPECT_EQ(p.XMLprotNFe.find("<protNFe", 1), std::string::npos);
    }
    // The same object reading again appends.
    r.Leitor().Arquivo = RetConsReci(104, Protocolo("43170300000000000191650010000000041000000041", "143170000000004", 100));
    ASSERT_TRUE(r.LerXML());
    // Three items of the first reading plus one make four, the new one last. An object reused for
    // another reply needs its list replaced first, as SetProtNFe does below.
    ASSERT_EQ(r.ProtNFe().Count(), 4);
    EXPECT_EQ(r.ProtNFe()[3].nProt, "143170000000004");

    TProtNFeCollection copia;
    copia.Add().nProt = "1";
    r.SetProtNFe(copia);
    ASSERT_EQ(r.ProtNFe().Count(), 1);
    EXPECT_EQ(r.ProtNFe()[0].nProt, "1");
}

TEST(RetConsReciNFe, SemLoteProcessadoNaoHaProtocolos) {
    // The reply carries a complete protocol, which is ignored because the batch status is not 104.
    // LerXML still returns true, so a caller has to look at cStat before the list.
    for (int cStat : {105, 225}) {
        TRetConsReciNFe r;
        r.Leitor().Arquivo = RetConsReci(cStat, Protocolo("43170300000000000191650010000000011000000011",
                                                          "143170000000001", 100));
        ASSERT_TRUE(r.LerXML());
        EXPECT_EQ(r.cStat, cStat);
        EXPECT_EQ(r.ProtNFe().Count(), 0);
    }
}

TEST(RetConsReciNFe, ProtocoloSemInfProtEDataQuebrada) {
    {
        TRetConsReciNFe r;
        // Without infProt the element still becomes an item, with its text kept, an empty key and
        // status 0. An item in the list is therefore no proof of a result.
        r.Leitor().Arquivo = RetConsReci(104, "<protNFe versao=\"3.10\"><Signature/></protNFe>");
        ASSERT_TRUE(r.LerXML());
        ASSERT_EQ(r.ProtNFe().Count(), 1);
        EXPECT_EQ(r.ProtNFe()[0].XMLprotNFe, "<protNFe versao=\"3.10\"><Signature/></protNFe>");
        EXPECT_EQ(r.ProtNFe()[0].chNFe, "");
        EXPECT_EQ(r.ProtNFe()[0].cStat, 0);
    }
    {  // The first protocol stays when the second cannot be read.
        std::string ruim = Protocolo("43170300000000000191650010000000021000000021", "143170000000002", 100);
        // The layout of the date is right, but 30 February does not exist, so its conversion
        // fails.
        ruim.replace(ruim.find("2017-03-16"), 10, "2017-02-30");
        TRetConsReciNFe r;
        r.Leitor().Arquivo =
            RetConsReci(104, Protocolo("43170300000000000191650010000000011000000011", "143170000000001", 100) + ruim);
        EXPECT_FALSE(r.LerXML());
        // The second item enters the list before its fields are read, and the failure comes before
        // nProt: hence two items, the last without a number.
        ASSERT_EQ(r.ProtNFe().Count(), 2);
        EXPECT_EQ(r.ProtNFe()[0].nProt, "143170000000001");
        EXPECT_EQ(r.ProtNFe()[1].nProt, "");
    }
    {
        TRetConsReciNFe r;
        r.Leitor().Arquivo = "<retEnviNFe><cStat>103</cStat></retEnviNFe>";
        EXPECT_FALSE(r.LerXML());
        EXPECT_EQ(r.cStat, 0);
    }
}

TEST(RetEnvNFe, LoteRecebidoComRecibo) {
    TretEnvNFe r;
    r.Leitor().Arquivo =
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
        "<nfeAutorizacaoLoteResult><retEnviNFe versao=\"3.10\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
        "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL_008i2</verAplic><cStat>103</cStat>"
        "<xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF><dhRecbto>2017-03-16T17:32:40-03:00</dhRecbto>"
        "<infRec><nRec>351000109901280</nRec><tMed>1</tMed></infRec></retEnviNFe></nfeAutorizacaoLoteResult>"
        "</soap:Body></soap:Envelope>";
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "3.10");
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.cStat, 103);
    EXPECT_EQ(r.xMotivo, "Lote recebido com sucesso");
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.infRec().nRec, "351000109901280");
    EXPECT_EQ(r.infRec().tMed, 1);
    // dhRecbto stands beside infRec in the reply, not inside it, yet it is stored in the infRec
    // object together with nRec and tMed.
    EXPECT_EQ(r.infRec().dhRecbto, DataHora(2017, 3, 16, 17, 32, 40));
}

TEST(RetEnvNFe, RespostaSincronaDaAmostraNaoTemRecibo) {
    TretEnvNFe r;
    r.Leitor().Arquivo = LerArquivo(PastaAmostras() + "retEnviNFe.xml");
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, "4.00");
    EXPECT_EQ(r.verAplic, "RSnfce202111190951");
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.xMotivo, "Lote processado");
    EXPECT_EQ(r.cUF, 43);
    // A batch answered at once has no receipt, so nRec is empty and tMed 0, while infRec still
    // carries the date.
    EXPECT_EQ(r.infRec().nRec, "");
    EXPECT_EQ(r.infRec().tMed, 0);
    // The first dhRecbto of the reply, the batch's.
    EXPECT_EQ(r.infRec().dhRecbto, DataHora(2022, 1, 6, 17, 7, 34));

    TretEnvNFe vazio;
    vazio.Leitor().Arquivo = "<retConsReciNFe/>";
    EXPECT_FALSE(vazio.LerXml());
}
