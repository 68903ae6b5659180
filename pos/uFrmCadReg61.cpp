/*
 * Builds and runs the window where manual notes are listed, typed, priced and stored. The note
 * lives in the shared data set DmQuendor->CdsReg61, and the widgets are only a view of it: Carrega
 * copies record to widgets, Campos.Grava with GravaCliente copies widgets back, and PreencheGrade
 * and Habilita bring the grid and the buttons in line with the data set. A search fills the grid,
 * and choosing a row moves the record. Insert, typing or the product picker work on that record,
 * CalculaTotal derives the amounts, and ActConfirmarExecute posts, stores and then feeds the cash
 * register and the nozzle. FormShow must run first, because it binds DataWork.
 */
#include "pos/uFrmCadReg61.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "fuel/uFrmProdPosto.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmProdutos.h"
#include "pos/uJanela.h"

using janela::Aviso;
using janela::EmEdicao;
using janela::Q;
using janela::S;

namespace {

// The one place that names the data set of this window. It returns a reference, so all methods see
// the same current record and the same edit state.
db::TClientDataSet& Notas() { return DmQuendor->CdsReg61; }

// The numeric fields the operator types.
const char* const kNumericos[] = {"QUANTIDADE", "VALOR", "BASE_ICMS", "VALOR_ICMS", "VALOR_PIS", "VALOR_COFINS"};

// Finds the label that CalculaTotal quotes in its warning. The names are compared as std::string
// because comparing two const char* would compare addresses, not text. BASE_ICMS gives "Base
// ICMS".
const char* Rotulo(const char* campo) {
    static const std::pair<const char*, const char*> kRotulos[] = {
        {"QUANTIDADE", "Quantidade"}, {"VALOR", "Valor"},           {"BASE_ICMS", "Base ICMS"},
        {"VALOR_ICMS", "Valor ICMS"}, {"VALOR_PIS", "Valor PIS"}, {"VALOR_COFINS", "Valor COFINS"}};
    for (const auto& [c, r] : kRotulos)
        if (std::string(c) == campo) return r;
    // A field without an entry is shown under its own name, so the result is never null.
    return campo;
}

QDateEdit* Data(QWidget* pai) {
    auto* d = new QDateEdit(pai);
    d->setDisplayFormat("dd/MM/yyyy");
    d->setCalendarPopup(true);
    return d;
}

// Only year, month and day are carried over; a time of day in the value is dropped.
QDate ParaQDate(rtl::TDateTime d) {
    int a = 0, m = 0, dia = 0;
    rtl::DecodeDate(d, a, m, dia);
    return QDate(a, m, dia);
}

// The result is the start of that day, with no time part, so both ends of the search period reach
// Dados_61 as whole dates.
rtl::TDateTime DeQDate(const QDate& d) { return rtl::EncodeDate(d.year(), d.month(), d.day()); }

}  // namespace

