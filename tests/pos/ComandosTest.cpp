// The sale screen's side commands in coupon mode over the non-fiscal stand-in
// printer on a pseudo-terminal: a pre-sale chosen on its window issued as a
// coupon equal to it (or cancelled at once), the scale, the TEF manager's
// administrative function, the VidaLink authorisation and the manual note
// against their simulators, and each refusal where the state does not allow it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/unitVidaLink.h"
#include "ecf/BrioECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/EntradaRoteiro.h"
#include "pos/uFrmAbreCaixa.h"
#include "pos/uFrmCupomDAVPV.h"
#include "pos/uFrmFechaCaixa.h"
#include "pos/uFrmIdenticaCliente.h"
#include "pos/uFrmPrincipalECF.h"
#include "pos/uFrmRegistraDescAcres.h"
#include "pos/uFrmValSupSangria.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFechaMesa.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uFrmPequenas.h"
#include "pos/uFrmProdutos.h"
#include "sim/BalancaSim.h"
#include "sim/PtyPeer.h"
#include "sim/TefSim.h"
#include "sim/VidaLinkSim.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"
#include "tests/pos/VendaPorTeclas.h"
#include "tests/support/ImpressoraPty.h"
#include "tests/support/TextoImpresso.h"
#include "tests/support/caixa/TelaDeVenda.h"

namespace {

// Compared whole with the message shown, so it has to follow the program's text character by
// character.
const char* const kBloqueado = "Sistema bloqueado. Tenter entrar novamente!";
// The line break is written as carriage return and line feed and takes part in the comparison.
const char* const kCupomAberto =
    "É necessário fechar ou cancelar o cupom em aberto \r\nantes de prosseguiur com esta operação!";

// Each test has its own printer peer, modules and sale screen. The members are destroyed in
// reverse order of declaration, so the screen goes before the modules and the modules before the
// peer they print to; keep that order when adding members.
class Comandos : public testing::Test {
protected:
    // The steps build on each other: settings first, then the till opened and the printer
    // activated, then the printer programmed, and the sale screen last, because it takes its menu
    // and commands from the settings in force when it is created.
    void SetUp() override {
        m.dialogs->AcknowledgeMessages();
        // The program is given the slave end of the pseudo-terminal as its printer port; what it
        // sends there is what Impresso() later reads from peer.
        postest::GravaNaoFiscal(m, peer.SlavePath());
        {
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteInteger("TEF", "NumCartoes", 1);
            ini.WriteInteger("TEF", "TIPOTEF", 0);
            // A shop that takes DAVs; tables and fuel are turned on where a case needs them.
            ini.WriteBool("GERAL", "DAVPV", true);
        }
        // A fixed price, so that one unit of product 3 comes to 10.00, the same as the oil line of
        // PedidoPronto.
        m.Exec("update produtos set preco_venda = 10, preco_compra = 5 where id = 3");
        postest::AbreCaixa(m);
        // A fatal failure in SetUp keeps the test body from running, so no case goes on without a
        // printer.
        ASSERT_TRUE(postest::AtivaImpressora(m));
        paf::TFuncoesPAF& p = PAF();
        p.CapturaDadosECF();
        m.brio->BrioECF1->ProgramaAliquota(18, 'T');
        // The means of payment must exist in the printer before a coupon is paid; the closings
        // below expect DINHEIRO on paper.
        for (std::string fpg : {"DINHEIRO", "CARTAO"}) m.brio->BrioECF1->ProgramaFormaPagamento(fpg);
        p.gEscalaEsperaTEF = 0.05;
        p.gLimiteRespostaTEF = 60;
        p.ArqTemp = m.pasta.File("INTPOS.001");
        // These two are not members of the fixture, so they are set anew for each test rather than
        // carried over from the one before.
        DataDocumentoECF = DataAtual();
        HoraDocumentoECF = rtl::Now();
        tela = testsupport::NovaTelaDeVenda(1);
        // Throws away what the preparation printed, so the first reading in a test holds only what
        // that test caused.
        Impresso();
    }
    // The shop's kind in the settings file, read again.
    void Loja(bool dav, bool restaurante, bool posto, int tipoTef = 0) {
        {
            // Scoped so that the settings file is released before LeArquivoINI reads it again. All
            // four settings are written each time, so nothing is left from an earlier kind of
            // shop. The existing screen is not rebuilt: a test that looks at its menu creates a
            // new one afterwards.
            ini::TIniFile ini(paf::ArquivoArqVerifica());
            ini.WriteBool("GERAL", "DAVPV", dav);
            ini.WriteBool("GERAL", "RESTAURANTE", restaurante);
            ini.WriteBool("GERAL", "POSTO", posto);
            ini.WriteInteger("TEF", "TIPOTEF", tipoTef);
        }
        if (posto) m.posto->GravaArquivoConfigPosto();  // the station's nozzles, for its checks
        PAF().LeArquivoINI();
    }
    // The table command of a restaurant.
    void Mesas() {
        // The command is refused in a shop without tables, so the restaurant setting is turned on
        // around the call and the DAV shop of SetUp put back after it; the other cases of the same
        // table then see the usual shop.
        Loja(true, true, false);
        tela->ActFecharMesaExecute();
        Loja(true, false, false);
    }
    // The fuel command of a station.
    void Abastecimentos() {
        // Changes only the value in memory, not the settings file, and puts it back to off for the
        // cases that follow.
        PAF().gPosto = true;
        tela->ActAbastecimentoExecute();
        PAF().gPosto = false;
    }
    void TearDown() override { tela.reset(); }

