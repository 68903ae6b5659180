// The postal-code services against the simulated provider on the loopback
// HTTPS server, and the reading of a street search reply.
#include <gtest/gtest.h>

#include "platform/net/SoapRpc.h"
#include "pos/uCEPWS.h"
#include "sim/CepSim.h"
#include "tests/support/TempDir.h"

namespace {

// Fixture for the service tests: GoogleTest builds a new object per test, so each starts with its
// own simulator, temporary folder and client already pointed at it.
class Cep : public ::testing::Test {
protected:
    Cep() {
        ws.URL = sim.Url();
        ws.ArquivoCA = sim.ArquivoCA(pasta.Path());
        ws.TimeOut = 1000;
    }
    // Members are built in this order before the constructor body runs and destroyed in reverse,
    // so the folder passed to ArquivoCA outlives both the simulator and the client.
    testsupport::TempDir pasta;
    sim::TCepSim sim;
    cepwsdlPortType ws;
    std::string endereco, bairro, cidade, uf;
};

TEST_F(Cep, EnderecoDoCepConhecidoEVazioDoDesconhecido) {
    ws.ConsultarCEP("", "", "01310100", endereco, bairro, cidade, uf);
    EXPECT_EQ(endereco, "AVENIDA PAULISTA");
    EXPECT_EQ(bairro, "BELA VISTA");
    EXPECT_EQ(cidade, "SAO PAULO");
    EXPECT_EQ(uf, "SP");
    // back() is the latest request, so it has to be read before the next call adds another.
    const std::string pedido = sim.Pedidos().back();
    EXPECT_NE(pedido.find("encoding=\"ISO-8859-1\""), std::string::npos);
    EXPECT_NE(pedido.find("<NS1:ConsultarCEP xmlns:NS1=\"urn:cepwsdl\">"), std::string::npos);
    EXPECT_NE(pedido.find("<cep xsi:type=\"xsd:string\">01310100</cep>"), std::string::npos);

    ws.ConsultarCEP("", "", "02222222", endereco, bairro, cidade, uf);
    // The same strings still held the previous answer, so an empty value here shows that an
    // unknown code overwrites the old address instead of leaving it in place.
    EXPECT_EQ(endereco, "");
}

TEST_F(Cep, FalhaDoServicoESilencioSaoErrosDaPlataforma) {
    sim.Falha("99999999");
    try {
        ws.ConsultarCEP("", "", "99999999", endereco, bairro, cidade, uf);
        // Without this, a call that returned normally would skip the catch block and the test
        // would pass.
        FAIL() << "sem erro";
    } catch (const net::ERemotableException& e) {
        EXPECT_STREQ(e.what(), "Erro interno do servidor de CEP");
        EXPECT_EQ(e.FaultCode, "SOAP-ENV:Server");
    }
    sim.SetMudo(true);
    EXPECT_THROW(ws.ConsultarCEP("", "", "01310100", endereco, bairro, cidade, uf), net::ESOAPHTTPException);
    // A server whose certificate is not trusted is refused.
    cepwsdlPortType outro = ws;
    // The copy keeps the working URL and timeout, so the missing CA file is the only difference
    // from ws.
    outro.ArquivoCA.clear();
    // The server must answer again first: silence raises the same exception type and would hide
    // whether the certificate was the cause.
    sim.SetMudo(false);
    EXPECT_THROW(outro.ConsultarCEP("", "", "01310100", endereco, bairro, cidade, uf), net::ESOAPHTTPException);
}

TEST_F(Cep, BuscaPorLogradouro) {
    ICEP icep;
    icep.URL = sim.Url("/wscep/wsCEP.exe/soap/ICEP");
    icep.TimeOut = 1000;
    icep.ArquivoCA = ws.ArquivoCA;
    const auto linhas = LeLogradouros(icep.LogradourosPorNome("PRACA", "SP", "10"));
    // The fatal assertion leaves the test before linhas[0] could index an empty result.
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].CEP, "01001000");
    EXPECT_EQ(linhas[0].Endereco, "PRACA DA SE");
    EXPECT_EQ(LeLogradouros(icep.LogradourosPorNome("INEXISTENTE", "SP", "10")).size(), 0u);
    // A server that cannot prove who it is gets nothing typed into a record.
    icep.ArquivoCA.clear();
    EXPECT_THROW(icep.LogradourosPorNome("PRACA", "SP", "10"), std::exception);
}

// The operations no window calls answer through the same clients.
TEST_F(Cep, CepsDeUmLogradouroELogradouroDeUmCep) {
    // Gives the search for PAULISTA a second match besides 01310100, which the counts and
    // positions below depend on.
    sim.Adiciona({"01311000", "AVENIDA PAULISTA", "CERQUEIRA CESAR", "SAO PAULO", "SP"});
    const cepwsdlPortType::TObterCEP r = ws.ObterCEP("", "", "PAULISTA", "SAO PAULO", "SP", 0);
    EXPECT_EQ(r.qtdrecords, 2);
    EXPECT_EQ(r.cep_1, "01310100");
    EXPECT_EQ(r.bairro_2, "CERQUEIRA CESAR");
    EXPECT_EQ(r.cep_3, "");
    EXPECT_NE(sim.Pedidos().back().find("<startrecord xsi:type=\"xsd:int\">0</startrecord>"), std::string::npos);
    // The last argument is a zero-based start: from 0 the first slot holds 01310100, from 1 it
    // holds 01311000.
    EXPECT_EQ(ws.ObterCEP("", "", "PAULISTA", "SAO PAULO", "SP", 1).cep_1, "01311000");

    ICEP icep;
    icep.URL = sim.Url("/wscep/wsCEP.exe/soap/ICEP");
    icep.TimeOut = 1000;
    icep.ArquivoCA = ws.ArquivoCA;
    const auto linhas = LeLogradouros(icep.LogradourosPorCep("01001000"));
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].Endereco, "PRACA DA SE");
    EXPECT_NE(sim.Pedidos().back().find("urn:CEPIntf-ICEP"), std::string::npos);
}

TEST(LeLogradourosTest, CamposSeparadosPorHifen) {
    // Four lines yield two rows: a closing hyphen after the state is optional, while the blank
    // line and the one with too few fields are dropped.
    const auto r = LeLogradouros("01001000 - PRACA DA SE - SE - SAO PAULO - SP -\r\n"
                                 "01310100 - AVENIDA PAULISTA - BELA VISTA - SAO PAULO - SP\r\n"
                                 "\r\n"
                                 "incompleta - sem uf -\r\n");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].CEP, "01001000");
    EXPECT_EQ(r[0].Endereco, "PRACA DA SE");
    EXPECT_EQ(r[0].Bairro, "SE");
    EXPECT_EQ(r[0].Cidade, "SAO PAULO");
    EXPECT_EQ(r[0].UF, "SP");
    EXPECT_EQ(r[1].Bairro, "BELA VISTA");
    EXPECT_EQ(r[1].UF, "SP");
}

}  // namespace
