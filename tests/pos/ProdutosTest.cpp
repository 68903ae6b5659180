// The product registration and lookup on the seed data base: the GTIN check
// of the EAN-13, NCM and CEST, the stock row made on confirming, and cloning
// a product into a colour and size.
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ui/EntradaRoteiro.h"
#include "platform/ui/QtDialogs.h"
#include "pos/uFrmProdutos.h"
#include "pos/uPastaDemo.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"

namespace {

// Base of the registration tests. GoogleTest builds a new object for each test, so rows added by
// one test never reach the next, while the process-wide settings have to be put back by hand in
// the destructor.
class Produtos : public ::testing::Test {
protected:
    // The member m is built before this body runs, so the connection and the data modules are
    // ready. The keys chosen here are fixed on purpose: the tests look for NCM 22011000 with CEST
    // 0300400, colour 7 and size 8.
    Produtos() {
        m.dialogs->AcknowledgeMessages();
        m.Exec("insert into ncm (codigo, excecao, tabela) values ('22011000', 0, 0)");
        m.Exec("insert into tab_cest (cest, ncm) values ('0300400', '22011000')");
        m.Exec("insert into produto_cores (id, nome) values (7, 'AZUL')");
        m.Exec("insert into produto_tamanho (id, numero, metragem) values (8, 40, 1.5)");
        // Both settings are globals that outlive the fixture. They are set before a test creates
        // its form; a test that wants another value changes it first, as the one that sets
        // GerarGTIN to "S" does.
        VerificaGTIN = "S";
        GerarGTIN = "N";
    }
    // Runs before m is destroyed. Without the clearing, a later test in the same program would
    // inherit the GTIN settings.
    ~Produtos() override {
        VerificaGTIN.clear();
        GerarGTIN.clear();
    }
    // Puts the text in the field without leaving it: QLineEdit::setText does not emit
    // editingFinished, so a test that needs a field's check calls SaiEAN13 or SaiNCM itself. The
    // text is read as UTF-8 to keep accents.
    void Digita(TFrmCadProdutos& cad, const char* campo, const char* valor) {
        cad.Campos[campo]->setText(QString::fromUtf8(valor));
    }
    postest::Modulos m;
};

TEST_F(Produtos, GTINComDigitoErradoRecusadoEValidoSalvaComNCMECEST) {
    TFrmCadProdutos cad;
    cad.sIDProduto = 0;
    cad.Show();
    EXPECT_EQ(cad.CbxUnidade->currentText().toStdString(), "UN");  // the first unit of the default Unid.txt
    // The new record already has its ID when the form is shown, before anything is saved. It is
    // kept to compare with what confirming stores.
    const int id = cad.DataWork->FieldByName("ID").AsInteger();
    Digita(cad, "DESCRICAO", "SUCO DE UVA 1L");
    // The check digit is wrong by one. The first twelve digits weighted 1, 3, 1, 3... give 7 + 24
    // + 9 + 3 + 3 = 46, and 50 - 46 = 4, so 7891000000014 is accepted further down and this code
    // is refused.
    Digita(cad, "EAN13", "7891000000015");
    EXPECT_FALSE(cad.SaiEAN13());
    ASSERT_EQ(m.dialogs->Texts().size(), 1u);
    EXPECT_FALSE(m.dialogs->Texts()[0].empty());
    Digita(cad, "EAN13", "12345");  // a short internal code is not checked
    EXPECT_TRUE(cad.SaiEAN13());
    // The product's own ID is accepted as its code as well, like the short one above.
    Digita(cad, "EAN13", std::to_string(id).c_str());
    EXPECT_TRUE(cad.SaiEAN13());
    Digita(cad, "EAN13", "7891000000014");
    EXPECT_TRUE(cad.SaiEAN13());

    Digita(cad, "CODIGO_NCM", "22021000");
    EXPECT_FALSE(cad.SaiNCM());
    // rfind with position 0 tests only the start of the message, so the detail that follows may
    // vary. back() is used because the list still holds the earlier GTIN message.
    EXPECT_EQ(m.dialogs->Texts().back().rfind("O código NCM informação não possui no cadastro. Verifique!", 0), 0u);
    Digita(cad, "CODIGO_NCM", "22011000");
    Digita(cad, "EXCECAO_NCM", "0");
    EXPECT_TRUE(cad.SaiNCM());
    // Leaving the field with a known NCM fills the CEST list with the codes tied to it; the row
    // inserted by the fixture must be among them before it can be chosen.
    EXPECT_GE(cad.CbxCest->findText("0300400"), 0);
    cad.CbxCest->setCurrentText("0300400");
    cad.CbxGrupo->setCurrentIndex(cad.CbxGrupo->findText("LOJA"));
    // The check boxes are found by the column each one stands for, so the test does not depend on
    // their order on the form.
    for (auto& o : cad.Opcoes)
        if (std::string(o.campo) == "CONTROLAR_ESTOQUE") o.caixa->setChecked(true);
    Digita(cad, "PRECO_VENDA", "7,50");
    Digita(cad, "PRECO_COMPRA", "4,00");
    cad.ActConfirmarExecute();
    // Confirming leaves the saved ID in sIDProduto. This is an ASSERT because the queries below
    // would say nothing useful about a product that was refused; the messages shown are printed to
    // tell why.
    ASSERT_EQ(cad.sIDProduto, id) << ::testing::PrintToString(m.dialogs->Texts());
    // One string checks the whole row. The price typed as 7,50 comes back in the data base's own
    // text form with a point, and the group LOJA is stored by its ID, 2.
    EXPECT_EQ(m.Valor("select descricao || '|' || ean13 || '|' || codigo_ncm || '|' || cod_cest || '|' || unidade || "
                      "'|' || preco_venda || '|' || grupo from produtos where id = " + std::to_string(id)),
              "SUCO DE UVA 1L|7891000000014|22011000|0300400|UN|7.500000000000000|2");
    EXPECT_EQ(m.Valor("select count(*) from estoque where idempresa = 1 and idproduto = " + std::to_string(id)), "1");
    EXPECT_FALSE(cad.GbAtivoPermanente->isEnabled());
    // The four flags in order: active T, stock controlled S because its box was ticked, and N for
    // weighed and fuel, which were left alone.
    EXPECT_EQ(m.Valor("select ativo || controlar_estoque || pesavel || combustivel from produtos where id = " +
                      std::to_string(id)),
              "TSNN");
}

TEST_F(Produtos, GTINGeradoPeloIdQuandoVazio) {
    GerarGTIN = "S";
    TFrmCadProdutos cad;
    cad.Show();
    // The code is derived from the ID of the record still being inserted, so the ID must be read
    // from the form and not from the table.
    const int id = cad.DataWork->FieldByName("ID").AsInteger();
    Digita(cad, "EAN13", "");
    EXPECT_TRUE(cad.SaiEAN13());
    EXPECT_EQ(cad.Campos["EAN13"]->text().toStdString(), ZerosEsquerda(std::to_string(id), 13));
    // Drops the pending insert; this test is about the field's text and saves no product.
    cad.DataWork->Cancel();
}

TEST_F(Produtos, ConsultaEClonagemEmCorETamanho) {
    // Set before the lookup is created and shown, so that cloning is on from the start.
    m.quendor->sClonarProdutos = "S";
    TFrmProdutos consulta;
    consulta.Show();
    consulta.CbxTipoPesq->setCurrentText(QString::fromUtf8("Descrição"));
    // Typed in lower case while the seed holds "ÁGUA MINERAL 500ML", so finding product 4 shows
    // that the search does not depend on case, accented letter included.
    consulta.EdtLocalizar->setText("água");
    consulta.ActLocalizarExecute();
    ASSERT_FALSE(consulta.CdsConsulta.IsEmpty());
    EXPECT_EQ(consulta.CdsConsulta.FieldByName("ID").AsInteger(), 4);
    consulta.sPermitirCombustivel = false;
    consulta.EdtLocalizar->setText("");
    consulta.CbxTipoPesq->setCurrentText("todos");
    consulta.ActLocalizarExecute();
    // With fuel not permitted and no search text, the list must match the active products that are
    // not fuel. The expected number is counted in the table, so a change of the seed does not
    // break it.
    EXPECT_EQ(m.Valor("select count(*) from produtos where ativo = 'T' and combustivel = 'N'"),
              std::to_string(consulta.CdsConsulta.RecordCount()));

    // Cloning works on the lookup's current product, so the list is narrowed to product 4 first.
    consulta.CbxTipoPesq->setCurrentText(QString::fromUtf8("Código"));
    consulta.EdtLocalizar->setText("4");
    consulta.ActLocalizarExecute();
    // The two handlers have to be registered before ActClonarExecute, since the colour and size
    // windows open inside that call and it does not return until they have been dealt with.
    const auto clona = [&] {
        postest::QuandoAbrir<TFrmProdutoCores>([](TFrmProdutoCores& c) { c.EscolheLinha(); });
        postest::QuandoAbrir<TFrmProdutoTamanho>([](TFrmProdutoTamanho& t) { t.EscolheLinha(); });
        consulta.ActClonarExecute();
    };
    // Taken before the first clone, so the last count proves that the two calls together added a
    // single product.
    const std::string antes = m.Valor("select count(*) from produtos");
    clona();
    const std::string novo = m.Valor("select max(id) from produtos");
    EXPECT_GT(std::stoi(novo), 5);
    // The clone keeps the description of product 4 and takes the colour and size picked in the two
    // windows.
    EXPECT_EQ(m.Valor("select descricao || '|' || id_cor || '|' || id_tamanho from produtos where id = " + novo),
              "ÁGUA MINERAL 500ML|7|8");
    EXPECT_EQ(DmProdutos->CdsProdutos.FieldByName("ID").AsString(), novo);
    // The same colour and size again: nothing happens, nothing is shown.
    consulta.ActLocalizarExecute();
    // The search just above, still with code 4, brings the lookup back to the original, so the
    // same combination is asked for and the copy is not cloned in its turn.
    clona();
    EXPECT_EQ(m.Valor("select count(*) from produtos"), std::to_string(std::stoi(antes) + 1));
    EXPECT_TRUE(m.dialogs->Texts().empty());
}

}  // namespace

