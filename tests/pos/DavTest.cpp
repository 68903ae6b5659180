// DAV text files imported into orders of the till, and the list of the
// orders that wait for their coupon.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <thread>

#include "ecf/BrioECF.h"
#include "platform/rtl/Files.h"
#include "pos/uFrmCupomDAVPV.h"
#include "sim/PtyPeer.h"
#include "tests/pos/PosTeste.h"
#include "tests/support/TextoImpresso.h"
#include "tests/support/ImpressoraPty.h"

namespace {

// Each test runs on its own fixture object: it writes a DAV file, imports it through m.quendor,
// then checks the tables with m.Valor. The till is set to 007 here, so whether a header counts as
// "for the till" depends on the number given to Arquivo.
class Dav : public testing::Test {
protected:
    void SetUp() override {
        m.dialogs->AcknowledgeMessages();
        m.quendor->Dados_Empresa(1);
        m.quendor->CarregaDadosEmpresa();
        m.quendor->PAFECF->gCaixa = "007";
    }
    // A header for the till, two items and a payment; the header's fields from 3 on.
    std::string Arquivo(const std::string& caixa, const std::string& numero, const std::string& total = "12.50") {
        // Fields are counted with the empty text before the first bar as 1, so N is 2, the till 3
        // and the order number 4. The total goes in twice, as fields 7 and 11.
        std::string cabecalho = "|N|" + caixa + "|" + numero + "|15/12/2026 10:00:00|15/12/2026 10:00:00|" + total +
                                "|0|0|0|" + total + "|RUA A|10||CENTRO|CIDADE|SP|01000000|JOSE DA SILVA|";
        // No leading bar here, because the piece above already ends with one; a second bar would
        // shift every later field by one.
        cabecalho += "12345678909|ISENTO|VENDA";
        // VENDA is field 22, so the loop adds fields 23 to 37: fourteen zeros and then 2D as the
        // last.
        for (int i = 23; i <= 37; ++i) cabecalho += i == 37 ? "|2D" : "|0";
        std::string texto = cabecalho + "\r\n";
        // The item lines are fixed: 2 x 2.50 = 5.00 and 0.25 x 30.00 = 7.50, which add up to the
        // default total of 12.50. Another total passed in changes the header and the payment but
        // not the items.
        texto += "|I|4|AGUA MINERAL 500ML|2|UN|2.50|0|0|5.00|7894900011517|000|5102|18|5|0.9\r\n";
        texto += "|I|3|OLEO LUBRIFICANTE|0.25|UN|30.00|0|0|7.50|7891234567895|000|5102|18|7.5|1.35\r\n";
        texto += "|P|" + total + "|0|0|Dinheiro|N\r\n";
        return texto;
    }
    // The name is the same on each call, so a test that imports twice has to write the file again
    // after the first import removes it.
    std::string Grava(const std::string& texto) { return m.pasta.Write("dav.txt", texto); }
    postest::Modulos m;
};

// Three headers cover the choice: 7 matches till 007 despite the missing zeros, 000 is taken by
// this till too, and 8 is skipped. The X line must not stop the import.
TEST_F(Dav, ImportaParaOCaixaOuTodosEPulaOsDeOutroCaixa) {
    const std::string arquivo =
        Grava(Arquivo("7", "D1") + Arquivo("000", "D2") + Arquivo("8", "D3") + "|X|linha de outro tipo\r\n");
    EXPECT_TRUE(m.quendor->CarregaDadosClientDataSet(arquivo));
    EXPECT_EQ(m.Valor("select count(*) from pedido where numdav in ('D1', 'D2')"), "2");
    EXPECT_EQ(m.Valor("select count(*) from pedido where numdav = 'D3'"), "0");
    // The items and payments of the skipped header stay out with it.
    EXPECT_EQ(m.Valor("select count(*) from pedido_itens"), "4");
    // Each order brings two items and one payment, so the two accepted orders give 4 and 2; 6 and
    // 3 would mean that D3's lines had leaked in.
    EXPECT_EQ(m.Valor("select count(*) from pedido_formapag"), "2");
    // Valor gives decimals with a comma and no trailing zero, so the 12.50 of the file reads as
    // 12,5.
    EXPECT_EQ(m.Valor("select valor_total from pedido where numdav = 'D1'"), "12,5");
    EXPECT_EQ(m.Valor("select cliente from pedido where numdav = 'D1'"), "JOSE DA SILVA");
    // Three columns in one text: confirmed S, delivered S, and the till stored as 007 although the
    // file says 7.
    EXPECT_EQ(m.Valor("select confirmada || entregue || caixa from pedido where numdav = 'D1'"), "SS007");
    EXPECT_EQ(m.Valor("select sum(quantidade) from pedido_itens i join pedido p on p.id = i.idpedido "
                      "where p.numdav = 'D1'"),
              "2,25");
    // The file carries only the name Dinheiro; the import has to turn it into the id of a payment
    // form.
    EXPECT_EQ(m.Valor("select id_formapag_cupom from pedido_formapag"), "1");
    EXPECT_FALSE(rtl::FileExists(arquivo));  // a header of the till was met: the file goes

    // Listed as waiting for their coupon; a fuel order never is.
    m.Exec("update pedido set abastecimento = 'S' where numdav = 'D2'");
    EXPECT_TRUE(m.quendor->Dados_DavPrevendaAbertos(1));
    EXPECT_EQ(m.quendor->CdsDavPV.RecordCount(), 1);
    EXPECT_EQ(m.quendor->CdsDavPV.FieldByName("NUMDAV").AsString(), "D1");
    EXPECT_FALSE(m.quendor->Dados_DavPrevendaAbertos(2));
    EXPECT_GT(m.quendor->RetornaUltimaVenda(), 0);
}

// With no header for this till the import returns false and leaves the file where it is, unlike
// the mixed file above.
TEST_F(Dav, SoDeOutroCaixaFicaNaPasta) {
    const std::string arquivo = Grava(Arquivo("8", "D3"));
    EXPECT_FALSE(m.quendor->CarregaDadosClientDataSet(arquivo));
    EXPECT_TRUE(rtl::FileExists(arquivo));
    EXPECT_EQ(m.Valor("select count(*) from pedido"), "0");
}

// The import is all or nothing: D1 comes first and is valid, yet neither its order nor its items
// may remain once D2 fails. The file stays, and the user sees a single message.
TEST_F(Dav, NumeroComSeparadorDeMilharFalhaSemDeixarMetade) {
    // The first order of the file is good; the second one's total is not a number the file may write.
    const std::string arquivo = Grava(Arquivo("7", "D1") + Arquivo("7", "D2", "1,250.00"));
    EXPECT_FALSE(m.quendor->CarregaDadosClientDataSet(arquivo));
    EXPECT_EQ(m.dialogs->Calls().size(), 1u);
    EXPECT_EQ(m.Valor("select count(*) from pedido"), "0");
    EXPECT_EQ(m.Valor("select count(*) from pedido_itens"), "0");
    EXPECT_TRUE(rtl::FileExists(arquivo));
}

// The apostrophe in D'1 must survive the insert, the search for a duplicate and the message. A
// duplicate returns false like a bad number does, but here the file is deleted.
TEST_F(Dav, OMesmoArquivoDuasVezesAvisaEApaga) {
    EXPECT_TRUE(m.quendor->CarregaDadosClientDataSet(Grava(Arquivo("7", "D'1"))));
    const std::string arquivo = Grava(Arquivo("7", "D'1"));
    EXPECT_FALSE(m.quendor->CarregaDadosClientDataSet(arquivo));
    EXPECT_EQ(m.dialogs->Last().text, "O pedido número: D'1, já foi importado anteriormente. Verifique!");
    EXPECT_FALSE(rtl::FileExists(arquivo));
    EXPECT_EQ(m.Valor("select count(*) from pedido"), "1");
}

// The window of the waiting orders: the folder watched when automatic, a
// DAV not cancelled as a pre-sale, Enter asking before it issues.
TEST_F(Dav, JanelaPegaOArquivoDaPastaEConfirmaAntesDeEmitir) {
    // Both flags are set before the window is built, since the timer is expected to be running
    // right after construction.
    m.quendor->PAFECF->gArqTXTDav = true;
    m.quendor->PAFECF->gTXTAutomatico = true;
    {
        // The inner block destroys this window and its timer before the second one is built with
        // other settings.
        TFrmCupomDAVPV janela;
        EXPECT_TRUE(janela.Timer1->isActive());
        EXPECT_FALSE(janela.BtnImpTXTDav->isHidden());
        // The timer's handler is called directly, so the test needs no event loop and no waiting.
        // An empty folder must leave the timer running for the next try.
        janela.Timer1Timer();  // nothing in the folder yet
        EXPECT_EQ(janela.sIDPedido, 0);
        EXPECT_TRUE(janela.Timer1->isActive());
        ASSERT_EQ(std::system(("mkdir -p '" + TFrmCupomDAVPV::PastaTXT() + "'").c_str()), 0);
        const std::string arquivo = TFrmCupomDAVPV::PastaTXT() + "/dav1.txt";
        rtl::WriteFileBytes(arquivo, Arquivo("7", "D1"));
        janela.Timer1Timer();
        // The outcome is read from two fields: sIDPedido holds the chosen order, 0 while there is
        // none, and sCancelado tells a cancellation from an issue.
        EXPECT_GT(janela.sIDPedido, 0);
        EXPECT_FALSE(janela.sCancelado);
        EXPECT_EQ(m.Valor("select numdav from pedido where id = " + std::to_string(janela.sIDPedido)), "D1");
        EXPECT_FALSE(rtl::FileExists(arquivo));
    }
    m.quendor->PAFECF->gTXTAutomatico = false;
    // Order 900 has a numpv and no numdav, which makes it a pre-sale, while the imported D1 is a
    // DAV.
    m.Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, confirmada, "
           "cancelado, abastecimento, coo, valor_total, numpv) values (900, 1, 1, 1, 1, current_date, 'S', 'N', 'N', 0, "
           "3, 'PV9')");
    TFrmCupomDAVPV janela;
    EXPECT_FALSE(janela.Timer1->isActive());
    // The window is never shown on screen, so FormShow is called by hand before the grid is read:
    // D1 in row 0, order 900 in row 1.
    janela.FormShow();
    ASSERT_EQ(janela.Grid->rowCount(), 2);
    EXPECT_EQ(janela.Grid->item(0, 4)->text().toStdString(), "D1");
    janela.Grid->selectRow(0);
    janela.ActCancelarExecute();
    EXPECT_EQ(m.dialogs->Last().text, "O registro selecionado não é uma Pré-venda!!!");
    EXPECT_EQ(janela.sIDPedido, 0);
    // The answer is set before the action, because the question is asked while the action runs. A
    // No must leave sIDPedido at 0.
    m.dialogs->Answer(ui::mrNo);
    janela.ActImprimirExecute();
    EXPECT_EQ(m.dialogs->Last().text, "Confirma a emissão do cupom deste registro?");
    EXPECT_EQ(janela.sIDPedido, 0);
    janela.Grid->selectRow(1);
    m.dialogs->Answer(ui::mrYes);
    janela.ActCancelarExecute();
    EXPECT_EQ(m.dialogs->Last().text, "Confirma o cancelamento desta Pré-Venda?");
    EXPECT_EQ(janela.sIDPedido, 900);
    EXPECT_TRUE(janela.sCancelado);
}

