#pragma once
// Wire protocol of the Yanco fiscal printers: STX, a four-digit sequence number, the command text,
// ETX and a 16-bit byte sum (high byte first); the printer acknowledges with DC4 and answers with a
// frame of the same shape whose data are the reply (two characters alone: an error code).
// Pure functions; the driver and the simulator share them.
#include <cstdint>
#include <string>

#include "ecf_drivers/BrioECFComando.h"

namespace ecf::yanco {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char DC4 = '\x14';
constexpr char NAK = '\x15';

// The sequence number that follows Seq: 1 to 9999, then 1 again.
int ProximaSequencia(int Seq);
// The sum of the bytes, modulo 65536.
uint16_t Soma(const std::string& Bytes);
// STX + Seq as four digits + Comando + ETX + the sum of those bytes, high byte first.
std::string MontaFrame(int Seq, const std::string& Comando);
// The reply is complete: at least 11 bytes and ETX third from the end.
bool RespostaCompleta(const std::string& Resposta);
// The data of a reply frame: the bytes from the 8th to the 4th from the end.
std::string DadosResposta(const std::string& Resposta);
// The command text of a frame (empty unless STX + 4 digits ... ETX + 2 bytes).
std::string ComandoDoFrame(const std::string& Frame);

// The printer's text for a two-character error code; empty for "00".
std::string MensagemErro(const std::string& Codigo);

// v as n decimal digits, zero-padded on the left; a longer value keeps its leftmost digits.
inline std::string Numero(int64_t v, int n) { return comando::Zeros(v, n); }
// The text (UTF-8 in the program) as Windows-1252, cut or padded on the right with spaces to n.
inline std::string Texto(const std::string& s, int n) { return comando::PadRight(s, n); }
// A money register (integer in hundredths; 0 when not a number) in units, two decimals.
double ValorRegistro(const std::string& Dados);

}  // namespace ecf::yanco
