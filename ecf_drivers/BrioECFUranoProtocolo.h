#pragma once
// Wire protocol of the Urano fiscal printers: ESC "f" + command text (ending in "XXXXX"), a reply
// of one status character and the data (or the data alone for the state and paper queries), the
// status texts, the printer's state characters and the field formats of the command texts.
// Pure functions; the driver and the simulator share them.
#include <cstdint>
#include <string>
#include <vector>

#include "ecf/BrioECFTipos.h"

namespace ecf::urano {

constexpr char ESC = '\x1b';
constexpr const char* Fim = "XXXXX";

// ESC "f" + the command text.
std::string MontaFrame(const std::string& Comando);
// The command text of a frame (empty when the bytes do not begin with ESC "f").
std::string ComandoDoFrame(const std::string& Frame);
// The reply of this command carries no status byte ("23XXXXX" and the "27" queries).
bool SemStatus(const std::string& Comando);

// The printer's text for a status character; empty for "!" (success). Byte 0 stands for an
// empty reply.
std::string MensagemStatus(char Status);

// The printer's state from the one-character reply to "23XXXXX".
TBrioECFEstado EstadoDoCaractere(char C);

// v as n decimal digits, zero-padded on the left; a longer value keeps its leftmost digits.
std::string Numero(int64_t v, int n);
// Program text (UTF-8) as the printer's Windows-1252 text.
std::string Ansi(const std::string& s);
// The text, as Windows-1252, cut or padded on the right with spaces to n characters.
std::string Texto(const std::string& s, int n);
// Value in hundredths (ties to even).
int64_t Centavos(double Valor);
// A money register: the first "." is the decimal point; 0 when not a number; two decimals.
double ValorRegistro(const std::string& Registro);

// The blocks of 480 characters of a report text: lines of at most Colunas characters, ten per
// block, each padded to Colunas, the block padded with NUL bytes (or cut) to 480.
std::vector<std::string> BlocosRelatorio(const std::string& Conteudo, int Colunas);

}  // namespace ecf::urano