namespace {

TEST_F(Produtos, AcertoManualEGeracaoDoEstoque) {
    // Gives an empty string when the product has no stock row, which is how the checks below tell
    // a missing row from a quantity of zero.
    const auto estoque = [&](int id) {
        return m.Valor("select quantidade from estoque where idempresa = 1 and idproduto = " + std::to_string(id));
    };
    TFrmCadProdutos cad;
    cad.sIDProduto = 3;
    cad.Show();
    // Three answers queued at once, taken one per call in this order: "0" leaves the seed's 48 as
    // it is, "abc" gives the error message, and "12" becomes the new quantity.
    m.dialogs->Input("0").Input("abc").Input("12");
    cad.ActAcertaEstoqueExecute();
    EXPECT_EQ(estoque(3), "48");
    cad.ActAcertaEstoqueExecute();
    EXPECT_EQ(m.dialogs->Texts().back(), "Erro ao executar comando!!!");
    cad.ActAcertaEstoqueExecute();
    EXPECT_EQ(estoque(3), "12");
    // The form is refreshed as well as the table, with three decimals and a comma.
    EXPECT_EQ(cad.EdtEstoque->text().toStdString(), "12,000");
    cad.ActGerarDadosEstoqueExecute();
    // Generating stock does not overwrite: a product that already has its row in this branch gets
    // a message and keeps its 12.
    EXPECT_EQ(m.dialogs->Texts().back(), "Já existe a informação de estoque do produto nesta filial!!");
    cad.DataWork->Cancel();

    // Takes away the rows of two products so that the next steps can tell generating for one
    // product from generating for all. Product 5 gets a quantity with a fraction for the last
    // check.
    m.Exec("delete from estoque where idproduto in (4, 5)");
    m.Exec("update produtos set estoque = 17.8 where id = 5");
    TFrmCadProdutos quatro;
    quatro.sIDProduto = 4;
    quatro.Show();
    quatro.ActGerarDadosEstoqueExecute();
    EXPECT_EQ(estoque(4), "240");
    // With product 4 on the form only its row is made; product 5 still has none.
    EXPECT_EQ(estoque(5), "");
    quatro.DataWork->Cancel();

    TFrmCadProdutos novo;  // no product: every product, unless the operator stops
    novo.Show();
    // The question is worded so that Yes stops: after mrYes product 5 still has no row, and after
    // mrNo the generation goes ahead.
    m.dialogs->Answer(ui::mrYes);
    novo.ActGerarDadosEstoqueExecute();
    EXPECT_EQ(estoque(5), "");
    m.dialogs->Answer(ui::mrNo);
    novo.ActGerarDadosEstoqueExecute();
    // The 17.8 of the product becomes 17 in the stock row: the fraction is dropped, not rounded up
    // to 18.
    EXPECT_EQ(estoque(5), "17");
    novo.DataWork->Cancel();
}

}  // namespace

