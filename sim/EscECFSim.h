#pragma once
// An ESC/ECF fiscal printer on a TPtyPeer: answers SYN with its last
// sequence, checks the frames (a bad checksum is refused with NAK, category 15
// reason 2), acknowledges the rest with ACK and sends the reply blocks one by
// one as ENQ + block number asks for them. Register queries (command 26) are
// answered from a table, which the programming of a rate, a payment form or a
// management report (81, 84, 86) extends; other commands succeed with no data.
// Faults can be set for the next command.
//
//   sim::TPtyPeer peer;
//   sim::TEscECFSim impressora(peer);
//   impressora.SetRegistrador("15|0", "EPSON|TM-T81|...|");
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TEscECFSim {
public:
    struct TComando {
        int SEQ = 0, CMD = 0, EXT = 0;
        std::string BRC;  // parameters as sent, each followed by "|"
    };

    explicit TEscECFSim(TPtyPeer& peer);
    ~TEscECFSim();
    TEscECFSim(const TEscECFSim&) = delete;
    TEscECFSim& operator=(const TEscECFSim&) = delete;

    // Reply data of a register query (the one parameter of command 26).
    void SetRegistrador(const std::string& registrador, const std::string& dados);
    // The text a fiscal-memory reading (command 22) answers with (no "|" in it).
    void SetLeituraMF(const std::string& texto);
    // Data of each reply block at most this long (0: one block).
    void SetTamanhoBloco(size_t bytes);
    // The day's gross sales (register 4|2 and the replies that carry them) grow with each item sold
    // by its total, as a printer that books every item as it prints it; by default they grow when
    // the coupon closes, by its subtotal.
    void SetVendaBrutaPorItem(bool porItem);

    // Faults of the next command only.
    void ProximoErro(int cat, int motivo);  // a reply with that category and reason
    void ProximoOcupado(int vezes);         // DC1 answers to ENQ before the reply
    void ProximoSemResposta();
    void ProximoOcupadoAntesDoACK();        // DC1 instead of ACK to the next frame (once)              // ACK, then nothing
    void ProximoChecksumErrado();           // the reply block's checksum off by one
    void ProximoLixo(const std::string& bytes);  // these bytes instead of the reply
    void ProximaSequenciaErrada();          // the first block carries another SEQ
    // Every command `cmd` refused with that category and reason from now on (cat 0: no more).
    void SetErroComando(int cmd, int cat, int motivo);
    // Silence from now on (nothing answered at all).
    void SetMudo(bool mudo);

    std::vector<TComando> Comandos() const;
    // The parameter texts of the register queries received, in order.
    std::vector<std::string> Registradores() const;
    void LimpaRegistro();

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
