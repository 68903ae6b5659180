#pragma once
// The HTTP base of the table components: GET of a URL with the proxy settings.
#include <string>

#include "platform/rtl/SysUtils.h"

namespace paf {

class EBrioHTTPError : public rtl::Exception {
    using rtl::Exception::Exception;
};

class TBrioHTTP {
public:
    virtual ~TBrioHTTP() = default;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 30;  // seconds
    // Authorities that the server's certificate may come from (a PEM file); empty: the system's.
    std::string ArquivoCA;

    // The reply's body; a failed transfer or an HTTP error status raises EBrioHTTPError, whose
    // text names the address without its query (which may carry a token). A transfer begun
    // over https follows redirects over https only.
    std::string HTTPGet(const std::string& URL);
    // The address as an error text may show it: no query, no user or password.
    static std::string URLSemSegredos(const std::string& URL);
    static std::string URLEncode(const std::string& Valor);
};

}  // namespace paf
