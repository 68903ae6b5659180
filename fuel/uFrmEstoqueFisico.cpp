/*
 * Lists the tanks of DmPosto->CdsTanques in a read-only grid and takes one quantity at a time
 * through an input box. The dataset belongs to the shared data module, so the grid, the data
 * source and the closing check all look at the same rows. Showing the form and storing a quantity
 * both run Reabre, which loads the rows again and lays the columns out anew. The Fechar button and
 * Esc go through Close, and the close query asks PodeFechar.
 */
#include "fuel/uFrmEstoqueFisico.h"

#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "platform/db/ui/DataSource.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"

TFrmEstoqueFisico::TFrmEstoqueFisico(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Estoque Fisico");
    SetClientWidth(640);
    SetClientHeight(360);
    auto* raiz = new QVBoxLayout(this);
    GridTanques = new QTableView(this);
    GridTanques->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridTanques->setSelectionMode(QAbstractItemView::SingleSelection);
    GridTanques->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridTanques->horizontalHeader()->setStretchLastSection(false);
    GridTanques->setWordWrap(false);
    GridTanques->verticalHeader()->setVisible(false);
    GridTanques->installEventFilter(this);
    raiz->addWidget(GridTanques, 1);
    auto* rodape = new QHBoxLayout;
    rodape->addWidget(new QLabel(QString::fromUtf8("Enter - informar o estoque do tanque    Esc - fechar"), this), 1);
    auto* fechar = new QPushButton("Fechar", this);
    // Enter belongs to the grid, where it asks for a stock, so this button must not become the
    // default one that Enter presses.
    fechar->setAutoDefault(false);
    rodape->addWidget(fechar);
    raiz->addLayout(rodape);
    QObject::connect(fechar, &QPushButton::clicked, this, [this] { Close(); });
    FFonte = std::make_unique<db::TDataSource>(DmPosto->CdsTanques);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    OnShow = [this](QObject*) {
        Reabre();
        GridTanques->setFocus();
    };
    OnCloseQuery = [this](QObject*, bool& pode) { pode = PodeFechar(); };
}

// Members are destroyed before the base class deletes the child widgets, so FModelo goes while
// GridTanques still exists; the view is detached from it first.
TFrmEstoqueFisico::~TFrmEstoqueFisico() { GridTanques->setModel(nullptr); }

void TFrmEstoqueFisico::Reabre() {
    DmPosto->Dados_Tanque();
    db::TClientDataSet& ds = DmPosto->CdsTanques;
    const std::pair<const char*, const char*> colunas[] = {
        {"TANQUE_NUMERO", "Tanque Nº"}, {"ID_PRODUTO", "Cód.Prod"}, {"DESCRICAO", "Descrição"}, {"EST_FISICO", "Est. Fisico"}};
    GridTanques->setModel(FModelo.get());
    // All columns are hidden first, so a field added to the query stays out of view until it is
    // listed in colunas.
    for (int i = 0; i < ds.FieldCount(); ++i) GridTanques->setColumnHidden(i, true);
    int visual = 0;
    // A listed field that the dataset lacks is skipped, and visual moves on only for those found,
    // so no gap is left in the order.
    for (const auto& [campo, titulo] : colunas)
        if (db::TField* f = ds.FindField(campo)) {
            f->DisplayLabel = titulo;
            GridTanques->setColumnHidden(f->Index(), false);
            // moveSection takes visual positions, while f->Index() is the logical one. Asking for
            // the current visual index each time keeps this right after the earlier moves and on
            // later calls, when the columns are already in order.
            GridTanques->horizontalHeader()->moveSection(GridTanques->horizontalHeader()->visualIndex(f->Index()),
                                                         visual++);
        }
    FModelo->Refresh();
    for (int i = 0; i < ds.FieldCount(); ++i)
        GridTanques->horizontalHeader()->setSectionResizeMode(
            i, ds.Fields(i).FieldName() == "DESCRICAO" ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    if (!ds.IsEmpty()) GridTanques->selectRow(0);
}

void TFrmEstoqueFisico::InformaEstoque() {
    db::TClientDataSet& ds = DmPosto->CdsTanques;
    if (!ds.Active() || ds.IsEmpty()) return;
    if (GridTanques->currentIndex().isValid()) FFonte->MoveTo(GridTanques->currentIndex().row());
    // Read before the input box opens, so the quantity is stored for the tank chosen at that
    // moment.
    const int id = ds.FieldByName("ID").AsInteger();
    std::string texto = "0";
    if (!ui::InputQuery("Estoque Fsico", "Quantidade", texto)) return;
    double valor = 0;
    // Text that is not a number, and below a negative one, ends here with nothing stored; zero
    // passes both checks.
    if (!rtl::TryStrToFloat(rtl::Trim(texto), valor)) {
        ui::ShowMessage("\"" + rtl::Trim(texto) + "\" não é uma quantidade válida!");
        return;
    }
    if (valor < 0) {
        ui::MessageDlg("O Estoque não pode ser negativo!", ui::TMsgDlgType::mtWarning, ui::mbOK);
        return;
    }
    // Taken before Reabre, which puts the selection back on the first row.
    const int linha = GridTanques->currentIndex().isValid() ? GridTanques->currentIndex().row() : 0;
    DmPosto->GravaEstoqueFisico(id, valor);
    Reabre();
    // The grid stays on the tank just typed.
    if (linha < static_cast<int>(ds.RecordCount())) GridTanques->selectRow(linha);
}

bool TFrmEstoqueFisico::PodeFechar() {
    db::TClientDataSet& ds = DmPosto->CdsTanques;
    // An edit or insert still open goes through GravaDataSet before the tanks are checked.
    if (ds.Active() && (ds.State() == db::TDataSetState::dsEdit || ds.State() == db::TDataSetState::dsInsert))
        GravaDataSet(ds);
    std::string tanques;
    if (DmPosto->VerificaInformacaoEstFisico(tanques)) {
        ui::MessageDlg("O(s) tanque(s) " + tanques + " estão sem informação." + "\r\n" +
                           "É obrigatorio o preenchimento do estoque de todos os tanques.",
                       ui::TMsgDlgType::mtWarning, ui::mbOK);
        GridTanques->setFocus();
        return false;
    }
    // Reached once no tank lacks its stock. It runs at every close that passes, so showing and
    // closing the window again repeats the comparison.
    DmPosto->ConfrontaEstoqueFisico();
    return true;
}

bool TFrmEstoqueFisico::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridTanques && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            InformaEstoque();
            // The key is consumed, so neither the grid nor the base form acts on it as well.
            return true;
        }
        if (k == Qt::Key_Escape) {
            Close();  // refused, with its message, while a tank has no stock
            return true;
        }
    }
    return TFrmPadrao::eventFilter(watched, event);
}