namespace {

TEST_F(Produtos, ComposicaoDaOCustoDoProdutoComposto) {
    TFrmCadProdutos cad;
    cad.sIDProduto = 5;
    cad.Show();
    // Index 1 is the composite type, stored as "1" in tipoprod; choosing it is what enables the
    // composition button.
    cad.CbxTipoProd->setCurrentIndex(1);
    EXPECT_TRUE(cad.BtnComposicao->isEnabled());
    // Registered before the action that opens the window. It adds product 1 twice over as a
    // component, confirms and closes, which lets ActProdCompostoExecute return.
    postest::QuandoAbrir<TFrmProdComposto>([](TFrmProdComposto& c) {
        c.ActIncluirExecute();
        c.CbxComponente->setCurrentIndex(c.CbxComponente->findData(1));
        c.EdtQuantidade->setText("2");
        c.ActConfirmarExecute();
        c.Close();
    });
    cad.ActProdCompostoExecute();
    // The component's valor is the total of the line, not the unit price: 2 × 4.95 = 9.90.
    EXPECT_EQ(m.Valor("select id_produto || '|' || quantidade || '|' || unidade || '|' || valor "
                      "from produto_composto where id = 5 and id_produto = 1"),
              "1|2.000000000000000|L|9.900000000000000");
    // The two components of the seed (18.50 + 2 × 0.90) and the new one (2 × 4.95).
    EXPECT_EQ(cad.Campos["PRECO_COMPRA"]->text().toStdString(), "30,2");
    // The type is already in the table at this point, although the product form itself has not
    // been confirmed.
    EXPECT_EQ(m.Valor("select tipoprod from produtos where id = 5"), "1");
    cad.DataWork->Cancel();
}

}  // namespace