    // The live object of the modules: a value assigned through it counts at once, until
    // LeArquivoINI loads the file again.
    paf::TFuncoesPAF& PAF() { return *m.quendor->PAFECF; }
    std::string V(const std::string& sql) { return m.Valor(sql); }
    ecf::TBrioECFEstado Estado() { return m.brio->BrioECF1->Estado(); }
    // Gives what was printed since the previous call and moves vistos on, so each text is seen
    // once; calling it and ignoring the result is how a test discards earlier output.
    std::string Impresso() { return testsupport::Impresso(peer, vistos); }
    // Feeds the codes through the screen's queue and runs the timer's handler by hand, so the sale
    // needs no event loop and no waiting. The loop ends because the handler takes entries off the
    // queue. The timer is stopped at the end, so it does not fire during a later window's event
    // loop.
    void Vende(const std::vector<std::string>& codigos, bool automatico = false) {
        for (const auto& c : codigos) tela->EnfileiraCodigo(c, automatico);
        while (!tela->CdsListaProd.empty()) tela->TimerItensTimer();
        tela->TimerItens->stop();
    }
    // The captions a menu of the sale screen's menu bar offers (entries shown and enabled).
    std::vector<std::string> ItensDoMenu(const std::string& menu) {
        std::vector<std::string> itens;
        for (QAction* topo : tela->MenuPrincipal->actions()) {
            // Passes over plain actions, hidden menus and menus with another caption. A menu that
            // is hidden or absent therefore gives an empty list, which is what the check of the
            // NFC-e menu in coupon mode expects.
            if (!topo->menu() || !topo->isVisible() || topo->text().remove('&').toStdString() != menu) continue;
            for (QAction* a : topo->menu()->actions())
                if (!a->isSeparator() && a->isVisible() && a->isEnabled()) itens.push_back(a->text().toStdString());
        }
        return itens;
    }
    // Matches the whole text, not a part of it, against every dialog since the last Clear().
    bool Mostrou(const std::string& texto) {
        for (const auto& t : m.dialogs->Texts())
            if (t == texto) return true;
        return false;
    }
    // A pre-sale (numpv) or DAV (numdav) confirmed in the back office: two waters
    // and an oil for 15.00, paid with one cash row; fuel orders never show.
    void PedidoPronto(int id, const std::string& numpv, const std::string& numdav, const char* abastecimento = "N") {
        // An empty number becomes SQL null instead of an empty string, so an order holds a
        // pre-sale number, a DAV number or neither.
        auto texto = [](const std::string& s) { return s.empty() ? std::string("null") : "'" + s + "'"; };
        const std::string i = std::to_string(id);
        // The coo of 0 stands for an order that has no coupon yet; the tests look for another
        // value once it was issued.
        m.Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, "
               "hora_pedido, data_entrega, confirmada, entregue, cancelado, abastecimento, coo, valor, valor_total, "
               "numpv, numdav, id_formapag, cliente, cnpjcpf) values (" + i +
               ", 1, 1, 1, 1, current_date, current_timestamp, current_date, 'S', 'S', 'N', '" + abastecimento +
               "', 0, 15, 15, " + texto(numpv) + ", " + texto(numdav) + ", 1, 'JOSE DA SILVA', '12345678909')");
        // The item ids are the order's id with a digit added, so order 101 has items 1011 and
        // 1012. Two waters at 2.50 make 5.00, and the oil of the next row adds 10.00, which gives
        // the order's 15.00.
        m.Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
               "valor_total, cancelado, num_item, ean13) values (" + i + "1, " + i +
               ", 4, 'AGUA MINERAL 500ML', 2, 2.5, 0, 0, 5, 'N', 1, '7894900011517')");
        m.Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo, "
               "valor_total, cancelado, num_item, ean13) values (" + i + "2, " + i +
               ", 3, 'OLEO LUBRIFICANTE', 1, 10, 0, 0, 10, 'N', 2, '7891234567895')");
        // The payment row covers the full 15.00 and is still unconfirmed, so the closing can use
        // it as it stands.
        m.Exec("insert into pedido_formapag (id, idpedido, tipo_documento, descricao, valor, troco, "
               "id_formapag_cupom, vincular, confirmado) values (" + i + ", " + i + ", 0, 'Dinheiro', 15, 0, 1, 'N', "
               "'N')");
    }
    // The pre-sale window as the operator works it: the list checked, then a row chosen.
    void EscolheNaJanela(const std::string& numero, bool cancela, std::vector<std::string>* listados) {
        // Runs after this method has returned, when the window opens. The number and the flag are
        // therefore captured by copy, while listados is a copied pointer, so the caller's vector
        // must live until the window has closed.
        postest::QuandoAbrir<TFrmCupomDAVPV>([=, this](TFrmCupomDAVPV& j) {
            int linha = -1;
            for (int r = 0; r < j.Grid->rowCount(); ++r) {
                const std::string dav = j.Grid->item(r, 4)->text().toStdString();
                const std::string pv = j.Grid->item(r, 5)->text().toStdString();
                // Each row is recorded as DAV number, slash, pre-sale number: a pre-sale reads
                // "/PV1" and a DAV "D7/".
                if (listados) listados->push_back(dav + "/" + pv);
                if (dav == numero || pv == numero) linha = r;
            }
            // A look at the window (QUENDOR_CAPTURA names a folder for the picture).
            if (const char* pasta = std::getenv("QUENDOR_CAPTURA"))
                j.grab().save(QString::fromStdString(std::string(pasta) + "/cupom_dav_pv.png"));
            // No row has the number. Tests pass "nenhum" on purpose to read the list and leave
            // without choosing.
            if (linha < 0) {
                j.ActEncerrar->trigger();
                return;
            }
            j.Grid->selectRow(linha);
            // Given beforehand, since both commands below ask for confirmation before they act.
            m.dialogs->Answer(ui::mrYes);
            if (cancela)
                j.ActCancelarExecute();
            else
                j.ActImprimirExecute();
        });
    }

    sim::TPtyPeer peer;
    postest::Modulos m;
    std::unique_ptr<TFrmEmiCupom> tela;
    // How much of the printer's output Impresso() has already handed out.
    size_t vistos = 0;
};

using testsupport::EmOrdem;

TEST_F(Comandos, PreVendaEscolhidaNaJanelaSaiComoCupomIgualAEla) {
    PedidoPronto(101, "PV1", "");
    PedidoPronto(102, "", "D7");
    PedidoPronto(103, "PV3", "", "S");  // a fuel order
    // Filled while the command below runs, because the window is worked from inside it.
    std::vector<std::string> listados;
    EscolheNaJanela("PV1", false, &listados);
    tela->ActImprimirDAVExecute();
    // The fuel order 103 is not among them although it has a pre-sale number.
    EXPECT_EQ(listados, (std::vector<std::string>{"/PV1", "D7/"}));
    // The rest of the test is about order 101 being the current one, so it stops here otherwise.
    ASSERT_EQ(m.quendor->CdsPedidos.FieldByName("ID").AsInteger(), 101) << testing::PrintToString(m.dialogs->Texts());
    EXPECT_TRUE(tela->sDAV);
    EXPECT_EQ(Estado(), ecf::estVenda);
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Caixa Ocupado!");
    EXPECT_TRUE(EmOrdem(tela->Memo->toPlainText().toStdString(),
                        {"001  7894900011517  AGUA MINERAL", "002  7891234567895  OLEO LUBRIFICANTE"}));
    if (const char* pasta = std::getenv("QUENDOR_CAPTURA")) {
        tela->resize(1024, 768);
        tela->grab().save(QString::fromStdString(std::string(pasta) + "/venda_dav.png"));
    }
    // F4: the pre-sale's own cash row pays it.
    tela->MostraFechamento = [](TFrmFecharCupom& f) {
        f.FormShow(nullptr);
        f.ActConfirmarExecute();
        return f.sOK;
    };
    tela->ActFechamentoCupomExecute();
    const std::string cupom = Impresso();
    // EmOrdem wants the pieces one after another, so the total must come after the items and the
    // means of payment after the total. The last piece carries the order's number, PV1.
    EXPECT_TRUE(EmOrdem(cupom, {"AGUA MINERAL", "OLEO LUBRIFICANTE", "TOTAL  R$          15,00", "DINHEIRO",
                                "15,00", "PVPV1"}));
    EXPECT_EQ(V("select confirmada || cancelado from pedido where id = 101"), "SN");
    EXPECT_NE(V("select coo from pedido where id = 101"), "0");
    // Still two items adding up to 5.00 + 10.00: issuing the coupon must not copy the order's
    // items.
    EXPECT_EQ(V("select count(*) || ' ' || cast(sum(valor_total) as numeric(9, 2)) from pedido_itens "
                "where idpedido = 101"),
              "2 15.00");
    // One payment row only, so the order's own row was used and no second one was added.
    EXPECT_EQ(V("select count(*) || ' ' || cast(sum(valor) as numeric(9, 2)) from pedido_formapag "
                "where idpedido = 101"),
              "1 15.00");
    EXPECT_EQ(V("select count(*) from pedido"), "3");  // no order of its own
    EXPECT_EQ(V("select coo from pedido where id = 102"), "0");
    EXPECT_EQ(Estado(), ecf::estLivre);
    EXPECT_FALSE(tela->sDAV);
    // With TXT_AUTOMATICO the window comes back by itself after the sale.
    PAF().gTXTAutomatico = true;
    // The window's handler appends to the vector, so the first listing has to go before the second
    // is compared.
    listados.clear();
    EscolheNaJanela("nenhum", false, &listados);
    tela->ContinuaAposDocumento();
    // Only the DAV is left: order 101 has its coupon now, and the fuel order is not listed.
    EXPECT_EQ(listados, std::vector<std::string>{"D7/"});
}

