#pragma once
// The two postal-code web services of the address search: the lookup by
// postal code (cepwsdlPortType, "urn:cepwsdl", Latin-1) and the search by
// street (ICEP, "urn:CEPIntf-ICEP", UTF-8). Their endpoints are settings of
// ArqVerifica.ini, section [CEP]: URL_CEP, URL_LOGRADOURO and ARQUIVO_CA
// (a PEM bundle trusted for the first; the second accepts any certificate)
// and TEMPO_LIMITE (milliseconds a call may take).
#include <string>
#include <vector>

struct TEnderecoCEP {
    std::string CEP, Endereco, Bairro, Cidade, UF;
};

class cepwsdlPortType {
public:
    std::string URL, ArquivoCA;
    int TimeOut = 15000;
    // The address of a postal code; an empty street when the service knows none.
    void ConsultarCEP(const std::string& user, const std::string& pass, const std::string& cep,
                      std::string& endereco, std::string& bairro, std::string& cidade, std::string& uf);
    // The postal codes of a street, three at a time from startrecord; qtdrecords is how many the
    // service has in all. Not called by the windows.
    struct TObterCEP {
        int qtdrecords = 0;
        std::string cep_1, bairro_1, endereco_1, cep_2, bairro_2, endereco_2, cep_3, bairro_3, endereco_3;
    };
    TObterCEP ObterCEP(const std::string& user, const std::string& pass, const std::string& endereco,
                       const std::string& cidade, const std::string& uf, int startrecord);
};

class ICEP {
public:
    std::string URL;
    std::string ArquivoCA;  // the authority the server's certificate is checked against (empty: the system's)
    int TimeOut = 15000;
    // One address per line, "CEP - street - district - city - UF -".
    std::string LogradourosPorNome(const std::string& Descricao, const std::string& UF,
                                   const std::string& TotalRegistrosRetorno);
    // The address of a postal code, in the same line form. Not called by the windows.
    std::string LogradourosPorCep(const std::string& CEP);
};

// The services with the endpoints of the settings.
cepwsdlPortType GetcepwsdlPortType();
ICEP GetICEP();

// The rows of a street search reply: fields separated by "-", the postal code
// and the UF trimmed, street, district and city without their first and last
// character (the blanks around the separators).
std::vector<TEnderecoCEP> LeLogradouros(const std::string& resposta);