namespace {

TEST_F(Produtos, FornecedoresDoProduto) {
    TFrmCadProdutos cad;
    cad.sIDProduto = 4;
    cad.Show();
    postest::QuandoAbrir<TFrmCadProdFornecedor>([](TFrmCadProdFornecedor& f) {
        f.ActIncluirExecute();
        ASSERT_GT(f.CbxFornecedor->count(), 0);
        f.CbxFornecedor->setCurrentIndex(0);
        f.EdtValorCompra->setText("0,85");
        f.ActConfirmarExecute();
        f.Close();
    });
    cad.ActFornecedorExecute();
    // The join on both the ID and the name proves that the row carries the supplier's name as it
    // stands in contato. The price typed as 0,85 is compared as a number.
    EXPECT_EQ(m.Valor("select count(*) from produto_fornecedor f inner join contato c on c.id = f.idfornecedor "
                      "and c.nome = f.nome_fornecedor where f.idproduto = 4 and f.valor_compra = 0.85"),
              "1");
    cad.DataWork->Cancel();
}

}  // namespace

namespace {

TEST_F(Produtos, AliquotasPorEstadoEImagem) {
    TFrmCadProdutos cad;
    cad.sIDProduto = 4;
    cad.Show();
    // Starting a row enables the rate panel and confirming it disables the panel again; the state
    // is checked on both sides.
    cad.InsereAliquota();
    EXPECT_TRUE(cad.PnAliquota->isEnabled());
    cad.CamposAliquota["UF"]->setText("rj");
    cad.CamposAliquota["CST"]->setText("000");
    // The CFOP is picked from the cfop table, shown with its name, stored as its code.
    EXPECT_EQ(cad.CbxCFOP->currentIndex(), 0);
    // The item is looked up by its stored code, not by its text. The result must be above 0
    // because index 0 is the blank entry that means no CFOP.
    const int i = cad.CbxCFOP->findData(QString("6102"));
    ASSERT_GT(i, 0);
    EXPECT_EQ(cad.CbxCFOP->itemText(i).toStdString(), "6102 - Venda de mercadoria adquirida ou recebida de terceiros");
    // The 1 is that blank entry; the rest is one item for each row of the table, with the lowest
    // code first.
    EXPECT_EQ(cad.CbxCFOP->count(), 1 + std::stoi(m.Valor("select count(*) from cfop")));
    EXPECT_EQ(cad.CbxCFOP->itemData(1).toString().toStdString(), m.Valor("select min(cfcod) from cfop"));
    cad.CbxCFOP->setCurrentIndex(i);
    cad.CamposAliquota["ALIQUOTA"]->setText("12");
    cad.ConfirmaAliquota();
    EXPECT_FALSE(cad.PnAliquota->isEnabled());
    // The state typed as "rj" is stored in capitals.
    EXPECT_EQ(m.Valor("select uf || '|' || cst || '|' || cfop || '|' || aliquota from produto_aliquota "
                      "where idproduto = 4"),
              "RJ|000|6102|12.00000000000000");
    // A row whose code the table lacks keeps it when edited; no CFOP stays empty.
    m.Exec("update produto_aliquota set cfop = '5999' where idproduto = 4");
    // The update above went straight to the table, so the rows are loaded again; otherwise the
    // edit would start from the data set's older 6102.
    DmProdutos->Dados_Produto_Aliquota(4, "");
    cad.EditaAliquota();
    EXPECT_EQ(cad.CbxCFOP->currentText().toStdString(), "5999");
    cad.ConfirmaAliquota();
    EXPECT_EQ(m.Valor("select cfop from produto_aliquota where idproduto = 4"), "5999");
    cad.EditaAliquota();
    cad.CbxCFOP->setCurrentIndex(0);
    cad.ConfirmaAliquota();
    // The blank entry is stored as null, not as an empty string; coalesce turns the null into a
    // word that can be compared.
    EXPECT_EQ(m.Valor("select coalesce(cfop, 'nulo') from produto_aliquota where idproduto = 4"), "nulo");
    // The answer has to be queued before ExcluiAliquota, which asks for confirmation.
    m.dialogs->Answer(ui::mrYes);
    cad.ExcluiAliquota();
    cad.ConfirmaAliquota();
    EXPECT_EQ(m.Valor("select count(*) from produto_aliquota where idproduto = 4"), "0");

    const std::string arq = m.pasta.File("agua.png");
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::blue);
    ASSERT_TRUE(imagem.save(QString::fromStdString(arq)));
    // Queues the path that the file dialog will return to ActImagemExecute. The picture is a real
    // file made just above, so it can be loaded and shown.
    m.dialogs->File(arq);
    cad.ActImagemExecute();
    EXPECT_EQ(cad.DataWork->FieldByName("PATH_IMAGEM").AsString(), arq);
    EXPECT_FALSE(cad.ImgProduto->pixmap().isNull());
    cad.DataWork->Cancel();
}

}  // namespace

