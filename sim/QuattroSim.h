#pragma once
// A Quattro fiscal printer on a pseudo-terminal peer: it takes the Sweda frames ESC "." text "}",
// answers ".+" + code + data + "}" or a numbered refusal ".-" ... code "}", and keeps the
// registers "56xx", the counter pages "27x", the table pages "29x", the status "28", a little
// document state and a journal of what it printed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TQuattroSim {
public:
    enum TDocumento { docLivre, docVenda, docPagamento, docNaoFiscal, docRelatorio, docVinculado };
    struct TConfig {
        std::string Versao = "Q2.05";
        std::string NumSerie = "QT1234";
        // Rates as type letter + slot (2) + percent x 100 (4), at most 15.
        std::vector<std::string> Aliquotas = {"T011800", "T021200", "S030500"};
        // Payment forms ("$" first: linked receipt allowed), at most 10.
        std::vector<std::string> Formas = {"$Dinheiro", "$Cartao", "Cheque"};
        // Non-fiscal receipts, at most 20; "---------------" marks a free slot.
        std::vector<std::string> Comprovantes = {"---------------", "+SUPRIMENTO", "-SANGRIA"};
        std::string CNPJ = "12.345.678/0001-95";
        std::string IE = "110.042.490.114";
        char FlagDia = ' ';  // status character 18: "F" Z pending, "S" day closed
        char FlagX = ' ';    // status character 124: "N" X reading required
        bool Arredonda = false;
    };

    explicit TQuattroSim(TPtyPeer& peer);
    TQuattroSim(TPtyPeer& peer, TConfig config);
    ~TQuattroSim();
    TQuattroSim(const TQuattroSim&) = delete;
    TQuattroSim& operator=(const TQuattroSim&) = delete;

    std::vector<std::string> Comandos() const;
    // Without the queries "23", "28", "56xx", "27x" and "29x".
    std::vector<std::string> ComandosSemConsulta() const;
    std::vector<std::string> Jornal() const;
    void LimpaRegistro();

    TDocumento Documento() const;
    int64_t SubtotalCentavos() const;
    int Cupons() const;
    int Cancelamentos() const;
    void SetFlags(char dia, char x);
    // The next command beginning with Prefixo is refused with this code (and text).
    void Recusa(const std::string& Prefixo, int Codigo, const std::string& Texto = "ERRO:");
    // The next command gets these bytes (queued, one per command).
    void ProximaResposta(const std::string& bytes);
    void SetMudo(bool mudo);
    // The next reply goes out cut after this many bytes, the rest never sent.
    void CortaProxima(size_t bytes);
    void SetPoucoPapel(bool pouco);
    void SetOcupado(int n);  // the next n polls "23" answer "printing"

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
