// "Abrir Jornada" from the main window on the seed station, over the
// non-fiscal stand-in printer on a pseudo-terminal: the refusals, an opening
// value of 0 that leaves the day closed, and the day opened with its Leitura
// X and supply followed by the fuel steps in their order.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

#include "ecf/BrioECF.h"
#include "pos/uFrmAbreCaixa.h"
#include "pos/uFrmPrincipalECF.h"
#include "sim/PtyPeer.h"
#include "tests/fuel/TillPosto.h"
#include "tests/pos/JanelaModal.h"

namespace {

class AberturaJornada : public testing::Test {
protected:
    void SetUp() override {
        testposto::PreparaTill(m, peer);
        testposto::Impresso(peer, vistos);
        m.InsereUsuario(1, "ADMIN", "s3nh4", 1);
        m.Exec("update caixa set fechado = 'S', data_fechamento = current_date");
        m.Exec("alter sequence caixa_id restart with 10");
        // No controller answers here: the totalizers come from the data base alone.
        m.Exec("delete from config_posto");
        PAF().gOperador = "ADMIN";
        PAF().gIDOperador = 1;
        janela = std::make_unique<TFrmPrincipalECF>();
        janela->Timer1->stop();
    }
    void TearDown() override { janela.reset(); }
    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    std::string V(const std::string& sql) { return m.Valor(sql); }
    // The printer waiting for the day's Leitura X, as after a Z.
    void DiaFechado() {
        m.brio->BrioECF1->Desativar();
        ini::TIniFile(m.pasta.File("BrioECF001.INI"))
            .WriteInteger("Variaveis", "Estado", static_cast<int>(ecf::estRequerX));
        ASSERT_TRUE(PAF().AbrePortaSerial());
        m.brio->BrioECF1->SetIntervaloAposComando(0);
        ASSERT_FALSE(PAF().VerificaJornadaFiscal());
    }
    // "Abrir Jornada" with the till dialog filled in (employee 1) when it opens.
    std::vector<std::string> Abre(const std::string& valor) {
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        auto vivo = std::make_shared<bool>(true);
        postest::QuandoAbrir<TFrmAbreCaixa>([=, this](TFrmAbreCaixa& d) {
            if (!*vivo) return;
            dialogo = true;
            d.CbFuncionario->setCurrentIndex(d.CbFuncionario->findData(1));
            // Enter on the employee moves to the value.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QWidget* foco = QApplication::focusWidget();
            QApplication::sendEvent(foco ? foco : &d, &enter);
            enterNoValor = d.focusWidget() == d.EdtValor;
            d.EdtValor->setText(QString::fromStdString(valor));
            d.Confirma();
        });
        janela->ActAbrirJornada->trigger();
        *vivo = false;
        return m.dialogs->Texts();
    }