namespace {

TEST_F(Produtos, GruposESubGrupos) {
    TFrmCadProdutos cad;
    cad.sIDProduto = 4;
    cad.Show();
    // Goes through both tabs in one visit: the group must be confirmed before the subgroup is
    // added, because the subgroup is stored under its ID.
    postest::QuandoAbrir<TFrmCadGrupo>([](TFrmCadGrupo& g) {
        g.ActIncluirExecute();
        g.EdtDescricao->setText("bebidas");
        g.ChkAtivoVenda->setChecked(false);
        g.ActConfirmarExecute();
        g.PgGrupos->setCurrentIndex(1);
        g.IncluiSubGrupo();
        g.EdtSubDescricao->setText("aguas");
        g.CbxSubTipo->setCurrentIndex(4);
        g.ConfirmaSubGrupos();
        g.Close();
    });
    cad.ActGrupoExecute();
    // The descriptions are stored in capitals, the unticked box gives F for sale while the group
    // itself is active, and the fifth type of the list is stored as its index, 4.
    EXPECT_EQ(m.Valor("select g.descricao || '|' || g.ativo || g.ativo_venda || '|' || s.descricao || '|' || s.tipo "
                      "from grupo g inner join subgrupo s on s.idgrupo = g.id where g.descricao = 'BEBIDAS'"),
              "BEBIDAS|TF|AGUAS|4");
    // The product form's group list is loaded again when the group window closes, so the new group
    // can be picked at once.
    EXPECT_GE(cad.CbxGrupo->findText("BEBIDAS"), 0);
    cad.DataWork->Cancel();
}

}  // namespace

namespace {

TEST_F(Produtos, FaixasDeComissaoComTipoDeComissao2) {
    // Set before the form is created, since the form decides on showing whether its commission
    // page is enabled.
    TipoComissao = 2;
    TFrmCadProdutos cad;
    cad.sIDProduto = 3;
    cad.Show();
    EXPECT_TRUE(cad.PgComissao->isEnabled());
    cad.IncluiFaixaComissao();
    cad.CamposComissao["FAIXA_INI"]->setText("0");
    cad.CamposComissao["FAIXA_FIM"]->setText("500");
    cad.CamposComissao["COMISSAO"]->setText("2,5");
    // Writes the ranges by itself: the row is in the table although the product's edit is
    // cancelled right after.
    cad.GravaFaixasComissao();
    EXPECT_EQ(m.Valor("select faixa_fim || '|' || comissao from tabela_comissao where idproduto = 3"),
              "500.0000000000000|2.500000000000000");
    cad.DataWork->Cancel();
    // The fixture's destructor does not touch this global, so setting it to 0 serves the second
    // form here and also keeps the 2 from reaching later tests.
    TipoComissao = 0;
    TFrmCadProdutos outro;
    outro.sIDProduto = 3;
    outro.Show();
    EXPECT_FALSE(outro.PgComissao->isEnabled());
    outro.DataWork->Cancel();
}

}  // namespace

namespace {

// The inner block ends the colour and size windows before the product form is created, so that the
// form's lists are filled from the saved rows.
TEST_F(Produtos, CoresETamanhosEditadosEEscolhidosNoProduto) {
    {
        TFrmProdutoCores cores;
        cores.Show();
        cores.EdtValor->setText("verde");
        cores.IncluiLinha();
        // Queued before GravaLinhas, which asks before writing; the sizes below need an answer of
        // their own.
        m.dialogs->Answer(ui::mrYes);
        cores.GravaLinhas();
        TFrmProdutoTamanho tamanhos;
        tamanhos.Show();
        tamanhos.EdtValor->setText("2,5");
        tamanhos.IncluiLinha();
        m.dialogs->Answer(ui::mrYes);
        tamanhos.GravaLinhas();
    }
    EXPECT_EQ(m.Valor("select count(*) from produto_cores where nome = 'VERDE'"), "1");
    EXPECT_EQ(m.Valor("select count(*) from produto_tamanho where metragem = 2.5"), "1");
    TFrmCadProdutos cad;
    cad.sIDProduto = 4;
    cad.Show();
    for (auto& o : cad.Opcoes)
        if (std::string(o.campo) == "BENS_CONSUMO") o.caixa->setChecked(true);
    // Ticking the consumption-goods box enables the fixed-asset group, which stayed disabled for
    // the ordinary product of the first test. Its fields are filled in after that.
    EXPECT_TRUE(cad.GbAtivoPermanente->isEnabled());
    cad.Campos["VIDAUTIL_MESES"]->setText("60");
    cad.MmFinalidade->setPlainText("USO NA LOJA");
    // The colour is found by name because its ID was given on saving, while the size is found by
    // the ID 8 that the fixture inserted.
    cad.CbxCor->setCurrentIndex(cad.CbxCor->findText("VERDE"));
    cad.CbxTamanho->setCurrentIndex(cad.CbxTamanho->findData(8));
    cad.ActConfirmarExecute();
    EXPECT_EQ(m.Valor("select c.nome || '|' || p.id_tamanho from produtos p inner join produto_cores c "
                      "on c.id = p.id_cor where p.id = 4"),
              "VERDE|8");
    EXPECT_EQ(m.Valor("select bens_consumo || '|' || vidautil_meses || '|' || prod_finalidade from produtos where id = 4"),
              "S|60|USO NA LOJA");
}

}  // namespace

