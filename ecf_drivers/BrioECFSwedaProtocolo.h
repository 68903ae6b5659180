#pragma once
// Wire protocol of the Sweda fiscal printers of the "ESC ." command set: the frame of a command,
// the end of a reply, the classification of a reply into the printer's error, the status page
// of command "28" and the firmware generation. No I/O here: the driver and the simulator share it.
#include <functional>
#include <string>
#include <vector>

#include "ecf/BrioECFTipos.h"

namespace ecf {

// Firmware generations, in ascending order (compared by order).
enum TBrioECFSwedaVersao { swdNenhum, swdA, swdB, swdC, swdD, swdST };

namespace sweda {

constexpr char ESC = '\x1b';

// ESC "." + command text + "}".
std::string MontaFrame(const std::string& Comando);
// The command text of a frame (empty when the bytes are not one whole frame).
std::string ComandoDoFrame(const std::string& Frame);

// At least 3 characters and either "}" CR LF at the end or "}" among the last two.
bool RespostaCompleta(const std::string& Resposta);
// Leading blanks and control characters off (and the trailing CR LF); empty -> ".-0001^TIMEOUT".
std::string LimpaResposta(const std::string& Resposta);

// Character at 1-based position Pos, blank when the text is shorter.
char Car(const std::string& S, size_t Pos);
// Characters De to Ate (1-based, inclusive), blanks where the text is shorter.
std::string Trecho(const std::string& S, size_t De, size_t Ate);

extern const char* const MsgVerifique;

struct TSwedaClassificacao {
    std::string Erro;          // the printer's error text; empty: the command was done
    bool Verifique = false;    // append the check list of cables, cover and power
    bool PoucoPapel = false;   // done, but the paper is running low
    bool Positiva = false;     // ".+" reply
    std::string Sequencia;     // its 4-character sequence code (characters 3 to 6)
    // Error text with the check list when asked for.
    std::string Mensagem() const;
};

// ModeloSweda: the model letter (for "B" the 5th status digit is ignored); SeqAnterior: the
// sequence code of the last positive reply (paper out when a ".-P..5" repeats it).
TSwedaClassificacao ClassificaResposta(const std::string& Resposta, char ModeloSweda,
                                       const std::string& SeqAnterior);

// Sub-model name of a model letter ("???" for an unknown one).
std::string SubModelo(char Letra);

struct TSwedaGeracao {
    TBrioECFSwedaVersao Versao = swdNenhum;
    bool Arredonda = false;
    std::string Sufixo;  // " (A)" ... " (ST)"
};
// Generation of a model letter and a firmware text ("1.A" counts as "1.0"); swdNenhum for an
// empty version, a blank letter or a version that reads as 0.
TSwedaGeracao DetectaGeracao(char Letra, const std::string& Versao);

// A reading collected through the serial line: Comando, then "++" until a reply holds ".]}"; a
// failing "++" sends "41" and ends the collection, any other failure sends "41" and passes on.
// Envia sends one command and returns its reply. The result is the reading's lines: each block
// ".+" + 4-character code + text + "}" gives its text.
std::vector<std::string> ColetaLeituraSerial(const std::string& Comando,
                                             const std::function<std::string(const std::string&)>& Envia);

// The status page of command "28".
struct TSwedaStatus {
    bool Valido = false;  // the reply holds "!"
    double Subtotal = 0;
    std::string DataHora;  // ddmmyyhhnn
    bool HorarioVerao = false;
    double SaldoAPagar = 0;
    double ValorNaoFiscal = 0;
    char FlagLeituraX = ' ';  // "F": Leitura X required
    char FlagDia = ' ';       // "S": day closed; "F": Z pending
    char TipoDocumento = ' ';  // upper case
    std::string NomeDocumento;  // upper case, trimmed
    std::string CodigoDocumento;  // 2 characters
};
TSwedaStatus LeStatus(const std::string& Resposta, TBrioECFSwedaVersao Versao);
// The printer's state from a status page; TotalPago >= 0 while the coupon is being paid.
TBrioECFEstado EstadoDoStatus(const TSwedaStatus& Status, double TotalPago);

}  // namespace sweda
}  // namespace ecf
