/*
 * Fetches a URL with libcurl and returns the body as one string, turning transfer failures and
 * HTTP error statuses into exceptions. Each call makes its own handle, sets it up from the
 * object's proxy, timeout and certificate fields, and releases it on leaving. Two static helpers
 * prepare text: one strips an address for error messages, the other escapes a query value.
 */
#include "paf/BrioHTTP.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "platform/rtl/StrUtils.h"

namespace paf {

namespace {

// libcurl hands over the body in pieces; returning a count other than the one received would make
// it abort the transfer.
size_t Acumula(char* dados, size_t tam, size_t n, void* destino) {
    static_cast<std::string*>(destino)->append(dados, tam * n);
    return tam * n;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

}  // namespace

std::string TBrioHTTP::HTTPGet(const std::string& URL) {
    // The static runs the global start-up once per process and keeps its result, so a failure
    // there makes later calls throw too.
    static const bool iniciado = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, CurlFree> c(iniciado ? curl_easy_init() : nullptr);
    if (!c) throw EBrioHTTPError("Erro ao iniciar a biblioteca HTTP");
    std::string corpo;
    // Zeroed so that the first byte tells below whether libcurl wrote a detailed message;
    // otherwise the generic text for the code is used.
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c.get(), CURLOPT_URL, URL.c_str());
    curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, Acumula);
    curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &corpo);
    curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c.get(), CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // What began protected stays protected: no redirect from https down to plain http.
    const bool seguro = URL.size() >= 8 && rtl::LowerCase(URL.substr(0, 8)) == "https://";
    curl_easy_setopt(c.get(), CURLOPT_REDIR_PROTOCOLS_STR, seguro ? "https" : "http,https");
    if (!ArquivoCA.empty()) curl_easy_setopt(c.get(), CURLOPT_CAINFO, ArquivoCA.c_str());
    curl_easy_setopt(c.get(), CURLOPT_TIMEOUT, static_cast<long>(TimeOut));
    // Keeps libcurl from using signals for timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
    if (!ProxyHost.empty()) {
        // libcurl copies string options, so this local may end before the transfer starts.
        std::string proxy = ProxyHost + (ProxyPort.empty() ? "" : ":" + ProxyPort);
        curl_easy_setopt(c.get(), CURLOPT_PROXY, proxy.c_str());
        if (!ProxyUser.empty()) {
            curl_easy_setopt(c.get(), CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
            curl_easy_setopt(c.get(), CURLOPT_PROXYPASSWORD, ProxyPass.c_str());
        }
    } else {
        // An empty proxy string also overrides proxy settings from environment variables such as
        // http_proxy.
        curl_easy_setopt(c.get(), CURLOPT_PROXY, "");
    }
    CURLcode r = curl_easy_perform(c.get());
    if (r != CURLE_OK)
        throw EBrioHTTPError("Erro HTTP ao acessar " + URLSemSegredos(URL) + ": " +
                             (erro[0] ? erro : curl_easy_strerror(r)));
    long status = 0;
    curl_easy_getinfo(c.get(), CURLINFO_RESPONSE_CODE, &status);
    // libcurl counts a 404 or 500 reply as a successful transfer, so the status needs its own
    // check.
    if (status >= 400)
        throw EBrioHTTPError("Erro HTTP: " + std::to_string(status) + " ao acessar " + URLSemSegredos(URL));
    return corpo;
}

std::string TBrioHTTP::URLSemSegredos(const std::string& URL) {
    std::string u = URL.substr(0, URL.find_first_of("?#"));
    const size_t esquema = u.find("://");
    const size_t inicio = esquema == std::string::npos ? 0 : esquema + 3;
    const size_t arroba = u.find('@', inicio);
    if (arroba != std::string::npos && arroba < u.find('/', inicio)) u.erase(inicio, arroba + 1 - inicio);
    return u;
}

std::string TBrioHTTP::URLEncode(const std::string& Valor) {
    static const char* const hex = "0123456789ABCDEF";
    std::string s;
    // The unsigned type keeps bytes above 127 valid for isalnum and as table indexes: 0xE7 gives
    // 14 and 7, hence "%E7".
    for (unsigned char ch : Valor) {
        if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            s += static_cast<char>(ch);
        } else {
            s += '%';
            s += hex[ch >> 4];
            s += hex[ch & 15];
        }
    }
    return s;
}

}  // namespace paf