namespace {

// A key as the operator types it: to the focused control (the window's when none).
void Tecla(QWidget& janela, int tecla) {
    // The event can live on the stack because sendEvent delivers it at once and does not take
    // ownership; postEvent would need one from the heap.
    QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier);
    QWidget* foco = QApplication::focusWidget();
    // A focused control that belongs to another window is ignored and the key goes to janela
    // itself, so the test does not depend on which window is active.
    QApplication::sendEvent(foco && foco->window() == &janela ? foco : &janela, &e);
}

// The tax codes are picked from their tables (code and description shown, the code stored).
TEST_F(Produtos, CodigosTributariosDasListas) {
    TFrmCadProdutos cad;
    cad.sIDProduto = 4;
    cad.Show();
    struct Lista {
        // Used twice: as the key into Campos and, after the prefix "Cbx", as the object name of
        // the list.
        const char* campo;
        // A whole query that counts the rows, not the name of a table. The PIS and COFINS entries
        // count the same table.
        std::string tabela;
    };
    for (const Lista& l : {Lista{"CST_INTERNO", "select count(*) from cst"}, Lista{"CSOSN_INTERNO", "select count(*) from csosn"},
                           Lista{"CST_PIS", "select count(*) from cst_pis_cofins"},
                           Lista{"CST_COFINS", "select count(*) from cst_pis_cofins"}}) {
        SCOPED_TRACE(l.campo);
        auto* caixa = cad.findChild<QComboBox*>(QString("Cbx") + l.campo);
        ASSERT_NE(caixa, nullptr);
        EXPECT_EQ(caixa->count(), std::stoi(m.Valor(l.tabela)));
        // The list's edit box must be the very widget registered in Campos, so that loading and
        // saving through Campos see what was picked.
        EXPECT_EQ(caixa->lineEdit(), cad.Campos[l.campo]);
        // Starting from the first row, one Down must reach row 1, and the field must then hold
        // that row's text, which is the code alone.
        caixa->setCurrentIndex(0);
        QKeyEvent baixo(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(caixa, &baixo);
        EXPECT_EQ(cad.Campos[l.campo]->text(), caixa->itemText(1));
    }
    auto* cst = cad.findChild<QComboBox*>("CbxCST_INTERNO");
    postest::Captura(cad, "produto");
    cst->showPopup();
    postest::Captura(*cst->view()->window(), "produto_lista_cst");
    cst->hidePopup();
    // The model has two columns, the code in 0 and the description in 1; the second is compared
    // with the table through the code of the same row.
    EXPECT_EQ(cst->model()->index(1, 1).data().toString().toStdString(),
              m.Valor("select descricao from cst where codigo = '" + cst->itemText(1).toStdString() + "'"));
    // Read before confirming. The loop left this list on row 1, and that is the code expected in
    // the product.
    const std::string codigo = cst->itemText(1).toStdString();
    cad.ActConfirmarExecute();
    EXPECT_EQ(m.Valor("select cst_interno from produtos where id = 4"), codigo);
}

// F2 on a product being edited or entered goes back to its first tab and its description with
// what was typed kept, neither saved nor doubled (F4 saves it); F6 brings a composite product
// with the cost of its components.
TEST_F(Produtos, F2FicaNoProdutoEmEdicaoEF6TrazOCustoDoComposto) {
    // The count is kept as text, since it is only compared with later counts to show that F2 added
    // no product.
    const std::string produtos = m.Valor("select count(*) from produtos");
    {
        TFrmCadProdutos novo;
        novo.sIDProduto = 0;
        novo.Show();
        Digita(novo, "DESCRICAO", "PRODUTO NOVO");
        Tecla(novo, Qt::Key_F2);
        EXPECT_EQ(novo.DataWork->State(), db::TDataSetState::dsInsert);
        EXPECT_EQ(novo.Campos["DESCRICAO"]->text().toStdString(), "PRODUTO NOVO");
        EXPECT_EQ(m.Valor("select count(*) from produtos"), produtos);
        novo.DataWork->Cancel();
    }
    TFrmCadProdutos cad;
    cad.sIDProduto = 4;
    cad.Show();
    // Moves off the first tab so that F2 has something to undo.
    cad.PgProduto->setCurrentIndex(1);
    Digita(cad, "DESCRICAO", "AGUA MINERAL 510ML");
    Tecla(cad, Qt::Key_F2);
    EXPECT_EQ(cad.PgProduto->currentIndex(), 0);
    EXPECT_EQ(cad.focusWidget(), cad.Campos["DESCRICAO"]);
    EXPECT_EQ(cad.Campos["DESCRICAO"]->text().toStdString(), "AGUA MINERAL 510ML");
    ASSERT_EQ(cad.DataWork->State(), db::TDataSetState::dsEdit);
    // The new text is on the form only; the table keeps the old description until F4 is pressed.
    EXPECT_EQ(m.Valor("select descricao from produtos where id = 4"), "ÁGUA MINERAL 500ML");
    EXPECT_EQ(m.Valor("select count(*) from produtos"), produtos);
    Tecla(cad, Qt::Key_F4);
    EXPECT_EQ(m.Valor("select descricao from produtos where id = 4"), "AGUA MINERAL 510ML")
        << testing::PrintToString(m.dialogs->Texts());

    cad.sIDProduto = 4;
    cad.Show();
    // The stored cost is set to 1 on purpose, so the 20,3 expected below can only come from adding
    // up the components.
    m.Exec("update produtos set tipoprod = '1', preco_compra = 1 where id = 5");
    // F6 opens the lookup inside the key's handling, so the handler that finds product 5 and
    // chooses it is registered first.
    postest::QuandoAbrir<TFrmProdutos>([](TFrmProdutos& c) {
        c.CbxTipoPesq->setCurrentText(QString::fromUtf8("Código"));
        c.EdtLocalizar->setText("5");
        c.ActLocalizarExecute();
        c.EscolheLinha();
    });
    Tecla(cad, Qt::Key_F6);
    EXPECT_EQ(cad.sIDProduto, 5);
    // The two components of the seed: 18.50 + 2 × 0.90.
    EXPECT_EQ(cad.Campos["PRECO_COMPRA"]->text().toStdString(), "20,3");
    EXPECT_EQ(cad.DataWork->State(), db::TDataSetState::dsEdit);
    cad.DataWork->Cancel();
}

// The product's picture shows on opening only where the company's kind (TIPO_EMPRESA) is 2.
TEST_F(Produtos, ImagemAoAbrirSoComTipoDeEmpresa2) {
    const std::string arq = m.pasta.File("oleo.png");
    QImage imagem(8, 8, QImage::Format_RGB32);
    imagem.fill(Qt::green);
    ASSERT_TRUE(imagem.save(QString::fromStdString(arq)));
    m.Exec("update produtos set path_imagem = '" + arq + "' where id = 3");
    // The global is kept and put back at the end, as the fixture does not restore it.
    const int antes = TipoEmpresa;
    for (int tipo : {1, 2}) {
        SCOPED_TRACE(tipo);
        TipoEmpresa = tipo;
        TFrmCadProdutos cad;
        cad.sIDProduto = 3;
        cad.Show();
        // Both cases in one check: with kind 1 the picture must be missing and with kind 2 it must
        // be there, for the same product and the same file.
        EXPECT_EQ(!cad.ImgProduto->pixmap().isNull(), tipo == 2);
        cad.DataWork->Cancel();
    }
    TipoEmpresa = antes;
}

}  // namespace