TEST_F(Comandos, PreVendaCanceladaNaJanelaSaiEmDinheiroEECanceladaNaHora) {
    PedidoPronto(101, "PV1", "");
    EscolheNaJanela("PV1", true, nullptr);
    tela->ActImprimirDAVExecute();
    const std::string impresso = Impresso();
    // The coupon is issued in full and paid in cash before it is cancelled, so both the sale and
    // the cancellation are on paper.
    EXPECT_TRUE(EmOrdem(impresso, {"AGUA MINERAL", "OLEO LUBRIFICANTE", "DINHEIRO", "15,00", "PVPV1"})) << impresso;
    EXPECT_NE(impresso.find("*** CUPOM CANCELADO ***"), std::string::npos) << impresso;
    // The order keeps the number of the coupon it was issued on, and is marked as cancelled.
    EXPECT_EQ(V("select cancelado from pedido where id = 101"), "S");
    EXPECT_NE(V("select coo from pedido where id = 101"), "0");
    // The pre-sale's own cash row and the one the coupon was paid with; the day's means net nothing.
    EXPECT_EQ(V("select count(*) || ' ' || cast(sum(valor) as numeric(9, 2)) from pedido_formapag "
                "where idpedido = 101 and descricao = 'Dinheiro'"),
              "2 30.00");
    // The 15.00 received and the 15.00 given back cancel out in the day's totals.
    EXPECT_EQ(V("select sum(valor) from paf_registro_a2"), "0");
    EXPECT_EQ(Estado(), ecf::estLivre);
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Caixa Livre");
    // Either state will do, a closed data set or an open one without rows; what must not remain is
    // a current order.
    EXPECT_FALSE(m.quendor->CdsPedidos.Active() && !m.quendor->CdsPedidos.IsEmpty());
}

TEST_F(Comandos, JanelaFechadaSemEscolhaNaoAbreCupom) {
    PedidoPronto(101, "PV1", "");
    EscolheNaJanela("nenhum", false, nullptr);
    tela->ActImprimirDAVExecute();
    EXPECT_EQ(Estado(), ecf::estLivre);
    EXPECT_EQ(V("select coo from pedido where id = 101"), "0");
    // Not one character may reach the printer when the operator leaves without choosing.
    EXPECT_TRUE(Impresso().empty());
}

// A closed table's order: issued with its items for the table's customer, or
// closed at once when it totals nothing.
TEST_F(Comandos, PedidoDaMesaFechadaAbreOCupomComOCPFDoCliente) {
    // Customer 1 is the one PedidoPronto puts on the order. The order itself carries another name,
    // JOSE DA SILVA, so the name printed shows that it was read from the customer's record.
    m.Exec("update contato set cnpj_cpf = '12345678909', nome = 'MARIA DA MESA' where id = 1");
    m.Exec("insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa) values "
           "(5, 1, current_date, current_timestamp, 15, 1, '05')");
    PedidoPronto(201, "", "");
    // id_mesa takes the id of the row in mesas_abertas, 5, not the number of the table in it.
    m.Exec("update pedido set id_mesa = 5, numpv = null, numdav = null where id = 201");
    tela->EmitePedidoMesa(201);
    EXPECT_TRUE(tela->sMesa);
    EXPECT_EQ(Estado(), ecf::estVenda) << testing::PrintToString(m.dialogs->Texts());
    const std::string impresso = Impresso();
    EXPECT_TRUE(EmOrdem(impresso, {"CPF/CNPJ consumidor: 12345678909", "MARIA DA MESA", "AGUA MINERAL",
                                   "OLEO LUBRIFICANTE"}))
        << impresso;
    tela->MostraFechamento = [](TFrmFecharCupom& f) {
        f.FormShow(nullptr);
        f.ActConfirmarExecute();
        return f.sOK;
    };
    tela->ActFechamentoCupomExecute();
    EXPECT_EQ(V("select confirmada from pedido where id = 201"), "S");
    // A table whose order was paid ends with status 3; the one with nothing to pay, below, ends
    // with 2.
    EXPECT_EQ(V("select status from mesas_abertas where id = 5"), "3");

    // Nothing to pay: confirmed, the table closed (2) and the coupon cancelled at once.
    m.Exec("insert into mesas_abertas (id, id_mesa, data, hora, valor, status, numero_mesa) values "
           "(6, 2, current_date, current_timestamp, 0, 1, '06')");
    PedidoPronto(202, "", "");
    // Both the total and the items are emptied, so the order has nothing that could be sold.
    m.Exec("update pedido set id_mesa = 6, valor_total = 0 where id = 202");
    m.Exec("update pedido_itens set cancelado = 'S' where idpedido = 202");
    tela->EmitePedidoMesa(202);
    // Confirmed and cancelled together, unlike the paid order, which stays uncancelled.
    EXPECT_EQ(V("select confirmada || cancelado from pedido where id = 202"), "SS");
    EXPECT_EQ(V("select status from mesas_abertas where id = 6"), "2");
    EXPECT_EQ(Estado(), ecf::estLivre);
    // An order that has its coupon already is not issued again.
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    // Order 201 got its coupon in the first half of the test, so this second attempt must be
    // refused and leave the printer free.
    tela->EmitePedidoMesa(201);
    EXPECT_EQ(m.dialogs->Texts(), std::vector<std::string>{"Este pedido não pode ser impresso!!!"});
    EXPECT_EQ(Estado(), ecf::estLivre);
}

// The scale on a pseudo-terminal: the weight read is the next item's quantity.
TEST_F(Comandos, PesoDaBalancaViraAQuantidadeDoProximoItem) {
    // A second pseudo-terminal, so the scale's traffic does not mix with the printer's.
    sim::TPtyPeer pino;
    sim::TBalancaSim balanca(pino, sim::TBalancaSim::kToledo);
    balanca.SetPeso(1.25);
    // The product must be one sold in fractions for a weight to be its quantity.
    m.Exec("update produtos set fracionado = 'S' where id = 3");
    paf::TFuncoesPAF& p = PAF();
    p.gModeloBal = paf::balToledo;
    p.gPortaBal = pino.SlavePath();
    p.gBaudRate = 9600;
    p.gDataBits = 8;
    tela->ActLePesoBalancaExecute();
    EXPECT_TRUE(m.dialogs->Texts().empty()) << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(tela->Panels[2]->text().toStdString(), "O peso capturado da balança é: 1,250");
    // The port is released after the reading and not held while the sale goes on.
    EXPECT_FALSE(m.brio->BrioBAL1->Ativo());
    // Takes the weight as its quantity. The second sale of the same product gives 1, so the weight
    // serves one item and is then forgotten.
    Vende({"3"});
    EXPECT_EQ(V("select quantidade from pedido_itens"), "1,25");
    Vende({"3"});
    EXPECT_EQ(V("select quantidade from pedido_itens where num_item = 2"), "1");
}

