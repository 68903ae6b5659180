// Stock rows and movements, the stock walk of a sale, the rows every till shares (the stock
// and the day's payment totals) taken in turn, the receivables of a payment line, the
// composite-product file and the NCM import, on a fresh data base.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "tests/core/ColunaSQL.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

class EstoqueTeste : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::QtApp();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        ControlarEstComp = "N";
        CriaModulos();
    }
    void TearDown() override {
        DestroiModulos();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath("");
    }
    void CriaModulos() {
        quendor = std::make_unique<TDmQuendor>();
        DmQuendor = quendor.get();
        produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
    }
    void DestroiModulos() {
        DmProdutos = nullptr;
        produtos.reset();
        DmQuendor = nullptr;
        quendor.reset();
    }

    void Executa(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    // An order with one item of the product (the item's id is the order's plus one).
    void PedidoDeUmItem(int id, int produto, int quantidade, const char* cancelado = "N") {
        const std::string i = std::to_string(id);
        Executa("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa) values (" + i +
                ", 1, 1, 1, 1)");
        Item(id + 1, id, produto, quantidade, cancelado);
    }
    void Item(int id, int pedido, int produto, int quantidade, const char* cancelado = "N") {
        Executa("insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado) values (" +
                std::to_string(id) + ", " + std::to_string(pedido) + ", " + std::to_string(produto) + ", " +
                std::to_string(quantidade) + ", '" + cancelado + "')");
    }
    std::vector<std::string> Coluna(const std::string& sql) { return ColunaSQL(base.Connection(), sql); }
    double Valor(const std::string& sql) {
        db::TSQLQuery q(&base.Connection());
        q.SQL.Add(sql);
        q.Open();
        return q.Fields(0).AsFloat();
    }
    double Estoque(int id) { return Valor("select quantidade from estoque where idempresa = 1 and idprodutO = " + std::to_string(id)); }
    double EstoqueProduto(int id) { return Valor("select estoque from produtos where id = " + std::to_string(id)); }

    // A product with its stock row for company 1.
    void Produto(int id, const std::string& descricao, int tipo, double estoque, const std::string& controla = "S",
                 const std::string& combustivel = "N") {
        Executa("insert into produtos (id, descricao, unidade, estoque, tipoprod, ativo, controlar_estoque, codigo_ncm, "
                "edita_desc_ped, combustivel, bens_consumo, prod_componente, tributacao, preco_venda) values (" +
                std::to_string(id) + ", '" + descricao + "', 'UN', " + std::to_string(estoque) + ", " +
                std::to_string(tipo) + ", 'T', '" + controla + "', '22011000', 'N', '" + combustivel +
                "', 'N', 'N', 2, 10)");
        Executa("insert into estoque (id, idempresa, idproduto, quantidade, estoque_dia) values (gen_id(estoque_id, 1), 1, " +
                std::to_string(id) + ", " + std::to_string(estoque) + ", 0)");
    }
    void Componente(int composto, int componente, double quantidade, const std::string& descricao) {
        Executa("insert into produto_composto (id, id_produto, quantidade, valor, descricao, unidade) values (" +
                std::to_string(composto) + ", " + std::to_string(componente) + ", " + std::to_string(quantidade) +
                ", 0, '" + descricao + "', 'UN')");
    }
    // Item rows as the order's items data set holds them.
    std::unique_ptr<db::TClientDataSet> Itens(const std::vector<std::tuple<int, double, std::string>>& itens) {
        auto ds = std::make_unique<db::TClientDataSet>();
        ds->FieldDefs().Add("IDPRODUTO", db::TFieldType::ftInteger, 0);
        ds->FieldDefs().Add("QUANTIDADE", db::TFieldType::ftFloat, 0);
        ds->FieldDefs().Add("CANCELADO", db::TFieldType::ftString, 1);
        ds->CreateDataSet();
        for (const auto& [id, q, cancelado] : itens) {
            ds->Append();
            ds->FieldByName("IDPRODUTO").SetAsInteger(id);
            ds->FieldByName("QUANTIDADE").SetAsFloat(q);
            ds->FieldByName("CANCELADO").SetAsString(cancelado);
            ds->Post();
        }
        return ds;
    }

    testsupport::TempDir pasta;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    std::unique_ptr<TDmQuendor> quendor;
    std::unique_ptr<TDmProdutos> produtos;
};

// ---------------------------------------------------------------- stock rows and movements

