#pragma once
// A simulated Epson fiscal printer behind a TPtyPeer: it takes the framed commands, checks their
// check sums, answers ACK (or NAK) and then the reply frame with the status words, the return
// code and the data fields, keeping a small fiscal state (open document, totals, counters).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TEpsonSim {
public:
    struct TComando {
        std::string Comando;   // four hex digits, "0A02"
        std::string Extensao;  // four hex digits
        std::vector<std::string> Params;
        uint8_t Seq = 0;
    };
    struct TConfig {
        std::string SubModelo = "TM-T81 FBII";
        int Colunas = 48;
        int DecimaisQtd = 3;
        int DecimaisPreco = 2;
        bool Cheque = false;                // a cheque station (090A field 4 "S")
        std::string CMC7;                   // a CMC-7 reader when not empty (field 14), the line it reads
        bool ChequePosicionado = false;     // printer status bits 5 and 6
    };

    explicit TEpsonSim(TPtyPeer& peer);
    TEpsonSim(TPtyPeer& peer, TConfig cfg);
    ~TEpsonSim();
    TEpsonSim(const TEpsonSim&) = delete;
    TEpsonSim& operator=(const TEpsonSim&) = delete;

    // Commands decoded so far, and the raw frames.
    std::vector<TComando> Comandos() const;
    std::vector<std::string> Frames() const;
    void LimpaRegistro();
    // The commands' codes, "0A01 0A02 ..." (extension added when not 0000: "0A06/0001").
    std::string Sequencia() const;

    // Faults: the next command with this code answers the return code ("0A15", "0304", ...);
    // `vezes` times.
    void FalhaComando(const std::string& comando, const std::string& retorno, int vezes = 1);
    // The next `n` replies carry a wrong check sum (the printer sends again after NAK).
    void ChecksumErrado(int n);
    // The next `n` commands get this byte instead of ACK (0: nothing at all).
    void RespostaACK(uint8_t byte, int n);
    // Replies after ACK are never sent (the command was taken, the printer went silent).
    void Mudo(bool on);
    // Garbage instead of the next `n` reply frames.
    void Lixo(int n);
    // The next reply is preceded by the 02 80 03 "0085" packet.
    void Interrupcao(int n);
    // The next reply comes first with a wrong sequence byte, then the right one.
    void SequenciaErrada(int n);
    // STX as handshake: the reply follows at once, without ACK.
    void StxComoACK(int n);

    // State.
    int Documento() const;  // 0 none, 1 coupon, 2 report, 8 non-fiscal
    int64_t SubtotalCentavos() const;
    int COO() const;
    int NAKsRecebidos() const;
    int ACKsRecebidos() const;
    void SetDocumento(int d);
    void SetCampo0810(const std::string& v);

private:
    void Recebe(TPtyPeer& peer, std::string& pending);
    void Atende(TPtyPeer& peer, const TComando& c);
    std::string Executa(const TComando& c, std::vector<std::string>& campos);
    std::string MontaResposta(uint8_t seq, const std::string& retorno, const std::vector<std::string>& campos) const;

    TPtyPeer& FPeer;
    TConfig FCfg;
    mutable std::mutex FMutex;
    std::vector<TComando> FComandos;
    std::vector<std::string> FFrames;
    std::map<std::string, std::pair<std::string, int>> FFalhas;
    int FChecksumErrado = 0, FFalhasACK = 0, FLixo = 0, FInterrupcao = 0, FSeqErrada = 0, FStxACK = 0;
    uint8_t FByteACK = 0;
    bool FMudo = false;
    std::string FUltimaResposta;
    int FNAKs = 0, FACKs = 0;

    int FDocumento = 0;
    int64_t FSubtotal = 0, FPago = 0, FDescontoAcrescimo = 0;
    int FItens = 0;
    int FCOO = 100, FCCF = 50, FCRZ = 10, FGNF = 20;
    int64_t FGT = 1000000;
    bool FPagamento = false;
    int FUltimoDoc = 0;
    std::string FCampo0810 = "1";
    std::vector<TComando> FZ;
};

}  // namespace sim
