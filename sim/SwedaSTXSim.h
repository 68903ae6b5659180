#pragma once
// A Sweda fiscal printer of the STX block command set on a pseudo-terminal peer: it checks each
// frame's check byte (NAK when wrong), acknowledges it, answers with reply blocks one at a time
// (each waits for the program's ACK; a NAK repeats it), serves the information registers of
// command "34" and keeps a little coupon state.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TSwedaSTXSim {
public:
    struct TConfig {
        char Protocolo = 'E';  // register "I1", character 82
        // Register data by name; the defaults fill the registers the driver reads at activation.
        std::map<std::string, std::string> Registros;
        std::string CMC7 = "<00100011<0000000123>000000000001:";  // the cheque line of command "24"
    };
    // A block sent ahead of the final answer of a command (">": data from position 7).
    struct TBlocoExtra {
        char Tipo = '!';
        int Codigo = 0;
        std::string Dados;
    };

    explicit TSwedaSTXSim(TPtyPeer& peer);
    TSwedaSTXSim(TPtyPeer& peer, TConfig config);
    ~TSwedaSTXSim();
    TSwedaSTXSim(const TSwedaSTXSim&) = delete;
    TSwedaSTXSim& operator=(const TSwedaSTXSim&) = delete;

    // Command texts received with a good check byte, in order.
    std::vector<std::string> Comandos() const;
    // The same without the status and register queries ("34...").
    std::vector<std::string> ComandosSemConsulta() const;
    // Sequence numbers of the frames received, in order.
    std::vector<uint8_t> Sequencias() const;
    void LimpaRegistro();
    // Bytes the program answered (ACK/NAK) to the blocks of the last command, in order.
    std::string Respostas() const;

    void SetRegistro(const std::string& Nome, const std::string& Dados);
    // Fiscal mode and document letters of the status; Fixo: no command changes them.
    void SetEstado(char Modo, char Documento, bool Fixo = false);
    char Documento() const;
    void SetPouco(bool pouco);
    void SetFimPapel(bool fim);
    void SetGaveta(bool aberta);

    // The next command (not a query) gets these blocks first, then its final answer.
    void Antes(std::vector<TBlocoExtra> Blocos);
    // The next command beginning with Prefixo ends with a "!" block of this code (or Tipo).
    void Recusa(const std::string& Prefixo, int Codigo, char Tipo = '!');
    // The next n blocks go out with a wrong check byte.
    void CorrompeCheck(int n);
    // The next reply goes out first with a wrong sequence byte.
    void SequenciaErrada();
    // The next n frames are answered with this byte (and nothing else) instead of ACK.
    void ResponderAck(uint8_t byte, int n);
    // Garbage ahead of the next reply block.
    void Lixo(const std::string& bytes);
    void SetMudo(bool mudo);
    // The next n plain status queries report a document still printing ("B"); the next one
    // carries Codigo.
    void SetOcupado(int n, int Codigo = 0);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