// The product the sale looked up last, looked up again (its code typed once more): its rows are
// not read again while the data base still has them as they were read, and they are whenever
// another till changed its price or its stock, or its code now names another product, or the
// data set holds a change of its own or was opened by something else; a product by its EAN code
// too.
TEST_F(EstoqueTeste, ProdutoLidoDeNovoSoQuandoMudou) {
    Produto(7, "AGUA", 0, 50);
    Produto(8, "SUCO", 0, 20);
    Executa("update produtos set ean13 = '7891000000011' where id = 7");
    auto outroCaixa = base.Connect();
    int aberturas = 0;
    auto contaAberturas = DmProdutos->CdsProdutos.AfterOpen;
    DmProdutos->CdsProdutos.AfterOpen = [&](db::TDataSet& ds) {
        ++aberturas;
        contaAberturas(ds);
    };
    db::TClientDataSet& p = DmProdutos->CdsProdutos;
    db::TClientDataSet& e = DmProdutos->CdsEstoque;
    struct Passo {
        const char* nome;
        std::function<void()> antes;  // what happens before the lookup
        bool porEAN;
        bool lido;                    // the product's rows read again
        double preco, estoque;        // what the lookup leaves in the data sets
        int id;
    };
    const Passo passos[] = {
        {"primeira", [] {}, false, true, 10, 50, 7},
        {"de novo", [] {}, false, false, 10, 50, 7},
        {"preço mudado por outro caixa",
         [&] { outroCaixa->ExecuteDirect("update produtos set preco_venda = 12 where id = 7"); }, false, true, 12, 50,
         7},
        {"de novo após a mudança", [] {}, false, false, 12, 50, 7},
        {"estoque mudado por outro caixa",
         [&] { outroCaixa->ExecuteDirect("update estoque set quantidade = 49 where idproduto = 7"); }, false, true, 12,
         49, 7},
        {"alteração pendente no data set",
         [&] {
             p.Edit();
             p.FieldByName("PRECO_VENDA").SetAsFloat(99);
             p.Post();
         },
         false, true, 12, 49, 7},
        {"aberto por outro", [&] { ReabreDataSet(p, {"select * from produtos", "where produtos.id = 8"}); }, false, true,
         12, 49, 7},
        {"pelo EAN", [] {}, true, true, 12, 49, 7},
        {"pelo EAN de novo", [] {}, true, false, 12, 49, 7},
        {"EAN passado a outro produto",
         [&] {
             outroCaixa->ExecuteDirect("update produtos set ean13 = null where id = 7");
             outroCaixa->ExecuteDirect("update produtos set ean13 = '7891000000011' where id = 8");
         },
         true, true, 10, 20, 8},
    };
    for (const Passo& k : passos) {
        SCOPED_TRACE(k.nome);
        k.antes();
        const int antes = aberturas;
        EXPECT_TRUE(k.porEAN ? DmProdutos->Dados_Produto(std::string("7891000000011")) : DmProdutos->Dados_Produto(7));
        EXPECT_EQ(aberturas > antes, k.lido);
        EXPECT_EQ(p.FieldByName("ID").AsInteger(), k.id);
        EXPECT_DOUBLE_EQ(p.FieldByName("PRECO_VENDA").AsFloat(), k.preco);
        EXPECT_EQ(p.ChangeCount(), 0);
        ASSERT_EQ(e.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(e.FieldByName("QUANTIDADE").AsFloat(), k.estoque);
    }
}

// The NCM row of the product the sale just looked up (or the lack of one) is not read again while
// that lookup saw it as it was read; it is when another till changed, added or removed it, when the
// code asked is not the product's, when no lookup came just before, or when something else opened
// the data set.
TEST_F(EstoqueTeste, NCMDoProdutoLidoDeNovoSoQuandoMudou) {
    Produto(7, "AGUA", 0, 50);
    auto outroCaixa = base.Connect();
    int aberturas = 0;
    db::TClientDataSet& n = DmProdutos->CdsNCM;
    auto contaAberturas = n.AfterOpen;
    n.AfterOpen = [&](db::TDataSet& ds) {
        ++aberturas;
        contaAberturas(ds);
    };
    const std::string codigo = "22011000";
    struct Passo {
        const char* nome;
        std::function<void()> antes;  // what happens before the lookups
        bool consulta;                // the product looked up just before
        std::string pedido;           // the code asked
        bool lido;                    // the row read again
        double aliquota;              // ALIQ_NACIONAL found; < 0: no row
    };
    const Passo passos[] = {
        {"sem linha", [] {}, true, codigo, true, -1},
        {"sem linha de novo", [] {}, true, codigo, false, -1},
        {"linha incluída por outro caixa",
         [&] {
             outroCaixa->ExecuteDirect("insert into ncm (codigo, excecao, aliq_nacional) values ('" + codigo +
                                       "', 0, 4.2)");
         },
         true, codigo, true, 4.2},
        {"de novo", [] {}, true, codigo, false, 4.2},
        {"alíquota mudada por outro caixa",
         [&] { outroCaixa->ExecuteDirect("update ncm set aliq_nacional = 5 where codigo = '" + codigo + "'"); }, true,
         codigo, true, 5},
        {"de novo após a mudança", [] {}, true, codigo, false, 5},
        {"sem consulta do produto antes", [] {}, false, codigo, true, 5},
        {"outro código", [] {}, true, "22021000", true, -1},
        {"o do produto outra vez", [] {}, true, codigo, true, 5},
        {"aberto por outro", [] { DmProdutos->Dados_NCM(); }, true, codigo, true, 5},
        {"linha excluída por outro caixa",
         [&] { outroCaixa->ExecuteDirect("delete from ncm where codigo = '" + codigo + "'"); }, true, codigo, true,
         -1},
    };
    for (const Passo& k : passos) {
        SCOPED_TRACE(k.nome);
        k.antes();
        if (k.consulta) {
            ASSERT_TRUE(DmProdutos->Dados_Produto(7));
        }
        const int antes = aberturas;
        EXPECT_EQ(DmProdutos->Dados_NCM(k.pedido, 0), k.aliquota >= 0);
        EXPECT_EQ(aberturas > antes, k.lido);
        ASSERT_EQ(n.RecordCount(), k.aliquota >= 0 ? 1 : 0);
        if (k.aliquota >= 0) {
            EXPECT_DOUBLE_EQ(n.FieldByName("ALIQ_NACIONAL").AsFloat(), k.aliquota);
        }
    }
}

TEST_F(EstoqueTeste, MovimentoComSinalEFotoDoDia) {
    DmProdutos->Dados_MovimentoEst(0);
    DmProdutos->Grava_TabMovEst(0, 3, 2.5);
    DmProdutos->Grava_TabMovEst(1, 3, 2.5);
    EXPECT_EQ(Coluna("select quantidade from movimento_est where idproduto = 3 order by id"),
              (std::vector<std::string>{"-2,5", "2,5"}));
    EXPECT_EQ(Coluna("select idempresa || '/' || cast(data as date) from movimento_est where idproduto = 3").at(0),
              "1/" + rtl::FormatDateTime("yyyy-mm-dd", DataAtual()));
    EXPECT_EQ(Estoque(3), 48);  // the log does not change the stock

    // Opening a product opens its stock row for the company too.
    ASSERT_TRUE(DmProdutos->Dados_Produto(3));
    ASSERT_FALSE(DmProdutos->CdsEstoque.IsEmpty());
    EXPECT_EQ(DmProdutos->CdsEstoque.FieldByName("QUANTIDADE").AsFloat(), 48);
    EXPECT_FALSE(DmProdutos->Dados_Estoque(3, 2));
    Executa("update estoque set quantidade = 40 where idproduto = 3");
    DmProdutos->Grava_EstoqueDia(3);
    EXPECT_EQ(Coluna("select estoque_dia from estoque where idproduto = 3"), (std::vector<std::string>{"40"}));
    EXPECT_EQ(Coluna("select count(*) from estoque where data_estoque = current_date"), (std::vector<std::string>{"1"}));
    DmProdutos->Grava_EstoqueDia(5);  // no stock row: nothing changes
    EXPECT_EQ(Coluna("select count(*) from estoque where idproduto = 5"), (std::vector<std::string>{"0"}));
}

// ---------------------------------------------------------------- the stock walk of a sale

TEST_F(EstoqueTeste, CompostoMoveSoOsComponentesSemControleProprio) {
    Produto(60, "COMPOSTO", 1, 10);
    Produto(61, "A", 0, 100);
    Produto(62, "B", 0, 50);
    Componente(60, 61, 3, "A");
    Componente(60, 62, 0.5, "B");
    auto itens = Itens({{60, 2, "N"}});

    ASSERT_TRUE(DmQuendor->Movimenta_Estoque(0, *itens));
    EXPECT_EQ(Estoque(61), 94);
    EXPECT_EQ(Estoque(62), 49);
    EXPECT_EQ(Estoque(60), 10);
    EXPECT_EQ(EstoqueProduto(61), 94);
    EXPECT_EQ(EstoqueProduto(62), 49);
    EXPECT_EQ(Coluna("select idproduto || '/' || cast(quantidade as numeric(15, 3)) from movimento_est order by id"),
              (std::vector<std::string>{"60/-6.000", "60/-1.000"}));

    ControlarEstComp = "S";
    ASSERT_TRUE(DmQuendor->Movimenta_Estoque(0, *itens));
    EXPECT_EQ(Estoque(60), 8);
    EXPECT_EQ(Estoque(61), 88);
    EXPECT_EQ(Estoque(62), 48);
    // A cancelled coupon puts the stock back.
    ASSERT_TRUE(DmQuendor->Movimenta_Estoque(1, *itens));
    EXPECT_EQ(Estoque(60), 10);
    EXPECT_EQ(Estoque(61), 94);
    EXPECT_EQ(Coluna("select count(*) from movimento_est"), (std::vector<std::string>{"8"}));
}

TEST_F(EstoqueTeste, ItensDoPedidoDoModuloComercial) {
    Executa("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa) values (900, 1, 1, 1, 1)");
    Executa("insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado) values (901, 900, 4, 3, 'N')");
    Executa("insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado) values (902, 900, 3, 1, 'S')");
    ASSERT_TRUE(DmQuendor->Dados_PedidoItens(900));
    ASSERT_TRUE(DmQuendor->Movimenta_Estoque(0, DmQuendor->CdsPedidoItens));
    EXPECT_EQ(Estoque(4), 237);
    EXPECT_EQ(Estoque(3), 48);
    EXPECT_EQ(DmQuendor->CdsPedidoItens.RecordCount(), 2);
}

TEST_F(EstoqueTeste, ItensCanceladosSemControleECombustivelFicamDeFora) {
    Produto(70, "SEM CONTROLE", 0, 10, "N");
    Produto(71, "DIESEL", 0, 1000, "S", "S");
    Produto(72, "CANCELADO", 0, 10);
    auto itens = Itens({{70, 1, "N"}, {71, 20, "N"}, {72, 1, "S"}});
    ASSERT_TRUE(DmQuendor->Movimenta_Estoque(0, *itens));
    EXPECT_EQ(Estoque(70), 10);
    EXPECT_EQ(Estoque(71), 1000);
    EXPECT_EQ(Estoque(72), 10);
    EXPECT_EQ(Coluna("select count(*) from movimento_est"), (std::vector<std::string>{"0"}));
}

TEST_F(EstoqueTeste, FalhaNoMeioDoPercursoNaoMoveNada) {
    Produto(80, "PRIMEIRO", 0, 10);
    Produto(81, "COMPOSTO", 1, 10);
    Produto(82, "A", 0, 10);
    Componente(81, 82, 1, "A");
    Componente(81, 83, 1, "SEM CADASTRO");  // a component that is not a product
    auto itens = Itens({{80, 1, "N"}, {81, 1, "N"}});
    dialogs->Answer(ui::mrOk);
    EXPECT_FALSE(DmQuendor->Movimenta_Estoque(0, *itens));
    // Not a conflict with another till: reported at once, not tried again.
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Não foi possível movimentar o estoque do pedido:\r\n"
                                                          "Produto 83 não encontrado"}));
    EXPECT_EQ(Estoque(80), 10);
    EXPECT_EQ(Estoque(82), 10);
    EXPECT_EQ(EstoqueProduto(80), 10);
    EXPECT_EQ(Coluna("select count(*) from movimento_est"), (std::vector<std::string>{"0"}));
    EXPECT_FALSE(base.Connection().InTransaction());
}

