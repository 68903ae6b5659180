// One SOAP exchange of a service against a local HTTPS server that checks the client
// certificate: the envelope, the reply, the saved files, the failures and the retry hook.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "dfe/BrioDFeException.h"
#include "dfe/BrioDFeWebService.h"
#include "dfe/pcnGerador.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/dfe/DFeTestSupport.h"
#include "tests/support/TempDir.h"

using namespace dfe;
using dfeteste::Mensagem;
using dfeteste::kInut;
using dfeteste::Cred;

namespace {

const char* const kNS = "http://www.portalfiscal.inf.br/nfe";
const char* const kConsulta =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ>";
const char* const kResposta =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2\">"
    "<retConsStatServ versao=\"3.10\"><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo></retConsStatServ>"
    "</nfeResultMsg></soap:Body></soap:Envelope>";

// A small concrete service whose overrides take their behaviour from public fields. A test sets
// Endereco, Acao, Assinar or SemCabecalho before Executar and reads Finalizados afterwards.
class TServicoTeste : public TDFeWebService {
public:
    using TDFeWebService::TDFeWebService;
    // The name comes back in the log line "Inicio TServicoTeste" and in the message for an address
    // that is not set, so renaming it breaks those checks.
    std::string ClassName() const override { return "TServicoTeste"; }
    std::string Endereco;
    std::string Acao;  // empty: the service's own
    bool Assinar = false;
    bool SemCabecalho = false;
    // Number of FinalizarServico calls. The tests expect 1 after a success or a transport failure,
    // and 0 when the address is not set.
    int Finalizados = 0;

protected:
    // An Endereco left empty leaves FPURL empty, which ends Executar with "URL não definida
    // para:".
    void DefinirURL() override { FPURL = Endereco; }
    void DefinirServicoEAction() override {
        FPServico = GerarNameSpaceServico() + "NfeStatusServico2";
        // FPServico has to be set first, because the default action is built from it. An Acao of
        // "*" makes the request go without a soapaction header.
        FPSoapAction = Acao.empty() ? FPServico + "/nfeStatusServicoNF2" : Acao;
        // An empty header element leaves the whole soap12:Header out of the envelope.
        if (SemCabecalho) FPHeaderElement.clear();
        // FPArqEnv and FPArqResp become the endings of the saved files, as in "-ped-sta.xml" for
        // what is sent and "-sta.xml" for the reply.
        FPArqEnv = "ped-sta";
        FPArqResp = "sta";
    }
    void DefinirDadosMsg() override {
        if (Assinar)
            AssinarMensagem(kInut, "inutNFe", "infInut", "Falha ao assinar Inutilizacao");
        else
            FPDadosMsg = kConsulta;
    }
    std::string GerarVersaoDadosSoap() override { return "<versaoDados>3.10</versaoDados>"; }
    bool TratarResposta() override {
        const size_t a = FPRetornoWS.find("<retConsStatServ");
        const size_t b = FPRetornoWS.find("</retConsStatServ>");
        // The cut runs from the opening tag through the closing one: "</retConsStatServ>" has 18
        // characters, so b + 18 is the first position after it. If either tag is absent, FPRetWS
        // stays as it was.
        if (a != std::string::npos && b != std::string::npos)
            FPRetWS = FPRetornoWS.substr(a, b + 18 - a);
        // Only status 107 counts as success, so a reply without it makes the method return false.
        return FPRetWS.find("<cStat>107</cStat>") != std::string::npos;
    }
    // Gives the first part of the final error text. The transport test expects the internal and
    // HTTP codes to follow it on lines of their own.
    std::string MontarMensagemErro(const std::exception&) override {
        return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
    }
    void FinalizarServico() override { ++Finalizados; }
};

// Fixture with a component ready to talk to a local HTTPS server: client certificate, trusted CA,
// folder for saved files and a captured log. Each test starts its own server through Servidor.
class Servico : public ::testing::Test {
protected:
    void SetUp() override {
        auto& cfg = comp.Configuracoes();
        cfg.Geral().SetSSLLib(dfe::libOpenSSL);  // the certificate comes as PKCS#12 bytes
        cfg.Certificados().SetDadosPFX(Cred().pfx);
        cfg.Certificados().SetSenha(dfeteste::kSenhaPFX);
        cfg.Arquivos().SetPathSalvar(tmp.Path() + "docs");
        cfg.WebServices().SetTimeOut(3000);
        // The CA that issued the local server's certificate is handed over as a PEM file. A
        // certificate from another CA, such as servidorEstranho, then fails the trust check.
        comp.SSL().ArquivoCA = tmp.Write("ac.pem", Cred().ac.CertificadoPem);
        // The handler leaves its bool argument untouched, so an error is logged and still raised.
        // The test of the handler that takes everything sets it to true instead.
        comp.OnGerarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
    }
    // Starts a server that presents `cert` and accepts clients issued by `acClientes`. It answers
    // kResposta until a test changes Corpo, Status or AtrasoMs, which must happen before the
    // request. The caller owns the server and must keep it alive during the exchange.
    std::unique_ptr<sim::TSoapHttpsServer> Servidor(const sim::TCertificadoTeste& cert, const std::string& acClientes) {
        auto s = std::make_unique<sim::TSoapHttpsServer>(cert, acClientes);
        s->Corpo = kResposta;
        s->Iniciar();
        return s;
    }
    std::vector<std::string> Salvos() const {
        std::vector<std::string> r;
        // When nothing was saved the folder may not exist, and directory_iterator would throw on a
        // missing path.
        if (!rtl::DirectoryExists(tmp.Path() + "docs")) return r;
        for (const auto& e : std::filesystem::directory_iterator(tmp.Path() + "docs")) r.push_back(e.path().filename());
        // The directory is listed in no defined order; sorting lets a test compare names by
        // position.
        std::sort(r.begin(), r.end());
        return r;
    }
    // Declared before comp, so it is destroyed after it and the folder outlives the component that
    // writes there.
    testsupport::TempDir tmp;
    dfeteste::TDFeTeste comp;
    std::vector<std::string> log;
};

TEST_F(Servico, SendsTheSoap12EnvelopeWithTheClientCertificateAndReadsTheReply) {
    auto srv = Servidor(Cred().servidor, Cred().ac.CertificadoPem);
    // With this on, the test expects four files: the sent and the received one, each also in a
    // form that ends in "-soap.xml".
    comp.Configuracoes().WebServices().Salvar = true;
    TServicoTeste ws(&comp);
    ws.Endereco = srv->Url("/ws/NfeStatusServico2.asmx");
    ASSERT_TRUE(ws.Executar());
    EXPECT_EQ(1, ws.Finalizados);

    const std::string servico = std::string(kNS) + "/wsdl/NfeStatusServico2";
    // Compared byte for byte with what the server received, so attribute order, the XML
    // declaration and the absence of white space between elements all count.
    const std::string envelope =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<soap12:Header><nfeCabecMsg xmlns=\"" + servico + "\"><cUF>35</cUF><versaoDados>3.10</versaoDados>"
        "</nfeCabecMsg></soap12:Header><soap12:Body><nfeDadosMsg xmlns=\"" + servico + "\">" + kConsulta +
        "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    const auto reqs = srv->Requisicoes();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_EQ("POST", reqs[0].Metodo);
    EXPECT_EQ("/ws/NfeStatusServico2.asmx", reqs[0].Caminho);
    EXPECT_EQ(envelope, reqs[0].Corpo);
    EXPECT_EQ(envelope, ws.EnvelopeSoap());
    // The server's header map is looked up with lower-case names. SOAP 1.2 uses the
    // application/soap+xml type.
    EXPECT_EQ("application/soap+xml; charset=utf-8", reqs[0].Cabecalhos.at("content-type"));
    // The action travels inside double quotes, which are part of the header's value.
    EXPECT_EQ("\"" + servico + "/nfeStatusServicoNF2\"", reqs[0].Cabecalhos.at("soapaction"));
    // The subject as the server saw it shows that the client certificate was really presented in
    // the handshake.
    EXPECT_NE(std::string::npos, reqs[0].SujeitoCliente.find("POSTO TESTE LTDA:58716523000119"));
    EXPECT_EQ(kResposta, ws.RetornoWS());
    EXPECT_EQ("<retConsStatServ versao=\"3.10\"><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo>"
              "</retConsStatServ>",
              ws.RetWS());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("Inicio TServicoTeste", log.front());

    const auto salvos = Salvos();
    ASSERT_EQ(4u, salvos.size());
    // Listed in sorted order: '-' comes before '.', so "-ped-sta-soap.xml" precedes
    // "-ped-sta.xml". This holds because the files are expected to share the same kind of prefix.
    const char* finais[] = {"-ped-sta-soap.xml", "-ped-sta.xml", "-sta-soap.xml", "-sta.xml"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(rtl::EndsText(finais[i], salvos[i])) << salvos[i];
        // The first hyphen is at index 14, so exactly 14 characters without a hyphen stand before
        // the ending.
        EXPECT_EQ(14u, salvos[i].find('-')) << salvos[i];
    }
    // the certificate's password reaches no log line and no saved file
    for (const auto& l : log) EXPECT_EQ(std::string::npos, l.find(dfeteste::kSenhaPFX));
    for (const auto& s : salvos)
        EXPECT_EQ(std::string::npos, rtl::ReadFileBytes(tmp.Path() + "docs/" + s).find(dfeteste::kSenhaPFX));
}

TEST_F(Servico, NoHeaderElementAndNoAction) {
    auto srv = Servidor(Cred().servidor, Cred().ac.CertificadoPem);
    // This switch alone keeps the exchange from leaving files, which the last expectation of the
    // test confirms.
    comp.Configuracoes().Geral().Salvar = false;
    TServicoTeste ws(&comp);
    ws.Endereco = srv->Url();
    ws.SemCabecalho = true;
    ws.Acao = "*";
    ASSERT_TRUE(ws.Executar());
    const auto req = srv->Requisicoes().at(0);
    // The search covers the whole body, so neither an opening nor a closing Header tag may remain.
    EXPECT_EQ(std::string::npos, req.Corpo.find("Header"));
    EXPECT_EQ(0u, req.Cabecalhos.count("soapaction"));
    EXPECT_TRUE(Salvos().empty());
}

TEST_F(Servico, SignedMessageGoesUnchangedAndItsSignatureHolds) {
    auto srv = Servidor(Cred().servidor, Cred().ac.CertificadoPem);
    TServicoTeste ws(&comp);
    ws.Endereco = srv->Url();
    ws.Assinar = true;
    ASSERT_TRUE(ws.Executar());
    const std::string corpo = srv->Requisicoes().at(0).Corpo;
    // Position 0 means that a signed message goes out without the XML declaration that precedes
    // the unsigned envelope.
    EXPECT_EQ(0u, corpo.find("<soap12:Envelope"));
    const size_t a = corpo.find("<inutNFe"), b = corpo.find("</inutNFe>");
    ASSERT_NE(std::string::npos, b);
    std::string msg;
    // The element is cut from the body the server received, not from the service's own copy, so a
    // byte changed on the way would break the signature. "</inutNFe>" has 10 characters, hence b +
    // 10.
    EXPECT_TRUE(comp.SSL().VerificarAssinatura(corpo.substr(a, b + 10 - a), msg, "infInut")) << msg;
}

TEST_F(Servico, TransportFailuresEndInThePortugueseMessageWithBothCodes) {
    const std::string prefixo = "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n";
    // One failing exchange: the certificate the server shows, the CA it accepts clients from, its
    // HTTP status, its delay, and the text expected after the common prefix.
    struct Caso {
        const char* nome;
        const sim::TCertificadoTeste* servidor;
        const sim::TCertificadoTeste* acClientes;
        int status;
        int atrasoMs;
        std::string depoisDoPrefixo;  // start of the rest
    } casos[] = {
        {"HTTP 500 com SOAP fault", &Cred().servidor, &Cred().ac, 500, 0, "Erro Interno: 0\r\nErro HTTP: 500"},
        {"HTTP 404", &Cred().servidor, &Cred().ac, 404, 0, "Erro Interno: 0\r\nErro HTTP: 404"},
        {"tempo esgotado", &Cred().servidor, &Cred().ac, 200, 1500, "Erro Interno: 28\r\nErro HTTP: 0\r\nTempo de espera esgotado"},
        {"servidor não confiável", &Cred().servidorEstranho, &Cred().ac, 200, 0,
         "Erro Interno: 60\r\nErro HTTP: 0\r\nCertificado do servidor não é confiável"},
        {"certificado do cliente recusado", &Cred().servidor, &Cred().outraAc, 200, 0, "Erro Interno: "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto srv = Servidor(*c.servidor, c.acClientes->CertificadoPem);
        // Status and delay are set on a server that is already running, which works because the
        // request is only made further down.
        srv->Status = c.status;
        srv->AtrasoMs = c.atrasoMs;
        if (c.status != 200) srv->Corpo = "<soap:Fault>falhou</soap:Fault>";
        // The delayed row waits 1500 ms against a limit of 300 ms, so it must time out. The other
        // rows get 3000 ms, which leaves room for a slow machine.
        comp.Configuracoes().WebServices().SetTimeOut(c.atrasoMs ? 300 : 3000);
        TServicoTeste ws(&comp);
        ws.Endereco = srv->Url();
        const std::string m = Mensagem([&] { ws.Executar(); });
        // Position 0 requires the message to begin with the expected text. The row for the refused
        // client certificate stops after "Erro Interno: ", so its code is left open and the next
        // check covers the HTTP line.
        EXPECT_EQ(0u, m.find(prefixo + c.depoisDoPrefixo)) << m;
        EXPECT_NE(std::string::npos, m.find("\r\nErro HTTP: ")) << m;
        // FinalizarServico runs once even though Executar ends in an exception.
        EXPECT_EQ(1, ws.Finalizados);
        // The error is the last line logged, with "ERRO: " in front of the same text.
        EXPECT_EQ(0u, log.back().find("ERRO: " + prefixo)) << log.back();
    }
}

TEST_F(Servico, TransmitErrorHookRetriesOrSwallows) {
    auto srv = Servidor(Cred().servidor, Cred().ac.CertificadoPem);
    srv->Status = 503;
    int chamadas = 0;
    comp.OnTransmitError = [&](int http, int interno, const std::string& url, const std::string& dados,
                               const std::string& acao, bool& retentar, bool&) {
        ++chamadas;
        EXPECT_EQ(503, http);
        // The server did answer, so the failure shows in the HTTP status while the internal code
        // stays 0.
        EXPECT_EQ(0, interno);
        EXPECT_EQ(srv->Url(), url);
        EXPECT_NE(std::string::npos, dados.find(kConsulta));
        EXPECT_NE(std::string::npos, acao.find("nfeStatusServicoNF2"));
        // Asks for a retry on the first call only. The first 503 leads to a second request, the
        // second 503 is raised, and so two requests and two calls are expected.
        retentar = chamadas == 1;
    };
    TServicoTeste ws(&comp);
    ws.Endereco = srv->Url();
    EXPECT_NE(std::string::npos, Mensagem([&] { ws.Executar(); }).find("Erro HTTP: 503"));
    EXPECT_EQ(2u, srv->Requisicoes().size());
    EXPECT_EQ(2, chamadas);

    // This second hook marks the failure as handled through its last argument, which makes
    // Executar return false instead of raising.
    comp.OnTransmitError = [&](int, int, const std::string&, const std::string&, const std::string&, bool&,
                               bool& tratado) { tratado = true; };
    EXPECT_FALSE(ws.Executar());  // no reply, no exception
    EXPECT_TRUE(ws.RetornoWS().empty());
    // The server counts across both runs: two requests from the first and one from the second,
    // which is not repeated.
    EXPECT_EQ(3u, srv->Requisicoes().size());
}

TEST_F(Servico, ALogHandlerThatTakesEverythingTurnsFailureIntoFalse) {
    auto srv = Servidor(Cred().servidor, Cred().ac.CertificadoPem);
    srv->Status = 500;
    // Setting the flag on each line also covers the error line, and that is what stops the
    // exception.
    comp.OnGerarLog = [this](const std::string& linha, bool& tratado) {
        log.push_back(linha);
        tratado = true;
    };
    TServicoTeste ws(&comp);
    ws.Endereco = srv->Url();
    // Starts as true so that the false checked below can only come from Executar.
    bool r = true;
    EXPECT_NO_THROW(r = ws.Executar());
    EXPECT_FALSE(r);
    EXPECT_EQ(0u, log.back().find("ERRO: WebService Consulta Status"));
}

TEST_F(Servico, StopsBeforeSendingWithoutAddressOrWithAnExpiredCertificate) {
    auto srv = Servidor(Cred().servidor, Cred().ac.CertificadoPem);
    TServicoTeste semUrl(&comp);
    EXPECT_EQ("URL não definida para: TServicoTeste", Mensagem([&] { semUrl.Executar(); }));
    // The run ends before the stage that calls FinalizarServico, unlike a transport failure.
    EXPECT_EQ(0, semUrl.Finalizados);
    EXPECT_TRUE(Salvos().empty());

    // The base class used directly has no address of its own and stops at DefinirURL, naming its
    // own class in the message.
    TDFeWebService base(&comp);
    EXPECT_EQ("DefinirURL não implementado para: TDFeWebService", Mensagem([&] { base.Executar(); }));

    auto& cert = comp.Configuracoes().Certificados();
    // The password given to PFX must match the one passed to SetSenha, otherwise the certificate
    // could not be opened and its date would not be reached.
    cert.SetDadosPFX(Cred().vencido.PFX("x"));
    cert.SetSenha("x");
    cert.SetNumeroSerie("01");
    TServicoTeste ws(&comp);
    ws.Endereco = srv->Url();
    const std::string m = Mensagem([&] { ws.Executar(); });
    EXPECT_NE(std::string::npos,
              m.find("Data de Validade do Certificado já expirou: " +
                     rtl::FormatDateTime("dd/mm/yyyy", comp.SSL().CertDataVenc())))
        << m;
    // The validity check runs before any connection, so the server has received no request.
    EXPECT_TRUE(srv->Requisicoes().empty());
    // without the check the exchange goes on, and the server turns the expired certificate away
    cert.VerificarValidade = false;
    const std::string m2 = Mensagem([&] { ws.Executar(); });
    EXPECT_NE(std::string::npos, m2.find("Erro Interno: ")) << m2;
    // Waits in steps of 10 ms, at most 200 times or about two seconds, and stops as soon as a
    // refused handshake is counted.
    for (int i = 0; i < 200 && srv->HandshakesRecusados() == 0; ++i)  // the server may see it after the client
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(srv->HandshakesRecusados(), 1);
}

TEST_F(Servico, AjustarOpcoesCopiesTheWriterSettingsAndTheTimeZone) {
    auto& cfg = comp.Configuracoes();
    cfg.Geral().SetFormatoAlerta("%TAG%: %MSG%");
    // Set to false because a fresh writer strips accents and repeated spaces; the values found in
    // `op` must then have been copied.
    cfg.Geral().RetirarAcentos = false;
    cfg.Geral().RetirarEspacos = false;
    cfg.WebServices().TimeZoneConf().SetModoDeteccao(tzManual);
    cfg.WebServices().TimeZoneConf().SetTimeZoneStr("-04:00");
    // AjustarOpcoes changes the shared TimeZoneConf as well as `op`. The old value is kept here
    // and put back at the end, so later tests in the same process do not run with "-04:00".
    TTimeZoneConf antes;
    antes.Assign(TimeZoneConf());
    TServicoTeste ws(&comp);
    TGeradorOpcoes op;
    ws.AjustarOpcoes(op);
    EXPECT_EQ("%TAG%: %MSG%", op.FormatoAlerta);
    EXPECT_FALSE(op.RetirarAcentos);
    EXPECT_FALSE(op.RetirarEspacos);
    EXPECT_EQ(tzManual, TimeZoneConf().ModoDeteccao());
    EXPECT_EQ("-04:00", TimeZoneConf().TimeZoneStr());
    // The checks above are EXPECT, not ASSERT, so a failed one does not return early and skip this
    // restore.
    TimeZoneConf().Assign(antes);
}

}  // namespace