    sim::TPtyPeer peer;
    postest::Modulos m;
    std::unique_ptr<TFrmPrincipalECF> janela;
    size_t vistos = 0;
    bool dialogo = false;
    bool enterNoValor = false;
};

TEST_F(AberturaJornada, Refusals) {
    PAF().sControleECFAtivo = 3;
    EXPECT_EQ(Abre("10"), std::vector<std::string>{"Sistema habilitado apenas para consultas!"});
    PAF().sControleECFAtivo = 0;
    // The day already open on the printer.
    EXPECT_EQ(Abre("10"), std::vector<std::string>{
                              "A jornada fiscal esta aberta no ECF. Para suprimento use a opção do menu!"});
    // A till still open, even of yesterday.
    DiaFechado();
    m.Exec("update caixa set fechado = 'N', data_fechamento = null, data_abertura = current_date - 1");
    const std::string ontem = rtl::DateToStr(DataAtual() - 1);
    EXPECT_EQ(Abre("10"), std::vector<std::string>{"O caixa esta aberto para ADMIN na data " + ontem +
                                                   ". Proceda o fechamento!"});
    EXPECT_FALSE(dialogo);
    EXPECT_EQ(testposto::Impresso(peer, vistos).find("LEITURA X"), std::string::npos);
    EXPECT_EQ(V("select count(*) from caixa"), "1");
}

TEST_F(AberturaJornada, AnOpeningValueOf0LeavesTheDayClosedWithTheTillRow) {
    DiaFechado();
    EXPECT_EQ(Abre("0"), std::vector<std::string>{});
    EXPECT_TRUE(dialogo);
    EXPECT_TRUE(enterNoValor);
    EXPECT_FALSE(PAF().VerificaJornadaFiscal());
    EXPECT_EQ(V("select count(*) from caixa where fechado = 'N' and valor_abertura = 0 and idfunc = 1"), "1");
    EXPECT_EQ(V("select count(*) from caixa_mov"), "0");
    EXPECT_EQ(testposto::Impresso(peer, vistos).find("LEITURA X"), std::string::npos);
}

// The day opened at the station: Leitura X and the supply of the opening value,
// then the no-communication report, the pending dispensing's coupon and the
// totalizer control; the tank-loss report belongs to the close, not here.
TEST_F(AberturaJornada, TheDayOpensWithItsSupplyAndTheFuelStepsInOrder) {
    ASSERT_TRUE(m.posto->RegistraAbastecimentos("01", "", "", 123477.289, 20.5, 5.899, 0, false, false, ""));
    m.posto->GravaPerdaComunicacaoBico(1, "02", 0);
    m.Exec("insert into tanque_perdas (id, data, tanque_numero, quantidade, impresso, num_bico, id_produto, descricao) "
           "values (1, current_date, 2, 9.5, 0, '04', 2, 'ETANOL HIDRATADO')");
    DiaFechado();
    testposto::Impresso(peer, vistos);
    EXPECT_EQ(Abre("50,00"), std::vector<std::string>{});
    EXPECT_TRUE(PAF().VerificaJornadaFiscal());
    const std::string impresso = testposto::Impresso(peer, vistos);
    const size_t leitura = impresso.find("LEITURA X");
    const size_t suprimento = impresso.find("SUPRIMENTO", leitura);
    const size_t semComunicacao = impresso.find("ALERTA: SEM COMUNICACAO");
    const size_t cupom = impresso.find("#CF:B01 EI0123456,789 EF0123477,289 V20,500");
    const size_t controle = impresso.find("CONTROLE DE ENCERRANTES");
    ASSERT_NE(leitura, std::string::npos) << impresso;
    ASSERT_NE(suprimento, std::string::npos) << impresso;
    ASSERT_NE(semComunicacao, std::string::npos) << impresso;
    ASSERT_NE(cupom, std::string::npos) << impresso;
    ASSERT_NE(controle, std::string::npos) << impresso;
    EXPECT_LT(leitura, suprimento);
    EXPECT_LT(impresso.find("50,00", suprimento), semComunicacao) << impresso;  // the opening value
    EXPECT_LT(suprimento, semComunicacao);
    EXPECT_LT(semComunicacao, cupom);
    EXPECT_LT(cupom, controle);
    EXPECT_NE(impresso.find("#SC:B02"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("5,899"), std::string::npos) << impresso;  // the price's three decimals
    EXPECT_EQ(impresso.find("PERDA DE COMBUST"), std::string::npos) << impresso;
    EXPECT_EQ(V("select impresso from tanque_perdas"), "0");
    EXPECT_EQ(V("select status_abastec from abastecimentos"), "4");
    // The supply is the opening value, on the printer only: the till row has no movement for it.
    EXPECT_EQ(V("select count(*) from controledocecf where sigla = 'CN'"), "1");
    EXPECT_EQ(V("select count(*) from caixa where fechado = 'N' and valor_abertura = 50"), "1");
    EXPECT_EQ(V("select count(*) from caixa_mov where historico = 'SUPRIMENTO DE CAIXA'"), "0");
}

}  // namespace
