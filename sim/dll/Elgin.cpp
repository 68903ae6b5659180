// A stand-in for Elgin.dll, loaded by name like it. Like the library it reads ELGIN.ini (section
// Sistema, Porta) from the program's folder, named by ElginSim_PastaIni, and opens that port;
// -5 without the file or the port. Its dumps hold the simulated printer's memory and are read back
// by its formatting calls. 1 is success.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "sim/dll/MemoriaSim.h"

namespace {
// Joined to "ELGIN.ini" with no separator, so a folder must end in "/"; "" means the current
// folder.
std::string gPastaIni;
int gResultado = 1;
bool gGera = true;
// -1 while no port is open. Only the open and close calls use it; the file calls run without
// looking at it.
int gFd = -1;

// Reads the file afresh at each opening, so an edited port counts from the next one. Section
// headers are not examined: the first line that starts with "Porta=" wins. A file that cannot be
// opened gives "", the same as one without the key.
std::string Porta() {
    std::ifstream f(gPastaIni + "ELGIN.ini");
    std::string linha;
    while (std::getline(f, linha)) {
        // getline removes only the line feed; with CRLF endings the carriage return would stay on
        // the port name and the open would fail.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        // Position 0 limits the match to the start of the line, and 6 is the length of "Porta=":
        // "Porta=/dev/ttyS0" gives "/dev/ttyS0".
        if (linha.rfind("Porta=", 0) == 0) return linha.substr(6);
    }
    return {};
}

// Moves the year from front to back: "12345678" becomes "78561234". Text of another length passes
// unchanged.
std::string DataDDMMAAAA(const std::string& aaaammdd) {
    return aaaammdd.size() == 8 ? aaaammdd.substr(6, 2) + aaaammdd.substr(4, 2) + aaaammdd.substr(0, 4) : aaaammdd;
}
}  // namespace

extern "C" {
int Elgin_AbrePortaSerial() {
    const std::string porta = Porta();
    simdll::Registra("Elgin_AbrePortaSerial(" + porta + ")");
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    if (porta.empty()) return -5;
    gFd = ::open(porta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return gFd >= 0 ? 1 : -5;
}
int Elgin_FechaPortaSerial() {
    simdll::Registra("Elgin_FechaPortaSerial");
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    // Closing with nothing open skips the close and still returns 1.
    if (gFd >= 0) ::close(gFd);
    gFd = -1;
    return 1;
}
// The range is only logged, since Despejo is not given it; Elgin_FormatoDadosMFD applies one
// later, when the dump is formatted.
int Elgin_DownloadMFD(const char* arquivo, const char* tipo, const char* ini, const char* fim, const char* usuario) {
    simdll::Registra(std::string("Elgin_DownloadMFD(") + arquivo + "," + tipo + "," + ini + "," + fim + "," +
                     (usuario ? usuario : "nil") + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    // The library reads the user number as a text: without one it cannot run.
    if (!usuario) return -2;
    if (gResultado != 1 || !gGera) return gResultado;
    return simdll::Grava(arquivo, simdll::Despejo("ELGINMFD")) ? 1 : 0;
}
int Elgin_FormatoDadosMFD(const char* origem, const char* arquivo, const char* zero, const char* tipo, const char* ini,
                          const char* fim, const char* usuario) {
    simdll::Registra(std::string("Elgin_FormatoDadosMFD(") + origem + "," + arquivo + "," + zero + "," + tipo + "," +
                     ini + "," + fim + "," + (usuario ? usuario : "nil") + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    if (!usuario) return -2;
    if (gResultado != 1) return gResultado;
    // The tag must match the one the dump was written with: this call takes files from
    // Elgin_DownloadMFD, not from Elgin_LeMemoriasBinario. Selecao is given no file, so the dump
    // has to be loaded before it.
    if (!simdll::LeDespejo(origem, "ELGINMFD")) return -6;
    const auto docs = simdll::Selecao(std::string(tipo) == "1" ? simdll::TFaixa::Datas : simdll::TFaixa::COO, ini,
                                      fim, 0);
    return simdll::Grava(arquivo, simdll::Texto("ESPELHO MFD ELGIN", docs)) ? 1 : 0;
}
int Elgin_LeMemoriasBinario(const char* arquivo, const char* serie, int modo) {
    simdll::Registra(std::string("Elgin_LeMemoriasBinario(") + arquivo + "," + serie + "," + std::to_string(modo) +
                     ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    if (gResultado != 1 || !gGera) return gResultado;
    return simdll::Grava(arquivo, simdll::Despejo("ELGINMEM")) ? 1 : 0;
}
int Elgin_GeraArquivoATO17Binario(const char* memoria, const char* arquivo, const char* ini, const char* fim, int tipo,
                                  const char* usuario, const char* tipoArquivo) {
    // The kind is a character code passed as an int; the cast logs 68 as "D".
    simdll::Registra(std::string("Elgin_GeraArquivoATO17Binario(") + memoria + "," + arquivo + "," + ini + "," + fim +
                     "," + static_cast<char>(tipo) + "," + usuario + "," + tipoArquivo + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    if (gResultado != 1) return gResultado;
    if (!simdll::LeDespejo(memoria, "ELGINMEM")) return -6;
    const bool datas = tipo == 'D';
    // For kind 'D' the bounds arrive year first and are turned day first for the selection by
    // date. For other kinds they are COO numbers and pass as they are.
    const auto docs = simdll::Selecao(datas ? simdll::TFaixa::Datas : simdll::TFaixa::COO,
                                      datas ? DataDDMMAAAA(ini) : ini, datas ? DataDDMMAAAA(fim) : fim, 0);
    return simdll::Grava(arquivo, simdll::Texto(std::string("ATO17 ELGIN ") + tipoArquivo, docs)) ? 1 : 0;
}

// For the tests.
void ElginSim_PastaIni(const char* pasta) { gPastaIni = pasta; }
void ElginSim_Memoria(const char* linhas) { simdll::DefineMemoria(linhas ? linhas : ""); }
// gera stops only the two calls that write dumps. The two formatting calls heed resultado alone.
void ElginSim_Arquivos(int resultado, int gera) {
    gResultado = resultado;
    gGera = gera != 0;
}
const char* ElginSim_Chamadas() { return simdll::Chamadas().c_str(); }
void ElginSim_LimpaChamadas() { simdll::LimpaChamadas(); }
void ElginSim_Saidas(const unsigned char* dados, int tamanho) {
    simdll::DefineSaidas(dados, tamanho > 0 ? static_cast<size_t>(tamanho) : 0);
}
}
