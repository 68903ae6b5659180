/*
 * Three search windows that leave their result where the caller reads it after they close.
 * TFrmBuscaEnd asks the web services, copies the replies into a plain table and puts the chosen
 * row in its string members. TFrmSelEndereco shows rows the caller has already loaded in
 * DmClientes and answers with sOK and the data set's current record. TFrmMunicipio queries the
 * municipality table by state and part of the name and returns a joined code. In each, an event
 * filter on the grid turns Enter into the choice.
 */
#include "pos/uFrmBuscaEnd.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/uDMClientes.h"
#include "core/uLibrary.h"
#include "platform/db/ui/DataSource.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"
#include "pos/uJanela.h"
#include "pos/uCEPWS.h"

using janela::Q;
using janela::S;
using janela::GradeSomenteLeitura;

namespace {


// The shortcut belongs to the action and the button only triggers it, so key and click both run f.
// Form owns the action and the button.
QPushButton* BotaoAcao(QWidget* form, const char* texto, int tecla, const std::function<void()>& f) {
    auto* a = new QAction(QString::fromUtf8(texto), form);
    a->setShortcut(QKeySequence(tecla));
    a->setShortcutContext(Qt::WindowShortcut);
    form->addAction(a);
    QObject::connect(a, &QAction::triggered, form, f);
    auto* b = new QPushButton(a->text(), form);
    QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
    return b;
}

void Mostra(const std::string& texto, ui::TMsgDlgType tipo = ui::TMsgDlgType::mtWarning) {
    ui::MessageDlg(texto, tipo, ui::mbOK);
}


}  // namespace

// ============================================================== web address search

TFrmBuscaEnd::TFrmBuscaEnd(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Pesquisa de Endereço");
    SetClientWidth(760);
    SetClientHeight(420);
    auto* raiz = new QVBoxLayout(this);
    auto* linha = new QHBoxLayout;
    raiz->addLayout(linha);
    CbxOpcao = new QComboBox(this);
    CbxOpcao->addItems({"0 - Por Cep", "1 - Por Logradouro"});
    linha->addWidget(CbxOpcao);
    LbPesquisa = new QLabel("CEP", this);
    linha->addWidget(LbPesquisa);
    EdtPesquisa = new QLineEdit(this);
    LbPesquisa->setBuddy(EdtPesquisa);
    linha->addWidget(EdtPesquisa, 1);
    linha->addWidget(new QLabel("UF", this));
    EdtUF = new QLineEdit(this);
    EdtUF->setMaxLength(2);
    EdtUF->setFixedWidth(40);
    linha->addWidget(EdtUF);
    linha->addWidget(new QLabel("Registros", this));
    EdtQtdReg = new QLineEdit("10", this);
    EdtQtdReg->setFixedWidth(50);
    linha->addWidget(EdtQtdReg);

    GridEnderecos = new QTableWidget(0, 5, this);
    GridEnderecos->setHorizontalHeaderLabels({"CEP", QString::fromUtf8("Endereço"), "Cidade", "Bairro", "UF"});
    GridEnderecos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridEnderecos->setSelectionMode(QAbstractItemView::SingleSelection);
    GridEnderecos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridEnderecos->horizontalHeader()->setStretchLastSection(true);
    GridEnderecos->setColumnWidth(1, 300);
    GridEnderecos->installEventFilter(this);
    raiz->addWidget(GridEnderecos, 1);

    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    botoes->addStretch(1);
    botoes->addWidget(BotaoAcao(this, "F2 - Pesquisar", Qt::Key_F2, [this] { ActPesquisarExecute(); }));
    botoes->addWidget(BotaoAcao(this, "F10 - Encerrar", Qt::Key_F10, [this] { ActEncerrarExecute(); }));

    QObject::connect(CbxOpcao, qOverload<int>(&QComboBox::currentIndexChanged), this,
                     [this](int i) { LbPesquisa->setText(i == 0 ? "CEP" : "Logradouro"); });
    QObject::connect(EdtPesquisa, &QLineEdit::editingFinished, this, [this] {
        // Leaving the edit searches a postal code typed since the last search.
        const std::string busca = "0" + rtl::Trim(S(EdtPesquisa->text()));
        // The search key is the option's index followed by the text: option 0 with "01310" gives
        // "001310". A size of 1 means that only the option digit is there, so an empty edit
        // searches nothing.
        if (CbxOpcao->currentIndex() == 0 && busca.size() > 1 && busca != FUltimaBusca) ActPesquisarExecute();
    });
    QObject::connect(GridEnderecos, &QTableWidget::cellDoubleClicked, this, [this] { EscolheLinha(); });
    OnShow = [this](QObject*) { EdtPesquisa->setFocus(); };
}

TFrmBuscaEnd::~TFrmBuscaEnd() = default;

int TFrmBuscaEnd::Linhas() const { return GridEnderecos->rowCount(); }

