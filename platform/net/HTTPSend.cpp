/*
 * Runs one HTTP exchange per call on a fresh libcurl handle and keeps the outcome in the object.
 * Post and Get both lead to Executar, which resets the last outcome, copies the public settings
 * and the client certificate into the handle, performs the transfer and stores status, reply and
 * error text. The certificate comes either as PKCS#12 bytes or as OpenSSL objects, which a
 * callback installs while the TLS context is prepared. Settings, headers and certificate stay
 * between calls, so they must be set before Post or Get.
 */
#include "platform/net/HTTPSend.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <chrono>
#include <mutex>

namespace net {

namespace {

// curl's process-wide set-up has to come before the first handle; call_once makes a second thread
// constructing an object at the same moment wait for it.
void IniciarCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl may deliver the body in several pieces, hence the append. Returning a number other than
// the bytes received would abort the transfer.
size_t Receber(char* dados, size_t tamanho, size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tamanho * n);
    return tamanho * n;
}

// XOR with the repeated key, which is its own inverse: 0x41 with key byte 0x31 gives 0x70, and
// 0x70 with 0x31 gives 0x41 again. The test for an empty key also avoids a modulo by zero.
std::string Combinar(const std::string& texto, const std::string& chave) {
    std::string r = texto;
    if (chave.empty()) return r;
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<char>(r[i] ^ chave[i % chave.size()]);
    return r;
}

// These libcurl values set the lowest version, not the exact one; tlsQualquer falls to the default
// and leaves the choice to libcurl.
long VersaoCurl(TVersaoTLS v) {
    switch (v) {
        case TVersaoTLS::tlsV1_0: return CURL_SSLVERSION_TLSv1_0;
        case TVersaoTLS::tlsV1_1: return CURL_SSLVERSION_TLSv1_1;
        case TVersaoTLS::tlsV1_2: return CURL_SSLVERSION_TLSv1_2;
        case TVersaoTLS::tlsV1_3: return CURL_SSLVERSION_TLSv1_3;
        default: return CURL_SSLVERSION_DEFAULT;
    }
}

struct ParCertificado {
    X509* cert;
    EVP_PKEY* chave;
};

// The certificate goes in before the key, so that OpenSSL can check that the key belongs to it. A
// result other than CURLE_OK stops the connection and becomes the result of the transfer.
CURLcode ConfigurarContexto(CURL*, void* contexto, void* dados) {
    auto* par = static_cast<ParCertificado*>(dados);
    auto* ctx = static_cast<SSL_CTX*>(contexto);
    if (SSL_CTX_use_certificate(ctx, par->cert) != 1 || SSL_CTX_use_PrivateKey(ctx, par->chave) != 1)
        return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

}  // namespace

std::string DescricaoErro(int erroInterno) {
    switch (erroInterno) {
        case CURLE_OK: return {};
        case CURLE_UNSUPPORTED_PROTOCOL: return "Protocolo não suportado";
        case CURLE_URL_MALFORMAT: return "Endereço inválido";
        case CURLE_COULDNT_RESOLVE_PROXY: return "Proxy não encontrado";
        case CURLE_COULDNT_RESOLVE_HOST: return "Servidor não encontrado";
        case CURLE_COULDNT_CONNECT: return "Não foi possível conectar ao servidor";
        case CURLE_OPERATION_TIMEDOUT: return "Tempo de espera esgotado";
        case CURLE_SSL_CONNECT_ERROR: return "Falha na negociação TLS com o servidor";
        case CURLE_PEER_FAILED_VERIFICATION: return "Certificado do servidor não é confiável";
        case CURLE_SSL_CERTPROBLEM: return "Certificado do cliente inválido ou senha errada";
        case CURLE_SSL_CACERT_BADFILE: return "Arquivo de autoridades certificadoras inválido";
        case CURLE_SEND_ERROR: return "Falha ao enviar os dados";
        // In TLS 1.3 a server can refuse the client certificate after the client has finished its
        // handshake, so the refusal may show up only on reading.
        case CURLE_RECV_ERROR: return "Falha ao receber a resposta (o servidor pode ter recusado o certificado)";
        case CURLE_GOT_NOTHING: return "O servidor não respondeu";
        default: return std::string("Erro de comunicação: ") + curl_easy_strerror(static_cast<CURLcode>(erroInterno));
    }
}

THTTPSend::THTTPSend() { IniciarCurl(); }

THTTPSend::~THTTPSend() { LimparCertificado(); }

void THTTPSend::SetCertificadoPFX(const std::string& dadosPFX, const std::string& senha) {
    FPFX = dadosPFX;
    const auto ns = std::chrono::steady_clock::now().time_since_epoch().count();
    FChave = std::to_string(ns) + "q";
    FSenha = Combinar(senha, FChave);
}

// Drops the PKCS#12 data first, so that Executar finds just this pair.
void THTTPSend::SetCertificadoChave(x509_st* certificado, evp_pkey_st* chave) {
    LimparCertificado();
    FCertX509 = certificado;
    FChaveX509 = chave;
}

// clear() by itself only resets the length, so the contents are overwritten with zeros before it.
// The OpenSSL objects are merely let go, not freed.
void THTTPSend::LimparCertificado() {
    FCertX509 = nullptr;
    FChaveX509 = nullptr;
    FPFX.assign(FPFX.size(), '\0');
    FPFX.clear();
    FSenha.assign(FSenha.size(), '\0');
    FSenha.clear();
    FChave.clear();
}

std::string THTTPSend::Senha() const { return Combinar(FSenha, FChave); }

void THTTPSend::Clear() {
    Cabecalhos.clear();
    ContentType.clear();
    FResposta.clear();
    FResultCode = 0;
    FErroInterno = 0;
    FErroTexto.clear();
}

// The pointer selects the method: an empty body is still a POST, a null pointer makes a GET.
bool THTTPSend::Post(const std::string& url, const std::string& corpo) { return Executar(url, &corpo); }

bool THTTPSend::Get(const std::string& url) { return Executar(url, nullptr); }

bool THTTPSend::Executar(const std::string& url, const std::string* corpo) {
    FResposta.clear();
    FResultCode = 0;
    FErroInterno = 0;
    FErroTexto.clear();

    CURL* c = curl_easy_init();
    if (!c) {
        FErroInterno = CURLE_FAILED_INIT;
        FErroTexto = DescricaoErro(FErroInterno);
        return false;
    }
    curl_slist* cab = nullptr;
    if (!ContentType.empty()) cab = curl_slist_append(cab, ("Content-Type: " + ContentType).c_str());
    for (const auto& h : Cabecalhos) cab = curl_slist_append(cab, h.c_str());
    // A header name without a value removes the "Expect: 100-continue" that libcurl adds to larger
    // bodies, and with it the wait for the server's go-ahead.
    cab = curl_slist_append(cab, "Expect:");

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cab);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Receber);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &FResposta);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeOut));
    // The total includes the connection phase: 5000 means five seconds in all, not five plus five.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeOut));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, VersaoCurl(VersaoTLS));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, VerificarServidor ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, VerificarServidor ? 2L : 0L);
    if (!ArquivoCA.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ArquivoCA.c_str());
    if (corpo) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl keeps the pointer without copying, so the body must live until the transfer
        // ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo->size()));
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    if (!ProxyHost.empty()) {
        std::string proxy = ProxyHost;
        if (!ProxyPort.empty() && ProxyPort != "0") proxy += ":" + ProxyPort;
        curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
        if (!ProxyUser.empty()) curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
        if (!ProxyPass.empty()) curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
    } else {
        // An empty string also switches off a proxy named in the environment variables, which
        // libcurl would otherwise use.
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    }
    if (!UserAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, UserAgent.c_str());
    // libcurl receives the address of this local, so it has to stay in scope until
    // curl_easy_perform returns.
    ParCertificado par{FCertX509, FChaveX509};
    if (FCertX509 && FChaveX509) {
        curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &ConfigurarContexto);
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &par);
    }
    std::string senha;
    if (!FPFX.empty()) {
        curl_blob blob{const_cast<char*>(FPFX.data()), FPFX.size(), CURL_BLOB_COPY};
        curl_easy_setopt(c, CURLOPT_SSLCERT_BLOB, &blob);
        curl_easy_setopt(c, CURLOPT_SSLCERTTYPE, "P12");
        senha = Senha();
        curl_easy_setopt(c, CURLOPT_KEYPASSWD, senha.c_str());
    }

    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    // Must be read before the handle is released. The status stays 0 when no response line came,
    // but can be 200 although rc reports a failure, for instance when the connection drops in the
    // middle of the body.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(cab);
    curl_easy_cleanup(c);
    senha.assign(senha.size(), '\0');

    FResultCode = static_cast<int>(status);
    if (rc != CURLE_OK) {
        FErroInterno = static_cast<int>(rc);
        FErroTexto = DescricaoErro(FErroInterno);
        return false;
    }
    return true;
}

}  // namespace net
