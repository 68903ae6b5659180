/*
 * Posts a SOAP body over HTTP or HTTPS and returns the reply, adding a client certificate on HTTPS
 * when one is set. The caller fills in the URL, headers, proxy and certificate fields first;
 * Execute then splits the URL, resets the THTTPSend object it reuses, settles the certificate,
 * writes the headers and posts. A certificate given by serial number is looked up late, inside
 * Execute. The two result codes are members, so they can still be read after Execute has thrown.
 */
#include "dfe/BrioHTTPReqResp.h"

#include "dfe/BrioDFeCapicom.h"
#include "platform/net/HTTPSend.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/StrUtils.h"

namespace dfe {

namespace {

struct TUrl {
    std::string Esquema, Host, Porta, Caminho;
};

// Cuts the scheme, then the authority, then the path. An authority of user@srv:8443 gives Host srv
// and Porta 8443; the part before the @ is dropped. Porta stays empty when the URL names no port,
// and a URL without a slash after the host gets the path "/".
TUrl Dividir(const std::string& url) {
    TUrl u;
    std::string resto = url;
    const size_t e = resto.find("://");
    if (e != std::string::npos) {
        u.Esquema = resto.substr(0, e);
        resto = resto.substr(e + 3);
    }
    const size_t barra = resto.find('/');
    std::string autoridade = resto.substr(0, barra);
    u.Caminho = barra == std::string::npos ? "/" : resto.substr(barra);
    const size_t q = u.Caminho.find('?');  // the query is not sent
    if (q != std::string::npos) u.Caminho.erase(q);
    const size_t arroba = autoridade.rfind('@');
    if (arroba != std::string::npos) autoridade = autoridade.substr(arroba + 1);
    const size_t dp = autoridade.rfind(':');
    // A bracket after the last colon means that colon belongs to an IPv6 literal: [::1] has no
    // port, while [::1]:8443 does.
    if (dp != std::string::npos && autoridade.find(']', dp) == std::string::npos) {
        u.Porta = autoridade.substr(dp + 1);
        autoridade.erase(dp);
    }
    u.Host = autoridade;
    return u;
}

}  // namespace

TBrioHTTPReqResp::TBrioHTTPReqResp() : FHTTP(std::make_unique<net::THTTPSend>()) {}
TBrioHTTPReqResp::~TBrioHTTPReqResp() = default;

void TBrioHTTPReqResp::SetCertificate(const std::string& pCertSerialNumber) {
    if (pCertSerialNumber == FCertSerialNumber) return;
    FCertSerialNumber = pCertSerialNumber;
    // Emptying the loaded certificate makes the next HTTPS Execute look up the new number;
    // otherwise the old certificate would go out under it.
    FCertificate = certstore::TCertificado();
}

void TBrioHTTPReqResp::SetCertificate(const certstore::TCertificado& pCertificate) {
    if (pCertificate.CertX509() == FCertificate.CertX509()) return;
    FCertificate = pCertificate;
    FCertSerialNumber = pCertificate.NumeroSerie();
}

void TBrioHTTPReqResp::Execute(const std::string& DataMsg, std::string& Resp) {
    FData = DataMsg;
    Execute(Resp);
}

void TBrioHTTPReqResp::Execute(std::string& Resp) {
    const TUrl u = Dividir(Url);
    const bool https = rtl::UpperCase(u.Esquema) == "HTTPS";
    net::THTTPSend& http = *FHTTP;
    http.Clear();
    http.LimparCertificado();

    if (https) {
        if (FCertSerialNumber.empty() && ShowCertStore) {
            certstore::TCertificado c = EscolherCertificadoDaLoja(
                "Certificados Digital disponível", "Selecione o Certificado Digital para uso no aplicativo");
            if (!c.Vazio()) SetCertificate(c);
        } else if (!FCertSerialNumber.empty() && FCertificate.Vazio()) {
            certstore::TLojaCertificados::Usuario().Localizar(FCertSerialNumber, FCertificate);
        }
    }

    const std::string portaPadrao = https ? "443" : "80";
    const std::string porta = u.Porta.empty() ? portaPadrao : u.Porta;
    std::string host = "Host: " + u.Host;
    // The Host header names the port only when it differs from the scheme's default.
    if (porta != portaPadrao) host += ":" + porta;
    http.Cabecalhos.push_back(host);
    http.ContentType = MimeType + "; charset=" + Charsets;
    http.Cabecalhos.push_back("Accept-Charset: " + Charsets);
    if (!SOAPAction.empty()) http.Cabecalhos.push_back("SOAPAction: \"" + SOAPAction + "\"");
    http.UserAgent = "Brio SOAP 1.2";
    http.TimeOut = TimeOut;
    http.ProxyHost = ProxyHost;
    http.ProxyPort = ProxyPort;
    http.ProxyUser = ProxyUser;
    http.ProxyPass = ProxyPass;
    http.ArquivoCA = ArquivoCA;
    http.VerificarServidor = true;

    if (https && !FCertificate.Vazio()) {
        evp_pkey_st* chave = FCertificate.ChavePrivada();
        if (!chave) throw EBrioHTTPReqResp("Erro: Problema ao inserir o certificado");
        http.SetCertificadoChave(FCertificate.CertX509(), chave);
    }

    // Text is UTF-8 inside the program already; only 8-bit data is converted.
    const std::string dados = EncodeDataToUTF8 && !rtl::IsValidUtf8(FData) ? rtl::AnsiToUtf8(FData) : FData;
    Resp.clear();
    const std::string destino = u.Esquema + "://" + u.Host + (u.Porta.empty() ? "" : ":" + u.Porta) + u.Caminho;
    const bool enviado = http.Post(destino, dados);
    // Both codes are stored before the throw below, so the caller can read them in its handler.
    FInternalErrorCode = http.ErroInterno();
    FHTTPResultCode = http.ResultCode();
    // An empty reply counts as a failure. The HTTP status is not tested here, so callers must
    // check HTTPResultCode themselves.
    const bool ok = enviado && !http.Resposta().empty();
    http.LimparCertificado();
    if (!ok) {
        const std::string texto = enviado ? std::string("O servidor não enviou resposta") : http.ErroTexto();
        throw EBrioHTTPReqResp("Erro: Requisição não enviada.\r\n" + std::to_string(FInternalErrorCode) + " - " +
                               texto);
    }
    Resp = http.Resposta();
}

}  // namespace dfe