// The Qt widgets are owned by the window.
TFrmCadReg61::TFrmCadReg61(QWidget* parent) : TFrmCadPadrao(parent) {
    setObjectName("FrmCadReg61");
    SetCaption("Movimento Manual");
    SetClientWidth(820);
    SetClientHeight(520);
    auto* raiz = new QVBoxLayout(this);
    PgCadastro = new QTabWidget(this);
    raiz->addWidget(PgCadastro, 1);

    // "Cadastro": the note in two columns.
    auto* cadastro = new QWidget;
    auto* colunas = new QHBoxLayout(cadastro);
    auto* esquerda = new QWidget(cadastro);
    auto* direita = new QWidget(cadastro);
    colunas->addWidget(esquerda, 1);
    colunas->addWidget(direita, 1);
    // Each pair is a field name and its label. The field name is also the key of Campos[...], so
    // the same text finds the edit here and the field in the data set.
    Campos.Adiciona(esquerda, {{"ID", "ID"},
                               {"DATA_EMISSAO", "Emissão"},
                               {"NUM_ORDEM", "Nº Ordem"},
                               {"SERIE", "Serie"},
                               {"MODELO", "Modelo"},
                               {"DESCRICAO", "Descrição"},
                               {"MARCA", "Marca"},
                               {"TIPO", "Tipo"},
                               {"ESPECIE", "Especie"}});
    Campos.Adiciona(direita, {{"QUANTIDADE", "Quantidade"},
                              {"VALOR", "Valor"},
                              {"TOTAL", "Total"},
                              {"ALIQ_ICMS", "Aliquota"},
                              {"BASE_ICMS", "Base ICMS"},
                              {"VALOR_ICMS", "Valor ICMS"},
                              {"VALOR_PIS", "Valor PIS"},
                              {"VALOR_COFINS", "Valor COFINS"},
                              {"CST", "CST"},
                              {"CFOP", "CFOP"}});
    // Disabled as well as read-only: these values come from the record and cannot take the focus
    // at all.
    for (const char* c : {"ID", "DATA_EMISSAO", "SERIE", "MODELO"}) {
        Campos[c]->setReadOnly(true);
        Campos[c]->setEnabled(false);
    }
    // These are filled by the product picker and by CalculaTotal. Click focus keeps them out of
    // the Tab path while the text can still be selected and copied.
    for (const char* c : {"DESCRICAO", "TOTAL", "ALIQ_ICMS"}) {
        Campos[c]->setReadOnly(true);
        Campos[c]->setFocusPolicy(Qt::ClickFocus);
    }
    Campos["NUM_ORDEM"]->setMaxLength(10);
    Campos["DESCRICAO"]->setMinimumWidth(240);
    Campos["CST"]->setMaxLength(3);
    Campos["CFOP"]->setMaxLength(4);
    for (const char* c : {"QUANTIDADE", "VALOR", "TOTAL", "ALIQ_ICMS", "BASE_ICMS", "VALOR_ICMS", "VALOR_PIS",
                          "VALOR_COFINS"})
        Campos[c]->setAlignment(Qt::AlignRight);
    // "..." beside the description picks the product.
    auto* fe = qobject_cast<QFormLayout*>(esquerda->layout());
    int linha = 0;
    QFormLayout::ItemRole papel{};
    // The row number is kept so that the rebuilt row goes back to the same place in the form;
    // papel is only there because the call needs somewhere to put the role.
    fe->getWidgetPosition(Campos["DESCRICAO"], &linha, &papel);
    // takeRow detaches the row without deleting its widgets, unlike removeRow. That lets the
    // description edit move into a horizontal layout together with the button while its label is
    // used again.
    const QFormLayout::TakeRowResult tirada = fe->takeRow(linha);
    auto* produto = new QHBoxLayout;
    produto->addWidget(Campos["DESCRICAO"], 1);
    BtnProduto = new QPushButton("...", esquerda);
    BtnProduto->setObjectName("BtnProduto");
    BtnProduto->setToolTip(QString::fromUtf8("Escolher o produto da nota"));
    BtnProduto->setAutoDefault(false);
    BtnProduto->setFixedWidth(36);
    produto->addWidget(BtnProduto);
    fe->insertRow(linha, tirada.labelItem->widget(), produto);
    // The layout items from takeRow belong to the caller. Deleting them frees only the wrappers;
    // the label and the edit live on in the new row.
    delete tirada.labelItem;
    delete tirada.fieldItem;
    CbCliente = new QComboBox(esquerda);
    CbCliente->setObjectName("CbCliente");
    auto* rotuloCliente = new QLabel("Cliente", esquerda);
    rotuloCliente->setBuddy(CbCliente);
    fe->addRow(rotuloCliente, CbCliente);
    PgCadastro->addTab(cadastro, "Cadastro");

    // "Consulta": the notes of a period.
    auto* consulta = new QWidget;
    auto* vc = new QVBoxLayout(consulta);
    auto* periodo = new QHBoxLayout;
    EdtDataIni = Data(consulta);
    EdtDataIni->setObjectName("EdtDataIni");
    EdtDataFim = Data(consulta);
    EdtDataFim->setObjectName("EdtDataFim");
    auto* de = new QLabel("De", consulta);
    de->setBuddy(EdtDataIni);
    auto* ate = new QLabel(QString::fromUtf8("à"), consulta);
    ate->setBuddy(EdtDataFim);
    BtnLocalizar = new QPushButton("Localizar Registros", consulta);
    BtnLocalizar->setObjectName("BtnLocalizar");
    // In a dialog an auto-default button would answer Enter pressed in other fields. Enter is
    // handled in OnKeyDown instead.
    BtnLocalizar->setAutoDefault(false);
    periodo->addWidget(de);
    periodo->addWidget(EdtDataIni);
    periodo->addWidget(ate);
    periodo->addWidget(EdtDataFim);
    periodo->addWidget(BtnLocalizar);
    periodo->addStretch(1);
    vc->addLayout(periodo);
    GridNotas = new QTableWidget(0, 6, consulta);
    GridNotas->setObjectName("GridNotas");
    GridNotas->setHorizontalHeaderLabels(
        {QString::fromUtf8("Nº Ordem"), QString::fromUtf8("Emissão"), QString::fromUtf8("Descrição"), "Quant",
         "Valor", "Total"});
    GridNotas->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridNotas->setSelectionMode(QAbstractItemView::SingleSelection);
    GridNotas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridNotas->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    GridNotas->verticalHeader()->setVisible(false);
    vc->addWidget(GridNotas, 1);
    PgCadastro->addTab(consulta, "Consulta");

    // The template's commands, as buttons the data set's state enables.
    PnBotoes = new QFrame(this);
    auto* barra = new QHBoxLayout(PnBotoes);
    barra->setContentsMargins(0, 0, 0, 0);
    // The object names matter: Habilita finds the buttons by them, so a name changed here must be
    // changed there too.
    const std::pair<QAction*, const char*> botoes[] = {
        {ActIncluir, "BtnIncluir"},     {ActExcluir, "BtnExcluir"},     {ActConfirmar, "BtnConfirmar"},
        {ActCancelar, "BtnCancelar"},   {ActPesquisar, "BtnPesquisar"}, {ActRelatorio, "BtnRelatorio"},
        {ActEncerrar, "BtnEncerrar"}};
    for (const auto& [acao, nome] : botoes) {
        auto* b = new QPushButton(acao->text(), PnBotoes);
        b->setObjectName(nome);
        b->setToolTip(acao->toolTip());
        b->setAutoDefault(false);
        // A click on the bar leaves the focus in the edit being typed, so that edit's
        // editingFinished does not fire. This is why ActConfirmarExecute calls CalculaTotal
        // itself.
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, acao, &QAction::trigger);
        barra->addWidget(b);
    }
    barra->addStretch(1);
    raiz->addWidget(PnBotoes);
    // The notes have no printed report here.
    ActRelatorio->setEnabled(false);
    PnBotoes->findChild<QPushButton*>("BtnRelatorio")->setEnabled(false);

    // The chain follows the fields the operator types and skips the description, total and rate,
    // which take focus by click only.
    setTabOrder(Campos["NUM_ORDEM"], BtnProduto);
    setTabOrder(BtnProduto, Campos["MARCA"]);
    setTabOrder(Campos["MARCA"], Campos["TIPO"]);
    setTabOrder(Campos["TIPO"], Campos["ESPECIE"]);
    setTabOrder(Campos["ESPECIE"], CbCliente);
    setTabOrder(CbCliente, Campos["QUANTIDADE"]);
    setTabOrder(Campos["QUANTIDADE"], Campos["VALOR"]);
    setTabOrder(Campos["VALOR"], Campos["BASE_ICMS"]);
    setTabOrder(Campos["BASE_ICMS"], Campos["VALOR_ICMS"]);
    setTabOrder(Campos["VALOR_ICMS"], Campos["VALOR_PIS"]);
    setTabOrder(Campos["VALOR_PIS"], Campos["VALOR_COFINS"]);
    setTabOrder(Campos["VALOR_COFINS"], Campos["CST"]);
    setTabOrder(Campos["CST"], Campos["CFOP"]);

    QObject::connect(ActPesquisar, &QAction::triggered, this, [this] { ActPesquisarExecute(); });
    QObject::connect(BtnLocalizar, &QPushButton::clicked, this, [this] { LocalizarRegistros(); });
    QObject::connect(BtnProduto, &QPushButton::clicked, this, [this] { BtnProdutoClick(); });
    for (const char* c : {"QUANTIDADE", "VALOR", "TOTAL"})
        QObject::connect(Campos[c], &QLineEdit::editingFinished, this, [this] { CalculaTotal(); });
    // Typing into a stored note edits it, as the data-aware edits do.
    const auto edita = [this] {
        db::TDataSet& ds = Notas();
        if (!EmEdicao(ds) && ds.Active() && !ds.IsEmpty()) {
            ds.Edit();
            Habilita();
        }
    };
    // textEdited fires for typing but not for setText, so Carrega can fill the edits without
    // putting the data set into edit.
    for (const char* c : {"NUM_ORDEM", "MARCA", "TIPO", "ESPECIE", "QUANTIDADE", "VALOR", "BASE_ICMS", "VALOR_ICMS",
                          "VALOR_PIS", "VALOR_COFINS", "CST", "CFOP"})
        QObject::connect(Campos[c], &QLineEdit::textEdited, this, edita);
    // activated has the same property: it reports a choice by the user, while setCurrentIndex in
    // Carrega does not raise it.
    QObject::connect(CbCliente, QOverload<int>::of(&QComboBox::activated), this, edita);
    // The grid's row is the note the template works on.
    QObject::connect(GridNotas, &QTableWidget::currentCellChanged, this, [this](int linha, int, int, int) {
        db::TDataSet& ds = Notas();
        // Row -1 arrives when the grid is emptied. During an edit the record must stay where it
        // is, since moving would end the edit behind the operator's back.
        if (linha < 0 || EmEdicao(ds) || !ds.Active() || linha >= ds.RecordCount()) return;
        // Grid rows count from 0 and records from 1: row 4 is record 5. This holds because
        // PreencheGrade adds the rows in data set order.
        ds.SetRecNo(linha + 1);
        Carrega();
        Habilita();
    });

    EscolheProduto = [this]() -> int {
        // The flag is read when the picker is called, not when the window is built, so the opener
        // can still set it after the constructor.
        if (sContigencia) {
            TFrmProdPosto lista(this);
            lista.ShowModal();
            return lista.sIDProduto;
        }
        TFrmProdutos consulta(this);
        consulta.sApenasConsulta = true;
        consulta.sPermitirCombustivel = false;
        consulta.ShowModal();
        return consulta.sIDProd;
    };
    OnShow = [this](QObject*) { FormShow(); };
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) {
        // Setting Key to 0 marks the key as consumed. Enter clicks a focused button, runs the
        // search from the end date, is left alone in the grid and otherwise moves to the next
        // field.
        if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
        QWidget* foco = focusWidget();
        if (foco == GridNotas) return;
        if (auto* b = qobject_cast<QPushButton*>(foco)) {
            Key = 0;
            b->click();
            return;
        }
        if (qobject_cast<QDateEdit*>(foco) == EdtDataFim) {
            Key = 0;
            LocalizarRegistros();
            return;
        }
        // EnterComoTab is given 13, the carriage return code, because Qt's own values for the
        // Enter keys differ from it. If it comes back as 0 the key was used, and that is passed
        // on.
        int k = 13;
        EnterComoTab(this, k);
        if (k == 0) Key = 0;
    };
}

