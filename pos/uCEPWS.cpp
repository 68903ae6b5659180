/*
 * Queries two remote postal-code services and turns a street-list text into address records.
 * GetcepwsdlPortType and GetICEP build clients from the settings file without contacting a server;
 * their methods then make the remote calls. Each call sets up its own connection object through
 * Servico, so nothing is shared between calls but the client's URL, certificate file and time
 * limit. LeLogradouros works on text alone and needs no client.
 */
#include "pos/uCEPWS.h"

#include <map>

#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/net/SoapRpc.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StrUtils.h"

namespace {

// Drops one character at each end without looking at it, so " Centro " becomes "Centro". Text
// shorter than two characters gives an empty string.
std::string SemPontas(const std::string& s) { return s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string(); }

// The remote-interface client of each service, on its endpoint.
void Servico(net::THTTPRIO& rio, const std::string& url, const std::string& ca, int tempo, const char* ns,
             const char* codificacao) {
    rio.URL = url;
    rio.ArquivoCA = ca;
    rio.TimeOut = tempo;
    rio.Namespace = ns;
    // The %operationName% marker is stored literally here, as in "urn:cepwsdl#%operationName%".
    rio.SoapAction = std::string(ns) + "#%operationName%";
    rio.Encoding = codificacao;
}

// Prefers the value named "return"; otherwise takes the first in key order, or empty text when
// there are no values. Testing with count first keeps operator[] from adding an empty entry.
std::string Resultado(std::map<std::string, std::string>& saida) {
    return saida.count("return") ? saida["return"] : (saida.empty() ? std::string() : saida.begin()->second);
}

}  // namespace

void cepwsdlPortType::ConsultarCEP(const std::string& user, const std::string& pass, const std::string& cep,
                                   std::string& endereco, std::string& bairro, std::string& cidade, std::string& uf) {
    net::THTTPRIO rio;
    Servico(rio, URL, ArquivoCA, TimeOut, "urn:cepwsdl", "ISO-8859-1");
    auto saida = rio.Chama("ConsultarCEP", {{"user", user}, {"pass", pass}, {"cep", cep}});
    // A name missing from the reply reads as empty text, so all four outputs are overwritten and
    // no old address remains in them.
    endereco = saida["endereco"];
    bairro = saida["bairro"];
    cidade = saida["cidade"];
    uf = saida["uf"];
}

cepwsdlPortType::TObterCEP cepwsdlPortType::ObterCEP(const std::string& user, const std::string& pass,
                                                     const std::string& endereco, const std::string& cidade,
                                                     const std::string& uf, int startrecord) {
    net::THTTPRIO rio;
    Servico(rio, URL, ArquivoCA, TimeOut, "urn:cepwsdl", "ISO-8859-1");
    auto saida = rio.Chama("ObterCEP", {{"user", user},
                                        {"pass", pass},
                                        {"endereco", endereco},
                                        {"cidade", cidade},
                                        {"uf", uf},
                                        {"startrecord", std::to_string(startrecord), "xsd:int"}});
    TObterCEP r;
    // A missing or non-numeric count becomes 0.
    r.qtdrecords = rtl::StrToIntDef(rtl::Trim(saida["qtdrecords"]), 0);
    // The result has three fixed slots; those absent from the reply stay empty.
    r.cep_1 = saida["cep_1"];
    r.bairro_1 = saida["bairro_1"];
    r.endereco_1 = saida["endereco_1"];
    r.cep_2 = saida["cep_2"];
    r.bairro_2 = saida["bairro_2"];
    r.endereco_2 = saida["endereco_2"];
    r.cep_3 = saida["cep_3"];
    r.bairro_3 = saida["bairro_3"];
    r.endereco_3 = saida["endereco_3"];
    return r;
}

std::string ICEP::LogradourosPorNome(const std::string& Descricao, const std::string& UF,
                                     const std::string& TotalRegistrosRetorno) {
    net::THTTPRIO rio;
    Servico(rio, URL, ArquivoCA, TimeOut, "urn:CEPIntf-ICEP", "utf-8");
    auto saida = rio.Chama("LogradourosPorNome",
                           {{"Descricao", Descricao}, {"UF", UF}, {"TotalRegistrosRetorno", TotalRegistrosRetorno}});
    // The text is returned as received, without being split into records.
    return Resultado(saida);
}

std::string ICEP::LogradourosPorCep(const std::string& CEP) {
    net::THTTPRIO rio;
    Servico(rio, URL, ArquivoCA, TimeOut, "urn:CEPIntf-ICEP", "utf-8");
    auto saida = rio.Chama("LogradourosPorCep", {{"CEP", CEP}});
    return Resultado(saida);
}

cepwsdlPortType GetcepwsdlPortType() {
    ini::TIniFile ini(paf::ArquivoArqVerifica());
    cepwsdlPortType s;
    s.URL = ini.ReadString("CEP", "URL_CEP", "https://localhost/wscep.php");
    s.ArquivoCA = ini.ReadString("CEP", "ARQUIVO_CA", "");
    // The client's own TimeOut is the default, so a missing key leaves it unchanged. ARQUIVO_CA
    // and TEMPO_LIMITE are shared with GetICEP; the URL keys differ.
    s.TimeOut = ini.ReadInteger("CEP", "TEMPO_LIMITE", s.TimeOut);
    return s;
}

ICEP GetICEP() {
    ini::TIniFile ini(paf::ArquivoArqVerifica());
    ICEP s;
    s.URL = ini.ReadString("CEP", "URL_LOGRADOURO", "https://localhost/wscep/wsCEP.exe/soap/ICEP");
    // The street search checks its server like the postal-code search: an address list from a
    // server that cannot prove who it is would be typed into the customer's record.
    s.ArquivoCA = ini.ReadString("CEP", "ARQUIVO_CA", "");
    s.TimeOut = ini.ReadInteger("CEP", "TEMPO_LIMITE", s.TimeOut);
    return s;
}

// Expects one address per line, with fields separated by hyphens: "12345678- Rua A - Centro -
// Cidade -SP-" gives five fields, the middle three losing the character at each end.
std::vector<TEnderecoCEP> LeLogradouros(const std::string& resposta) {
    std::vector<TEnderecoCEP> r;
    rtl::TStringList linhas;
    linhas.SetText(resposta);
    for (int i = 0; i < linhas.Count(); ++i) {
        const std::string& l = linhas[i];
        if (rtl::Trim(l).empty()) continue;
        std::vector<std::string> campos;
        std::string atual;
        for (char c : l) {
            if (c == '-') {
                campos.push_back(atual);
                atual.clear();
            } else {
                atual += c;
            }
        }
        // A line that ends after the UF without a separator still counts.
        if (campos.size() == 4 && !rtl::Trim(atual).empty()) campos.push_back(atual);
        // Incomplete lines are skipped silently, so the result may have fewer entries than the
        // text has lines. Fields after the fifth are ignored.
        if (campos.size() < 5) continue;
        r.push_back({rtl::Trim(campos[0]), SemPontas(campos[1]), SemPontas(campos[2]), SemPontas(campos[3]),
                     rtl::Trim(campos[4])});
    }
    return r;
}
