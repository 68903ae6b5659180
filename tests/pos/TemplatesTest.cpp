// The registration and lookup templates over a table of the data base.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "pos/uFrameBotoes.h"
#include "pos/uFrmCadPadrao.h"
#include "pos/uFrmConsPadrao.h"
#include "tests/pos/PosTeste.h"

namespace {

// Drives a registration window through its actions, buttons and key events, and checks the outcome
// in three places: the state of the client data set, the rows in the data base and what the window
// shows. Each test starts with the window shown over an open, still empty table. An edit lives in
// the client data set first and counts as stored once the window has applied it, so the tests look
// at both sides. Questions the window asks are answered from a queue, so an answer has to be
// queued before the action that raises the question.
class Templates : public testing::Test {
protected:
    void SetUp() override {
        LigaCadeia(qry, dsp, cds, "USUARIOS_PERFIL", {"select * from usuarios_perfil"});
        // Fills the key and the active flag of each new row, so a test has to supply only
        // DESCRICAO before confirming.
        cds.OnNewRecord = [](db::TDataSet& ds) {
            ds.FieldByName("ID").SetAsInteger(GeraID("USUARIOS_PERFIL"));
            ds.FieldByName("ATIVO").SetAsString("T");
        };
        cds.Open();
        cad = std::make_unique<TFrmCadPadrao>();
        cad->DataWork = &cds;
        cad->Show();
        // Qt gives keyboard focus only within the active window; the tests that call setFocus
        // depend on this.
        QApplication::setActiveWindow(cad.get());
    }
    void Tecla(QWidget* alvo, int tecla) {
        QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier);
        QApplication::sendEvent(alvo, &press);
    }
    // Counts in the data base, not in the client data set: a row posted but not yet applied is not
    // included.
    int Perfis() { return std::stoi(m.Valor("select count(*) from usuarios_perfil")); }

    // Members are destroyed in reverse order: the window goes before the data set it points to,
    // and the modules go last.
    postest::Modulos m;
    db::TSQLQuery qry;
    db::TDataSetProvider dsp;
    db::TClientDataSet cds;
    std::unique_ptr<TFrmCadPadrao> cad;
};

