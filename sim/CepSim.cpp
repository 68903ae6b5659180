/*
 * Answers postal-code lookups from a small address table in memory. Each request body is logged
 * and then matched by operation name; one that names none of the other three operations is handled
 * as ConsultarCEP. Replies are built as text and wrapped by Envelope. Impl owns the certificates,
 * the server and the lists, and its mutex guards the lists between the server's handler and the
 * test's calls. The server runs from the constructor to the destructor.
 */
#include "sim/CepSim.h"

#include <fstream>
#include <mutex>

#include "sim/SoapHttpsServer.h"

namespace sim {

namespace {

// The text of the first element whose name ends with `nome` (any prefix).
std::string Elemento(const std::string& xml, const std::string& nome) {
    size_t p = 0;
    while ((p = xml.find(nome, p)) != std::string::npos) {
        // The name must follow "<" or ":" and be followed by ">" or a space. A search for "cep"
        // thus passes over "<cep_1>" and "</cep>".
        const bool inicio = p > 0 && (xml[p - 1] == '<' || xml[p - 1] == ':');
        const size_t fim = p + nome.size();
        if (inicio && fim < xml.size() && (xml[fim] == '>' || xml[fim] == ' ')) {
            const size_t a = xml.find('>', fim);
            // The value ends at the next "<": <CEP xsi:type="xsd:string">01001000</CEP> gives
            // 01001000, and an element that opens with a child gives an empty text.
            const size_t b = xml.find('<', a);
            if (a == std::string::npos || b == std::string::npos) return {};
            return xml.substr(a + 1, b - a - 1);
        }
        p = fim;
    }
    return {};
}

// The encoding declared here must agree with the ContentType set in the constructor. The body's
// bytes go in unconverted.
std::string Envelope(const std::string& corpo) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
           "<SOAP-ENV:Body>" + corpo + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Parte(const char* nome, const std::string& valor) {
    return std::string("<") + nome + " xsi:type=\"xsd:string\">" + valor + "</" + nome + ">";
}

}  // namespace

struct TCepSim::Impl {
    // Members are built in declaration order, and the order matters: the authority signs the
    // certificate, which the server then takes.
    TCertificadoTeste ac = TCertificadoTeste::GerarAC("AC CEP TESTE");
    TCertificadoTeste cert = TCertificadoTeste::Gerar(ac, "localhost", true);
    TSoapHttpsServer servidor{cert, ""};
    // Guards the three lists below.
    mutable std::mutex m;
    std::vector<Endereco> enderecos{{"01310100", "AVENIDA PAULISTA", "BELA VISTA", "SAO PAULO", "SP"},
                                    {"01001000", "PRACA DA SE", "SE", "SAO PAULO", "SP"}};
    std::vector<std::string> falhas;
    std::vector<std::string> pedidos;