// Cells are cut to 10, 50, 30, 30 and 2 bytes. The city comes before the district, and
// EscolheLinha reads the columns back in this same order.
void TFrmBuscaEnd::AdicionaLinha(const std::string& cep, const std::string& endereco, const std::string& cidade,
                                 const std::string& bairro, const std::string& uf) {
    const int r = GridEnderecos->rowCount();
    GridEnderecos->insertRow(r);
    const std::string valores[] = {cep.substr(0, 10), endereco.substr(0, 50), cidade.substr(0, 30),
                                   bairro.substr(0, 30), uf.substr(0, 2)};
    for (int c = 0; c < 5; ++c) GridEnderecos->setItem(r, c, new QTableWidgetItem(Q(valores[c])));
}

void TFrmBuscaEnd::ActPesquisarExecute() {
    // The old rows go first, so a search that fails or finds nothing leaves an empty grid rather
    // than an earlier answer.
    GridEnderecos->setRowCount(0);
    const std::string texto = rtl::Trim(S(EdtPesquisa->text()));
    const std::string uf = rtl::Trim(S(EdtUF->text()));
    // Remembered before the call, because a message box or the move to the grid takes the focus
    // from the edit and fires editingFinished again. With the key already stored, that signal does
    // not repeat the search, even after an error.
    FUltimaBusca = std::to_string(CbxOpcao->currentIndex()) + texto;
    try {
        if (CbxOpcao->currentIndex() == 1) {
            // The street search is not sent without a state; the postal code search ignores this
            // edit.
            if (uf.empty()) {
                Mostra("É necessário informar a UF!!!");
                EdtUF->setFocus();
                return;
            }
            // The number of records goes to the service as the trimmed text of the edit, with no
            // check here.
            const std::string resposta = GetICEP().LogradourosPorNome(texto, uf, rtl::Trim(S(EdtQtdReg->text())));
            if (rtl::Trim(resposta).empty()) {
                Mostra("Não foram encontrado dados com as informações passadas!!!");
                return;
            }
            // The reply lists district before city, while AdicionaLinha takes city before
            // district.
            for (const TEnderecoCEP& e : LeLogradouros(resposta)) AdicionaLinha(e.CEP, e.Endereco, e.Cidade, e.Bairro, e.UF);
        } else {
            std::string endereco, bairro, cidade, ufr;
            GetcepwsdlPortType().ConsultarCEP(sUsuario, sSenha, texto, endereco, bairro, cidade, ufr);
            // An empty street means the code is unknown: no row is added and no message appears.
            // The postal code shown is the one typed, as the service returns only the other parts.
            if (!rtl::Trim(endereco).empty()) AdicionaLinha(texto, endereco, cidade, bairro, ufr);
        }
    } catch (const std::exception& e) {
        // The service's fault or the transport error, as the platform words it.
        Mostra(e.what(), ui::TMsgDlgType::mtError);
        return;
    }
    // With the focus on the grid and the first row selected, Enter takes the first address at
    // once.
    GridEnderecos->setFocus();
    if (Linhas() > 0) GridEnderecos->selectRow(0);
}

void TFrmBuscaEnd::EscolheLinha() {
    // With no current row the first one is taken; with an empty grid r is -1 and the window stays
    // open.
    const int r = GridEnderecos->currentRow() >= 0 ? GridEnderecos->currentRow() : (Linhas() > 0 ? 0 : -1);
    if (r < 0) return;
    // A cell without an item reads as empty text.
    const auto cel = [&](int c) { return GridEnderecos->item(r, c) ? S(GridEnderecos->item(r, c)->text()) : ""; };
    sCEP = cel(0);
    sEndereco = cel(1);
    sCidade = cel(2);
    sBairro = cel(3);
    sUF = cel(4);
    Close();
}

bool TFrmBuscaEnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridEnderecos && janela::Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        EscolheLinha();
        // Returning true consumes the key, so the grid does not handle it as well.
        return true;
    }
    return TFrmPadrao::eventFilter(watched, event);
}

// ============================================================== local addresses of a postal code

TFrmSelEndereco::TFrmSelEndereco(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Endereços");
    SetClientWidth(620);
    SetClientHeight(300);
    auto* raiz = new QVBoxLayout(this);
    GridEndereco = GradeSomenteLeitura(this);
    GridEndereco->installEventFilter(this);
    raiz->addWidget(GridEndereco);
    raiz->addWidget(new QLabel(QString::fromUtf8("Enter - escolher o endereço    Esc - digitar"), this));
    // The model works on the source and the source on the caller's data set, so they are created
    // in that order.
    FFonte = std::make_unique<db::TDataSource>(DmClientes->CdsEndereco);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    GridEndereco->setModel(FModelo.get());
    OnShow = [this](QObject*) {
        // Reset at each showing, so an earlier confirmation cannot count for this one.
        sOK = false;
        FModelo->Refresh();
        GridEndereco->setFocus();
        GridEndereco->selectRow(0);
    };
}

