/*
 * Carries the SOAP exchange over one net::THTTPSend that lives as long as the back end object.
 * ConfigurarReqResp has to run first, because it stores the URL and SOAPAction and copies the
 * proxy, timeout and CA file from the facade; ExecutarReqResp then attaches the client certificate
 * and headers, posts, and turns a bad outcome into EBrioDFeException.
 */
#include "dfe/BrioDFeCapicomDelphiSoap.h"

#include "dfe/BrioDFeException.h"
#include "platform/net/HTTPSend.h"
#include "platform/rtl/StrUtils.h"

namespace dfe {

TDFeCapicomDelphiSoap::TDFeCapicomDelphiSoap(TDFeSSL* ADFeSSL)
    : TDFeCapicom(ADFeSSL), FIndyReqResp(std::make_unique<net::THTTPSend>()) {}

TDFeCapicomDelphiSoap::~TDFeCapicomDelphiSoap() = default;

void TDFeCapicomDelphiSoap::ConfigurarReqResp(const std::string& URL, const std::string& SoapAction) {
    net::THTTPSend& http = *FIndyReqResp;
    // The transport is reused, so a proxy from an earlier call would stay in force if the facade's
    // ProxyHost has since been emptied.
    http.ProxyHost.clear();
    http.ProxyPort.clear();
    http.ProxyUser.clear();
    http.ProxyPass.clear();
    if (!FpDFeSSL->ProxyHost.empty()) {
        http.ProxyHost = FpDFeSSL->ProxyHost;
        http.ProxyPort = FpDFeSSL->ProxyPort;
        http.ProxyUser = FpDFeSSL->ProxyUser;
        http.ProxyPass = FpDFeSSL->ProxyPass;
    }
    http.TimeOut = FpDFeSSL->TimeOut;
    http.ArquivoCA = FpDFeSSL->ArquivoCA;
    http.VerificarServidor = true;
    http.UserAgent = "Brio SOAP 1.2";
    FSoapAction = SoapAction;
    FURL = URL;
}

void TDFeCapicomDelphiSoap::AoAntesDePostar() {
    net::THTTPSend& http = *FIndyReqResp;
    http.Clear();
    http.LimparCertificado();
    if (FpDFeSSL->UseCertificateHTTP) {
        // Loading comes first: both the key and the X509 handle below belong to the loaded
        // certificate.
        CarregarCertificadoSeNecessario();
        evp_pkey_st* chave = ChavePrivada();
        if (!chave || !FCertificado.CertX509())
            throw EBrioDFeException("Erro ao ajustar INTERNET_OPTION_CLIENT_CERT_CONTEXT: 0");
        http.SetCertificadoChave(FCertificado.CertX509(), chave);
    }
    http.ContentType = FMimeType + "; charset=utf-8";
    if (!FSoapAction.empty()) http.Cabecalhos.push_back("SOAPAction: \"" + FSoapAction + "\"");
}

void TDFeCapicomDelphiSoap::ExecutarReqResp(const std::string& DataMsg, std::string& Resp) {
    AoAntesDePostar();
    net::THTTPSend& http = *FIndyReqResp;
    Resp.clear();
    const bool enviado = http.Post(FURL, DataMsg);
    // Detached before the checks below, so it happens on their throwing paths too.
    http.LimparCertificado();
    if (!enviado) throw EBrioDFeException(http.ErroTexto());
    const int status = http.ResultCode();
    // A SOAP fault comes with status 500 and is the caller's to read.
    if ((status < 200 || status > 299) && status != 500)
        throw EBrioDFeException(rtl::Format("Erro HTTP: %d", {status}));
    // Status 500 gets this far as well: with a body it is returned to the caller, without one it
    // throws.
    if (http.Resposta().empty())
        throw EBrioDFeException(rtl::Format("O servidor não enviou resposta (HTTP %d)", {status}));
    Resp = http.Resposta();
}

}  // namespace dfe
