#pragma once
// Wire protocol of the Sweda printers of the STX block command set: command frames, reply
// blocks, check bytes, repetition compression and the printer's codes. No I/O here: the driver
// and the simulator share it.
#include <cstdint>
#include <string>

namespace ecf::swedastx {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr uint8_t ACK = 6;
constexpr uint8_t NAK = 21;
constexpr char ESC = '\x1b';
constexpr uint8_t SEQ_INICIAL = 42;  // the first frame carries 43

// Sum of all bytes modulo 256.
uint8_t SomaBytes(const std::string& Bytes);
// The sequence number after Seq (43 to 254, then 43 again).
uint8_t ProximaSequencia(uint8_t Seq);
// STX + Seq + command + ETX + check byte; empty for an empty command.
std::string MontaFrame(const std::string& Comando, uint8_t Seq);

// A command frame read back (simulator side).
struct TFrame {
    bool Completo = false;   // the bytes hold a whole frame from their first byte
    size_t Tamanho = 0;      // bytes of the frame
    uint8_t Seq = 0;
    std::string Comando;
    bool CheckOk = false;
};
TFrame LeFrame(const std::string& Bytes);

// The first reply block at the start of Bytes (which begins at its STX).
struct TBloco {
    bool Completo = false;  // the ETX and the byte after it are there
    size_t Tamanho = 0;     // from the STX to the check byte, inclusive
    uint8_t Seq = 0;
    std::string Tarefa;     // 2 characters
    char Tipo = ' ';        // '+', '-', '>' or '!'
    std::string CodigoTexto;  // 4 characters
    int Codigo = 0;         // 0 when not a number
    bool CheckOk = false;
};
TBloco LeBloco(const std::string& Bytes);

// STX + Seq + task + type + code (4 digits) + data + ETX + check byte (simulator side).
std::string MontaBloco(uint8_t Seq, const std::string& Tarefa, char Tipo, int Codigo, const std::string& Dados);

// Status codes that only report progress: a "!" block with one of them does not end a command.
bool CodigoProgresso(int Codigo);

// Drops everything ahead of the first STX and every "!" block but those of code 0110.
std::string RemoveBlocosStatus(const std::string& Resposta);
// The data (positions 7 to L-2) of every ">" block, em dashes turned into "-".
std::string ExtraiDadosLeitura(const std::string& Resposta);
// A byte, ESC, count c: the byte followed by c-31 more copies. An ESC right after ETX is a
// check byte and stays.
std::string ExpandeRepeticoes(const std::string& Resposta);
// NUL bytes as blanks; the text before the first ETX (the whole text when there is none).
std::string LimpaDadosInfo(const std::string& Dados);
// The text of a printer code (empty for 0).
std::string DescricaoErro(int Codigo);

}  // namespace ecf::swedastx
