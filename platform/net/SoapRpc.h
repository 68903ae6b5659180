#pragma once
// The remote-interface client: calls one operation of a SOAP 1.1 RPC service
// (encoded style) over HTTP(S) and returns the parts of its answer. A
// transport failure raises ESOAPHTTPException, an answer with a SOAP fault
// ERemotableException (its faultstring as the message).
//
//   net::THTTPRIO rio;
//   rio.URL = "https://host/wscep.php";
//   rio.Namespace = "urn:cepwsdl";
//   rio.SoapAction = "urn:cepwsdl#%operationName%";
//   rio.Encoding = "ISO-8859-1";
//   auto saida = rio.Chama("ConsultarCEP", {{"user", ""}, {"pass", ""}, {"cep", "01310100"}});
//   saida["endereco"] ...
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace net {

class ESOAPHTTPException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ERemotableException : public std::runtime_error {
public:
    ERemotableException(const std::string& faultCode, const std::string& faultString)
        : std::runtime_error(faultString), FaultCode(faultCode) {}
    std::string FaultCode;
};

struct TParametroSoap {
    std::string Nome;
    std::string Valor;
    std::string Tipo = "xsd:string";
};

class THTTPRIO {
public:
    std::string URL;
    std::string Namespace;
    std::string SoapAction;             // "%operationName%" is replaced by the operation
    std::string Encoding = "utf-8";     // of the request; "ISO-8859-1" sends Latin-1
    bool VerificarServidor = true;      // false: any server certificate is accepted
    std::string ArquivoCA;              // PEM bundle trusted besides the system's
    int TimeOut = 15000;                // milliseconds

    // The answer's parts by their local names (texts in UTF-8).
    std::map<std::string, std::string> Chama(const std::string& operacao, const std::vector<TParametroSoap>& entrada);

    const std::string& UltimoEnvio() const { return FEnvio; }

private:
    std::string FEnvio;
};

// The envelope of an RPC request (the caller's texts in UTF-8).
std::string MontaEnvelopeRpc(const std::string& ns, const std::string& operacao,
                             const std::vector<TParametroSoap>& entrada, const std::string& encoding);
// The parts of an RPC answer; throws ERemotableException on a fault and
// ESOAPHTTPException when the answer is not a SOAP envelope.
std::map<std::string, std::string> LeRespostaRpc(const std::string& xml);

}  // namespace net
