/*
 * Lets the user build a list of products by picking active ones from the database and removing
 * entries again. The list lives in a dataset of DmAuxiliar, so the form edits shared data directly
 * and holds no copy of its own. Grid selection moves the dataset's cursor, deletion acts on the
 * record under that cursor, and both edits end by refreshing the grid's model.
 */
#include "fiscal_files/uFrmSelListaEstoque.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/uDmAuxiliar.h"
#include "core/uLibrary.h"
#include "platform/db/ui/DataSource.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"

TFrmSelListaEstoque::TFrmSelListaEstoque(QWidget* parent) : TFrmPadrao(parent) {
    setObjectName("FrmSelListaEstoque");
    SetCaption("Selecione Produtos Lista de Estoque");
    SetClientWidth(520);
    SetClientHeight(360);
    db::TClientDataSet& lista = DmAuxiliar->CdsListaEstoque;
    lista.FieldByName("IDPRODUTO").DisplayLabel = "Código";
    lista.FieldByName("DESCRICAO").DisplayLabel = "Descrição";
    lista.FieldByName("UNIDADE").DisplayLabel = "Unid";
    FFonte = std::make_unique<db::TDataSource>(lista);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);

    auto* raiz = new QVBoxLayout(this);
    Grid = new QTableView(this);
    Grid->setObjectName("Grid");
    Grid->setModel(FModelo.get());
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    raiz->addWidget(Grid);
    auto* botoes = new QHBoxLayout;
    BtnIncluir = new QPushButton("Incluir item", this);
    BtnIncluir->setObjectName("BtnIncluir");
    BtnExcluir = new QPushButton("Excluir Item", this);
    BtnExcluir->setObjectName("BtnExcluir");
    botoes->addWidget(BtnIncluir);
    botoes->addWidget(BtnExcluir);
    botoes->addStretch();
    raiz->addLayout(botoes);
    QObject::connect(BtnIncluir, &QPushButton::clicked, [this] { BtnIncluirClick(); });
    QObject::connect(BtnExcluir, &QPushButton::clicked, [this] { BtnExcluirClick(); });
    // This must follow setModel, because Qt gives the view a new selection model there and a
    // connection made earlier would miss it. The row number serves as the record position; an
    // invalid index, as when nothing is current, leaves the cursor where it was.
    QObject::connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged,
                     [this](const QModelIndex& atual, const QModelIndex&) {
                         if (atual.isValid()) FFonte->MoveTo(atual.row());
                     });
}

TFrmSelListaEstoque::~TFrmSelListaEstoque() = default;

void TFrmSelListaEstoque::BtnIncluirClick() {
    TConsulta c({"select id, descricao, unidade from produtos where ativo = 'T' order by descricao"});
    std::vector<std::vector<std::string>> linhas;
    std::vector<int> ids;
    // Both vectors grow in the same pass, so one index finds a product's numeric id and its
    // displayed texts.
    for (c.q.Open(); !c.q.Eof(); c.q.Next()) {
        ids.push_back(c.F("ID").AsInteger());
        linhas.push_back({c.F("ID").AsString(), c.F("DESCRICAO").AsString(), c.F("UNIDADE").AsString()});
    }
    // Starting at -1 makes an acceptance without a choice fail the range test. With three products
    // only 0 to 2 pass; with none, nothing does.
    int escolhido = -1;
    if (!ui::Dialogs().SelectItem("Consulta de Produtos", "Selecione o produto", {"Código", "Descrição", "Unid"},
                                  linhas, escolhido) ||
        escolhido < 0 || escolhido >= static_cast<int>(linhas.size()))
        return;
    db::TClientDataSet& lista = DmAuxiliar->CdsListaEstoque;
    lista.Append();
    lista.FieldByName("IDPRODUTO").SetAsInteger(ids[static_cast<size_t>(escolhido)]);
    lista.FieldByName("DESCRICAO").SetAsString(linhas[static_cast<size_t>(escolhido)][1]);
    lista.FieldByName("UNIDADE").SetAsString(linhas[static_cast<size_t>(escolhido)][2]);
    lista.Post();
    FModelo->Refresh();
}

void TFrmSelListaEstoque::BtnExcluirClick() {
    db::TClientDataSet& lista = DmAuxiliar->CdsListaEstoque;
    // The empty test comes first, so no confirmation is asked when there is nothing to delete.
    if (lista.IsEmpty() || !MensagemConfirmacao("Confirma a exclusão do item")) return;
    lista.Delete();
    FModelo->Refresh();
}