TFrmCadReg61::~TFrmCadReg61() {
    db::TDataSet& ds = Notas();
    // The data set belongs to DmQuendor and not to this window, so an edit left open here would
    // still be open for the next user of the data set.
    if (EmEdicao(ds)) ds.Cancel();
}

void TFrmCadReg61::FormShow() {
    // Bound before anything else, because Habilita and ActIncluirExecute work through DataWork.
    DataWork = &Notas();
    CbCliente->clear();
    // The blank entry sits at index 0 with id 0. Carrega falls back to that index, and
    // GravaCliente turns that id into a null field.
    CbCliente->addItem("", 0);
    if (DmClientes->Dados_Contato(std::string("C"))) {
        db::TClientDataSet& c = DmClientes->CdsContatos;
        for (c.First(); !c.Eof(); c.Next())
            CbCliente->addItem(Q(rtl::Trim(c.FieldByName("NOME").AsString()) + " - " + c.FieldByName("ID").AsString()),
                               c.FieldByName("ID").AsInteger());
    }
    EdtDataIni->setDate(ParaQDate(DataAtual()));
    EdtDataFim->setDate(ParaQDate(DataAtual()));
    // The customers must already be in the list, because this call ends up in Carrega, which looks
    // up the customer of the note there.
    LocalizarRegistros();
    PgCadastro->setCurrentIndex(1);
    // Has to come last: LocalizarRegistros gives the focus to the grid, and the date edit lies on
    // the tab selected just above.
    EdtDataIni->setFocus();
}

