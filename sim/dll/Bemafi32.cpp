// A stand-in for the maker's Bemafi32.dll, loaded by name like it. Like the library, it reads its
// settings file BemaFi32.INI from its own folder (section Sistema: Porta, ControlePorta, Path,
// ProtocoloUnico) and opens the serial port named there itself; the files come from the
// simulated printer's memory (sim/dll/MemoriaSim.h). Every entry point returns 1 on success.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "sim/dll/MemoriaSim.h"

namespace {

std::string gVersao = "6,1,1,6";
// Kept apart from `gGera` so that a test can have a call report success and yet write no file.
int gResultado = 1;  // of the file calls
bool gGera = true;
// Emptied and refilled by LeIni. Lookups must use upper-case keys, because that is how they are
// stored.
std::map<std::string, std::string> gIni;  // Sistema keys, upper case
// -1 while the port is closed; 0 is a valid descriptor, hence the tests with >= 0.
int gFd = -1;
std::string gChaves;  // "key 1|key 2" the library signs with; empty: any

// The pair is compared as one joined text, so both keys must match in the same order: "A|B"
// refuses B with A. A null key counts as an empty one.
bool ChavesAceitas(const char* chave1, const char* chave2) {
    return gChaves.empty() || gChaves == std::string(chave1 ? chave1 : "") + "|" + (chave2 ? chave2 : "");
}

// Asks the loader which module holds this very function, which gives the library's folder and not
// the program's or the current one. If the loader cannot tell, the current folder is used.
std::string Pasta() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Pasta), &info) == 0 || !info.dli_fname) return "./";
    std::string p = info.dli_fname;
    return p.substr(0, p.find_last_of('/') + 1);
}