// A sale booked with the note of its stock, the walk left to later (the program stopped, or
// another till's lock lasted): the till's next walk moves it, once, and leaves other tills' notes.
TEST_F(EstoqueTeste, PedidoAnotadoMoveUmaVezPeloSeuCaixa) {
    PedidoDeUmItem(900, 4, 3);
    Item(902, 900, 3, 1, "S");
    PedidoDeUmItem(910, 3, 2);
    paf::TFuncoesPAF& paf = *DmQuendor->PAFECF;
    paf.gCaixa = "001";
    {
        db::TWorkUnit unidade(base.Connection());
        DmQuendor->AgendaEstoquePedido(900, 0);
        unidade.Commit();
    }
    paf.gCaixa = "002";
    DmQuendor->AgendaEstoquePedido(910, 0);
    EXPECT_EQ(Estoque(4), 240);

    paf.gCaixa = "001";
    EXPECT_TRUE(DmQuendor->MovimentaEstoquePendente());
    EXPECT_EQ(Estoque(4), 237);
    EXPECT_EQ(EstoqueProduto(4), 237);
    EXPECT_EQ(Estoque(3), 48);  // till 2's sale waits for till 2
    EXPECT_TRUE(DmQuendor->MovimentaEstoquePendente());
    EXPECT_EQ(Estoque(4), 237);
    paf.gCaixa = "002";
    EXPECT_TRUE(DmQuendor->MovimentaEstoquePendente());
    EXPECT_EQ(Estoque(3), 46);
    // The coupon cancelled: its stock comes back the same way.
    paf.gCaixa = "001";
    DmQuendor->AgendaEstoquePedido(900, 1);
    EXPECT_TRUE(DmQuendor->MovimentaEstoquePendente(900));
    EXPECT_EQ(Estoque(4), 240);
    // Each movement names the order it came from.
    EXPECT_EQ(Coluna("select idpedido || ':' || idproduto || '/' || cast(quantidade as integer) from movimento_est "
                     "order by id"),
              (std::vector<std::string>{"900:4/-3", "910:3/-2", "900:4/3"}));
    EXPECT_EQ(Coluna("select count(*) from estoque_pendente"), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(dialogs->Texts().empty());
}

// An item whose product cannot be read is an error of the whole walk, not an item left out:
// nothing of the coupon moves and its note stays until every product reads.
TEST_F(EstoqueTeste, ProdutoQueNaoSeLeDeixaONotaEONadaMovido) {
    PedidoDeUmItem(950, 4, 3);
    Item(952, 950, 99, 2);  // a product no longer in the catalogue
    DmQuendor->PAFECF->gCaixa = "001";
    DmQuendor->AgendaEstoquePedido(950, 0);
    dialogs->Answer(ui::mrOk);
    EXPECT_FALSE(DmQuendor->MovimentaEstoquePendente(950));
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"O estoque do pedido 950 ficou pendente e será movimentado "
                                                          "na próxima venda:\r\nProduto 99 não encontrado"}));
    EXPECT_EQ(Estoque(4), 240);
    EXPECT_EQ(EstoqueProduto(4), 240);
    EXPECT_EQ(Coluna("select count(*) from movimento_est"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Coluna("select idpedido from estoque_pendente"), (std::vector<std::string>{"950"}));
    // The direct walk of the same items refuses them too.
    ASSERT_TRUE(DmQuendor->Dados_PedidoItens(950));
    dialogs->Answer(ui::mrOk);
    EXPECT_FALSE(DmQuendor->Movimenta_Estoque(0, DmQuendor->CdsPedidoItens));
    EXPECT_EQ(Estoque(4), 240);

    Produto(99, "DE VOLTA", 0, 10);
    EXPECT_TRUE(DmQuendor->MovimentaEstoquePendente());
    EXPECT_EQ(Estoque(4), 237);
    EXPECT_EQ(Estoque(99), 8);
    EXPECT_EQ(Coluna("select idpedido || ':' || idproduto || '/' || cast(quantidade as integer) from movimento_est "
                     "order by id"),
              (std::vector<std::string>{"950:4/-3", "950:99/-2"}));
    EXPECT_EQ(Coluna("select count(*) from estoque_pendente"), (std::vector<std::string>{"0"}));
}

