/*
 * Gives registration windows a common set of actions with function keys, working on whatever data
 * set DataWork points to. Triggering an action calls the matching Execute method, which changes
 * the data set's state and then passes it to Grava for saving. Editando, true during an edit or
 * insert, guards these steps and also blocks closing. DataWork may be null: the data actions then
 * do nothing and the window closes freely.
 */
#include "pos/uFrmCadPadrao.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "core/uLibrary.h"
#include "platform/db/DBClient.h"
#include "platform/ui/Dialogs.h"

namespace {

// Adding the action to the form makes its key work anywhere in the window, even when no button
// shows it.
QAction* Acao(QWidget* form, const char* nome, const char* texto, const char* dica, Qt::Key tecla) {
    auto* a = new QAction(QString::fromUtf8(texto), form);  // owned by the form
    a->setObjectName(nome);
    a->setShortcut(QKeySequence(tecla));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(QString::fromUtf8(dica));
    a->setStatusTip(QString::fromUtf8(dica));
    a->setProperty("Category", "Botoes");
    form->addAction(a);
    return a;
}

}  // namespace

TFrmCadPadrao::TFrmCadPadrao(QWidget* parent)
    : TFrmPadrao(parent),
      ActIncluir(Acao(this, "ActIncluir", "F2 - &Incluir", "Incluir um novo registro no banco de dados", Qt::Key_F2)),
      ActExcluir(Acao(this, "ActExcluir", "F3 - &Excluir", "Excluir um registro do banco de dados", Qt::Key_F3)),
      ActConfirmar(
          Acao(this, "ActConfirmar", "F4 - &Confirmar", "Confirmar o registro no banco de dados", Qt::Key_F4)),
      ActCancelar(Acao(this, "ActCancelar", "F5 - C&ancelar", "Cancelar o registro no banco de dados", Qt::Key_F5)),
      ActPesquisar(Acao(this, "ActPesquisar", "F6 - &Pesquisar", "Consultar dados no banco de dados", Qt::Key_F6)),
      ActRelatorio(
          Acao(this, "ActRelatorio", "F7 - &Relatorio", "Imprimir relatório dos dados registrados", Qt::Key_F7)),
      ActEncerrar(Acao(this, "ActEncerrar", "F10 - &Encerrar", "Encerrar a tela de cadastro ativa", Qt::Key_F10)) {
    // ActPesquisar and ActRelatorio get no handler in this constructor; they run only what is
    // connected to them elsewhere.
    QObject::connect(ActIncluir, &QAction::triggered, this, [this] { ActIncluirExecute(); });
    QObject::connect(ActExcluir, &QAction::triggered, this, [this] { ActExcluirExecute(); });
    QObject::connect(ActConfirmar, &QAction::triggered, this, [this] { ActConfirmarExecute(); });
    QObject::connect(ActCancelar, &QAction::triggered, this, [this] { ActCancelarExecute(); });
    QObject::connect(ActEncerrar, &QAction::triggered, this, [this] { ActEncerrarExecute(); });
    // Asked on each attempt to close, so F10 and the window's own close button meet the same
    // check.
    OnCloseQuery = [this](QObject* Sender, bool& CanClose) { FormClose(Sender, CanClose); };
    SetKeyPreview(true);
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) { EnterAvanca(Key); };
}

void TFrmCadPadrao::EnterAvanca(int& Key) {
    // The focus may be null; each cast then gives null and the key is left alone.
    QWidget* foco = focusWidget();
    // A memo takes its own line breaks; a grid and a button keep their Enter.
    if (qobject_cast<QLineEdit*>(foco) || qobject_cast<QComboBox*>(foco) || qobject_cast<QAbstractSpinBox*>(foco) ||
        qobject_cast<QCheckBox*>(foco) || qobject_cast<QRadioButton*>(foco))
        EnterComoTab(this, Key);
}

TFrmCadPadrao::~TFrmCadPadrao() = default;

bool TFrmCadPadrao::Editando() const {
    return DataWork && (DataWork->State() == db::TDataSetState::dsEdit ||
                        DataWork->State() == db::TDataSetState::dsInsert);
}

// A client data set saves through the standard save; another kind has no change log to apply.
static void Grava(db::TDataSet* ds) {
    // For a null pointer the cast gives null as well, so nothing is saved.
    if (auto* cds = dynamic_cast<db::TClientDataSet*>(ds)) GravaDataSet(*cds);
}

void TFrmCadPadrao::ActIncluirExecute() {
    // During an edit or insert the key is ignored, so a half-typed record is not disturbed by a
    // new one.
    if (DataWork && !Editando()) DataWork->Append();
}

void TFrmCadPadrao::ActExcluirExecute() {
    if (!DataWork || !MensagemConfirmacao("Confirma a exclusão deste registro?")) return;
    // Delete needs an open set with a row and no edit in progress. The save below runs whether or
    // not a row was deleted.
    if (!Editando() && DataWork->Active() && !DataWork->IsEmpty()) DataWork->Delete();
    Grava(DataWork);
}

void TFrmCadPadrao::ActConfirmarExecute() {
    if (!DataWork) return;
    // The record is posted before the save, so that the change log GravaDataSet works from
    // includes it. With no edit open, only the save runs.
    if (Editando()) DataWork->Post();
    Grava(DataWork);
}

void TFrmCadPadrao::ActCancelarExecute() {
    if (!DataWork || !MensagemConfirmacao("Confirma o cancelamento dos dados informados?")) return;
    // The question comes first; refusing it keeps the edit open with its typed data. Cancel drops
    // only the record being edited, not changes posted before.
    if (Editando()) DataWork->Cancel();
    Grava(DataWork);
}

void TFrmCadPadrao::ActEncerrarExecute() { Close(); }

void TFrmCadPadrao::FormClose(QObject*, bool& CanClose) {
    // CanClose is left as it came when nothing is being edited; otherwise the user must confirm or
    // cancel the record first.
    if (!Editando()) return;
    ui::MessageDlg("É necessário confirmar ou cancelar os dados da OS!!!", ui::TMsgDlgType::mtWarning, ui::mbOK);
    CanClose = false;
}
