/*
 * Runs the login window and sets up the user and password boxes that the release window also uses.
 * FormShow fills the company box and resets sOK and sContador, so a new showing starts with a
 * fresh count. BtnConfirmarClick checks the login, asks for a new password through
 * TrocaSenhaInicial when the result calls for it, and on success sets IdEmpresa, IdPerfilUsuario
 * and TipoUsuario before closing. The caller reads the outcome from sOK.
 */
#include "pos/uFrmLoginUsuario.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/uDMClientes.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "platform/ui/Dialogs.h"

void ConfiguraCaixaSenha(QLineEdit* edit) {
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet("lineedit-password-character: 35;");  // "#"
    edit->setMaxLength(20);
}

void ConfiguraCaixaUsuario(QLineEdit* edit) {
    edit->setMaxLength(20);
    // textEdited comes from the user's typing and not from setText, so the setText inside does not
    // call this handler again. setText also sends the cursor to the end, which is why the position
    // is put back: an "x" typed between "A" and "B" leaves the cursor at 2, not at 3.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
        const int pos = edit->cursorPosition();
        edit->setText(t.toUpper());
        edit->setCursorPosition(pos);
    });
}

namespace {

void Aviso(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtWarning, ui::mbOK); }

}  // namespace

// The Qt widgets are owned by the window.
TFrmLoginUsuario::TFrmLoginUsuario(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Login");
    SetClientWidth(420);
    SetClientHeight(351);
    auto* raiz = new QVBoxLayout(this);
    auto* titulo = new QLabel(QString::fromUtf8("Identificação do Usuário"), this);
    QFont f = titulo->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    titulo->setFont(f);
    raiz->addWidget(titulo);
    GroupBox1 = new QGroupBox(QString::fromUtf8("Dados de acesso"), this);
    GroupBox1->setFixedHeight(116);
    auto* grade = new QGridLayout(GroupBox1);
    LbEmpresa = new QLabel("Empresa", GroupBox1);
    CbxEmpresa = new QComboBox(GroupBox1);
    CbxEmpresa->setObjectName("CbxEmpresa");
    grade->addWidget(LbEmpresa, 0, 0);
    grade->addWidget(CbxEmpresa, 0, 1);
    grade->addWidget(new QLabel(QString::fromUtf8("Usuário"), GroupBox1), 1, 0);
    EdtUsuario = new QLineEdit(GroupBox1);
    EdtUsuario->setObjectName("EdtUsuario");
    ConfiguraCaixaUsuario(EdtUsuario);
    grade->addWidget(EdtUsuario, 1, 1);
    grade->addWidget(new QLabel("Senha", GroupBox1), 2, 0);
    EdtSenha = new QLineEdit(GroupBox1);
    EdtSenha->setObjectName("EdtSenha");
    ConfiguraCaixaSenha(EdtSenha);
    grade->addWidget(EdtSenha, 2, 1);
    raiz->addWidget(GroupBox1);
    raiz->addStretch(1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    BtnConfirmar = new QPushButton("Confirmar", this);
    BtnConfirmar->setObjectName("BtnConfirmar");
    BtnCancelar = new QPushButton("Cancelar", this);
    BtnCancelar->setObjectName("BtnCancelar");
    for (QPushButton* b : {BtnConfirmar, BtnCancelar}) {
        b->setAutoDefault(true);  // Enter on a focused button presses it
        botoes->addWidget(b);
    }
    raiz->addLayout(botoes);

    QObject::connect(BtnConfirmar, &QPushButton::clicked, this, [this] { BtnConfirmarClick(); });
    QObject::connect(BtnCancelar, &QPushButton::clicked, this, [this] { BtnCancelarClick(); });
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) {
        if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
        // A focused button presses itself on Enter, so the key is left to it; handling it here as
        // well would act twice.
        if (qobject_cast<QPushButton*>(focusWidget())) return;
        // Enter in the password, the last box, logs in at once.
        if (focusWidget() == EdtSenha && !EdtSenha->text().isEmpty()) {
            Key = 0;
            BtnConfirmarClick();
            return;
        }
        // EnterComoTab gets 13, the carriage return code, because Qt's own Enter constants have
        // other values. A k of 0 afterwards means the key was used, and that is passed on through
        // Key.
        int k = 13;
        EnterComoTab(this, k);
        if (k == 0) Key = 0;
    };
    OnShow = [this](QObject* Sender) { FormShow(Sender); };
}

