// A stand-in for the maker's InterfaceEpson.dll, loaded by name like it. It keeps the calls it
// got. The Epson protocol's text commands (EPSON_Send_From_FileEXX) are answered from a small
// table (head: 8 characters, printer status, fiscal status, return code). The ESC/ECF text
// commands (EPSON_Send_From_FileEX) go, framed, to the ESC/ECF printer on the serial port that
// a test names with InterfaceEpsonSim_Porta, and its reply comes back as text: category, the
// four return-code bytes in decimal and the reply fields, all "|"-separated.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sim/dll/MemoriaSim.h"

namespace {
std::string gChamadas;
std::string gRetorno = "0000";
int gResultadoEnvio = 0;

void Copia(char* destino, const std::string& texto, size_t tamanho) {
    std::strncpy(destino, texto.c_str(), tamanho - 1);
    destino[tamanho - 1] = '\0';
}

// ---- ESC/ECF over the serial port ----
constexpr char SOH = 0x01, ENQ = 0x05, ACK = 0x06, DC1 = 0x11, NAK = 0x15, SYN = 0x16;
constexpr int kEspera = 2000;  // ms for each answer
std::string gPorta;
int gFd = -1;
std::string gProximaResposta;
bool gTemProximaResposta = false;
unsigned char gSeq = 0;

bool Escreve(const std::string& b) {
    size_t feito = 0;
    while (feito < b.size()) {
        const ssize_t n = ::write(gFd, b.data() + feito, b.size() - feito);
        if (n <= 0) return false;
        feito += static_cast<size_t>(n);
    }
    return true;
}

// Reads until `completo` says the bytes form an answer, or the time is up.
template <class F>
std::string Le(F completo) {
    std::string r;
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEspera);
    while (!completo(r)) {
        const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(limite -
                                                                                std::chrono::steady_clock::now());
        if (falta.count() <= 0) return {};
        pollfd p{gFd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(falta.count())) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(gFd, buf, sizeof buf);
        if (n > 0) r.append(buf, static_cast<size_t>(n));
    }
    return r;
}

bool Resposta(const std::string& r) {
    if (r.empty()) return false;
    if (r[0] == ACK) return true;
    if (r[0] == DC1 || r[0] == NAK) return r.size() >= 6;
    if (r[0] != SOH || r.size() < 11) return false;
    const size_t tbr = static_cast<unsigned char>(r[9]) | static_cast<unsigned char>(r[10]) << 8;
    return r.size() >= 12 + tbr;
}

std::string Frame(int cmd, const std::string& brc) {
    std::string f{SOH, static_cast<char>(gSeq), static_cast<char>(cmd), 0, static_cast<char>(brc.size() & 0xFF),
                  static_cast<char>(brc.size() >> 8 & 0xFF)};
    f += brc;
    unsigned soma = 0;
    for (size_t i = 1; i < f.size(); ++i) soma += static_cast<unsigned char>(f[i]);
    return f + static_cast<char>(soma & 0xFF);
}

void Sincroniza() {
    Escreve(std::string(1, SYN));
    const std::string r = Le([](const std::string& b) { return b.size() >= 2; });
    if (r.size() == 2 && r[0] == SYN) gSeq = static_cast<unsigned char>(static_cast<unsigned char>(r[1]) + 1);
}

std::string Numeros(const std::string& r) {
    std::string t = std::to_string(static_cast<unsigned char>(r[4]));
    for (size_t i = 5; i < 9; ++i) t += "|" + std::to_string(static_cast<unsigned char>(r[i]));
    return t + "|";
}

