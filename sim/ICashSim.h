#pragma once
// An ICash fiscal printer on a pseudo-terminal peer: it acknowledges each frame STX text ETX sum
// with ACK (NAK for a wrong sum), answers ST1 ST2 and, for queries, a frame of data (or a text
// reading ending in form feed), takes the driver's ACK or NAK of its reply (sending it again on a
// NAK), and keeps the registers, the document state ST1 and a journal of what it printed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TICashSim {
public:
    struct TConfig {
        std::string Versao = "ICASH 2.01";
        char ST1 = '0';
        // Rates as type + "18,00" (registers 67019 on), forms as flag "1"/"0" + description, CNFs.
        std::vector<std::string> Aliquotas = {"T18,00", "T12,00", "S05,00"};
        std::vector<std::string> Formas = {"1DINHEIRO", "1CARTAO", "0CHEQUE"};
        std::vector<std::string> Comprovantes = {"SANGRIA", "FUNDO DE CAIXA", "RECEBIMENTO"};
    };

    explicit TICashSim(TPtyPeer& peer);
    TICashSim(TPtyPeer& peer, TConfig config);
    ~TICashSim();
    TICashSim(const TICashSim&) = delete;
    TICashSim& operator=(const TICashSim&) = delete;

    std::vector<std::string> Comandos() const;
    // Without the state query "10" and the register reads "67...".
    std::vector<std::string> ComandosSemConsulta() const;
    std::vector<std::string> Jornal() const;
    void LimpaRegistro();
    int NaksRecebidos() const;

    char ST1() const;
    void SetST1(char st1);
    int Cupons() const;
    int Cancelamentos() const;
    void SetRegistro(const std::string& Numero, const std::string& Texto);
    // The next command beginning with Prefixo is answered with this error byte in ST2.
    void Recusa(const std::string& Prefixo, char ST2);
    // The next n frames get this byte instead of ACK (0: nothing at all).
    void SetAck(int n, char byte);
    // The next data reply goes out once with a wrong sum.
    void CorrompeProxima();
    // The next data reply goes out cut after this many bytes (its status bytes count), the rest
    // never sent.
    void CortaProxima(size_t bytes);
    void SetMudo(bool mudo);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
