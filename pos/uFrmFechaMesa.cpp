/*
 * Shows the open tables above the items of the current one, both grids fed by the shared data sets
 * of DmQuendor through a data source and a model. Selecting a row moves the data set to that
 * record, and the commands then work on the current record. A model reset brings back column
 * layout and selection. Conferring a table leaves the window open, while closing one stores the
 * order's id in sIDPedido and ends the modal loop, after which Executa returns it.
 */
#include "pos/uFrmFechaMesa.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/ui/DataSource.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/DataAware.h"
#include "pos/uFrmPrincipalECF.h"
#include "pos/uJanela.h"

using janela::Aviso;

namespace {

using TColunas = std::vector<std::pair<const char*, const char*>>;

// Pairs of field name and caption. Their order is the order of the columns on the screen, and a
// field not listed here is hidden.
const TColunas kColunasMesas = {{"NUMERO_MESA", "Número da Mesa"}, {"DATA", "Data Abertura"},
                                {"HORA", "Hora Abertura"},          {"VALOR", "Valor Total"},
                                {"CER_CONFERENCIA", "CER"},         {"STATUS", "Status"}};
const TColunas kColunasItens = {{"ID_PRODUTO", "Código"},   {"DESCRICAO", "Descrição"},
                                {"QUANT", "Quant."},        {"PRECO_UNIT", "Preço Unit."},
                                {"PRECO_TOTAL", "Total"},   {"CANCELADO", "Cancelado"},
                                {"TRANSFERIDA", "Transferência"}};

// Only the captioned fields, in the order of their captions.
void ArrumaGrade(QTableView* grade, db::TDataSet& ds, const TColunas& colunas) {
    // A closed set has no fields to lay out; the layout is done at a later model reset.
    if (!ds.Active()) return;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        db::TField& f = ds.Fields(i);
        bool mostra = false;
        for (const auto& [campo, titulo] : colunas)
            if (rtl::SameText(f.FieldName(), campo)) {
                f.DisplayLabel = titulo;
                mostra = true;
            }
        grade->setColumnHidden(i, !mostra);
    }
    QHeaderView* h = grade->horizontalHeader();
    // Works from left to right by visual position, since a field's index in the set stays the same
    // while its column moves. With the fields ID, VALOR, NUMERO_MESA, the last is moved from
    // position 2 to 0 and the others shift right.
    for (size_t c = 0; c < colunas.size(); ++c)
        if (const db::TField* f = ds.FindField(colunas[c].first))
            h->moveSection(h->visualIndex(f->Index()), static_cast<int>(c));
    grade->resizeColumnsToContents();
}

}  // namespace

TFrmFechaMesa::TFrmFechaMesa(QWidget* parent) : TFrmPadrao(parent) {
    setObjectName("FrmFechaMesa");
    SetCaption("Fechamento de Mesas");
    SetClientWidth(800);
    SetClientHeight(560);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel("Mesas abertas", this));
    GridMesas = janela::GradeSomenteLeitura(this);
    GridMesas->setObjectName("GridMesas");
    raiz->addWidget(GridMesas, 3);
    raiz->addWidget(new QLabel("Itens da mesa", this));
    GridItens = janela::GradeSomenteLeitura(this);
    GridItens->setObjectName("GridItens");
    // The items are just for reading, so the keyboard stays with the list of tables.
    GridItens->setFocusPolicy(Qt::NoFocus);
    raiz->addWidget(GridItens, 2);

    // Makes an action with its shortcut and adds it to the window, so that the key works even
    // without a button. ActMenuFiscal relies on this, as it is not in the button bar.
    auto acao = [&](const char* nome, const char* texto, const QKeySequence& tecla, std::function<void()> f) {
        auto* a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(nome);
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        QObject::connect(a, &QAction::triggered, this, std::move(f));
        return a;
    };
    ActConferir = acao("ActConferir", "F2 - Conferir Mesa", QKeySequence(Qt::Key_F2), [this] { ActConferirExecute(); });
    ActFechar = acao("ActFechar", "F4 - Fechar Mesa", QKeySequence(Qt::Key_F4), [this] { ActFecharExecute(); });
    ActEncerrar = acao("ActEncerrar", "F10 - Encerrar", QKeySequence(Qt::Key_F10), [this] {
        SetModalResult(ui::mrCancel);
    });
    ActMenuFiscal = acao("ActMenuFiscal", "Menu Fiscal", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M),
                         [] { ActMenuFiscalDialogoExecute(); });
    raiz->addLayout(janela::BarraBotoes(this, {ActConferir, ActFechar, ActEncerrar}));
    // A click on a button must not take the focus away from the grid, where the row is chosen.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setFocusPolicy(Qt::NoFocus);

    // The model refers to its data source, so the source is created first.
    FFonteMesas = std::make_unique<db::TDataSource>(DmQuendor->CdsMesasAbertas);
    FModeloMesas = std::make_unique<ui::TDataGridModel>(*FFonteMesas);
    GridMesas->setModel(FModeloMesas.get());
    FFonteItens = std::make_unique<db::TDataSource>(DmQuendor->CdsMesasItens);
    FModeloItens = std::make_unique<ui::TDataGridModel>(*FFonteItens);
    GridItens->setModel(FModeloItens.get());
    // A reopened or reordered set resets its grid: its columns are laid out again.
    QObject::connect(FModeloMesas.get(), &QAbstractItemModel::modelReset, this, [this] { ArrumaMesas(); });
    QObject::connect(FModeloItens.get(), &QAbstractItemModel::modelReset, this, [this] { ArrumaItens(); });
    // Connected after setModel, because setting a model gives the view a new selection model and a
    // connection to the former one would be of no use. The comparison skips the move when the
    // record is already current, as when ArrumaMesas selects its row.
    QObject::connect(GridMesas->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [this](const QModelIndex& atual) {
                         if (atual.isValid() && atual.row() != FFonteMesas->CurrentRecord())
                             FFonteMesas->MoveTo(atual.row());
                     });
    GridMesas->horizontalHeader()->setSectionsClickable(true);
    QObject::connect(GridMesas->horizontalHeader(), &QHeaderView::sectionClicked, this,
                     [this](int coluna) { GridMesasTitleClick(coluna); });
    OnShow = [this](QObject*) { FormShow(); };
    sIDPedido = 0;
}