    TRespostaHttp Responde(const TRequisicaoRecebida& r) {
        std::lock_guard<std::mutex> lock(m);
        // Logged before anything is decided, so requests answered with a fault show up in Pedidos
        // too.
        pedidos.push_back(r.Corpo);
        if (r.Corpo.find("LogradourosPorNome") != std::string::npos) {
            const std::string texto = Elemento(r.Corpo, "Descricao");
            std::string linhas;
            // The empty text is excluded because find would match it in every address. The match
            // is a case-sensitive substring: "SE" finds PRACA DA SE.
            for (const Endereco& e : enderecos)
                if (!texto.empty() && e.endereco.find(texto) != std::string::npos)
                    linhas += e.cep + " - " + e.endereco + " - " + e.bairro + " - " + e.cidade + " - " + e.uf + " -\n";
            return {200, Envelope("<NS1:LogradourosPorNomeResponse xmlns:NS1=\"urn:CEPIntf-ICEP\">" +
                                  Parte("return", linhas) + "</NS1:LogradourosPorNomeResponse>")};
        }
        if (r.Corpo.find("LogradourosPorCep") != std::string::npos) {
            const std::string cep = Elemento(r.Corpo, "CEP");
            std::string linhas;
            for (const Endereco& e : enderecos)
                if (e.cep == cep)
                    linhas += e.cep + " - " + e.endereco + " - " + e.bairro + " - " + e.cidade + " - " + e.uf + " -\n";
            return {200, Envelope("<NS1:LogradourosPorCepResponse xmlns:NS1=\"urn:CEPIntf-ICEP\">" +
                                  Parte("return", linhas) + "</NS1:LogradourosPorCepResponse>")};
        }
        if (r.Corpo.find("ObterCEP") != std::string::npos) {
            const std::string rua = Elemento(r.Corpo, "endereco"), cidade = Elemento(r.Corpo, "cidade");
            // Pointers into enderecos hold because the lock is kept: an Adiciona in between could
            // move the elements.
            std::vector<const Endereco*> achados;
            for (const Endereco& e : enderecos)
                if (!rua.empty() && e.endereco.find(rua) != std::string::npos && (cidade.empty() || e.cidade == cidade))
                    achados.push_back(&e);
            // Zero-based; a missing, non-numeric or negative value starts at the first match.
            const size_t inicio = static_cast<size_t>(std::max(0, std::atoi(Elemento(r.Corpo, "startrecord").c_str())));
            std::string partes = "<qtdrecords xsi:type=\"xsd:int\">" + std::to_string(achados.size()) + "</qtdrecords>";
            // Three slots are sent whatever was found. With 4 matches and startrecord 3, cep_1
            // holds the fourth, cep_2 and cep_3 are empty, and qtdrecords still says 4.
            for (size_t i = 0; i < 3; ++i) {
                const Endereco* e = inicio + i < achados.size() ? achados[inicio + i] : nullptr;
                const std::string n = std::to_string(i + 1);
                partes += Parte(("cep_" + n).c_str(), e ? e->cep : "") + Parte(("bairro_" + n).c_str(), e ? e->bairro : "") +
                          Parte(("endereco_" + n).c_str(), e ? e->endereco : "");
            }
            return {200, Envelope("<ns1:ObterCEPResponse xmlns:ns1=\"urn:cepwsdl\">" + partes + "</ns1:ObterCEPResponse>")};
        }
        // Lower case here, unlike the "CEP" of LogradourosPorCep; Elemento tells them apart.
        const std::string cep = Elemento(r.Corpo, "cep");
        // Checked before the table, so a known code can be made to fail as well.
        for (const std::string& f : falhas)
            if (f == cep)
                return {500, Envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode>"
                                      "<faultstring>Erro interno do servidor de CEP</faultstring></SOAP-ENV:Fault>")};
        // The last match wins, so an address passed to Adiciona overrides an earlier one with the
        // same code. An unknown code leaves the fields empty and still answers 200.
        Endereco achado;
        for (const Endereco& e : enderecos)
            if (e.cep == cep) achado = e;
        return {200, Envelope("<ns1:ConsultarCEPResponse xmlns:ns1=\"urn:cepwsdl\">" + Parte("endereco", achado.endereco) +
                              Parte("bairro", achado.bairro) + Parte("cidade", achado.cidade) + Parte("uf", achado.uf) +
                              "</ns1:ConsultarCEPResponse>")};
    }
};

TCepSim::TCepSim() : d(new Impl) {
    // The content type and the handler are set before Iniciar, so that the first request already
    // finds them.
    d->servidor.ContentType = "text/xml; charset=ISO-8859-1";
    d->servidor.Responder = [this](const TRequisicaoRecebida& r) { return d->Responde(r); };
    d->servidor.Iniciar();
}
// Stopped before Impl goes: the lists and the mutex are declared after the server and would be
// destroyed while it could still call Responde.
TCepSim::~TCepSim() { d->servidor.Parar(); }

void TCepSim::Adiciona(Endereco e) {
    std::lock_guard<std::mutex> lock(d->m);
    d->enderecos.push_back(std::move(e));
}
// A code stays in the list for the life of the simulator; it faults in ConsultarCEP, the one
// operation that looks here.
void TCepSim::Falha(const std::string& cep) {
    std::lock_guard<std::mutex> lock(d->m);
    d->falhas.push_back(cep);
}
void TCepSim::SetMudo(bool mudo) { d->servidor.AtrasoMs = mudo ? 3000 : 0; }
std::string TCepSim::Url(const std::string& caminho) const { return d->servidor.Url(caminho); }
std::string TCepSim::ArquivoCA(const std::string& pasta) const {
    const std::string arq = pasta + "/ac-cep.pem";
    // The stream closes within this statement, so the file is written out before its path is
    // returned. The folder must already exist.
    std::ofstream(arq) << d->ac.CertificadoPem;
    return arq;
}
std::vector<std::string> TCepSim::Pedidos() const {
    std::lock_guard<std::mutex> lock(d->m);
    return d->pedidos;
}

}  // namespace sim
