#pragma once
// A TEF manager on its exchange folders, as the dial-style manager and the
// SiTef-style client behave. It watches "Req/IntPos.001" under its base folder
// (names compared without regard to case), takes each request away, writes
// "Resp/INTPOS.STS" as its receipt and, for a sale ("CRT", "CHQ"), an
// administrative function ("ADM"), a top-up ("CEL") or a cancellation
// ("CNC"), the answer "Resp/INTPOS.001" in the lines "NNN-III = value" with
// CR LF. "ATV", "CNF" and "NCN" get the receipt only; a confirmation or
// refusal settles the pending transaction of its NSU.
//
//   sim::TTefSim gp(pasta);                 // dial-style, approving
//   gp.Proxima({sim::TTefSim::kRecusa, "CARTAO VENCIDO"});
//   ... the till sends its request ...
//   gp.Pedidos().back()                     // the request file as it came
//
// Ways a manager goes wrong, each for the next answered transaction:
// a refusal with its message (field 009 not "0" and the text in 030), a late
// answer, a first answer to another identification, an approval without
// receipt lines, customer and establishment copies (710/711, 712/713 and the
// reduced receipt 714/715), an answer cut short, an answer taken away while
// the till waits to read it, and a crash halfway (a partial answer, then
// silence). SetAtivo(false) is a manager that is not running.
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TTefSim {
public:
    enum Falha {
        kAprova,
        kRecusa,
        kAtrasa,
        kIdentificacaoErrada,
        kSemComprovante,
        kViasSeparadas,
        kTruncada,
        kSomeAoLer,
        kCaiNoMeio,
    };
    struct Roteiro {
        Falha falha = kAprova;
        std::string mensagem;  // kRecusa: the text of field 030
        int atrasoMs = 0;      // kAtrasa: before the answer is written; kSomeAoLer: how long it stays
    };
    struct Pendente {
        std::string nsu;
        std::string estado;  // "pendente", "confirmada", "desfeita", "cancelada"
    };

    // Kind 0 or 2: dial-style amount fields (707/709); any other: SiTef-style
    // (003-000 and 210-081). The folders Req and Resp are made when missing.
    explicit TTefSim(const std::string& pastaBase, int tipo = 0);
    ~TTefSim();
    TTefSim(const TTefSim&) = delete;
    TTefSim& operator=(const TTefSim&) = delete;

    void Proxima(Roteiro r);
    void SetAtivo(bool ativo);
    // Network name (field 010) and receipt lines (029) of the next answers.
    void SetRede(const std::string& rede);
    void SetComprovante(const std::vector<std::string>& linhas);
    // Discount given by the network, in cents (kind 0/2: 709; other: 210-081).
    void SetDesconto(int centavos);
    // The receipt cut after this many lines (field 028-001); 0 for none.
    void SetLinhaCorte(int linhas);

    std::vector<std::string> Pedidos() const;   // every request file taken, in order
    std::vector<std::string> Respostas() const; // every answer written, in order
    std::vector<Pendente> Transacoes() const;   // every approved transaction
    // Waits (up to the limit) until n requests were taken; true when they were.
    bool AguardaPedidos(size_t n, int limiteMs) const;

private:
    struct Estado;
    std::shared_ptr<Estado> FEstado;
};

}  // namespace sim
