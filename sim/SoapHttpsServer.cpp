/*
 * Issues throw-away certificates and serves HTTPS on loopback from a single thread. Iniciar binds
 * the socket and starts Laco, which accepts one connection at a time and passes it to Atender;
 * that does the handshake, reads one request, records it, waits if told to, answers and closes.
 * FMutex guards only the list of recorded requests. The public settings are read on the server's
 * thread without it, so set them before Iniciar or while no request is under way.
 */
#include "sim/SoapHttpsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace sim {

namespace {

// Copies by length, so binary PKCS#12 bytes with zeros survive. The pointer belongs to the BIO, so
// the copy must be made before BIO_free.
std::string TextoBio(BIO* bio) {
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    return std::string(dados, static_cast<size_t>(n));
}

// The caller owns the key and frees it with EVP_PKEY_free. Text that does not parse gives null.
EVP_PKEY* LerChave(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return k;
}

X509* LerCertificado(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return c;
}

// The text is parsed as in an OpenSSL configuration file; one that does not parse leaves the
// extension out without an error. X509_add_ext stores a copy, hence the free here.
void Extensao(X509* cert, X509* emissor, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    if (ext) {
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
}

// Both GerarAC and Gerar end here. With null chaveAC and certAC the certificate is its own issuer
// and signs with its own new key; otherwise the two are only borrowed and stay the caller's to
// free.
TCertificadoTeste Emitir(const std::string& cn, EVP_PKEY* chaveAC, X509* certAC, bool ac, bool servidor,
                         int dias, long serial) {
    EVP_PKEY* chave = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    // X.509 counts versions from zero, so 2 means v3, the version that allows extensions.
    X509_set_version(cert, 2);
    if (serial == 0) {
        unsigned char b[4];
        RAND_bytes(b, sizeof b);
        // Three random bytes give 0 to 16777215, so the serial runs from 1 to 16777216 and is
        // always positive.
        serial = 1 + ((b[0] << 16) | (b[1] << 8) | b[2]);
    }
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    if (dias >= 0) {
        // Starting an hour back keeps the certificate valid for a peer whose clock runs a little
        // behind.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), static_cast<long>(dias) * 86400);
    } else {
        // An expired certificate still needs a start before its end: dias = -1 gives a window from
        // 11 days ago to 1 day ago.
        X509_gmtime_adj(X509_getm_notBefore(cert), (static_cast<long>(dias) - 10) * 86400);
        X509_gmtime_adj(X509_getm_notAfter(cert), static_cast<long>(dias) * 86400);
    }
    X509_set_pubkey(cert, chave);
    X509_NAME* nome = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("ICP-Teste"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1,
                               -1, 0);
    X509* emissor = certAC ? certAC : cert;
    // Must follow the subject entries: when self-signed, the issuer's name is copied from this
    // same subject.
    X509_set_issuer_name(cert, X509_get_subject_name(emissor));
    if (ac) {
        Extensao(cert, emissor, NID_basic_constraints, "critical,CA:TRUE");
        Extensao(cert, emissor, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        Extensao(cert, emissor, NID_basic_constraints, "CA:FALSE");
        Extensao(cert, emissor, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        Extensao(cert, emissor, NID_ext_key_usage, servidor ? "serverAuth" : "clientAuth");
        if (servidor) Extensao(cert, emissor, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(cert, chaveAC ? chaveAC : chave, EVP_sha256());

    TCertificadoTeste r;
    BIO* bio = BIO_new(BIO_s_mem());
    // Written without a cipher, so LerChave can read it back without a password.
    PEM_write_bio_PrivateKey(bio, chave, nullptr, nullptr, 0, nullptr, nullptr);
    r.ChavePem = TextoBio(bio);
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    r.CertificadoPem = TextoBio(bio);
    BIO_free(bio);
    // A null pointer makes i2d_X509 allocate the buffer itself, which is then released with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    r.CertificadoDER.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    X509_free(cert);
    EVP_PKEY_free(chave);
    return r;
}

}  // namespace

TCertificadoTeste TCertificadoTeste::GerarAC(const std::string& cn) {
    return Emitir(cn, nullptr, nullptr, true, false, 3650, 0);
}

TCertificadoTeste TCertificadoTeste::Gerar(const TCertificadoTeste& ac, const std::string& cn, bool servidor,
                                           int validadeDias, long serial) {
    // The authority travels as PEM text, so its key and certificate are parsed anew for each issue
    // and freed after Emitir has used them.
    EVP_PKEY* k = LerChave(ac.ChavePem);
    X509* c = LerCertificado(ac.CertificadoPem);
    TCertificadoTeste r = Emitir(cn, k, c, false, servidor, validadeDias, serial);
    X509_free(c);
    EVP_PKEY_free(k);
    return r;
}

std::string TCertificadoTeste::PFX(const std::string& senha) const {
    EVP_PKEY* k = LerChave(ChavePem);
    X509* c = LerCertificado(CertificadoPem);
    // No chain goes into the file, only this key and certificate; the zeros take the library's
    // default ciphers and iteration counts.
    PKCS12* p12 = PKCS12_create(senha.c_str(), "teste", k, c, nullptr, 0, 0, 0, 0, 0);
    BIO* bio = BIO_new(BIO_s_mem());
    i2d_PKCS12_bio(bio, p12);
    std::string r = TextoBio(bio);
    BIO_free(bio);
    PKCS12_free(p12);
    X509_free(c);
    EVP_PKEY_free(k);
    return r;
}

struct TSoapHttpsServer::Impl {
    SSL_CTX* ctx = nullptr;
};

TSoapHttpsServer::TSoapHttpsServer(const TCertificadoTeste& certificado, const std::string& acClientes)
    : FImpl(std::make_unique<Impl>()) {
    // Holds for the whole process: without it, writing to a connection the client has already
    // closed would end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    FImpl->ctx = SSL_CTX_new(TLS_server_method());
    EVP_PKEY* k = LerChave(certificado.ChavePem);
    X509* c = LerCertificado(certificado.CertificadoPem);
    // The context takes its own references, so the local ones can be freed just below.
    SSL_CTX_use_certificate(FImpl->ctx, c);
    SSL_CTX_use_PrivateKey(FImpl->ctx, k);
    X509_free(c);
    EVP_PKEY_free(k);
    if (!acClientes.empty()) {
        X509* ac = LerCertificado(acClientes);
        // The store is what client certificates are verified against, while the client CA list
        // only sends the authority's name so that a client can choose a certificate. The verify
        // flags then make a missing certificate fail the handshake.
        X509_STORE_add_cert(SSL_CTX_get_cert_store(FImpl->ctx), ac);
        SSL_CTX_add_client_CA(FImpl->ctx, ac);
        X509_free(ac);
        SSL_CTX_set_verify(FImpl->ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    // A server that asks for the client's certificate must name the context of its sessions,
    // or OpenSSL aborts every resumed one: a client that keeps its session (as a pool of
    // connections does) would fail every second request.
    static const unsigned char kContexto[] = "quendor-sim";
    SSL_CTX_set_session_id_context(FImpl->ctx, kContexto, sizeof kContexto - 1);
}

TSoapHttpsServer::~TSoapHttpsServer() {
    // The thread uses the context until it is joined, so stopping must come before SSL_CTX_free.
    Parar();
    SSL_CTX_free(FImpl->ctx);
}

int TSoapHttpsServer::Iniciar(int porta) {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (FSocket < 0) throw std::runtime_error("socket");
    int um = 1;
    // Lets a fixed port be bound again while connections of an earlier run are still in TIME_WAIT.
    setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(porta));
    if (::bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FSocket, 8) != 0) {
        ::close(FSocket);
        // Back to -1 so that Parar does not close the same descriptor again.
        FSocket = -1;
        throw std::runtime_error("bind/listen");
    }
    socklen_t len = sizeof a;
    // With porta 0 the system chooses the port at bind, and this reads it back.
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &len);
    FPorta = ntohs(a.sin_port);
    // Must be cleared before the thread starts, or after an earlier Parar Laco would end at once.
    FParar = false;
    FThread = std::thread([this] { Laco(); });
    return FPorta;
}

// Can be called repeatedly or without Iniciar. It joins before closing because Laco polls the
// socket, so it waits for the connection being served.
void TSoapHttpsServer::Parar() {
    FParar = true;
    if (FThread.joinable()) FThread.join();
    if (FSocket >= 0) ::close(FSocket);
    FSocket = -1;
}

std::string TSoapHttpsServer::Url(const std::string& caminho) const {
    return "https://127.0.0.1:" + std::to_string(FPorta) + caminho;
}

std::vector<TRequisicaoRecebida> TSoapHttpsServer::Requisicoes() const {
    // The copy is made under the lock, so the caller can walk it while the server records more.
    std::lock_guard<std::mutex> g(FMutex);
    return FRequisicoes;
}

void TSoapHttpsServer::Laco() {
    while (!FParar) {
        pollfd p{FSocket, POLLIN, 0};
        // The 20 ms limit is how soon an idle server notices FParar.
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept(FSocket, nullptr, nullptr);
        if (fd < 0) continue;
        // Each receive gives up after 5 seconds, so a silent client cannot hold the only thread
        // for good.
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        Atender(fd);
        ::close(fd);
    }
}

void TSoapHttpsServer::Atender(int fd) {
    SSL* ssl = SSL_new(FImpl->ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
        ++FRecusados;
        SSL_free(ssl);
        // OpenSSL's error queue belongs to the thread; entries left here would confuse
        // SSL_get_error on the next connection.
        ERR_clear_error();
        return;
    }
    TRequisicaoRecebida req;
    if (X509* cli = SSL_get1_peer_certificate(ssl)) {
        char buf[512];
        // Gives the one-line form, such as "/C=BR/O=ICP-Teste/CN=name" for certificates made by
        // Emitir, cut to the buffer's size.
        X509_NAME_oneline(X509_get_subject_name(cli), buf, sizeof buf);
        req.SujeitoCliente = buf;
        X509_free(cli);
    }
    std::string dados;
    char buf[8192];
    size_t fimCab = std::string::npos;
    size_t tamanho = 0;
    for (;;) {
        // The 4 is the blank line's "\r\n\r\n": a head ending at 100 with a length of 20 is
        // complete at 124 bytes.
        if (fimCab != std::string::npos && dados.size() >= fimCab + 4 + tamanho) break;
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) {
            if (fimCab == std::string::npos) {
                // a client that refused the handshake's outcome, or went away
                if (SSL_get_error(ssl, n) != SSL_ERROR_ZERO_RETURN) ++FRecusados;
                SSL_free(ssl);
                ERR_clear_error();
                return;
            }
            break;
        }
        dados.append(buf, static_cast<size_t>(n));
        // Searches all that has arrived, so a terminator split between two reads is still found.
        if (fimCab == std::string::npos && (fimCab = dados.find("\r\n\r\n")) != std::string::npos) {
            size_t ini = 0;
            bool primeira = true;
            while (ini < fimCab) {
                // Always found, since the last header line ends at fimCab itself; ini then becomes
                // fimCab + 2 and the loop stops.
                size_t fim = dados.find("\r\n", ini);
                const std::string linha = dados.substr(ini, fim - ini);
                ini = fim + 2;
                if (primeira) {
                    primeira = false;
                    const size_t e1 = linha.find(' ');
                    // For "POST /ws HTTP/1.1" the spaces are at 4 and 8, giving "POST" and the 3
                    // characters "/ws".
                    const size_t e2 = linha.find(' ', e1 + 1);
                    req.Metodo = linha.substr(0, e1);
                    req.Caminho = linha.substr(e1 + 1, e2 - e1 - 1);
                    continue;
                }
                const size_t dp = linha.find(':');
                if (dp == std::string::npos) continue;
                std::string nome = linha.substr(0, dp);
                std::transform(nome.begin(), nome.end(), nome.begin(),
                               [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
                std::string valor = linha.substr(dp + 1);
                while (!valor.empty() && valor.front() == ' ') valor.erase(0, 1);
                // A repeated header keeps its last value.
                req.Cabecalhos[nome] = valor;
            }
            // a length that is no number reads as none: the body is what came with the head
            auto it = req.Cabecalhos.find("content-length");
            if (it != req.Cabecalhos.end()) tamanho = std::strtoul(it->second.c_str(), nullptr, 10);
            // A length above 64 MiB is treated as none.
            if (tamanho > (64u << 20)) tamanho = 0;
        }
    }
    req.Corpo = dados.substr(fimCab + 4, tamanho);
    {
        std::lock_guard<std::mutex> g(FMutex);
        // Recorded before the delay, so a test can see the request while its answer is still
        // pending.
        FRequisicoes.push_back(req);
    }
    // Waits in 10 ms steps so that Parar can cut it short; 25 ms becomes three steps.
    for (int esperado = 0; esperado < AtrasoMs && !FParar; esperado += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TRespostaHttp r;
    if (Responder) {
        // whatever a request makes of the answering, the server goes on serving
        try {
            // Runs without FMutex held, so it may call Requisicoes.
            r = Responder(req);
        } catch (const std::exception&) {
            r = TRespostaHttp{500, "", false, false, "text/plain; charset=utf-8"};
        }
    } else {
        r.Status = Status;
        r.Corpo = Corpo;
    }
    const std::string local = Local ? Local(req) : std::string();
    if (!r.Derrubar) {
        std::string resposta = "HTTP/1.1 " + std::to_string(r.Status) + (r.Status < 400 ? " OK" : " Erro") +
                               (local.empty() ? "" : "\r\nLocation: " + local) +
                               "\r\nContent-Type: " + (r.ContentType.empty() ? ContentType : r.ContentType) +
                               "\r\nContent-Length: " +
                               std::to_string(r.Corpo.size()) + "\r\nConnection: close\r\n\r\n" + r.Corpo;
        // Content-Length still states the full size: of a 100-byte body only 50 go out, and an
        // empty body loses nothing.
        if (r.Truncar) resposta.resize(resposta.size() - r.Corpo.size() / 2);
        SSL_write(ssl, resposta.data(), static_cast<int>(resposta.size()));
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ERR_clear_error();
}

}  // namespace sim
