#pragma once
// What a printer on a pseudo-terminal got, for the tests that read its bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sim/PtyPeer.h"
#include "tests/support/TextoImpresso.h"

namespace testsupport {

// The bytes the peer got after the first `vistos`, once nothing more comes for a moment (three
// looks 20 ms apart with nothing left unread in the terminal: on a busy machine the peer may take
// the bytes late); `vistos` moves past them.
inline std::string Recebido(sim::TPtyPeer& peer, size_t& vistos) {
    size_t tamanho = peer.Received().size();
    int parado = 0;
    for (int i = 0; i < 250; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const size_t agora = peer.Received().size();
        parado = agora == tamanho && peer.Unread() == 0 ? parado + 1 : 0;
        if (parado >= 3 && i > 2) break;
        tamanho = agora;
    }
    const std::string r = peer.Received().substr(vistos);
    vistos = peer.Received().size();
    return r;
}

// The same as golden-file text.
inline std::string Impresso(sim::TPtyPeer& peer, size_t& vistos) { return ComoTexto(Recebido(peer, vistos)); }

// Texts in `texto` in this order.
inline ::testing::AssertionResult EmOrdem(const std::string& texto, const std::vector<std::string>& partes) {
    size_t pos = 0;
    for (const std::string& p : partes) {
        const size_t achou = texto.find(p, pos);
        if (achou == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << p << "\" não vem depois da posição " << pos << " em:\n"
                                                 << texto;
        pos = achou + p.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
