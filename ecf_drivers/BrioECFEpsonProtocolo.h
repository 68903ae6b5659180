#pragma once
// Wire protocol of the Epson fiscal printers: escaping, check sum, the command frame, the reply
// parser, return-code texts and the formatting/bar-code tags.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace ecf {

class TBrioECFClass;

namespace epson {
constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char ACK = '\x06';
constexpr char NAK = '\x15';
constexpr char ESC = '\x1b';
constexpr char FS = '\x1c';
}  // namespace epson

// Sum of all bytes as upper-case hex, at least 4 digits.
std::string EpsonCheckSum(const std::string& Texto);
// ESC before 02h, 03h and 1Ah..1Fh.
std::string EpsonEscapeString(const std::string& Texto);
// Drops an ESC that precedes one of those bytes.
std::string EpsonUnEscapeString(const std::string& Texto);
// Formatting tags <e> <n> <s> (and closings) as ESC + mode byte; empty for any other tag.
std::string TraduzirTagEpson(const std::string& ATag, TBrioECFClass* ECF);
// Bar-code and QR-code blocks; Conteudo unchanged for a tag without a block.
std::string TraduzirTagBlocoEpson(const std::string& ATag, const std::string& Conteudo, TBrioECFClass* ECF,
                                  bool EscECF = false);
// Resets the unit-level text mode (expanded, bold, underline); for tests.
void ReiniciaModoTextoEpson();

class TBrioECFEpsonComando {
public:
    TBrioECFEpsonComando() = default;

    // Four hex digits (decoded and escaped) or two raw bytes; starts a new command.
    void SetComando(const std::string& Value);
    void SetExtensao(const std::string& Value);
    int TimeOut() const { return fsTimeOut; }
    void SetTimeOut(int Value) { fsTimeOut = Value; }
    uint8_t Seq() const { return fsSeq; }
    void SetSeq(uint8_t Value) { fsSeq = Value; }
    std::vector<std::string>& Params() { return fsParams; }
    const std::string& Comando() const { return fsComando; }
    const std::string& Extensao() const { return fsExtensao; }

    void AddParamString(const std::string& AString);
    void AddParamInteger(int64_t AInteger);
    void AddParamDouble(double ADouble, int CasasDecimais = 2);
    void AddParamBool(bool ABool);
    void AddParamDateTime(rtl::TDateTime ADateTime, char Tipo = 'D');

    std::string FrameEnvio() const;
    std::string FrameEnvioDLL() const;

private:
    std::string fsComando;
    std::string fsExtensao = std::string(2, '\0');
    std::vector<std::string> fsParams;
    uint8_t fsSeq = 129;
    int fsTimeOut = 0;
};

class TBrioECFEpsonResposta {
public:
    // VerificaChecksum: the owner's setting, read at every parse (null: always check).
    explicit TBrioECFEpsonResposta(const bool* VerificaChecksum = nullptr) : fsVerificaChecksum(VerificaChecksum) {}

    // Parses; EBrioECFErro on a malformed reply.
    void SetResposta(const std::string& Value);
    const std::string& Resposta() const { return fsResposta; }
    uint8_t Seq() const { return fsSeq; }
    int StatusPrinter() const { return fsStatusPrinter; }
    int StatusFiscal() const { return fsStatusFiscal; }
    const std::string& Retorno() const { return fsRetorno; }
    std::string DescRetorno() const;
    const std::vector<std::string>& Params() const { return fsParams; }
    // Field n, empty when missing.
    std::string Param(size_t n) const { return n < fsParams.size() ? fsParams[n] : std::string(); }
    const std::string& ChkSum() const { return fsChkSum; }
    void Clear();

private:
    void LeRespostaDLL(const std::string& Value);

    const bool* fsVerificaChecksum;
    std::string fsResposta;
    uint8_t fsSeq = 0;
    int fsStatusPrinter = 0;
    int fsStatusFiscal = 0;
    std::string fsRetorno;
    std::vector<std::string> fsParams;
    std::string fsChkSum;
};

// True when the text starts with STX, has 7 bytes or more and its last ETX stands 4 bytes
// before the end.
bool EpsonRespostaCompleta(const std::string& Texto);

}  // namespace ecf
