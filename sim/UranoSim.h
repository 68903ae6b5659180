#pragma once
// A Urano fiscal printer on a pseudo-terminal peer: it takes ESC "f" + command text ending in
// "XXXXX", answers "!" (or a refusal status) with the data, the state query "23" and the paper
// query "27" with one character, and keeps the registers and a little document state.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TUranoSim {
public:
    struct TConfig {
        // Register texts by two-digit number; an ISS rate has "S" as its 4th character (padded to 21 characters when answered).
        std::map<std::string, std::string> Registros = {
            {"97", "URANO 1.00"}, {"25", "UR0001234"}, {"26", "001"}, {"23", "0002"},
            {"27", "16/12/26"},   {"28", "14:35:07"},  {"18", "000123"},
            {"34", "18,00"},      {"35", "12,00"},     {"36", "05,S00"},
            {"42", "DINHEIRO"},   {"43", "CARTAO"},    {"62", "SANGRIA"}, {"63", "SUPRIMENTO"}};
        char Estado = 'v';  // reply to "23XXXXX"
    };

    explicit TUranoSim(TPtyPeer& peer);
    TUranoSim(TPtyPeer& peer, TConfig config);
    ~TUranoSim();
    TUranoSim(const TUranoSim&) = delete;
    TUranoSim& operator=(const TUranoSim&) = delete;

    // Command texts received, in order.
    std::vector<std::string> Comandos() const;
    // The same without the state query "23XXXXX" and the register reads "24".
    std::vector<std::string> ComandosSemConsulta() const;
    void LimpaRegistro();

    char Estado() const;
    void SetEstado(char Estado);
    void SetRegistro(const std::string& Numero, const std::string& Texto);
    // The next command whose text begins with Prefixo is refused with this status.
    void Recusa(const std::string& Prefixo, char Status);
    // The next command gets these bytes instead of its own reply.
    void ProximaResposta(const std::string& bytes);
    void SetMudo(bool mudo);
    void SetPoucoPapel(bool pouco);
    // The text the captured fiscal-memory reading ("16" + dates) sends after its status.
    void SetLeitura(const std::string& texto);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
