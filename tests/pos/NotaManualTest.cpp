// The manual notes ("Movimento Manual") on the seed station: a fuel note in
// contingency picked from the fuel list becomes the nozzle's dispensing with
// the note's number, a shop product's note only the note and the day's cash;
// the refusals; the period search; and the windows the main menu opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <set>

#include "fuel/uFrmCadPlacasAbastec.h"
#include "fuel/uFrmProdPosto.h"
#include "platform/rtl/DateUtils.h"
#include "pos/uFrmCadReg61.h"
#include "pos/uFrmPrincipalECF.h"
#include "sim/PtyPeer.h"
#include "tests/fuel/TillPosto.h"
#include "tests/pos/JanelaModal.h"

namespace {

class NotaManual : public testing::Test {
protected:
    void SetUp() override {
        testposto::PreparaTill(m, peer);
        // Nozzle 01 (gasoline) is off; the others answer.
        m.Exec("update bicos_abastec set ativo = 'N' where bico_concentrador = '01'");
        m.dialogs->Clear();
        m.dialogs->AcknowledgeMessages();
    }
    std::string V(const std::string& sql) { return m.Valor(sql); }
    // Leaves a field with the text typed into it.
    static void Digita(TFrmCadReg61& f, const char* campo, const char* texto) {
        QLineEdit* e = f.Campos[campo];
        e->setText(QString::fromUtf8(texto));
        Q_EMIT e->textEdited(e->text());
        Q_EMIT e->editingFinished();
    }
    static std::string T(TFrmCadReg61& f, const char* campo) { return f.Campos[campo]->text().toStdString(); }
    // The columns of the table's single row, joined by "/".
    std::string Linha(const std::string& tabela, std::initializer_list<const char*> colunas) {
        std::string r;
        for (const char* c : colunas) r += (r.empty() ? "" : "/") + V(std::string("select ") + c + " from " + tabela);
        return r;
    }