// The TEF manager's administrative function with the voucher printed and the transaction confirmed.
TEST_F(Comandos, TEFAdministrativoImprimeOComprovanteEConfirma) {
    // Created before the command and in the folder where the program exchanges its TEF files, so
    // the request finds someone to answer it.
    sim::TTefSim gp(rtl::IncludeTrailingPathDelimiter(m.pasta.Path()) + "Tef_Dial/", 0);
    tela->ActTEFAdmExecute();
    bool adm = false;
    // One of the requests must carry the administrative operation; the exchange may hold others
    // besides it, so all are looked through.
    for (const std::string& pedido : gp.Pedidos()) adm = adm || pedido.find("000-000 = ADM") != std::string::npos;
    EXPECT_TRUE(adm) << testing::PrintToString(gp.Pedidos());
    EXPECT_NE(Impresso().find("COMPROVANTE"), std::string::npos);
    ASSERT_EQ(gp.Transacoes().size(), 1u);
    // The manager considers the transaction final only after the program has confirmed it; a
    // voucher on paper alone would not show that.
    EXPECT_EQ(gp.Transacoes()[0].estado, "confirmada");
    EXPECT_EQ(Estado(), ecf::estLivre);
    EXPECT_EQ(tela->PnInforma->text().toStdString(), "Caixa Livre");
}

TEST_F(Comandos, TEFAdministrativoRecusadoMostraAMensagemENadaImprime) {
    sim::TTefSim gp(rtl::IncludeTrailingPathDelimiter(m.pasta.Path()) + "Tef_Dial/", 0);
    // Set before the command, as it decides how the manager answers the next request.
    gp.Proxima({sim::TTefSim::kRecusa, "OPERACAO CANCELADA", 0});
    tela->ActTEFAdmExecute();
    EXPECT_TRUE(Mostrou("OPERACAO CANCELADA")) << testing::PrintToString(m.dialogs->Texts());
    // A refused request leaves no transaction behind, so there is nothing to confirm or undo.
    EXPECT_TRUE(gp.Transacoes().empty());
    EXPECT_EQ(Impresso().find("COMPROVANTE"), std::string::npos);
}

// No TEF manager answering: it is started once, and when it still does not answer nothing is sent.
TEST_F(Comandos, TEFAdministrativoSemGerenciadorAvisaENadaFaz) {
    // No simulator is created in this test, so nothing answers in the exchange folder. The two
    // messages expected belong to the attempt to start the manager and to its failure.
    tela->ActTEFAdmExecute();
    EXPECT_TRUE(Mostrou("Gerenciador padrão desativado e será ativado automaticamente!"))
        << testing::PrintToString(m.dialogs->Texts());
    EXPECT_TRUE(Mostrou("Erro ao ativar o GP automaticamente. Proceda a ativação manual e tente novamente!"))
        << testing::PrintToString(m.dialogs->Texts());
    // A request left in the folder would be picked up by a manager started later, so its absence
    // matters as much as the messages.
    EXPECT_FALSE(rtl::FileExists(rtl::IncludeTrailingPathDelimiter(m.pasta.Path()) + "Tef_Dial/req/intpos.001"));
    EXPECT_EQ(Impresso().find("COMPROVANTE"), std::string::npos);
}

// The order the VidaLink authorisation prepares is printed whole; nothing more may be typed.
TEST_F(Comandos, CupomVidaLinkImprimeOPedidoDaAutorizacao) {
    TPBMVidaLink& vl = *m.quendor->PBMVidaLink1;
    // Both sides exchange files, so the interval between looks is made short to keep the test
    // quick.
    vl.IntervaloMs = 20;
    sim::TVidaLinkSim programa(vl.PastaEnvio(), vl.PastaResposta());
    programa.Autoriza("000000000777", {"JOAO", {{"7894900011517", 3, 250, 50, 20, 0}}});
    postest::QuandoAbrir<TFrmAutorizaVidaLink>([](TFrmAutorizaVidaLink& j) {
        // The operator types only 777; the request carries the number filled with zeros to twelve
        // digits, 000000000777, under which the authorisation was registered.
        j.EdtAutorizacao->setText("777");
        j.ActConsultarExecute();
        j.ActConfirmarExecute();
    });
    tela->ActEmitirCupomVidaLinkExecute();
    EXPECT_EQ(Estado(), ecf::estVenda) << testing::PrintToString(m.dialogs->Texts());
    EXPECT_NE(Impresso().find("AGUA MINERAL"), std::string::npos);
    EXPECT_EQ(V("select nautoriza_vidalink from pedido where coo <> 0"), "000000000777");
    EXPECT_EQ(V("select count(*) from pedido_itens"), "1");
    // The coupon must match what was authorised, so another product is turned down and the count
    // of items stays at one.
    Vende({"3"});
    EXPECT_TRUE(Mostrou("Não é permitido inserir itens em cupom de autorização VidaLink!!!"));
    EXPECT_EQ(V("select count(*) from pedido_itens"), "1");
}

// Closing a VidaLink coupon through F4 confirms the sale to the programme and prints the
// programme's voucher after the coupon; a confirmation the programme refuses cancels the coupon.
TEST_F(Comandos, FechamentoVidaLinkConfirmaAVendaEImprimeOComprovante) {
    TPBMVidaLink& vl = *m.quendor->PBMVidaLink1;
    vl.IntervaloMs = 20;
    sim::TVidaLinkSim programa(vl.PastaEnvio(), vl.PastaResposta());
    postest::AutorizacoesDeTeste(programa);
    // Empties the printed text before the sale, so that the order checked below starts with this
    // coupon.
    Impresso();
    postest::AutorizaVidaLink(*tela, "777");
    ASSERT_EQ(Estado(), ecf::estVenda) << testing::PrintToString(m.dialogs->Texts());
    postest::FechaEmDinheiro(*tela, 7.5);
    const std::string impresso = Impresso();
    // The voucher must come after the coupon's total: it is printed once the sale is closed and
    // confirmed.
    EXPECT_TRUE(EmOrdem(impresso, {"AGUA MINERAL", "TOTAL", "7,50", "COMPROVANTE DO CONVENIO", "CONVENIADO JOAO"}))
        << impresso;
    EXPECT_EQ(V("select confirmada || cancelado from pedido where nautoriza_vidalink = '000000000777'"), "SN");
    EXPECT_TRUE(postest::PediuConfirmacaoVidaLink(programa, "000000000777"))
        << testing::PrintToString(programa.Pedidos());
    EXPECT_FALSE(Mostrou("Erro ao confirmar a autorização!"));
    ASSERT_EQ(Estado(), ecf::estLivre);

    // The first sale's messages go, so those expected of the refused one can only be its own. The
    // acknowledgement is set again after each Clear().
    m.dialogs->Clear();
    m.dialogs->AcknowledgeMessages();
    postest::AutorizaVidaLink(*tela, "778");
    ASSERT_EQ(Estado(), ecf::estVenda) << testing::PrintToString(m.dialogs->Texts());
    // Set after the authorisation and before the closing: the authorisation has to succeed, and
    // only the confirmation is to be refused.
    programa.SetRecusa("VENDA NAO AUTORIZADA");
    postest::FechaEmDinheiro(*tela, 2.5);
    EXPECT_TRUE(Mostrou("Erro ao confirmar a autorização!")) << testing::PrintToString(m.dialogs->Texts());
    EXPECT_TRUE(Mostrou("O Cupom fiscal será cancelado!"));
    // The first sale's voucher was already taken by the earlier Impresso(), so this looks only at
    // the second coupon.
    EXPECT_EQ(Impresso().find("COMPROVANTE DO CONVENIO"), std::string::npos);
    EXPECT_EQ(Estado(), ecf::estLivre);
}