// Pre-sales left open: printed as a coupon and cancelled at once when dated
// two days ago or earlier, on the stand-in printer.
class PrevendaPendente : public testing::Test {
protected:
    // The printer is configured on the simulated port before it is activated, and the rate and
    // payment form are programmed only after that. If activation fails, the ASSERT ends the setup
    // and the test body does not run.
    void SetUp() override {
        m.dialogs->AcknowledgeMessages();
        postest::GravaNaoFiscal(m, peer.SlavePath(), ecf::ecfNaoFiscal, false);
        ASSERT_TRUE(postest::AtivaImpressora(m));
        paf::TFuncoesPAF& p = *m.quendor->PAFECF;
        p.CapturaDadosECF();
        m.brio->BrioECF1->ProgramaAliquota(18, 'T');
        std::string dinheiro = "DINHEIRO";
        m.brio->BrioECF1->ProgramaFormaPagamento(dinheiro);
        // These are globals that outlive the fixture, so they are set again for each test.
        DataDocumentoECF = DataAtual();
        HoraDocumentoECF = rtl::Now();
    }
    // An order confirmed in the back office, dated some days ago, with two waters.
    void Pedido(int id, int diasAtras, const std::string& numpv, const std::string& numdav) {
        // An empty numpv or numdav is stored as null, and this is how a test chooses between a
        // pre-sale and a DAV. A coo of 0 stands for an order without a coupon yet.
        m.Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, hora_pedido, "
               "data_entrega, confirmada, entregue, cancelado, abastecimento, coo, valor, valor_total, numpv, numdav, "
               "id_formapag) values (" + std::to_string(id) + ", 1, 1, 1, 1, current_date - " +
               std::to_string(diasAtras) + ", current_timestamp, current_date, 'S', 'S', 'N', 'N', 0, 5, 5, " +
               (numpv.empty() ? "null" : "'" + numpv + "'") + ", " + (numdav.empty() ? "null" : "'" + numdav + "'") +
               ", 1)");
        // The item reuses the order's id as its own, which keeps it unique as long as each order
        // has one item. Its 2 x 2.5 matches the order's total of 5.
        m.Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
               "valor_total, cancelado, num_item, ean13) values (" + std::to_string(id) + ", " + std::to_string(id) +
               ", 4, 'AGUA MINERAL 500ML', 2, 2.5, 0, 0, 5, 'N', 1, '7894900011517')");
    }
    // Everything the printer printed, once it stops.
    std::string Impresso() {
        size_t desdeOInicio = 0;
        return testsupport::Impresso(peer, desdeOInicio);
    }
    // Declared before m, so it is built first and destroyed last: the printer's end of the line
    // still exists while the modules shut down.
    sim::TPtyPeer peer;
    postest::Modulos m;
};