namespace {

// The buttons of a lookup that Tab reaches, starting from its result grid.
std::vector<std::string> BotoesPeloTab(TFrmConsPadrao& consulta) {
    std::vector<std::string> botoes;
    consulta.GridDados->setFocus();
    // The limit of 20 ends the walk even if Tab never comes back to the grid.
    for (int i = 0; i < 20; ++i) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
        // Fields and other controls on the way are passed over; the & that marks the shortcut
        // letter is removed so the plain captions can be compared.
        if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget()))
            botoes.push_back(b->text().remove('&').toStdString());
        if (QApplication::focusWidget() == consulta.GridDados) break;
    }
    return botoes;
}

// The modules are declared before the demo folder, so they are built first and destroyed last: the
// data base outlives the folder that links to it.
class ProdutosDemo : public ::testing::Test {
protected:
    ProdutosDemo() {
        m.dialogs->AcknowledgeMessages();
        // The demo folder as the build makes it, over this data base.
        std::filesystem::create_directories(demo.File("Dados"));
        // The link needs its folder to exist, and it must be in place before PreparaPastaDemo, so
        // that the demo's additions go into the data base the modules are connected to.
        std::filesystem::create_symlink(m.base.Path(), demo.File("Dados/DADOS.GDB"));
        pos::PreparaPastaDemo(demo.Path());
    }
    postest::Modulos m;
    testsupport::TempDir demo;
};

