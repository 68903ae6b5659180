/*
 * Builds a modal form with four amount fields and turns their texts into the four public results.
 * Showing the window zeroes results and fields, so a reused window starts afresh. Keys and buttons
 * lead to Confirma, which checks the whole form before storing anything, or to Cancela, which
 * zeroes the results again. The caller reads the results after the modal loop has ended.
 */
#include "pos/uFrmFechaCaixa.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/uLibrary.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uMenuFiscalDialogo.h"

// The Qt widgets are owned by the window.
TFrmFechaCaixa::TFrmFechaCaixa(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Fechamento de Caixa");
    SetClientWidth(360);
    SetClientHeight(190);
    auto* grade = new QFormLayout(this);
    // Makes one right-aligned field with its caption and adds it as the next row, so the order of
    // the calls below is the order on the screen.
    const auto campo = [this, grade](const char* nome, const char* rotulo) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setAlignment(Qt::AlignRight);
        grade->addRow(rotulo, e);
        return e;
    };
    EdtDinheiro = campo("EdtDinheiro", "VALOR EM DINHEIRO");
    EdtCartao = campo("EdtCartao", "VALOR EM CARTAO");
    EdtCheque = campo("EdtCheque", "VALOR EM CHEQUE");
    EdtOutros = campo("EdtOutros", "OUTROS VALORES");
    auto* confirma = new QPushButton("Confirmar", this);
    auto* cancela = new QPushButton("Cancelar", this);
    // Qt makes a dialog's push buttons auto-default, and Enter could then press one instead of
    // moving through the fields.
    confirma->setAutoDefault(false);
    cancela->setAutoDefault(false);
    grade->addRow(confirma, cancela);
    connect(confirma, &QPushButton::clicked, this, [this] { Confirma(); });
    connect(cancela, &QPushButton::clicked, this, [this] { Cancela(); });
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) { FormKeyDown(Key); };
    OnShow = [this](QObject*) {
        sDinheiro = sCartao = sCheque = sOutros = 0;
        for (QLineEdit* e : {EdtDinheiro, EdtCartao, EdtCheque, EdtOutros})
            e->setText(QString::fromStdString(rtl::FormatFloat("0.00", 0)));
        // Delayed until the event loop runs again, when the window is already on the screen.
        QTimer::singleShot(0, this, [this] { activateWindow(); });
        EdtDinheiro->setFocus();
        EdtDinheiro->selectAll();
    };
    AdicionaMenuFiscalDialogo(this);
}

TFrmFechaCaixa::~TFrmFechaCaixa() = default;

// Setting Key to 0 marks it as handled. Enter confirms just from EdtOutros; other keys, and Enter
// elsewhere, go to EnterComoTab.
void TFrmFechaCaixa::FormKeyDown(int& Key) {
    if (Key == Qt::Key_Escape) {
        Key = 0;
        Cancela();
    } else if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && focusWidget() == EdtOutros) {
        Key = 0;
        Confirma();
    } else {
        EnterComoTab(this, Key);
    }
}

void TFrmFechaCaixa::Confirma() {
    // Values are gathered here first, so that an error in the third field does not leave the first
    // two results changed.
    double valores[4] = {0, 0, 0, 0};
    QLineEdit* campos[4] = {EdtDinheiro, EdtCartao, EdtCheque, EdtOutros};
    for (int i = 0; i < 4; ++i) {
        const std::string texto = rtl::Trim(campos[i]->text().toStdString());
        if (texto.empty()) continue;  // an empty field counts as nothing
        if (!rtl::TryStrToFloat(texto, valores[i]) || valores[i] < 0) {
            ui::MessageDlg("Valor inválido!", ui::TMsgDlgType::mtWarning, ui::mbOK);
            campos[i]->setFocus();
            campos[i]->selectAll();
            return;
        }
    }
    // Reached when the four texts were empty or valid, in the same order as campos.
    sDinheiro = valores[0];
    sCartao = valores[1];
    sCheque = valores[2];
    sOutros = valores[3];
    SetModalResult(ui::mrOk);
}

void TFrmFechaCaixa::Cancela() {
    sDinheiro = sCartao = sCheque = sOutros = 0;
    SetModalResult(ui::mrCancel);
}
