// The partial-stock product list: products added from the lookup, a row
// deleted only once confirmed.
#include "fiscal_files/uFrmSelListaEstoque.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <cstdlib>
#include <memory>

#include "core/uDmAuxiliar.h"
#include "tests/fiscal_files/FiscalTeste.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// Each test gets its own data module, published through the global DmAuxiliar before the form is
// built; clicks on the form then show up in the aux list that the test reads.
class ListaEstoqueTeste : public FiscalTeste {
protected:
    void SetUp() override {
        FiscalTeste::SetUp();
        aux = std::make_unique<TDmAuxiliar>();
        DmAuxiliar = aux.get();
        frm = std::make_unique<TFrmSelListaEstoque>();
    }
    void TearDown() override {
        // Teardown reverses SetUp: the form goes while DmAuxiliar still points to a live module,
        // and the pointer is cleared before the module is freed.
        frm.reset();
        DmAuxiliar = nullptr;
        aux.reset();
        FiscalTeste::TearDown();
    }
    // Walks the form's live dataset rather than a copy, so every call moves its current row.
    std::vector<int> Ids() {
        std::vector<int> r;
        db::TClientDataSet& l = aux->CdsListaEstoque;
        for (l.First(); !l.Eof(); l.Next()) r.push_back(l.FieldByName("IDPRODUTO").AsInteger());
        return r;
    }
    testsupport::DialogsScript dialogs;
    std::unique_ptr<TDmAuxiliar> aux;
    std::unique_ptr<TFrmSelListaEstoque> frm;
};

TEST_F(ListaEstoqueTeste, IncluiDaConsultaEExcluiSoConfirmado) {
    EXPECT_EQ(frm->Caption(), "Selecione Produtos Lista de Estoque");
    dialogs->Choose(0);  // the lookup is ordered by description: "ETANOL HIDRATADO"
    frm->BtnIncluir->click();
    // The answer is scripted before the click that uses it. This second lookup is cancelled, so
    // the single id 2 below checks both the insertion and the cancellation.
    dialogs->CancelChoice();
    frm->BtnIncluir->click();
    EXPECT_EQ(Ids(), std::vector<int>{2});
    EXPECT_EQ(aux->CdsListaEstoque.FieldByName("UNIDADE").AsString(), "L");
    EXPECT_EQ(frm->Grid->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Descrição");
    EXPECT_EQ(frm->Grid->model()->rowCount(), 1);
    if (const char* png = std::getenv("LISTA_ESTOQUE_PNG")) {  // a look at the window, on request
        frm->show();
        frm->grab().save(png);
    }
    dialogs->Answer(ui::mrNo);
    frm->BtnExcluir->click();
    EXPECT_EQ(Ids(), std::vector<int>{2});
    dialogs->Answer(ui::mrYes);
    frm->BtnExcluir->click();
    EXPECT_TRUE(Ids().empty());
    // Last() is the question from the confirmed deletion, the latest dialog so far.
    EXPECT_EQ(dialogs->Last().text, "Confirma a exclusão do item");
    // Nothing to delete: no question.
    const size_t antes = dialogs->Calls().size();
    // The list is now empty. Earlier dialogs remain recorded, so the call count is compared with
    // its value before the click, not with zero.
    frm->BtnExcluir->click();
    EXPECT_EQ(dialogs->Calls().size(), antes);
}

}  // namespace