TEST_F(Templates, F2DuasVezesIncluiUmSoEFecharDuranteAEdicaoAvisaEFica) {
    EXPECT_EQ(cad->ActIncluir->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(cad->ActEncerrar->text().toStdString(), "F10 - &Encerrar");
    cad->ActIncluir->trigger();
    // The second trigger arrives while the first insert is still open; the count of 1 after
    // confirming shows that it added no row.
    cad->ActIncluir->trigger();
    EXPECT_EQ(cds.State(), db::TDataSetState::dsInsert);

    m.dialogs->Answer(ui::mrOk);
    cad->Close();
    EXPECT_TRUE(cad->isVisible());
    EXPECT_EQ(m.dialogs->Texts(), (std::vector<std::string>{"É necessário confirmar ou cancelar os dados da OS!!!"}));

    cds.FieldByName("DESCRICAO").SetAsString("CAIXA");
    // Confirming ends the edit, which is why the same window that refused to close above now
    // closes.
    cad->ActConfirmar->trigger();
    EXPECT_EQ(Perfis(), 1);
    cad->ActEncerrar->trigger();
    EXPECT_FALSE(cad->isVisible());
}

TEST_F(Templates, CancelarComNaoMantemAEdicaoComSimGravaOQueJaFoiPostado) {
    cad->ActIncluir->trigger();
    cds.FieldByName("DESCRICAO").SetAsString("POSTADO");
    cds.Post();  // posted, not applied yet
    // Leaves two rows at different stages: POSTADO is posted in the data set, and a second, empty
    // one is still being inserted.
    cad->ActIncluir->trigger();
    m.dialogs->Answer(ui::mrNo);
    cad->ActCancelarExecute();
    EXPECT_EQ(cds.State(), db::TDataSetState::dsInsert);
    m.dialogs->Answer(ui::mrYes);
    // Yes drops only the row being inserted; the posted one is written to the data base rather
    // than lost with it.
    cad->ActCancelarExecute();
    EXPECT_EQ(cds.State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(m.Valor("select descricao from usuarios_perfil"), "POSTADO");

    // Excluir asks first; No keeps the row.
    m.dialogs->Answer(ui::mrNo).Answer(ui::mrYes);
    // The two queued answers are used in order: this call gets No and the count stays 1, the next
    // gets Yes and it drops to 0.
    cad->ActExcluirExecute();
    EXPECT_EQ(Perfis(), 1);
    cad->ActExcluirExecute();
    EXPECT_EQ(Perfis(), 0);
    EXPECT_EQ(m.dialogs->Texts().back(), "Confirma a exclusão deste registro?");
}

TEST_F(Templates, PreviaDeTeclasVeAntesDoCampoEPodeConsumir) {
    auto* edit = new QLineEdit(cad.get());  // owned by the window
    edit->show();
    edit->setFocus();
    std::vector<int> vistas;
    // The key comes by reference, and setting it to 0 consumes it. A is recorded and passes on to
    // the field; X is recorded too but never typed, so the text stays "a".
    cad->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) {
        vistas.push_back(key);
        if (key == Qt::Key_X) key = 0;
    };
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(edit, &a);
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(edit, &x);
    EXPECT_EQ(vistas, (std::vector<int>{Qt::Key_A, Qt::Key_X}));
    EXPECT_EQ(edit->text(), "a");
}

TEST_F(Templates, ConsultaComecaVaziaOrdenaPeloTituloEMarcaOGrid) {
    m.Exec("insert into usuarios_perfil (id, descricao, ativo) values (1, 'B', 'T')");
    m.Exec("insert into usuarios_perfil (id, descricao, ativo) values (2, 'A', 'T')");
    TFrmConsPadrao cons;
    cons.Show();
    QApplication::setActiveWindow(&cons);
    EXPECT_EQ(cons.Caption(), "Consulta");
    EXPECT_EQ(cons.CbxTipoPesq->currentText().toStdString(), "Descrição");
    EXPECT_FALSE(cons.CdsConsulta.Active());
    EXPECT_EQ(cons.GridDados->model()->rowCount(), 0);
    EXPECT_EQ(cons.focusWidget(), cons.EdtLocalizar);

    // A descendant supplies the SQL and opens the results.
    cons.QryConsulta.SQL.Add("select id, descricao from usuarios_perfil order by id");
    cons.CdsConsulta.Open();
    cons.AtualizaGrid();
    ASSERT_EQ(cons.GridDados->model()->rowCount(), 2);
    // Column 1 is DESCRICAO. The query orders by id, giving B then A, so A in the first row can
    // only come from the title click.
    cons.GridDadosTitleClick(1);
    EXPECT_EQ(cons.GridDados->model()->index(0, 1).data().toString().toStdString(), "A");

    cons.GridDados->setFocus();
    EXPECT_EQ(cons.GridTag(), 1);
    cons.EdtLocalizar->setFocus();
    EXPECT_EQ(cons.GridTag(), 0);
    cons.ActFechar->trigger();
    EXPECT_FALSE(cons.CdsConsulta.Active());
}

// ---------------------------------------------------------------- button frames

// Incluir, Excluir, Confirmar, Cancelar enabled now.
std::string Estado(const TFrameBotao& f) {
    std::string r;
    // The order of this list fixes each digit's place: "1100" means Incluir and Excluir enabled,
    // Confirmar and Cancelar disabled.
    for (const QPushButton* b : {f.BtnIncluir, f.BtnExcluir, f.BtnConfirmar, f.BtnCancelar})
        r += b->isEnabled() ? '1' : '0';
    return r;
}

TEST_F(Templates, FrameDeBotoesDasAcoesAcompanhaAEdicao) {
    auto* frame = new TFrameBotaoHorizontal(*cad);
    frame->show();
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
    // Shown on an empty table: only Incluir.
    EXPECT_EQ(Estado(*frame), "1000");

    frame->BtnIncluir->click();
    EXPECT_EQ(cds.State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Estado(*frame), "0111");  // the row being inserted counts

    cds.FieldByName("DESCRICAO").SetAsString("GERENTE");
    frame->BtnConfirmar->click();
    EXPECT_EQ(m.Valor("select descricao from usuarios_perfil"), "GERENTE");
    // The edit is over and one row exists, so Excluir is now enabled, unlike on the empty table.
    EXPECT_EQ(Estado(*frame), "1100");

    // A key runs the same action, and the frame follows it.
    cad->ActIncluir->trigger();
    EXPECT_EQ(Estado(*frame), "0111");
    m.dialogs->Answer(ui::mrYes);
    frame->BtnCancelar->click();
    EXPECT_EQ(cds.State(), db::TDataSetState::dsBrowse);
    // Cancelling drops only the new row; GERENTE remains, hence "1100" and not "1000".
    EXPECT_EQ(Estado(*frame), "1100");

    frame->BtnEncerrar->click();
    EXPECT_FALSE(cad->isVisible());
}

TEST_F(Templates, FrameVerticalEmColunaHorizontalEmLinha) {
    auto* vertical = new TFrameBotaoVertical(*cad);
    auto* horizontal = new TFrameBotaoHorizontal(*cad);
    // The casts give the list a single element type, which its deduction requires.
    for (TFrameBotao* f : {static_cast<TFrameBotao*>(vertical), static_cast<TFrameBotao*>(horizontal)}) {
        f->adjustSize();
        f->show();
    }
    // A column shares x while y grows from Incluir to Encerrar; a row is the reverse.
    EXPECT_GT(vertical->BtnEncerrar->y(), vertical->BtnIncluir->y());
    EXPECT_EQ(vertical->BtnEncerrar->x(), vertical->BtnIncluir->x());
    EXPECT_GT(horizontal->BtnEncerrar->x(), horizontal->BtnIncluir->x());
    EXPECT_EQ(horizontal->BtnEncerrar->y(), horizontal->BtnIncluir->y());
    // Both frames of one window follow its data set.
    cad->ActIncluir->trigger();
    EXPECT_EQ(Estado(*vertical), "0111");
    EXPECT_EQ(Estado(*horizontal), "0111");
    // Cancels on the data set itself, bypassing the window's action and the question it would ask.
    cds.Cancel();
}

}  // namespace