// The grid is a child widget and outlives the members, which are destroyed before the base class
// deletes its children. Detaching the model first keeps the grid from using it while it goes away.
TFrmSelEndereco::~TFrmSelEndereco() { GridEndereco->setModel(nullptr); }

bool TFrmSelEndereco::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridEndereco && event->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        // These keys only move the selection, so they pass on and the window stays open.
        if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown)
            return TFrmPadrao::eventFilter(watched, event);
        // The data set follows the grid's row before closing, since the caller reads the address
        // from the current record of CdsEndereco. This happens for a rejecting key too; sOK alone
        // tells whether the row was chosen.
        if (GridEndereco->currentIndex().isValid()) FFonte->MoveTo(GridEndereco->currentIndex().row());
        sOK = k == Qt::Key_Return || k == Qt::Key_Enter;
        Close();
        return true;
    }
    return TFrmPadrao::eventFilter(watched, event);
}

// ============================================================== municipality search

TFrmMunicipio::TFrmMunicipio(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Localizar Código do Município");
    SetClientWidth(560);
    SetClientHeight(360);
    auto* raiz = new QVBoxLayout(this);
    auto* linha = new QHBoxLayout;
    raiz->addLayout(linha);
    linha->addWidget(new QLabel("UF", this));
    CbxUF = new QComboBox(this);
    for (const char* uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                           "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"})
        CbxUF->addItem(uf);
    CbxUF->setCurrentText("SP");
    linha->addWidget(CbxUF);
    linha->addWidget(new QLabel("Cidade", this));
    EdtCidade = new QLineEdit(this);
    linha->addWidget(EdtCidade, 1);
    GridMunicipios = GradeSomenteLeitura(this);
    GridMunicipios->installEventFilter(this);
    raiz->addWidget(GridMunicipios, 1);
    // This base query has no filter; Localizar reopens the set with the state and name conditions
    // added.
    LigaCadeia(QryMunicipio, DspMunicipio, CdsMunicipio, "COD_MUN_IBGE", {"select * from cod_mun_ibge c"});
    FFonte = std::make_unique<db::TDataSource>(CdsMunicipio);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    GridMunicipios->setModel(FModelo.get());
    // Enter in the edit or leaving it runs the search; there is no search button.
    QObject::connect(EdtCidade, &QLineEdit::editingFinished, this, [this] { Localizar(); });
    QObject::connect(GridMunicipios, &QTableView::doubleClicked, this, [this] { EscolheLinha(); });
    OnShow = [this](QObject*) { EdtCidade->setFocus(); };
}

// As in TFrmSelEndereco, the grid must let go of the model before the members are destroyed.
TFrmMunicipio::~TFrmMunicipio() { GridMunicipios->setModel(nullptr); }

// Matches the name anywhere and regardless of case: "campinas" is sent as "%CAMPINAS%". An empty
// edit gives "%%", which lists the state's municipalities whatever their name.
void TFrmMunicipio::Localizar() {
    // The state and the name go as parameters, never into the text of the query.
    ReabreDataSet(CdsMunicipio,
                  {"select * from cod_mun_ibge c", "where upper(c.uf_sigla) = :pUF",
                   "and upper(c.municipio) like :pNome"},
                  [&](db::TSQLQuery& q) {
                      q.ParamByName("pUF").SetAsString(rtl::UpperCase(S(CbxUF->currentText())));
                      q.ParamByName("pNome").SetAsString("%" + rtl::AnsiUpperCase(rtl::Trim(S(EdtCidade->text()))) + "%");
                  });
    // The model is refreshed before a row is selected, so the selection falls on the new rows.
    FModelo->Refresh();
    GridMunicipios->setFocus();
    if (!CdsMunicipio.IsEmpty()) GridMunicipios->selectRow(0);
}

void TFrmMunicipio::EscolheLinha() {
    // Before the first search, or after one without matches, there is nothing to choose and the
    // window stays open.
    if (!CdsMunicipio.Active() || CdsMunicipio.IsEmpty()) return;
    // Selecting in the grid need not move the data set, so it is placed on that row before the
    // fields are read.
    if (GridMunicipios->currentIndex().isValid()) FFonte->MoveTo(GridMunicipios->currentIndex().row());
    // The result joins the state's code and the municipality's, as text so that leading zeros
    // survive: "35" and "09502" give "3509502".
    sCodCidade = rtl::Trim(CdsMunicipio.FieldByName("COD_UF").AsString()) +
                 rtl::Trim(CdsMunicipio.FieldByName("COD_MUNICIPIO").AsString());
    Close();
}

bool TFrmMunicipio::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridMunicipios && janela::Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        EscolheLinha();
        return true;
    }
    if (janela::Tecla(event, {Qt::Key_Escape})) {
        // An empty code tells the caller that nothing was chosen, even if an earlier search in
        // this window had set one.
        sCodCidade.clear();
        Close();
        return true;
    }
    return TFrmPadrao::eventFilter(watched, event);
}