std::string Maiusculas(std::string s) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // accented bytes can be where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Text made only of blanks returns early, since there is no first position to cut from. "  a b "
// keeps 3 characters from position 2, giving "a b".
std::string Apara(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The section Sistema of the settings file; false when there is no file.
bool LeIni() {
    // Cleared before the file is opened, so a missing file leaves no settings from an earlier
    // read.
    gIni.clear();
    std::ifstream f(Pasta() + "BemaFi32.INI");
    if (!f) return false;
    std::string linha, secao;
    while (std::getline(f, linha)) {
        linha = Apara(linha);
        if (linha.size() > 2 && linha.front() == '[') {
            // Drops the first and last characters: "[Sistema]" becomes "SISTEMA", which makes the
            // section name independent of case.
            secao = Maiusculas(linha.substr(1, linha.size() - 2));
        } else if (secao == "SISTEMA") {
            const size_t igual = linha.find('=');
            // Splits at the first "=", so a value may contain others. A repeated key keeps its
            // last value.
            if (igual != std::string::npos) gIni[Maiusculas(Apara(linha.substr(0, igual)))] = Apara(linha.substr(igual + 1));
        }
    }
    return true;
}

// Each UTF-16 unit outside ASCII becomes one "?", and a null pointer gives an empty text, so
// optional arguments can be passed straight in.
std::string Utf8(const char16_t* s) {
    std::string r;
    for (; s && *s; ++s) r += *s < 0x80 ? static_cast<char>(*s) : '?';
    return r;
}

// Letters and digits are two spellings of the same kinds: "D" or "1" for dates, "C" or "2" for
// COO. An unknown code selects everything instead of failing.
simdll::TFaixa Faixa(const std::string& tipo) {
    if (tipo == "D" || tipo == "1") return simdll::TFaixa::Datas;
    if (tipo == "Z") return simdll::TFaixa::CRZ;
    if (tipo == "C" || tipo == "2") return simdll::TFaixa::COO;
    return simdll::TFaixa::Todos;
}

// Beside a simulated printer running on its own (quendor-ecfsim), the printer's journal in
// MemoriaSimulada.txt of this folder is its memory, read afresh at each file call.
void LeDiario() {
    // Without the journal file the memory stays as it was, which keeps what a test set through
    // Bemafi32Sim_Memoria.
    std::ifstream f(Pasta() + "MemoriaSimulada.txt", std::ios::binary);
    if (!f) return;
    std::string linhas((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    simdll::DefineMemoria(linhas);
}

// A scripted code is returned before anything is written. With result 1 and `gGera` off the caller
// gets 1 and no file; a failed write gives -1.
int Resultado(const std::string& arquivo, const std::string& conteudo) {
    if (gResultado != 1 || !gGera) return gResultado;
    return simdll::Grava(arquivo, conteudo) ? 1 : -1;
}

}  // namespace

extern "C" {

int Bematech_FI_VersaoDll(char* versao) {
    simdll::Registra("VersaoDll");
    if (simdll::Roteiro()) return simdll::SaidaBuffer(versao, 10);
    // strncpy fills all 10 bytes, so the caller's buffer must have at least that many: "6,1,1,6"
    // takes 7 and the rest become NULs.
    std::strncpy(versao, gVersao.c_str(), 10);
    return 1;
}
int Bematech_FI_ReloadINIFile() {
    simdll::Registra("ReloadINIFile");
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    // The result is ignored on purpose of the interface: 1 is returned even with no settings file,
    // and AbrePortaSerial reads the file again by itself.
    LeIni();
    return 1;
}
int Bematech_FI_AbrePortaSerial() {
    // Tested before the settings are read, so a scripted answer needs no file, opens no port and
    // adds nothing to the call list here.
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    if (!LeIni()) {
        simdll::Registra("AbrePortaSerial(sem ini)");
        return -4;
    }
    const std::string porta = gIni["PORTA"];
    simdll::Registra("AbrePortaSerial(" + porta + "," + gIni["CONTROLEPORTA"] + "," + gIni["PATH"] + "," +
                     gIni["PROTOCOLOUNICO"] + ")");
    // O_NOCTTY keeps the port from becoming the process's controlling terminal, and O_NONBLOCK
    // keeps the open from waiting for a carrier. A missing Porta key gives an empty path, which
    // ends in -5.
    gFd = ::open(porta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return gFd >= 0 ? 1 : -5;
}
int Bematech_FI_FechaPortaSerial() {
    simdll::Registra("FechaPortaSerial");
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    if (gFd >= 0) ::close(gFd);
    // Resetting it makes a second close harmless; otherwise it could close an unrelated file that
    // had received the same number.
    gFd = -1;
    return 1;
}
int Bematech_FI_EspelhoMFD(const char* arquivo, const char* ini, const char* fim, const char* tipo,
                           const char* usuario, const char* chave1, const char* chave2) {
    LeDiario();
    // Only the lengths of the keys are listed, never their text. strlen needs both pointers to be
    // non-null.
    simdll::Registra(std::string("EspelhoMFD(") + ini + "," + fim + "," + tipo + "," + usuario + "," +
                     std::to_string(std::strlen(chave1)) + "," + std::to_string(std::strlen(chave2)) + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    // Comes after the scripted answer, which therefore ignores the keys; a refused pair leaves no
    // file.
    if (!ChavesAceitas(chave1, chave2)) return -2;
    return Resultado(arquivo, simdll::Texto("ESPELHO MFD BEMATECH", simdll::Selecao(Faixa(tipo), ini, fim, 0)));
}
int Bematech_FI_ArquivoMFDPath(const char* origem, const char* arquivo, const char* ini, const char* fim,
                               const char* tipo, const char* usuario, int geracao, const char* chave1,
                               const char* chave2, int assina) {
    LeDiario();
    // `origem` and `assina` only appear in the call list. The content comes from the simulated
    // memory, and `geracao` only changes the title.
    simdll::Registra(std::string("ArquivoMFDPath(") + (origem ? origem : "nil") + "," + ini + "," + fim + "," + tipo +
                     "," + usuario + "," + std::to_string(geracao) + "," + std::to_string(assina) + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    if (!ChavesAceitas(chave1, chave2)) return -2;
    return Resultado(arquivo, simdll::Texto("ARQUIVO MFD TIPO " + std::to_string(geracao),
                                            simdll::Selecao(Faixa(tipo), ini, fim, 0)));
}
int Bematech_FI_DownloadMFD(const char* arquivo, const char* tipo, const char* ini, const char* fim,
                            const char* usuario) {
    LeDiario();
    simdll::Registra(std::string("DownloadMFD(") + tipo + "," + ini + "," + fim + "," + usuario + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    return Resultado(arquivo, simdll::Imagem("BEMAMFD", simdll::Selecao(Faixa(tipo), ini, fim, 0)));
}
int Bematech_FI_DownloadMF(const char* arquivo) {
    LeDiario();
    simdll::Registra("DownloadMF");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    return Resultado(arquivo, simdll::Imagem("BEMAMF", simdll::Selecao(simdll::TFaixa::Todos, "", "", 2)));
}
// One register file a day, beside the MFD file it reads.
int Bematech_FI_GeraRegistrosCAT52MFD(const char* mfd, const char* data) {
    LeDiario();
    simdll::Registra(std::string("CAT52(") + data + ")");
    std::ifstream f(mfd, std::ios::binary);
    // The MFD file must exist, even for a scripted answer, but its bytes are not used: the
    // documents come from the memory.
    if (!f) return -1;
    const std::string caminho = mfd;
    const std::string pasta = caminho.substr(0, caminho.find_last_of('/') + 1);
    const std::string dia = simdll::DataOrdenavel(data);
    if (simdll::Roteiro()) return simdll::SaidaArquivo(pasta + "CAT52_" + dia + ".txt");
    return Resultado(pasta + "CAT52_" + dia + ".txt",
                     simdll::Texto("CAT52 " + dia, simdll::Selecao(simdll::TFaixa::Datas, data, data, 0)));
}
int Bematech_FI_RelatorioSintegraMFD(int tipo, const char16_t* arquivo, const char16_t* mes, const char16_t* ano,
                                     const char16_t* razao, const char16_t*, const char16_t*, const char16_t*,
                                     const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                     const char16_t*, const char16_t*) {
    const std::string m = Utf8(mes), a = Utf8(ano);
    simdll::Registra("RelatorioSintegraMFD(" + std::to_string(tipo) + "," + m + "," + a + "," + Utf8(razao) + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(Utf8(arquivo));
    // The range runs to day 31 whatever the month's length: "02" and "2026" give 01022026 to
    // 31022026.
    return Resultado(Utf8(arquivo), simdll::Texto("SINTEGRA " + m + "/" + a,
                                                  simdll::Selecao(simdll::TFaixa::Datas, "01" + m + a,
                                                                  "31" + m + a, 0)));
}
int Bematech_FI_GeraRegistrosSpedCompleto(const char16_t* origem, const char16_t* arquivo, const char16_t* ini,
                                          const char16_t* fim, const char16_t* perfil, const char16_t* cfop,
                                          const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                          const char16_t*) {
    const std::string i = Utf8(ini), f = Utf8(fim);
    // A given `origem` is listed as "?" and not opened; the documents come from the simulated
    // memory.
    simdll::Registra(std::string("GeraRegistrosSpedCompleto(") + (origem ? "?" : "nil") + "," + i + "," + f + "," +
                     Utf8(perfil) + "," + Utf8(cfop) + ")");
    if (simdll::Roteiro()) return simdll::SaidaArquivo(Utf8(arquivo));
    return Resultado(Utf8(arquivo), simdll::Texto("SPED", simdll::Selecao(simdll::TFaixa::Datas, i, f, 0)));
}

// For the tests.
void Bemafi32Sim_Memoria(const char* linhas) { simdll::DefineMemoria(linhas ? linhas : ""); }
void Bemafi32Sim_Versao(const char* versao) { gVersao = versao; }
// The key pair the library signs with; empty: any pair is taken.
void Bemafi32Sim_Chaves(const char* chave1, const char* chave2) {
    // A null in either place lifts the check for both keys.
    gChaves = chave1 && chave2 ? std::string(chave1) + "|" + chave2 : std::string();
}
// The result of the file calls, and whether they write their files.
void Bemafi32Sim_Arquivos(int resultado, int gera) {
    gResultado = resultado;
    gGera = gera != 0;
}
const char* Bemafi32Sim_Chamadas() { return simdll::Chamadas().c_str(); }
void Bemafi32Sim_LimpaChamadas() { simdll::LimpaChamadas(); }
void Bemafi32Sim_Saidas(const unsigned char* dados, int tamanho) {
    // A negative size becomes 0, since converting it to size_t would give a huge length.
    simdll::DefineSaidas(dados, tamanho > 0 ? static_cast<size_t>(tamanho) : 0);
}
}
