// The single-instance lock, the application-wide input block and the typed
// input of a script.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/ui/BloqueioEntrada.h"
#include "platform/ui/EntradaRoteiro.h"
#include "platform/ui/Forms.h"
#include "platform/ui/InstanciaUnica.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

// XDG_RUNTIME_DIR pointed at a folder of the test for its lifetime.
class PastaDeTravas {
public:
    PastaDeTravas() {
        const char* antes = std::getenv("XDG_RUNTIME_DIR");
        FAntes = antes ? antes : "";
        setenv("XDG_RUNTIME_DIR", FPasta.Path().c_str(), 1);
    }
    ~PastaDeTravas() {
        if (FAntes.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", FAntes.c_str(), 1);
    }

private:
    testsupport::TempDir FPasta;
    std::string FAntes;
};

// A child process that takes the lock and holds it until killed; returns once it holds it.
pid_t FilhoComTrava(const std::string& titulo) {
    int canal[2];
    if (pipe(canal) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(canal[0]);
        ui::TInstanciaUnica trava(titulo);
        const char c = trava.Adquirida() ? '1' : '0';
        [[maybe_unused]] ssize_t n = write(canal[1], &c, 1);
        for (;;) pause();
    }
    close(canal[1]);
    char c = 0;
    [[maybe_unused]] ssize_t n = read(canal[0], &c, 1);
    close(canal[0]);
    EXPECT_EQ(c, '1');
    return pid;
}

}  // namespace

TEST(InstanciaUnica, UmaCopiaPorTituloETravaDeProcessoMortoNaoImpede) {
    PastaDeTravas pasta;
    const std::string titulo = "Emissor de Documento Fiscal";
    {
        ui::TInstanciaUnica primeira(titulo);
        ASSERT_TRUE(primeira.Adquirida());
        EXPECT_FALSE(ui::TInstanciaUnica(titulo).Adquirida());
        EXPECT_TRUE(ui::TInstanciaUnica("Outro aplicativo").Adquirida());
    }
    // Released with the object.
    EXPECT_TRUE(ui::TInstanciaUnica(titulo).Adquirida());

    // Another process holds it; once that process is killed its lock file stays but blocks nothing.
    const pid_t filho = FilhoComTrava(titulo);
    EXPECT_FALSE(ui::TInstanciaUnica(titulo).Adquirida());
    kill(filho, SIGKILL);
    waitpid(filho, nullptr, 0);
    EXPECT_TRUE(access(ui::TInstanciaUnica::ArquivoTrava(titulo).c_str(), F_OK) == 0);
    EXPECT_TRUE(ui::TInstanciaUnica(titulo).Adquirida());
}

TEST(InstanciaUnica, ArquivoDeOutroDonoOuLigacaoNaoSaoTomados) {
    PastaDeTravas pasta;
    const std::string arquivo = ui::TInstanciaUnica::ArquivoTrava("Ligado");
    testsupport::TempDir alvo;
    ASSERT_EQ(symlink(alvo.File("x").c_str(), arquivo.c_str()), 0);
    EXPECT_FALSE(ui::TInstanciaUnica("Ligado").Adquirida());
    EXPECT_NE(access(alvo.File("x").c_str(), F_OK), 0);
}

