// The button frames of the registration windows over a table of the data base.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include "pos/uFrameBotoes.h"
#include "pos/uFrmCadPadrao.h"
#include "tests/pos/PosTeste.h"

namespace {

// Drives a registration window through its button frames and checks that the buttons mirror the
// window's actions and follow the state of its data set. The fixture chains query, provider and
// client data set over USUARIOS_PERFIL, opens it and hands it to the window. Each test then puts
// frames on that window, clicks buttons or triggers actions, and compares the enabled buttons as a
// string of digits.
class FrameBotoes : public testing::Test {
protected:
    void SetUp() override {
        LigaCadeia(qry, dsp, cds, "USUARIOS_PERFIL", {"select * from usuarios_perfil"});
        // Fills ID and ATIVO on each insert, so a test has to set only DESCRICAO before
        // confirming.
        cds.OnNewRecord = [](db::TDataSet& ds) {
            ds.FieldByName("ID").SetAsInteger(GeraID("USUARIOS_PERFIL"));
            ds.FieldByName("ATIVO").SetAsString("T");
        };
        cds.Open();
        cad = std::make_unique<TFrmCadPadrao>();
        cad->DataWork = &cds;
    }
    // Incluir, Excluir, Confirmar, Cancelar enabled now.
    static std::string Estado(const TFrameBotao& f) {
        std::string r;
        // One digit per button in this fixed order: "1000" means only Incluir is enabled, "0111"
        // all but Incluir.
        for (const QPushButton* b : {f.BtnIncluir, f.BtnExcluir, f.BtnConfirmar, f.BtnCancelar})
            r += b->isEnabled() ? '1' : '0';
        return r;
    }

    postest::Modulos m;
    db::TSQLQuery qry;
    db::TDataSetProvider dsp;
    db::TClientDataSet cds;
    // Declared last so that it is destroyed first: the window holds a pointer to cds, which must
    // outlive it.
    std::unique_ptr<TFrmCadPadrao> cad;
};

TEST_F(FrameBotoes, BotoesDasAcoesDoModeloAcompanhamAEdicao) {
    auto* frame = new TFrameBotaoHorizontal(*cad);
    cad->Show();
    struct Botao {
        QPushButton* b;
        const char* nome;
        QAction* acao;
    } botoes[] = {{frame->BtnIncluir, "BtnIncluir", cad->ActIncluir},
                  {frame->BtnExcluir, "BtnExcluir", cad->ActExcluir},
                  {frame->BtnConfirmar, "BtnConfirmar", cad->ActConfirmar},
                  {frame->BtnCancelar, "BtnCancelar", cad->ActCancelar},
                  {frame->BtnPesquisar, "BtnPesquisar", cad->ActPesquisar},
                  {frame->BtnRelatorio, "BtnRelatorio", cad->ActRelatorio},
                  {frame->BtnEncerrar, "BtnEncerrar", cad->ActEncerrar}};
    for (const Botao& b : botoes) {
        EXPECT_EQ(b.b->objectName().toStdString(), b.nome);
        EXPECT_EQ(b.b->text(), b.acao->text()) << b.nome;
        EXPECT_EQ(b.b->toolTip(), b.acao->toolTip()) << b.nome;
    }
    EXPECT_EQ(frame->BtnRelatorio->text().toStdString(), "F7 - &Relatorio");
    // Shown on an empty table: only Incluir (and the buttons the rule leaves alone).
    EXPECT_EQ(Estado(*frame), "1000");

    frame->BtnIncluir->click();
    EXPECT_EQ(cds.State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Estado(*frame), "0111");  // the row being inserted counts

    cds.FieldByName("DESCRICAO").SetAsString("GERENTE");
    frame->BtnConfirmar->click();
    // Read back with SQL, so the row must have reached the table and not just the client data set.
    EXPECT_EQ(m.Valor("select descricao from usuarios_perfil"), "GERENTE");
    // With a row now in the table Excluir is enabled too, unlike the "1000" of the empty one.
    EXPECT_EQ(Estado(*frame), "1100");

    // A key runs the same action, and the frame follows it.
    cad->ActIncluir->trigger();
    EXPECT_EQ(Estado(*frame), "0111");
    // The answer has to be ready before the click, since the state is checked as soon as click()
    // returns.
    m.dialogs->Answer(ui::mrYes);
    frame->BtnCancelar->click();
    EXPECT_EQ(cds.State(), db::TDataSetState::dsBrowse);
    // Only the second insert is dropped; the GERENTE row remains, so Excluir stays enabled.
    EXPECT_EQ(Estado(*frame), "1100");

    frame->BtnEncerrar->click();
    EXPECT_FALSE(cad->isVisible());
}

TEST_F(FrameBotoes, VerticalEmColunaHorizontalEmLinha) {
    auto* vertical = new TFrameBotaoVertical(*cad);
    auto* horizontal = new TFrameBotaoHorizontal(*cad);
    // The window is not shown yet, so the frames are sized here before the button positions are
    // compared.
    vertical->adjustSize();
    horizontal->adjustSize();
    EXPECT_GT(vertical->BtnEncerrar->y(), vertical->BtnIncluir->y());
    EXPECT_EQ(vertical->BtnEncerrar->x(), vertical->BtnIncluir->x());
    EXPECT_GT(horizontal->BtnEncerrar->x(), horizontal->BtnIncluir->x());
    EXPECT_EQ(horizontal->BtnEncerrar->y(), horizontal->BtnIncluir->y());
    // Both frames of one window follow its data set.
    cad->Show();
    cad->ActIncluir->trigger();
    EXPECT_EQ(Estado(*vertical), "0111");
    EXPECT_EQ(Estado(*horizontal), "0111");
    // Cancels on the data set itself, not through the window's action, so no answer is prepared
    // here.
    cds.Cancel();
}

}  // namespace
