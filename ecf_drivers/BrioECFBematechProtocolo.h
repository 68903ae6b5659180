#pragma once
// Wire protocol of the Bematech fiscal printers: the frame, the reply layout
// and the status bytes. Two generations: ESC (1B) prefix with two status bytes,
// and FS (1C) prefix (printers with a memory tape) with a 16-bit error word
// after the status bytes.
#include <string>

namespace ecf::bematech {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr unsigned char ACK = 6;
constexpr unsigned char NAK = 21;
constexpr char ESC = '\x1b';
constexpr char FS = '\x1c';
constexpr char CMD_STATUS = '\x13';

// STX, N (low, high), prefix + command, S (low, high): N = command bytes with
// the prefix + 2, S = their sum. No prefix is added when the command starts
// with 1B or 1C.
std::string MontaFrame(const std::string& cmd, bool fs25MFD);

// A reply split into its data and its status.
struct TRespostaBematech {
    std::string Dados;
    int ST1 = 0;
    int ST2 = 0;
    int ST3 = 0;  // FS protocol only
};

// BytesResp >= 0: data then status; < 0: status first, then the data up to
// the reply's last byte. A short reply leaves the values found so far.
TRespostaBematech DivideResposta(const std::string& Resposta, int BytesResp, bool fs25MFD);

// The reply is complete (fixed length, or a variable one that begins with an
// error status). Variable replies ended by ETX are the caller's business.
bool RespostaFixaCompleta(const std::string& Resposta, int BytesResp, bool fs25MFD);
// An ETX among the last 6 bytes.
bool TemETXNoFim(const std::string& Resposta);

// Text of a status bit (0..7), or of an error word (1..218; empty otherwise).
const char* TextoST1(int bit);
const char* TextoST2(int bit);
std::string TextoST3(int erro);

// The printer's error text (lines ended by CR LF; empty: no error). The low
// paper bit is never an error; "Cupom aberto" is none in the answer to the
// status request.
std::string TextoErroStatus(int ST1, int ST2, int ST3, bool fs25MFD, bool PedidoDeStatus);

// The cheque station's answer to ">0": ready when bit 5 of its data byte is clear; an answer
// without that byte is no ready station.
bool EstacaoChequePronta(const std::string& Dados);

// Packed BCD as decimal digits, high nibble first.
std::string BCDParaTexto(const std::string& bcd);

// Data bytes of a register and whether they come as BCD.
int TamanhoRegistrador(int Registrador);
bool RegistradorBCD(int Registrador);

}  // namespace ecf::bematech
