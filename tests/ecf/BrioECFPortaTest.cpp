// The port search of the component over pty printers mapped to serial port
// names: the ports tried in order, the one that answers kept, the search
// cancelled with C from the wait window, and the models that cannot search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFFormMsg.h"
#include "platform/device/BrioDevice.h"
#include "sim/PtyPeer.h"
#include "tests/ecf/BrioECFOperacoesDriver.h"
#include "tests/ecf/BrioECFTestDriver.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

using namespace ecf;
using ecftest::Mensagem;

namespace {

// COM1 and COM3 are the machine's only serial ports, each a pty printer.
class BuscaDePorta : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::QtApp();
        device::TBrioDevice::LimparMapaPortas(false);
        device::TBrioDevice::MapearPorta("COM1", com1.SlavePath());
        device::TBrioDevice::MapearPorta("COM3", com3.SlavePath());
        ecf.SetModelo(ecftest::ModeloTeste);
        ecf.SetArqLOG(pasta.File("briolog.txt"));
        ecf.SetPorta("Procurar");
    }
    void TearDown() override { device::TBrioDevice::LimparMapaPortas(true); }

    testsupport::TempDir pasta;
    sim::TPtyPeer com1, com3;
    ecftest::RegistroDriverTeste registro;
    TBrioECF ecf;
};

// The wait window on screen, if any.
QWidget* JanelaDeEspera() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (dynamic_cast<TBrioECFFormMsg*>(w) && w->isVisible()) return w;
    return nullptr;
}

}  // namespace

TEST_F(BuscaDePorta, AtivarComProcurarTentaCOM1EFicaNaCOM3) {
    // COM1 has a device that refuses the printer's command; the printer is on COM3.
    ecftest::ImpressoraQueResponde(com1, "\x15");
    ecftest::ImpressoraQueResponde(com3);
    std::vector<std::string> mensagens;
    ecf.SetOnMsgAguarde([&](const std::string& m) {
        if (!m.empty()) mensagens.push_back(m);
    });
    const int timeOut = ecf.TimeOut();

    ecf.Ativar();
    EXPECT_TRUE(ecf.Ativo());
    EXPECT_EQ(ecf.Porta(), "COM3");
    EXPECT_EQ(ecf.TimeOut(), timeOut);
    EXPECT_TRUE(ecf.ReTentar());
    EXPECT_TRUE(ecf.ECF()->FormMsgControla());
    EXPECT_EQ(com1.Received(), "ID\r");
    EXPECT_EQ(mensagens,
              (std::vector<std::string>{"Procurando por ECF: TesteECF na porta: COM1  Pressione <C> para cancelar",
                                        "Procurando por ECF: TesteECF na porta: COM3  Pressione <C> para cancelar"}));
    EXPECT_NE(rtl::ReadFileBytes(pasta.File("briolog.txt")).find(" AcharPorta( 3 )\r\n"), std::string::npos);
}

TEST_F(BuscaDePorta, TeclaCCancelaABuscaEDevolveAPorta) {
    ecftest::ImpressoraQueResponde(com1);
    ecftest::ImpressoraQueResponde(com3);
    bool janela = false;
    ecf.SetOnMsgAguarde([&](const std::string& m) {
        if (m.rfind("Procurando por ECF", 0) != 0) return;
        QWidget* w = JanelaDeEspera();
        janela = w != nullptr;
        if (!w) return;
        QKeyEvent tecla(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
        QApplication::sendEvent(w, &tecla);
    });

    EXPECT_FALSE(ecf.AcharPorta(1));
    EXPECT_TRUE(janela);
    EXPECT_FALSE(ecf.Ativo());
    EXPECT_EQ(ecf.Porta(), "Procurar");
    EXPECT_EQ(ecf.TimeOut(), 3);
    // Cancelled while COM1 was shown: no port was activated.
    EXPECT_EQ(com1.Received(), "");
    EXPECT_EQ(com3.Received(), "");
}

TEST_F(BuscaDePorta, SemImpressoraEmNenhumaPortaVoltaAPortaAnterior) {
    // Both ports refuse at once, so nothing answers.
    ecftest::ImpressoraQueResponde(com1, "\x15");
    ecftest::ImpressoraQueResponde(com3, "\x15");
    EXPECT_FALSE(ecf.AcharPorta(0));
    EXPECT_FALSE(ecf.Ativo());
    EXPECT_EQ(ecf.Porta(), "Procurar");
    EXPECT_EQ(Mensagem([&] { ecf.Ativar(); }), "Impressora TesteECF não encontrada em nenhuma porta serial");
}

TEST(BuscaDePortaModelos, ModelosQueNaoProcuram) {
    TBrioECF ecf;
    EXPECT_EQ(Mensagem([&] { ecf.AcharPorta(3); }), "Modelo não definido");
    ecf.SetModelo(ecfNaoFiscal);
    EXPECT_EQ(Mensagem([&] { ecf.AcharPorta(3); }), "Modelo: " + ecf.ModeloStr() +
                                                        " não consegue efetuar busca automática de Porta\r\n"
                                                        "Favor definir a Porta Ex: (COM1, LPT1, /dev/lp0, etc)");
}
