#pragma once
// A Sweda fiscal printer of the "ESC ." command set on a pseudo-terminal peer: it takes the
// frames ESC "." text "}", answers ".+" + sequence code + data + "}" or a refusal, and keeps a
// little state (open document, subtotal, payments, non-fiscal amount, day flags, paper).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TSwedaSim {
public:
    enum TDocumento { docLivre, docVenda, docPagamento, docNaoFiscal, docRelatorio, docVinculado, docLeituraX };
    enum TPapel { papelOk, papelPouco, papelFim };
    struct TConfig {
        char Letra = 'H';                      // model letter (page "271", character 125)
        std::string Versao = "1.0";            // page "27G", characters 28 to 30
        std::string VersaoST = " 1.00.05   X";  // page "27H", characters 28 to 39
        char FlagLeituraX = ' ';               // status P+76
        char FlagDia = ' ';                    // status P+77
        TDocumento Inicial = docLivre;         // document open at power-on
        // Tax rates as type letter + slot (2) + percent x 100 (4), at most 15.
        std::vector<std::string> Aliquotas = {"T011800", "T021200", "S030500"};
        // Payment forms as flag ("S"/"N": linked receipt allowed) + description, at most 20.
        std::vector<std::string> Formas = {"SDinheiro", "SCartao", "NCheque"};
        // Non-fiscal receipt types, with their type character, at most 50.
        std::vector<std::string> CNFs = {"&SUPRIMENTO", "+FUNDO TROCO", "-SANGRIA"};
        // Management reports, at most 30 (pages of printers with MFD).
        std::vector<std::string> RGs = {"GERENCIAL", "TEF"};
        std::string CNPJ = "12345678000195";
    };

    explicit TSwedaSim(TPtyPeer& peer);
    TSwedaSim(TPtyPeer& peer, TConfig config);
    ~TSwedaSim();
    TSwedaSim(const TSwedaSim&) = delete;
    TSwedaSim& operator=(const TSwedaSim&) = delete;

    // Command texts received, in order (status polls "23" included).
    std::vector<std::string> Comandos() const;
    // The same without the polls "23" and "28".
    std::vector<std::string> ComandosSemConsulta() const;
    void LimpaRegistro();

    TDocumento Documento() const;
    int64_t SubtotalCentavos() const;
    int64_t PagoCentavos() const;
    int Itens() const;
    int Cupons() const;  // closed coupons
    int Cancelamentos() const;
    bool GavetaAberta() const;

    // The next command gets this reply (its raw bytes, sent as they are) instead of its own.
    void ProximaResposta(const std::string& bytes);
    // The next command whose text begins with Prefixo is refused with ".-" + code + Texto + "}".
    void Recusa(const std::string& Prefixo, const std::string& Texto);
    void SetMudo(bool mudo);
    void SetPapel(TPapel papel);
    // After each printing command, the next n polls "23" answer "busy".
    void SetOcupado(int n);
    void SetFlags(char leituraX, char dia);
    // A cheque in place (status "23", character 5 "0"); printing it ("24") lets it go.
    void SetCheque(bool posicionado);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
