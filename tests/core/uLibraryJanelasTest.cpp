// The window and grid helpers of the shared unit, on real widgets.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QWidget>

#include "core/uLibrary.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

class Janelas : public ::testing::Test {
protected:
    void SetUp() override { testsupport::QtApp(); }
};

// The frame owns the button as its Qt parent. HabilitaBotoesFrame is handed the frame, not the
// buttons, so the object name and the Tag property set here are what tell them apart.
QPushButton* Botao(QWidget& frame, const char* name, int tag = 0) {
    auto* b = new QPushButton(&frame);
    b->setObjectName(name);
    b->setProperty("Tag", tag);
    return b;
}

TEST_F(Janelas, ButtonsOfAFrameFollowTheDataSetState) {
    QWidget frame;
    QPushButton* incluir = Botao(frame, "BtnIncluir");
    QPushButton* excluir = Botao(frame, "BtnExcluir");
    QPushButton* confirmar = Botao(frame, "BtnConfirmar", 1);  // a Tag other than 0: left alone
    QPushButton* cancelar = Botao(frame, "BtnCancelar", 1);    // except Cancelar, always set
    db::TClientDataSet ds;
    ds.FieldDefs().Add("NOME", db::TFieldType::ftString, 10);
    ds.CreateDataSet();
    HabilitaBotoesFrame(&frame, &ds);
    // Open but empty: a row can be added, while there is none to delete and no edit to cancel. A
    // new QPushButton starts enabled, so the disabled Cancelar shows that its Tag of 1 did not
    // exempt it.
    EXPECT_TRUE(incluir->isEnabled());
    EXPECT_FALSE(excluir->isEnabled());
    EXPECT_FALSE(cancelar->isEnabled());
    ds.Append();
    HabilitaBotoesFrame(&frame, &ds);
    EXPECT_FALSE(incluir->isEnabled());
    EXPECT_TRUE(cancelar->isEnabled());
    EXPECT_TRUE(confirmar->isEnabled());  // untouched from the start
    ds.FieldByName("NOME").SetAsString("A");
    ds.Post();
    HabilitaBotoesFrame(&frame, &ds);
    EXPECT_TRUE(excluir->isEnabled());
    EXPECT_FALSE(cancelar->isEnabled());
}

TEST_F(Janelas, KeysOfTheForms) {
    QWidget form;
    auto* a = new QLineEdit(&form);
    auto* b = new QLineEdit(&form);
    form.show();
    a->setFocus();
    int key = 13;
    EnterComoTab(&form, key);
    // The key is passed by reference and zeroed to mark it as handled.
    EXPECT_EQ(key, 0);
    // hasFocus() needs an active window, which a test run may lack; focusWidget() gives the child
    // the form remembers either way.
    EXPECT_TRUE(b->hasFocus() || form.focusWidget() == b);
    key = Qt::Key_Return;  // as a window's key handler has it
    EnterComoTab(&form, key);
    EXPECT_EQ(key, 0);
    // From the last edit box the focus wraps round to the first.
    EXPECT_TRUE(a->hasFocus() || form.focusWidget() == a);
    key = '.';
    AjustaSeparadorDecimal(&form, key);
    EXPECT_EQ(key, ',');
    QWidget vazio;
    key = '.';
    AjustaSeparadorDecimal(&vazio, key);  // no edit box: unchanged
    EXPECT_EQ(key, '.');
}

TEST_F(Janelas, TitleClickOrdersTheGrid) {
    db::TClientDataSet ds;
    ds.FieldDefs().Add("NOME", db::TFieldType::ftString, 10);
    ds.FieldDefs().Add("OBS", db::TFieldType::ftMemo);
    ds.CreateDataSet();
    // Posted as B, A, so that A on the first row can come only from the index.
    for (const char* n : {"B", "A"}) {
        ds.Append();
        ds.FieldByName("NOME").SetAsString(n);
        ds.Post();
    }
    QTableView grid;
    // The model is not tied to ds; its two columns match the two fields and hold the header
    // colour.
    QStandardItemModel model(2, 2);
    grid.setModel(&model);
    OrdenaGridTitulo(ds, &grid, 1);  // a memo orders nothing
    EXPECT_EQ(ds.IndexFieldNames(), "");
    OrdenaGridTitulo(ds, &grid, 0);
    EXPECT_EQ(ds.IndexFieldNames(), "NOME");
    ds.First();
    EXPECT_EQ(ds.FieldByName("NOME").AsString(), "A");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(0x77, 0xBB, 0xFF));
}

TEST_F(Janelas, Confirmation) {
    testsupport::DialogsScript dialogs;
    // Answers are used in order: yes gives true, no gives false.
    dialogs->Answer(ui::mrYes).Answer(ui::mrNo);
    EXPECT_TRUE(MensagemConfirmacao("Confirma?"));
    EXPECT_FALSE(MensagemConfirmacao("Confirma?"));
    EXPECT_EQ(dialogs->Last().caption, "Confirmação");
    EXPECT_EQ(dialogs->Last().type, ui::TMsgDlgType::mtConfirmation);
}

}  // namespace
