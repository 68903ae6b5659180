/*
 * Edits a customer with its addresses and other data, and in a second window the further contacts
 * of that customer. Both windows work on data sets of DmClientes: Carrega fills the widgets from
 * the record, and nothing typed or looked up reaches the record before a confirmation writes it
 * back. The customer window opens already in insert or edit, checks document, postcode and city as
 * their fields are left, and closes itself after a successful confirmation or a cancellation. The
 * contacts window needs the id of a stored customer, set before it is shown, and ties each new
 * contact to it.
 */
#include "pos/uFrmCadastroCliente.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "core/uDMClientes.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "platform/db/ui/DataSource.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"
#include "pos/uJanela.h"
#include "pos/uFrmBuscaEnd.h"
#include "pos/uFrmClientes.h"

using janela::Q;
using janela::S;
using janela::Aviso;
using janela::EmEdicao;
using janela::BarraBotoes;

namespace {

// The form is both the parent and the widget the action is added to. Without addAction the
// shortcut would have no window to work in; with it the key works from any field of that window.
QAction* Atalho(QWidget* form, const char* texto, const QKeySequence& tecla, const std::function<void()>& f) {
    auto* a = new QAction(QString::fromUtf8(texto), form);
    a->setShortcut(tecla);
    a->setShortcutContext(Qt::WindowShortcut);
    form->addAction(a);
    QObject::connect(a, &QAction::triggered, form, f);
    return a;
}

}  // namespace

// ============================================================== customer registration

TFrmCadastroCliente::TFrmCadastroCliente(QWidget* parent) : TFrmCadPadrao(parent) {
    SetCaption("Cadastro de Clientes");
    SetClientWidth(800);
    SetClientHeight(600);
    auto* raiz = new QVBoxLayout(this);
    PgCliente = new QTabWidget(this);
    raiz->addWidget(PgCliente, 1);

    auto* pessoais = new QWidget;
    auto* fp = new QFormLayout(pessoais);
    ChkAtivo = new QCheckBox("Ativo", pessoais);
    CbxTipoContato = new QComboBox(pessoais);
    CbxTipoContato->addItems({"CLIENTE", "FORNECEDOR", "AMBOS"});
    Campos.Adiciona(pessoais, {{"ID", "Código"}, {"NOME", "Nome"}, {"CNPJ_CPF", "CNPJ/CPF"}, {"INSC_RG", "Insc.Est./RG"},
                               {"DATA_CAD", "Data Cadastro"}});
    // Added between two calls of Adiciona, so that the active mark and the type stand after the
    // registration date and before the telephone.
    fp->addRow("", ChkAtivo);
    fp->addRow("Tipo", CbxTipoContato);
    Campos.Adiciona(pessoais, {{"TELEFONE", "Telefone"}, {"TELEFAX", "Fax"}, {"CELULAR", "Celular"},
                               {"CEP_END", "CEP (Ctrl+K consulta na internet)"}, {"ENDERECO", "Endereço"},
                               {"NUM_END", "Número"}, {"COMPLEMENTO", "Complemento"}, {"BAIRRO_END", "Bairro"},
                               {"CIDADE_END", "Cidade"}, {"UF_END", "UF"}, {"CODCIDADE", "Cód. Município (IBGE)"}});
    PgCliente->addTab(pessoais, "Dados Pessoais");

    auto* entrega = new QWidget;
    Campos.Adiciona(entrega, {{"CEP_END_ENTREGA", "CEP"}, {"END_ENTREGA", "Endereço"}, {"NUM_END_ENTREGA", "Número"},
                              {"COMPL_ENT", "Complemento"}, {"BAIRRO_END_ENTREGA", "Bairro"},
                              {"CID_END_ENTREGA", "Cidade"}, {"UF_END_ENT", "UF"}});
    PgCliente->addTab(entrega, QString::fromUtf8("Endereço de Entrega"));

    auto* outros = new QWidget;
    Campos.Adiciona(outros, {{"LOCAL_TRAB", "Local de Trabalho"}, {"END_LOCAL_TRAB", "Endereço do Trabalho"},
                             {"TELEFONE_TRAB", "Telefone do Trabalho"}, {"FILIACAO_PAI", "Pai"},
                             {"FILIACAO_MAE", "Mãe"}, {"DATA_NASC", "Data de Nascimento"},
                             {"LIMITE_CRED", "Limite de Crédito"}, {"CONTATO", "Contato"}, {"EMAIL", "E-mail"},
                             {"SITE", "Site"}});
    MmObservacoes = new QPlainTextEdit(outros);
    // Adiciona has already given this tab its form layout, so the memo is appended to that one; a
    // widget can have only one layout.
    qobject_cast<QFormLayout*>(outros->layout())->addRow(QString::fromUtf8("Observações"), MmObservacoes);
    PgCliente->addTab(outros, "Outros Dados");

    Campos.Lista("UF_END", TCamposTela::Itens("select uf, descricao from cod_uf_ibge order by uf"));
    Campos["ID"]->setReadOnly(true);
    Campos["DATA_CAD"]->setReadOnly(true);
    // With this policy a right click on the postcode lists the edit's own actions, which is where
    // ActConsultarCep is added below.
    Campos["CEP_END"]->setContextMenuPolicy(Qt::ActionsContextMenu);
    ActConsultarCep = Atalho(this, "Consultar Endereço na Internet", QKeySequence(Qt::CTRL | Qt::Key_K),
                             [this] { ActConsultarCepExecute(); });
    Campos["CEP_END"]->addAction(ActConsultarCep);
    ActContatosADC = Atalho(this, "Ctrl+F2 - Contatos Adcionais", QKeySequence(Qt::CTRL | Qt::Key_F2),
                            [this] { ActContatosADCExecute(); });
    QObject::connect(ActPesquisar, &QAction::triggered, this, [this] { ActPesquisarExecute(); });
    raiz->addLayout(BarraBotoes(this, {ActConfirmar, ActCancelar, ActPesquisar, ActContatosADC, ActEncerrar}));

    // The Sai... methods return whether the value can stand. The result is not used here, because
    // on a refusal they warn and take the focus back themselves.
    QObject::connect(Campos["CNPJ_CPF"], &QLineEdit::editingFinished, this, [this] { SaiDocumento(); });
    QObject::connect(Campos["CEP_END"], &QLineEdit::editingFinished, this, [this] { SaiCEP(false); });
    QObject::connect(Campos["CEP_END_ENTREGA"], &QLineEdit::editingFinished, this, [this] { SaiCEP(true); });
    QObject::connect(Campos["CODCIDADE"], &QLineEdit::editingFinished, this, [this] { SaiCodCidade(); });
    QObject::connect(Campos["NOME"], &QLineEdit::textEdited, this, [this](const QString& t) {
        // setText does not raise textEdited, so the correction does not call this handler again.
        if (t != t.toUpper()) Campos["NOME"]->setText(t.toUpper());
    });
    OnShow = [this](QObject*) { FormShow(); };
}

