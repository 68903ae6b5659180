#pragma once
// HTTP(S) client of the program: POST and GET with a PKCS#12 client certificate,
// proxy and time-outs. The server's certificate and host name are verified unless
// a caller turns it off explicitly.
#include <string>
#include <vector>

struct evp_pkey_st;
struct x509_st;

namespace net {

enum class TVersaoTLS { tlsQualquer, tlsV1_0, tlsV1_1, tlsV1_2, tlsV1_3 };

class THTTPSend {
public:
    THTTPSend();
    ~THTTPSend();
    THTTPSend(const THTTPSend&) = delete;
    THTTPSend& operator=(const THTTPSend&) = delete;

    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 5000;  // milliseconds, to connect and for the whole exchange
    bool VerificarServidor = true;
    std::string ArquivoCA;  // PEM bundle trusted besides the system's; empty = system's only
    TVersaoTLS VersaoTLS = TVersaoTLS::tlsQualquer;  // lowest version accepted
    std::string ContentType;
    std::vector<std::string> Cabecalhos;  // "Name: value"

    // Client certificate and key as PKCS#12 bytes; the password is kept only scrambled.
    void SetCertificadoPFX(const std::string& dadosPFX, const std::string& senha);
    // Client certificate and key as OpenSSL objects (a token's key signs on the token). Not
    // owned: they must outlive the exchanges.
    void SetCertificadoChave(x509_st* certificado, evp_pkey_st* chave);
    void LimparCertificado();
    bool TemCertificado() const { return !FPFX.empty() || FCertX509 != nullptr; }
    std::string UserAgent;

    // Clears the headers, the content type and the last reply (not the settings).
    void Clear();
    // True when a reply arrived (any HTTP status); false on a transport failure.
    bool Post(const std::string& url, const std::string& corpo);
    bool Get(const std::string& url);

    int ResultCode() const { return FResultCode; }     // HTTP status, 0 without a reply
    int ErroInterno() const { return FErroInterno; }   // transport error code, 0 when none
    const std::string& ErroTexto() const { return FErroTexto; }  // Portuguese description
    const std::string& Resposta() const { return FResposta; }

private:
    bool Executar(const std::string& url, const std::string* corpo);
    std::string Senha() const;

    x509_st* FCertX509 = nullptr;
    evp_pkey_st* FChaveX509 = nullptr;
    std::string FPFX;
    std::string FSenha;  // combined with FChave
    std::string FChave;
    int FResultCode = 0;
    int FErroInterno = 0;
    std::string FErroTexto;
    std::string FResposta;
};

// Portuguese text of a transport error code of Post/Get.
std::string DescricaoErro(int erroInterno);

}  // namespace net
