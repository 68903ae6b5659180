/*
 * Fills a grid from a fixed query and turns Enter or Esc into a result left in a public field for
 * the caller. TFrmListaPosto does the shared work: it reopens the query at each show, hides the
 * columns not listed and moves the dataset to the grid's row. The derived classes supply the SQL,
 * the column titles and the two hooks, EscolheLinha and NadaEscolhido. The result is cleared at
 * each show, so a pick from an earlier showing does not survive; 0 stands for no pick.
 */
#include "fuel/uFrmProdPosto.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "platform/db/ui/DataSource.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"

TFrmListaPosto::TFrmListaPosto(const char* titulo, std::vector<std::string> sql,
                               std::vector<std::pair<std::string, std::string>> colunas, QWidget* parent)
    : TFrmPadrao(parent), FSql(std::move(sql)), FColunas(std::move(colunas)) {
    SetCaption(titulo);
    SetClientWidth(640);
    SetClientHeight(340);
    auto* raiz = new QVBoxLayout(this);
    Grid = new QTableView(this);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    Grid->verticalHeader()->setVisible(false);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->installEventFilter(this);
    raiz->addWidget(Grid, 1);
    raiz->addWidget(new QLabel(QString::fromUtf8("Enter - escolher    Esc - sair"), this));
    // Uses FSql because the parameter sql has already been moved from. The list needs at least one
    // line for front(); the whole statement follows in OnShow through ReabreDataSet.
    LigaCadeia(Qry, Dsp, Cds, nullptr, {FSql.front().c_str()});
    FFonte = std::make_unique<db::TDataSource>(Cds);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    OnShow = [this](QObject*) {
        // NadaEscolhido is pure virtual in this class. It can be called from this handler, which
        // runs once the derived object is complete, but not from the constructor body itself.
        NadaEscolhido();
        ReabreDataSet(Cds, FSql);
        // Labels are blanked before the listed ones are set, so a column not in FColunas carries
        // no title.
        for (int i = 0; i < Cds.FieldCount(); ++i) Cds.Fields(i).DisplayLabel.clear();
        for (const auto& [campo, titulo] : FColunas)
            if (db::TField* f = Cds.FindField(campo)) f->DisplayLabel = titulo;
        FModelo->Refresh();
        Grid->setModel(FModelo.get());
        // Visibility and resize modes are set per section, so the header must already have the
        // model with the reopened dataset's fields.
        AjustaColunas();
        Grid->setFocus();
        if (!Cds.IsEmpty()) Grid->selectRow(0);
    };
}

// FModelo is destroyed before the base class deletes Grid, so the view gives up the model first.
TFrmListaPosto::~TFrmListaPosto() { Grid->setModel(nullptr); }

// Only the listed columns, in one line each; the description takes the room left.
void TFrmListaPosto::AjustaColunas() {
    QHeaderView* h = Grid->horizontalHeader();
    // The constructor turned this on; it goes off here because DESCRICAO takes the free width, and
    // the last column would otherwise be stretched too.
    h->setStretchLastSection(false);
    for (int i = 0; i < Cds.FieldCount(); ++i) {
        const std::string campo = Cds.Fields(i).FieldName();
        bool listada = false;
        for (const auto& c : FColunas) listada = listada || c.first == campo;
        Grid->setColumnHidden(i, !listada);
        h->setSectionResizeMode(i, campo == "DESCRICAO" ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    }
}

void TFrmListaPosto::Escolhe() {
    // With no rows there is nothing to pick, so Enter ends exactly like Esc.
    if (!Cds.Active() || Cds.IsEmpty()) {
        NadaEscolhido();
        Close();
        return;
    }
    // EscolheLinha reads its values from Cds, so the cursor must stand on the grid's row first.
    if (Grid->currentIndex().isValid()) FFonte->MoveTo(Grid->currentIndex().row());
    // A refused row leaves the window open, and the operator can pick another or press Esc.
    if (EscolheLinha()) Close();
}

void TFrmListaPosto::Cancela() {
    NadaEscolhido();
    Close();
}

bool TFrmListaPosto::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            Escolhe();
            return true;
        }
        if (k == Qt::Key_Escape) {
            Cancela();
            return true;
        }
    }
    return TFrmPadrao::eventFilter(watched, event);
}

// The inner joins drop a nozzle without a tank and a tank without a product, so each listed row
// has a product to return.
TFrmProdPosto::TFrmProdPosto(QWidget* parent)
    : TFrmListaPosto("Lista de produtos combustivel",
                     {"select b.bico_concentrador, t.id_produto, p.descricao, b.ativo from bicos_abastec b",
                      "inner join tanques_abastec t on t.id = b.id_tanque",
                      "inner join produtos p on p.id = t.id_produto order by b.bico_concentrador"},
                     {{"BICO_CONCENTRADOR", "Num. Bico"}, {"ID_PRODUTO", "Cod.Prod"}, {"DESCRICAO", "Descrição"},
                      {"ATIVO", "Ativo"}},
                     parent) {}

bool TFrmProdPosto::EscolheLinha() {
    const std::string bico = rtl::Trim(Cds.FieldByName("BICO_CONCENTRADOR").AsString());
    // An inactive nozzle passes without the loss lookup, since the condition stops at ATIVO. An
    // active one passes only when Dados_Bicos_Perda returns true for it. Trimming keeps padding
    // from spoiling the comparison: "S " still counts as active.
    if (rtl::Trim(Cds.FieldByName("ATIVO").AsString()) == "S" && !DmPosto->Dados_Bicos_Perda(bico, "S", 0)) {
        ui::MessageDlg("Não pode gerar nota em contigência para produto com bico ativo!", ui::TMsgDlgType::mtWarning,
                       ui::mbOK);
        return false;
    }
    sIDProduto = Cds.FieldByName("ID_PRODUTO").AsInteger();
    return true;
}

// The left joins keep a pending loss in the list even when its nozzle, tank or product is not
// found; those columns are then empty.
TFrmDescontinuidade::TFrmDescontinuidade(QWidget* parent)
    : TFrmListaPosto("Lista de descontinuidades",
                     {"select x.id, x.numbico, t.id_produto, p.descricao, x.data_movto, x.volume from bico_perdas x",
                      "left outer join bicos_abastec b on b.bico_concentrador = x.numbico",
                      "left outer join tanques_abastec t on t.id = b.id_tanque",
                      "left outer join produtos p on p.id = t.id_produto", "where x.pendente = 'S' order by x.id"},
                     {{"NUMBICO", "Num. Bico"}, {"ID_PRODUTO", "Cod.Prod"}, {"DESCRICAO", "Descrição"},
                      {"DATA_MOVTO", "Data"}, {"VOLUME", "Volume"}},
                     parent) {}

bool TFrmDescontinuidade::EscolheLinha() {
    // ID is the key of the bico_perdas row. It is not among the listed columns, so the grid hides
    // it, yet it can still be read from Cds.
    sIDPerda = Cds.FieldByName("ID").AsInteger();
    return true;
}
