/*
 * Opens a till by filling one new row of CdsCaixa, which stays in insert state for as long as the
 * window is asking. FormShow appends the row and sets what is already known; Confirma adds
 * employee and opening value, posts and saves; Cancela drops it. Both end by setting the modal
 * result, and sValor carries the amount to the caller. DmQuendor, its PAFECF and DmClientes must
 * exist before the window is shown.
 */
#include "pos/uFrmAbreCaixa.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "core/uDMClientes.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uMenuFiscalDialogo.h"

namespace {
void Aviso(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtWarning, ui::mbOK); }
}  // namespace

// The Qt widgets are owned by the window.
TFrmAbreCaixa::TFrmAbreCaixa(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Abre caixa");
    SetClientWidth(380);
    SetClientHeight(150);
    auto* grade = new QFormLayout(this);
    CbFuncionario = new QComboBox(this);
    CbFuncionario->setObjectName("CbFuncionario");
    EdtValor = new QLineEdit(this);
    EdtValor->setObjectName("EdtValor");
    EdtValor->setAlignment(Qt::AlignRight);
    grade->addRow(QString::fromUtf8("Funcionário"), CbFuncionario);
    grade->addRow("Valor de Abertura", EdtValor);
    auto* confirma = new QPushButton("Confirmar", this);
    auto* cancela = new QPushButton("Cancelar", this);
    // Neither button may claim Enter as a dialog's default, because FormKeyDown decides what Enter
    // does.
    confirma->setAutoDefault(false);
    cancela->setAutoDefault(false);
    grade->addRow(confirma, cancela);
    connect(confirma, &QPushButton::clicked, this, [this] { Confirma(); });
    connect(cancela, &QPushButton::clicked, this, [this] { Cancela(); });
    OnShow = [this](QObject*) { FormShow(); };
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) { FormKeyDown(Key); };
    // Closed any other way than Confirm: the row is not kept.
    OnClose = [](QObject*) {
        db::TClientDataSet& cx = DmQuendor->CdsCaixa;
        // After Confirma or Cancela the row is no longer in insert state, so this does nothing
        // then.
        if (cx.State() == db::TDataSetState::dsInsert) cx.Cancel();
    };
    AdicionaMenuFiscalDialogo(this);
}

TFrmAbreCaixa::~TFrmAbreCaixa() = default;

// Runs at each showing and starts afresh: value zero, employees reloaded, a new row appended.
void TFrmAbreCaixa::FormShow() {
    sValor = 0;
    CbFuncionario->clear();
    db::TClientDataSet& f = DmClientes->CdsFuncionarios;
    if (f.Active())
        for (f.First(); !f.Eof(); f.Next())
            CbFuncionario->addItem(QString::fromStdString(f.FieldByName("NOME").AsString()),
                                   f.FieldByName("ID").AsInteger());
    // No employee is preselected, which makes the operator choose one before Confirma goes on.
    CbFuncionario->setCurrentIndex(-1);
    paf::TFuncoesPAF& p = *DmQuendor->PAFECF;
    db::TClientDataSet& cx = DmQuendor->CdsCaixa;
    cx.Append();
    cx.FieldByName("CAIXA").SetAsString(p.gCaixa);
    cx.FieldByName("NUMSERIEFAB").SetAsString(p.gSerial);
    cx.FieldByName("IDOPERADOR").SetAsInteger(p.gIDOperador);
    EdtValor->setText(QString::fromStdString(rtl::FormatFloat("0.00", 0)));
    // The zero timer defers activation until control is back in the event loop, after the show
    // handling has finished.
    QTimer::singleShot(0, this, [this] { activateWindow(); });
    CbFuncionario->setFocus();
}

void TFrmAbreCaixa::FormKeyDown(int& Key) {
    if (Key == Qt::Key_Escape) {
        Key = 0;
        Cancela();
    } else if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && focusWidget() == EdtValor) {
        Key = 0;
        Confirma();
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        // Enter moves to the next field.
        int k = 13;
        // EnterComoTab reports through k whether it used the key; only a k of 0 swallows the key
        // here too.
        EnterComoTab(this, k);
        if (k == 0) Key = 0;
    }
}

// A failed check returns with the window open and the row still in insert state, so the operator
// can correct the entry and confirm again. Zero is accepted as an opening value; only negative
// numbers and text that does not parse are refused.
void TFrmAbreCaixa::Confirma() {
    if (CbFuncionario->currentIndex() < 0) {
        Aviso("É necessário selefionar o funcinário!!!");
        CbFuncionario->setFocus();
        return;
    }
    // A text that is not a number, or a negative value, is not an opening value.
    double valor = 0;
    if (!rtl::TryStrToFloat(rtl::Trim(EdtValor->text().toStdString()), valor) || valor < 0) {
        Aviso("Valor de abertura inválido!");
        EdtValor->setFocus();
        EdtValor->selectAll();
        return;
    }
    db::TClientDataSet& cx = DmQuendor->CdsCaixa;
    cx.FieldByName("IDFUNC").SetAsInteger(CbFuncionario->currentData().toInt());
    cx.FieldByName("VALOR_ABERTURA").SetAsFloat(valor);
    cx.Post();
    // Post only places the row in the client data set; GravaDataSet does the saving. When that
    // fails, the pending row is thrown away and sValor keeps the 0 set by FormShow.
    if (!GravaDataSet(cx)) {
        // Not saved: no till was opened.
        cx.CancelUpdates();
        SetModalResult(ui::mrCancel);
        return;
    }
    // Read back from the field, so the caller gets the value as the data set holds it.
    sValor = cx.FieldByName("VALOR_ABERTURA").AsFloat();
    SetModalResult(ui::mrOk);
}

void TFrmAbreCaixa::Cancela() {
    db::TClientDataSet& cx = DmQuendor->CdsCaixa;
    // Cancel is called only on a row still being inserted, so a repeated Cancela has no row to
    // drop.
    if (cx.State() == db::TDataSetState::dsInsert) cx.Cancel();
    GravaDataSet(cx);
    sValor = 0;
    SetModalResult(ui::mrCancel);
}
