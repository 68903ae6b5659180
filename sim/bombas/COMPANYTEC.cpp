// Stand-in of COMPANYTEC.DLL: a simulated forecourt behind the controller.
// Each nozzle has a totalizer that advances as fuel is dispensed and a price
// the till sets; finished dispensings wait in a queue until the till reads
// them; a nozzle (or the whole controller) can stop answering. Tests script it
// through the Sim* functions; the demo till through lines appended to a
// command file ("pista.txt" beside the program, or the file QUENDOR_PISTA
// names), read at each call of the till:
//   abastece 01 20,5     nozzle 01 delivers 20.5 litres at its price
//   salto 01 12          the totalizer of 01 moves 12 litres with no dispensing
//   falha 01 1|0         nozzle 01 stops / starts answering
//   geral 1|0            the controller stops / starts answering
//   preco 01 5,899       the pump's own price
// The state of the forecourt after each command is in "pista_estado.txt" beside
// the command file.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "sim/bombas/SimBombas.h"

namespace {

struct Abastecimento {
    std::string bico, data, hora;
    double litros = 0, preco = 0, total = 0, encerrante = 0;
};

struct Bico {
    double encerrante = 0;
    double preco = 0;
    bool falha = false;
};

struct Estado {
    std::mutex m;
    bool falha = false;  // the controller does not answer
    bool serial = false, socket = false;
    std::deque<Abastecimento> fila;
    std::map<std::string, std::string> encerrantes;  // nozzle -> scripted reply text
    std::map<std::string, double> precos;
    std::map<std::string, Bico> pista;
    std::string chamadas;  // "Nome(args);" of each call
};

// The demo station: two pumps, nozzles 01 and 02 on pump 1, 03 and 04 on pump 2,
// with the totalizers the seed data records for them.
void PistaPadrao(Estado& e) {
    e.pista.clear();
    e.pista["01"] = {123456.789, 5.79, false};
    e.pista["02"] = {65432.100, 3.99, false};
    e.pista["03"] = {23456.789, 5.79, false};
    e.pista["04"] = {12345.600, 3.99, false};
}

std::string ArquivoComandos();
void CarregaEstado(Estado& e, const std::string& arquivo);

Estado& E() {
    static Estado* e = [] {
        auto* n = new Estado;
        PistaPadrao(*n);
        // A pump's totalizer does not go back when the till restarts: the forecourt goes on
        // from the state it left beside the command file.
        CarregaEstado(*n, ArquivoComandos());
        return n;
    }();
    return *e;
}

void Registra(const std::string& c) { E().chamadas += c + ";"; }

void Curto(uint8_t* p, const std::string& s, size_t max) {
    const size_t n = std::min(s.size(), max);
    p[0] = static_cast<uint8_t>(n);
    std::memcpy(p + 1, s.data(), n);
}

// What the controller's fields hold: volumes and prices a pump can show.
constexpr double kMaiorVolume = 999999.999, kMaiorPreco = 99999.999;

void Moeda(uint8_t* p, double v) {
    // The library's currency: 64-bit ten-thousandths; a value past it is not a pump's.
    const double x = std::isfinite(v) && std::fabs(v) < 9e14 ? v : 0;
    const int64_t i = static_cast<int64_t>(x * 10000.0 + (x < 0 ? -0.5 : 0.5));
    std::memcpy(p, &i, sizeof i);
}

double Numero(std::string t) {
    for (char& c : t)
        if (c == ',') c = '.';
    return std::strtod(t.c_str(), nullptr);
}

std::string Texto3(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.3f", v);
    std::string s = b;
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

// Dispenses at the nozzle's price; false for a nozzle not on the forecourt or
// a volume that is not positive.
bool Abastece(Estado& e, const std::string& bico, double litros) {
    const auto it = e.pista.find(bico);
    if (it == e.pista.end() || !(litros > 0) || litros > kMaiorVolume) return false;
    Bico& b = it->second;
    b.encerrante = std::round((b.encerrante + litros) * 1000.0) / 1000.0;
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char data[16], hora[16];
    std::strftime(data, sizeof data, "%d/%m/%Y", &tm);
    std::strftime(hora, sizeof hora, "%H:%M:%S", &tm);
    e.fila.push_back({bico, data, hora, litros, b.preco, std::round(litros * b.preco * 100.0) / 100.0, b.encerrante});
    return true;
}

std::string ArquivoComandos() {
    if (const char* p = std::getenv("QUENDOR_PISTA"); p && *p) return p;
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "pista.txt";
    std::string caminho(exe, static_cast<size_t>(n));
    return caminho.substr(0, caminho.rfind('/') + 1) + "pista.txt";
}

void GravaEstado(Estado& e, const std::string& arquivo) {
    const std::string nome = arquivo.substr(0, arquivo.rfind('/') + 1) + "pista_estado.txt";
    std::ofstream f(nome + ".tmp", std::ios::trunc);
    f << "bico encerrante preco situacao\n";
    for (const auto& [n, b] : e.pista)
        f << n << ' ' << Texto3(b.encerrante) << ' ' << Texto3(b.preco) << ' '
          << (b.falha || e.falha ? "sem comunicacao" : "ok") << '\n';
    f << "abastecimentos a ler: " << e.fila.size() << '\n';
    f.close();
    std::rename((nome + ".tmp").c_str(), nome.c_str());
}

// The totalizers and prices of the state file that GravaEstado wrote, over the nozzles of
// the forecourt; nothing when there is none.
void CarregaEstado(Estado& e, const std::string& arquivo) {
    std::ifstream f(arquivo.substr(0, arquivo.rfind('/') + 1) + "pista_estado.txt");
    std::string linha;
    if (!f || !std::getline(f, linha)) return;  // the heading
    while (std::getline(f, linha)) {
        std::istringstream l(linha);
        std::string bico, encerrante, preco;
        if (!(l >> bico >> encerrante >> preco)) continue;
        const auto it = e.pista.find(bico);
        if (it == e.pista.end()) continue;
        const double enc = Numero(encerrante), p = Numero(preco);
        if (std::isfinite(enc) && enc >= 0) it->second.encerrante = enc;
        if (p > 0 && p <= kMaiorPreco) it->second.preco = p;
    }
}

// The demo's commands, read once each: the file is emptied after reading.
void LeComandos(Estado& e) {
    const std::string arquivo = ArquivoComandos();
    std::ifstream f(arquivo);
    if (!f) return;
    std::stringstream todo;
    todo << f.rdbuf();
    f.close();
    if (todo.str().empty()) return;
    std::ofstream(arquivo, std::ios::trunc).close();
    std::string linha;
    while (std::getline(todo, linha)) {
        std::istringstream l(linha);
        std::string cmd, a, b;
        l >> cmd >> a >> b;
        if (cmd == "abastece") Abastece(e, a, Numero(b));
        else if (cmd == "salto" && e.pista.count(a) && std::fabs(Numero(b)) <= kMaiorVolume)
            e.pista[a].encerrante += Numero(b);
        else if (cmd == "falha" && e.pista.count(a)) e.pista[a].falha = b != "0";
        else if (cmd == "geral") e.falha = a != "0";
        else if (cmd == "preco" && e.pista.count(a) && Numero(b) > 0 && Numero(b) <= kMaiorPreco)
            e.pista[a].preco = Numero(b);
    }
    GravaEstado(e, arquivo);
}

void Preenche(uint8_t* r, size_t tamanho, size_t posEncerrante) {
    std::lock_guard<std::mutex> g(E().m);
    LeComandos(E());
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
    LeComandos(E());
    Registra("InicializaSerial(" + std::to_string(porta) + ")");
    E().serial = !E().falha && porta >= 1;
    return E().serial;
}

SIM_EXPORT uint8_t InicializaSocket(const char* endereco) {
    std::lock_guard<std::mutex> g(E().m);
    LeComandos(E());
    Registra(std::string("InicializaSocket(") + (endereco ? endereco : "") + ")");
    E().socket = !E().falha && endereco && *endereco;
    return E().socket;
}

SIM_EXPORT uint8_t Comunica() {
    std::lock_guard<std::mutex> g(E().m);
    LeComandos(E());
    return E().serial && !E().falha;
}

SIM_EXPORT uint8_t SocketOpen() {
    std::lock_guard<std::mutex> g(E().m);
    LeComandos(E());
    return E().socket && !E().falha;
}

SIM_EXPORT void LeAbastecimento(uint8_t* registro) { Preenche(registro, 136, 128); }
SIM_EXPORT void LeAbastecimentoFid2(uint8_t* registro) { Preenche(registro, 168, 160); }

SIM_EXPORT void LeSTEncerrante(const char16_t* modo, const char16_t* bico, uint8_t* resposta) {
    std::lock_guard<std::mutex> g(E().m);
    const std::string b = simbombas::De16(bico);
    Registra("LeSTEncerrante(" + simbombas::De16(modo) + "," + b + ")");
    std::string r = "FALHA";
    const bool aberto = !E().falha && (E().serial || E().socket) && simbombas::De16(modo) == "L";
    const auto it = E().encerrantes.find(b);
    const auto bi = E().pista.find(b);
    if (aberto && it != E().encerrantes.end()) r = it->second;
    else if (aberto && bi != E().pista.end() && !bi->second.falha) r = Texto3(bi->second.encerrante);
    Curto(resposta, r, 255);
}

SIM_EXPORT void AlteraPreco(const char16_t* bico, double preco, int32_t casas) {
    std::lock_guard<std::mutex> g(E().m);
    const std::string b = simbombas::De16(bico);
    Registra("AlteraPreco(" + b + "," + std::to_string(casas) + ")");
    if (E().falha) return;
    E().precos[b] = preco;
    const auto it = E().pista.find(b);
    if (it != E().pista.end() && !it->second.falha && preco > 0) it->second.preco = preco;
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

// An empty controller: no nozzles, no dispensings, nothing scripted.
SIM_EXPORT void SimReinicia() {
    std::lock_guard<std::mutex> g(E().m);
    E().falha = E().serial = E().socket = false;
    E().fila.clear();
    E().encerrantes.clear();
    E().precos.clear();
    E().pista.clear();
    E().chamadas.clear();
}

// The demo station's forecourt (as at load).
SIM_EXPORT void SimPistaPadrao() {
    std::lock_guard<std::mutex> g(E().m);
    PistaPadrao(E());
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

// A nozzle of the forecourt with its totalizer and price.
SIM_EXPORT void SimDefineBico(const char* bico, double encerrante, double preco) {
    std::lock_guard<std::mutex> g(E().m);
    E().pista[bico] = {encerrante, preco, false};
}

// A dispensing of the nozzle at its price, queued for reading; 0 when done.
SIM_EXPORT int32_t SimAbastece(const char* bico, double litros) {
    std::lock_guard<std::mutex> g(E().m);
    return Abastece(E(), bico, litros) ? 0 : 1;
}

// The totalizer moves with no dispensing recorded (a gap in its sequence).
SIM_EXPORT void SimSaltoEncerrante(const char* bico, double litros) {
    std::lock_guard<std::mutex> g(E().m);
    const auto it = E().pista.find(bico);
    if (it != E().pista.end()) it->second.encerrante += litros;
}

SIM_EXPORT void SimFalhaBico(const char* bico, int32_t ligada) {
    std::lock_guard<std::mutex> g(E().m);
    const auto it = E().pista.find(bico);
    if (it != E().pista.end()) it->second.falha = ligada != 0;
}

SIM_EXPORT double SimEncerranteBico(const char* bico) {
    std::lock_guard<std::mutex> g(E().m);
    const auto it = E().pista.find(bico);
    return it == E().pista.end() ? -1 : it->second.encerrante;
}

SIM_EXPORT double SimPrecoBico(const char* bico) {
    std::lock_guard<std::mutex> g(E().m);
    const auto it = E().pista.find(bico);
    return it == E().pista.end() ? -1 : it->second.preco;
}

SIM_EXPORT int32_t SimFilaAbastecimentos() {
    std::lock_guard<std::mutex> g(E().m);
    return static_cast<int32_t>(E().fila.size());
}

// The calls so far, "Nome(args);" each; valid until the next call.
SIM_EXPORT const char* SimChamadas() {
    static std::string copia;
    std::lock_guard<std::mutex> g(E().m);
    copia = E().chamadas;
    return copia.c_str();
}
