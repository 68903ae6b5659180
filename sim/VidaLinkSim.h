#pragma once
// The pharmacy-benefit programme's client (VidaLink) on its two folders: it
// watches the send folder for "TesteDeAtividade.txt" (function 11),
// "Consulta.txt" (12) and "Venda.txt" (13), takes each request away and writes
// the answer of the same name into the answer folder (written aside and
// renamed, so that the till never reads half an answer).
//
//   sim::TVidaLinkSim vl(envio, resposta);
//   vl.Autoriza("000000012345", {"JOSE DA SILVA", {{"7891234567895", 2, 1000, 250, 150}}});
//   ... the till queries and confirms ...
//   vl.Pedidos()                 // the request files as they came
//
// Ways it goes wrong, for every following answer until changed: the sequence
// of another exchange, medicine lines with blanks around them, a refusal
// code with its message, and silence (no answer at all).
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TVidaLinkSim {
public:
    struct Medicamento {
        std::string ean;
        int quantidade = 1;
        long precoVenda = 0;      // cents
        long valorSubsidio = 0;   // cents
        long valorReembolso = 0;  // cents
        long precoAReceber = 0;   // cents
    };
    struct Autorizacao {
        std::string conveniado;
        std::vector<Medicamento> medicamentos;
    };

    TVidaLinkSim(const std::string& pastaEnvio, const std::string& pastaResposta);
    ~TVidaLinkSim();
    TVidaLinkSim(const TVidaLinkSim&) = delete;
    TVidaLinkSim& operator=(const TVidaLinkSim&) = delete;

    void Autoriza(const std::string& autorizacao12, Autorizacao a);
    void SetSequenciaErrada(bool v);
    void SetBrancosNasLinhas(bool v);
    void SetRecusa(const std::string& mensagem);  // empty: accepts again
    void SetMudo(bool v);
    // The receipt the sale answer carries, its lines joined by "@".
    void SetComprovante(const std::vector<std::string>& linhas);

    std::vector<std::string> Pedidos() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace sim
