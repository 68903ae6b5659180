#pragma once
// A FiscNET fiscal printer on a pseudo-terminal peer: it takes the text frames
// "{" seq ";" name ";" params ";" length "}", checks the length field and answers
// "{" seq ";" code ";" params ";" length "}", with a small coupon state and register maps.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TFiscNETSim {
public:
    struct TConfig {
        std::string Marca = "ELGIN";
        std::string Modelo = "ELGIN FIT";
        std::string Versao = "01.01.01";
        std::string TextoLivre;  // the till program's identification kept by the printer
        std::map<std::string, int> Inteiros;          // extra integer registers
        std::map<std::string, std::string> Textos;    // extra text registers
        std::map<std::string, std::string> Moedas;    // money registers, as the printer writes them
        std::map<std::string, int> Indicadores;      // sensors and flags
        std::vector<int> Gerenciais;                 // management reports defined
        // Tables by printer code: the reply parameters after the code, as the printer sends them
        // (e.g. "AliquotaICMS=Y PercentualAliquota=17,00").
        std::map<int, std::string> Aliquotas;
        std::map<int, std::string> MeiosPagamento;
        std::map<int, std::string> NaoFiscais;
        std::map<std::string, std::string> Datas;  // "LeData" / "LeHora" registers, as sent
        // Text of a serial reading, handed out one part per "LeImpressao".
        std::vector<std::string> Impressao;
        // COOs of credit/debit receipts that can be reversed; empty: any.
        std::vector<int> CCDs;
    };
    struct TComando {
        std::string Frame;
        std::string Nome;
        std::map<std::string, std::string> Params;  // values unescaped, without their delimiters
        std::string Param(const std::string& n) const {
            auto it = Params.find(n);
            return it == Params.end() ? std::string() : it->second;
        }
        bool Tem(const std::string& n) const { return Params.count(n) != 0; }
    };

    explicit TFiscNETSim(TPtyPeer& peer);
    TFiscNETSim(TPtyPeer& peer, TConfig config);
    ~TFiscNETSim();
    TFiscNETSim(const TFiscNETSim&) = delete;
    TFiscNETSim& operator=(const TFiscNETSim&) = delete;

    std::vector<TComando> Comandos() const;
    // Names of the commands received, register readings ("Le...") left out.
    std::vector<std::string> Documento() const;
    void LimpaRegistro();

    int EstadoFiscal() const;
    int Itens() const;
    int Cupons() const;  // documents closed
    int COO() const;
    void SetEstadoFiscal(int v);
    void SetInteiro(const std::string& nome, int v);

    // The next command gets these raw bytes instead of its own reply.
    void ProximaResposta(const std::string& bytes);
    // The next n commands named Nome are refused with that code and error name.
    void Recusa(const std::string& Nome, int Codigo, const std::string& NomeErro, int Vezes = 1);
    void SetMudo(bool mudo);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
