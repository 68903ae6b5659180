#pragma once
// Packet protocol of the NCR 7167/7197 fiscal printers: the numbered command packet, the reply
// packet cut into fixed-width fields, the check byte and the printer's error texts. No I/O here:
// the driver and the simulator share it.
#include <cstdint>
#include <string>
#include <vector>

namespace ecf {

namespace ncr {

constexpr char SOH = '\x01';
constexpr char ENQ = '\x05';
constexpr char ACK = '\x06';
constexpr char DC1 = '\x11';
constexpr char NAK = '\x15';
constexpr char SYN = '\x16';
constexpr char CAN = '\x18';

// Low 8 bits of the sum of the bytes.
uint8_t Soma(const std::string& Bytes);
// Widths of the fields of the reply to a command (empty when the reply has none).
const std::vector<uint8_t>& LargurasResposta(uint8_t Cmd);
// The printer's text for an error class and code (empty for an unknown pair).
std::string TextoErro(uint8_t Classe, uint8_t Codigo);
// Whether the bytes read so far are a whole reply (DC1 alone, a CAN reply, a SOH reply of N data).
bool RespostaCompleta(const std::string& Bytes);
// A number in the shortest general form with a comma ("10", "2,5").
std::string Numero(double Valor);
// A number with two decimals, comma and thousands grouping ("18,00", "1.234,50").
std::string Numero2(double Valor);

}  // namespace ncr

// The command being built.
class TBrioECFNCRComando {
public:
    const std::string& Comando() const { return fsComando; }
    // A new command: next sequence number (1 after 255), no parameters, no time-out of its own.
    void SetComando(const std::string& Value);
    const std::vector<std::string>& Params() const { return fsParams; }
    void AddParam(const std::string& Param) { fsParams.push_back(Param); }
    uint8_t Seq() const { return fsSeq; }
    void SetSeq(uint8_t Value) { fsSeq = Value; }
    int TimeOut() const { return fsTimeOut; }
    void SetTimeOut(int Value) { fsTimeOut = Value; }
    // SOH, Seq, command byte, length, parameters each ended by "\", check byte.
    std::string PacoteEnvio() const;

private:
    std::string fsComando;
    std::vector<std::string> fsParams;
    uint8_t fsSeq = 1;
    int fsTimeOut = 0;
};

// The last reply.
class TBrioECFNCRResposta {
public:
    const std::string& Resposta() const { return fsResposta; }
    // Parses a raw reply (EBrioECFErro when it does not begin with SOH/CAN or its check fails).
    void SetResposta(const std::string& Value);
    uint8_t Seq() const { return fsSeq; }
    uint8_t Cmd() const { return fsCmd; }
    const std::string& Retorno() const { return fsRetorno; }
    const std::vector<std::string>& Params() const { return fsParams; }
    // Field n, counted from 1 (empty when the reply has fewer).
    std::string Param(size_t n) const { return n >= 1 && n <= fsParams.size() ? fsParams[n - 1] : std::string(); }
    const std::string& ChkSum() const { return fsChkSum; }
    std::string DescRetorno() const;

private:
    std::string fsResposta;
    uint8_t fsSeq = 0;
    uint8_t fsCmd = 0;
    std::string fsRetorno;
    std::vector<std::string> fsParams;
    std::string fsChkSum;
    std::vector<uint8_t> fsPosParam;
};

}  // namespace ecf