// A stock row held by another connection's open transaction (a back-office form left open):
// each closing gives the stock walks a second or two, its own sale's first, and goes on; the
// notes wait, and once the lock is gone the next closing walks them all, each once.
TEST_F(EstoqueTeste, TravaDuradouraNaoSeguraOFechamento) {
    DmQuendor->PAFECF->gCaixa = "001";
    std::unique_ptr<db::TSQLConnection> outra = base.Connect();
    db::TTransactionDesc td;
    td.TransactionID = 7;
    outra->StartTransaction(td);
    outra->ExecuteDirect("update estoque set quantidade = quantidade where idproduto = 4");
    const int cupons = 5;
    for (int c = 0; c < cupons; ++c) {
        const int id = 960 + 10 * c;
        PedidoDeUmItem(id, 4, 1);
        DmQuendor->AgendaEstoquePedido(id, 0);
        const auto inicio = std::chrono::steady_clock::now();
        EXPECT_FALSE(DmQuendor->MovimentaEstoquePendente(id));
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        std::printf("fechamento %d com o estoque travado: %.2f s\n", c + 1, segundos);
        EXPECT_LT(segundos, 3.0) << "cupom " << c + 1;  // about two seconds at most, and a margin for a busy machine
    }
    EXPECT_EQ(Coluna("select count(*) from estoque_pendente"), (std::vector<std::string>{std::to_string(cupons)}));
    EXPECT_TRUE(dialogs->Texts().empty());  // another's lock is no fault to tell
    outra->Rollback(td);

    PedidoDeUmItem(999, 4, 1);
    DmQuendor->AgendaEstoquePedido(999, 0);
    EXPECT_TRUE(DmQuendor->MovimentaEstoquePendente(999));
    EXPECT_EQ(Estoque(4), 240 - cupons - 1);
    EXPECT_EQ(Coluna("select count(distinct idpedido) || '/' || count(*) from movimento_est"),
              (std::vector<std::string>{std::to_string(cupons + 1) + "/" + std::to_string(cupons + 1)}));
    EXPECT_EQ(Coluna("select count(*) from estoque_pendente"), (std::vector<std::string>{"0"}));
}

