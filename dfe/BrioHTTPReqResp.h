#pragma once
// The HTTPS transport of TDFeCapicom: posts a body with the SOAP headers and a client
// certificate of the current user's store, over platform/net.
#include <memory>
#include <string>

#include "platform/certstore/CertStore.h"
#include "platform/rtl/SysUtils.h"

namespace net {
class THTTPSend;
}

namespace dfe {

class EBrioHTTPReqResp : public rtl::Exception {
public:
    explicit EBrioHTTPReqResp(std::string message) : rtl::Exception(std::move(message)) {}
};

class TBrioHTTPReqResp {
public:
    TBrioHTTPReqResp();
    ~TBrioHTTPReqResp();
    TBrioHTTPReqResp(const TBrioHTTPReqResp&) = delete;
    TBrioHTTPReqResp& operator=(const TBrioHTTPReqResp&) = delete;

    void SetCertificate(const std::string& pCertSerialNumber);
    void SetCertificate(const certstore::TCertificado& pCertificate);
    const std::string& CertSerialNumber() const { return FCertSerialNumber; }

    std::string CertStoreName = "My";
    bool EncodeDataToUTF8 = false;
    std::string SOAPAction;
    std::string MimeType = "application/soap+xml";
    std::string Charsets = "utf-8";
    std::string ProxyHost, ProxyPass, ProxyPort, ProxyUser;
    int TimeOut = 0;  // milliseconds
    std::string Url;
    bool ShowCertStore = false;
    // PEM bundle trusted for the server besides the system's (empty: the system's).
    std::string ArquivoCA;

    int HTTPResultCode() const { return FHTTPResultCode; }
    int InternalErrorCode() const { return FInternalErrorCode; }

    void Execute(const std::string& DataMsg, std::string& Resp);
    void Execute(std::string& Resp);

private:
    certstore::TCertificado FCertificate;
    std::string FCertSerialNumber;
    int FInternalErrorCode = 0;
    std::string FData;
    int FHTTPResultCode = 0;
    std::unique_ptr<net::THTTPSend> FHTTP;
};

}  // namespace dfe