// Without a run-time folder of the user's own (none set, or a shared one such as /tmp), the
// lock lives under the user's home: a name another user made first in /tmp blocks nothing.
TEST(InstanciaUnica, SemPastaPropriaATravaFicaNaCasaDoUsuario) {
    const char* xdgAntes = std::getenv("XDG_RUNTIME_DIR");
    const char* homeAntes = std::getenv("HOME");
    const std::string xdg = xdgAntes ? xdgAntes : "", home = homeAntes ? homeAntes : "";
    testsupport::TempDir casa;
    setenv("HOME", casa.Path().c_str(), 1);
    const std::string titulo = "Emissor de Documento Fiscal " + std::to_string(getpid());
    std::string nome;
    for (unsigned char c : titulo) nome += std::isalnum(c) ? static_cast<char>(c) : '_';
    const std::string emTmp = "/tmp/quendor-" + std::to_string(getuid()) + "-" + nome + ".lock";
    const int fd = open(emTmp.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    if (getuid() == 0) {
        ASSERT_EQ(chown(emTmp.c_str(), 65534, 65534), 0);  // another user's file
    }
    for (const char* pasta : {static_cast<const char*>(nullptr), "/tmp"}) {
        if (pasta) {
            setenv("XDG_RUNTIME_DIR", pasta, 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        const std::string arquivo = ui::TInstanciaUnica::ArquivoTrava(titulo);
        EXPECT_EQ(arquivo.rfind(casa.Path(), 0), 0u) << arquivo;
        ui::TInstanciaUnica trava(titulo);
        EXPECT_TRUE(trava.Adquirida());
        EXPECT_FALSE(ui::TInstanciaUnica(titulo).Adquirida());
    }
    struct stat st {};
    ASSERT_EQ(stat((casa.Path() + ".cache/quendor").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    unlink(emTmp.c_str());
    const auto volta = [](const char* nome, const std::string& valor) {
        if (valor.empty()) {
            unsetenv(nome);
        } else {
            setenv(nome, valor.c_str(), 1);
        }
    };
    volta("XDG_RUNTIME_DIR", xdg);
    volta("HOME", home);
}

// With no usable run-time folder nor home, the lock lives in a folder of the user's own in the
// temporary folder; a folder of the program's others could write into is closed to them; and
// when no folder can hold it the copy is told why, never that another copy is running.
TEST(InstanciaUnica, SemCasaATravaVaiParaAPastaTemporariaDoUsuarioOuDizPorQue) {
    const auto guarda = [](const char* nome) {
        const char* v = std::getenv(nome);
        return std::make_pair(v != nullptr, std::string(v ? v : ""));
    };
    const auto xdg = guarda("XDG_RUNTIME_DIR"), home = guarda("HOME"), tmp = guarda("TMPDIR");
    testsupport::TempDir temp, casa;
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", temp.Path().c_str(), 1);
    const std::string titulo = "Emissor sem casa";

    setenv("HOME", "/nonexistent", 1);
    {
        const std::string arquivo = ui::TInstanciaUnica::ArquivoTrava(titulo);
        EXPECT_EQ(arquivo.rfind(temp.Path() + "quendor-" + std::to_string(getuid()) + "/", 0), 0u) << arquivo;
        ui::TInstanciaUnica trava(titulo);
        EXPECT_TRUE(trava.Adquirida());
        ui::TInstanciaUnica segunda(titulo);
        EXPECT_FALSE(segunda.Adquirida());
        EXPECT_TRUE(segunda.EmUso());
        EXPECT_EQ(segunda.Motivo(), "");
    }
    // The program's folder in the home open to the group: closed, then used.
    setenv("HOME", casa.Path().c_str(), 1);
    ASSERT_EQ(mkdir((casa.Path() + ".cache").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((casa.Path() + ".cache/quendor").c_str(), 0770), 0);
    ASSERT_EQ(chmod((casa.Path() + ".cache/quendor").c_str(), 0770), 0);
    EXPECT_EQ(ui::TInstanciaUnica::ArquivoTrava(titulo).rfind(casa.Path() + ".cache/quendor/", 0), 0u);
    EXPECT_TRUE(ui::TInstanciaUnica(titulo).Adquirida());
    struct stat st {};
    ASSERT_EQ(stat((casa.Path() + ".cache/quendor").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // No folder at all: a file where the temporary folder of the user's would be.
    setenv("HOME", "/nonexistent", 1);
    std::filesystem::remove_all(temp.Path() + "quendor-" + std::to_string(getuid()));
    {
        const int fd = open((temp.Path() + "quendor-" + std::to_string(getuid())).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    {
        EXPECT_EQ(ui::TInstanciaUnica::ArquivoTrava(titulo), "");
        ui::TInstanciaUnica trava(titulo);
        EXPECT_FALSE(trava.Adquirida());
        EXPECT_FALSE(trava.EmUso());
        EXPECT_NE(trava.Motivo().find("Não há pasta do usuário para o arquivo de trava"), std::string::npos)
            << trava.Motivo();
    }
    for (const auto& [nome, valor] : {std::make_pair("XDG_RUNTIME_DIR", xdg), std::make_pair("HOME", home),
                                      std::make_pair("TMPDIR", tmp)}) {
        if (valor.first) {
            setenv(nome, valor.second.c_str(), 1);
        } else {
            unsetenv(nome);
        }
    }
}

class Bloqueio : public testing::Test {
protected:
    void SetUp() override {
        testsupport::QtApp();
        janelaDono = std::make_unique<ui::TForm>();
        auto* layout = new QVBoxLayout(&janela());  // owned by the window
        edit = new QLineEdit(&janela());
        botao = new QPushButton("OK", &janela());
        layout->addWidget(edit);
        layout->addWidget(botao);
        QObject::connect(botao, &QPushButton::clicked, [this] { ++cliques; });
        janela().Show();
        QApplication::setActiveWindow(&janela());
        edit->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        ui::BlockInput(false);
        janelaDono.reset();
    }
    ui::TForm& janela() { return *janelaDono; }
    void Clica() {
        const QPointF centro(botao->width() / 2.0, botao->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, centro, botao->mapToGlobal(centro), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(botao, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centro, botao->mapToGlobal(centro), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(botao, &release);
    }
    std::unique_ptr<ui::TForm> janelaDono;
    QLineEdit* edit = nullptr;
    QPushButton* botao = nullptr;
    int cliques = 0;
};

TEST_F(Bloqueio, TeclaECliqueNaoChegamDuranteOBloqueioEChegamDepois) {
    {
        ui::TBloqueioEntrada bloqueio;
        EXPECT_TRUE(ui::EntradaBloqueada());
        ui::DigitaTexto("abc", false);
        Clica();
        EXPECT_EQ(edit->text(), "");
        EXPECT_EQ(cliques, 0);
    }
    EXPECT_FALSE(ui::EntradaBloqueada());
    ui::DigitaTexto("abc", false);
    Clica();
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_EQ(cliques, 1);
}

TEST_F(Bloqueio, LiberadoTambemQuandoOEscopoSaiPorExcecao) {
    try {
        ui::TBloqueioEntrada bloqueio;
        throw std::runtime_error("impressora");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(ui::EntradaBloqueada());
    // A second block call while blocked and a lift while free do nothing.
    ui::BlockInput(true);
    ui::BlockInput(true);
    ui::BlockInput(false);
    ui::BlockInput(false);
    ui::DigitaTexto("x", false);
    EXPECT_EQ(edit->text(), "x");
}

TEST_F(Bloqueio, RoteiroDigitaNoCampoComFocoEEspera) {
    QObject::connect(edit, &QLineEdit::returnPressed, [this] { botao->setFocus(); });
    botao->setAutoDefault(true);  // Enter presses the focused button
    ui::TEntradaRoteiro roteiro({"@" + std::string("Janela"), "PRIMEIRO", "<ENTER>"});
    janela().SetCaption("Janela");
    for (int i = 0; i < 100 && !roteiro.Terminado(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        usleep(20000);
    }
    QApplication::processEvents();
    EXPECT_TRUE(roteiro.Terminado());
    EXPECT_EQ(edit->text(), "PRIMEIRO");
    EXPECT_EQ(cliques, 1);
}

// The other steps: a key that is an action's shortcut triggers it, a key with
// modifiers, a wait for a text, and a click on a button by its text (the
// button's line break read as a space).
TEST_F(Bloqueio, RoteiroAtalhoEsperaTextoEClique) {
    auto* acao = new QAction(&janela());
    acao->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    janela().addAction(acao);
    int disparos = 0;
    QObject::connect(acao, &QAction::triggered, [&] { ++disparos; });
    auto* f4 = new QAction(&janela());
    f4->setShortcut(QKeySequence(Qt::Key_F4));
    f4->setEnabled(false);  // a disabled action lets the key through to the control
    janela().addAction(f4);
    int teclasF4 = 0;
    janela().OnKeyDown = [&](QObject*, int& Key, Qt::KeyboardModifiers) {
        if (Key == Qt::Key_F4) ++teclasF4;
    };
    janela().SetKeyPreview(true);
    botao->setText("Emitir Doc.\nFiscal");
    ui::TEntradaRoteiro roteiro({"<CTRL+ALT+D>", "<F4>", "digitado", "?pronto", "[Emitir Doc. Fiscal]"});
    for (int i = 0; i < 100 && !roteiro.Terminado(); ++i) {
        if (edit->text() == "digitado") edit->setText("pronto");
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        usleep(20000);
    }
    QApplication::processEvents();
    EXPECT_TRUE(roteiro.Terminado());
    EXPECT_EQ(disparos, 1);
    EXPECT_EQ(teclasF4, 1);
    EXPECT_EQ(cliques, 1);
}

// While the input is blocked for a printer command, a menu step and a shortcut wait, as a
// keyboard's keys do not reach the program meanwhile; they run once the block is lifted.
TEST_F(Bloqueio, RoteiroEsperaOFimDoBloqueioParaMenuEAtalho) {
    auto* atalho = new QAction(&janela());
    atalho->setShortcut(QKeySequence(Qt::Key_F10));
    janela().addAction(atalho);
    int atalhos = 0;
    QObject::connect(atalho, &QAction::triggered, [&] { ++atalhos; });
    auto* barra = new QMenuBar(&janela());
    QAction* item = barra->addMenu("Caixa")->addAction("Fechar Jornada");
    int escolhas = 0;
    QObject::connect(item, &QAction::triggered, [&] { ++escolhas; });
    const auto roda = [](ui::TEntradaRoteiro& r, int vezes) {
        for (int i = 0; i < vezes && !r.Terminado(); ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            usleep(20000);
        }
    };
    ui::BlockInput(true);
    ui::TEntradaRoteiro roteiro({"{Caixa>Fechar Jornada}", "<F10>", "digitado"});
    roda(roteiro, 30);
    EXPECT_FALSE(roteiro.Terminado());
    EXPECT_EQ(escolhas, 0);
    EXPECT_EQ(atalhos, 0);
    ui::BlockInput(false);
    roda(roteiro, 100);
    EXPECT_TRUE(roteiro.Terminado());
    EXPECT_EQ(escolhas, 1);
    EXPECT_EQ(atalhos, 1);
    EXPECT_EQ(edit->text(), "digitado");

    // A modal window up (a printer's wait window), the window below still the active one: the
    // steps for the window below wait until the modal one closes.
    QDialog espera;
    espera.setModal(true);
    espera.show();
    QApplication::setActiveWindow(&janela());
    ui::TEntradaRoteiro depois({"{Caixa>Fechar Jornada}", "<F10>"});
    roda(depois, 30);
    EXPECT_FALSE(depois.Terminado());
    EXPECT_EQ(escolhas, 1);
    EXPECT_EQ(atalhos, 1);
    espera.hide();
    QApplication::setActiveWindow(&janela());
    roda(depois, 100);
    EXPECT_TRUE(depois.Terminado());
    EXPECT_EQ(escolhas, 2);
    EXPECT_EQ(atalhos, 2);

    // A printer command waiting for its reply lets the window system run: the steps wait for its end.
    auto comando = std::make_unique<ui::TComandoEmCurso>();
    ui::TEntradaRoteiro durante({"<F10>", "{Caixa>Fechar Jornada}"});
    roda(durante, 30);
    EXPECT_EQ(atalhos, 2);
    EXPECT_EQ(escolhas, 2);
    comando.reset();
    roda(durante, 100);
    EXPECT_TRUE(durante.Terminado());
    EXPECT_EQ(atalhos, 3);
    EXPECT_EQ(escolhas, 3);
}
