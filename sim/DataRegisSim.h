#pragma once
// A DataRegis fiscal printer on a pseudo-terminal peer: it takes the frames FEh, sequence, letter,
// length, parameters, sum; answers 04h CR when a command is done, 06h CR when the driver must ask
// the status "R" for the command's outcome (the way it reports an error), and 08h CR followed by
// data blocks, one per EOT from the driver. It keeps the open coupon, the counters and the tables
// of the firmware family chosen by the version's last two digits, and a journal of what it printed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TDataRegisSim {
public:
    struct TConfig {
        std::string Versao = "01.05";  // the last two digits choose the family (03, 04, 05/06, other)
        std::string NumECF = "001";
        std::string NumSerie = "DR12345";
        std::string CNPJ = "12345678000195";
        std::string IE = "110042490114";
        char Estado = 'L';  // status letter at power-on
        // Tax rates as type letter + percent x 100 (4 digits); F, I and N are the non-taxed registers.
        std::vector<std::string> Aliquotas = {"F0000", "I0000", "N0000", "T1800", "T1200", "S0500"};
        // Payment forms as "T" (linked receipt allowed) or "N" + description.
        std::vector<std::string> Formas = {"TDinheiro", "TCartao", "NCheque"};
        std::vector<std::string> Comprovantes = {"SANGRIA", "SUPRIMENTO"};  // "q"
        std::vector<std::string> Totalizadores = {"RECEBIMENTO", "FUNDO"};   // "W", indexes 90 on
        std::vector<std::string> Unidades = {"UN", "KG", "LT"};              // "m", indexes 01 on
        size_t TamanhoBloco = 64;  // data bytes per reply block
    };

    explicit TDataRegisSim(TPtyPeer& peer);
    TDataRegisSim(TPtyPeer& peer, TConfig config);
    ~TDataRegisSim();
    TDataRegisSim(const TDataRegisSim&) = delete;
    TDataRegisSim& operator=(const TDataRegisSim&) = delete;

    // Command texts received, in order, and their sequence numbers.
    std::vector<std::string> Comandos() const;
    std::vector<int> Sequencias() const;
    // The same without the status queries "R".
    std::vector<std::string> ComandosSemConsulta() const;
    // What the printer printed, one line per event (kept by LimpaRegistro).
    std::vector<std::string> Jornal() const;
    void LimpaRegistro();
    // Frames whose check byte was wrong (dropped).
    int FramesInvalidos() const;
    // EOTs received.
    int Confirmacoes() const;

    char Estado() const;
    void SetEstado(char letra);
    int64_t SubtotalCentavos() const;
    int Cupons() const;
    int Cancelamentos() const;
    bool GavetaAberta() const;
    bool HorarioVerao() const;
    void SetHora(int hora, int minuto);  // the clock the printer reports ("d"); negative: the real one
    void SetHorarioVerao(bool v);

    // The next command whose text begins with Prefixo is refused with this error letter.
    void Recusa(const std::string& Prefixo, char Letra);
    // The next command gets these raw bytes as its reply (queued: one per command, in order).
    void ProximaResposta(const std::string& bytes);
    // Commands that are done answer 06h CR instead of 04h CR.
    void SetAckStatus(bool v);
    void SetMudo(bool mudo);
    void SetPoucoPapel(bool pouco);
    // The next n status queries answer "X" (still printing).
    void SetOcupado(int n);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