void TFrmCadReg61::Carrega() {
    db::TDataSet& ds = Notas();
    Campos.Carrega(ds);
    const bool registro = ds.Active() && !ds.IsEmpty();
    // Replaces the text set by Campos.Carrega, so the date is shown as day, month and year
    // whatever the general conversion gives.
    if (registro && !ds.FieldByName("DATA_EMISSAO").IsNull())
        Campos["DATA_EMISSAO"]->setText(Q(rtl::FormatDateTime("dd/mm/yyyy", ds.FieldByName("DATA_EMISSAO").AsDateTime())));
    // With no record or a null customer the id is 0, which is the data of the blank entry.
    // findData gives -1 for an id not in the list, and that also shows the blank entry.
    const int cliente = registro && !ds.FieldByName("ID_CLIENTE").IsNull() ? ds.FieldByName("ID_CLIENTE").AsInteger() : 0;
    const int i = CbCliente->findData(cliente);
    CbCliente->setCurrentIndex(i < 0 ? 0 : i);
}

// The combo box is not part of Campos, so whoever calls Campos.Grava must call this as well or the
// chosen customer is lost at the next Carrega. The data set must be in insert or edit.
void TFrmCadReg61::GravaCliente() {
    db::TField& f = Notas().FieldByName("ID_CLIENTE");
    const int cliente = CbCliente->currentData().toInt();
    if (cliente > 0)
        f.SetAsInteger(cliente);
    else
        f.Clear();
}

