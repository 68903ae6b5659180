#pragma once
// A Daruma fiscal printer on a pseudo-terminal peer. It takes the frames of the
// MFD family (FS commands with their check byte, GS ACK) or of the FS-345
// family (ESC commands ending in CR), checks the check bytes, keeps the state
// of one coupon and of the day, and answers with the printer's reply shapes:
//
//   sim::TPtyPeer peer;
//   sim::TDarumaSim printer(peer);            // an FS-2100T of the MFD family
//   printer.FalharProximo(16);                // the next command gets error 16
//
// A frame whose check byte is wrong is answered with error 16 and noted in Erros().
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

class TDarumaSim {
public:
    enum TFamilia { famMFD, famFS345, famFS2000 };

    explicit TDarumaSim(TPtyPeer& peer, TFamilia familia = famMFD);
    ~TDarumaSim();
    TDarumaSim(const TDarumaSim&) = delete;
    TDarumaSim& operator=(const TDarumaSim&) = delete;

    // The next `vezes` commands (not the GS status polls) are refused with these codes (MFD: error,
    // extended, warning).
    void FalharProximo(int erro, int erroSTD = 0, int aviso = 0, int vezes = 1);
    // The same for the next commands that begin with these bytes only.
    void FalharComando(const std::string& prefixo, int erro, int erroSTD = 0, int vezes = 1);
    // The next command is answered with these bytes instead.
    void ResponderProximo(const std::string& bytes);
    // The next `vezes` commands get no answer at all.
    void SilenciarProximos(int vezes = 1);
    // The same for the next commands that begin with these bytes only.
    void SilenciarComando(const std::string& prefixo, int vezes = 1);
    // The next `polls` status polls report the printer still printing.
    void SetImprimindo(int polls);
    // Sets a register of the MFD family (text after the register number).
    void SetRegistro(int numero, const std::string& valor);

    // Frames received, without framing (no check byte, NUL or CR).
    std::vector<std::string> Comandos() const;
    // The raw bytes of the frames received.
    std::vector<std::string> Quadros() const;
    std::vector<std::string> Erros() const;
    void LimparComandos();

    // State of the document (read on any thread).
    bool CupomAberto() const;
    int NumItens() const;
    int64_t TotalCentavos() const;  // gross of the open or last coupon
    int COO() const;
    int CRZ() const;
    // Open document: 0 none, 1 fiscal coupon, 2 non-fiscal receipt, 3 linked receipt, 4 management report.
    int Documento() const;
    // Text printed in reports so far.
    std::string Relatorio() const;

private:
    void Recebe(TPtyPeer& peer, std::string& pendente);
    // Length of the frame at the start of `p`, 0 while incomplete.
    size_t TamanhoQuadro(const std::string& p) const;
    std::string Responde(const std::string& cmd);
    std::string RespostaMFD(const std::string& cmd);
    std::string RespostaFS345(const std::string& cmd);
    std::string Registro(int n);
    std::string OkMFD(char byteCmd, const std::string& dados) const;

    mutable std::mutex FMutex;
    TFamilia FFamilia;
    std::map<int, std::string> FRegistros;
    std::vector<std::string> FComandos, FQuadros, FErros;
    struct TFalha {
        int Erro, ErroSTD, Aviso;
        std::string Prefixo;
    };
    std::vector<TFalha> FFalhas;
    std::vector<std::string> FRespostas;
    int FSilencio = 0;
    int FImprimindo = 0;
    // The day and the coupon.
    int FCOO = 1234;
    int FCCF = 500;
    int FCRZ = 10;
    int FCRO = 2;
    int64_t FGT = 1000000;  // cents
    bool FAberto = false;
    int FFase = 0;  // 1 sale, 2 payment
    int FItens = 0;
    int64_t FTotal = 0;
    int64_t FPago = 0;
    std::vector<int64_t> FValores;  // of the items
    int FDoc = 0;
    std::string FRelatorio;
};

}  // namespace sim