TFrmFechaMesa::~TFrmFechaMesa() {
    // The members are destroyed before the child widgets, which belong to the base class. The
    // grids let go of their models here so that they do not outlive what they point to.
    GridMesas->setModel(nullptr);
    GridItens->setModel(nullptr);
}

// The window lives for this one call. sIDPedido starts at 0 and is set by a successful closing, so
// leaving by F10 returns 0.
int TFrmFechaMesa::Executa() {
    TFrmFechaMesa janela;
    janela.ShowModal();
    return janela.sIDPedido;
}

// A model reset clears the view's selection, so the row of the current record is selected again
// once the columns are laid out.
void TFrmFechaMesa::ArrumaMesas() {
    ArrumaGrade(GridMesas, DmQuendor->CdsMesasAbertas, kColunasMesas);
    const int atual = FFonteMesas->CurrentRecord();
    if (atual >= 0) GridMesas->selectRow(atual);
}

void TFrmFechaMesa::ArrumaItens() { ArrumaGrade(GridItens, DmQuendor->CdsMesasItens, kColunasItens); }

void TFrmFechaMesa::FormShow() {
    // The tables are read at each showing, then both models are refreshed to follow the newly read
    // sets.
    DmQuendor->Dados_MesasAbertas(0);
    FModeloMesas->Refresh();
    FModeloItens->Refresh();
    GridMesas->setFocus();
}

void TFrmFechaMesa::GridMesasTitleClick(int Column) { OrdenaGridTitulo(DmQuendor->CdsMesasAbertas, GridMesas, Column); }

bool TFrmFechaMesa::MesaComItens() {
    db::TClientDataSet& mesas = DmQuendor->CdsMesasAbertas;
    if (!mesas.Active() || mesas.IsEmpty()) return false;
    const QModelIndex i = GridMesas->currentIndex();
    // The grid's row wins over the data set's record when they differ, so that the items tested
    // below and the id used by the callers belong to the table the operator sees selected.
    if (i.isValid() && i.row() != FFonteMesas->CurrentRecord()) FFonteMesas->MoveTo(i.row());
    db::TClientDataSet& itens = DmQuendor->CdsMesasItens;
    return itens.Active() && !itens.IsEmpty();
}

void TFrmFechaMesa::ActConferirExecute() {
    if (!MesaComItens()) {
        Aviso("Não itens para conferencia!!!");
        return;
    }
    db::TClientDataSet& mesa = DmQuendor->CdsMesasAbertas;
    try {
        const int id = mesa.FieldByName("ID").AsInteger();
        // With TipoEmissor other than 0 the NFC-e conference is issued and nothing is written to
        // the table's record. The rest of the method is for the fiscal printer.
        if (TipoEmissor != 0) {
            DmQuendor->EmitirConferenciaMesaNFCe(id);
            return;
        }
        paf::TFuncoesPAF& p = *DmQuendor->PAFECF;
        // The counter is kept from before the printing, because a change in it is what shows that
        // the conference came out. If it was 41 and is still 41 afterwards, the table is not
        // marked.
        const int cerAntes = p.sContaCER;
        DmQuendor->EmitirConferenciaMesa(id);
        // A conference the printer did not take is no conference of the table.
        if (p.sContaCER == cerAntes) {
            Aviso("Erro ao emitir conferencia. Tente novamente!");
            return;
        }
        // The record is found again by id before it is edited, so the numbers go to the conferred
        // table even if the cursor moved meanwhile.
        if (!mesa.Locate("ID", db::TValue{int64_t{id}})) return;
        mesa.Edit();
        mesa.FieldByName("CER_CONFERENCIA").SetAsInteger(p.sContaCER);
        // A number from the printer that is not numeric is stored as 0 instead of raising an
        // error.
        mesa.FieldByName("COO").SetAsInteger(rtl::StrToIntDef(rtl::Trim(paf::DmBrio->BrioECF1->NumCupom()), 0));
        GravaDataSet(mesa);
    } catch (const std::exception&) {
        // An exception may arrive between Edit and the saving. The open edit is dropped so that
        // the shared set goes back to browsing.
        if (mesa.State() == db::TDataSetState::dsEdit) mesa.Cancel();
        Aviso("Erro ao emitir conferencia. Tente novamente!");
    }
}

void TFrmFechaMesa::ActFecharExecute() {
    if (!MesaComItens()) {
        Aviso("Não itens para conferencia!!!");
        return;
    }
    try {
        // The window closes with mrOk after the order was registered. On an exception the id goes
        // back to 0 and the window stays open for another try.
        sIDPedido = DmQuendor->RegistraFechamentoMesa(DmQuendor->CdsMesasAbertas.FieldByName("ID").AsInteger());
    } catch (const std::exception&) {
        sIDPedido = 0;
        Aviso("Erro ao realizar o fechamento. Tente novamente!");
        return;
    }
    SetModalResult(ui::mrOk);
}
