/*
 * Asks for one amount of money in a modal window and hands it back to the caller. Pergunta is the
 * entry: it builds the form on the stack, fills in the label and the formatted starting value, and
 * blocks in ShowModal. Enter goes through FormKeyDown to Confirma, which keeps the amount in
 * sValor and raises sOK; Esc ends with sOK false.
 */
#include "pos/uFrmValorFormaPag.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/uDmQuendor.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

// The Qt widgets are owned by the window.
TFrmValorFormaPag::TFrmValorFormaPag(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Valor da Forma de Pagamento");
    SetClientWidth(340);
    SetClientHeight(110);
    auto* caixa = new QVBoxLayout(this);
    LbForma = new QLabel(this);
    EdtValor = new QLineEdit(this);
    EdtValor->setObjectName("EdtValor");
    QFont fonte = EdtValor->font();
    fonte.setPointSize(16);
    EdtValor->setFont(fonte);
    EdtValor->setAlignment(Qt::AlignRight);
    caixa->addWidget(LbForma);
    caixa->addWidget(EdtValor);
    caixa->addWidget(new QLabel(QString::fromUtf8("Enter confirma, Esc cancela"), this));
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) { FormKeyDown(Key); };
    OnShow = [this](QObject*) {
        // Active once shown, so that the keys go to it.
        QTimer::singleShot(0, this, [this] { activateWindow(); });
        EdtValor->setFocus();
        EdtValor->selectAll();
    };
}

TFrmValorFormaPag::~TFrmValorFormaPag() = default;

void TFrmValorFormaPag::FormKeyDown(int& Key) {
    if (Key == Qt::Key_Escape) {
        Key = 0;
        sOK = false;
        SetModalResult(ui::mrCancel);
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        Confirma();
    }
}

void TFrmValorFormaPag::Confirma() {
    double valor = 0;
    // Unreadable text, zero and negative amounts take the same path. The test is written as a
    // negated "greater than", so a NaN is refused too.
    if (!rtl::TryStrToFloat(EdtValor->text().trimmed().toStdString(), valor) || !(valor > 0)) {
        ui::MessageDlg("É necessário informar um valor!", ui::TMsgDlgType::mtWarning, ui::mbOK);
        EdtValor->setFocus();
        EdtValor->selectAll();
        return;
    }
    sValor = valor;
    sOK = true;
    SetModalResult(ui::mrOk);
}

bool TFrmValorFormaPag::Pergunta(const std::string& caption, double& valor) {
    TFrmValorFormaPag frm;
    frm.LbForma->setText(QString::fromStdString(caption));
    // Falls back to "0.00" without the data module or its PAF object, and below also when the
    // configured format is empty.
    const std::string formato = DmQuendor && DmQuendor->PAFECF ? DmQuendor->PAFECF->gFormatoDec : "0.00";
    frm.EdtValor->setText(QString::fromStdString(rtl::FormatFloat(formato.empty() ? "0.00" : formato, valor)));
    frm.ShowModal();
    // sOK starts false, so a window closed in some other way counts as a cancel and leaves the
    // caller's value untouched.
    if (!frm.sOK) return false;
    valor = frm.sValor;
    return true;
}
