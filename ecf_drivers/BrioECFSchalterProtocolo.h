#pragma once
// Wire protocol of the Schalter fiscal printers: ESC "f" + the command bytes + a check byte that
// makes the frame's byte sum a multiple of 256 (the free-text line "n..." goes as ESC + bytes + CR,
// unchecked). Action commands answer one byte (00h, or an error code); queries answer a frame of
// the same shape, ESC "f" + command byte + data + check byte.
// Pure functions; the driver and the simulator share them.
#include <cstdint>
#include <string>

#include "ecf_drivers/BrioECFComando.h"

namespace ecf::schalter {

constexpr char ESC = '\x1b';
constexpr char EOT = '\x04';

// The frame of a command.
std::string PreparaComando(const std::string& Comando);
// The check byte of these bytes (ESC "f" and the command).
uint8_t CheckByte(const std::string& Bytes);
// The command of a checked frame (empty unless ESC "f" ... with a right check byte).
std::string ComandoDoFrame(const std::string& Frame);
// A framed reply to Comando: ESC "f" + Dados (which begin with the command byte) + check byte.
inline std::string Resposta(const std::string& Dados) { return PreparaComando(Dados); }

// The printer's text for an error code, with the model name where the text needs it; empty for
// 0 and 27 (ESC: a framed reply).
std::string MensagemErro(int Codigo, const std::string& Modelo);

using comando::Campo;
using comando::Cents;
using comando::PadRight;
using comando::Zeros;
// An amount of a reply: every "." removed, "," as the decimal separator, two decimals; 0 when not
// a number.
double Numero(const std::string& Campo);
// A decimal with "." or "," as its separator; 0 when not a number.
double Decimal(const std::string& Campo);

}  // namespace ecf::schalter
