/*
 * Asks for one amount of a cash movement and leaves it in sValor. Buttons and keys lead to the
 * same two methods, which set the modal result that ends the dialog. Each showing starts again
 * from zero.
 */
#include "pos/uFrmValSupSangria.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uMenuFiscalDialogo.h"

// The Qt widgets are owned by the window.
TFrmValSupSangria::TFrmValSupSangria(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Movimento Caixa");
    SetClientWidth(320);
    SetClientHeight(100);
    auto* grade = new QFormLayout(this);
    EdtValor = new QLineEdit(this);
    EdtValor->setObjectName("EdtValor");
    EdtValor->setAlignment(Qt::AlignRight);
    grade->addRow("Valor Movimento", EdtValor);
    auto* confirma = new QPushButton("Confirmar", this);
    auto* cancela = new QPushButton("Cancelar", this);
    grade->addRow(confirma, cancela);
    connect(confirma, &QPushButton::clicked, this, [this] { Confirma(); });
    connect(cancela, &QPushButton::clicked, this, [this] { Cancela(); });
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) { FormKeyDown(Key); };
    OnShow = [this](QObject*) {
        // Reset on each show, so a reused window does not bring back the previous amount.
        sValor = 0;
        EdtValor->setText(QString::fromStdString(rtl::FormatFloat("0.00", 0)));
        QTimer::singleShot(0, this, [this] { activateWindow(); });
        EdtValor->setFocus();
        EdtValor->selectAll();
    };
    AdicionaMenuFiscalDialogo(this);
}

TFrmValSupSangria::~TFrmValSupSangria() = default;

void TFrmValSupSangria::FormKeyDown(int& Key) {
    if (Key == Qt::Key_Escape) {
        // Key is a reference; zeroing it marks the key as handled before the dialog acts on it.
        Key = 0;
        Cancela();
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        Confirma();
    }
}

void TFrmValSupSangria::Confirma() {
    double valor = 0;
    // The conversion goes to a local variable, so a refused text leaves sValor unchanged.
    if (!rtl::TryStrToFloat(rtl::Trim(EdtValor->text().toStdString()), valor)) {
        ui::MessageDlg("Valor inválido!", ui::TMsgDlgType::mtWarning, ui::mbOK);
        EdtValor->setFocus();
        EdtValor->selectAll();
        return;
    }
    sValor = valor;
    SetModalResult(ui::mrOk);
}

void TFrmValSupSangria::Cancela() {
    // A confirmed zero leaves the same value, so the modal result is what tells the two cases
    // apart.
    sValor = 0;
    SetModalResult(ui::mrCancel);
}
