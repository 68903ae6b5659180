// Fuel sold from the sale screen: the dispensing chosen on the dispensing
// window (Ctrl+Alt+P) becomes the coupon's fuel item, over the non-fiscal
// stand-in printer on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <thread>

#include "ecf/BrioECF.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "sim/PtyPeer.h"
#include "tests/fuel/TillPosto.h"

namespace {

class VendaCombustivel : public testing::Test {
protected:
    void SetUp() override {
        testposto::PreparaTill(m, peer);
        tela = std::make_unique<TFrmEmiCupom>();
        tela->PausaEntreItens = 0;
        tela->FormShow(nullptr);
        tela->TimerItens->stop();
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

}  // namespace