// What the data base counted for this connection's own work since it attached: the versions
// it undid (the work of a transaction rolled back) and the times it waited for another's lock.
struct TContagem {
    int desfeitas, esperas;
};
TContagem ContagemDaConexao(db::TSQLConnection& conexao) {
    // A snapshot of the monitoring tables lasts as long as its transaction: a new one.
    db::TTransactionDesc td;
    td.TransactionID = 71;
    conexao.StartTransaction(td);
    db::TSQLQuery q(&conexao);
    q.SQL.Add("select r.mon$record_backouts, r.mon$record_waits from mon$attachments a");
    q.SQL.Add("join mon$record_stats r on r.mon$stat_id = a.mon$stat_id");
    q.SQL.Add("where a.mon$attachment_id = current_connection");
    q.Open();
    const TContagem c{q.Fields(0).AsInteger(), q.Fields(1).AsInteger()};
    q.Close();
    conexao.Commit(td);
    return c;
}

// Another till's transaction that changed rows (`sql`) and commits half a second later: this
// till meets its locks in the meantime.
class OutroCaixa {
public:
    OutroCaixa(testsupport::FbTestDb& base, const std::string& sql) : FConexao(base.Connect()) {
        FTransacao.TransactionID = 7;
        FConexao->StartTransaction(FTransacao);
        FConexao->ExecuteDirect(sql);
        FFio = std::thread([this]() {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            FConexao->Commit(FTransacao);
        });
    }
    ~OutroCaixa() { Terminou(); }
    void Terminou() {
        if (FFio.joinable()) FFio.join();
    }

private:
    std::unique_ptr<db::TSQLConnection> FConexao;
    db::TTransactionDesc FTransacao;
    std::thread FFio;
};