TEST_F(Comandos, NotaManualComDigitosAbreOCupomComONumero) {
    // The answer to the input box is given first, as the command asks for it. A number may contain
    // letters as long as it has digits; "ABC" is refused in the table of refusals.
    m.dialogs->Input("12A");
    tela->ActNotaManualExecute();
    EXPECT_EQ(Estado(), ecf::estVenda) << testing::PrintToString(m.dialogs->Texts());
    // The number as typed, followed by the S that marks the order as a manual note.
    EXPECT_EQ(V("select numero_doc || notamanual from pedido"), "12AS");
    EXPECT_EQ(tela->sNotaManual, "12A");
}

// F3 after "3X": the product chosen on the list completes the code typed.
TEST_F(Comandos, ConsultaDeProdutoCompletaOCodigoDigitado) {
    tela->EdtProduto->setText("3X");
    postest::QuandoAbrir<TFrmProdutos>([](TFrmProdutos& j) {
        EXPECT_TRUE(j.sApenasConsulta);
        // Choosing a row is reduced to its result, the id of product 4, followed by closing the
        // window.
        j.sIDProd = 4;
        j.Close();
    });
    tela->ActConsultaProdExecute();
    // The quantity typed stays in front and the product's bar code is added behind it, ready for
    // Enter.
    EXPECT_EQ(tela->EdtProduto->text().toStdString(), "3X7894900011517");
    EXPECT_TRUE(tela->CdsListaProd.empty());  // nothing queued while the list was open
}

// The Menu Fiscal, from the window's menu or Ctrl+Alt+M, opens only with the printer free.
TEST_F(Comandos, MenuFiscalSoComAImpressoraLivre) {
    int aberto = 0;
    // Counts the openings in place of showing the window, so the same counter serves both the menu
    // and the key.
    tela->MostraMenuFiscal = [&] { ++aberto; };
    EXPECT_TRUE(ui::EscolheMenu(tela.get(), "Opções>Menu Fiscal"));
    EXPECT_EQ(aberto, 1);
    ui::PressionaTecla(tela.get(), "<CTRL+ALT+M>");
    EXPECT_EQ(aberto, 2);
    // An item opens a coupon, so the printer is no longer free and the same key must now do
    // nothing.
    Vende({"3"});
    ui::PressionaTecla(tela.get(), "<CTRL+ALT+M>");
    EXPECT_EQ(aberto, 2);
    // The refused attempt leaves no lock behind.
    EXPECT_EQ(PAF().sControleECFAtivo, 0);
}

