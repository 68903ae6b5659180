#pragma once
// A simulated printer's reply sent whole or in pieces of `Pedaco` bytes `IntervaloMs` apart, the
// first after `AtrasoMs`.
#include <cstddef>
#include <string>

#include "sim/PtyPeer.h"

namespace sim {

inline void EnviaResposta(TPtyPeer& Peer, const std::string& Resposta, size_t Pedaco, int IntervaloMs,
                          int AtrasoMs = 0) {
    if (Pedaco == 0) {
        Peer.Send(Resposta, AtrasoMs);
        return;
    }
    for (size_t i = 0; i < Resposta.size(); i += Pedaco)
        Peer.Send(Resposta.substr(i, Pedaco), i == 0 ? AtrasoMs : IntervaloMs);
}

}  // namespace sim