// Another till's walk holds the stock row when this till's walk comes to it: this one waits,
// takes the row as soon as the other commits, and its walk is done once, in its one
// transaction: nothing of it is undone and done again.
TEST_F(EstoqueTeste, PercursoQueEsperaOutroCaixaTomaAVezSemDesfazerNada) {
    DmQuendor->PAFECF->gCaixa = "001";
    PedidoDeUmItem(970, 4, 2);
    DmQuendor->AgendaEstoquePedido(970, 0);
    OutroCaixa outro(base, "update estoque set quantidade = quantidade - 1 where idproduto = 4");
    const TContagem antes = ContagemDaConexao(base.Connection());
    const bool movido = DmQuendor->MovimentaEstoquePendente(970);
    outro.Terminou();
    const TContagem depois = ContagemDaConexao(base.Connection());
    EXPECT_TRUE(movido);
    EXPECT_EQ(Estoque(4), 237);  // the other till's one and this coupon's two
    EXPECT_EQ(EstoqueProduto(4), 237);
    EXPECT_EQ(Coluna("select idpedido || ':' || idproduto || '/' || cast(quantidade as integer) from movimento_est"),
              (std::vector<std::string>{"970:4/-2"}));
    EXPECT_EQ(Coluna("select count(*) from estoque_pendente"), (std::vector<std::string>{"0"}));
    EXPECT_GE(depois.esperas - antes.esperas, 1) << "the walk did not meet the other till's lock";
    EXPECT_EQ(depois.desfeitas - antes.desfeitas, 0);
    EXPECT_TRUE(dialogs->Texts().empty());
}

// The day's total of a means of payment summed inside the sale's own transaction (as an NFC-e's
// booking does) while another till's sum holds the row: it waits for its turn and both sums
// stand, with nothing told to the cashier.
TEST_F(EstoqueTeste, SomaDoDiaNaTransacaoDaVendaEsperaAVezDoOutroCaixa) {
    const rtl::TDateTime hoje = DataAtual();
    ASSERT_TRUE(DmQuendor->GravaRegistroA2(hoje, "DINHEIRO", 3, 10, true));
    OutroCaixa outro(base, "update paf_registro_a2 set valor = valor + 5 where cod_tipo = 3");
    bool somou = false;
    {
        db::TWorkUnit venda(base.Connection());
        somou = DmQuendor->GravaRegistroA2(hoje, "DINHEIRO", 3, 2.5, true);
        venda.Commit();
    }
    outro.Terminou();
    EXPECT_TRUE(somou);
    EXPECT_EQ(Valor("select valor from paf_registro_a2 where cod_tipo = 3"), 17.5);
    EXPECT_TRUE(dialogs->Texts().empty());
}

// The Z takes the day's stock after the till's sales still noted are walked: a sale whose
// walk waited is in the day's figure, and another till's note waits for that till.
TEST_F(EstoqueTeste, EstoqueDoDiaContaAsVendasAnotadasDoCaixa) {
    PedidoDeUmItem(930, 4, 5);
    PedidoDeUmItem(940, 3, 2);
    paf::TFuncoesPAF& paf = *DmQuendor->PAFECF;
    paf.gCaixa = "002";
    DmQuendor->AgendaEstoquePedido(940, 0);
    paf.gCaixa = "001";
    DmQuendor->AgendaEstoquePedido(930, 0);
    DmQuendor->AtualizaEstoquedoDia();
    EXPECT_EQ(Valor("select estoque_dia from estoque where idempresa = 1 and idproduto = 4"), 235);
    EXPECT_EQ(Valor("select estoque_dia from estoque where idempresa = 1 and idproduto = 3"), 48);
    EXPECT_EQ(Coluna("select idpedido from estoque_pendente"), (std::vector<std::string>{"940"}));
    EXPECT_TRUE(dialogs->Texts().empty());
}

