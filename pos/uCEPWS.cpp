#include "pos/uCEPWS.h"

#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/net/SoapRpc.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StrUtils.h"

namespace {

std::string SemPontas(const std::string& s) { return s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string(); }

}  // namespace

void cepwsdlPortType::ConsultarCEP(const std::string& user, const std::string& pass, const std::string& cep,
                                   std::string& endereco, std::string& bairro, std::string& cidade, std::string& uf) {
    net::THTTPRIO rio;
    rio.URL = URL;
    rio.ArquivoCA = ArquivoCA;
    rio.TimeOut = TimeOut;
    rio.Namespace = "urn:cepwsdl";
    rio.SoapAction = "urn:cepwsdl#%operationName%";
    rio.Encoding = "ISO-8859-1";
    auto saida = rio.Chama("ConsultarCEP", {{"user", user}, {"pass", pass}, {"cep", cep}});
    endereco = saida["endereco"];
    bairro = saida["bairro"];
    cidade = saida["cidade"];
    uf = saida["uf"];
}

std::string ICEP::LogradourosPorNome(const std::string& Descricao, const std::string& UF,
                                     const std::string& TotalRegistrosRetorno) {
    net::THTTPRIO rio;
    rio.URL = URL;
    rio.TimeOut = TimeOut;
    rio.ArquivoCA = ArquivoCA;
    rio.Namespace = "urn:CEPIntf-ICEP";
    rio.SoapAction = "urn:CEPIntf-ICEP#%operationName%";
    rio.Encoding = "utf-8";
    auto saida = rio.Chama("LogradourosPorNome",
                           {{"Descricao", Descricao}, {"UF", UF}, {"TotalRegistrosRetorno", TotalRegistrosRetorno}});
    return saida.count("return") ? saida["return"] : (saida.empty() ? std::string() : saida.begin()->second);
}

cepwsdlPortType GetcepwsdlPortType() {
    ini::TIniFile ini(paf::ArquivoArqVerifica());
    cepwsdlPortType s;
    s.URL = ini.ReadString("CEP", "URL_CEP", "https://localhost/wscep.php");
    s.ArquivoCA = ini.ReadString("CEP", "ARQUIVO_CA", "");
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
        if (campos.size() < 5) continue;
        r.push_back({rtl::Trim(campos[0]), SemPontas(campos[1]), SemPontas(campos[2]), SemPontas(campos[3]),
                     rtl::Trim(campos[4])});
    }
    return r;
}
