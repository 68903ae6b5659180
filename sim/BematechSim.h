#pragma once
// A Bematech fiscal printer on a TPtyPeer: decodes the frames (STX, length,
// prefix + command, sum), refuses a bad frame with NAK, acknowledges the rest
// with ACK and answers data + status bytes (+ the error word on the FS
// generation). Keeps a small state: coupon, items, totals, payments, reports,
// Z reductions. Faults can be set for the next commands.
//
//   sim::TPtyPeer peer;
//   sim::TBematechSim impressora(peer);        // FS generation, thermal, MFD
//   ecf.SetPorta(peer.SlavePath());
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TBematechSim {
public:
    struct TConfig {
        bool FS = true;                                 // FS (1C) generation; else ESC (1B) only
        bool Termica = true;                            // register 60 names a thermal "TH " model
        std::string NumSerie = "BE091010100011200042";  // registers 40 (FS) and 0
        std::string Versao = "010100";                  // register 41 (FS); register 1 gets its last 4
        bool Arredonda = true;                          // register 28
        std::string Movimento;                          // register 27 (ddmmyy); empty: today once sold
        std::vector<int> Aliquotas = {1800, 1200, 500};  // rates in hundredths; the last is ISS
        std::vector<std::string> Formas = {"Dinheiro", "Cartao Credito", "Cheque"};
    };

    explicit TBematechSim(TPtyPeer& peer);
    TBematechSim(TPtyPeer& peer, TConfig config);
    ~TBematechSim();
    TBematechSim(const TBematechSim&) = delete;
    TBematechSim& operator=(const TBematechSim&) = delete;

    // Command bodies received in valid frames (without the prefix byte), in order; the status
    // requests (19) are left out, since the driver polls them while printing.
    std::vector<std::string> Comandos() const;
    // The raw frames received, in order (also the refused ones).
    std::vector<std::string> Frames() const;
    void LimpaRegistro();

    bool CupomAberto() const;
    int Itens() const;
    int64_t TotalCentavos() const;  // of the open or last coupon, after discounts
    int64_t PagoCentavos() const;
    int CupomCOO() const;
    int Reducoes() const;
    int LeiturasX() const;
    bool RelatorioAberto() const;
    bool VinculadoAberto() const;
    bool NaoFiscalAberto() const;
    bool HorarioVerao() const;

    // A document the printer finished, as its detail memory keeps it: the COO, the reduction
    // counter of its day (the coming Z's; the Z's own for a Z), its kind (TipoCupom and the
    // others below), the movement date as ddmmyyyy and a text of one line.
    enum { TipoCupom = 1, TipoReducaoZ = 2, TipoLeituraX = 4, TipoOutro = 8 };
    struct TDocumento {
        int COO = 0, CRZ = 0, Tipo = 0;
        std::string Data, Texto;
    };
    // Called on the printer's thread for each finished document.
    void SetDiario(std::function<void(const TDocumento&)> diario);
    // The counters and totals as one line of text, and back, for a printer that keeps its memory
    // across runs. A line of a day closed by a Z before today opens a new day: no reduction today
    // and the day's totals at zero.
    std::string Contadores() const;
    void RestauraContadores(const std::string& linha);

    // Faults. The next command is answered with these status bytes (and error word).
    void ProximoStatus(int st1, int st2, int st3 = 0);
    // The acknowledge byte answered from now on (6: normal; -1: silence).
    void SetAck(int byte);
    // Silence (no ACK) once `frames` more frames were answered.
    void SetSilencioApos(int frames);
    // The acknowledge byte `byte` (-1: silence) once `frames` more frames were answered.
    void SetAckApos(int frames, int byte);
    // ACK, then no reply.
    void SetSemResposta(bool mudo);
    void SetPoucoPapel(bool pouco);
    // Whether the printer knows the rounding item command (">I").
    void SetItemArredondado(bool conhece);
    // The data of the cheque station's state reply (">0"): one byte, bit 5 set while busy.
    void SetEstacaoCheque(const std::string& dados);

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