// A walk the data refuses (a component that is not a product) keeps its note; the operator
// is told once, at the sale that met it, and the walk goes on being tried.
TEST_F(EstoqueTeste, PercursoRecusadoPelosDadosFicaAnotado) {
    Produto(81, "COMPOSTO", 1, 10);
    Componente(81, 83, 1, "SEM CADASTRO");
    Executa("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa) values (920, 1, 1, 1, 1)");
    Executa("insert into pedido_itens (id, idpedido, idproduto, quantidade, cancelado) values (921, 920, 81, 1, 'N')");
    DmQuendor->PAFECF->gCaixa = "001";
    DmQuendor->AgendaEstoquePedido(920, 0);
    dialogs->Answer(ui::mrOk);
    EXPECT_FALSE(DmQuendor->MovimentaEstoquePendente(920));
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"O estoque do pedido 920 ficou pendente e será movimentado "
                                                          "na próxima venda:\r\nProduto 83 não encontrado"}));
    EXPECT_FALSE(DmQuendor->MovimentaEstoquePendente(999));
    EXPECT_EQ(dialogs->Texts().size(), 1u);
    EXPECT_EQ(Coluna("select idpedido from estoque_pendente"), (std::vector<std::string>{"920"}));
    // The product registered: the next walk moves it.
    Produto(83, "COMPONENTE", 0, 5);
    EXPECT_TRUE(DmQuendor->MovimentaEstoquePendente());
    EXPECT_EQ(Estoque(83), 4);
    EXPECT_EQ(Coluna("select count(*) from estoque_pendente"), (std::vector<std::string>{"0"}));
}

// ---------------------------------------------------------------- receivables

TEST_F(EstoqueTeste, ParcelasPelaFormaDePagamento) {
    struct Caso {
        int quant;
        std::string forma;
        double valor;
        std::vector<std::string> esperadas;  // due date / amount / instalment
    };
    const rtl::TDateTime base10 = rtl::EncodeDate(2025, 1, 10);
    for (const Caso& c : std::vector<Caso>{
             {3, "30/60/90", 100, {"2025-02-09/100.00/1", "2025-03-11/100.00/2", "2025-04-10/100.00/3"}},
             {4, "30/60", 25, {"2025-02-09/25.00/1", "2025-03-11/25.00/2", "2025-03-11/25.00/3", "2025-03-11/25.00/4"}},
             {3, "30/60/90", 100.0 / 3, {"2025-02-09/33.33/1", "2025-03-11/33.33/2", "2025-04-10/33.34/3"}},
         }) {
        Executa("delete from contas");
        ASSERT_TRUE(DmQuendor->Gerar_Contas(0, 457, 0, 2, c.quant, c.forma, "MARIA", "", base10, c.valor)) << c.forma;
        EXPECT_EQ(Coluna("select cast(data_venc as date) || '/' || cast(valor_conta as numeric(15, 2)) || '/' || serie "
                         "from contas order by serie"),
                  c.esperadas)
            << c.forma;
    }
    EXPECT_EQ(Coluna("select distinct numconta || '/' || idpedido || '/' || idcontato || '/' || status || '/' || idempresa "
                     "from contas"),
              (std::vector<std::string>{"0000000457/457/2/0/1"}));
}

TEST_F(EstoqueTeste, FormaSemDiasNaoGeraParcela) {
    EXPECT_FALSE(DmQuendor->Gerar_Contas(0, 10, 0, 2, 1, "", "MARIA", "", rtl::EncodeDate(2025, 1, 10), 50));
    EXPECT_FALSE(DmQuendor->Gerar_Contas(0, 10, 0, 2, 2, "30/x", "MARIA", "", rtl::EncodeDate(2025, 1, 10), 50));
    EXPECT_EQ(Coluna("select count(*) from contas"), (std::vector<std::string>{"0"}));
    ASSERT_TRUE(DmQuendor->Gerar_Contas(0, 10, 0, 2, 1, "30", "MARIA", "", rtl::EncodeDate(2025, 1, 10), 50));
    EXPECT_TRUE(DmQuendor->Dados_ContasPedido(10, 0));
    EXPECT_EQ(DmQuendor->CdsContasAux.RecordCount(), 1);
}

// ---------------------------------------------------------------- composite-product file

TEST_F(EstoqueTeste, ArquivoDeProdutosCompostos) {
    Executa("delete from produto_composto");
    Executa("delete from estoque");
    const std::string arquivo = pasta.File("TAB.IND.TEC.PRODUCAO.TXT");
    ASSERT_TRUE(DmQuendor->GeraRelatorioEstoqueComposto(arquivo));
    EXPECT_EQ(rtl::ReadFileBytes(arquivo), "");

    Produto(12, "KIT LANCHE", 1, 0);
    Produto(40, "PAO", 0, 35);
    Produto(41, "SEM ESTOQUE", 0, 0);
    Executa("delete from estoque where idproduto = 41");
    Componente(12, 40, 2, "PAO");
    Componente(12, 41, 1, "SEM ESTOQUE");  // no stock row: no line
    ASSERT_TRUE(DmQuendor->GeraRelatorioEstoqueComposto(arquivo));
    EXPECT_EQ(rtl::ReadFileBytes(arquivo), "|001|12|KIT LANCHE|UN|\r\n|---|002|40|PAO|UN|2,000|35,000|\r\n");

    EXPECT_FALSE(DmQuendor->GeraRelatorioEstoqueComposto(pasta.File("nao/existe/TAB.TXT")));
}

// ---------------------------------------------------------------- module order

