#pragma once
// An NCR 7167/7197 fiscal printer on a pseudo-terminal peer: it answers SYN with SYN and its
// sequence number, acknowledges well-formed packets (NAK for a bad check byte), keeps the reply
// for the ENQ that follows, and keeps a little state (open document, items, payments, drawer).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TNCRSim {
public:
    struct TConfig {
        uint8_t SeqInicial = 5;               // second byte of the SYN answer
        std::string Intervencao = "0";        // command 63, field 1
        int Colunas = 48;                     // command 187, field 12
        bool Cheque = false;                  // command 187, field 3
        bool CMC7 = false;                    // command 187, field 6
        std::vector<int> Aliquotas = {1800, 750};  // ICMS rates in hundredths
        // Payment forms as linked flag ("1"/"0") + description.
        std::vector<std::string> Formas = {"0Dinheiro", "1Cartao"};
        std::vector<std::string> CNFs = {"SANGRIA", "SUPRIMENTO"};
        std::string Dia = "0";                // command 65, field 1
        std::string DataMovimento = "161226";  // command 65, field 2
        std::string UltimaZ = "151226";       // command 60, field 2
        std::string Data = "161226";          // command 12
        std::string Hora = "103000";
        std::string Verao = "0";
    };
    // A command as the printer took it: number and parameters.
    struct TComando {
        int Cmd = 0;
        std::vector<std::string> Params;
        std::string Texto() const;  // "42|01|1|10|" (number, then each parameter after a bar)
    };

    explicit TNCRSim(TPtyPeer& peer);
    TNCRSim(TPtyPeer& peer, TConfig config);
    ~TNCRSim();
    TNCRSim(const TNCRSim&) = delete;
    TNCRSim& operator=(const TNCRSim&) = delete;

    std::vector<TComando> Comandos() const;
    std::vector<std::string> Textos() const;  // Texto() of each
    void LimpaRegistro();

    std::string Documento() const;  // command 64, field 1
    int Itens() const;
    int64_t SubtotalCentavos() const;
    int Cupons() const;
    int Cancelamentos() const;
    bool GavetaAberta() const;
    uint8_t UltimaSeq() const;  // sequence number of the last packet taken

    // The next ENQ gets these raw bytes instead of the reply.
    void ProximaResposta(const std::string& bytes);
    // The next command of that number is refused with CAN, class, code.
    void Recusa(int Cmd, uint8_t Classe, uint8_t Codigo);
    // The next packets are answered with this byte instead of ACK (0: no answer at all).
    void RespostaAck(int vezes, char byte);
    // The next n ENQs are answered with DC1 (busy).
    void OcupadoEnq(int n);
    void SetMudo(bool mudo);  // no answer to anything
    // The next n SYNs are answered with these bytes instead of SYN + sequence number.
    void RespostaSyn(int vezes, const std::string& bytes);
    void SetConfig(const TConfig& config);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
