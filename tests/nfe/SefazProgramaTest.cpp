// The demo's simulated tax authority as its own program, reached over HTTPS as another NF-e
// client reaches a real one: its own TLS stack keeping the session between connections, SOAP
// 1.1 or 1.2 with any prefixes, layout 3.10 or 4.00. Every answer is the one a real authority
// or its web server gives, and no request ends the program.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <map>
#include <string>
#include <vector>

#include "dfe/pcnConversao.h"
#include "dfe/pcnConversaoNFe.h"
#include "nfe/component/BrioNFe.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "tests/nfe/NFeTestSupport.h"
#include "tests/support/SefazPrograma.h"
#include "tests/support/TempDir.h"

using namespace nfe;
using namespace dfe;

namespace {

const char* const kCNPJ = "58716523000119";  // the emitter of the test documents
const char* const kNS = "http://www.portalfiscal.inf.br/nfe";
// The program is run from the build tree, so it has to be built before these tests.
const std::string kPrograma = std::string(QUENDOR_BINARY_DIR) + "/sim/sefaz/quendor-sefaz";

// A status of 0 means that the connection was refused or that the answer had no HTTP/1.1 status
// line; the texts then stay empty or hold what little arrived.
struct Resposta {
    int status = 0;  // -1: the TLS handshake failed
    std::string tipo, corpo;
    bool sessaoRetomada = false;
};

// A client with a TLS stack of its own (OpenSSL), the station's certificate of the program's
// folder, that keeps its TLS session from one connection to the next as a connection pool does.
class Cliente {
public:
    // The file names are appended directly, so `pasta` must end with a slash. The fixture starts
    // the program before any client is made, and the certificate files are looked up in that
    // program's folder.
    explicit Cliente(const std::string& pasta) {
        FCtx = SSL_CTX_new(TLS_client_method());
        const std::string estacao = pasta + "sefaz-demo/estacao-" + kCNPJ;
        SSL_CTX_use_certificate_file(FCtx, (estacao + ".pem").c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(FCtx, (estacao + ".key").c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_load_verify_locations(FCtx, (pasta + "sefaz-ac.pem").c_str(), nullptr);
        // With SSL_VERIFY_PEER the handshake fails unless the server's certificate chains to the
        // authority loaded above.
        SSL_CTX_set_verify(FCtx, SSL_VERIFY_PEER, nullptr);
    }
    ~Cliente() {
        if (FSessao) SSL_SESSION_free(FSessao);
        SSL_CTX_free(FCtx);
    }
    // A copy would free the same context and session a second time.
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;

    // One HTTP request on a new connection (the session of the last one offered again).
    Resposta Pedir(int porta, const std::string& metodo, const std::map<std::string, std::string>& cabecalhos,
                   const std::string& corpo = {}) {
        Resposta r;
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(porta));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Ten seconds without data end a read, so a silent server makes the test fail instead of
        // hanging it.
        timeval tv{10, 0};
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(s);
            return r;
        }
        SSL* ssl = SSL_new(FCtx);
        SSL_set_fd(ssl, s);
        // On the first connection there is nothing to offer and a full handshake follows.
        if (FSessao) SSL_set_session(ssl, FSessao);
        if (SSL_connect(ssl) != 1) {
            r.status = -1;
        } else {
            r.sessaoRetomada = SSL_session_reused(ssl) == 1;
            // The path is the same for every service; what tells them apart is the namespace in
            // the body and the SOAP action.
            std::string pedido = metodo + " /ws/nfe.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            for (const auto& [nome, valor] : cabecalhos) pedido += nome + ": " + valor + "\r\n";
            pedido += "Content-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo;
            SSL_write(ssl, pedido.data(), static_cast<int>(pedido.size()));
            std::string dados;
            char buf[8192];
            // The loop ends when the server closes the connection or the timeout expires.
            // Content-Length is not consulted, so the answer is complete only because the server
            // closes after it.
            for (int n; (n = SSL_read(ssl, buf, sizeof buf)) > 0;) dados.append(buf, static_cast<size_t>(n));
            // "HTTP/1.1 " has nine characters; from "HTTP/1.1 200 OK" atoi reads 200 and stops at
            // the space.
            if (dados.rfind("HTTP/1.1 ", 0) == 0) r.status = std::atoi(dados.c_str() + 9);
            const size_t fim = dados.find("\r\n\r\n");
            const std::string cab = dados.substr(0, fim);
            const size_t t = cab.find("Content-Type: ");
            // The 14 is the length of "Content-Type: ". When this is the last header no line end
            // is found, and substr then takes everything up to the end of `cab`.
            if (t != std::string::npos) r.tipo = cab.substr(t + 14, cab.find("\r\n", t) - t - 14);
            if (fim != std::string::npos) r.corpo = dados.substr(fim + 4);
            // The session is taken after the answer has been read, since in TLS 1.3 the tickets
            // arrive after the handshake. SSL_get1_session adds a reference that belongs to this
            // class, so the previous one is released first.
            if (SSL_SESSION* nova = SSL_get1_session(ssl)) {
                if (FSessao) SSL_SESSION_free(FSessao);
                FSessao = nova;
            }
            // Sends the closing alert without waiting for the peer's. Freed without it, the
            // session would count as badly ended and OpenSSL would not resume it.
            SSL_shutdown(ssl);
        }
        // SSL_set_fd does not hand over the socket, so it is closed separately.
        SSL_free(ssl);
        ::close(s);
        // OpenSSL's error queue belongs to the thread; entries left here could be taken for errors
        // of the next TLS call in this process.
        ERR_clear_error();
        return r;
    }

private:
    SSL_CTX* FCtx = nullptr;
    SSL_SESSION* FSessao = nullptr;
};

// Takes the first element written exactly as <tag>, without prefix or attributes, and gives an
// empty text when there is none. In "<cStat>107</cStat>" the content starts at 0 + 5 + 2 = 7 and
// the end tag at 10, which leaves three characters. For a document's own status, callers first cut
// out infProt, because the batch has a cStat too.
std::string Campo(const std::string& xml, const std::string& tag) {
    const size_t ini = xml.find("<" + tag + ">");
    if (ini == std::string::npos) return {};
    const size_t fim = xml.find("</" + tag + ">", ini);
    return xml.substr(ini + tag.size() + 2, fim - ini - tag.size() - 2);
}

const std::string kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
const std::string kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";

// An envelope as the till writes it: soap12 prefix, nfeCabecMsg when `cabecalho` is given.
std::string Envelope(const std::string& servico, const std::string& mensagem, const std::string& cabecalho = {},
                     const std::string& soap = kSoap12, const std::string& dados = "nfeDadosMsg") {
    // The service's name appears only in this namespace, which the header and the data element
    // share.
    const std::string ns = std::string(kNS) + "/wsdl/" + servico;
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"" + soap + "\">";
    if (!cabecalho.empty()) s += "<s:Header><nfeCabecMsg xmlns=\"" + ns + "\">" + cabecalho + "</nfeCabecMsg></s:Header>";
    // "nfe:nfeDadosMsg" gives the prefix nfe and declares xmlns:nfe; a name without a colon
    // declares the default namespace instead. The message inside brings its own xmlns either way.
    const std::string prefixo = dados.find(':') == std::string::npos ? "" : dados.substr(0, dados.find(':'));
    s += "<s:Body><" + dados + (prefixo.empty() ? " xmlns=\"" : " xmlns:" + prefixo + "=\"") + ns + "\">" +
         mensagem + "</" + dados + "></s:Body></s:Envelope>";
    return s;
}

// `xServ` is the whole element, not its text, so an empty argument leaves it out and makes a
// message that breaks the schema.
std::string Status(const char* versao, const char* tpAmb = "2", const char* xServ = "<xServ>STATUS</xServ>") {
    return std::string("<consStatServ versao=\"") + versao + "\" xmlns=\"" + kNS + "\"><tpAmb>" + tpAmb +
           "</tpAmb><cUF>35</cUF>" + xServ + "</consStatServ>";
}
// Only the 3.10 services get this header; the 4.00 requests are sent without one.
const char* const kCab310 = "<cUF>35</cUF><versaoDados>3.10</versaoDados>";

const std::map<std::string, std::string> kSoap12Tipo = {{"Content-Type", "application/soap+xml; charset=utf-8"}};

class SefazPrograma : public ::testing::Test {
protected:
    void SetUp() override { Inicia(); }
    // Kept apart from SetUp so that a test can start the program again on the same folders.
    // ASSERT_GT leaves only this function, not the test that called it.
    void Inicia() {
        programa = std::make_unique<testsupport::SefazPrograma>(kPrograma, pasta.Path(), config.Path(), kCNPJ);
        ASSERT_GT(programa->Porta(), 0) << programa->PrimeiraLinha();
        // Read at every start, as a new run need not have the old port.
        porta = programa->Porta();
    }
    // The 3.10 status request of the till, SOAP 1.2: the authority's cStat.
    std::string StatusDoServico(Cliente& c) {
        const Resposta r = c.Pedir(porta, "POST", kSoap12Tipo, Envelope("NfeStatusServico2", Status("3.10"), kCab310));
        return Campo(r.corpo, "cStat");
    }

