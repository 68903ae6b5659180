// Fuel sold from the sale screen: the dispensing chosen on the dispensing
// window (Ctrl+Alt+P) becomes the coupon's fuel item, over the non-fiscal
// stand-in printer on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <thread>

#include <QAction>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "fuel/uFrmEstoqueFisico.h"
#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uFrmPrincipalECF.h"
#include "sim/PtyPeer.h"
#include "tests/fuel/TillPosto.h"
#include "tests/pos/JanelaModal.h"
#include "tests/support/caixa/TelaDeVenda.h"

namespace {

class VendaCombustivel : public testing::Test {
protected:
    void SetUp() override {
        testposto::PreparaTill(m, peer);
        tela = testsupport::NovaTelaDeVenda();
    }
    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    std::string V(const std::string& sql) { return m.Valor(sql); }
    std::string Impresso() {
        size_t vistos = 0;
        return testposto::Impresso(peer, vistos);
    }

    sim::TPtyPeer peer;
    postest::Modulos m;
    std::unique_ptr<TFrmEmiCupom> tela;
};

TEST_F(VendaCombustivel, TheChosenDispensingIsTheCouponsFuelItem) {
    ASSERT_TRUE(m.posto->RegistraAbastecimentos("01", "", "", 123477.289, 20.5, 5.899, 0, false, false, ""));
    const int id = std::stoi(V("select id from abastecimentos"));
    // What the dispensing window hands over when the operator chooses the row.
    tela->MostraAbastecimentos = [&] {
        ASSERT_TRUE(m.posto->Dados_Abastecimentos1(0, 0));
        db::TClientDataSet& a = m.posto->CdsAbastecimentos1;
        AbastecimentoAtual.ID = a.FieldByName("ID").AsInteger();
        AbastecimentoAtual.Num_Bico = a.FieldByName("NUM_BICO").AsString();
        AbastecimentoAtual.Encerrante = a.FieldByName("ENCERRANTE").AsFloat();
        AbastecimentoAtual.Litros = a.FieldByName("LITROS").AsFloat();
        AbastecimentoAtual.Preco_Unit = a.FieldByName("PRECO_UNIT").AsFloat();
        AbastecimentoAtual.Valor_Total = a.FieldByName("VALOR_TOTAL").AsFloat();
    };
    tela->ActAbastecimentoExecute();
    ASSERT_EQ(tela->CdsListaProd.size(), 1u);
    EXPECT_EQ(tela->CdsListaProd.front().codigo, "20,500x0000000000001");
    while (!tela->CdsListaProd.empty()) tela->TimerItensTimer();
    tela->TimerItens->stop();
    ASSERT_EQ(V("select count(*) from pedido_itens"), "1") << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(V("select id_abastecimento from pedido_itens"), std::to_string(id));
    EXPECT_EQ(V("select id_bico from pedido_itens"), "1");
    EXPECT_EQ(V("select ef from pedido_itens"), "123477,289");
    EXPECT_EQ(V("select ei from pedido_itens"), "123456,789");
    EXPECT_EQ(V("select status_abastec from abastecimentos"), "4");
    EXPECT_EQ(V("select abastecimento from pedido"), "S");
    // With ABAST_CUPOM 1 the next fuel item is refused before the window opens.
    {
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteInteger("GERAL", "ABAST_CUPOM", 1);
    }
    PAF().gAbastCupom = 1;
    tela->MostraAbastecimentos = [] { ADD_FAILURE() << "the window must not open"; };
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    tela->ActAbastecimentoExecute();
    EXPECT_EQ(m.dialogs->Texts().back(), "Total de abastecimentos permitidos já atingido!");
    const std::string cupom = Impresso();
    EXPECT_NE(cupom.find("GASOLINA COMUM"), std::string::npos) << cupom;
    EXPECT_NE(cupom.find("20,500"), std::string::npos) << cupom;
}

// "Fechar Jornada" at the station: the dispensing left out of a coupon is sold,
// the totalizer control prints before the Z, and the day's LMC page is written.
class FimDiaPosto : public testing::Test {
protected:
    void SetUp() override {
        testposto::PreparaTill(m, peer);
        m.InsereUsuario(20, "SUPERVISOR", "s3nh4", 1);
        m.Exec("update caixa set fechado = 'S', data_fechamento = current_date");
        // No controller answers here: the totalizers come from the data base alone.
        m.Exec("delete from config_posto");
        janela = std::make_unique<TFrmPrincipalECF>();
        janela->Timer1->stop();
    }
    void TearDown() override { janela.reset(); }
    std::string V(const std::string& sql) { return m.Valor(sql); }

    sim::TPtyPeer peer;
    postest::Modulos m;
    std::unique_ptr<TFrmPrincipalECF> janela;
};

TEST_F(FimDiaPosto, TheTotalizerControlPrintsBeforeTheZAndTheLMCPageIsWritten) {
    ASSERT_TRUE(m.posto->RegistraAbastecimentos("01", "", "", 123477.289, 20.5, 5.899, 0, false, false, ""));
    size_t vistos = 0;
    testposto::Impresso(peer, vistos);
    // On the last day of a month the tank stock is asked first.
    if (rtl::DateOf(DataAtual()) == rtl::DateOf(UltimoDiaMes(DataAtual())))
        postest::QuandoAbrir<TFrmEstoqueFisico>([this](TFrmEstoqueFisico& f) {
            m.posto->GravaEstoqueFisico(1, RetornaEstoqueBico("01"));
            m.posto->GravaEstoqueFisico(2, RetornaEstoqueBico("02"));
            f.Close();
        });
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    m.dialogs->Answer(ui::mrYes);
    {
        ui::TEntradaRoteiro digitacao({"@Liberação", "supervisor", "s3nh4"});
        janela->ActFecharJornada->trigger();
    }
    const std::string impresso = testposto::Impresso(peer, vistos);
    EXPECT_EQ(m.quendor->PAFECF->sControleECFAtivo, 3) << testing::PrintToString(m.dialogs->Texts());
    // The pending dispensing became a coupon, then the control, then the Z.
    EXPECT_EQ(V("select status_abastec from abastecimentos"), "4");
    const size_t cupom = impresso.find("#CF:B01 EI0123456,789 EF0123477,289 V20,500");
    const size_t controle = impresso.find("CONTROLE DE ENCERRANTES");
    const size_t z = impresso.find("REDUCAO Z");
    ASSERT_NE(cupom, std::string::npos) << impresso;
    ASSERT_NE(controle, std::string::npos) << impresso;
    ASSERT_NE(z, std::string::npos) << impresso;
    EXPECT_LT(cupom, controle);
    EXPECT_LT(controle, z);
    const std::string linhas = impresso.substr(controle, z - controle);
    // No Z before this one in the fresh data base: each nozzle from its totalizer at the day's
    // start, as the coupon has it.
    EXPECT_NE(linhas.find("#CE:B01  EI0123456,789 EF0123477,289 V20,500"), std::string::npos) << linhas;
    EXPECT_NE(linhas.find("#CE:B02  EI0065432,100 EF0065432,100 V0,000"), std::string::npos) << linhas;
    // The LMC page of the movement day: one row per fuel with its stock after the day.
    EXPECT_EQ(V("select count(*) from livro_lmc_pag where data_pagina = current_date"), "2");
    EXPECT_EQ(V("select est_fechamento from livro_lmc_pag where id_produto = 1"), "14979,5");
    EXPECT_EQ(V("select est_fechamento from livro_lmc_pag where id_produto = 2"), "12000");
}

}  // namespace
