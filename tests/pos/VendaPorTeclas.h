#pragma once
// The sale screen driven through its keys: a VidaLink order brought in with Ctrl+Alt+V and a
// sale closed with F4, paid in cash on the payment window with F1.
#include <QApplication>
#include <QKeyEvent>
#include <string>

#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uFrmPequenas.h"
#include "sim/VidaLinkSim.h"
#include "tests/pos/JanelaModal.h"

namespace postest {

inline void Tecla(QWidget* alvo, int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, tecla, mods);
    QApplication::sendEvent(alvo, &e);
}

// Ctrl+Alt+V with the authorisation typed, looked up and confirmed on its window.
inline void AutorizaVidaLink(TFrmEmiCupom& tela, const std::string& autorizacao) {
    QuandoAbrir<TFrmAutorizaVidaLink>([autorizacao](TFrmAutorizaVidaLink& j) {
        j.EdtAutorizacao->setText(QString::fromStdString(autorizacao));
        j.ActConsultarExecute();
        j.ActConfirmarExecute();
        if (j.isVisible()) j.ActCancelarExecute();
    });
    Tecla(tela.EdtProduto, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
}

// F4, then on the payment window F1 with `total` in cash (and F10 when that does not end it).
inline void FechaEmDinheiro(TFrmEmiCupom& tela, double total) {
    tela.MostraFechamento = [total](TFrmFecharCupom& f) {
        f.FormShow(nullptr);
        f.PerguntaValor = [total](const std::string&, double& v) {
            v = total;
            return true;
        };
        Tecla(&f, Qt::Key_F1);
        if (!f.sOK) Tecla(&f, Qt::Key_F10);
        return f.sOK;
    };
    Tecla(tela.EdtProduto, Qt::Key_F4);
}

// The programme's two authorisations of the tests (three and one bottles of water, for JOAO and
// MARIA) and the voucher it hands back on a confirmation.
inline void AutorizacoesDeTeste(sim::TVidaLinkSim& programa) {
    programa.Autoriza("000000000777", {"JOAO", {{"7894900011517", 3, 250, 50, 20, 0}}});
    programa.Autoriza("000000000778", {"MARIA", {{"7894900011517", 1, 250, 50, 20, 0}}});
    programa.SetComprovante({"COMPROVANTE DO CONVENIO", "CONVENIADO JOAO"});
}

// Whether the programme was asked to confirm the sale of that authorisation (its function 13).
inline bool PediuConfirmacaoVidaLink(const sim::TVidaLinkSim& programa, const std::string& autorizacao) {
    for (const std::string& pedido : programa.Pedidos())
        if (pedido.size() > 6 && pedido.substr(4, 2) == "13" && pedido.find(autorizacao) != std::string::npos)
            return true;
    return false;
}

}  // namespace postest
