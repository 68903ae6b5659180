#pragma once
// A Mecaf fiscal printer on a pseudo-terminal peer: it takes STX ESC "$" + command + ETX and
// answers STX + "+0000" + data (or "-0000" + a two-digit error number) + ETX. It keeps the status
// pairs, the numbered registers, the tax-rate and name tables, a little coupon and a journal.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TMecafSim {
public:
    struct TConfig {
        std::string Versao = "V0301.0";   // register 47; "201", "301", "400" or "302": newer generation
        std::string NumSerie = "MC00012345";
        int NumECF = 1;
        int COO = 122;
        int CRZ = 41;
        int CRO = 2;
        int GNF = 17;
        std::string CNPJ = "12345678000195";
        std::string IE = "110042490114";
        std::string DataUltimaZ = "15/12/26";  // register 83
        std::string DataHora = "16/12/26 14:35:07";
        int64_t GrandeTotal = 1500000;  // hundredths
        // Rates in hundredths by index 0-15; the service-tax ones.
        std::map<int, int> Aliquotas = {{0, 1800}, {1, 1200}, {2, 500}};
        std::vector<int> Servico = {2};
        // Names of the payment forms (0-15) and non-fiscal receipts (16-31).
        std::map<int, std::string> Nomes = {{0, "Dinheiro"}, {1, "Cartao"}, {16, "Sangria"}, {17, "Suprimento"}};
        bool Arredonda = true;
    };

    explicit TMecafSim(TPtyPeer& peer);
    TMecafSim(TPtyPeer& peer, TConfig config);
    ~TMecafSim();
    TMecafSim(const TMecafSim&) = delete;
    TMecafSim& operator=(const TMecafSim&) = delete;

    // Command texts received (the journal); the same without the queries ("30"-"33", "34M").
    std::vector<std::string> Comandos() const;
    std::vector<std::string> ComandosSemConsulta() const;
    void LimpaRegistro();

    bool CupomAberto() const;
    int64_t Subtotal() const;  // hundredths
    int64_t Pago() const;
    int CRZ() const;
    // Status bits: A (6 DST, 5 Z needed, 2 day closed, 0 coupon), B (7 X needed, 2 cheque ready),
    // D (6 little paper, 1 drawer open).
    void SetBitA(int Bit, bool On);
    void SetBitB(int Bit, bool On);
    void SetBitD(int Bit, bool On);
    void SetRelatorio(int Bits);                            // bits 0-2 of register 84
    void SetRegistro(int Numero, const std::string& Dados);  // overrides a register's data
    void SetVersao(const std::string& Versao);

    // The next command whose text begins with Prefixo is refused with this number.
    void Recusa(const std::string& Prefixo, int Numero);
    void SetMudo(bool Mudo);
    // Answers after this many milliseconds (a busy printer).
    void SetAtraso(int Ms);
    void EmPedacos(size_t Tamanho, int IntervaloMs);
    void ProximaResposta(const std::string& Bytes);
    // Accepted action replies carry 01 in characters 6-7 (paper near its end).
    void SetPoucoPapel(bool Pouco);
    // The text of the captured fiscal-memory readings ("36", "37").
    void SetLeitura(const std::string& Texto);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
