#pragma once
// The sale screen as the sale tests drive it.
#include <QTimer>
#include <memory>

#include "pos/uFrmEmiCupom.h"

namespace testsupport {

// A new sale screen with no pause between items and the buyer's window taken as answered; with a
// `supervisor`, each release it asks for is given by that user. Shown (its opening's checks run),
// its timer stopped.
inline std::unique_ptr<TFrmEmiCupom> NovaTelaDeVenda(int supervisor = 0) {
    auto tela = std::make_unique<TFrmEmiCupom>();
    tela->PausaEntreItens = 0;
    tela->IdentificacaoCliente = [] { return true; };
    if (supervisor)
        tela->Liberacao = [supervisor](int& id) {
            id = supervisor;
            return true;
        };
    tela->FormShow(nullptr);
    tela->TimerItens->stop();
    return tela;
}

}  // namespace testsupport
