#pragma once
// A Schalter fiscal printer on a pseudo-terminal peer: it takes ESC "f" + command bytes + check
// byte (and the free-text line ESC "n" ... CR), answers action commands with one byte (00h or an
// error code) and queries with a checked frame ESC "f" + command byte + data + check byte. While it
// prints it leaves the status query unanswered. It keeps a mode letter, the counters and totals of
// a little coupon, the tables and a journal of the commands.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TSchalterSim {
public:
    struct TConfig {
        std::string Versao = "3.10";  // above 3: new firmware
        std::string NumSerie = "SC00012345";
        std::string NumECF = "0001";
        int COO = 122;  // the last document
        int CRZ = 41;   // reductions made
        std::string CRO = "0002";
        std::string Loja = "0007";
        std::string CNPJ = "12.345.678/0001-95";
        std::string IE = "110.042.490.114";
        std::string DataHora = "16/12/26 14:35:07";
        std::string DataMovimento = "16/12/26";
        int64_t GrandeTotal = 1500000;  // hundredths
        int Usuario = 1;
        // Rates by index: hundredths, service tax.
        std::map<int, std::pair<int, bool>> Aliquotas = {{0, {1800, false}}, {1, {1200, false}}, {3, {500, true}}};
        // Payment forms by index: name, allows a linked receipt.
        std::map<int, std::pair<std::string, bool>> Formas = {{0, {"Dinheiro", false}}, {1, {"Cartao", true}}};
        // Non-fiscal receipts by index: name, allows a linked receipt, its payment form.
        struct TCNF {
            std::string Nome;
            bool Vinculado = false;
            std::string Forma = "-1";
        };
        std::map<int, TCNF> Comprovantes = {{0, {"Sangria", false, "-1"}}, {1, {"TEF", true, "01"}}};
    };

    explicit TSchalterSim(TPtyPeer& peer);
    TSchalterSim(TPtyPeer& peer, TConfig config);
    ~TSchalterSim();
    TSchalterSim(const TSchalterSim&) = delete;
    TSchalterSim& operator=(const TSchalterSim&) = delete;

    // Commands received (the journal: command bytes, the free-text line with its "n"); the same
    // without the queries (status, counters, identification, tables, X data).
    std::vector<std::string> Comandos() const;
    std::vector<std::string> ComandosSemConsulta() const;
    void LimpaRegistro();

    // The mode letter of the status ("L" free, "A" coupon, "{" payment, "Z" non-fiscal receipt,
    // "|" its payment, "z" report or linked receipt, "q" Z needed, "s" blocked).
    char Modo() const;
    void SetModo(char Modo);
    int64_t Subtotal() const;
    int COO() const;
    int CRZ() const;
    std::string UltimoConsumidor() const;
    void SetPoucoPapel(bool Pouco);
    // A pending linked receipt n: payment form, value in hundredths, coupon number.
    void SetVinculadoPendente(int n, const std::string& Forma, int64_t Valor, int COO);

    // The next command whose bytes begin with Prefixo is refused with this code.
    void Recusa(const std::string& Prefixo, int Codigo);
    void SetMudo(bool Mudo);
    // Goes silent after answering the next command whose bytes begin with Prefixo.
    void SilenciaApos(const std::string& Prefixo);
    // Printing lasts this long after each printing command (the status query goes unanswered).
    void SetImpressao(int Ms);
    void EmPedacos(size_t Tamanho, int IntervaloMs);
    void ProximaResposta(const std::string& Bytes);
    // The next framed reply carries a wrong check byte.
    void CheckErradoProximo();
    // The text of the captured fiscal-memory readings (sent with EOT after it).
    void SetLeitura(const std::string& Texto);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
