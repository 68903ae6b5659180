// A stand-in for Sweda's CONVECF.DLL, loaded by name like it. It opens the serial port of the
// simulated printer (named by CONVECFSim_Porta) when a connection is opened, and writes the files
// from the simulated printer's memory (sim/dll/MemoriaSim.h). Bare file names go to its working
// folder: the current folder, or, after ECF_AbreConnectC, the folder SWC.INI names under SWEDA,
// DIRETORIO + "SWEDA/" + the serial number, as the library keeps its binaries. 1 is success.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "sim/dll/MemoriaSim.h"

namespace {

std::string gPorta;
std::string gSerie = "SW0000000000000001", gSerieMFD = "SW0000000000000001";
std::string gPastaBinarios;  // "" : the current folder
int gResultado = 1;
bool gGera = true;
std::string gIni;  // SWC.INI as read at the last connection

std::string Caminho(const std::string& arquivo) {
    if (arquivo.find('/') != std::string::npos || gPastaBinarios.empty()) return arquivo;
    return gPastaBinarios + arquivo;
}

int AbrePorta() {
    if (gPorta.empty()) return 1;
    const int fd = ::open(gPorta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return 0;
    ::close(fd);
    return 1;
}

int Resultado(const std::string& arquivo, const std::string& conteudo) {
    if (gResultado != 1 || !gGera) return gResultado;
    return simdll::Grava(Caminho(arquivo), conteudo) ? 1 : -2;
}

simdll::TFaixa Faixa(const std::string& tipo) {
    if (tipo == "1") return simdll::TFaixa::Datas;
    if (tipo == "2") return simdll::TFaixa::COO;
    return simdll::TFaixa::Todos;
}

// A counter of the official file: 4 digits a Z range, 7 a COO range, else a date.
simdll::TFaixa FaixaOficial(const std::string& ini) {
    if (ini.find('/') != std::string::npos) return simdll::TFaixa::Datas;
    return ini.size() == 4 ? simdll::TFaixa::CRZ : simdll::TFaixa::COO;
}

std::string Valor(const std::string& chave) {
    const size_t p = gIni.find(chave + "=");
    if (p == std::string::npos) return {};
    const size_t fim = gIni.find_first_of("\r\n", p);
    return gIni.substr(p + chave.size() + 1, fim == std::string::npos ? std::string::npos : fim - p - chave.size() - 1);
}

}  // namespace

extern "C" {

int ECF_AbrePortaSerial() {
    simdll::Registra("AbrePortaSerial");
    gPastaBinarios.clear();
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    return AbrePorta();
}
int ECF_AbreConnectC(int modo, const char* pasta) {
    std::string p = pasta;
    if (!p.empty() && p.back() != '/') p += '/';
    std::ifstream f(p + "SWC.INI", std::ios::binary);
    gIni.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    simdll::Registra("AbreConnectC(" + std::to_string(modo) + "," + pasta + ",PORTA=" + Valor("PORTA") +
                     ",VELOCIDADE=" + Valor("VELOCIDADE") + ")");
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    if (gIni.empty()) return -2;
    const std::string dir = Valor("DIRETORIO");
    gPastaBinarios = dir.empty() ? std::string() : dir + (dir.back() == '/' ? "" : "/") + "SWEDA/" + gSerie + "/";
    if (!gPastaBinarios.empty()) {
        ::mkdir((dir + (dir.back() == '/' ? "" : "/") + "SWEDA").c_str(), 0755);
        ::mkdir(gPastaBinarios.c_str(), 0755);
    }
    return AbrePorta();
}
int ECF_FechaPortaSerial() {
    simdll::Registra("FechaPortaSerial");
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    return 1;
}
// With its binaries' folder known, the library names a bare binary after the serial numbers.
int ECF_DownloadMFD(const char* arquivo, const char* tipo, const char* ini, const char* fim, const char* zero) {
    simdll::Registra(std::string("DownloadMFD(") + arquivo + "," + tipo + "," + ini + "," + fim + "," + zero + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(Caminho(arquivo));
    const bool binario = !gPastaBinarios.empty() && std::string(arquivo).find('/') == std::string::npos;
    if (binario)
        return Resultado(gSerieMFD + ".MFD", simdll::Imagem("SWEDAMFD", simdll::Selecao(Faixa(tipo), ini, fim, 0)));
    return Resultado(arquivo, simdll::Texto("MFD SWEDA", simdll::Selecao(Faixa(tipo), ini, fim, 0)));
}
int ECF_DownloadMF(const char* arquivo) {
    simdll::Registra(std::string("DownloadMF(") + arquivo + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(Caminho(arquivo));
    const bool binario = !gPastaBinarios.empty() && std::string(arquivo).find('/') == std::string::npos &&
                         std::string(arquivo) != "Brio.MF";
    return Resultado(binario ? gSerie + ".MF" : std::string(arquivo),
                     simdll::Imagem("SWEDAMF", simdll::Selecao(simdll::TFaixa::Todos, "", "", 2)));
}
int ECF_ReproduzirMemoriaFiscalMFD(const char* tipo, const char* ini, const char* fim, const char* arquivo,
                                   const char* mf) {
    simdll::Registra(std::string("ReproduzirMemoriaFiscalMFD(") + tipo + "," + ini + "," + fim + "," + arquivo + "," +
                     mf + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(Caminho(arquivo));
    return Resultado(arquivo, simdll::Texto(std::string("ATO SWEDA ") + tipo,
                                            simdll::Selecao(FaixaOficial(ini), ini, fim, 0)));
}
int ECF_GeraRegistrosCAT52MFD(const char* mf, const char* data) {
    simdll::Registra(std::string("GeraRegistrosCAT52MFD(") + mf + "," + data + ")");
    if (simdll::Roteiro())
        return simdll::SaidaArquivo(Caminho("CAT52_" + simdll::DataOrdenavel(data) + ".txt"));
    const std::string dia = simdll::DataOrdenavel(data);
    return Resultado("CAT52_" + dia + ".txt",
                     simdll::Texto("CAT52 " + dia, simdll::Selecao(simdll::TFaixa::Datas, data, data, 0)));
}

// For the tests.
void CONVECFSim_Porta(const char* porta) { gPorta = porta ? porta : ""; }
void CONVECFSim_Serie(const char* serie, const char* serieMFD) {
    gSerie = serie;
    gSerieMFD = serieMFD;
}
void CONVECFSim_Memoria(const char* linhas) { simdll::DefineMemoria(linhas ? linhas : ""); }
void CONVECFSim_Arquivos(int resultado, int gera) {
    gResultado = resultado;
    gGera = gera != 0;
}
const char* CONVECFSim_Chamadas() { return simdll::Chamadas().c_str(); }
void CONVECFSim_LimpaChamadas() { simdll::LimpaChamadas(); }
void CONVECFSim_Saidas(const unsigned char* dados, int tamanho) {
    simdll::DefineSaidas(dados, tamanho > 0 ? static_cast<size_t>(tamanho) : 0);
}
}
