/*
 * Searches the customers in table contato and shows them in the result grid. The search kind in
 * CbxTipoPesq picks the where clause, the typed text becomes its parameter, and the reopened
 * CdsConsulta feeds the grid. Every action on a row starts from IdAtual, which brings the data set
 * to the row marked in the grid. Choosing a row either closes the window with its id in sCodCli,
 * in picking mode, or opens the registration, after which the search runs again.
 */
#include "pos/uFrmClientes.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include "core/uDMClientes.h"
#include "core/uLibrary.h"
#include "platform/db/ui/DataSource.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmCadastroCliente.h"
#include "pos/uRelatorioLista.h"

TFrmClientes::TFrmClientes(QWidget* parent) : TFrmConsPadrao(parent) {
    SetCaption("Consulta de Clientes");
    CbxTipoPesq->addItem("CPF/CNPJ");
    CbxTipoPesq->setEditable(true);
    QObject::connect(EdtLocalizar, &QLineEdit::editingFinished, this, [this] {
        // editingFinished fires on Enter as well as on leaving the edit. While the edit still has
        // the focus it was Enter, which the returnPressed connection below handles, so the search
        // runs once. The visibility test stops a search while the window closes.
        if (EdtLocalizar->hasFocus() || !isVisible()) return;
        ActLocalizarExecute();
    });
    QObject::connect(EdtLocalizar, &QLineEdit::returnPressed, this, [this] { ActLocalizarExecute(); });
    QObject::connect(GridDados, &QTableView::doubleClicked, this, [this] { EscolheLinha(); });
}

TFrmClientes::~TFrmClientes() = default;

void TFrmClientes::ActLocalizarExecute() {
    const std::string tipo = CbxTipoPesq->currentText().toStdString();
    const std::string texto = EdtLocalizar->text().toStdString();
    std::vector<std::string> sql = {
        "select contato.id, contato.nome, contato.cnpj_cpf, contato.cidade_end, contato.uf_end,",
        "contato.telefone, contato.ativo, contato.tipo_contato", "from contato"};
    std::function<void(db::TSQLQuery&)> params;
    if (tipo == "Código") {
        int id = 0;
        try {
            id = rtl::StrToInt(texto);
        } catch (const std::exception& e) {  // not a number: the conversion error, shown
            ui::MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
            // Leaves before the data set is touched, so the previous result stays in the grid.
            return;
        }
        sql.push_back("where contato.id = :pOpcao");
        params = [id](db::TSQLQuery& q) { q.ParamByName("pOpcao").SetAsInteger(id); };
    } else if (tipo == "Descrição") {
        sql.push_back("where contato.nome like :pOpcao");
        // Only the end is open: "mar" finds names that begin with it, and an empty text gives "%",
        // which matches all non-null names.
        params = [texto](db::TSQLQuery& q) { q.ParamByName("pOpcao").SetAsString(texto + "%"); };
    } else if (tipo == "CPF/CNPJ") {
        // By the digits, however the document was typed when it was stored.
        sql.push_back("where replace(replace(replace(contato.cnpj_cpf, '.', ''), '-', ''), '/', '') = :pOpcao");
        const std::string d = SomenteNumeros(texto);
        params = [d](db::TSQLQuery& q) { q.ParamByName("pOpcao").SetAsString(d); };
    }
    // The combo box is editable, so its text may match none of the kinds. Then no where clause is
    // added and all customers are listed.
    sql.push_back("order by contato.nome");
    try {
        ReabreDataSet(CdsConsulta, sql, params);
    } catch (const std::exception& e) {
        ui::MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
        return;
    }
    AtualizaGrid();
    // The name, the document and the city read whole.
    for (int i = 0; i < CdsConsulta.FieldCount(); ++i) {
        const std::string nome = CdsConsulta.Fields(i).FieldName();
        if (nome == "NOME" || nome == "CNPJ_CPF" || nome == "CIDADE_END") GridDados->resizeColumnToContents(i);
    }
    GridDados->setFocus();
    if (!CdsConsulta.IsEmpty()) GridDados->selectRow(0);
}

int TFrmClientes::IdAtual() {
    // 0 stands for no customer; the callers test for it before they act.
    if (!CdsConsulta.Active() || CdsConsulta.IsEmpty()) return 0;
    if (GridDados->currentIndex().isValid()) DataConsulta->MoveTo(GridDados->currentIndex().row());
    return CdsConsulta.FieldByName("ID").AsInteger();
}

void TFrmClientes::Cadastra(int id) {
    TFrmCadastroCliente cad;
    cad.sIDCliente = id;
    cad.ShowModal();
    // Rerun so that the grid shows what was saved, but only when a search was already open.
    if (CdsConsulta.Active()) ActLocalizarExecute();
}

void TFrmClientes::ActNovoExecute() { Cadastra(0); }

void TFrmClientes::ActAlterarExecute() {
    if (const int id = IdAtual(); id > 0) Cadastra(id);
}

void TFrmClientes::ActExcluirExecute() {
    const int id = IdAtual();
    // The delete acts on the record loaded into CdsContatos, not on the grid's own data set. A
    // customer that can't be loaded ends the action before the question.
    if (id <= 0 || !DmClientes->Dados_Contato(id)) return;
    if (!MensagemConfirmacao("Confirma a exclusão do cliente selecionado?")) return;
    DmClientes->CdsContatos.Delete();
    GravaDataSet(DmClientes->CdsContatos);
    ActLocalizarExecute();
}

const std::vector<TColunaLista>& TFrmClientes::ColunasRelatorio() {
    static const std::vector<TColunaLista> colunas = {
        {"ID", "Código", 0.7, report::TAlinhamento::Direita}, {"NOME", "Nome", 3},
        {"CNPJ_CPF", "CNPJ/CPF", 1.6},  {"CIDADE_END", "Cidade", 1.8},
        {"UF_END", "UF", 0.4},          {"TELEFONE", "Telefone", 1.3}};
    return colunas;
}

void TFrmClientes::ActImprimirExecute() {
    VisualizaRelatorioLista("Relatório de Clientes", CdsConsulta, ColunasRelatorio());
}

void TFrmClientes::EscolheLinha() {
    const int id = IdAtual();
    if (id <= 0) return;
    if (sApenasConsulta) {
        sCodCli = id;
        Close();
    } else {
        ActAlterarExecute();
    }
}

bool TFrmClientes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridDados && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            EscolheLinha();
            // Consumed here, so the table view does not also handle the Enter.
            return true;
        }
    }
    return TFrmConsPadrao::eventFilter(watched, event);
}