    // Members are destroyed in reverse order, so the program ends before the folders it uses are
    // removed.
    testsupport::TempDir pasta, config;
    std::unique_ptr<testsupport::SefazPrograma> programa;
    int porta = 0;
};

// The first connection has no session to offer; the second and third must resume the one before.
// All three have to go through the same client, since it holds the session.
TEST_F(SefazPrograma, ClienteQueGuardaASessaoTLSFazPedidoAposPedido) {
    Cliente c(pasta.Path());
    for (int i = 0; i < 3; ++i) {
        const Resposta r = c.Pedir(porta, "POST", kSoap12Tipo, Envelope("NfeStatusServico2", Status("3.10"), kCab310));
        ASSERT_EQ(r.status, 200) << "pedido " << i + 1;
        EXPECT_EQ(Campo(r.corpo, "cStat"), "107") << r.corpo;
        EXPECT_EQ(r.sessaoRetomada, i > 0) << "pedido " << i + 1;
    }
}

// What a web server answers to what is no SOAP request of its services; the program goes on.
TEST_F(SefazPrograma, PedidoQueNenhumServicoAtendeTemARespostaDoServidorWeb) {
    // A valid request, so that in the cases using it only the method or the headers can be the
    // cause of the refusal.
    const std::string status = Envelope("NfeStatusServico2", Status("3.10"), kCab310);
    struct Caso {
        const char* nome;
        const char* metodo;
        std::map<std::string, std::string> cabecalhos;
        std::string corpo;
        int http;
        // An empty text is found in any body, so those cases check the status alone.
        const char* contem;
    };
    const std::vector<Caso> casos = {
        {"GET do endereço", "GET", {}, "", 200, "<html>"},
        {"outro método", "PUT", kSoap12Tipo, status, 405, ""},
        {"outro tipo de conteúdo", "POST", {{"Content-Type", "application/json"}}, "{}", 415, ""},
        {"corpo que não é XML", "POST", kSoap12Tipo, "<s:Envelope", 500, "soap:Sender"},
        {"envelope sem nfeDadosMsg", "POST", kSoap12Tipo,
         "<s:Envelope xmlns:s=\"" + kSoap12 + "\"><s:Body><outro/></s:Body></s:Envelope>", 500, "soap:Sender"},
        {"envelope 1.2 como SOAP 1.1", "POST", {{"Content-Type", "text/xml"}, {"SOAPAction", "\"x\""}}, status, 500,
         "VersionMismatch"},
        {"SOAP 1.1 sem ação", "POST", {{"Content-Type", "text/xml; charset=utf-8"}},
         Envelope("NfeStatusServico2", Status("3.10"), kCab310, kSoap11), 500, "soap:Client"},
        {"SOAP 1.1 com a ação de outro serviço", "POST",
         {{"Content-Type", "text/xml; charset=utf-8"},
          {"SOAPAction", "\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeAutorizacao/nfeAutorizacaoLote\""}},
         Envelope("NfeStatusServico2", Status("3.10"), kCab310, kSoap11), 500, "SOAPAction"},
        {"SOAP 1.2 com a ação de outro serviço", "POST",
         {{"Content-Type", "application/soap+xml; charset=utf-8; "
                           "action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeConsulta2/nfeConsultaNF2\""}},
         status, 500, "SOAPAction"},
    };
    Cliente c(pasta.Path());
    for (const Caso& caso : casos) {
        const Resposta r = c.Pedir(porta, caso.metodo, caso.cabecalhos, caso.corpo);
        EXPECT_EQ(r.status, caso.http) << caso.nome << "\n" << r.corpo;
        EXPECT_NE(r.corpo.find(caso.contem), std::string::npos) << caso.nome << "\n" << r.corpo;
        // Fatal, because with the program gone the remaining cases would fail for a reason that is
        // not theirs.
        ASSERT_TRUE(programa->Vivo()) << caso.nome;
        // An ordinary request after each bad one shows that it left nothing behind, neither in the
        // service nor in the client's TLS session.
        EXPECT_EQ(StatusDoServico(c), "107") << "depois de: " << caso.nome;
    }
}

// Messages as another client writes them, and what a real authority makes of them.
TEST_F(SefazPrograma, MensagensComoOutroClienteAsEscreve) {
    // The quotation marks are part of the SOAPAction header's value. The 4.00 action has none here
    // because its case adds them around the action parameter.
    const std::string acao11 = "\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2/nfeStatusServicoNF2\"";
    const std::string acao4 = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";
    struct Caso {
        const char* nome;
        std::map<std::string, std::string> cabecalhos;
        std::string corpo;
        const char* cStat;
        const char* tipo;      // the answer's content type
        const char* envelope;  // the answer's SOAP namespace
        const char* resultado;  // the answer's result element
    };
    // Refusals by the service itself, such as 252 for the wrong environment and 225 for the
    // schema, still come with HTTP 200 and a cStat. Only requests that reach no service get a 500
    // fault, as in the test above.
    const std::vector<Caso> casos = {
        {"nfeDadosMsg com prefixo", kSoap12Tipo,
         Envelope("NfeStatusServico2", Status("3.10"), kCab310, kSoap12, "nfe:nfeDadosMsg"), "107",
         "application/soap+xml", "http://www.w3.org/2003/05/soap-envelope", "nfeStatusServicoNF2Result"},
        {"SOAP 1.1 com a sua ação", {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", acao11}},
         Envelope("NfeStatusServico2", Status("3.10"), kCab310, kSoap11), "107", "text/xml",
         "http://schemas.xmlsoap.org/soap/envelope/", "nfeStatusServicoNF2Result"},
        {"ambiente de produção no serviço de homologação", kSoap12Tipo,
         Envelope("NfeStatusServico2", Status("3.10", "1"), kCab310), "252", "application/soap+xml",
         "http://www.w3.org/2003/05/soap-envelope", "nfeStatusServicoNF2Result"},
        {"layout 4.00, SOAP 1.2 com a ação",
         {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + acao4 + "\""}},
         Envelope("NFeStatusServico4", Status("4.00")), "107", "application/soap+xml",
         "http://www.w3.org/2003/05/soap-envelope", "nfeResultMsg"},
        {"layout 4.00 fora do schema", kSoap12Tipo, Envelope("NFeStatusServico4", Status("4.00", "2", "")), "225",
         "application/soap+xml", "http://www.w3.org/2003/05/soap-envelope", "nfeResultMsg"},
    };
    Cliente c(pasta.Path());
    for (const Caso& caso : casos) {
        const Resposta r = c.Pedir(porta, "POST", caso.cabecalhos, caso.corpo);
        EXPECT_EQ(r.status, 200) << caso.nome << "\n" << r.corpo;
        EXPECT_EQ(Campo(r.corpo, "cStat"), caso.cStat) << caso.nome << "\n" << r.corpo;
        // Compares the beginning only, since a charset may follow the type.
        EXPECT_EQ(r.tipo.rfind(caso.tipo, 0), 0u) << caso.nome << ": " << r.tipo;
        // The answer uses the prefix soap although the request used s; the namespace has to be
        // that of the request's SOAP version.
        EXPECT_NE(r.corpo.find(std::string("xmlns:soap=\"") + caso.envelope + "\""), std::string::npos)
            << caso.nome << "\n" << r.corpo;
        EXPECT_NE(r.corpo.find(std::string("<") + caso.resultado + " "), std::string::npos)
            << caso.nome << "\n" << r.corpo;
    }
    // the 4.00 services answer without a SOAP header; a schema fault names the schema's complaint
    const Resposta r = c.Pedir(porta, "POST", kSoap12Tipo, Envelope("NFeStatusServico4", Status("4.00", "2", "")));
    EXPECT_EQ(r.corpo.find("Header"), std::string::npos) << r.corpo;
    EXPECT_NE(Campo(r.corpo, "xMotivo").find("xServ"), std::string::npos) << r.corpo;
}

// NFC-e signed with the station's certificate of the program's folder, as the till signs them.
class SefazProgramaNFCe : public SefazPrograma {
protected:
    // The base goes first: the .pfx is read from a folder that is new for each test and has
    // nothing in it until the program has been started.
    void SetUp() override {
        SefazPrograma::SetUp();
        auto& cfg = nfe.Configuracoes();
        cfg.Geral().SetSSLLib(libOpenSSL);
        cfg.Geral().ModeloDF = moNFCe;
        cfg.Geral().VersaoDF = ve310;
        // The CSC and its identifier go into the NFC-e's QR code, so they must be set before a
        // document is signed with one.
        cfg.Geral().SetIdCSC("1");
        cfg.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
        cfg.Certificados().SetDadosPFX(rtl::ReadFileBytes(config.File("quendor/certificados/quendor-demo.pfx")));
        cfg.Certificados().SetSenha("quendor-demo");
        cfg.WebServices().SetUF("SP");
        // The same environment as the tpAmb 2 in the requests; the service answers 252 to
        // production.
        cfg.WebServices().SetAmbiente(taHomologacao);
        cfg.Arquivos().SetPathSchemas(nfetest::PastaSchemas());
    }
    // The signed document of number `numero`, without its XML declaration.
    std::string Assinada(int numero, bool comQRCode) {
        nfe.Configuracoes().Geral().IncluirQRCodeXMLNFCe = comQRCode;
        // The component is shared by the calls of a test, so the previous document is removed
        // before the new one is added.
        nfe.NotasFiscais().Clear();
        NotaFiscal& n = nfe.NotasFiscais().Add();
        nfetest::PreencherNFCe(n.NFe());
        // Number and date are set after PreencherNFCe, so these values are the ones that stay, and
        // before Assinar, because the signature covers them.
        n.NFe().Ide.nNF = numero;
        n.NFe().Ide.dEmi = rtl::Now();
        nfe.NotasFiscais().Assinar();
        std::string xml = n.XMLAssinado();
        // The text is nested in enviNFe, and XML allows a declaration only at the very start of a
        // document.
        if (xml.rfind("<?xml", 0) == 0) xml.erase(0, xml.find("?>") + 2);
        return xml;
    }
    // The document sent in a batch, synchronous or with a receipt: the authority's answer.
    std::string Envia(Cliente& c, const std::string& nfe, bool sincrono) {
        // With indSinc 1 the answer already carries the document's infProt; with 0 it carries an
        // nRec for ConsultaRecibo. The parameter `nfe` hides the member of the same name here.
        const std::string lote = std::string("<enviNFe versao=\"3.10\" xmlns=\"") + kNS +
                                 "\"><idLote>1</idLote><indSinc>" + (sincrono ? "1" : "0") + "</indSinc>" + nfe +
                                 "</enviNFe>";
        return c.Pedir(porta, "POST", kSoap12Tipo, Envelope("NfeAutorizacao", lote, kCab310)).corpo;
    }
    // The answer to the receipt's query.
    std::string ConsultaRecibo(Cliente& c, const std::string& nRec) {
        const std::string pedido = std::string("<consReciNFe versao=\"3.10\" xmlns=\"") + kNS +
                                   "\"><tpAmb>2</tpAmb><nRec>" + nRec + "</nRec></consReciNFe>";
        return c.Pedir(porta, "POST", kSoap12Tipo, Envelope("NfeRetAutorizacao", pedido, kCab310)).corpo;
    }

