// The HTTPS client against a local server that checks the client certificate.
#include <gtest/gtest.h>

#include "platform/net/HTTPSend.h"
#include "platform/rtl/Files.h"
#include "sim/SoapHttpsServer.h"
#include "tests/support/TempDir.h"

namespace {

using sim::TCertificadoTeste;

// A server and a client certificate from one test authority, plus a client certificate from a
// second one that the server does not accept. Members are initialised in the order they are
// declared, so each authority must stay above the certificates it signs.
struct Credenciais {
    TCertificadoTeste ac = TCertificadoTeste::GerarAC("AC TESTE");
    TCertificadoTeste servidor = TCertificadoTeste::Gerar(ac, "localhost", true);
    TCertificadoTeste cliente = TCertificadoTeste::Gerar(ac, "POSTO TESTE:58716523000119", false);
    TCertificadoTeste outraAc = TCertificadoTeste::GerarAC("AC ESTRANHA");
    TCertificadoTeste clienteEstranho = TCertificadoTeste::Gerar(outraAc, "INTRUSO", false);
};

// Built on the first call and then shared by the tests in this process, so the certificates are
// generated once.
const Credenciais& Cred() {
    static Credenciais c;
    return c;
}

// Prepares a client that trusts the test authority and carries an accepted certificate. Each test
// makes its own server, because the reply has to be set before Iniciar.
class HTTPSend : public ::testing::Test {
protected:
    void SetUp() override {
        caFile = tmp.File("ac.pem");
        rtl::WriteFileBytes(caFile, Cred().ac.CertificadoPem);
        http.ArquivoCA = caFile;
        http.TimeOut = 3000;
        http.SetCertificadoPFX(Cred().cliente.PFX("s3nh@"), "s3nh@");
    }
    testsupport::TempDir tmp;
    std::string caFile;
    net::THTTPSend http;
};

TEST_F(HTTPSend, PostsWithClientCertificateAndReturnsBody) {
    sim::TSoapHttpsServer srv(Cred().servidor, Cred().ac.CertificadoPem);
    srv.Corpo = "<ret>ok</ret>";
    srv.Iniciar();
    http.ContentType = "application/soap+xml; charset=utf-8";
    http.Cabecalhos.push_back("SOAPAction: \"urn:acao\"");
    ASSERT_TRUE(http.Post(srv.Url("/ws/servico.asmx"), "<env>á</env>")) << http.ErroTexto();
    EXPECT_EQ(200, http.ResultCode());
    EXPECT_EQ("<ret>ok</ret>", http.Resposta());
    // Takes a copy of what the server recorded; the size is asserted first because the lines below
    // index element 0.
    const auto reqs = srv.Requisicoes();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ("POST", reqs[0].Metodo);
    EXPECT_EQ("/ws/servico.asmx", reqs[0].Caminho);
    EXPECT_EQ("<env>á</env>", reqs[0].Corpo);
    EXPECT_EQ("application/soap+xml; charset=utf-8", reqs[0].Cabecalhos.at("content-type"));
    // The header was sent as SOAPAction and is looked up in lower case, the form in which the
    // server keeps the names.
    EXPECT_EQ("\"urn:acao\"", reqs[0].Cabecalhos.at("soapaction"));
    // The subject comes from the certificate the client presented, so this shows it was really
    // sent.
    EXPECT_NE(std::string::npos, reqs[0].SujeitoCliente.find("POSTO TESTE:58716523000119"));

    // The same client object serves a second request; back() picks the newest one recorded.
    ASSERT_TRUE(http.Get(srv.Url("/consulta")));
    EXPECT_EQ("GET", srv.Requisicoes().back().Metodo);
}

TEST_F(HTTPSend, HttpErrorStatusIsAReplyNotATransportFailure) {
    sim::TSoapHttpsServer srv(Cred().servidor, Cred().ac.CertificadoPem);
    srv.Status = 500;
    srv.Corpo = "<soap12:Fault/>";
    srv.Iniciar();
    // Post returns true as soon as a reply arrives, whatever its status. Callers must look at
    // ResultCode to tell 500 from 200.
    ASSERT_TRUE(http.Post(srv.Url(), "x"));
    EXPECT_EQ(500, http.ResultCode());
    EXPECT_EQ("<soap12:Fault/>", http.Resposta());
    EXPECT_EQ(0, http.ErroInterno());
}

TEST_F(HTTPSend, TransportFailuresCarryCodeAndPortugueseText) {
    // One way for a request to end without a reply. Each row breaks a single condition, so the
    // expected error has one cause.
    struct Caso {
        const char* nome;
        bool confiarServidor;
        bool certificadoCliente;
        bool clienteEstranho;
        int atrasoMs;
    };
    const Caso casos[] = {
        {"servidor não confiável", false, true, false, 0},
        {"sem certificado do cliente", true, false, false, 0},
        {"cliente de outra autoridade", true, true, true, 0},
        {"tempo esgotado", true, true, false, 2000},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sim::TSoapHttpsServer srv(Cred().servidor, Cred().ac.CertificadoPem);
        srv.AtrasoMs = c.atrasoMs;
        srv.Iniciar();
        net::THTTPSend h;
        // In the delayed row the client gives up after 300 ms while the server waits 2000 ms. The
        // other rows get 3000 ms, so they do not fail by time.
        h.TimeOut = c.atrasoMs ? 300 : 3000;
        // Without this file the client has no reason to trust a server certificate signed by the
        // test authority.
        if (c.confiarServidor) h.ArquivoCA = caFile;
        if (c.certificadoCliente)
            h.SetCertificadoPFX((c.clienteEstranho ? Cred().clienteEstranho : Cred().cliente).PFX("x"), "x");
        EXPECT_FALSE(h.Post(srv.Url(), "x"));
        EXPECT_NE(0, h.ErroInterno());
        // Zero here means no HTTP status was received, which sets this apart from an error status.
        EXPECT_EQ(0, h.ResultCode());
        EXPECT_EQ(net::DescricaoErro(h.ErroInterno()), h.ErroTexto());
        EXPECT_FALSE(h.ErroTexto().empty());
        if (c.atrasoMs) {
            EXPECT_EQ("Tempo de espera esgotado", h.ErroTexto());
        }
        if (!c.confiarServidor) {
            EXPECT_EQ("Certificado do servidor não é confiável", h.ErroTexto());
        }
        // A refused client certificate stops the exchange before any request is recorded. The
        // delayed row is left out because its request may reach the server before the client gives
        // up.
        if (c.confiarServidor && !c.atrasoMs) {
            EXPECT_TRUE(srv.Requisicoes().empty());
        }
    }
}

TEST_F(HTTPSend, WrongPfxPasswordFailsBeforeSending) {
    sim::TSoapHttpsServer srv(Cred().servidor, Cred().ac.CertificadoPem);
    srv.Iniciar();
    // Replaces the certificate set by the fixture with one whose password does not match.
    http.SetCertificadoPFX(Cred().cliente.PFX("certa"), "errada");
    EXPECT_FALSE(http.Post(srv.Url(), "x"));
    EXPECT_EQ("Certificado do cliente inválido ou senha errada", http.ErroTexto());
    EXPECT_TRUE(srv.Requisicoes().empty());
}

TEST_F(HTTPSend, GoesThroughTheConfiguredProxy) {
    sim::TSoapHttpsServer srv(Cred().servidor, Cred().ac.CertificadoPem);
    srv.Iniciar();
    http.ProxyHost = "127.0.0.1";
    http.ProxyPort = "1";  // nothing listens there
    EXPECT_FALSE(http.Post(srv.Url(), "x"));
    // The server is up but saw nothing, so a failing proxy does not lead to a direct connection.
    EXPECT_TRUE(srv.Requisicoes().empty());
    // Clearing the host is enough to connect directly; ProxyPort still holds 1.
    http.ProxyHost.clear();
    EXPECT_TRUE(http.Post(srv.Url(), "x")) << http.ErroTexto();
}

TEST_F(HTTPSend, NoServerOnThePort) {
    // A plain client will do: the connection is refused before any certificate matters.
    net::THTTPSend h;
    h.TimeOut = 2000;
    EXPECT_FALSE(h.Post("https://127.0.0.1:1/ws", "x"));
    EXPECT_EQ("Não foi possível conectar ao servidor", h.ErroTexto());
}

}  // namespace