// What the window's menu offers follows the shop's settings, the document mode
// and the company's profile; a command left off the menu has no key either,
// and the keys' line names only the commands offered.
TEST_F(Comandos, MenuDaTelaSegueAsConfiguracoes) {
    // A case changes the base settings through ajusta and names the entries the menu must then
    // show and those it must not; anything named in neither list is not checked.
    struct Caso {
        const char* nome;
        std::function<void(paf::TFuncoesPAF&)> ajusta;
        std::vector<std::string> mostrados, escondidos;
    };
    const std::vector<Caso> casos = {
        {"loja sem opções", [](paf::TFuncoesPAF&) {},
         {"Menu Fiscal", "Emitir cupom fiscal de nota manual", "Acionar Gaveta", "Efetuar TEF Administrativo"},
         {"Imprimir Pedido DAV", "Realizar Fechamento de mesas", "Emitir Abastecimentos",
          "Realiza recarga de pré pago"}},
        {"DAV", [](paf::TFuncoesPAF& p) { p.gDAVPV = true; }, {"Imprimir Pedido DAV"},
         {"Realizar Fechamento de mesas"}},
        {"restaurante",
         [](paf::TFuncoesPAF& p) {
             // The restaurant also has the DAV setting on, yet the DAV entry is expected to be
             // gone: the table command takes its place.
             p.gDAVPV = true;
             p.gRestaurante = true;
         },
         {"Realizar Fechamento de mesas"}, {"Imprimir Pedido DAV"}},
        {"posto", [](paf::TFuncoesPAF& p) { p.gPosto = true; }, {"Emitir Abastecimentos"}, {}},
        {"recarga pelo TEF", [](paf::TFuncoesPAF& p) { p.sTipoTef = 1; }, {"Realiza recarga de pré pago"}, {}},
        {"perfil Y", [this](paf::TFuncoesPAF&) { m.Exec("update empresa set perfil_pafecf = 'Y'"); }, {},
         {"Emitir cupom fiscal de nota manual"}},
        {"perfil Z", [this](paf::TFuncoesPAF&) { m.Exec("update empresa set perfil_pafecf = 'Z'"); }, {},
         {"Emitir cupom fiscal de nota manual"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        paf::TFuncoesPAF& p = PAF();
        // Every round starts from the same plain shop, so a case depends only on its own ajusta
        // and not on the one before it.
        p.gDAVPV = p.gRestaurante = p.gPosto = false;
        p.sTipoTef = 0;
        m.Exec("update empresa set perfil_pafecf = 'V'");
        c.ajusta(p);
        // The menu is made up when the screen is created, so changed settings need a new screen.
        tela = testsupport::NovaTelaDeVenda(1);
        const std::vector<std::string> menu = ItensDoMenu("Opções");
        auto tem = [&](const std::string& item) { return std::find(menu.begin(), menu.end(), item) != menu.end(); };
        for (const std::string& item : c.mostrados) EXPECT_TRUE(tem(item)) << item;
        for (const std::string& item : c.escondidos) EXPECT_FALSE(tem(item)) << item;
        EXPECT_TRUE(ItensDoMenu("Opções de NFCe").empty());  // coupon mode
        const std::string teclas = tela->LbTeclasComandos->text().toStdString();
        // The key line and the menu must agree in both directions: DAV is named exactly when its
        // entry is offered.
        EXPECT_EQ(teclas.find("DAV") != std::string::npos, tem("Imprimir Pedido DAV")) << teclas;
        EXPECT_EQ(teclas.find("Abastecimentos") != std::string::npos, tem("Emitir Abastecimentos")) << teclas;
    }

    // A command the settings leave out runs neither by its key nor from the menu.
    Loja(false, false, false);
    tela = testsupport::NovaTelaDeVenda(1);
    int janelas = 0;
    // Stands for the dispensing window; the counter stays at 0 while neither the key nor the menu
    // may reach it.
    tela->MostraAbastecimentos = [&] { ++janelas; };
    ui::PressionaTecla(tela.get(), "<CTRL+ALT+P>");
    // EscolheMenu gives false when the path leads to no entry that can be chosen.
    EXPECT_FALSE(ui::EscolheMenu(tela.get(), "Opções>Emitir Abastecimentos"));
    EXPECT_EQ(janelas, 0);
    bool dav = false;
    // Closes the window if F8 should open it after all, so a failure shows in dav instead of
    // leaving the test waiting.
    postest::QuandoAbrir<TFrmCupomDAVPV>([&](TFrmCupomDAVPV& j) {
        dav = true;
        j.Close();
    });
    ui::PressionaTecla(tela.get(), "<F8>");
    EXPECT_FALSE(dav);
    // Offered, the same key opens the dispensing window.
    Loja(false, false, true);
    tela = testsupport::NovaTelaDeVenda(1);
    tela->MostraAbastecimentos = [&] { ++janelas; };
    ui::PressionaTecla(tela.get(), "<CTRL+ALT+P>");
    EXPECT_EQ(janelas, 1);
    EXPECT_TRUE(ui::EscolheMenu(tela.get(), "Opções>Emitir Abastecimentos"));
    EXPECT_EQ(janelas, 2);
}

// The sale screen opened from the main window ("Emitir Documento Fiscal", or F11 for the NFC-e)
// at a station whose settings open the dispensings by themselves: in coupon mode the dispensing
// window opens with the screen, once, and not again when it closes; not in NFC-e mode, nor
// without the setting. In NFC-e mode Ctrl+Alt+M still opens the Menu Fiscal, which the window's
// menu leaves out, and the status line and the keys' line name it.
TEST_F(Comandos, TelaDeVendaDoPostoAbreOsAbastecimentosSozinhaNoModoCupom) {
    Loja(false, false, true);
    m.Permite("PDV1");
    PAF().gOperador = V("select usuario from usuarios where id = 1");
    // The fixture's own screen goes first, so the only sale screen alive is the one opened from
    // the main window.
    tela.reset();
    TFrmPrincipalECF principal;
    // Stopped so that the timer does not act during the event loops run by the windows below.
    principal.Timer1->stop();
    int menus = 0;
    principal.Etapas.MenuFiscal = [&] { ++menus; };
    struct Caso {
        // abrePostoAuto is the value written to the configuration, nfce selects the way the screen
        // is opened, and janelas is how often the dispensing window must appear.
        const char* nome;
        const char* abrePostoAuto;
        bool nfce;
        int janelas;
    };
    const std::vector<Caso> casos = {
        {"cupom com abertura automática", "S", false, 1},
        {"cupom sem ela", "N", false, 0},
        {"NFC-e com abertura automática", "S", true, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m.Exec(std::string("update config set abre_posto_auto = '") + c.abrePostoAuto + "'");
        // The setting was changed in the data base, so the company's data is loaded again before
        // the screen is opened.
        m.quendor->Dados_Empresa(1);
        m.quendor->CarregaDadosEmpresa();
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        int janelas = 0, telas = 0;
        std::vector<std::string> menu;
        std::string status, teclas;
        // Called by the main window where it would open the sale screen. It runs a real one
        // modally and works it from timers, because ShowModal does not return before the screen is
        // closed.
        principal.Etapas.TelaVenda = [&] {
            ++telas;
            TFrmEmiCupom venda;
            venda.IdentificacaoCliente = [] { return true; };
            // The dispensing window in its place: a window of its own, closed at once, after which
            // the sale screen is the active window again (as the desktop makes it).
            venda.MostraAbastecimentos = [&] {
                // If the screen kept reopening the window, this would end the chain, and the count
                // compared with the case's would then fail instead of the test hanging.
                if (++janelas > 3) return;
                QDialog abastecimentos(&venda);
                // Scheduled before exec(), which blocks until the dialog ends.
                QTimer::singleShot(50, &abastecimentos, &QDialog::reject);
                abastecimentos.exec();
                // The screen becoming active again is the moment at which the window might wrongly
                // open a second time, so the activation is brought about and its events handled
                // here.
                venda.activateWindow();
                QApplication::processEvents();
            };
            // Late enough for the dispensing window, closed after 50 ms, to have come and gone.
            // The menu and the lines are read here because the screen no longer exists once the
            // hook returns.
            QTimer::singleShot(600, &venda, [&] {
                for (QAction* topo : venda.MenuPrincipal->actions())
                    if (topo->menu() && topo->text().remove('&') == QString::fromUtf8("Opções"))
                        for (QAction* a : topo->menu()->actions())
                            if (!a->isSeparator() && a->isVisible()) menu.push_back(a->text().toStdString());
                status = venda.Panels[3]->text().toStdString();
                teclas = venda.LbTeclasComandos->text().toStdString();
                postest::Captura(venda, std::string("venda_posto_") + (c.nfce ? "nfce" : "cupom"));
                ui::PressionaTecla(&venda, "<CTRL+ALT+M>");
                venda.Close();
            });
            venda.ShowModal();
        };
        // menus runs on through all the cases, so each one compares with the count before it.
        const int antes = menus;
        if (c.nfce)
            ui::PressionaTecla(&principal, "<F11>");
        else
            ASSERT_TRUE(ui::EscolheMenu(&principal, "Menu PAF-ECF>Opções do ECF>PDV"));
        EXPECT_EQ(telas, 1) << testing::PrintToString(m.dialogs->Texts());
        EXPECT_EQ(janelas, c.janelas);
        EXPECT_EQ(menus, antes + 1);
        // The entry must be in the menu in coupon mode and missing in NFC-e mode, although the key
        // worked in both.
        EXPECT_EQ(std::find(menu.begin(), menu.end(), "Menu Fiscal") != menu.end(), !c.nfce)
            << testing::PrintToString(menu);
        EXPECT_EQ(status, "Pressione Ctrl+Alt+M para o menu fiscal");
        EXPECT_NE(teclas.find("Ctrl+Alt+M - Menu Fiscal"), std::string::npos) << teclas;
    }
}

// Ctrl+Alt+M opens the Menu Fiscal from each dialog of the till.
TEST_F(Comandos, CtrlAltMAbreOMenuFiscalEmCadaDialogo) {
    TFrmPrincipalECF principal;
    // Keeps the main window's timer from acting while the dialogs are shown.
    principal.Timer1->stop();
    int menus = 0;
    // The dialogs get no hook of their own, so the count can rise only if the key finds its way to
    // the main window's step.
    principal.Etapas.MenuFiscal = [&] { ++menus; };
    struct Caso {
        const char* nome;
        // A function rather than a ready dialog, so each one is created in its own turn and
        // destroyed before the next.
        std::function<std::unique_ptr<QWidget>()> cria;
    };
    const std::vector<Caso> casos = {
        {"abertura do caixa", [] { return std::make_unique<TFrmAbreCaixa>(); }},
        {"fechamento do caixa", [] { return std::make_unique<TFrmFechaCaixa>(); }},
        {"suprimento e sangria", [] { return std::make_unique<TFrmValSupSangria>(); }},
        {"DAV e pré-venda", [] { return std::make_unique<TFrmCupomDAVPV>(); }},
        {"identificação do cliente", [] { return std::make_unique<TFrmIdenticaCliente>(); }},
        {"fechamento de mesas", [] { return std::make_unique<TFrmFechaMesa>(); }},
        {"autorização VidaLink", [] { return std::make_unique<TFrmAutorizaVidaLink>(); }},
        {"consulta de preço", [] { return std::make_unique<TFrmPrecoProduto>(); }},
        {"desconto no item", [] { return std::make_unique<TFrmRegistraDescAcres>(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const int antes = menus;
        std::unique_ptr<QWidget> dialogo = c.cria();
        // Shown without running it modally, so the test keeps control and can send the key itself.
        dialogo->show();
        ui::PressionaTecla(dialogo.get(), "<CTRL+ALT+M>");
        EXPECT_EQ(menus, antes + 1);
        dialogo->hide();
    }
}

TEST_F(Comandos, GavetaAbertaPelaImpressora) {
    // Opening the drawer leaves no words on a coupon, so the test compares the amount of data
    // received before and after.
    const size_t antes = peer.Received().size();
    tela->ActAcionarGavetaExecute();
    Impresso();
    EXPECT_GT(peer.Received().size(), antes);
    EXPECT_TRUE(m.dialogs->Texts().empty()) << testing::PrintToString(m.dialogs->Texts());
}

// Every refusal where the till's state does not allow the command.
TEST_F(Comandos, RecusadosComAMensagemOndeOEstadoNaoPermite) {
    // prepara brings the till into the state that forbids the command, comando tries it, and
    // mensagem is the only message expected.
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        std::function<void()> comando;
        std::string mensagem;
        bool testaImpressora = false;  // the printer is tested (and so sent its start) before the refusal
    };
    // Any value other than the free state's 0 blocks the screen; the loop puts it back after each
    // case.
    const auto bloqueado = [this] { PAF().sControleECFAtivo = 1; };
    // One item is enough to open a coupon.
    const auto vendaAberta = [this] { Vende({"3"}); };
    const std::vector<Caso> casos = {
        {"gaveta bloqueada", bloqueado, [this] { tela->ActAcionarGavetaExecute(); }, kBloqueado},
        {"balança bloqueada", bloqueado, [this] { tela->ActLePesoBalancaExecute(); }, kBloqueado},
        {"DAV bloqueado", bloqueado, [this] { tela->ActImprimirDAVExecute(); }, kBloqueado},
        {"mesas bloqueadas", bloqueado, [this] { Mesas(); }, kBloqueado},
        {"abastecimentos bloqueados", bloqueado, [this] { Abastecimentos(); }, kBloqueado},
        {"VidaLink bloqueado", bloqueado, [this] { tela->ActEmitirCupomVidaLinkExecute(); }, kBloqueado},
        {"TEF bloqueado", bloqueado, [this] { tela->ActTEFAdmExecute(); }, kBloqueado},
        {"sem balança", [this] { PAF().gModeloBal = 0; }, [this] { tela->ActLePesoBalancaExecute(); },
         "Não há balança configurada no sistema. Verifique1"},
        {"F11 no código do produto", [this] { PAF().gModeloBal = 0; },
         [this] {
             // Sent to the product field, where the operator's focus is: the key must lead to the
             // same scale command, and so to the same refusal, as the direct call above.
             QKeyEvent tecla(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
             QApplication::sendEvent(tela->EdtProduto, &tecla);
         },
         "Não há balança configurada no sistema. Verifique1"},
        {"balança que não abre",
         [this] {
             PAF().gModeloBal = paf::balToledo;
             // The folder does not exist, so opening the port fails even though a scale model is
             // configured.
             PAF().gPortaBal = m.pasta.File("nao/existe/ttyS9");
         },
         [this] { tela->ActLePesoBalancaExecute(); }, "Erro ao inicializar a balança. Verifique a configuração!!!"},
        {"DAV com venda aberta", vendaAberta, [this] { tela->ActImprimirDAVExecute(); }, kCupomAberto},
        {"VidaLink com venda aberta", vendaAberta, [this] { tela->ActEmitirCupomVidaLinkExecute(); }, kCupomAberto},
        {"mesas com venda aberta", vendaAberta, [this] { Mesas(); }, kCupomAberto},
        {"mesas sem mesa aberta",
         [] {
             // Registered in prepara because the window opens during comando. It also closes the
             // window, or the command would not return.
             postest::QuandoAbrir<TFrmFechaMesa>([](TFrmFechaMesa& j) {
                 j.ActFecharExecute();
                 j.ActEncerrar->trigger();
             });
         },
         [this] { Mesas(); }, "Não itens para conferencia!!!"},
        {"terceiro abastecimento", [this] { Vende({"1", "1"}, true); },
         [this] { Abastecimentos(); }, "Total de abastecimentos permitidos já atingido!"},
        {"TEF com cupom aberto", vendaAberta, [this] { tela->ActTEFAdmExecute(); },
         "Existe um cupom fiscal aberto e deverá se cancelado!", true},
        {"nota manual em branco", [this] { m.dialogs->Input("  "); }, [this] { tela->ActNotaManualExecute(); },
         "É necessário informar um numero!"},
        {"nota manual sem dígitos", [this] { m.dialogs->Input("ABC"); }, [this] { tela->ActNotaManualExecute(); },
         "O número informado não é valido. Verifique!"},
        {"nota manual já emitida",
         [this] {
             // A note with number 77 that already has its coupon, so typing 77 again must be
             // refused. The row stays for the later cases, which is harmless because each one
             // counts the orders afresh.
             m.Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_pedido, "
                    "confirmada, cancelado, abastecimento, coo, numero_doc, notamanual) values (900, 1, 1, 1, 1, "
                    "current_date, 'S', 'N', 'N', 5, '77', 'S')");
             m.dialogs->Input("77");
         },
         [this] { tela->ActNotaManualExecute(); }, "O nota informada já esta emitida. Verifique!"},
        {"nota manual com venda aberta", vendaAberta, [this] { tela->ActNotaManualExecute(); },
         "Já existe um documento fiscal em aberto. Verifique!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        // Runs before the orders are counted and the output discarded, since preparing a case may
        // itself open a sale and print an item.
        c.prepara();
        const int pedidos = std::stoi(V("select count(*) from pedido"));
        Impresso();
        // Dialogs shown by the preparation lie before this position and are left out of the
        // comparison.
        const size_t antes = m.dialogs->Calls().size();
        c.comando();
        // One message, the case's own (an input box comes before it for the manual note).
        std::vector<std::string> mensagens;
        // Keeps messages only: the manual note also asks for a number, and that input box is
        // recorded as a call too.
        for (size_t i = antes; i < m.dialogs->Calls().size(); ++i)
            if (m.dialogs->Calls()[i].kind == testsupport::DialogCall::kMessage)
                mensagens.push_back(m.dialogs->Calls()[i].text);
        EXPECT_EQ(mensagens, std::vector<std::string>{c.mensagem});
        // A refused command must not leave a new order behind.
        EXPECT_EQ(std::stoi(V("select count(*) from pedido")), pedidos);
        const std::string impresso = Impresso();
        // A refusal prints nothing; only the case that tests the printer first is let off this
        // check.
        if (!c.testaImpressora) {
            EXPECT_EQ(impresso, "");
        }
        // The till as it was before the case.
        PAF().sControleECFAtivo = 0;
        PAF().gModeloBal = 0;
        // A case that opened a sale leaves a current order. It is cancelled here, with the
        // confirmation answered in advance, and the messages of the cancellation are dropped.
        if (m.quendor->CdsPedidos.Active() && !m.quendor->CdsPedidos.IsEmpty()) {
            m.dialogs->Answer(ui::mrYes);
            tela->ActCancelarCupomExecute();
            m.dialogs->Clear();
        }
        // Later cases count on a free printer, so the loop ends at the first one that could not be
        // restored.
        ASSERT_EQ(Estado(), ecf::estLivre);
    }
}

// The DAV, table, fuel and top-up commands follow the shop's settings: shown and reachable by
// their keys only where the shop has them, and their handlers refuse otherwise too.
TEST_F(Comandos, ComandosSeguemAConfiguracaoDaLoja) {
    // The first four values describe the shop, the last four say which commands it must have; the
    // same four are then checked by key, by visibility and by handler.
    struct Caso {
        const char* nome;
        bool dav, restaurante, posto;
        int tipoTef;
        bool abreDav, abreMesas, abreAbastecimento, abreRecarga;
    };
    const std::vector<Caso> casos = {
        {"loja simples", false, false, false, 0, false, false, false, false},
        {"loja com DAV", true, false, false, 0, true, false, false, false},
        {"restaurante com DAV", true, true, false, 0, false, true, false, false},
        {"posto com TEF de recarga", false, false, true, 1, false, false, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Loja(c.dav, c.restaurante, c.posto, c.tipoTef);
        tela = testsupport::NovaTelaDeVenda(1);
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
        // Handlers for windows that never open in a round stay registered and hold references to
        // that round's counters. They share this flag by copy and return at once when it is false,
        // so a window opened in a later round does not touch counters that no longer exist.
        auto vivo = std::make_shared<bool>(true);
        int davs = 0, mesas = 0, abastecimentos = 0, recargas = 0;
        postest::QuandoAbrir<TFrmCupomDAVPV>([&, vivo](TFrmCupomDAVPV& j) {
            if (!*vivo) return;
            ++davs;
            j.ActEncerrar->trigger();
        });
        postest::QuandoAbrir<TFrmFechaMesa>([&, vivo](TFrmFechaMesa& j) {
            if (!*vivo) return;
            ++mesas;
            j.ActEncerrar->trigger();
        });
        postest::QuandoAbrir<TFrmRecargaPre>([&, vivo](TFrmRecargaPre& j) {
            if (!*vivo) return;
            ++recargas;
            j.Close();
        });
        tela->MostraAbastecimentos = [&] { ++abastecimentos; };
        // All keys go to the product field, which has the focus during a sale.
        const auto Tecla = [&](int tecla, Qt::KeyboardModifiers mods) {
            QKeyEvent e(QEvent::KeyPress, tecla, mods);
            QApplication::sendEvent(tela->EdtProduto, &e);
        };
        Tecla(Qt::Key_F8, Qt::NoModifier);
        Tecla(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        Tecla(Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
        // The top-up has no key among those sent above, so its action is triggered only if the
        // menu would let the operator choose it.
        if (tela->ActRecargaPre->isVisible() && tela->ActRecargaPre->isEnabled()) tela->ActRecargaPre->trigger();
        // Exactly one opening where the shop has the command and none where it does not, so a key
        // that opens a window twice fails as well.
        EXPECT_EQ(davs, c.abreDav ? 1 : 0);
        EXPECT_EQ(mesas, c.abreMesas ? 1 : 0);
        EXPECT_EQ(abastecimentos, c.abreAbastecimento ? 1 : 0);
        EXPECT_EQ(recargas, c.abreRecarga ? 1 : 0);
        EXPECT_EQ(tela->ActImprimirDAV->isVisible(), c.abreDav);
        EXPECT_EQ(tela->ActFecharMesa->isVisible(), c.abreMesas);
        EXPECT_EQ(tela->ActAbastecimento->isVisible(), c.abreAbastecimento);
        EXPECT_EQ(tela->ActRecargaPre->isVisible(), c.abreRecarga);
        const std::string teclas = tela->findChild<QLabel*>("LbTeclasComandos")->text().toStdString();
        EXPECT_EQ(teclas.find("F8 - DAV") != std::string::npos, c.abreDav) << teclas;
        EXPECT_EQ(teclas.find("Ctrl+Alt+P") != std::string::npos, c.abreAbastecimento) << teclas;
        tela->resize(1024, 768);
        postest::Captura(*tela, std::string("venda_") + c.nome);
        // The handlers themselves refuse a command the shop does not have.
        if (!c.abreDav) tela->ActImprimirDAVExecute();
        if (!c.abreMesas) tela->ActFecharMesaExecute();
        if (!c.abreAbastecimento) tela->ActAbastecimentoExecute();
        if (!c.abreRecarga) tela->ActRecargaPreExecute();
        // The flags count as 0 or 1, so the sum is the number of windows already opened above; the
        // direct calls must not raise it.
        EXPECT_EQ(davs + mesas + abastecimentos + recargas,
                  c.abreDav + c.abreMesas + c.abreAbastecimento + c.abreRecarga);
        // These refusals are silent, unlike those of a blocked till or an open coupon.
        EXPECT_EQ(m.dialogs->Texts(), std::vector<std::string>{});
        *vivo = false;
    }
}

// HabilitaAcoes turns every command of its list off and on together, and leaves off the ones the
// shop does not have.
TEST_F(Comandos, HabilitaAcoesLigaEDesligaOsComandosDaLista) {
    // A shop with DAV and fuel but without tables: the DAV and fuel actions can be expected to
    // come on with the list, and the table action to stay off.
    Loja(true, false, true);
    tela = testsupport::NovaTelaDeVenda(1);
    // ActFecharMesa is left out on purpose and checked apart, since it must not follow the others
    // here.
    const std::vector<QAction*> lista = {
        tela->ActIncluirCupom,  tela->ActIncluirItem,   tela->ActFechamentoCupom, tela->ActCancelarCupom,
        tela->ActCancelarItem,  tela->ActAcionarGaveta, tela->ActImprimirDAV,     tela->ActTEFAdm,
        tela->ActEncerrar,      tela->ActLePesoBalanca, tela->ActConsultaProd,    tela->ActPrevenda,
        tela->ActAbastecimento};
    tela->HabilitaAcoes(false);
    for (QAction* a : lista) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(tela->ActFecharMesa->isEnabled());
    // F10 does not leave the screen while the commands are off.
    int encerrou = 0;
    // Counts how often the action fires, which shows whether the key got through without having to
    // watch the window close.
    QObject::connect(tela->ActEncerrar, &QAction::triggered, [&] { ++encerrou; });
    QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    QApplication::sendEvent(tela->EdtProduto, &f10);
    EXPECT_EQ(encerrou, 0);
    // Turning the list on again brings back every command in it, but the shop's settings still
    // decide about the table command.
    tela->HabilitaAcoes(true);
    for (QAction* a : lista) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_FALSE(tela->ActFecharMesa->isEnabled());  // not a restaurant
}

}  // namespace