    TBrioNFe nfe;
};

// Both documents are built and sent the same way apart from number and QR code. The one without is
// refused with 394 and gets no protocol; the one with it is authorised with 100.
TEST_F(SefazProgramaNFCe, NFCeSemQRCodeRecusada) {
    Cliente c(pasta.Path());
    const std::string semQR = Envia(c, Assinada(11, false), true);
    EXPECT_EQ(Campo(Campo(semQR, "infProt"), "cStat"), "394") << semQR;
    EXPECT_EQ(Campo(semQR, "nProt"), "") << semQR;
    const std::string comQR = Envia(c, Assinada(12, true), true);
    EXPECT_EQ(Campo(Campo(comQR, "infProt"), "cStat"), "100") << comQR;
}

// Started again, the program goes on from its last receipt and protocol.
TEST_F(SefazProgramaNFCe, ReiniciadaSegueANumeracaoDosRecibosEProtocolos) {
    std::vector<std::string> recibos, protocolos;
    for (int numero : {21, 22}) {
        {
            // The inner block ends this client before the program stops, so the next run meets a
            // new client with no old session.
            Cliente c(pasta.Path());
            const std::string enviado = Envia(c, Assinada(numero, true), false);
            recibos.push_back(Campo(enviado, "nRec"));
            const std::string resultado = ConsultaRecibo(c, recibos.back());
            EXPECT_EQ(Campo(Campo(resultado, "infProt"), "cStat"), "100") << resultado;
            protocolos.push_back(Campo(resultado, "nProt"));
        }
        // The old program has to be gone before the new one opens the same folders. Assigning in
        // Inicia alone would start the second before destroying the first.
        programa.reset();
        Inicia();
    }
    // Guards the indexing below.
    ASSERT_EQ(recibos.size(), 2u);
    EXPECT_EQ(recibos[0].size(), 15u) << recibos[0];
    EXPECT_EQ(protocolos[0].size(), 15u) << protocolos[0];
    // A count that began again after the restart would give both documents the same number.
    EXPECT_NE(recibos[0], recibos[1]);
    EXPECT_NE(protocolos[0], protocolos[1]);
}

}  // namespace
