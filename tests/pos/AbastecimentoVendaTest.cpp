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
#include "tests/pos/PosTeste.h"
#include "tests/support/TextoImpresso.h"

namespace {

class VendaCombustivel : public testing::Test {
protected:
    void SetUp() override {
        m.dialogs->AcknowledgeMessages();
        ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
        impressora.WriteString("Variaveis", "Aviso_Legal", "NAO");
        impressora.WriteString("Variaveis", "NumSerie", "NAOFISCAL0000001");
        {
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteString("PAFECF", "CAIXA", "001");
            ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
            ini.WriteString("PAFECF", "Porta", peer.SlavePath());
            ini.WriteString("PAFECF", "PATHMENUFISCAL", m.pasta.Path());
            ini.WriteString("PAFECF", "Serial", CodificaTexto("NAOFISCAL0000001", paf::ChaveArqVerifica));
            ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
            ini.WriteInteger("GERAL", "DECIMAIS", 3);
        }
        m.Exec("update produtos set preco_venda = 5.899 where id = 1");
        m.Exec("insert into caixa (id, data_abertura, hora_abertura, valor_abertura, idfunc, fechado, idempresa, "
               "caixa, idoperador) values (1, current_date, current_timestamp, 0, 1, 'N', 1, '001', 1)");
        m.quendor->Dados_Empresa(1);
        m.quendor->CarregaDadosEmpresa();
        PAF().LeArquivoINI();
        ASSERT_TRUE(PAF().AbrePortaSerial());
        m.brio->BrioECF1->SetIntervaloAposComando(0);
        m.brio->BrioECF1->SetDecimaisPreco(3);
        PAF().CapturaDadosECF();
        m.brio->BrioECF1->ProgramaAliquota(18, 'T');
        for (std::string fpg : {"DINHEIRO"}) m.brio->BrioECF1->ProgramaFormaPagamento(fpg);
        DataDocumentoECF = DataAtual();
        HoraDocumentoECF = rtl::Now();
        tela = std::make_unique<TFrmEmiCupom>();
        tela->PausaEntreItens = 0;
        tela->FormShow(nullptr);
        tela->TimerItens->stop();
    }
    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    std::string V(const std::string& sql) { return m.Valor(sql); }
    std::string Impresso() {
        size_t tamanho = peer.Received().size();
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const size_t agora = peer.Received().size();
            if (agora == tamanho && i > 2) break;
            tamanho = agora;
        }
        return testsupport::ComoTexto(peer.Received());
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
    // A second fuel item is allowed (ABAST_CUPOM 2), a third refused.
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