void TFrmCadReg61::PreencheGrade() {
    db::TDataSet& ds = Notas();
    GridNotas->setRowCount(0);
    if (!ds.Active()) return;
    // The loop below uses the data set's own cursor, so the current record number is remembered
    // here and restored after it.
    const int atual = ds.RecNo();
    int linha = 0;
    // selectRow below would otherwise run the row handler, which moves the record and reloads the
    // fields. The callers do the reload themselves, once the grid is complete.
    GridNotas->blockSignals(true);
    for (ds.First(); !ds.Eof(); ds.Next(), ++linha) {
        GridNotas->insertRow(linha);
        const auto celula = [&](int coluna, const std::string& texto, bool numero) {
            auto* item = new QTableWidgetItem(Q(texto));
            if (numero) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridNotas->setItem(linha, coluna, item);
        };
        const auto numero = [&](const char* campo, const char* formato) {
            const db::TField& f = ds.FieldByName(campo);
            // A null field gives an empty cell, which keeps it apart from a stored zero.
            return f.IsNull() ? std::string() : rtl::FormatFloat(formato, f.AsFloat());
        };
        celula(0, rtl::Trim(ds.FieldByName("NUM_ORDEM").AsString()), false);
        celula(1,
               ds.FieldByName("DATA_EMISSAO").IsNull()
                   ? std::string()
                   : rtl::FormatDateTime("dd/mm/yyyy", ds.FieldByName("DATA_EMISSAO").AsDateTime()),
               false);
        celula(2, rtl::Trim(ds.FieldByName("DESCRICAO").AsString()), false);
        celula(3, numero("QUANTIDADE", "0.000"), true);
        celula(4, numero("VALOR", "0.000"), true);
        celula(5, numero("TOTAL", "0.00"), true);
    }
    if (atual > 0) ds.SetRecNo(atual);
    // Record 3 selects row 2. A record number of 0 is raised to 1 first and so selects row 0
    // instead of -1.
    if (linha > 0) GridNotas->selectRow(std::max(atual, 1) - 1);
    GridNotas->blockSignals(false);
    GridNotas->resizeColumnsToContents();
    GridNotas->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
}

