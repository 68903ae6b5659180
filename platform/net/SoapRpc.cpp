/*
 * Calls one operation of a SOAP RPC service and turns the answer into a map of names and texts.
 * Chama builds the envelope with MontaEnvelopeRpc, posts it through a THTTPSend made for that
 * call, and hands the reply to LeRespostaRpc. Texts are handled in UTF-8 and converted, if the
 * encoding asks for it, as the last step before sending. The two exception types separate a failed
 * exchange or unusable answer from a fault reported by the service.
 */
#include "platform/net/SoapRpc.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "platform/net/HTTPSend.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/StrUtils.h"

namespace net {

namespace {

// Compared with the root's namespace, so that an envelope of another SOAP version is refused even
// though its element has the same name.
const char* const kEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";

// Works character by character, so the entities it inserts are not escaped again. Apostrophes can
// stay, because the envelope puts its attributes in double quotes.
std::string Escapa(const std::string& s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            default: r += c;
        }
    }
    return r;
}

bool Latin1(const std::string& encoding) {
    const std::string e = rtl::UpperCase(encoding);
    return e == "ISO-8859-1" || e == "LATIN1" || e == "WINDOWS-1252";
}

std::string Nome(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

std::string Texto(const xmlNode* n) {
    xmlChar* t = xmlNodeGetContent(n);
    std::string r = t ? reinterpret_cast<const char*>(t) : "";
    xmlFree(t);
    return r;
}

// Compares local names, so "soap:Body" and "SOAP-ENV:Body" both match "Body". A null parent gives
// null, which lets lookups be chained without tests in between.
const xmlNode* Filho(const xmlNode* pai, const char* nome) {
    for (const xmlNode* c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && Nome(c) == nome) return c;
    return nullptr;
}

const xmlNode* PrimeiroElemento(const xmlNode* pai) {
    for (const xmlNode* c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

}  // namespace

// The parameter {"cep", "01310100"} becomes <cep xsi:type="xsd:string">01310100</cep>. Values are
// escaped, but operation, parameter names and types go in as they are and must already be valid
// XML.
std::string MontaEnvelopeRpc(const std::string& ns, const std::string& operacao,
                             const std::vector<TParametroSoap>& entrada, const std::string& encoding) {
    std::string corpo = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>";
    corpo += "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">";
    corpo += "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
    corpo += "<NS1:" + operacao + " xmlns:NS1=\"" + Escapa(ns) + "\">";
    for (const TParametroSoap& p : entrada)
        corpo += "<" + p.Nome + " xsi:type=\"" + p.Tipo + "\">" + Escapa(p.Valor) + "</" + p.Nome + ">";
    corpo += "</NS1:" + operacao + "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return Latin1(encoding) ? rtl::FromUtf8(corpo, rtl::TCodePage::CP1252) : corpo;
}

std::map<std::string, std::string> LeRespostaRpc(const std::string& xml) {
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "resposta.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    // Malformed XML gives a null document and ends in the same exception as a foreign root
    // element.
    const xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!raiz || Nome(raiz) != "Envelope" || !raiz->ns || std::string(reinterpret_cast<const char*>(raiz->ns->href)) != kEnvelope)
        throw ESOAPHTTPException("Resposta inválida do serviço: não é um envelope SOAP.");
    const xmlNode* corpo = Filho(raiz, "Body");
    // The answer element is taken by position, so its name does not matter unless it is Fault.
    const xmlNode* op = PrimeiroElemento(corpo);
    if (!op) throw ESOAPHTTPException("Resposta inválida do serviço: corpo vazio.");
    if (Nome(op) == "Fault") {
        const xmlNode* codigo = Filho(op, "faultcode");
        const xmlNode* texto = Filho(op, "faultstring");
        throw ERemotableException(codigo ? rtl::Trim(Texto(codigo)) : "",
                                  texto ? rtl::Trim(Texto(texto)) : "Falha do serviço remoto.");
    }
    std::map<std::string, std::string> saida;
    // When a name repeats, the last element wins; a nested element is reduced to its joined text.
    for (const xmlNode* c = op->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) saida[Nome(c)] = Texto(c);
    return saida;
}

std::map<std::string, std::string> THTTPRIO::Chama(const std::string& operacao,
                                                   const std::vector<TParametroSoap>& entrada) {
    // Stored before sending, so UltimoEnvio shows the request even when the call throws.
    FEnvio = MontaEnvelopeRpc(Namespace, operacao, entrada, Encoding);
    THTTPSend http;
    http.TimeOut = TimeOut;
    http.VerificarServidor = VerificarServidor;
    http.ArquivoCA = ArquivoCA;
    http.ContentType = "text/xml; charset=" + Encoding;
    // "urn:cepwsdl#%operationName%" with ConsultarCEP gives "urn:cepwsdl#ConsultarCEP", sent
    // within quotes.
    http.Cabecalhos.push_back("SOAPAction: \"" + rtl::StringReplace(SoapAction, "%operationName%", operacao, rtl::rfReplaceAll) + "\"");
    if (!http.Post(URL, FEnvio)) throw ESOAPHTTPException(http.ErroTexto());
    // A fault comes with status 500; other statuses without an envelope are transport errors.
    try {
        return LeRespostaRpc(http.Resposta());
    } catch (const ESOAPHTTPException&) {
        // An error page with status 404 is reported by its code; with 200 the parser's own message
        // goes on. A fault is of the other exception type and passes by this handler.
        if (http.ResultCode() != 200)
            throw ESOAPHTTPException("O serviço respondeu com o código HTTP " + std::to_string(http.ResultCode()) + ".");
        throw;
    }
}

}  // namespace net
