#pragma once
// Wire protocol of the Daruma fiscal printers: framing of commands, extraction
// of replies, the error fields of a reply and their texts, the status digits
// and the print tags. Pure functions over bytes; the driver does the I/O.
#include <cstdint>
#include <string>

namespace ecf {
class TBrioECFConfigBarras;
}

namespace ecf::daruma {

constexpr char FS = '\x1c';
constexpr char GS = '\x1d';
constexpr char ESC = '\x1b';
constexpr char CR = '\r';
constexpr char FF = '\xff';  // field terminator of the MFD family

// v in decimal with n digits, zero-padded on the left, cut to its first n characters.
std::string Zn(int64_t v, int n);
// Bytes pos..pos+len-1 (1-based); shorter or empty past the end.
std::string Sub(const std::string& s, int pos, int len);
// Bytes pos..fim (1-based, both included).
std::string Faixa(const std::string& s, int pos, int fim);
// The text as an integer; Def when it is not one (blanks around are allowed).
int64_t NumeroDef(const std::string& s, int64_t Def);
// Cents in the text as a value rounded to 2 decimals (0 when not numeric).
double Centavos(const std::string& s);
// Pads with blanks or cuts to n bytes.
std::string Ajusta(const std::string& s, int n);

// The check byte: exclusive-or of every byte.
char Verificador(const std::string& bytes);
// The frame: FS commands and GS ACK get the check byte (FS ones a NUL after
// 1Bh/1Ch/1Dh); every other command gets CR. An empty command stays empty.
std::string PreparaComando(const std::string& cmd);
// From the last colon of the first run of colons to the end, when a CR follows
// it; else empty. A usable reply always begins with ":".
std::string ExtraiResposta(const std::string& recebido);

// The error fields of one reply to the framed command.
struct TCodigosRetorno {
    int Erro = 0;
    int ErroSTD = 0;
    int CodAviso = 0;
};
TCodigosRetorno DecodificaRetorno(const std::string& ComandoEnviado, const std::string& Resposta, bool FS2000);
// Text of an error code of a reply ("" for 0, for low paper (21) and for paper out (50)).
std::string MensagemErro(int Erro);
// Text of an extended error code.
std::string DescricaoErroEstendido(int Codigo);

// Bit of the reply character at Pos (1-based) read as a hexadecimal digit;
// rtl::EConvertError when it is not one.
bool BitStatus(const std::string& Resposta, int Pos, int Bit);
// Like BitStatus, but false for a character that is not a hexadecimal digit.
bool DigitoHex(const std::string& Resposta, int Pos, int& Valor);

// Formatting tags of report lines as printer bytes ("" for unknown ones).
std::string TraduzirTagDaruma(const std::string& ATag);
// Bar-code blocks; an unknown tag returns the content unchanged. EscECF: the
// bytes for the ESC/ECF driver instead of the Daruma one.
std::string TraduzirTagBlocoDaruma(const std::string& ATag, const std::string& Conteudo,
                                   const TBrioECFConfigBarras* Config, bool EscECF = false);

}  // namespace ecf::daruma