void TFrmCadReg61::Habilita() {
    // The buttons are set first and then copied to the actions, so that a function key is refused
    // whenever its button is. Any extra rule, such as the one for BtnExcluir, must therefore stand
    // before the copying loop.
    HabilitaBotoesFrame(PnBotoes, DataWork);
    const std::pair<QAction*, const char*> acoes[] = {{ActIncluir, "BtnIncluir"},
                                                      {ActExcluir, "BtnExcluir"},
                                                      {ActConfirmar, "BtnConfirmar"},
                                                      {ActCancelar, "BtnCancelar"}};
    const bool editando = DataWork && EmEdicao(*DataWork);
    // A note being typed is confirmed or cancelled, not deleted.
    if (editando) PnBotoes->findChild<QPushButton*>("BtnExcluir")->setEnabled(false);
    for (const auto& [acao, nome] : acoes)
        if (auto* b = PnBotoes->findChild<QPushButton*>(nome)) acao->setEnabled(b->isEnabled());
    // The picker writes into the record, which is possible only during an insert or an edit.
    BtnProduto->setEnabled(editando);
}

void TFrmCadReg61::LocalizarRegistros() {
    db::TDataSet& ds = Notas();
    // A new search replaces the records of the data set, so a note still being typed has to be
    // settled first.
    if (EmEdicao(ds)) {
        Aviso("É necessário confirmar ou cancelar os dados da nota!");
        return;
    }
    DmQuendor->Dados_61(DeQDate(EdtDataIni->date()), DeQDate(EdtDataFim->date()));
    // From the first record PreencheGrade selects the top row. It must run before Carrega, because
    // it moves the cursor and puts it back.
    ds.First();
    PreencheGrade();
    Carrega();
    Habilita();
    GridNotas->setFocus();
}

// Only leads to the period fields; the search itself starts from BtnLocalizar or from Enter in the
// end date.
void TFrmCadReg61::ActPesquisarExecute() {
    PgCadastro->setCurrentIndex(1);
    EdtDataIni->setFocus();
}

void TFrmCadReg61::ActIncluirExecute() {
    if (!DataWork || EmEdicao(*DataWork)) return;
    // A record can be inserted only into an open data set, so one that was never searched is
    // opened with today's notes.
    if (!DataWork->Active()) DmQuendor->Dados_61(DataAtual(), DataAtual());
    TFrmCadPadrao::ActIncluirExecute();
    // Forgets the product of an earlier note, which would otherwise be taken for this note's
    // product when it is confirmed.
    FIDProduto = 0;
    Carrega();
    Habilita();
    PgCadastro->setCurrentIndex(0);
    Campos["NUM_ORDEM"]->setFocus();
}

