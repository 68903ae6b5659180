#pragma once
// The back end every DF-e component of the program is configured with: TDFeCapicom's
// certificate and signing, with the exchange through the program's SOAP HTTP transport.
#include <memory>
#include <string>

#include "dfe/BrioDFeCapicom.h"

namespace net {
class THTTPSend;
}

namespace dfe {

class TDFeCapicomDelphiSoap : public TDFeCapicom {
public:
    explicit TDFeCapicomDelphiSoap(TDFeSSL* ADFeSSL);
    ~TDFeCapicomDelphiSoap() override;

    std::string ClassName() const override { return "TDFeCapicomDelphiSoap"; }

    void ConfigurarReqResp(const std::string& URL, const std::string& SoapAction) override;
    void ExecutarReqResp(const std::string& DataMsg, std::string& Resp) override;

private:
    // Called just before the request goes out: client certificate and content type.
    void AoAntesDePostar();

    std::unique_ptr<net::THTTPSend> FIndyReqResp;
    std::string FURL;
    std::string FSoapAction;
};

}  // namespace dfe
