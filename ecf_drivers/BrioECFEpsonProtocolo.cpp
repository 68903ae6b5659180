/*
 * Builds command frames for Epson printers and parses their replies, each in two forms: bytes
 * framed by STX, ETX and a check sum, or text split by "|" for the maker's library. SetComando
 * starts a command and clears its parameters and extension, so SetExtensao and the AddParam calls
 * must come after it, and one of the FrameEnvio methods last. Parameters are stored escaped, and
 * the library form undoes that. SetResposta recognises the reply's form by itself and leaves
 * status, return code and data fields behind. The text tags share mode flags that outlive each
 * call.
 */
#include "ecf_drivers/BrioECFEpsonProtocolo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ecf/BrioECFClass.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/device/BrioDevice.h"
#include "platform/retornos/RetornosFabricantes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace ecf {

namespace {

// Covers the frame's own marks, STX, ETX, FS (1Ch) and ESC (1Bh), so data holding them cannot be
// mistaken for structure.
bool PrecisaEscape(unsigned char c) { return c == 0x02 || c == 0x03 || (c >= 0x1A && c <= 0x1F); }

int HexDigito(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Four hex digits -> two escaped bytes; two characters -> those raw bytes.
std::string DecodificaCodigo(const std::string& Value, const char* Mensagem) {
    // Two raw bytes may well be control bytes, which a trim would eat.
    if (Value.size() == 2) return Value;
    const std::string v = rtl::Trim(Value);
    if (v.size() == 2) return v;
    if (v.size() != 4) throw EBrioECFErro(Mensagem);
    std::string bytes;
    // A pair with a digit that is not hex becomes a space instead of an error. "0A1C" decodes to
    // 0A 1C and leaves as 0A 1B 1C after escaping, so the result may be longer than two bytes.
    for (int i = 0; i < 4; i += 2) {
        const int a = HexDigito(v[i]), b = HexDigito(v[i + 1]);
        bytes += (a < 0 || b < 0) ? '\x20' : static_cast<char>(a * 16 + b);
    }
    return EpsonEscapeString(bytes);
}

std::string HexBytes(const std::string& bytes) {
    std::string r;
    char buf[3];
    // The unsigned type matters: a plain char above 7Fh could be negative and print as more than
    // two digits.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        r += buf;
    }
    return r;
}

// The first byte weighs most: 02 40 gives 2 x 256 + 64 = 576. The error for an empty field is
// caught in SetResposta, which adds which status failed.
int NumeroBigEndian(const std::string& bytes) {
    if (bytes.empty()) throw rtl::EConvertError("'' is not a valid integer value");
    // Status fields are bit masks: a field of four bytes keeps its bits, a longer one its last four.
    uint32_t v = 0;
    for (unsigned char c : bytes) v = (v << 8) | c;
    return static_cast<int>(v);
}

// Shared by all printers in the process and kept between tags, until the closing tag or
// ReiniciaModoTextoEpson clears them.
bool gExpandido = false, gNegrito = false, gSublinhado = false;

int Limita(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// A plain sum, with no modulus: bytes 02 81 03 add up to 86h and give "0086".
std::string EpsonCheckSum(const std::string& Texto) {
    unsigned long soma = 0;
    for (unsigned char c : Texto) soma += c;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04lX", soma);
    return buf;
}

std::string EpsonEscapeString(const std::string& Texto) {
    std::string r;
    r.reserve(Texto.size());
    for (unsigned char c : Texto) {
        if (PrecisaEscape(c)) r += epson::ESC;
        r += static_cast<char>(c);
    }
    return r;
}

std::string EpsonUnEscapeString(const std::string& Texto) {
    std::string r;
    r.reserve(Texto.size());
    for (size_t i = 0; i < Texto.size(); ++i) {
        // Only the ESC is skipped; the byte after it is added on the next turn. An ESC at the end
        // or before an ordinary character stays in the text.
        if (Texto[i] == epson::ESC && i + 1 < Texto.size() && PrecisaEscape(static_cast<unsigned char>(Texto[i + 1])))
            continue;
        r += Texto[i];
    }
    return r;
}

void ReiniciaModoTextoEpson() { gExpandido = gNegrito = gSublinhado = false; }

std::string TraduzirTagEpson(const std::string& ATag, TBrioECFClass* ECF) {
    if (ATag == "<e>") gExpandido = true;
    else if (ATag == "</e>") gExpandido = false;
    else if (ATag == "<n>") gNegrito = true;
    else if (ATag == "</n>") gNegrito = false;
    else if (ATag == "<s>") gSublinhado = true;
    else if (ATag == "</s>") gSublinhado = false;
    else return {};
    // The mode byte holds the whole state, not just the tag at hand: <n> followed by <e> sends 1 +
    // 4 = 5, and </n> after that sends 4.
    int modo = (gNegrito ? 1 : 0) + (gSublinhado ? 2 : 0) + (gExpandido ? 4 : 0);
    // Mode 0 would be a NUL byte, which ends a C string. On a DLL port 20h is sent in its place,
    // with the three mode bits still clear.
    if (modo == 0 && ECF && ECF->Device() && ECF->Device()->IsDLLPort()) modo = 0x20;
    return std::string{epson::ESC, static_cast<char>(modo)};
}

std::string TraduzirTagBlocoEpson(const std::string& ATag, const std::string& Conteudo, TBrioECFClass* ECF,
                                  bool EscECF) {
    if (ATag == "<qrcode>") {
        // The length counts Conteudo alone and goes low byte first: 300 characters give 2C 01.
        const size_t n = Conteudo.size();
        std::string r{epson::ESC, '\x40', '\xB1', static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                      '2', '\x03', '0'};
        return r + Conteudo;
    }
    char simb = 0;
    if (ATag == "<ean8>") simb = 'D';
    else if (ATag == "<ean13>") simb = 'C';
    else if (ATag == "<inter>") simb = 'F';
    else if (ATag == "<code39>") simb = 'E';
    else if (ATag == "<code93>") simb = 'H';
    else if (ATag == "<code128>") simb = 'I';
    else if (ATag == "<upca>") simb = 'A';
    else if (ATag == "<codabar>") simb = 'G';
    else return Conteudo;
    int altura = 0, largura = 2;
    bool mostra = false;
    if (ECF && ECF->ConfigBarras()) {
        const TBrioECFConfigBarras& cb = *ECF->ConfigBarras();
        altura = cb.Altura;
        largura = cb.LarguraLinha;
        mostra = cb.MostrarCodigo;
    }
    // Height 0 stands for "not set" and becomes 32; other values are held to 1..255 so that they
    // fit in one byte, 300 becoming 255. The width is held to 2..6.
    altura = altura == 0 ? 32 : Limita(altura, 1, 255);
    largura = Limita(largura, 2, 6);
    std::string r{epson::ESC, '\x80', simb, static_cast<char>(altura), static_cast<char>(largura), mostra ? '2' : '0',
                  '0'};
    // With EscECF, Code 128 needs its code set named in the data, and "{B" selects set B. The NUL
    // added below ends the data in that mode.
    r += (EscECF && simb == 'I') ? "{B" + Conteudo : Conteudo;
    if (EscECF) r += '\0';
    return r;
}

// ---- Command --------------------------------------------------------------------------------

void TBrioECFEpsonComando::SetComando(const std::string& Value) {
    // Each command takes the next number; after 255 it returns to 129, which keeps it clear of the
    // control bytes, as FrameEnvio writes it unescaped. The first command of a new object gets
    // 130.
    fsSeq = fsSeq < 255 ? static_cast<uint8_t>(fsSeq + 1) : 129;
    // Decoded before anything is cleared: a bad code throws with the old command and its
    // parameters still in place, though the sequence number has moved on.
    const std::string bytes = DecodificaCodigo(Value, "Comando Epson deve ter 4 Caracteres em Hexadecimal");
    fsParams.clear();
    fsExtensao = std::string(2, '\0');
    fsTimeOut = 0;
    fsComando = bytes;
}

void TBrioECFEpsonComando::SetExtensao(const std::string& Value) {
    fsExtensao = DecodificaCodigo(Value, "Extensao de Comando Epson deve ter 4 Caracteres em Hexadecimal");
}

// Escaping happens here, once, because FrameEnvio joins the stored fields as they are. An FS
// inside the text thus does not split the field.
void TBrioECFEpsonComando::AddParamString(const std::string& AString) {
    fsParams.push_back(EpsonEscapeString(AString));
}

void TBrioECFEpsonComando::AddParamInteger(int64_t AInteger) { AddParamString(std::to_string(AInteger)); }

// Sends a whole number without a decimal mark: 12.34 with two places becomes "1234". Rounding
// before the cast keeps a product such as 1233.9999 from being cut to 1233.
void TBrioECFEpsonComando::AddParamDouble(double ADouble, int CasasDecimais) {
    const double v = rtl::RoundTo(ADouble * std::pow(10.0, CasasDecimais), 0);
    AddParamString(std::to_string(static_cast<int64_t>(std::llround(v))));
}

void TBrioECFEpsonComando::AddParamBool(bool ABool) { AddParamString(ABool ? "S" : "N"); }

// 'H' and 'T' send the time; any other letter sends the date.
void TBrioECFEpsonComando::AddParamDateTime(rtl::TDateTime ADateTime, char Tipo) {
    const bool hora = Tipo == 'H' || Tipo == 'T';
    AddParamString(rtl::FormatDateTime(hora ? "hhnnss" : "ddmmyyyy", ADateTime));
}

std::string TBrioECFEpsonComando::FrameEnvio() const {
    std::string f;
    f += epson::STX;
    f += static_cast<char>(fsSeq);
    f += fsComando;
    f += epson::FS;
    f += fsExtensao;
    for (const auto& p : fsParams) {
        f += epson::FS;
        f += p;
    }
    f += epson::ETX;
    // The check sum covers the whole frame from STX to ETX, so it can only be worked out once the
    // rest is complete.
    return f + EpsonCheckSum(f);
}

// Text form without sequence number or check sum: command and extension as hex, then the
// parameters. Command 0502 with no extension or parameters gives "0502|0000".
std::string TBrioECFEpsonComando::FrameEnvioDLL() const {
    std::string f = HexBytes(EpsonUnEscapeString(fsComando)) + "|" + HexBytes(EpsonUnEscapeString(fsExtensao));
    for (const auto& p : fsParams) {
        // The separator cannot be escaped in this form, so a "|" inside a parameter is replaced by
        // "/" to keep the field count right.
        std::string s = EpsonUnEscapeString(p);
        for (char& c : s)
            if (c == '|') c = '/';
        f += "|" + s;
    }
    return f;
}

// ---- Reply ----------------------------------------------------------------------------------

void TBrioECFEpsonResposta::Clear() {
    fsResposta.clear();
    fsSeq = 0;
    fsStatusPrinter = fsStatusFiscal = 0;
    fsRetorno.clear();
    fsParams.clear();
    fsChkSum.clear();
}

void TBrioECFEpsonResposta::SetResposta(const std::string& Value) {
    Clear();
    if (Value.empty()) return;
    fsResposta = Value;
    // The library's reply has a 20-character head followed by "|:|", hence the 23 characters;
    // anything else must be a framed reply.
    if (Value.size() >= 23 && Value.compare(20, 3, "|:|") == 0) {
        LeRespostaDLL(Value);
        return;
    }
    if (Value[0] != epson::STX) throw EBrioECFErro("Resposta inválida. Não inicia com STX (02)");
    if (Value.size() < 5 || Value[Value.size() - 5] != epson::ETX)
        throw EBrioECFErro("Resposta inválida. Não finaliza com ETX (03)");
    // The setting is read through the pointer on each parse. When it is off, ChkSum stays empty.
    if (!fsVerificaChecksum || *fsVerificaChecksum) {
        fsChkSum = Value.substr(Value.size() - 4);
        if (EpsonCheckSum(Value.substr(0, Value.size() - 4)) != fsChkSum)
            throw EBrioECFErro("Resposta inválida. CheckSum da Resposta não está correto.");
    }
    if (Value.size() < 2) throw EBrioECFErro("Resposta inválida. Num.Sequencia inválido");
    fsSeq = static_cast<uint8_t>(Value[1]);

    // Leaves out STX and sequence in front (2 bytes) and ETX with four check sum digits at the end
    // (5 bytes), 7 in all.
    const std::string corpo = Value.substr(2, Value.size() - 7);
    size_t ini = 0;
    while (true) {
        size_t fim = corpo.find(epson::FS, ini);
        if (fim != std::string::npos && fim > ini && corpo[fim - 1] == epson::ESC) fim = corpo.find(epson::FS, fim + 1);
        if (fim == std::string::npos) {
            fsParams.push_back(EpsonUnEscapeString(corpo.substr(ini)));
            break;
        }
        fsParams.push_back(EpsonUnEscapeString(corpo.substr(ini, fim - ini)));
        ini = fim + 1;
    }
    // The first four fields are the head: printer status, fiscal status, one that is not read, and
    // the return code. They are removed below, so Param(0) is the first data field.
    if (fsParams.size() < 4) throw EBrioECFErro("Resposta Incompleta");

    try {
        fsStatusPrinter = NumeroBigEndian(fsParams[0]);
    } catch (const std::exception& e) {
        throw EBrioECFErro(std::string("Resposta Inválida. Erro ao calcular Status da Impressora\r\n") + e.what());
    }
    try {
        fsStatusFiscal = NumeroBigEndian(fsParams[1]);
    } catch (const std::exception& e) {
        throw EBrioECFErro(std::string("Resposta Inválida. Erro ao calcular Status Fiscal\r\n") + e.what());
    }
    if (fsParams[3].empty())
        throw EBrioECFErro("Resposta Inválida. Erro ao calcular Cod.Retorno\r\n'' is not a valid integer value");
    fsRetorno = HexBytes(fsParams[3]);
    fsParams.erase(fsParams.begin(), fsParams.begin() + 4);
    // One empty field right after the head is dropped so that the data starts at index 0; later
    // empty fields keep their place.
    if (!fsParams.empty() && fsParams.front().empty()) fsParams.erase(fsParams.begin());
}

// In the head, characters 8 to 11 are the printer status, 12 to 15 the fiscal status and 16 to 19
// the return code, all in hex: "0240" gives 576. Seq and ChkSum stay cleared, as this form has
// neither.
void TBrioECFEpsonResposta::LeRespostaDLL(const std::string& Value) {
    const std::string cab = Value.substr(0, 20);
    auto hex = [](const std::string& s) {
        int v = 0;
        for (char c : s) {
            const int d = HexDigito(c);
            if (d < 0) throw EBrioECFErro("Resposta Inválida. Erro ao calcular Status da Impressora");
            v = v * 16 + d;
        }
        return v;
    };
    fsStatusPrinter = hex(cab.substr(8, 4));
    fsStatusFiscal = hex(cab.substr(12, 4));
    fsRetorno = rtl::UpperCase(cab.substr(16, 4));
    const std::string resto = Value.substr(23);
    size_t ini = 0;
    while (true) {
        const size_t fim = resto.find('|', ini);
        // Fields are taken as they stand, with no unescaping. Empty ones are kept: "A||B" gives
        // three, and no text after the head still gives one.
        fsParams.push_back(resto.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini));
        if (fim == std::string::npos) break;
        ini = fim + 1;
    }
}

// Splits the code into its two bytes for the lookup, "0201" into 2 and 1. Without a four-character
// code, as before the first reply, the text is empty.
std::string TBrioECFEpsonResposta::DescRetorno() const {
    std::string texto;
    if (fsRetorno.size() != 4) return texto;
    const int a = HexDigito(fsRetorno[0]) * 16 + HexDigito(fsRetorno[1]);
    const int b = HexDigito(fsRetorno[2]) * 16 + HexDigito(fsRetorno[3]);
    if (a < 0 || b < 0) return texto;
    retornos::DescRetornoEpson(static_cast<uint8_t>(a), static_cast<uint8_t>(b), texto);
    return texto;
}

bool EpsonRespostaCompleta(const std::string& Texto) {
    if (Texto.size() < 7 || Texto[0] != epson::STX) return false;
    // The last ETX is the one that counts, since an escaped ETX may stand in the data, while the
    // hex digits of the check sum can never be one. The check sum itself is left to SetResposta.
    const size_t etx = Texto.rfind(epson::ETX);
    return etx != std::string::npos && etx + 5 == Texto.size();
}

}  // namespace ecf
