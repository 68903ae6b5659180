/*
 * Asks for a user name and password and leaves the answer in sOk and sIDUsuario. Enter leads from
 * the user box to the password box, where it runs ConfereLiberacao, which checks the login through
 * DmClientes and then reads the user's type from CdsUsuarios. A refused login goes through Falhou
 * and keeps the window open for another try.
 */
#include "pos/uFrmLiberacao.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/uDMClientes.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmLoginUsuario.h"

namespace {
void Aviso(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtWarning, ui::mbOK); }
}  // namespace

// The Qt widgets are owned by the window.
TFrmLiberacao::TFrmLiberacao(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Liberação");
    SetClientWidth(320);
    SetClientHeight(130);
    auto* grade = new QFormLayout(this);
    EdtUsuario = new QLineEdit(this);
    EdtUsuario->setObjectName("EdtUsuario");
    ConfiguraCaixaUsuario(EdtUsuario);
    EdtSenha = new QLineEdit(this);
    EdtSenha->setObjectName("EdtSenha");
    ConfiguraCaixaSenha(EdtSenha);
    grade->addRow(QString::fromUtf8("Usuário"), EdtUsuario);
    grade->addRow("Senha", EdtSenha);
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) { FormKeyDown(Key); };
    OnShow = [this](QObject*) { EdtUsuario->setFocus(); };
}

TFrmLiberacao::~TFrmLiberacao() = default;

void TFrmLiberacao::FormKeyDown(int& Key) {
    if (Key == Qt::Key_Escape) {
        Key = 0;
        sOk = false;
        sIDUsuario = 0;
        Close();
    } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        Key = 0;
        // Enter outside the password box just moves the focus there, so the check starts with an
        // Enter given in the password itself.
        if (focusWidget() == EdtSenha)
            ConfereLiberacao();
        else
            EdtSenha->setFocus();
    }
}

void TFrmLiberacao::Falhou(QLineEdit* campo) {
    sOk = false;
    sIDUsuario = 0;
    campo->selectAll();
    campo->setFocus();
}

void TFrmLiberacao::ConfereLiberacao() {
    const TResultadoLogin r =
        DmClientes->ConfereLogin(EdtUsuario->text().toUpper().toStdString(), EdtSenha->text().toStdString());
    if (r == TResultadoLogin::rlDesativado) {
        Aviso("Usuário Desativado. verifique!!!");
        Falhou(EdtUsuario);
        return;
    }
    if (r == TResultadoLogin::rlInvalido) {
        // rlInvalido does not tell which box was wrong, so the user data set decides: with no row
        // in it the name is unknown, with a row the password is.
        if (!DmClientes->CdsUsuarios.Active() || DmClientes->CdsUsuarios.IsEmpty()) {
            Aviso("Usuário não encontrado. Tente novamente!");
            Falhou(EdtUsuario);
        } else {
            Aviso("Senha Inválida. Tente novamente!");
            Falhou(EdtSenha);
        }
        return;
    }
    const db::TClientDataSet& u = DmClientes->CdsUsuarios;
    // Types below 2 grant. For example, type 1 with ID 7 gives sOk true and sIDUsuario 7, while
    // type 2 gives false and 0.
    if (u.FieldByName("TIPO_USUARIO").AsInteger() < 2) {
        sOk = true;
        sIDUsuario = u.FieldByName("ID").AsInteger();
    } else {
        Aviso("A liberação deve ser realizada por um administrador ou supervisor!");
        sOk = false;
        sIDUsuario = 0;
    }
    Close();
}
