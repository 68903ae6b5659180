/*
 * Asks for one number and hands it back as either a surcharge or a discount, in money or as a
 * percentage. Both button handlers clear the public results first. Confirming then fills one of
 * the two amounts and sets the modal result, so a caller reads the fields once the window has
 * closed. The same check of the text runs when the focus leaves the edit and again on confirming.
 */
#include "pos/uFrmRegistraDescAcres.h"

#include <algorithm>

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uMenuFiscalDialogo.h"

namespace {

// Focus leaving the value edit (not to a message about it).
class SaidaDoValor : public QObject {
public:
    // The window is also the QObject parent, so Qt deletes the filter together with it and frm
    // needs no release here.
    explicit SaidaDoValor(TFrmRegistraDescAcres* f) : QObject(f), frm(f) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // A message box or another window taking over, or a popup such as the edit's context menu,
        // also sends FocusOut. Without these two exclusions the message shown by the check could
        // set off the check again.
        if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason &&
            static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason)
            frm->EdtValorExit();
        // The event is passed on, so the edit still does its own handling of the lost focus.
        return QObject::eventFilter(o, e);
    }
    TFrmRegistraDescAcres* frm;
};

}  // namespace

// The Qt widgets are owned by the window.
TFrmRegistraDescAcres::TFrmRegistraDescAcres(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Desconto/Acrescimo");
    SetClientWidth(360);
    SetClientHeight(220);
    auto* caixa = new QVBoxLayout(this);
    auto* aplicar = new QGroupBox("Aplicar", this);
    auto* la = new QHBoxLayout(aplicar);
    // Radio buttons exclude each other among siblings of one parent. Each pair therefore has its
    // own group box, and choosing Desconto leaves Real or Percentual as it was.
    RbAcrescimo = new QRadioButton("Acrescimo", aplicar);
    RbDesconto = new QRadioButton("Desconto", aplicar);
    RbDesconto->setChecked(true);
    la->addWidget(RbAcrescimo);
    la->addWidget(RbDesconto);
    auto* tipo = new QGroupBox("Tipo", this);
    auto* lt = new QHBoxLayout(tipo);
    RbReal = new QRadioButton("Real", tipo);
    RbPercentual = new QRadioButton("Percentual", tipo);
    RbReal->setChecked(true);
    lt->addWidget(RbReal);
    lt->addWidget(RbPercentual);
    GbValor = new QGroupBox(" Valor ", this);
    auto* lv = new QHBoxLayout(GbValor);
    EdtValor = new QLineEdit("0,00", GbValor);
    EdtValor->setObjectName("EdtValor");
    lv->addWidget(EdtValor);
    auto* botoes = new QHBoxLayout;
    auto* confirmar = new QPushButton("Confirmar", this);
    auto* cancelar = new QPushButton("Cancelar", this);
    for (QPushButton* b : {confirmar, cancelar}) {
        b->setAutoDefault(true);  // Enter on a focused button presses it
        botoes->addWidget(b);
    }
    caixa->addWidget(aplicar);
    caixa->addWidget(tipo);
    caixa->addWidget(GbValor);
    caixa->addLayout(botoes);
    // As tall as its boxes need with the font in use, the value box not squeezed.
    SetClientHeight(std::max(ClientHeight(), caixa->totalMinimumSize().height()));
    // toggled fires in both directions, so this one connection also restores the title when Real
    // is chosen again.
    QObject::connect(RbPercentual, &QRadioButton::toggled,
                     [this](bool on) { GbValor->setTitle(on ? " Percentual " : " Valor "); });
    QObject::connect(confirmar, &QPushButton::clicked, [this] { BtnConfirmarClick(); });
    QObject::connect(cancelar, &QPushButton::clicked, [this] { BtnCancelarClick(); });
    // Leaving the value checks it; Enter in it confirms the window (which checks it too).
    EdtValor->installEventFilter(new SaidaDoValor(this));
    QObject::connect(EdtValor, &QLineEdit::returnPressed, [this] { BtnConfirmarClick(); });
    OnShow = [this](QObject*) {
        // Active once shown, so that the keys go to it.
        QTimer::singleShot(0, this, [this] { activateWindow(); });
        EdtValor->setFocus();
        EdtValor->selectAll();
    };
    AdicionaMenuFiscalDialogo(this);
}

TFrmRegistraDescAcres::~TFrmRegistraDescAcres() = default;

// Confirming relies on the result to stop. The focus filter ignores it and needs just the message
// and the return to the edit.
bool TFrmRegistraDescAcres::EdtValorExit() {
    double valor = 0;
    if (!rtl::TryStrToFloat(EdtValor->text().trimmed().toStdString(), valor)) {
        ui::ShowMessage("Valor inválido!");
        EdtValor->setFocus();
        return false;
    }
    // Zero passes, so the initial text can be confirmed unchanged.
    if (valor < 0) {
        ui::ShowMessage("O valor não pode ser negativo!");
        EdtValor->setFocus();
        return false;
    }
    return true;
}

void TFrmRegistraDescAcres::BtnConfirmarClick() {
    // Cleared before the check, so a refused text leaves nothing from an earlier confirmation. No
    // modal result is set in that case and the window stays open.
    xValDesc = 0;
    xValAcres = 0;
    xPercentual = false;
    Confirmado = false;
    if (!EdtValorExit()) return;
    // The same trimmed text has just been converted by the check, so this conversion does not meet
    // an invalid number.
    const double valor = rtl::StrToFloat(EdtValor->text().trimmed().toStdString());
    xPercentual = RbPercentual->isChecked();
    // The amount is stored as typed, without applying the percentage: 5 with Desconto and
    // Percentual gives xValDesc 5, xValAcres 0 and xPercentual true.
    if (RbAcrescimo->isChecked())
        xValAcres = valor;
    else
        xValDesc = valor;
    Confirmado = true;
    SetModalResult(ui::mrOk);
}

void TFrmRegistraDescAcres::BtnCancelarClick() {
    xValDesc = 0;
    xValAcres = 0;
    xPercentual = false;
    Confirmado = false;
    SetModalResult(ui::mrCancel);
}
