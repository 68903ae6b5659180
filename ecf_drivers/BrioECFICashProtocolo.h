#pragma once
// Wire protocol of the ICash fiscal printers: the frame STX, command text, ETX and a 16-bit sum;
// the reply of two status bytes (the document state ST1 and the error ST2) followed by a frame of
// the same form, or by a text reading ending in form feed; the texts of both status bytes. No I/O
// here: the driver and the simulator share it.
#include <string>

#include "ecf/BrioECFTipos.h"

namespace ecf::icash {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char ACK = '\x06';
constexpr char NAK = '\x15';
constexpr char FF = '\x0c';

// STX + command + ETX + the sum of all those bytes as two bytes, high first; empty for no command.
std::string EmpacotaComando(const std::string& Comando);
// Every NUL as a blank.
std::string TrocaNulos(std::string Texto);

// A reply: ST1, ST2, then the frame of two unused characters and the data.
std::string MontaResposta(char ST1, char ST2, const std::string& Dados);
// A text reading: ST1, ST2, STX, two unused characters, the text, FF, ST1, ST2.
std::string MontaLeitura(char ST1, char ST2, const std::string& Texto);

// What the driver does with the bytes read so far: go on reading; take them; acknowledge a whole
// reply (ACK); or refuse one whose sum is wrong (NAK) and read it again.
enum class TLeitura { Incompleta, Completa, Confirma, Rejeita };
TLeitura AnalisaLeitura(const std::string& Resposta, bool Texto);
// The reply's data: positions 6 to L-3 (empty for a status-only reply).
std::string Dados(const std::string& Resposta);

// Texts of the status bytes; ST2: empty for a blank (no error).
std::string MensagemST1(char ST1, const std::string& Modelo);
std::string MensagemST2(char ST2, const std::string& Modelo);
TBrioECFEstado EstadoDoST1(char ST1);

}  // namespace ecf::icash