TFrmLoginUsuario::~TFrmLoginUsuario() = default;

void TFrmLoginUsuario::FormShow(QObject*) {
    // The box is emptied first, or a second showing would list the companies twice.
    CbxEmpresa->clear();
    int atual = -1;
    if (DmQuendor) {
        const int idAtual = IdEmpresa;
        DmQuendor->Dados_Empresa();
        db::TClientDataSet& e = DmQuendor->CdsEmpresa;
        for (e.First(); !e.Eof(); e.Next()) {
            const int id = e.FieldByName("ID").AsInteger();
            CbxEmpresa->addItem(QString::fromStdString(e.FieldByName("RAZAO_SOCIAL").AsString()), id);
            // The index is that of the item just added. With the IDs 3, 5 and 8 and a current
            // company of 5, atual becomes 1.
            if (id == idAtual) atual = CbxEmpresa->count() - 1;
        }
        e.First();
    }
    CbxEmpresa->setCurrentIndex(atual >= 0 ? atual : 0);
    LbEmpresa->setVisible(sSelEmpresa);
    CbxEmpresa->setVisible(sSelEmpresa);
    // Without the company row the group box is 34 pixels lower and the window 37.
    GroupBox1->setFixedHeight(sSelEmpresa ? 116 : 82);
    SetClientHeight(sSelEmpresa ? 351 : 314);
    if (!sSelEmpresa) IdEmpresa = 1;
    sOK = false;
    sContador = 0;
    EdtUsuario->setFocus();
}

void TFrmLoginUsuario::VoltaAoUsuario() {
    // The password must be typed again, while the user name stays selected so that typing replaces
    // it.
    EdtSenha->clear();
    EdtUsuario->selectAll();
    EdtUsuario->setFocus();
}

// Cancelling either question, two different entries or a refusal by AlteraSenha all return false,
// and BtnConfirmarClick then treats the login as a failed attempt.
bool TFrmLoginUsuario::TrocaSenhaInicial() {
    ui::MessageDlg("Este é o primeiro acesso com a senha inicial. Informe uma nova senha!",
                   ui::TMsgDlgType::mtInformation, ui::mbOK);
    std::string nova, confirma;
    if (!ui::Dialogs().InputQuery("Nova senha", "Nova senha:", nova, true)) return false;
    if (!ui::Dialogs().InputQuery("Nova senha", "Confirme a nova senha:", confirma, true)) return false;
    if (nova != confirma) {
        Aviso("As senhas informadas não conferem. Verifique!!!");
        return false;
    }
    std::string mensagem;
    if (!DmClientes->AlteraSenha(nova, mensagem)) {
        if (!mensagem.empty()) Aviso(mensagem);
        return false;
    }
    return true;
}

void TFrmLoginUsuario::BtnConfirmarClick() {
    // Counted before the check, so the third failure finds sContador at 3 and closes with sOK
    // false; after the first and second the user box gets the focus again.
    ++sContador;
    const TResultadoLogin r = DmClientes->ConfereLogin(EdtUsuario->text().toUpper().toStdString(),
                                                       EdtSenha->text().toStdString());
    bool aceito = r == TResultadoLogin::rlAceito;
    if (r == TResultadoLogin::rlDesativado) {
        Aviso("Usuário Desativado. verifique!!!");
    } else if (r == TResultadoLogin::rlTrocarSenha) {
        aceito = TrocaSenhaInicial();
    } else if (r == TResultadoLogin::rlInvalido) {
        Aviso("Usuário ou senha inválidos. Verifique!!!");
    }
    if (aceito) {
        // The profile and type come from the current row of CdsUsuarios, so that data set must
        // stay on the user's row until they are read.
        db::TClientDataSet& u = DmClientes->CdsUsuarios;
        sOK = true;
        const QVariant id = CbxEmpresa->currentData();
        // With no company in the box currentData is invalid, and IdEmpresa keeps its value.
        if (id.isValid()) IdEmpresa = id.toInt();
        IdPerfilUsuario = u.FieldByName("ID_PERFIL").AsInteger();
        TipoUsuario = u.FieldByName("TIPO_USUARIO").AsInteger();
        Close();
        return;
    }
    sOK = false;
    if (sContador >= 3) {
        Close();
        return;
    }
    VoltaAoUsuario();
}

void TFrmLoginUsuario::BtnCancelarClick() {
    sOK = false;
    Close();
}