void TFrmCadReg61::ActExcluirExecute() {
    TFrmCadPadrao::ActExcluirExecute();
    // Grid, fields and buttons are read again from wherever the template's action left the data
    // set, so the screen is right whether or not a note was deleted.
    PreencheGrade();
    Carrega();
    Habilita();
}

void TFrmCadReg61::ActCancelarExecute() {
    TFrmCadPadrao::ActCancelarExecute();
    FIDProduto = 0;
    PreencheGrade();
    Carrega();
    Habilita();
}

void TFrmCadReg61::BtnProdutoClick() {
    db::TDataSet& ds = Notas();
    if (!EmEdicao(ds)) return;
    // Zero or less means nothing was picked; the note then stays exactly as it was.
    const int id = EscolheProduto ? EscolheProduto() : 0;
    if (id <= 0 || !DmProdutos->Dados_Produto(id)) return;
    db::TClientDataSet& p = DmProdutos->CdsProdutos;
    // Saves what has been typed so far. The Carrega further down refills the edits from the record
    // and would wipe out anything not yet written to it.
    Campos.Grava(ds);
    GravaCliente();
    ds.FieldByName("IDPRODUTO").SetAsInteger(id);
    // Cut to 50 characters, so a longer product name is stored shortened.
    ds.FieldByName("DESCRICAO").SetAsString(rtl::LeftStr(rtl::Trim(p.FieldByName("DESCRICAO").AsString()), 50));
    ds.FieldByName("ALIQ_ICMS").SetAsFloat(p.FieldByName("ALIQUOTA_ICMS").AsFloat());
    ds.FieldByName("CST").SetAsString(rtl::Trim(p.FieldByName("CST_INTERNO").AsString()));
    ds.FieldByName("CFOP").SetAsString(sContigencia ? "5929" : rtl::Trim(p.FieldByName("CFOP_INTERNO").AsString()));
    ds.FieldByName("VALOR").SetAsFloat(p.FieldByName("PRECO_VENDA").AsFloat());
    ds.FieldByName("ID_BICO_PERDA").SetAsInteger(0);
    FIDProduto = id;
    // Must come before CalculaTotal, which writes the edits back into the record: with the old
    // texts still on screen it would overwrite the new price, CST and CFOP.
    Carrega();
    CalculaTotal();
    Campos["MARCA"]->setFocus();
}

void TFrmCadReg61::CalculaTotal() {
    db::TDataSet& ds = Notas();
    if (!EmEdicao(ds)) return;
    // All six texts are checked before any is written, so one bad number leaves the record
    // untouched. A blank text is accepted. The first bad field gets the focus with its text
    // selected for retyping.
    for (const char* c : kNumericos) {
        const std::string t = rtl::Trim(S(Campos[c]->text()));
        double v = 0;
        if (!t.empty() && !rtl::TryStrToFloat(t, v)) {
            Aviso(std::string("Informe um número válido em \"") + Rotulo(c) + "\"!");
            Campos[c]->setFocus();
            Campos[c]->selectAll();
            return;
        }
    }
    Campos.Grava(ds);
    GravaCliente();
    const auto valor = [&](const char* c) {
        const db::TField& f = ds.FieldByName(c);
        return f.IsNull() ? 0.0 : f.AsFloat();
    };
    // A price of 5.00 and a quantity of 20 give a total and an ICMS base of 100.00; at a rate of
    // 18 the ICMS is 18 * 100 / 100 = 18.00. Null fields count as 0.
    const double total = valor("VALOR") * valor("QUANTIDADE");
    ds.FieldByName("TOTAL").SetAsFloat(total);
    ds.FieldByName("BASE_ICMS").SetAsFloat(total);
    ds.FieldByName("VALOR_ICMS").SetAsFloat(valor("ALIQ_ICMS") * total / 100.0);
    // Shows the computed amounts, so that the next Campos.Grava writes these back and not the
    // texts from before the computation.
    Carrega();
}

