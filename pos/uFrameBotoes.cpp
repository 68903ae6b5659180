/*
 * Builds a row or column of buttons that trigger the form's own actions, so a click and a shortcut
 * key follow the same path. Each button copies its action's text and tool tip. After an action
 * runs, and whenever the frame is shown, Atualiza recomputes the usable buttons from the form's
 * DataWork.
 */
#include "pos/uFrameBotoes.h"

#include <QAction>
#include <QBoxLayout>
#include <QPushButton>

#include "core/uLibrary.h"
#include "pos/uFrmCadPadrao.h"

TFrameBotao::TFrameBotao(TFrmCadPadrao& form, Qt::Orientation orientacao) : QFrame(&form), FForm(form) {
    setObjectName(orientacao == Qt::Horizontal ? "FrameBotaoHorizontal" : "FrameBotaoVertical");
    auto* caixa = new QBoxLayout(orientacao == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                                 this);
    caixa->setContentsMargins(0, 0, 0, 0);
    const auto botao = [&](const char* nome, QAction* acao) {
        auto* b = new QPushButton(acao->text(), this);
        b->setObjectName(nome);
        b->setToolTip(acao->toolTip());
        // Tab reaches the button but a mouse click does not move the focus to it, so the edit in
        // use keeps it.
        b->setFocusPolicy(Qt::TabFocus);
        caixa->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, acao, &QAction::trigger);
        // Connected after the template's own handler: the state that handler left behind.
        QObject::connect(acao, &QAction::triggered, this, [this] { Atualiza(); });
        return b;
    };
    BtnIncluir = botao("BtnIncluir", form.ActIncluir);
    BtnExcluir = botao("BtnExcluir", form.ActExcluir);
    BtnConfirmar = botao("BtnConfirmar", form.ActConfirmar);
    BtnCancelar = botao("BtnCancelar", form.ActCancelar);
    BtnPesquisar = botao("BtnPesquisar", form.ActPesquisar);
    BtnRelatorio = botao("BtnRelatorio", form.ActRelatorio);
    BtnEncerrar = botao("BtnEncerrar", form.ActEncerrar);
    caixa->addStretch(1);
}

// DataWork is read at each call, so a data set assigned after construction is respected.
void TFrameBotao::Atualiza() { HabilitaBotoesFrame(this, FForm.DataWork); }

void TFrameBotao::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    Atualiza();
}
