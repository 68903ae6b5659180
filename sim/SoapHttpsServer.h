#pragma once
// The tax authority's side of a SOAP exchange for tests: an HTTPS server on loopback
// (OpenSSL) that checks the client certificate against its own authority, records
// each request and answers with a set status and body, optionally late.
//
//   auto ca = sim::TCertificadoTeste::GerarAC("AC TESTE");
//   auto srv = sim::TCertificadoTeste::Gerar(ca, "localhost", true);
//   sim::TSoapHttpsServer servidor(srv, ca.CertificadoPem);  // clients must come from `ca`
//   servidor.Corpo = "<soap12:Envelope>...";
//   servidor.Iniciar();  // servidor.Url("/ws/NfeStatusServico4.asmx")
//
// It also makes the throw-away authorities, certificates and PKCS#12 files that the tests use.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sim {

struct TCertificadoTeste {
    std::string ChavePem;
    std::string CertificadoPem;
    std::string CertificadoDER;

    // A self-signed certification authority.
    static TCertificadoTeste GerarAC(const std::string& cn);
    // A certificate signed by `ac`. With `servidor`, its names are "localhost" and 127.0.0.1.
    // `validadeDias` may be negative (an expired one); serial 0 draws one.
    static TCertificadoTeste Gerar(const TCertificadoTeste& ac, const std::string& cn, bool servidor,
                                   int validadeDias = 30, long serial = 0);
    // Certificate and key as PKCS#12 bytes under `senha`.
    std::string PFX(const std::string& senha) const;
};

struct TRequisicaoRecebida {
    std::string Metodo;
    std::string Caminho;
    std::map<std::string, std::string> Cabecalhos;  // names in lower case
    std::string Corpo;
    std::string SujeitoCliente;  // subject of the client certificate, empty without one
};

// An answer made for one request: status and body, or a connection closed without an
// answer, or an answer cut short in the middle of its body.
struct TRespostaHttp {
    TRespostaHttp() = default;
    TRespostaHttp(int status, std::string corpo, bool derrubar = false, bool truncar = false,
                  std::string contentType = {})
        : Status(status), Corpo(std::move(corpo)), Derrubar(derrubar), Truncar(truncar),
          ContentType(std::move(contentType)) {}
    int Status = 200;
    std::string Corpo;
    bool Derrubar = false;
    bool Truncar = false;
    std::string ContentType;  // empty: the server's
};

class TSoapHttpsServer {
public:
    // `acClientes` empty: no client certificate asked for; else one signed by it is required.
    TSoapHttpsServer(const TCertificadoTeste& certificado, const std::string& acClientes);
    ~TSoapHttpsServer();
    TSoapHttpsServer(const TSoapHttpsServer&) = delete;
    TSoapHttpsServer& operator=(const TSoapHttpsServer&) = delete;

    int Status = 200;
    std::string Corpo;
    std::string ContentType = "application/soap+xml; charset=utf-8";
    int AtrasoMs = 0;  // wait before answering
    // When set, makes the answer of each request (on the server's thread) instead of Status/Corpo.
    std::function<TRespostaHttp(const TRequisicaoRecebida&)> Responder;
    // When set, the Location header (a redirect) of each answer; none when it gives "".
    std::function<std::string(const TRequisicaoRecebida&)> Local;

    // Listens on 127.0.0.1 at `porta` (0: one the system picks), returns the port; throws when
    // it cannot listen there.
    int Iniciar(int porta = 0);
    void Parar();
    int Porta() const { return FPorta; }
    std::string Url(const std::string& caminho = "/ws") const;  // https://127.0.0.1:<porta><caminho>

    std::vector<TRequisicaoRecebida> Requisicoes() const;
    int HandshakesRecusados() const { return FRecusados; }

private:
    void Laco();
    void Atender(int fd);

    struct Impl;
    std::unique_ptr<Impl> FImpl;
    int FSocket = -1;
    int FPorta = 0;
    std::atomic<bool> FParar{false};
    std::atomic<int> FRecusados{0};
    std::thread FThread;
    mutable std::mutex FMutex;
    std::vector<TRequisicaoRecebida> FRequisicoes;
};

}  // namespace sim