void TFrmCadReg61::ActConfirmarExecute() {
    db::TClientDataSet& ds = Notas();
    if (!EmEdicao(ds)) return;
    if (rtl::Trim(S(Campos["NUM_ORDEM"]->text())).empty()) {
        Aviso("É necessário informar o numero de ordem!");
        PgCadastro->setCurrentIndex(0);
        Campos["NUM_ORDEM"]->setFocus();
        return;
    }
    // Covers the field still being typed: neither a function key nor a button of the bar takes the
    // focus away from it, so its own editingFinished may not have run.
    CalculaTotal();
    // A number the operator left wrong was reported by the computation: the note stays in edit.
    for (const char* c : kNumericos) {
        // CalculaTotal returns nothing, so the same test on the same texts tells whether it
        // stopped at a bad number.
        double v = 0;
        const std::string t = rtl::Trim(S(Campos[c]->text()));
        if (!t.empty() && !rtl::TryStrToFloat(t, v)) return;
    }
    // Taken before Post, which ends the insert state. Everything after the storing depends on
    // knowing whether the note was new.
    const bool incluindo = ds.State() == db::TDataSetState::dsInsert;
    const rtl::TDateTime emissao = ds.FieldByName("DATA_EMISSAO").AsDateTime();
    const double total = ds.FieldByName("TOTAL").IsNull() ? 0.0 : ds.FieldByName("TOTAL").AsFloat();
    const std::string nota = rtl::Trim(ds.FieldByName("NUM_ORDEM").AsString());
    const double quantidade = ds.FieldByName("QUANTIDADE").IsNull() ? 0.0 : ds.FieldByName("QUANTIDADE").AsFloat();
    const double valor = ds.FieldByName("VALOR").IsNull() ? 0.0 : ds.FieldByName("VALOR").AsFloat();
    // Post only closes the edit in the client data set; GravaDataSet does the storing. Until that
    // succeeds, neither the cash nor the dispensing is touched.
    ds.Post();
    if (!GravaDataSet(ds)) {
        // Not stored: the note goes back to the operator as typed.
        ds.CancelUpdates();
        PreencheGrade();
        Carrega();
        Habilita();
        return;
    }
    // The note's money is the day's cash only once the note is stored.
    if (incluindo) DmQuendor->GravaRegistroA2(emissao, "DINHEIRO", 3, total, true);
    const int produto = FIDProduto;
    // Cleared before the remaining steps, so a later confirmation cannot use the same picked
    // product again.
    FIDProduto = 0;
    // A new note of fuel is the nozzle's dispensing, once.
    if (incluindo && produto > 0 && DmProdutos->Dados_Produto(produto) &&
        rtl::Trim(DmProdutos->CdsProdutos.FieldByName("COMBUSTIVEL").AsString()) == "S") {
        DmPosto->Dados_Abastecimentos(0, 0);
        const std::string bico = DmQuendor->RetornaBicoProduto(produto);
        // The closing meter reading is the nozzle's last one plus the quantity sold: 1000 and 20
        // give 1020.
        const double encerrante = DmQuendor->PAFECF->RetornaUltimoEncerranteBico(bico) + quantidade;
        // A product without a nozzle skips the registration and goes straight to the warning. The
        // note and its cash stay stored in either case.
        if (bico.empty() ||
            !DmPosto->RegistraAbastecimentos(bico, rtl::FormatDateTime("dd/mm/yyyy", DataAtual()),
                                             rtl::FormatDateTime("hh:nn:ss", rtl::Now()), encerrante, quantidade,
                                             valor, total, false, true, nota))
            Aviso("O abastecimento da nota " + nota + " não foi registrado. Verifique!");
    }
    PreencheGrade();
    Carrega();
    Habilita();
}