TFrmCadastroCliente::~TFrmCadastroCliente() = default;

void TFrmCadastroCliente::Carrega() {
    db::TDataSet& c = DmClientes->CdsContatos;
    Campos.Carrega(c);
    // Any value but "F" counts as active, so a record with the field still empty shows the mark
    // set.
    ChkAtivo->setChecked(c.FieldByName("ATIVO").AsString() != "F");
    const std::string tipo = c.FieldByName("TIPO_CONTATO").AsString();
    // C is index 0 and F is index 1; everything else, an empty field included, shows as AMBOS.
    CbxTipoContato->setCurrentIndex(tipo == "C" ? 0 : tipo == "F" ? 1 : 2);
    MmObservacoes->setPlainText(Q(c.FieldByName("OBSERVACOES").AsString()));
}

// The reverse of Carrega, run just before the record is posted. It opens the edit if the data set
// is not in one.
void TFrmCadastroCliente::GravaNoRegistro() {
    db::TDataSet& c = DmClientes->CdsContatos;
    if (!EmEdicao(c)) c.Edit();
    Campos.Grava(c);
    // Comes after Campos.Grava so that the upper-case name replaces the one just written from the
    // edit.
    c.FieldByName("NOME").SetAsString(rtl::AnsiUpperCase(S(Campos["NOME"]->text())));
    c.FieldByName("ATIVO").SetAsString(ChkAtivo->isChecked() ? "T" : "F");
    // The order must match the entries of CbxTipoContato: index 1, FORNECEDOR, is stored as F.
    // With no selection the index is -1, which max raises to 0, so C is stored.
    static const char* const kTipos[] = {"C", "F", "A"};
    c.FieldByName("TIPO_CONTATO").SetAsString(kTipos[std::max(0, CbxTipoContato->currentIndex())]);
    c.FieldByName("OBSERVACOES").SetAsString(S(MmObservacoes->toPlainText()));
}

void TFrmCadastroCliente::FormShow() {
    DataWork = &DmClientes->CdsContatos;
    const bool achou = DmClientes->Dados_Contato(sIDCliente);
    DmClientes->Dados_UF();
    PgCliente->setCurrentIndex(0);
    // An id that is not found starts a new customer. Either way the window is in insert or edit
    // from the start, which the checks on leaving a field rely on.
    if (!achou)
        DataWork->Append();
    else
        DataWork->Edit();
    // Follows Append or Edit, so the widgets show the record that will be edited.
    Carrega();
    Campos["NOME"]->setFocus();
}

