#pragma once
// A Yanco fiscal printer on a pseudo-terminal peer: it takes STX + sequence + command + ETX + sum
// frames, acknowledges with DC4 (NAK on a bad sum) and answers with a frame echoing the sequence
// whose data are "00", an error code or the data of a query. It keeps a day and document state, the
// registers of a coupon and a journal of the commands.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TYancoSim {
public:
    struct TConfig {
        std::string NumSerie = "YA00012345";
        std::string Versao = "21";
        std::string NumECF = "001";
        std::string CNPJ = " CN12345678000195";
        std::string IE = "IE110042490114";
        std::string Data = "16/12/26";
        std::string Hora = "14:35";
        std::string DataMovimento = "161226";
        // Rates in hundredths by slot 1-13; payment-form names by slot 1-30.
        std::map<int, int> Aliquotas = {{1, 1800}, {2, 1200}, {4, 500}};
        std::map<int, std::string> Formas = {{1, "DINHEIRO"}, {2, "---"}, {3, "CARTAO"}};
        int CRO = 2;
        int CRZ = 41;
        int COO = 122;
        int64_t GrandeTotal = 1500000;  // hundredths
        char Dia = '2';                 // "2" free, "3" the day must be opened, "4" blocked
    };

    explicit TYancoSim(TPtyPeer& peer);
    TYancoSim(TPtyPeer& peer, TConfig config);
    ~TYancoSim();
    TYancoSim(const TYancoSim&) = delete;
    TYancoSim& operator=(const TYancoSim&) = delete;

    // Command texts received (the journal), in order; the same without the status and register
    // queries ("25", "34...", "2D0", "2E").
    std::vector<std::string> Comandos() const;
    std::vector<std::string> ComandosSemConsulta() const;
    void LimpaRegistro();

    char Dia() const;
    void SetDia(char Dia);
    // "1" no document, "2" coupon in sale, "4" coupon in payment, "3" a report.
    char Documento() const;
    void SetDocumento(char Doc);
    void SetGavetaAberta(bool Aberta);
    void SetPoucoPapel(bool Pouco);
    void SetHorarioVerao(bool Verao);
    void SetRegistro(int Numero, const std::string& Dados);  // overrides a register's data
    // Registers kept by the simulated coupon, in hundredths.
    int64_t Subtotal() const;
    int64_t TotalPago() const;
    int COO() const;
    int CRZ() const;

    // The next command whose text begins with Prefixo is refused with this two-character code.
    void Recusa(const std::string& Prefixo, const std::string& Codigo);
    // Faults of the next frame: no DC4 and no reply; NAK; a garbage byte in place of DC4; DC4 only
    // after Ms milliseconds; a reply echoing another sequence; the reply in pieces; these bytes after
    // DC4 in place of the reply.
    void SetMudo(bool Mudo);
    void NakProximo();
    void LixoProximo();
    void SetOcupado(int Ms);
    void SequenciaErradaProxima();
    void EmPedacos(size_t Tamanho, int IntervaloMs);
    void ProximaResposta(const std::string& Bytes);
    // The data of the captured fiscal-memory reading ("2F").
    void SetLeitura(const std::string& Texto);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
