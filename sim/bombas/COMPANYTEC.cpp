// Stand-in of COMPANYTEC.DLL: a controller holding a queue of dispensings and
// a totalizer reply per nozzle. Tests script it through the Sim* functions.
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "sim/bombas/SimBombas.h"

namespace {

struct Abastecimento {
    std::string bico, data, hora;
    double litros = 0, preco = 0, total = 0, encerrante = 0;
};

struct Estado {
    std::mutex m;
    bool falha = false;      // the controller does not answer
    bool serial = false, socket = false;
    std::deque<Abastecimento> fila;
    std::map<std::string, std::string> encerrantes;  // nozzle -> reply text
    std::map<std::string, double> precos;
    std::string chamadas;    // "Nome(args);" of each call
};

Estado& E() {
    static Estado e;
    return e;
}

void Registra(const std::string& c) { E().chamadas += c + ";"; }

void Curto(uint8_t* p, const std::string& s, size_t max) {
    const size_t n = std::min(s.size(), max);
    p[0] = static_cast<uint8_t>(n);
    std::memcpy(p + 1, s.data(), n);
}

void Moeda(uint8_t* p, double v) {
    const int64_t i = static_cast<int64_t>(v * 10000.0 + (v < 0 ? -0.5 : 0.5));
    std::memcpy(p, &i, sizeof i);
}

void Preenche(uint8_t* r, size_t tamanho, size_t posEncerrante) {
    std::lock_guard<std::mutex> g(E().m);
    std::memset(r, 0, tamanho);
    Registra("LeAbastecimento");
    if (E().falha || E().fila.empty()) return;
    const Abastecimento a = E().fila.front();
    E().fila.pop_front();
    r[0] = 1;
    Moeda(r + 8, a.total);
    std::memcpy(r + 16, &a.litros, sizeof(double));
    Moeda(r + 24, a.preco);
    Curto(r + 41, a.bico, 2);
    Curto(r + 44, a.data, 10);
    Curto(r + 55, a.hora, 8);
    std::memcpy(r + posEncerrante, &a.encerrante, sizeof(double));
}

}  // namespace

SIM_EXPORT uint8_t InicializaSerial(int32_t porta) {
    std::lock_guard<std::mutex> g(E().m);
    Registra("InicializaSerial(" + std::to_string(porta) + ")");
    E().serial = !E().falha && porta >= 1;
    return E().serial;
}

SIM_EXPORT uint8_t InicializaSocket(const char* endereco) {
    std::lock_guard<std::mutex> g(E().m);
    Registra(std::string("InicializaSocket(") + (endereco ? endereco : "") + ")");
    E().socket = !E().falha && endereco && *endereco;
    return E().socket;
}

SIM_EXPORT uint8_t Comunica() {
    std::lock_guard<std::mutex> g(E().m);
    return E().serial && !E().falha;
}

SIM_EXPORT uint8_t SocketOpen() {
    std::lock_guard<std::mutex> g(E().m);
    return E().socket && !E().falha;
}

SIM_EXPORT void LeAbastecimento(uint8_t* registro) { Preenche(registro, 136, 128); }
SIM_EXPORT void LeAbastecimentoFid2(uint8_t* registro) { Preenche(registro, 168, 160); }

SIM_EXPORT void LeSTEncerrante(const char16_t* modo, const char16_t* bico, uint8_t* resposta) {
    std::lock_guard<std::mutex> g(E().m);
    const std::string b = simbombas::De16(bico);
    Registra("LeSTEncerrante(" + simbombas::De16(modo) + "," + b + ")");
    std::string r = "FALHA";
    const auto it = E().encerrantes.find(b);
    if (!E().falha && (E().serial || E().socket) && simbombas::De16(modo) == "L" && it != E().encerrantes.end())
        r = it->second;
    Curto(resposta, r, 255);
}

SIM_EXPORT void AlteraPreco(const char16_t* bico, double preco, int32_t casas) {
    std::lock_guard<std::mutex> g(E().m);
    Registra("AlteraPreco(" + simbombas::De16(bico) + "," + std::to_string(casas) + ")");
    if (!E().falha) E().precos[simbombas::De16(bico)] = preco;
}

SIM_EXPORT void FechaSerial() {
    std::lock_guard<std::mutex> g(E().m);
    Registra("FechaSerial");
    E().serial = false;
}

SIM_EXPORT void FechaSocket() {
    std::lock_guard<std::mutex> g(E().m);
    Registra("FechaSocket");
    E().socket = false;
}

// ---------------------------------------------------------------- scripting

SIM_EXPORT void SimReinicia() {
    std::lock_guard<std::mutex> g(E().m);
    E().falha = E().serial = E().socket = false;
    E().fila.clear();
    E().encerrantes.clear();
    E().precos.clear();
    E().chamadas.clear();
}

SIM_EXPORT void SimFalhaComunicacao(int32_t ligada) {
    std::lock_guard<std::mutex> g(E().m);
    E().falha = ligada != 0;
}

SIM_EXPORT void SimAdicionaAbastecimento(const char* bico, double litros, double preco, double total,
                                         double encerrante, const char* data, const char* hora) {
    std::lock_guard<std::mutex> g(E().m);
    E().fila.push_back({bico, data, hora, litros, preco, total, encerrante});
}

SIM_EXPORT void SimDefineEncerrante(const char* bico, const char* resposta) {
    std::lock_guard<std::mutex> g(E().m);
    E().encerrantes[bico] = resposta;
}

SIM_EXPORT double SimPreco(const char* bico) {
    std::lock_guard<std::mutex> g(E().m);
    const auto it = E().precos.find(bico);
    return it == E().precos.end() ? -1 : it->second;
}

// The calls so far, "Nome(args);" each; valid until the next call.
SIM_EXPORT const char* SimChamadas() {
    static std::string copia;
    std::lock_guard<std::mutex> g(E().m);
    copia = E().chamadas;
    return copia.c_str();
}