TEST_F(EstoqueTeste, ContatosUsamAMascaraDaCamadaDaImpressora) {
    DmQuendor->PAFECF->gMascaraDec = "###,###,###,###0.000";
    TDmClientes clientes;
    ASSERT_TRUE(clientes.Dados_Contato(2));
    EXPECT_EQ(clientes.CdsContatos.FieldByName("LIMITE_CRED").DisplayFormat, "###,###,###,###0.000");
    EXPECT_EQ(clientes.CdsContatos.FieldByName("LIMITE_CRED").DisplayText(), "1.500,000");
    ASSERT_TRUE(clientes.Dados_Funcionario());
    EXPECT_EQ(clientes.CdsFuncionarios.FieldByName("SALARIO").EditFormat, "###,###,###,###0.000");
}

// ---------------------------------------------------------------- NCM import

class NCMTeste : public EstoqueTeste {
protected:
    std::string Tabela(const std::string& linhas) {
        const std::string nome = pasta.File("ibpt.csv");
        std::ofstream(nome, std::ios::binary)
            << "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
               "vigenciafim;chave;versao;fonte\r\n"
            << linhas;
        return nome;
    }
    const std::string kFim = ";01/01/2025;30/06/2025;A1B2;25.1.A;IBPT\r\n";
};

TEST_F(NCMTeste, TabelaDeTresLinhasPreencheONCM) {
    Executa("delete from ncm");
    const std::string longa(600, 'x');
    dialogs->File(Tabela("01012100;;0;Cavalos;13,45;4,2;18;0" + kFim + "01022110;01;0;" + longa + ";1;2;3;4" + kFim +
                         "0107;;2;Servico;5,5;6;0;2" + kFim));
    DmProdutos->ImportaDadosTabelaNCM();
    EXPECT_EQ(dialogs->Last().caption, "Abrir tabela IBPTax");
    EXPECT_EQ(dialogs->Last().filter, "Tabela IBPTax|*.csv");
    EXPECT_EQ(dialogs->Last().value, pasta.Path() + "tabela/");
    EXPECT_EQ(Coluna("select codigo || '/' || excecao || '/' || tabela || '/' || cast(aliq_nacional as numeric(9, 2)) || '/' "
                     "|| cast(aliq_importacao as numeric(9, 2)) || '/' || cast(aliq_estadual as numeric(9, 2)) || '/' "
                     "|| cast(aliq_municipal as numeric(9, 2)) || '/' || char_length(descricao) from ncm order by codigo"),
              (std::vector<std::string>{"01012100/0/0/13.45/4.20/18.00/0.00/7", "01022110/1/0/1.00/2.00/3.00/4.00/512",
                                        "0107/0/2/5.50/6.00/0.00/2.00/7"}));

    // With rows in the table no box is shown.
    const size_t caixas = dialogs->Calls().size();
    DmProdutos->ImportaDadosTabelaNCM();
    EXPECT_EQ(dialogs->Calls().size(), caixas);
}

TEST_F(NCMTeste, LinhaComErroParaComMensagemENadaImporta) {
    Executa("delete from ncm");
    dialogs->File(Tabela("01012100;;0;Cavalos;1;2;3;4" + kFim + "01022110;AB;0;Bois;1;2;3;4" + kFim +
                         "0107;;0;Outros;1;2;3;4" + kFim));
    dialogs->Answer(ui::mrOk);
    DmProdutos->ImportaDadosTabelaNCM();
    EXPECT_EQ(dialogs->Last().type, ui::TMsgDlgType::mtError);
    EXPECT_EQ(dialogs->Last().text,
              "Erro ao importar a tabela NCM no registro 2: a exceção \"AB\" do NCM 01022110 não é um número\n"
              "Nenhum registro da tabela foi importado.");
    EXPECT_EQ(Coluna("select count(*) from ncm"), (std::vector<std::string>{"0"}));
    EXPECT_FALSE(base.Connection().InTransaction());

    // A row the data base refuses (the same code and exception twice) undoes the rows before it.
    dialogs->File(Tabela("01012100;;0;Cavalos;1;2;3;4" + kFim + "0107;;0;Outros;1;2;3;4" + kFim +
                         "01012100;;0;Repetido;1;2;3;4" + kFim));
    dialogs->Answer(ui::mrOk);
    DmProdutos->ImportaDadosTabelaNCM();
    EXPECT_EQ(dialogs->Last().text.rfind("Erro ao importar a tabela NCM: ", 0), 0u) << dialogs->Last().text;
    EXPECT_EQ(Coluna("select count(*) from ncm"), (std::vector<std::string>{"0"}));
    EXPECT_FALSE(base.Connection().InTransaction());

    // A cancelled choice imports nothing and says nothing.
    dialogs->CancelFile();
    DmProdutos->ImportaDadosTabelaNCM();
    EXPECT_EQ(Coluna("select count(*) from ncm"), (std::vector<std::string>{"0"}));
}

}  // namespace