// On the demo data base, whose folder adds the weighed cheese (6) with its stock: the lookup
// driven by keys alone, "Novo" (Alt+N) proposing a code of its own with no stock, and F4
// saving the product; Esc closes the lookup.
TEST_F(ProdutosDemo, NovoProdutoPeloTecladoGravaComCodigoProprio) {
    ASSERT_EQ(m.Valor("select descricao from produtos where id = 6"), "QUEIJO MUSSARELA");
    TFrmProdutos consulta;
    consulta.Show();
    // Key events sent to the focused widget need an active window to have one; the product form
    // does the same when it opens.
    QApplication::setActiveWindow(&consulta);
    ui::DigitaTexto("", true);  // Enter in the search box lists the products
    ASSERT_EQ(consulta.CdsConsulta.RecordCount(), 6);
    EXPECT_EQ(BotoesPeloTab(consulta), (std::vector<std::string>{"Novo", "Alterar", "Excluir", "Imprimir", "Fechar",
                                                                 "Estoque Lojas", "Localizar"}));
    // Starting values that cannot pass the checks below: if the product form never opened, 0 and
    // "?" would fail against 7 and the empty string.
    int codigo = 0;
    std::string estoque = "?";
    postest::QuandoAbrir<TFrmCadProdutos>([&](TFrmCadProdutos& cad) {
        QApplication::setActiveWindow(&cad);
        codigo = cad.DataWork->FieldByName("ID").AsInteger();
        estoque = cad.EdtEstoque->text().toStdString();
        cad.Campos["DESCRICAO"]->setText(QString::fromUtf8("CAFÉ TORRADO 500G"));
        cad.Campos["CODIGO_NCM"]->setText("22011000");
        cad.Campos["PRECO_VENDA"]->setText("15,90");
        ui::PressionaTecla(&cad, "<F4>");
        // If F4 did not save, the form is still open and would keep the Alt+N call from returning,
        // so it is cancelled and closed and the checks after it report the failure.
        if (cad.isVisible()) {  // refused: leave it
            cad.DataWork->Cancel();
            cad.Close();
        }
    });
    ui::PressionaTecla(&consulta, "<ALT+N>");
    // The demo's last product is 6, so the next free code is 7.
    EXPECT_EQ(codigo, 7);
    EXPECT_EQ(estoque, "");
    EXPECT_EQ(m.Valor("select descricao from produtos where id = 7"), "CAFÉ TORRADO 500G")
        << ::testing::PrintToString(m.dialogs->Texts());
    EXPECT_TRUE(m.dialogs->Texts().empty()) << ::testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(m.Valor("select quantidade from estoque where idproduto = 6"), "20");  // the cheese's untouched
    ui::PressionaTecla(&consulta, "<ESC>");
    EXPECT_FALSE(consulta.isVisible());
}

// An NCM code that is not in the table: its message once (the box, taking the focus, is no new
// exit from the field), the field given back.
TEST_F(ProdutosDemo, NCMForaDaTabelaAvisaUmaVezEDevolveOCampo) {
    TFrmCadProdutos cad;
    cad.Show();
    QApplication::setActiveWindow(&cad);
    // The program's own message boxes, each answered as it comes.
    auto roteiro = ui::SetDialogs(std::make_unique<ui::TQtDialogs>());
    std::vector<std::string> caixas;
    // A message box runs its own event loop and holds the caller until it is closed, so the answer
    // has to come from a timer that fires inside that loop. It is declared after caixas, which its
    // handler writes to.
    QTimer responde;
    responde.setInterval(20);
    QObject::connect(&responde, &QTimer::timeout, [&caixas] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* caixa = qobject_cast<QMessageBox*>(w); caixa && caixa->isVisible()) {
                // The text is noted before the box is closed, so the number of entries is the
                // number of boxes answered.
                caixas.push_back(caixa->text().toStdString());
                caixa->done(QMessageBox::Ok);
            }
    });
    responde.start();
    cad.Campos["CODIGO_NCM"]->setFocus();
    ui::DigitaTexto("99999999", true);  // Enter leaves the field
    // Keeps events running for at least 300 ms, many times the timer's 20 ms, so that a second box
    // would also be caught and counted.
    for (int i = 0; i < 30; ++i) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    responde.stop();
    ui::SetDialogs(std::move(roteiro));
    ASSERT_EQ(caixas.size(), 1u) << ::testing::PrintToString(caixas);
    EXPECT_EQ(caixas[0],
              "O código NCM informação não possui no cadastro. Verifique!\n\nO NCM 99999999 (exceção 0) não está na "
              "tabela NCM do sistema. Informe um código da tabela, ou deixe o campo vazio para pesquisá-lo pela "
              "descrição.");
    EXPECT_EQ(cad.focusWidget(), cad.Campos["CODIGO_NCM"]);
    cad.DataWork->Cancel();
}

}  // namespace
