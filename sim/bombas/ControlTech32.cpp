// Stand-in of ControlTech32.dll: positions with their nozzle codes, a status
// text per nozzle and the controller's dispensing records. Tests script it
// through the SimCT* functions.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "sim/bombas/SimBombas.h"

namespace {

// Failure value of the library's entry points, whose success is 0. A closed link and an unknown
// nozzle both give it, so the caller cannot tell them apart from the result.
constexpr int32_t kErro = 1;

// Deleting only sets `apagado`; the record keeps its place in the vector until SimCTReinicia, so
// the order of arrival never changes.
struct Registro {
    std::string texto;  // 91 characters as GetAbastecimento gives them
    bool apagado = false;
    int bico = 0;  // 0: any nozzle (scripted texts)
};

// The one state behind the entry points. Each of them that touches it takes `m` first;
// AtualizaStatus and Pronto read it without locking, so call them with `m` held. The mutex is not
// recursive: locking it again inside them would hang.
struct Estado {
    std::mutex m;
    bool aberto = false, falha = false, ocupado = false;
    std::map<std::pair<int, int>, std::string> config;  // (position, side) -> TConfigPosicao
    // `status` has two writers, SimCTDefineStatus and AtualizaStatus, and the last one wins: a
    // scripted text lasts until the nozzle's next dispensing or deletion.
    std::map<int, std::string> status, display, precos;
    std::vector<Registro> registros;
    std::vector<int> autorizados;
    bool recusaPreco = false;  // the controller refuses price changes
    std::map<int, double> encerrantes;  // totalizer of each nozzle
    int proximoRegistro = 1;
    int bicoConsultado = 0;  // the nozzle of the last GetStatusBico
};


Estado& E() {
    static Estado e;
    return e;
}

// Recounts from the records instead of keeping a counter, so it must run after the record is added
// or marked. Scripted records, with nozzle 0, count for no nozzle.
void AtualizaStatus(int bico) {
    int pendentes = 0;
    for (const Registro& r : E().registros)
        if (!r.apagado && r.bico == bico) ++pendentes;
    // "L" and the count in four digits (more than 9999 waiting shows as 9999).
    const std::string n = std::to_string(std::min(pendentes, 9999));
    // The cap at 9999 keeps `n` within four digits, so the subtraction cannot wrap: 12 waiting
    // gives "L0012".
    E().status[bico] = "L" + std::string(4 - n.size(), '0') + n;
}

// A scripted failure leaves `aberto` as it was, so once the failure is lifted the link answers
// again without a new InicializaCom.
bool Pronto() { return E().aberto && !E().falha; }

// A character that is not a digit counts as a zero digit ("1x" gives 10), and reading stops at the
// end of a short text. With pos 6 and n 4, "o0000 0012" gives 12.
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
    // Opening during a scripted failure also closes a link that was open.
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
    // A pair with no scripted text answers 24 zeros, not an error. The buffer must take up to 63
    // characters and the NUL.
    simbombas::Para16(it == E().config.end() ? std::string(24, '0') : it->second, config, 63);
    return 0;
}

SIM_EXPORT int32_t GetStatusBico(int32_t bico, char16_t* status) {
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto()) return kErro;
    const auto it = E().status.find(bico);
    if (it == E().status.end()) return kErro;
    // Selects the nozzle whose records GetAbastecimento serves next. An unknown nozzle returned
    // above, leaving the earlier selection in force.
    E().bicoConsultado = bico;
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

// The first record not deleted of the nozzle last asked about (a scripted
// text belongs to any nozzle).
SIM_EXPORT int32_t GetAbastecimento(char16_t* abastecimento) {
    // Reading does not consume: the same record comes back until ApagaAbastecimento marks it. The
    // buffer needs room for 91 characters and the NUL.
    std::lock_guard<std::mutex> g(E().m);
    if (!Pronto()) return kErro;
    for (const Registro& r : E().registros)
        if (!r.apagado && (r.bico == 0 || r.bico == E().bicoConsultado)) {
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
            // A scripted record belongs to no nozzle, so there is no status to recount.
            if (r.bico > 0) AtualizaStatus(r.bico);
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
    if (!Pronto() || E().recusaPreco || bico <= 0) return kErro;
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
    E().recusaPreco = false;
    E().encerrantes.clear();
    E().proximoRegistro = 1;
}

SIM_EXPORT void SimCTRecusaPreco(int32_t ligada) {
    std::lock_guard<std::mutex> g(E().m);
    E().recusaPreco = ligada != 0;
}

SIM_EXPORT void SimCTDefineEncerrante(int32_t bico, double encerrante) {
    std::lock_guard<std::mutex> g(E().m);
    E().encerrantes[bico] = encerrante;
}

// A finished dispensing of the nozzle: its totalizer advances, the record (price
// and volume with 3 decimals) joins the controller's memory and the nozzle's
// status counts it. The register number given, 0 when the volume is not positive.
SIM_EXPORT int32_t SimCTAbastece(int32_t bico, double litros, double preco, int32_t dd, int32_t mm, int32_t aa,
                                 int32_t h, int32_t mi, int32_t s) {
    std::lock_guard<std::mutex> g(E().m);
    // Written as a negation so that a NaN volume is refused too. Nozzle 0 is refused because it
    // marks records open to any nozzle.
    if (!(litros > 0) || bico <= 0) return 0;
    // A nozzle not defined beforehand starts from a totalizer of 0.
    double& enc = E().encerrantes[bico];
    enc += litros;
    const int reg = E().proximoRegistro++;
    char t[128];
    // Adding 0.5 before the cast rounds to the nearest unit. 10 litres at 5.79 from a zero
    // totalizer print price "5790", volume "00010000", total "00005790" and totalizer "00001000".
    std::snprintf(t, sizeof t, "o0000 %04d00%02d%02d%02d%02d%02d%02d33%04lld%08lld%08lld%08lld", reg % 10000, h, mi, s,
                  dd, mm, aa % 100, static_cast<long long>(preco * 1000 + 0.5),
                  static_cast<long long>(litros * 1000 + 0.5), static_cast<long long>(litros * preco * 100 + 0.5),
                  static_cast<long long>(enc * 100 + 0.5));
    std::string texto = t;
    // With the fields at their printed widths the text has 54 characters, so 37 zeros complete the
    // 91.
    texto.append(91 - texto.size(), '0');
    E().registros.push_back({texto, false, bico});
    AtualizaStatus(bico);
    return reg;
}

SIM_EXPORT const char* SimCTAutorizados() {
    // Static so that the pointer outlives the call; the next call overwrites the text.
    static std::string copia;
    std::lock_guard<std::mutex> g(E().m);
    copia.clear();
    for (int b : E().autorizados) copia += std::to_string(b) + ";";
    return copia.c_str();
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
    // Longer texts are cut to 91. The nozzle stays 0 and no status changes, so a test that needs a
    // waiting count sets it with SimCTDefineStatus.
    E().registros.push_back({t.substr(0, 91), false});
}

SIM_EXPORT const char* SimCTPreco(int32_t bico) {
    // One buffer serves every nozzle: asking for another price overwrites the text returned
    // before. A nozzle with no price set gives an empty text.
    static std::string copia;
    std::lock_guard<std::mutex> g(E().m);
    const auto it = E().precos.find(bico);
    copia = it == E().precos.end() ? "" : it->second;
    return copia.c_str();
}
