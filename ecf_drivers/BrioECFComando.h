#pragma once
// What the drivers of this folder share: the field formats of their command texts and replies,
// and the common ends of a command (sending a frame until it goes out, ending on the printer's
// refusal or paper out).
#include <cstdint>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace ecf {

class TBrioECFClass;

namespace comando {

// v as n decimal digits, zero-padded on the left; a longer value keeps its leftmost digits; the
// sign is dropped.
std::string Zeros(int64_t v, int n);
// The text (UTF-8 in the program) as Windows-1252, cut or padded with spaces on the right to n.
std::string PadRight(const std::string& s, int n);
// Value in hundredths (ties to even).
int64_t Cents(double Valor);
// Characters a to b (1-based, inclusive); what lies past the end is left out.
std::string Campo(const std::string& Texto, size_t a, size_t b);
// Day, month and two-digit year read with the pattern "dd/mm/yy" and the program's date separator
// (the global pattern is set for the read only); false when they make no date.
bool DataCurta(const std::string& Dia, const std::string& Mes, const std::string& Ano, rtl::TDateTime& Data);

}  // namespace comando

// Empties the command and reply, purges the port and transmits the frame until it goes out (the
// base's retry prompt decides on failures), then reads the reply after 20 ms.
void EnviaFrame(TBrioECFClass& Driver, const std::string& Frame);
// The end of a command by the printer's answer: an error text raises EBrioECFSemResposta
// "Erro retornado pela Impressora: <model>" + LF LF + the text, or, when it is paper out, goes to
// the paper-out treatment; without an error it waits IntervaloAposComando.
void TerminaComando(TBrioECFClass& Driver, const std::string& Erro, bool FimDePapel);

}  // namespace ecf
