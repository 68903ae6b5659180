// The small windows of the sale screen on the seed data base: the price
// lookup, the prepaid top-up through the simulated TEF manager with its
// voucher on the stand-in printer, and the pharmacy-benefit authorisation.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/unitVidaLink.h"
#include "ecf/BrioECF.h"
#include "pos/uFrmPequenas.h"
#include "pos/uFrmRegistraDescAcres.h"
#include "sim/PtyPeer.h"
#include "sim/TefSim.h"
#include "sim/VidaLinkSim.h"
#include "tests/pos/PosTeste.h"

namespace {

// One window serves all the lookups, so the last one also shows that a failed search clears what
// the search before it had filled in.
TEST(PrecoProduto, PeloCodigoEPeloCodigoDeBarras) {
    postest::Modulos m;
    m.dialogs->AcknowledgeMessages();
    TFrmPrecoProduto janela;
    janela.Show();
    // Joins description and price with "|" so one comparison checks both fields. A product that is
    // not found leaves both empty, which reads as "|".
    const auto consulta = [&](const char* codigo) {
        janela.EdtCodigo->setText(codigo);
        janela.Consulta();
        return janela.EdtDescricao->text().toStdString() + "|" + janela.EdtPreco->text().toStdString();
    };
    EXPECT_EQ(consulta("7891234567895"), "ÓLEO LUBRIFICANTE 20W50 1L|R$29,90");
    EXPECT_EQ(consulta("5"), "KIT TROCA DE ÓLEO|R$45,00");
    // The typed code is rewritten left-padded with zeros to 13 digits, the length of the bar code
    // above: "5" becomes twelve zeros and a 5. The same happens to "42", though no product has it.
    EXPECT_EQ(janela.EdtCodigo->text().toStdString(), "0000000000005");
    // Has to stand before the lookup of 42, which adds the first message to the list.
    EXPECT_TRUE(m.dialogs->Texts().empty());
    EXPECT_EQ(consulta("42"), "|");
    EXPECT_EQ(janela.EdtCodigo->text().toStdString(), "0000000000042");
    EXPECT_EQ(m.dialogs->Texts(), std::vector<std::string>{"Produto não encontrado no cadastro. Verifique!!!"});
}

class Recarga : public ::testing::Test {
protected:
    // The printer settings must be in place before AtivaImpressora opens the port. The simulator's
    // folder lies under the test's own temporary folder, and the program's TEF path has to lead
    // there for requests to be answered.
    Recarga() {
        m.dialogs->AcknowledgeMessages();
        paf::TFuncoesPAF& p = *m.quendor->PAFECF;
        p.gModeloECF = ecf::ecfNaoFiscal;
        p.gPortaECF = peer.SlavePath();
        p.gPathTEF = "C:\\Tef_Dial\\";
        p.gEscalaEsperaTEF = 0.05;
        p.gLimiteRespostaTEF = 60;
        p.sTEFViaUnica = true;
        p.ArqTemp = m.pasta.File("INTPOS.001");
        p.gCaixa = "001";
        p.sTipoTef = 0;
        gp = std::make_unique<sim::TTefSim>(m.pasta.Path() + "Tef_Dial/", 0);
    }
    void AtivaImpressora() {
        paf::TFuncoesPAF& p = *m.quendor->PAFECF;
        // Queued before the port is opened, so that a question asked during the opening finds its
        // answer waiting.
        m.dialogs->Answer(ui::mrYes);
        ASSERT_TRUE(p.AbrePortaSerial());
        m.brio->BrioECF1->SetIntervaloAposComando(0);
    }
    // Whether the printer got the text (it is read on the peer's thread, late on a loaded machine).
    bool Imprimiu(const std::string& texto) {
        // Waits at most 500 x 20 ms, about 10 seconds, and returns as soon as the text is there.
        // It searches everything received so far, so text from an earlier print would count too.
        for (int i = 0; i < 500; ++i) {
            if (peer.Received().find(texto) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void Digita(TFrmRecargaPre& j, const char* ddd1, const char* cel1, const char* ddd2, const char* cel2) {
        j.EdtDDD1->setText(ddd1);
        j.EdtCelular1->setText(cel1);
        j.EdtDDD2->setText(ddd2);
        j.EdtCelular2->setText(cel2);
    }

    // Declared before m so that the pty exists when the constructor reads its path and is
    // destroyed after the modules that print to it.
    sim::TPtyPeer peer;
    postest::Modulos m;
    std::unique_ptr<sim::TTefSim> gp;
};

// Each attempt spoils one value and keeps the others right, so each message can be tied to its own
// check: area code 11 against 12, then the number's last digit, then a CEP of four digits.
TEST_F(Recarga, RecusadaAntesDoTEFQuandoOsDadosNaoConferem) {
    TFrmRecargaPre j;
    j.Show();
    EXPECT_EQ(j.EdtCEP->text().toStdString(), "01001000");  // the company's
    Digita(j, "11", "98765-4321", "12", "98765-4321");
    j.ActConfirmarExecute();
    Digita(j, "11", "98765-4321", "11", "98765-4322");
    j.ActConfirmarExecute();
    Digita(j, "11", "98765-4321", "11", "98765-4321");
    j.EdtCEP->setText("0100");
    j.ActConfirmarExecute();
    EXPECT_EQ(m.dialogs->Texts(), (std::vector<std::string>{"DDD diferente. Verifique!",
                                                            "Nº do celular diferente. Verifique!",
                                                            "CEP inválido. Verifique!"}));
    // The refusals come before any effect: no request reached the manager and no top-up was
    // stored.
    EXPECT_TRUE(gp->Pedidos().empty());
    EXPECT_EQ(m.Valor("select count(*) from recargas"), "0");
}

TEST_F(Recarga, AprovadaPeloGerenciadorGravaEImprimeOComprovante) {
    AtivaImpressora();
    TFrmRecargaPre j;
    j.Show();
    Digita(j, "11", "98765-4321", "11", "98765-4321");
    // The question comes up inside ActConfirmarExecute, so the answer must be queued first.
    m.dialogs->Answer(ui::mrYes);  // "Confirma a recarga?"
    j.ActConfirmarExecute();
    std::string cel;
    // The manager may receive other kinds of request too, so the top-up is picked by its CEL
    // header. If there is none, cel stays empty and the checks below fail.
    for (const std::string& p : gp->Pedidos())
        if (p.find("000-000 = CEL") != std::string::npos) cel = p;
    EXPECT_NE(cel.find("000-000 = CEL"), std::string::npos) << cel;
    EXPECT_NE(cel.find("150-001 = 11"), std::string::npos);
    // The request carries the number without its hyphen, 987654321, while the table row below
    // keeps it as typed, 98765-4321.
    EXPECT_NE(cel.find("150-002 = 987654321"), std::string::npos);
    EXPECT_NE(cel.find("210-036 = 01001000"), std::string::npos);
    EXPECT_EQ(m.Valor("select ddd || '|' || celular || '|' || caixa from recargas"), "11|98765-4321|001");
    EXPECT_TRUE(Imprimiu("COMPROVANTE DE CREDITO"));
    // The voucher printed, the transaction is confirmed and the window is ready for the next one.
    ASSERT_EQ(gp->Transacoes().size(), 1u);
    EXPECT_EQ(gp->Transacoes()[0].estado, "confirmada");
    EXPECT_EQ(j.EdtDDD1->text().toStdString(), "");
    EXPECT_EQ(j.PnInforma->text().toStdString(), "Aguardando os dados para recarga");
}

// The first window turns the authorisation into an order; a second window asking for the same
// number is refused and gets no order.
TEST(AutorizaVidaLink, ConfirmadaViraPedidoUmaVezSo) {
    postest::Modulos m;
    m.dialogs->AcknowledgeMessages();
    ASSERT_TRUE(m.quendor->Dados_Empresa(1));
    m.quendor->CarregaDadosEmpresa();
    TPBMVidaLink& vl = *m.quendor->PBMVidaLink1;
    vl.IntervaloMs = 20;
    // Built on the component's own send and reply folders, so both sides exchange files in the
    // same place.
    sim::TVidaLinkSim programa(vl.PastaEnvio(), vl.PastaResposta());
    // The number is registered with 12 digits while the windows are given just "777", so the query
    // has to match the two forms. The 3 is the quantity expected later as "Qtd Autorizada: 3".
    programa.Autoriza("000000000777", {"JOAO", {{"7894900011517", 3, 250, 50, 20, 0}}});
    {
        TFrmAutorizaVidaLink j;
        j.Show();
        // Confirming before any query is refused with a message, and the same window can still go
        // on to query and confirm.
        j.ActConfirmarExecute();
        EXPECT_EQ(m.dialogs->Texts().back(), "É necessário selecionar uma autorização!");
        j.EdtAutorizacao->setText("777");
        j.ActConsultarExecute();
        EXPECT_NE(j.MmItens->toPlainText().toStdString().find("Qtd Autorizada: 3"), std::string::npos);
        j.ActConfirmarExecute();
        EXPECT_GT(j.sIDPedido, 0);
    }
    // A fresh window, opened after the first is destroyed, so the refusal cannot come from state
    // kept in that window.
    TFrmAutorizaVidaLink outra;
    outra.Show();
    outra.EdtAutorizacao->setText("777");
    outra.ActConsultarExecute();
    outra.ActConfirmarExecute();
    EXPECT_EQ(m.dialogs->Texts().back(), "Foi encontrado um cupom emitido para esta autorização!");
    EXPECT_EQ(outra.sIDPedido, 0);
}

}  // namespace

namespace {

void Tecla(QWidget* w, int tecla) {
    QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier);
    // Delivers the key straight to the widget and returns once it is handled, so the result can be
    // checked on the next line without running an event loop.
    QApplication::sendEvent(w, &e);
}

TEST(DescontoAcrescimo, EnterConfirmaNoValorENoBotaoFocado) {
    postest::Modulos m;
    m.dialogs->AcknowledgeMessages();
    {
        // The value typed, Enter.
        TFrmRegistraDescAcres d;
        d.Show();
        d.EdtValor->setFocus();
        // The decimal comma is read as such: "0,50" gives 0.5.
        d.EdtValor->setText("0,50");
        Tecla(d.EdtValor, Qt::Key_Return);
        EXPECT_TRUE(d.Confirmado);
        EXPECT_DOUBLE_EQ(d.xValDesc, 0.5);
        EXPECT_EQ(d.ModalResult(), ui::mrOk);
    }
    {
        // A percentual surcharge, Tab to "Confirmar", Enter.
        TFrmRegistraDescAcres d;
        d.Show();
        d.RbAcrescimo->setChecked(true);
        d.RbPercentual->setChecked(true);
        d.EdtValor->setText("5");
        QPushButton* confirmar = nullptr;
        // The button is found by its caption; if the caption changes, the assertion below stops
        // the test before a null pointer is used.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == "Confirmar") confirmar = b;
        ASSERT_NE(confirmar, nullptr);
        confirmar->setFocus();
        Tecla(confirmar, Qt::Key_Return);
        EXPECT_TRUE(d.Confirmado);
        // The percentage is kept as typed, 5, with xPercentual telling that it is not an amount in
        // money.
        EXPECT_DOUBLE_EQ(d.xValAcres, 5);
        EXPECT_TRUE(d.xPercentual);
    }
    {
        // A bad value: refused with its message, the window stays.
        TFrmRegistraDescAcres d;
        d.Show();
        d.EdtValor->setFocus();
        d.EdtValor->setText("abc");
        Tecla(d.EdtValor, Qt::Key_Return);
        EXPECT_FALSE(d.Confirmado);
        EXPECT_EQ(d.ModalResult(), ui::mrNone);
        // The message list is shared by the three blocks, so a single entry also proves that the
        // two accepted values raised no message.
        EXPECT_EQ(m.dialogs->Texts(), std::vector<std::string>{"Valor inválido!"});
    }
}

}  // namespace
