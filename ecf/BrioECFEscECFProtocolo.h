#pragma once
// The ESC/ECF command and reply objects: command frames (SOH, SEQ, CMD, EXT,
// length, "|"-separated parameters, checksum), reply blocks and short answers,
// the return code and the printer's error texts.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace ecf::escecf {

constexpr unsigned char SOH = 0x01;
constexpr unsigned char ENQ = 0x05;
constexpr unsigned char ACK = 0x06;
constexpr unsigned char DC1 = 0x11;
constexpr unsigned char NAK = 0x15;
constexpr unsigned char SYN = 0x16;
constexpr size_t MaxBRC = 512;

// Sum of the bytes, modulo 256.
uint8_t SomaBytes(const std::string& bytes, size_t de, size_t ate);

}  // namespace ecf::escecf

namespace ecf {

class TBrioECFEscECFComando {
public:
    uint8_t CMD() const { return fsCMD; }
    // A new command: EXT, TimeOut and the parameters start empty.
    void SetCMD(uint8_t Value);
    uint8_t EXT() const { return fsEXT; }
    void SetEXT(uint8_t Value) { fsEXT = Value; }
    uint8_t SEQ() const { return fsSEQ; }
    void SetSEQ(uint8_t Value) { fsSEQ = Value; }
    int TimeOut() const { return fsTimeOut; }
    void SetTimeOut(int Value) { fsTimeOut = Value; }
    const std::vector<std::string>& Params() const { return fsParams; }
    std::vector<std::string>& Params() { return fsParams; }

    void AddParamString(const std::string& AString);
    void AddParamInteger(int AInteger);
    void AddParamDouble(double ADouble, uint8_t Decimais = 2);
    // Tipo 'D': ddmmyyyy; 'H' or 'T': hhnnss; otherwise both.
    void AddParamDateTime(rtl::TDateTime ADateTime, char Tipo = 'D', const std::string& FlagHV = {});

    // The frame; EBrioECFErro for command 255 without its extension.
    std::string Comando() const;

private:
    uint8_t fsCMD = 0;
    uint8_t fsEXT = 0;
    uint8_t fsSEQ = 0;
    int fsTimeOut = 0;
    std::vector<std::string> fsParams;
};

class TBrioECFEscECFRET {
public:
    const std::string& RET() const { return fsRET; }
    // EBrioECFErro when shorter than 4 bytes.
    void SetRET(const std::string& Value);
    uint8_t ECF() const { return fsECF; }
    uint8_t Fisco() const { return fsFisco; }
    uint8_t SPR() const { return fsSPR; }
    uint8_t Fabricante() const { return fsFabricante; }
    // The bytes as the library transport reports them (RET keeps its text).
    void SetBytes(uint8_t ECF, uint8_t Fisco, uint8_t SPR, uint8_t Fabricante);
    void Clear();

private:
    std::string fsRET;
    uint8_t fsECF = 0, fsFisco = 0, fsSPR = 0, fsFabricante = 0;
};

class TBrioECFEscECFResposta {
public:
    const std::string& Resposta() const { return fsResposta; }
    // Parses a block or a short answer; the fields are appended to Params.
    // EBrioECFSemResposta for a short block or a bad checksum.
    void SetResposta(const std::string& Value);
    const std::vector<std::string>& Params() const { return fsParams; }
    std::vector<std::string>& Params() { return fsParams; }
    uint8_t SEQ() const { return fsSEQ; }
    uint8_t CMD() const { return fsCMD; }
    uint8_t EXT() const { return fsEXT; }
    uint8_t CAT() const { return fsCAT; }
    void SetCAT(uint8_t Value) { fsCAT = Value; }
    TBrioECFEscECFRET& RET() { return fsRET; }
    const TBrioECFEscECFRET& RET() const { return fsRET; }
    int TBR() const { return fsTBR; }
    const std::string& BRS() const { return fsBRS; }
    void SetBRS(const std::string& Value) { fsBRS = Value; }
    uint8_t CHK() const { return fsCHK; }
    void Clear(bool ClearParams);

private:
    std::string fsResposta;
    std::vector<std::string> fsParams;
    uint8_t fsSEQ = 5, fsCMD = 0, fsEXT = 0, fsCAT = 0, fsCHK = 0;
    TBrioECFEscECFRET fsRET;
    int fsTBR = 0;
    std::string fsBRS;
};

namespace escecf {

// A reply block (SOH) is complete: at least 12 + TBR bytes. Short answers
// (DC1, NAK) once they have 6 bytes.
bool BlocoCompleto(const std::string& Retorno);

// The fields of reply data: every field ended by "|", and a remainder of two or
// more bytes.
std::vector<std::string> DivideCampos(const std::string& BRS);

// Texts of a category and of a reason within it (empty when unknown).
std::string TextoCategoria(int CAT);
std::string TextoMotivo(int CAT, int Motivo);
// "Categoria: n-text\r\nMotivo: m[-text]". TextoFabricante is used for
// category 16 (the maker's own texts; empty: none).
std::string DescreveErro(int CAT, int Motivo, const std::string& TextoFabricante = {});

}  // namespace escecf

}  // namespace ecf
