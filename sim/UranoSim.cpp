/*
 * Plays a fiscal printer behind a pseudo-terminal peer: it cuts command frames out of the incoming
 * bytes, answers them from a small state machine and keeps a log of what was asked. The handler
 * installed by the constructor does the framing, State::Responde picks the reply and moves
 * Cfg.Estado, and the public methods read the log or plant faults. Both sides meet in one State
 * under its mutex. The handler holds that State weakly, so bytes arriving after the simulator is
 * gone get no answer.
 */
#include "sim/UranoSim.h"

#include <mutex>

#include "sim/PtyPeer.h"

namespace sim {

namespace {
bool Comeca(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
}  // namespace

struct TUranoSim::State {
    std::mutex M;
    // More than the starting setup: commands move Cfg.Estado and SetRegistro rewrites
    // Cfg.Registros.
    TConfig Cfg;
    std::vector<std::string> Comandos;
    std::string RecusaPrefixo;
    char RecusaStatus = 0;
    std::string Proxima;
    bool TemProxima = false;
    bool Mudo = false;
    bool PoucoPapel = false;
    std::string Leitura;

    // The reply to one command text (without its "XXXXX"); empty: silence.
    std::string Responde(const std::string& cmd) {
        // Logged before the silence test, so the log also shows commands that got no answer. The
        // terminator cut off by the handler is put back.
        Comandos.push_back(cmd + "XXXXX");
        if (Mudo) return {};
        // A planted reply goes to whatever command comes next, a "23" query included, and that
        // command then changes no state.
        if (TemProxima) {
            TemProxima = false;
            return Proxima;
        }
        if (cmd == "23") return std::string(1, Cfg.Estado);
        if (Comeca(cmd, "27")) return PoucoPapel ? "1" : "0";
        // Tested after "23" and "27", so those queries do not use up a planned refusal. An empty
        // prefix means none is planned.
        if (!RecusaPrefixo.empty() && Comeca(cmd, RecusaPrefixo.c_str())) {
            RecusaPrefixo.clear();
            return std::string(1, RecusaStatus);
        }
        if (Comeca(cmd, "24") && cmd.size() == 4) {
            // count() comes first because operator[] alone would add an entry for an unknown
            // number. "2497" with the default text gives "!", "URANO 1.00" and 11 blanks.
            std::string t = Cfg.Registros.count(cmd.substr(2)) ? Cfg.Registros[cmd.substr(2)] : std::string();
            t.resize(21, ' ');
            return "!" + t;
        }
        // The captured reading is "16" + two dates + 8 zeros; the printed ones carry a third digit.
        if (Comeca(cmd, "16") && cmd.size() == 22) return "!" + Leitura;
        // A plain run goes v to w with "00", w to y with "04" and y to v with "050"; "04" may
        // repeat in y.
        if (Comeca(cmd, "00")) {
            if (Cfg.Estado != 'v') return "4";
            Cfg.Estado = 'w';
        } else if (Comeca(cmd, "01") || Comeca(cmd, "02") || Comeca(cmd, "030")) {
            if (Cfg.Estado != 'w') return "5";
        } else if (Comeca(cmd, "090") || Comeca(cmd, "100")) {
            if (Cfg.Estado != 'w') return "5";
            Cfg.Estado = 'x';
        } else if (Comeca(cmd, "04")) {
            if (Cfg.Estado != 'w' && Cfg.Estado != 'x' && Cfg.Estado != 'y') return "5";
            Cfg.Estado = 'y';
        } else if (Comeca(cmd, "050")) {
            if (Cfg.Estado != 'y') return "6";
            Cfg.Estado = 'v';
        } else if (Comeca(cmd, "07")) {
            if (Cfg.Estado == 'v') return "?";
            Cfg.Estado = 'v';
        } else if (Comeca(cmd, "41")) {
            Cfg.Estado = 'w';
        } else if (Comeca(cmd, "06") || Comeca(cmd, "44")) {
            Cfg.Estado = '}';
        } else if (Comeca(cmd, "12")) {
            Cfg.Estado = 'v';
        } else if (Comeca(cmd, "111")) {
            Cfg.Estado = 'v';
        }
        return "!";
    }
};

TUranoSim::TUranoSim(TPtyPeer& peer) : TUranoSim(peer, TConfig{}) {}

TUranoSim::TUranoSim(TPtyPeer& peer, TConfig config) : FState(std::make_shared<State>()) {
    FState->Cfg = std::move(config);
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& p, std::string& pendente) {
        auto st = fraco.lock();
        if (!st) return;
        for (;;) {
            // Bytes before a frame start are line noise: dropped.
            const size_t ini = pendente.find("\x1b" "f");
            // A lone ESC at the end may be the first half of a frame start split between two
            // reads, so it is kept.
            if (ini == std::string::npos) {
                if (!pendente.empty() && pendente.back() == '\x1b')
                    pendente.erase(0, pendente.size() - 1);
                else
                    pendente.clear();
                return;
            }
            // For ESC "f23XXXXX" the terminator is found at 4, the command is "23" and nine bytes
            // are removed.
            const size_t fim = pendente.find("XXXXX", ini + 2);
            if (fim == std::string::npos) {
                pendente.erase(0, ini);
                return;
            }
            const std::string cmd = pendente.substr(ini + 2, fim - ini - 2);
            pendente.erase(0, fim + 5);
            std::string r;
            {
                // The lock covers only the state change; the reply is sent after it is released.
                std::lock_guard<std::mutex> g(st->M);
                r = st->Responde(cmd);
            }
            if (!r.empty()) p.Send(r);
        }
    });
}

TUranoSim::~TUranoSim() = default;

// The guard lives to the end of the calling method, so returned copies are made while the lock is
// still held.
#define URANO_LOCK std::lock_guard<std::mutex> g(FState->M)

std::vector<std::string> TUranoSim::Comandos() const {
    URANO_LOCK;
    return FState->Comandos;
}
std::vector<std::string> TUranoSim::ComandosSemConsulta() const {
    URANO_LOCK;
    std::vector<std::string> r;
    for (const std::string& c : FState->Comandos)
        if (c != "23XXXXX" && !(Comeca(c, "24") && c.size() == 9)) r.push_back(c);
    return r;
}
void TUranoSim::LimpaRegistro() {
    URANO_LOCK;
    FState->Comandos.clear();
}
char TUranoSim::Estado() const {
    URANO_LOCK;
    return FState->Cfg.Estado;
}
void TUranoSim::SetEstado(char Estado) {
    URANO_LOCK;
    FState->Cfg.Estado = Estado;
}
void TUranoSim::SetRegistro(const std::string& Numero, const std::string& Texto) {
    URANO_LOCK;
    FState->Cfg.Registros[Numero] = Texto;
}
void TUranoSim::Recusa(const std::string& Prefixo, char Status) {
    URANO_LOCK;
    FState->RecusaPrefixo = Prefixo;
    FState->RecusaStatus = Status;
}
// An empty text plants one silence, since the handler sends nothing for it; the flag tells that
// apart from no plan.
void TUranoSim::ProximaResposta(const std::string& bytes) {
    URANO_LOCK;
    FState->Proxima = bytes;
    FState->TemProxima = true;
}
void TUranoSim::SetMudo(bool mudo) {
    URANO_LOCK;
    FState->Mudo = mudo;
}
void TUranoSim::SetPoucoPapel(bool pouco) {
    URANO_LOCK;
    FState->PoucoPapel = pouco;
}

}  // namespace sim

namespace sim {
void TUranoSim::SetLeitura(const std::string& texto) {
    URANO_LOCK;
    FState->Leitura = texto;
}
}  // namespace sim
