#pragma once
// A scale on a pseudo-terminal: each ENQ (05h) is answered with the weight
// on the pan in the model's own reply, STX + weight + ETX:
//   Toledo:   five digits in grams        ("01250" for 1.250 kg)
//   Filizola: six characters, kg with "." ("01.250" for 1.250 kg)
// An unstable pan answers "IIIII", a negative one "NNNNN", an overload
// "SSSSS". A silent scale takes the request and answers nothing.
//
//   sim::TPtyPeer peer;
//   sim::TBalancaSim balanca(peer, sim::TBalancaSim::kToledo);
//   balanca.SetPeso(1.25);
#include <memory>
#include <string>

#include "sim/PtyPeer.h"

namespace sim {

class TBalancaSim {
public:
    enum Protocolo { kFilizola, kToledo };
    enum Situacao { kPesando, kInstavel, kNegativo, kSobrecarga, kMuda };

    TBalancaSim(TPtyPeer& peer, Protocolo protocolo);
    ~TBalancaSim();
    TBalancaSim(const TBalancaSim&) = delete;
    TBalancaSim& operator=(const TBalancaSim&) = delete;

    void SetPeso(double kg);  // also sets kPesando
    void SetSituacao(Situacao s);
    int Pedidos() const;  // ENQ bytes received so far
    // The reply to one request in the current state (empty when silent).
    std::string Resposta() const;

private:
    struct State;
    std::shared_ptr<State> FState;
};

}  // namespace sim
