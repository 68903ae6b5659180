/*
 * Answers weight requests on a pseudo-terminal as a scale would. The constructor installs a
 * handler on the peer, which scans the incoming bytes and sends State::Resposta for the requests
 * it finds. Handler and public methods share one State under its mutex, so weight and condition
 * can change while requests arrive.
 */
#include "sim/BalancaSim.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace sim {

struct TBalancaSim::State {
    std::mutex m;
    Protocolo protocolo = kToledo;
    Situacao situacao = kPesando;
    long gramas = 0;
    int pedidos = 0;

    // The caller holds m already; locking it again here would deadlock.
    std::string Resposta() const {
        std::string corpo;
        switch (situacao) {
            case kMuda: return {};
            case kInstavel: corpo = "IIIII"; break;
            case kNegativo: corpo = "NNNNN"; break;
            case kSobrecarga: corpo = "SSSSS"; break;
            case kPesando: {
                char buf[16];
                // The remainders keep the field width fixed: 123456 g gives "23456" or "23.456".
                if (protocolo == kToledo)
                    std::snprintf(buf, sizeof buf, "%05ld", gramas % 100000);
                else
                    std::snprintf(buf, sizeof buf, "%02ld.%03ld", (gramas / 1000) % 100, gramas % 1000);
                corpo = buf;
                break;
            }
        }
        return "\x02" + corpo + "\x03";
    }
};

TBalancaSim::TBalancaSim(TPtyPeer& peer, Protocolo protocolo) : FState(std::make_shared<State>()) {
    FState->protocolo = protocolo;
    // Held weakly, so the handler left in the peer does nothing once the scale is gone.
    std::weak_ptr<State> fraco = FState;
    peer.SetHandler([fraco](TPtyPeer& pp, std::string& pendente) {
        auto s = fraco.lock();
        if (!s) return;
        std::lock_guard<std::mutex> g(s->m);
        for (char c : pendente) {
            if (c != '\x05') continue;
            // Counted before the reply is built, so a silent scale counts its requests too.
            ++s->pedidos;
            const std::string r = s->Resposta();
            if (!r.empty()) pp.Send(r);
        }
        pendente.clear();
    });
}

TBalancaSim::~TBalancaSim() = default;

void TBalancaSim::SetPeso(double kg) {
    std::lock_guard<std::mutex> g(FState->m);
    // Rounded to the nearest gram: 0.9996 kg becomes 1000.
    FState->gramas = std::lround(kg * 1000.0);
    FState->situacao = kPesando;
}

void TBalancaSim::SetSituacao(Situacao s) {
    std::lock_guard<std::mutex> g(FState->m);
    FState->situacao = s;
}

int TBalancaSim::Pedidos() const {
    std::lock_guard<std::mutex> g(FState->m);
    return FState->pedidos;
}

std::string TBalancaSim::Resposta() const {
    std::lock_guard<std::mutex> g(FState->m);
    return FState->Resposta();
}

}  // namespace sim