// One command: the frame, its ACK, then the reply blocks asked one by one. -1: no answer.
int Executa(int cmd, const std::string& brc, std::string& texto) {
    std::string r;
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
        Escreve(Frame(cmd, brc));
        r = Le(Resposta);
        if (r.empty()) return -1;
        if (r[0] != DC1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (r[0] == NAK) {
        texto = std::to_string(static_cast<unsigned char>(r[1])) + "|" + std::to_string(static_cast<unsigned char>(r[2])) +
                "|0|0|0|";
        return 0;
    }
    std::string dados;
    for (unsigned char bloco = 0;;) {
        Escreve(std::string{ENQ, static_cast<char>(bloco)});
        r = Le(Resposta);
        if (r.empty()) return -1;
        if (r[0] == DC1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (r[0] != SOH) return -1;
        const size_t tbr = static_cast<unsigned char>(r[9]) | static_cast<unsigned char>(r[10]) << 8;
        dados += r.substr(11, tbr);
        const bool fim = r[4] != 0 || (static_cast<unsigned char>(r[5]) & 1) != 0;
        if (fim) {
            texto = Numeros(r) + dados;
            break;
        }
        ++bloco;
    }
    gSeq = static_cast<unsigned char>(gSeq + 1);
    return 0;
}
// ---- The result of the file calls ----
int gResultadoArquivos = 0;
bool gGeraArquivos = true;

simdll::TFaixa Faixa(int faixa) {
    return faixa == 0 ? simdll::TFaixa::Datas : faixa == 1 ? simdll::TFaixa::CRZ : simdll::TFaixa::COO;
}
const char* const kImagem = "EPSONMEM\x01";
}  // namespace

extern "C" {

int EPSON_Serial_Abrir_Porta(int baud, int porta) {
    gChamadas += "Abrir(" + std::to_string(baud) + "," + std::to_string(porta) + ");";
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    if (gPorta.empty() || gFd >= 0) return 0;
    gFd = ::open(gPorta.c_str(), O_RDWR | O_NOCTTY);
    if (gFd < 0) return 1;
    termios t{};
    if (::tcgetattr(gFd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(gFd, TCSANOW, &t);
    }
    Sincroniza();
    return 0;
}
int EPSON_Serial_Fechar_Porta() {
    gChamadas += "Fechar;";
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    if (gFd >= 0) ::close(gFd);
    gFd = -1;
    return 0;
}
// The command as text: the command code in two hexadecimal digits, then each parameter followed
// by "|" ("[NULL]" for a NUL byte).
int EPSON_Send_From_FileEX(const char* comando, char* resposta) {
    const std::string c = comando;
    gChamadas += c + ";";
    resposta[0] = '\0';
    if (simdll::Roteiro()) return simdll::SaidaBuffer(resposta, 65537);
    if (gTemProximaResposta) {  // a reply scripted by the test, whatever the printer says
        gTemProximaResposta = false;
        Copia(resposta, gProximaResposta, 65537);
        return 0;
    }
    if (gFd < 0 || c.size() < 3 || c[2] != '|') return 1;
    std::string brc;
    for (size_t i = 3; i < c.size(); ++i) {
        if (c.compare(i, 6, "[NULL]") == 0) {
            brc += '\0';
            i += 5;
        } else {
            brc += c[i];
        }
    }
    std::string texto;
    const int r = Executa(std::stoi(c.substr(0, 2), nullptr, 16), brc, texto);
    Copia(resposta, texto, 65537);
    return r;
}
int EPSON_Config_Habilita_EAD(int on) {
    gChamadas += "EAD(" + std::to_string(on) + ");";
    if (simdll::Roteiro()) return simdll::ProximaSaida().Codigo;
    return 0;
}
int EPSON_Send_From_FileEXX(const char* comando, char* cabecalho, char* dados) {
    const std::string c = comando;
    gChamadas += c + ";";
    if (simdll::Roteiro()) {  // two outputs: the head, then the data with the call's code
        simdll::SaidaBuffer(cabecalho, 21);
        return simdll::SaidaBuffer(dados, 4097);
    }
    std::string d;
    if (c.rfind("0905|", 0) == 0) d = "56";
    else if (c.rfind("0585|", 0) == 0) d = "2|3";
    else if (c.rfind("0402|", 0) == 0) d = "EP99|MFD99|TM|TM-T900F FBIII|x|02.00";
    else if (c.rfind("0810|", 0) == 0) d = "1";
    const bool falha = gResultadoEnvio != 0;
    Copia(cabecalho, std::string(falha ? "0000FFFF" : "00000000") + "0000C000" + gRetorno, 21);
    Copia(dados, d, 4097);
    return gResultadoEnvio;
}
// Memory files, from the simulated printer's memory. Range kind: 0 dates (ddmmyyyy), 1 Z counters,
// 2 COO numbers. The text file goes beside the prefix: _ESP.txt (mirror, file kind 0) or _CTP.txt.
int EPSON_Obter_Dados_MF_MFD(const char* ini, const char* fim, int faixa, int docs, int tipo, int exportacao,
                             const char* prefixo) {
    gChamadas += std::string("Dados(") + ini + "," + fim + "," + std::to_string(faixa) + "," + std::to_string(docs) +
                 "," + std::to_string(tipo) + "," + std::to_string(exportacao) + "," + prefixo + ");";
    if (simdll::Roteiro())
        return simdll::SaidaArquivo(std::string(prefixo) + (tipo == 0 ? "_ESP.txt" : "_CTP.txt"));
    if (gResultadoArquivos != 0 || !gGeraArquivos) return gResultadoArquivos;
    const std::string cabecalho = tipo == 0 ? std::string("ESPELHO MFD")
                                            : "ARQUIVO " + std::to_string(tipo) + " EXPORTACAO " +
                                                  std::to_string(exportacao);
    const std::string texto = simdll::Texto(cabecalho, simdll::Selecao(Faixa(faixa), ini, fim, docs));
    return simdll::Grava(std::string(prefixo) + (tipo == 0 ? "_ESP.txt" : "_CTP.txt"), texto) ? 0 : 1;
}
int EPSON_Obter_Arquivos_Binarios(const char* ini, const char* fim, int faixa, const char* mf, const char* mfd) {
    gChamadas += std::string("Binarios(") + ini + "," + fim + "," + std::to_string(faixa) + "," + mf + "," + mfd +
                 ");";
    if (simdll::Roteiro()) {
        const int r = simdll::SaidaArquivo(mf);
        return r != 0 ? r : simdll::SaidaArquivo(mfd);
    }
    if (gResultadoArquivos != 0 || !gGeraArquivos) return gResultadoArquivos;
    return simdll::Grava(mf, simdll::Imagem(kImagem, simdll::Selecao(Faixa(faixa), ini, fim, 2))) &&
                   simdll::Grava(mfd, simdll::Imagem(kImagem, simdll::Selecao(Faixa(faixa), ini, fim, 0)))
               ? 0
               : 1;
}
int EPSON_Obter_Arquivo_Binario_MF(const char* arquivo) {
    gChamadas += std::string("BinarioMF(") + arquivo + ");";
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    if (gResultadoArquivos != 0 || !gGeraArquivos) return gResultadoArquivos;
    return simdll::Grava(arquivo, simdll::Imagem(kImagem, simdll::Selecao(simdll::TFaixa::Todos, "", "", 2))) ? 0
                                                                                                              : 1;
}
int EPSON_Obter_Arquivo_Binario_MFD(const char* arquivo) {
    gChamadas += std::string("BinarioMFD(") + arquivo + ");";
    if (simdll::Roteiro()) return simdll::SaidaArquivo(arquivo);
    if (gResultadoArquivos != 0 || !gGeraArquivos) return gResultadoArquivos;
    return simdll::Grava(arquivo, simdll::Imagem(kImagem, simdll::Selecao(simdll::TFaixa::Todos, "", "", 0))) ? 0
                                                                                                              : 1;
}

// For the tests.
// The printer's memory, one document a line: "COO|ddmmyyyy|CRZ|mask bit|text".
void InterfaceEpsonSim_Memoria(const char* linhas) { simdll::DefineMemoria(linhas ? linhas : ""); }
// The result of the file calls, and whether they write their files.
void InterfaceEpsonSim_Arquivos(int resultado, int gera) {
    gResultadoArquivos = resultado;
    gGeraArquivos = gera != 0;
}
const char* InterfaceEpsonSim_Chamadas() { return gChamadas.c_str(); }
void InterfaceEpsonSim_LimpaChamadas() { gChamadas.clear(); }
// The serial port of the ESC/ECF printer behind the library ("" for none).
void InterfaceEpsonSim_Porta(const char* porta) { gPorta = porta ? porta : ""; }
// The text reply of the next EPSON_Send_From_FileEX.
void InterfaceEpsonSim_ProximaRespostaEX(const char* texto) {
    gProximaResposta = texto;
    gTemProximaResposta = true;
}
void InterfaceEpsonSim_Responde(const char* retorno, int resultado) {
    gRetorno = retorno;
    gResultadoEnvio = resultado;
}
void InterfaceEpsonSim_Saidas(const unsigned char* dados, int tamanho) {
    simdll::DefineSaidas(dados, tamanho > 0 ? static_cast<size_t>(tamanho) : 0);
}
}
