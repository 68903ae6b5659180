#pragma once
// The sale screen as the sale tests drive it.
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <memory>

#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"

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

// Each code typed into the screen and its item sold before the next (`depois` runs after each).
inline void VendeCodigos(TFrmEmiCupom& tela, std::initializer_list<const char*> codigos,
                         const std::function<void(const char*)>& depois = {}) {
    for (const char* codigo : codigos) {
        tela.EnfileiraCodigo(codigo, false);
        tela.TimerItensTimer();
        tela.TimerItens->stop();
        if (depois) depois(codigo);
    }
}

// The sale closed at the screen, paid with `valor` in the first means of payment.
inline void FechaPagando(TFrmEmiCupom& tela, double valor) {
    tela.MostraFechamento = [valor](TFrmFecharCupom& f) {
        f.FormShow(nullptr);
        f.PerguntaValor = [valor](const std::string&, double& v) {
            v = valor;
            return true;
        };
        f.IncluiForma(0);
        return f.sOK;
    };
    tela.ActFechamentoCupomExecute();
}

}  // namespace testsupport
