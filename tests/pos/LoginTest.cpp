// The login window and the supervisor release over the users of a fresh data base.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmLiberacao.h"
#include "pos/uFrmLoginUsuario.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"

namespace {

// Drives the login window and the release window directly from code, filling their boxes and
// firing their handlers, then checks the result flags, the visibility and the messages shown. The
// fixture puts three users in the data base before opening the login window, and the derived
// release fixture reuses those users for its own window. Messages go to the recorder in
// `m.dialogs`, so a test can compare the exact texts and their order. The users must exist before
// a login is tried, and a message check covers what was recorded since the fixture was built or
// the recorder was last cleared.
class Login : public testing::Test {
protected:
    void SetUp() override {
        // The number after the password becomes TipoUsuario on login: 2 is refused by the release
        // window, while 1 may release. The trailing "F" on INATIVO makes its correct password end
        // in the deactivated message.
        m.InsereUsuario(10, "OPERADOR", "s3nh4", 2);
        m.InsereUsuario(11, "GERENTE", "g3r3nt3", 1);
        m.InsereUsuario(12, "INATIVO", "1n4t1v0", 0, "F");
        m.dialogs->AcknowledgeMessages();
        login = std::make_unique<TFrmLoginUsuario>();
        login->sSelEmpresa = false;
        login->Show();
    }
    void Tenta(const std::string& usuario, const std::string& senha) {
        login->EdtUsuario->setText(QString::fromStdString(usuario));
        login->EdtSenha->setText(QString::fromStdString(senha));
        login->BtnConfirmarClick();
    }
    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window works over these modules.
    postest::Modulos m;
    std::unique_ptr<TFrmLoginUsuario> login;
};

TEST_F(Login, NomeEmMinusculasEncontraOUsuarioEDefineOPerfilEATipo) {
    EXPECT_FALSE(login->CbxEmpresa->isVisible());
    EXPECT_EQ(login->ClientHeight(), 314);
    EXPECT_EQ(login->EdtSenha->echoMode(), QLineEdit::Password);
    Tenta("operador", "s3nh4");
    EXPECT_TRUE(login->sOK);
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(IdEmpresa, 1);
    EXPECT_EQ(IdPerfilUsuario, 1);
    EXPECT_EQ(TipoUsuario, 2);
    EXPECT_EQ(m.clientes->CdsUsuarios.FieldByName("ID").AsInteger(), 10);
    EXPECT_TRUE(m.dialogs->Calls().empty());
}

TEST_F(Login, EnterNaSenhaEntraEnterNoUsuarioVaiParaASenha) {
    login->EdtUsuario->setFocus();
    login->EdtUsuario->setText("OPERADOR");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(login.get(), &enter);
    EXPECT_TRUE(login->isVisible());
    // focusWidget() gives the child that last took the focus inside this window, even if the
    // window is not the active one, so the check does not depend on the desktop.
    EXPECT_EQ(login->focusWidget(), login->EdtSenha);
    login->EdtSenha->setText("s3nh4");
    QKeyEvent enter2(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(login.get(), &enter2);
    EXPECT_TRUE(login->sOK);
    EXPECT_FALSE(login->isVisible());
    EXPECT_TRUE(m.dialogs->Calls().empty());
}

// The three refusals have different causes: a password in the wrong case, a deactivated user with
// the right password, and an unknown name. All add to the same counter, so the third one closes
// the window with sContador at 3 and sOK still false.
TEST_F(Login, TresTentativasFalhasFechamRecusadoContandoODesativado) {
    Tenta("OPERADOR", "S3NH4");  // passwords are compared exactly
    EXPECT_TRUE(login->isVisible());
    Tenta("INATIVO", "1n4t1v0");
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(login->EdtSenha->text(), "");
    Tenta("NINGUEM", "x");
    EXPECT_FALSE(login->sOK);
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(login->sContador, 3);
    EXPECT_EQ(m.dialogs->Texts(),
              (std::vector<std::string>{"Usuário ou senha inválidos. Verifique!!!", "Usuário Desativado. verifique!!!",
                                        "Usuário ou senha inválidos. Verifique!!!"}));
}

TEST_F(Login, SenhaInicialDoAdministradorPedeUmaNovaAntesDeEntrar) {
    // Removes the three users of SetUp too, leaving the default administrator as the only one who
    // can enter.
    m.Exec("delete from usuarios");
    m.clientes->Adiciona_PerfilPadrao();
    ASSERT_TRUE(m.clientes->Adciona_UsuarioPadrao());
    // Two different answers refuse and keep the window; the next try sets the new password.
    m.dialogs->Input("nova1").Input("nova2");
    Tenta("admin", "864");
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(login->sOK);
    m.dialogs->Input("nova1").Input("nova1");
    Tenta("admin", "864");
    EXPECT_TRUE(login->sOK);
    // Checks the stored password and not just the flag: the second answer pair was equal, so
    // "nova1" now has to be accepted in place of "864".
    EXPECT_EQ(m.clientes->ConfereLogin("ADMIN", "nova1"), TResultadoLogin::rlAceito);
    for (const auto& c : m.dialogs->Calls())
        if (c.kind == testsupport::DialogCall::kInput) {
            EXPECT_TRUE(c.password) << c.text;
        }
}

class Liberacao : public Login {
protected:
    void Libera(const std::string& usuario, const std::string& senha) {
        lib->EdtUsuario->setText(QString::fromStdString(usuario));
        lib->EdtSenha->setText(QString::fromStdString(senha));
        lib->ConfereLiberacao();
    }
    // Built with the fixture, before SetUp inserts the users, but after the modules of the base
    // class; it is also destroyed before them.
    std::unique_ptr<TFrmLiberacao> lib = std::make_unique<TFrmLiberacao>();
};

TEST_F(Liberacao, SupervisorLiberaOperadorNaoEDesativadoNao) {
    lib->Show();
    Libera("gerente", "g3r3nt3");
    EXPECT_TRUE(lib->sOk);
    EXPECT_EQ(lib->sIDUsuario, 11);
    EXPECT_FALSE(lib->isVisible());

    // A new window starts without the sOk and sIDUsuario left by the supervisor's release, so the
    // values checked below belong to the operator's attempt.
    lib = std::make_unique<TFrmLiberacao>();
    lib->Show();
    Libera("OPERADOR", "s3nh4");
    EXPECT_FALSE(lib->sOk);
    EXPECT_EQ(lib->sIDUsuario, 0);
    // An active user without the right to release closes the window at once, unlike a deactivated
    // user or a wrong password, which leave it open for another try.
    EXPECT_FALSE(lib->isVisible());
    EXPECT_EQ(m.dialogs->Texts().back(), "A liberação deve ser realizada por um administrador ou supervisor!");

}

// Typed into the shown window: a deactivated administrator releases nothing, and the
// window stays open through any number of failures until a supervisor releases.
TEST_F(Liberacao, QuantasTentativasForemPrecisasDesativadoNaoLibera) {
    // Empties the record so that the full list compared at the end holds just this test's five
    // refusals.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    // Enter in the user box moves to the password; a refusal selects the box it names.
    std::deque<std::string> roteiro{"@Liberação",  "INATIVO",     "1n4t1v0",  "GERENTE",   "<CTRL+A>",
                                    "errada",      "<SHIFT+TAB>", "<CTRL+A>", "NINGUEM",   "<CTRL+A>",
                                    "g3r3nt3",     "gerente",     "<CTRL+A>", "outra",     "<SHIFT+TAB>",
                                    "<CTRL+A>",    "INATIVO",     "<CTRL+A>", "1n4t1v0",   "gerente",
                                    "<CTRL+A>",    "g3r3nt3"};
    // Has to exist before ShowModal, which does not return until the window closes; the typing
    // takes place while that call is running.
    ui::TEntradaRoteiro digitacao(std::move(roteiro));
    // Fires inside the modal loop, 300 ms after being set. With the window as context object, Qt
    // drops the call if the window is destroyed first.
    QTimer::singleShot(300, lib.get(), [this] { postest::Captura(*lib, "liberacao"); });
    lib->ShowModal();
    // The script must be used up exactly when the window closes: a release before the last
    // password would leave entries untyped.
    EXPECT_TRUE(digitacao.Terminado());
    EXPECT_TRUE(lib->sOk);
    EXPECT_EQ(lib->sIDUsuario, 11);
    EXPECT_EQ(m.dialogs->Texts(),
              (std::vector<std::string>{"Usuário Desativado. verifique!!!", "Senha Inválida. Tente novamente!",
                                        "Usuário não encontrado. Tente novamente!", "Senha Inválida. Tente novamente!",
                                        "Usuário Desativado. verifique!!!"}));
}

TEST_F(Liberacao, EscRecusaSemMensagem) {
    lib->Show();
    int tecla = Qt::Key_Escape;
    lib->FormKeyDown(tecla);
    EXPECT_FALSE(lib->sOk);
    EXPECT_FALSE(lib->isVisible());
    EXPECT_TRUE(m.dialogs->Calls().empty());
}

}  // namespace
