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

    // The reply's body; a failed transfer or an HTTP error status raises EBrioHTTPError.
    std::string HTTPGet(const std::string& URL);
    static std::string URLEncode(const std::string& Valor);
};

}  // namespace paf
