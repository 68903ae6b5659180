/*
 * Builds the common lookup window and ties its parts together. Each button triggers an action, and
 * each action calls a virtual method that a descendant overrides. Data flows from QryConsulta
 * through DspConsulta into CdsConsulta, and from there through DataConsulta and FModelo into the
 * grid. The chain is linked when the window shows, the data set is closed on show and on close,
 * and a descendant that reopens it must call AtualizaGrid for the grid to follow.
 */
#include "pos/uFrmConsPadrao.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/uLibrary.h"
#include "platform/db/ui/DataSource.h"
#include "platform/ui/DataAware.h"

namespace {

// Qt objects below are owned by their parent window.
QAction* Acao(QWidget* form, const char* nome, const char* texto) {
    auto* a = new QAction(QString::fromUtf8(texto), form);
    a->setObjectName(nome);
    // An action's shortcut works only once the action is added to a widget, so it is added to the
    // form as well as owned by it.
    form->addAction(a);
    return a;
}

QPushButton* Botao(QWidget* pai, const char* nome, QAction* acao) {
    // The caption is copied once, here; changing the action's text later does not change the
    // button.
    auto* b = new QPushButton(acao->text(), pai);
    b->setObjectName(nome);
    QObject::connect(b, &QPushButton::clicked, acao, &QAction::trigger);
    return b;
}

}  // namespace

// The actions are made in the initializer list because the body passes them to Botao, which reads
// their text.
TFrmConsPadrao::TFrmConsPadrao(QWidget* parent)
    : TFrmPadrao(parent),
      ActLocalizar(Acao(this, "ActLocalizar", "&Localizar")),
      ActNovo(Acao(this, "ActNovo", "&Novo")),
      ActAlterar(Acao(this, "ActAlterar", "&Alterar")),
      ActExcluir(Acao(this, "ActExcluir", "&Excluir")),
      ActImprimir(Acao(this, "ActImprimir", "&Imprimir")),
      ActFechar(Acao(this, "ActFechar", "&Fechar")) {
    SetCaption("Consulta");
    SetClientWidth(760);
    SetClientHeight(480);

    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    raiz->addLayout(barra);
    auto* rotulo = new QLabel(QString::fromUtf8("&Pesquisar por:"), this);
    barra->addWidget(rotulo);
    CbxTipoPesq = new QComboBox(this);
    // The "&P" of the label then moves the focus to the combo box with Alt+P.
    rotulo->setBuddy(CbxTipoPesq);
    CbxTipoPesq->setObjectName("CbxTipoPesq");
    CbxTipoPesq->addItems({QString::fromUtf8("Código"), QString::fromUtf8("Descrição")});
    // Starts on the second kind, "Descrição".
    CbxTipoPesq->setCurrentIndex(1);
    barra->addWidget(CbxTipoPesq);
    EdtLocalizar = new QLineEdit(this);
    EdtLocalizar->setObjectName("EdtLocalizar");
    barra->addWidget(EdtLocalizar, 1);
    SbLocalizar = Botao(this, "SbLocalizar", ActLocalizar);
    barra->addWidget(SbLocalizar);

    GridDados = new QTableView(this);
    GridDados->setObjectName("GridDados");
    GridDados->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDados->setSelectionMode(QAbstractItemView::SingleSelection);
    GridDados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDados->horizontalHeader()->setSectionsClickable(true);
    // Tab leaves the grid for the buttons below it, as in the rest of the window.
    GridDados->setTabKeyNavigation(false);
    // Sends the grid's events through eventFilter, where descendants can also catch its keys.
    GridDados->installEventFilter(this);
    raiz->addWidget(GridDados, 1);

    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    SbNovo = Botao(this, "SbNovo", ActNovo);
    SbAlterar = Botao(this, "SbAlterar", ActAlterar);
    SbExcluir = Botao(this, "SbExcluir", ActExcluir);
    SbImprimir = Botao(this, "SbImprimir", ActImprimir);
    botoes->addWidget(SbNovo);
    botoes->addWidget(SbAlterar);
    botoes->addWidget(SbExcluir);
    botoes->addWidget(SbImprimir);
    botoes->addStretch(1);
    BitBtn1 = Botao(this, "BitBtn1", ActFechar);
    botoes->addWidget(BitBtn1);

    // The lambdas make virtual calls when triggered, not now, so the descendant's version runs
    // although this constructor belongs to the base.
    QObject::connect(ActLocalizar, &QAction::triggered, this, [this] { ActLocalizarExecute(); });
    QObject::connect(ActNovo, &QAction::triggered, this, [this] { ActNovoExecute(); });
    QObject::connect(ActAlterar, &QAction::triggered, this, [this] { ActAlterarExecute(); });
    QObject::connect(ActExcluir, &QAction::triggered, this, [this] { ActExcluirExecute(); });
    QObject::connect(ActImprimir, &QAction::triggered, this, [this] { ActImprimirExecute(); });
    QObject::connect(ActFechar, &QAction::triggered, this, [this] { ActFecharExecute(); });
    // Esc closes the lookup, as Fechar does.
    ActFechar->setShortcut(QKeySequence(Qt::Key_Escape));
    ActFechar->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(GridDados->horizontalHeader(), &QHeaderView::sectionClicked, this,
                     [this](int c) { GridDadosTitleClick(c); });

    DspConsulta.Name = "DspConsulta";
    // Updates find their row by the key fields alone, without comparing the old values of the
    // others.
    DspConsulta.UpdateMode = db::TUpdateMode::upWhereKeyOnly;
    DataConsulta = std::make_unique<db::TDataSource>(CdsConsulta);
    FModelo = std::make_unique<ui::TDataGridModel>(*DataConsulta);
    GridDados->setModel(FModelo.get());

    OnShow = [this](QObject* Sender) { FormShow(Sender); };
    OnClose = [this](QObject* Sender) { FormClose(Sender); };
}

TFrmConsPadrao::~TFrmConsPadrao() {
    // The members, FModelo among them, are destroyed before the QWidget base deletes the grid.
    // Detaching first keeps the grid from holding a dead model.
    GridDados->setModel(nullptr);
}

void TFrmConsPadrao::FormShow(QObject*) {
    // ConexaoGlobal is read at each show, so the window takes the connection that is current then,
    // not the one at construction.
    QryConsulta.SQLConnection = ConexaoGlobal;
    DspConsulta.DataSet = &QryConsulta;
    CdsConsulta.Provider = &DspConsulta;
    // Reopening the window starts with an empty list, not with the last search.
    CdsConsulta.Close();
    AtualizaGrid();
    EdtLocalizar->setFocus();
}

void TFrmConsPadrao::FormClose(QObject*) {
    CdsConsulta.Close();
    AtualizaGrid();
}

void TFrmConsPadrao::AtualizaGrid() { FModelo->Refresh(); }

void TFrmConsPadrao::GridDadosTitleClick(int Column) { OrdenaGridTitulo(CdsConsulta, GridDados, Column); }

void TFrmConsPadrao::GridDadosEnter() { FGridTag = 1; }
void TFrmConsPadrao::GridDadosExit() { FGridTag = 0; }

void TFrmConsPadrao::ActFecharExecute() { Close(); }

bool TFrmConsPadrao::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridDados) {
        if (event->type() == QEvent::FocusIn) GridDadosEnter();
        if (event->type() == QEvent::FocusOut) GridDadosExit();
    }
    // The focus events are only noted, never consumed, so the grid still gets them.
    return TFrmPadrao::eventFilter(watched, event);
}
