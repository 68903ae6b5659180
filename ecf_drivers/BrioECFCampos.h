#pragma once
// Small field helpers the drivers of fixed-width printer protocols share: padding and cutting
// texts, zero-filled numbers, 1-based slices and amounts in cents.
#include <cstdint>
#include <string>

namespace rtl {
class TStringList;
}

namespace ecf::campos {

void Dorme(int ms);
// Cut or filled with blanks on the right to exactly n characters.
std::string Pad(const std::string& s, size_t n);
// A text of the till (UTF-8) in the printers' ANSI code page (Windows-1252), cut or filled with
// blanks to exactly n bytes; for the texts the component hands over unconverted.
std::string PadAnsi(const std::string& s, size_t n);
// The same, cut to at most n bytes and not filled.
std::string CortaAnsi(const std::string& s, size_t n);
// v in decimal with leading zeros to n digits.
std::string Zeros(int64_t v, int n);
// v x 100 rounded (halves to even), n digits.
std::string Montante(double v, int n);
// Characters De..Ate (1-based, inclusive), as far as the text reaches.
std::string Trecho(const std::string& s, size_t De, size_t Ate);
// Digits in cents as an amount, rounded to two decimals; 0 when the field is not a number.
// EBrioECFErro when the digits do not fit a 64-bit number.
double Centesimos(const std::string& campo);
// The digits of a reply field as a number; EBrioECFErro when they do not fit 64 bits.
int64_t Inteiro(const std::string& digitos);
// A decimal number of a reply (sign, digits, one separator): Padrao when it does not read as
// one, EBrioECFErro when it reads only as what no printer writes (an exponent, an infinity).
double Decimal(const std::string& texto, double Padrao);

// Cheque layouts by bank, one line per bank beginning with its 3-digit code. Loads them from
// Escolhido when set (EBrioECFErro when it does not exist, the list left as it was), else from
// Padrao when that file exists, else from the Linhas built in.
void CarregaModelosCheque(rtl::TStringList& Lista, const std::string& Escolhido, const std::string& Padrao,
                          const char* const* Linhas, int NumLinhas);
// The first line of the bank (code trimmed and zero-filled to 3); null when none.
const std::string* LinhaDoBanco(const rtl::TStringList& Lista, const std::string& Banco);
// The refusal of a printer that cannot cancel a cheque being printed.
[[noreturn]] void ErroCancelaCheque(const std::string& Modelo);

}  // namespace ecf::campos
