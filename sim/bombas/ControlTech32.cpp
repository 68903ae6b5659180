// Stand-in of ControlTech32.dll: positions with their nozzle codes, a status
// text per nozzle and the controller's dispensing records. Tests script it
// through the SimCT* functions.
#include <map>
#include <mutex>
#include <vector>

#include "sim/bombas/SimBombas.h"

namespace {

constexpr int32_t kErro = 1;

struct Registro {
    std::string texto;  // 91 characters as GetAbastecimento gives them
    bool apagado = false;
};

struct Estado {
    std::mutex m;
    bool aberto = false, falha = false, ocupado = false;
    std::map<std::pair<int, int>, std::string> config;  // (position, side) -> TConfigPosicao
    std::map<int, std::string> status, display, precos;
    std::vector<Registro> registros;
    std::vector<int> autorizados;
};

Estado& E() {
    static Estado e;
    return e;
}

bool Pronto() { return E().aberto && !E().falha; }

int Numero(const std::string& t, size_t pos, size_t n) {
    int v = 0;
    for (size_t i = pos; i < pos + n && i < t.size(); ++i) v = v * 10 + (t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : 0);
    return v;
}

}  // namespace

SIM_EXPORT int32_t InicializaCom(int32_t serial, const char16_t* host, int32_t ip) {
    std::lock_guard<std::mutex> g(E().m);
    (void)serial;
    (void)ip;
    (void)host;
    E().aberto = !E().falha;
    return E().aberto ? 0 : kErro;
}

SIM_EXPORT int32_t FinalizaCom() {
    std::lock_guard<std::mutex> g(E().m);
    E().aberto = false;
    return 0;
}

SIM_EXPORT int32_t StatusCom() {
    std::lock_guard<std::mutex> g(E().m);
    return Pronto() ? 0 : kErro;
}

SIM_EXPORT int32_t CommBusy() {
    std::lock_guard<std::mutex> g(E().m);
    return Pronto() && !E().ocupado ? 0 : kErro;
}

SIM_EXPORT int32_t SetLog(int32_t) { return 0; }

SIM_EXPORT int32_t GetTensoes(char16_t* buffer) {
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto()) return kErro;
    simbombas::Para16("220;220;220", buffer, 63);
    return 0;
}

SIM_EXPORT int32_t GetConfig(int32_t posicao, int32_t lado, char16_t* config) {
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto() || posicao < 1 || posicao > 6 || lado < 1 || lado > 4) return kErro;
    const auto it = E().config.find({posicao, lado});
    simbombas::Para16(it == E().config.end() ? std::string(24, '0') : it->second, config, 63);
    return 0;
}

SIM_EXPORT int32_t GetStatusBico(int32_t bico, char16_t* status) {
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto()) return kErro;
    const auto it = E().status.find(bico);
    if (it == E().status.end()) return kErro;
    simbombas::Para16(it->second, status, 5);
    return 0;
}

SIM_EXPORT int32_t GetDisplay(int32_t bico, char16_t* display) {
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto()) return kErro;
    const auto it = E().display.find(bico);
    simbombas::Para16(it == E().display.end() ? std::string(20, '0') : it->second, display, 20);
    return 0;
}

// The first record neither recorded nor deleted.
SIM_EXPORT int32_t GetAbastecimento(char16_t* abastecimento) {
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto()) return kErro;
    for (const Registro& r : E().registros)
        if (!r.apagado) {
            simbombas::Para16(r.texto, abastecimento, 91);
            return 0;
        }
    return kErro;
}

SIM_EXPORT int32_t ApagaAbastecimento(int32_t registro) {
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto()) return kErro;
    for (Registro& r : E().registros)
        if (!r.apagado && Numero(r.texto, 6, 4) == registro) {
            r.apagado = true;
            return 0;
        }
    return kErro;
}

SIM_EXPORT int32_t AutorizaAbastecimento(int32_t bico) {
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto()) return kErro;
    E().autorizados.push_back(bico);
    return 0;
}

SIM_EXPORT int32_t AlteraPreco(int32_t bico, const char16_t* preco) {
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto()) return kErro;
    E().precos[bico] = simbombas::De16(preco);
    return 0;
}

// ---------------------------------------------------------------- scripting

SIM_EXPORT void SimCTReinicia() {
    std::lock_guard<std::mutex> g(E().m);
    E().aberto = E().falha = E().ocupado = false;
    E().config.clear();
    E().status.clear();
    E().display.clear();
    E().precos.clear();
    E().registros.clear();
    E().autorizados.clear();
}

SIM_EXPORT void SimCTFalhaComunicacao(int32_t ligada) {
    std::lock_guard<std::mutex> g(E().m);
    E().falha = ligada != 0;
}

SIM_EXPORT void SimCTDefineConfig(int32_t posicao, int32_t lado, const char* texto) {
    std::lock_guard<std::mutex> g(E().m);
    E().config[{posicao, lado}] = texto;
}

SIM_EXPORT void SimCTDefineStatus(int32_t bico, const char* status) {
    std::lock_guard<std::mutex> g(E().m);
    E().status[bico] = status;
}

// A record of 91 characters (shorter texts are padded with "0").
SIM_EXPORT void SimCTAdicionaAbastecimento(const char* texto) {
    std::lock_guard<std::mutex> g(E().m);
    std::string t = texto;
    if (t.size() < 91) t.append(91 - t.size(), '0');
    E().registros.push_back({t.substr(0, 91), false});
}

SIM_EXPORT const char* SimCTPreco(int32_t bico) {
    static std::string copia;
    std::lock_guard<std::mutex> g(E().m);
    const auto it = E().precos.find(bico);
    copia = it == E().precos.end() ? "" : it->second;
    return copia.c_str();
}
