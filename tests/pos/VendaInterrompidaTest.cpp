// A sale killed (SIGKILL) at each step from the first item to the closing,
// in a child process running the real sale path on its own data base file
// and the stand-in printer on a pseudo-terminal; the till opened again on the
// same data base and printer must find the order consistent: resumed while
// the coupon is still open on the printer, cancelled when it was left in its
// payment phase, booked when the printer had closed it, never booked by half.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <csignal>
#include <cstdlib>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFNaoFiscal.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "sim/PtyPeer.h"
#include "tests/support/ProcessoFilho.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextoImpresso.h"
#include "tests/support/caixa/CaixaEmArquivo.h"
#include "tests/support/caixa/TelaDeVenda.h"

namespace {

// The stand-in printer that kills its own process at one command of the closing.
class NaoFiscalQueMorre : public ecf::TBrioECFNaoFiscal {
public:
    using TBrioECFNaoFiscal::TBrioECFNaoFiscal;
    static inline std::string morreEm;  // "subtotal", "pagamento", "fechado"
    void SubtotalizaCupom(double desconto, const std::string& mensagem) override {
        if (morreEm == "subtotal") raise(SIGKILL);
        TBrioECFNaoFiscal::SubtotalizaCupom(desconto, mensagem);
    }
    void EfetuaPagamento(const std::string& cod, double valor, const std::string& obs, bool vinculado,
                         int meio) override {
        if (morreEm == "pagamento") raise(SIGKILL);
        TBrioECFNaoFiscal::EfetuaPagamento(cod, valor, obs, vinculado, meio);
    }
    void FechaCupom(const std::string& mensagem, int linhas) override {
        TBrioECFNaoFiscal::FechaCupom(mensagem, linhas);
        if (morreEm == "fechado") raise(SIGKILL);
    }
};

void RegistraImpressora() {
    ecf::TBrioECF::RegistraDriver(ecf::ecfQuattro, [](ecf::TBrioECF* o) -> std::unique_ptr<ecf::TBrioECFClass> {
        return std::make_unique<NaoFiscalQueMorre>(o);
    });
}

// The boxes of the child: a message carrying the data base's refusal of the
// till movement ("contabilizando") kills it in the middle of the bookkeeping,
// once the stock has been moved.
const char* const kMorreNoCaixa = "MORRE NO LANCAMENTO DO CAIXA";
class CaixasQueMatam : public testsupport::ScriptedDialogs {
public:
    CaixasQueMatam() { AcknowledgeMessages(); }
    int MessageDlg(const std::string& caption, const std::string& text, ui::TMsgDlgType type,
                   ui::TMsgDlgButtons buttons) override {
        if (text.find(kMorreNoCaixa) != std::string::npos) raise(SIGKILL);
        return ScriptedDialogs::MessageDlg(caption, text, type, buttons);
    }
};

// The demo data base with the day's till open, as the operator leaves it; at "contabilizando",
// the data base refuses every till movement.
void AbreCaixaDoDia(db::TSQLConnection& c, const std::string& passo) {
    c.ExecuteDirect("insert into caixa (id, data_abertura, hora_abertura, valor_abertura, idfunc, fechado, "
                    "idempresa, caixa, idoperador) values (1, current_date, current_timestamp, 0, 1, 'N', 1, "
                    "'001', 1)");
    if (passo != "contabilizando") return;
    c.ExecuteDirect(std::string("create exception e_morre_caixa '") + kMorreNoCaixa + "'");
    c.ExecuteDirect("create trigger caixa_mov_morre for caixa_mov before insert as begin exception e_morre_caixa; end");
}

// The child: sells two items and pays cash, killed at the step of QUENDOR_VENDA_PASSO.
TEST(VendaInterrompidaFilho, Vende) {
    const char* pasta = std::getenv("QUENDOR_VENDA_PASTA");
    if (!pasta) GTEST_SKIP() << "só no processo filho";
    const std::string passo = std::getenv("QUENDOR_VENDA_PASSO");
    RegistraImpressora();
    NaoFiscalQueMorre::morreEm = passo;
    testsupport::CaixaEmArquivo t(pasta, 0, [&](db::TSQLConnection& c) { AbreCaixaDoDia(c, passo); });
    ASSERT_TRUE(t.Aberta());
    const auto anteriores = ui::SetDialogs(std::make_unique<CaixasQueMatam>());
    t.brio->BrioECF1->ProgramaAliquota(18, 'T');
    TFrmEmiCupom& tela = t.Tela();
    testsupport::VendeCodigos(tela, {"2X4", "3"}, [&](const char* codigo) {
        if (passo == std::string("item") + (codigo[0] == '2' ? "1" : "2")) raise(SIGKILL);
    });
    testsupport::FechaPagando(tela, 50);
    raise(SIGKILL);  // after the closing: nothing left to interrupt
}

class VendaInterrompida : public testing::TestWithParam<const char*> {};

TEST_P(VendaInterrompida, BancoEImpressoraConcordamAoReabrir) {
    const std::string passo = GetParam();
    testsupport::TempDir pasta;
    sim::TPtyPeer peer;
    ASSERT_TRUE(testsupport::PreparaPastaCaixa(pasta.Path(), peer.SlavePath(), ecf::ecfQuattro));
    const int estado = testsupport::RodaTesteFilho(
        "VendaInterrompidaFilho.Vende", {{"QUENDOR_VENDA_PASTA", pasta.Path()}, {"QUENDOR_VENDA_PASSO", passo}});
    ASSERT_TRUE(testsupport::MortoPorSIGKILL(estado)) << "passo " << passo << ", estado " << estado;
    const std::string antes = testsupport::ComoTexto(peer.Received());

    RegistraImpressora();
    NaoFiscalQueMorre::morreEm.clear();
    // The data base takes till movements again.
    testsupport::CaixaEmArquivo t(pasta.Path(), 0, [&](db::TSQLConnection& c) {
        if (passo == "contabilizando") c.ExecuteDirect("drop trigger caixa_mov_morre");
    });
    ASSERT_TRUE(t.Aberta());
    // What the interrupted child left, before the screen opens.
    const std::string estoqueAntes = t.Valor("select quantidade from estoque where idproduto = 4");
    const std::string caixaAntes = t.Valor("select count(*) from caixa_mov");
    const std::string confirmadaAntes = t.Valor("select confirmada from pedido");
    const std::string coo = t.Valor("select coo from pedido");
    TFrmEmiCupom& tela = t.Tela();
    const std::string confirmada = t.Valor("select confirmada from pedido");
    const std::string cancelado = t.Valor("select cancelado from pedido");
    const int itens = std::stoi(t.Valor("select count(*) from pedido_itens"));
    // Never booked by half: the stock moved and the till movement go with the confirmation.
    EXPECT_EQ(confirmadaAntes, "N") << passo;
    EXPECT_EQ(estoqueAntes, "240") << passo;
    EXPECT_EQ(caixaAntes, "0") << passo;
    const ecf::TBrioECFEstado e = t.brio->BrioECF1->Estado();
    if (passo == "item1" || passo == "item2" || passo == "subtotal") {
        // The coupon is still open: the order is taken up again with its items on the screen.
        EXPECT_EQ(e, ecf::estVenda) << passo;
        EXPECT_EQ(confirmada, "N");
        EXPECT_EQ(cancelado, "N");
        EXPECT_EQ(tela.PnInforma->text().toStdString(), "Caixa Ocupado!");
        EXPECT_EQ(itens, passo == "item1" ? 1 : 2);
        // What the printer printed is what the data base holds.
        EXPECT_NE(antes.find("AGUA MINERAL"), std::string::npos) << antes;
        EXPECT_EQ(antes.find("OLEO LUBRIFICANTE") != std::string::npos, itens == 2) << antes;
        // The sale goes on and closes.
        tela.EnfileiraCodigo("4", false);
        tela.TimerItensTimer();
        tela.TimerItens->stop();
        EXPECT_EQ(t.Valor("select max(num_item) from pedido_itens"), std::to_string(itens + 1));
        // The new item's id is past those of the killed till's: the coupon's items in their ids'
        // order are still in their numbers' order, and no item is there twice.
        EXPECT_EQ(t.Valor("select count(*) from pedido_itens a join pedido_itens b on b.idpedido = a.idpedido "
                          "and b.id > a.id and b.num_item <= a.num_item"),
                  "0");
        EXPECT_EQ(t.Valor("select count(distinct num_item) from pedido_itens"), std::to_string(itens + 1));
        testsupport::FechaPagando(tela, 50);
        EXPECT_EQ(t.Valor("select confirmada from pedido"), "S");
        EXPECT_EQ(t.Valor("select count(*) from pedido_itens"), std::to_string(itens + 1));
        EXPECT_EQ(t.Valor("select quantidade from estoque where idproduto = 4"), "237");
        EXPECT_EQ(t.Valor("select count(*) from caixa_mov"), "1");
    } else if (passo == "fechado" || passo == "contabilizando") {
        // Closed on the printer, killed before its bookkeeping or in the middle of it: the
        // printer's last document is that coupon, and the opening books the sale once.
        EXPECT_EQ(e, ecf::estLivre);
        EXPECT_EQ(t.brio->BrioECF1->TipoUltimoDocumento(), ecf::docCF);
        EXPECT_NE(antes.find("Obrigado! Volte sempre!!!"), std::string::npos) << antes;
        EXPECT_EQ(confirmada, "S") << passo;
        EXPECT_EQ(cancelado, "N");
        EXPECT_EQ(itens, 2);
        EXPECT_EQ(t.Valor("select sum(valor) from pedido_formapag"), "50");
        EXPECT_EQ(t.Valor("select quantidade from estoque where idproduto = 4"), "238");
        EXPECT_EQ(t.Valor("select count(*) from caixa_mov"), "1");
        EXPECT_EQ(t.Valor("select historico from caixa_mov"), "EMISSAO DE CUPOM FISCAL No: " + coo);
        EXPECT_EQ(tela.PnInforma->text().toStdString(), "Caixa Livre");
        // Opened again, the screen books nothing more.
        t.Tela();
        EXPECT_EQ(t.Valor("select quantidade from estoque where idproduto = 4"), "238");
        EXPECT_EQ(t.Valor("select count(*) from caixa_mov"), "1");
    } else {
        // Left in its payment phase: the coupon and the order are cancelled.
        EXPECT_EQ(e, ecf::estLivre) << passo;
        EXPECT_EQ(t.brio->BrioECF1->TipoUltimoDocumento(), ecf::docCFCancelamento);
        EXPECT_EQ(confirmada, "N");
        EXPECT_EQ(cancelado, "S");
        EXPECT_EQ(tela.PnInforma->text().toStdString(), "Caixa Livre");
        EXPECT_EQ(t.Valor("select quantidade from estoque where idproduto = 4"), "240");
        EXPECT_EQ(t.Valor("select count(*) from caixa_mov"), "0");
    }
}

// The data base refusing the order's confirmation at the closing of a coupon the printer closed:
// nothing of the sale is booked by half (no till movement, receivables or stock), the operator
// is told, and the screen opened again, with the refusal gone, books the sale once.
TEST(VendaRecusada, ConfirmacaoRecusadaNaoContabilizaNadaEAReaberturaContabilizaUmaVez) {
    testsupport::TempDir pasta;
    sim::TPtyPeer peer;
    ASSERT_TRUE(testsupport::PreparaPastaCaixa(pasta.Path(), peer.SlavePath(), ecf::ecfQuattro));
    RegistraImpressora();
    NaoFiscalQueMorre::morreEm.clear();
    const char* const recusa = "CONFIRMACAO RECUSADA PELO BANCO";
    {
        testsupport::CaixaEmArquivo t(pasta.Path(), 0, [&](db::TSQLConnection& c) {
            AbreCaixaDoDia(c, "");
            c.ExecuteDirect("update forma_pagto set gerar_conta = 'S', quant_pagtos = 2, forma_pagto = '30/60' "
                            "where id = 1");
            c.ExecuteDirect(std::string("create exception e_recusa_confirmacao '") + recusa + "'");
            c.ExecuteDirect("create trigger pedido_recusa for pedido before update as begin "
                            "if (new.confirmada = 'S') then exception e_recusa_confirmacao; end");
        });
        ASSERT_TRUE(t.Aberta());
        t.brio->BrioECF1->ProgramaAliquota(18, 'T');
        TFrmEmiCupom& tela = t.Tela();
        testsupport::VendeCodigos(tela, {"2X4", "3"});
        t.dialogs->Clear();
        t.dialogs->AcknowledgeMessages();
        testsupport::FechaPagando(tela, 50);
        EXPECT_EQ(t.brio->BrioECF1->TipoUltimoDocumento(), ecf::docCF);
        bool avisou = false;
        for (const std::string& texto : t.dialogs->Texts()) avisou = avisou || texto.find(recusa) != std::string::npos;
        EXPECT_TRUE(avisou) << testing::PrintToString(t.dialogs->Texts());
        EXPECT_EQ(t.Valor("select confirmada from pedido"), "N");
        EXPECT_EQ(t.Valor("select count(*) from caixa_mov"), "0");
        EXPECT_EQ(t.Valor("select count(*) from contas"), "0");
        EXPECT_EQ(t.Valor("select count(*) from estoque_pendente"), "0");
        EXPECT_EQ(t.Valor("select quantidade from estoque where idproduto = 4"), "240");
    }
    testsupport::CaixaEmArquivo t(pasta.Path(), 0,
                                  [](db::TSQLConnection& c) { c.ExecuteDirect("drop trigger pedido_recusa"); });
    ASSERT_TRUE(t.Aberta());
    t.Tela();
    EXPECT_EQ(t.Valor("select confirmada from pedido"), "S");
    EXPECT_EQ(t.Valor("select count(*) from caixa_mov"), "1");
    EXPECT_EQ(t.Valor("select count(*) from contas"), "2");
    EXPECT_EQ(t.Valor("select quantidade from estoque where idproduto = 4"), "238");
}

INSTANTIATE_TEST_SUITE_P(Passos, VendaInterrompida,
                         testing::Values("item1", "item2", "subtotal", "pagamento", "fechado", "contabilizando"));

}  // namespace