// The limit is today minus two: 101, three days old, falls under it, while 102, from yesterday,
// does not. 103 is just as old as 101 but has only a numdav, so age alone is not enough.
TEST_F(PrevendaPendente, DeTresDiasEImpressaECanceladaADeOntemEODAVFicam) {
    Pedido(101, 3, "PV1", "");
    Pedido(102, 1, "PV2", "");
    Pedido(103, 3, "", "D9");
    // The call returns false even though it prints and cancels order 101, so false must not be
    // read as "nothing was done".
    EXPECT_FALSE(m.quendor->LocalizaCancelaPrevendaPendente(DataAtual() - 2));
    EXPECT_EQ(m.Valor("select cancelado from pedido where id = 101"), "S");
    EXPECT_NE(m.Valor("select coo from pedido where id = 101"), "0");
    EXPECT_EQ(m.Valor("select sum(valor) from pedido_formapag where idpedido = 101"), "5");
    EXPECT_EQ(m.Valor("select cancelado || coo from pedido where id = 102"), "N0");
    EXPECT_EQ(m.Valor("select cancelado || coo from pedido where id = 103"), "N0");
    const std::string impresso = Impresso();
    // The coupon puts PV before the stored number, so PV1 is printed as PVPV1.
    EXPECT_NE(impresso.find("PVPV1"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("AGUA MINERAL"), std::string::npos) << impresso;
    // The printer must end up free, with no coupon left open to block the next sale.
    EXPECT_EQ(m.brio->BrioECF1->Estado(), ecf::estLivre);
}

// The coupon's buyer comes from the order's contact, not from what the order kept of it.
TEST_F(PrevendaPendente, CompradorDoCupomVemDoContato) {
    Pedido(104, 3, "PV4", "");
    // The order gets contact 2 plus an address and a CPF that differ from that contact's, so the
    // check below shows which source was used.
    m.Exec("update pedido set idcliente = 2, end_entrega = 'ENDERECO ANTIGO', cnpjcpf = '11111111111' where id = 104");
    EXPECT_FALSE(m.quendor->LocalizaCancelaPrevendaPendente(DataAtual() - 2));
    EXPECT_EQ(m.Valor("select cancelado from pedido where id = 104"), "S");
    // ClienteCupom is a global that still holds the buyer's data after the call, which lets the
    // test compare all ten fields as one text.
    const TClienteCupom& c = ClienteCupom;
    EXPECT_EQ(c.Cliente + "|" + c.Endereco + "|" + c.Numero + "|" + c.Complemento + "|" + c.Bairro + "|" + c.Cidade +
                  "|" + c.UF + "|" + c.Cep + "|" + c.CPF + "|" + c.Identidade,
              "MARIA APARECIDA SOUZA|RUA DAS FLORES|25|APTO 12|JARDIM AMÉRICA|CAMPINAS|SP|13010000|52998224725|"
              "123456789");
}

}  // namespace