bool TFrmCadastroCliente::SaiDocumento() {
    const std::string doc = rtl::Trim(S(Campos["CNPJ_CPF"]->text()));
    // A blank document may be left for now; ActConfirmarExecute is what refuses it.
    if (!EmEdicao(*DataWork) || doc.empty()) return true;
    const std::string d = SomenteNumeros(doc);
    // The number of digits decides the check: 11 for a CPF, 14 for a CNPJ. Any other length, 12
    // for example, is refused without looking at check digits.
    if ((d.size() == 11 && ValidaCPF(d)) || (d.size() == 14 && ValidaCNPJ(d))) return true;
    Aviso("O Documento informado é inválido. Verifique!!!");
    Campos["CNPJ_CPF"]->setFocus();
    return false;
}

bool TFrmCadastroCliente::SaiCEP(bool entrega) {
    QLineEdit* edt = Campos[entrega ? "CEP_END_ENTREGA" : "CEP_END"];
    const std::string cep = rtl::Trim(S(edt->text()));
    if (cep.empty()) return true;
    // Length is the only test made here: "12345678" has 8 characters and passes, while "12345-678"
    // has 9 and brings the warning.
    if (cep.size() > 8) {
        Aviso("No CEP deve ser informado apenas numeros!!!");
        edt->setFocus();
        return false;
    }
    // A postcode without a known address is accepted as typed, and the operator fills in the rest
    // by hand.
    if (!EmEdicao(*DataWork) || !DmClientes->Dados_Endereco(cep)) return true;
    TFrmSelEndereco sel;
    sel.ShowModal();
    if (!sel.sOK) return true;
    // After the choice is confirmed, the address is read from the current row of CdsEndereco. It
    // goes into the edits only; the record gets it on confirmation.
    const db::TDataSet& e = DmClientes->CdsEndereco;
    const auto t = [&](const char* n) { return Q(rtl::Trim(e.FieldByName(n).AsString())); };
    Campos[entrega ? "END_ENTREGA" : "ENDERECO"]->setText(t("ENDERECO"));
    Campos[entrega ? "BAIRRO_END_ENTREGA" : "BAIRRO_END"]->setText(t("BAIRRO"));
    Campos[entrega ? "CID_END_ENTREGA" : "CIDADE_END"]->setText(t("CIDADE"));
    edt->setText(t("CEP"));
    Campos[entrega ? "UF_END_ENT" : "UF_END"]->setText(t("UF"));
    return true;
}

bool TFrmCadastroCliente::SaiCodCidade() {
    if (!EmEdicao(*DataWork)) return true;
    const std::string codigo = rtl::Trim(S(Campos["CODCIDADE"]->text()));
    // A blank code opens the municipality list instead of a warning. Closing the list without a
    // choice leaves the field blank, and ActConfirmarExecute then stops on it.
    if (codigo.empty()) {
        TFrmMunicipio mun;
        mun.ShowModal();
        if (!mun.sCodCidade.empty()) Campos["CODCIDADE"]->setText(Q(mun.sCodCidade));
        return true;
    }
    if (DmClientes->Dados_CodCidade(codigo, true)) return true;
    Aviso("O código da cidade informado é inválido. Verifique!!!");
    Campos["CODCIDADE"]->setFocus();
    return false;
}

void TFrmCadastroCliente::ActConsultarCepExecute() {
    TFrmBuscaEnd busca;
    busca.EdtPesquisa->setText(Campos["CEP_END"]->text());
    busca.ShowModal();
    // An empty street means that no address was brought back, so the fields keep what they had.
    if (busca.sEndereco.empty()) return;
    const auto up = [](const std::string& s) { return Q(rtl::AnsiUpperCase(s)); };
    Campos["CEP_END"]->setText(up(busca.sCEP));
    Campos["ENDERECO"]->setText(up(busca.sEndereco));
    Campos["BAIRRO_END"]->setText(up(busca.sBairro));
    Campos["CIDADE_END"]->setText(up(busca.sCidade));
    Campos["UF_END"]->setText(up(busca.sUF));
}

void TFrmCadastroCliente::ActConfirmarExecute() {
    if (rtl::Trim(S(Campos["CNPJ_CPF"]->text())).empty()) {
        Aviso("É necessário validar o CNPJ ou CPF do cliente!");
        PgCliente->setCurrentIndex(0);
        Campos["CNPJ_CPF"]->selectAll();
        Campos["CNPJ_CPF"]->setFocus();
        return;
    }
    if (rtl::Trim(S(Campos["CODCIDADE"]->text())).empty()) {
        Aviso("É necessário validar o codigo do município do cliente!");
        PgCliente->setCurrentIndex(0);
        Campos["CODCIDADE"]->setFocus();
        return;
    }
    // Must run before the template's confirmation, which works on the record and knows nothing of
    // these widgets.
    GravaNoRegistro();
    TFrmCadPadrao::ActConfirmarExecute();
    if (EmEdicao(*DataWork) || DataWork->IsEmpty()) return;  // the save failed: the data stay
    // Read after the save, so that for a new customer the opener finds the id of the stored record
    // here.
    sIDCliente = DataWork->FieldByName("ID").AsInteger();
    DmQuendor->GravaPDVNaoSincronizado();
    Close();
}

