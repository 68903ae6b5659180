#pragma once
// The postal-code services on the loopback HTTPS server: "ConsultarCEP"
// (rpc/encoded, answers the address of a known code, an empty address for an
// unknown one, a SOAP fault for a code set to fail) and "LogradourosPorNome"
// (the known addresses whose street contains the text, one per line), and the
// two operations the windows do not call: "ObterCEP" (the codes of a street,
// three from "startrecord") and "LogradourosPorCep" (the line of one code).
//
//   sim::TCepSim cep;                    // knows "01310100", AVENIDA PAULISTA
//   cep.Falha("99999999");               // a SOAP fault for this code
//   cep.Url()                            // https://127.0.0.1:<port>/wscep.php
//   cep.ArquivoCA(pasta)                 // the authority of its certificate, as a PEM file
//   cep.SetMudo(true)                    // answers only after 3 s
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TCepSim {
public:
    struct Endereco {
        std::string cep, endereco, bairro, cidade, uf;
    };
    TCepSim();
    ~TCepSim();
    TCepSim(const TCepSim&) = delete;
    TCepSim& operator=(const TCepSim&) = delete;

    void Adiciona(Endereco e);
    void Falha(const std::string& cep);
    void SetMudo(bool mudo);
    std::string Url(const std::string& caminho = "/wscep.php") const;
    std::string ArquivoCA(const std::string& pasta) const;  // writes it, returns its path
    std::vector<std::string> Pedidos() const;               // the request bodies

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace sim