    sim::TPtyPeer peer;
    postest::Modulos m;
};

TEST_F(NotaManual, AFuelNoteInContingencyIsTheNozzlesDispensingWithTheNoteNumber) {
    TFrmCadReg61 f;
    f.sContigencia = true;
    f.Show();
    EXPECT_EQ(f.windowTitle().toStdString(), "Movimento Manual");
    EXPECT_EQ(f.PgCadastro->currentIndex(), 1);  // "Consulta" at show
    EXPECT_EQ(f.GridNotas->rowCount(), 0);
    f.ActIncluir->trigger();
    EXPECT_EQ(f.PgCadastro->currentIndex(), 0);
    EXPECT_EQ(T(f, "SERIE"), "D");
    EXPECT_EQ(T(f, "MODELO"), "02");
    EXPECT_EQ(T(f, "DATA_EMISSAO"), rtl::FormatDateTime("dd/mm/yyyy", DataAtual()));
    EXPECT_FALSE(f.ActIncluir->isEnabled());
    EXPECT_FALSE(f.ActExcluir->isEnabled());
    EXPECT_TRUE(f.ActConfirmar->isEnabled());
    // The fuel list: an active nozzle without a pending loss is refused, the nozzle that is off is picked.
    bool recusou = false;
    postest::QuandoAbrir<TFrmProdPosto>([&](TFrmProdPosto& lista) {
        EXPECT_EQ(lista.windowTitle().toStdString(), "Lista de produtos combustivel");
        lista.Grid->selectRow(1);  // nozzle 02, active
        lista.Escolhe();
        recusou = lista.isVisible();
        lista.Grid->selectRow(0);  // nozzle 01, off
        lista.Escolhe();
    });
    f.BtnProduto->click();
    EXPECT_TRUE(recusou);
    EXPECT_EQ(m.dialogs->Texts(),
              std::vector<std::string>{"Não pode gerar nota em contigência para produto com bico ativo!"});
    EXPECT_EQ(T(f, "DESCRICAO"), "GASOLINA COMUM");
    EXPECT_EQ(T(f, "CFOP"), "5929");
    EXPECT_EQ(T(f, "VALOR"), "5,899");
    m.dialogs->Clear();
    // The total and the ICMS follow the quantity and the price.
    Digita(f, "QUANTIDADE", "10");
    EXPECT_EQ(T(f, "TOTAL"), "58,99");
    EXPECT_EQ(T(f, "BASE_ICMS"), "58,99");
    EXPECT_EQ(T(f, "VALOR_ICMS"), "0");  // gasoline's rate is 0 here
    // No order number: refused, the note stays in edit.
    f.ActConfirmar->trigger();
    EXPECT_EQ(m.dialogs->Texts(), std::vector<std::string>{"É necessário informar o numero de ordem!"});
    EXPECT_EQ(V("select count(*) from registro61"), "0");
    Digita(f, "NUM_ORDEM", "000123");
    f.CbCliente->setCurrentIndex(f.CbCliente->findData(2));
    const double antes = m.quendor->PAFECF->RetornaUltimoEncerranteBico("01");
    f.ActConfirmar->trigger();
    EXPECT_EQ(m.dialogs->Texts().size(), 1u) << testing::PrintToString(m.dialogs->Texts());
    EXPECT_EQ(Linha("registro61", {"num_ordem", "descricao", "quantidade", "total", "cfop", "id_cliente", "serie",
                                   "caixa", "idproduto"}),
              "000123/GASOLINA COMUM/10/58,99/5929/2/D /001/1");
    EXPECT_EQ(V("select valor from paf_registro_a2 where descricao = 'DINHEIRO' and cod_tipo = 3 and "
                "data_movimento = current_date"),
              "58,99");
    // The dispensing of the note: nozzle 01, status 3, the note's number, the totalizer moved by the litres.
    ASSERT_EQ(V("select count(*) from abastecimentos"), "1");
    EXPECT_EQ(Linha("abastecimentos", {"num_bico", "litros", "preco_unit", "status_abastec", "notafiscal_num",
                                       "automatico"}),
              "01/10/5,899/3/000123/S");
    EXPECT_EQ(V("select encerrante from abastecimentos"), rtl::FormatFloat("0.###", antes + 10));
    EXPECT_EQ(V("select estoque from produtos where id = 1"), "14990");
    // Listed in the grid; confirming again stores nothing twice.
    EXPECT_EQ(f.GridNotas->rowCount(), 1);
    EXPECT_EQ(f.GridNotas->item(0, 0)->text().toStdString(), "000123");
    f.ActConfirmar->trigger();
    EXPECT_EQ(V("select count(*) from abastecimentos"), "1");
    // Editing the stored note changes the note only.
    Digita(f, "MARCA", "BR");
    f.ActConfirmar->trigger();
    EXPECT_EQ(V("select marca from registro61"), "BR");
    EXPECT_EQ(V("select count(*) from abastecimentos"), "1");
    EXPECT_EQ(V("select valor from paf_registro_a2 where descricao = 'DINHEIRO' and cod_tipo = 3"), "58,99");
}

TEST_F(NotaManual, AShopNoteStoresNoDispensingAndTheSearchShowsThePeriod) {
    m.Exec("insert into registro61 (id, idempresa, data_emissao, num_ordem, descricao, quantidade, valor, total, "
           "caixa) values (900, 1, current_date - 3, '77', 'AGUA', 1, 2.5, 2.5, '001')");
    TFrmCadReg61 f;
    f.sContigencia = false;
    f.EscolheProduto = [] { return 3; };  // the lubricant oil, from the product lookup
    f.Show();
    EXPECT_EQ(f.GridNotas->rowCount(), 0);  // today's notes only
    f.ActIncluir->trigger();
    f.BtnProduto->click();
    EXPECT_EQ(T(f, "CFOP"), "5102");
    EXPECT_EQ(T(f, "ALIQ_ICMS"), "18");
    Digita(f, "QUANTIDADE", "2");
    EXPECT_EQ(T(f, "TOTAL"), "59,8");
    EXPECT_EQ(T(f, "VALOR_ICMS"), "10,764");
    // A quantity that is not a number is refused with its field named.
    Digita(f, "QUANTIDADE", "dois");
    EXPECT_EQ(m.dialogs->Texts(), std::vector<std::string>{"Informe um número válido em \"Quantidade\"!"});
    Digita(f, "QUANTIDADE", "2");
    Digita(f, "NUM_ORDEM", "55");
    f.ActConfirmar->trigger();
    EXPECT_EQ(V("select count(*) from registro61 where num_ordem = '55' and total = 59.8"), "1");
    EXPECT_EQ(V("select count(*) from abastecimentos"), "0");
    EXPECT_EQ(V("select valor from paf_registro_a2 where descricao = 'DINHEIRO' and cod_tipo = 3"), "59,8");
    // F6 and a period from three days ago: both notes.
    f.ActPesquisar->trigger();
    EXPECT_EQ(f.PgCadastro->currentIndex(), 1);
    f.EdtDataIni->setDate(f.EdtDataIni->date().addDays(-3));
    f.BtnLocalizar->click();
    ASSERT_EQ(f.GridNotas->rowCount(), 2);
    std::set<std::string> numeros;
    int linha77 = -1;
    for (int i = 0; i < 2; ++i) {
        numeros.insert(f.GridNotas->item(i, 0)->text().toStdString());
        if (f.GridNotas->item(i, 0)->text() == "77") linha77 = i;
    }
    EXPECT_EQ(numeros, (std::set<std::string>{"55", "77"}));
    // F3 on the older note's row, confirmed: that note goes.
    f.GridNotas->setCurrentCell(linha77, 0);
    m.dialogs->Answer(ui::mrYes);
    f.ActExcluir->trigger();
    EXPECT_EQ(V("select count(*) from registro61 where id = 900"), "0");
    EXPECT_EQ(f.GridNotas->rowCount(), 1);
}

// The main menu's fuel windows: the notes (from the fuel list at a station) and the
// interventions, whose "Lançar nota em contigência" opens the notes in contingency.
TEST_F(NotaManual, TheMainMenuOpensTheNotesAndTheInterventions) {
    TFrmPrincipalECF janela;
    janela.Timer1->stop();
    const auto item = [&](const char* nome) { return janela.MainMenu1->findChild<QAction*>(nome); };
    std::vector<std::string> abertas;
    postest::QuandoAbrir<TFrmCadReg61>([&](TFrmCadReg61& f) {
        abertas.push_back(f.windowTitle().toStdString() + (f.sContigencia ? " contingencia" : ""));
        f.Close();
    });
    ASSERT_NE(item("Registrodenotamanual1"), nullptr);
    item("Registrodenotamanual1")->trigger();
    postest::QuandoAbrir<TFrmCadPlacasAbastec>([&](TFrmCadPlacasAbastec& p) {
        abertas.push_back(p.windowTitle().toStdString());
        postest::QuandoAbrir<TFrmCadReg61>([&](TFrmCadReg61& f) {
            abertas.push_back(f.windowTitle().toStdString() + (f.sContigencia ? " contingencia" : ""));
            f.Close();
        });
        for (QPushButton* b : p.findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8("Lançar nota em contigência")) b->click();
        p.Close();
    });
    ASSERT_NE(item("Ajustededescontinuidade1"), nullptr);
    item("Ajustededescontinuidade1")->trigger();
    EXPECT_EQ(abertas, (std::vector<std::string>{"Movimento Manual contingencia", "Cadastro de Troca de Placas",
                                                 "Movimento Manual contingencia"}));
}

}  // namespace