void TFrmCadastroCliente::ActCancelarExecute() {
    // The template's cancel comes first because a window in the middle of an edit refuses to
    // close.
    TFrmCadPadrao::ActCancelarExecute();
    Close();
}

void TFrmCadastroCliente::ActPesquisarExecute() {
    TFrmClientes consulta;
    consulta.sApenasConsulta = true;
    consulta.sCodCli = 0;
    consulta.ShowModal();
    if (consulta.sCodCli <= 0) return;
    // The search replaces the record in the data set, so the pending edit is dropped first, along
    // with what was typed. Leaving the search without a choice returns earlier and keeps it.
    if (EmEdicao(*DataWork)) DataWork->Cancel();
    if (DmClientes->Dados_Contato(consulta.sCodCli)) DataWork->Edit();
    Carrega();
    PgCliente->setCurrentIndex(0);
    Campos["NOME"]->setFocus();
}

void TFrmCadastroCliente::ActContatosADCExecute() {
    // Further contacts refer to the customer by id, so a customer still being inserted is turned
    // away until it has been stored.
    if (!DataWork || !DataWork->Active() || DataWork->IsEmpty() || DataWork->State() == db::TDataSetState::dsInsert) {
        Aviso("É necessário inserir contato antes dos adcionais!!!");
        return;
    }
    TFrmContatosADC adc;
    adc.sIDContato = DataWork->FieldByName("ID").AsInteger();
    adc.ShowModal();
}

// ============================================================== additional contacts

TFrmContatosADC::TFrmContatosADC(QWidget* parent) : TFrmCadPadrao(parent) {
    SetCaption("Contatos Adcionais");
    SetClientWidth(640);
    SetClientHeight(420);
    auto* raiz = new QVBoxLayout(this);
    PgContatos = new QTabWidget(this);
    raiz->addWidget(PgContatos, 1);
    GridContatos = new QTableView;
    GridContatos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridContatos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PgContatos->addTab(GridContatos, "Contatos Cadastrados");
    auto* cadastro = new QWidget;
    Campos.Adiciona(cadastro, {{"NOME", "Nome"}, {"TELEFONE", "Telefone"}, {"RAMAL", "Ramal"}, {"EMAIL1", "E-mail"},
                               {"EMAIL2", "E-mail 2"}, {"SITE", "Site"}});
    PgContatos->addTab(cadastro, "Cadastro");
    raiz->addLayout(BarraBotoes(this, {ActIncluir, ActConfirmar, ActCancelar, ActEncerrar}));
    // The source must exist before the model that is built on it. The window holds both, and the
    // grid only borrows the model.
    FFonte = std::make_unique<db::TDataSource>(DmClientes->CdsContatosADC);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    GridContatos->setModel(FModelo.get());
    OnShow = [this](QObject*) {
        // The model is refreshed after the contacts of sIDContato are loaded; otherwise the grid
        // would still show the rows from before.
        DataWork = &DmClientes->CdsContatosADC;
        DmClientes->Dados_ContatoADC(sIDContato);
        FModelo->Refresh();
        PgContatos->setCurrentIndex(0);
    };
    OnClose = [this](QObject*) {
        // The grid lets go of the model before the data set closes, so it cannot ask for rows that
        // are gone.
        GridContatos->setModel(nullptr);
        DmClientes->CdsContatosADC.Close();
    };
}

// The members of this class, the model among them, are destroyed before the base class deletes its
// child widgets. The grid therefore outlives the model and must be detached from it first.
TFrmContatosADC::~TFrmContatosADC() { GridContatos->setModel(nullptr); }

void TFrmContatosADC::ActIncluirExecute() {
    PgContatos->setCurrentIndex(1);
    TFrmCadPadrao::ActIncluirExecute();
    // Ties the new record to its customer. It can be set only after the template's action has
    // opened the insert, and Campos.Carrega then shows the blank contact.
    DataWork->FieldByName("ID_CONTATO").SetAsInteger(sIDContato);
    Campos.Carrega(*DataWork);
    Campos["NOME"]->setFocus();
}

void TFrmContatosADC::ActConfirmarExecute() {
    // Outside an edit there is nothing to write, and setting fields would fail in a data set that
    // is only being browsed.
    if (EmEdicao(*DataWork)) Campos.Grava(*DataWork);
    TFrmCadPadrao::ActConfirmarExecute();
    // The grid has to be told that the rows changed before the list tab comes to the front again.
    FModelo->Refresh();
    PgContatos->setCurrentIndex(0);
}
