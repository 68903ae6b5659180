#pragma once
// Wire protocol of the Mecaf fiscal printers: STX ESC "$" + a command text + ETX, no check byte
// and no sequence; the reply is STX + a text + ETX whose text begins with "+" (accepted) or "-"
// (refused, the error number in its characters 6-7). The status query answers hexadecimal pairs.
// Pure functions; the driver and the simulator share them.
#include <cstdint>
#include <string>

#include "ecf_drivers/BrioECFComando.h"

namespace ecf::mecaf {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char ESC = '\x1b';

// STX ESC "$" + Comando + ETX.
std::string MontaFrame(const std::string& Comando);
// The command text of a frame (empty unless STX ESC "$" ... ETX).
std::string ComandoDoFrame(const std::string& Frame);
// The reply without its first byte (STX) and its last (ETX).
std::string TextoResposta(const std::string& Resposta);
// Characters 6-7 of a reply text as a decimal number; 0 when they are not one.
int NumeroErro(const std::string& Texto);
// A query ("30", "31", "32", "33" and the registers "34M"): characters 6-7 of its reply are data,
// not the printer's status number.
bool Consulta(const std::string& Comando);
// The text of a refusal number ("Erro retornado pelo ECF: " + the number when unknown).
std::string MensagemErro(int Numero);

using comando::Campo;
using comando::Cents;
using comando::PadRight;
using comando::Zeros;

// Two hexadecimal characters at a 1-based position; 0 when they are not hexadecimal.
int Par(const std::string& Texto, size_t Pos);
inline bool Bit(int Valor, int n) { return ((Valor >> n) & 1) != 0; }

// The text (UTF-8 in the program) as plain ASCII: accented Latin letters lose their accents and
// every character but 20h-7Eh, BS, LF and CR becomes a space.
std::string Plain(const std::string& s);
// A money field: a number (0 when not one) divided by 100, two decimals.
double Dinheiro(const std::string& Campo);

}  // namespace ecf::mecaf
