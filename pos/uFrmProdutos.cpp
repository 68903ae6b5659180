/*
 * Keeps the product records of the till: finding, entering, changing, cloning and deleting them,
 * along with their tax rates, commission bands, groups, suppliers, components, colours, sizes and
 * stock per company. The windows share the datasets of DmProdutos and DmQuendor, so a grid is only
 * a view of a dataset that another window may reload, and callers reload after a sub-window
 * closes. A caller sets the public fields (product id, pick-only flag) before ShowModal, because
 * the OnShow handlers read them, and reads the choice from public fields afterwards. In the
 * registration form, screen text goes to the current record on confirming, and the base window's
 * confirm step then saves it.
 */
#include "pos/uFrmProdutos.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <fstream>
#include <tuple>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/BrioComponentes.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/ui/DataSource.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrameBotoes.h"
#include "pos/uJanela.h"
#include "platform/validador/BrioValidador.h"
#include "pos/uRelatorioLista.h"

using janela::Q;
using janela::S;
using janela::Aviso;
using janela::EmEdicao;
using janela::BarraBotoes;
using janela::Tecla;
using janela::GradeSomenteLeitura;

namespace {

// The button frame of a registration window that offers neither search nor report.
QWidget* FrameCadastro(TFrmCadPadrao& form) {
    auto* frame = new TFrameBotaoHorizontal(form);
    frame->BtnPesquisar->hide();
    frame->BtnRelatorio->hide();
    return frame;
}

// The digits of a code without its leading zeros.
std::string SemZerosEsquerda(const std::string& s) {
    // With "000123" the first other digit is at 3 and the result is "123"; a code of zeros alone
    // gives an empty string, not "0".
    const size_t p = s.find_first_not_of('0');
    return p == std::string::npos ? std::string() : s.substr(p);
}

}  // namespace

// Returns the unit list of Unid.txt beside the program, one unit per line. A missing file is first
// written with the 15 default units, so later edits to the file change what the product form
// offers. If it can neither be written nor read the list is empty, and callers must cope with
// that.
std::vector<std::string> UnidadesProduto() {
    const std::string arq = rtl::ApplicationPath() + "Unid.txt";
    if (!rtl::FileExists(arq)) {
        // The stream lives only inside this block: its destructor flushes and closes the file
        // before the reader below opens it.
        std::ofstream out(arq);
        for (const char* u : {"UN", "CX", "DZ", "PR", "FD", "PC", "LT", "VD", "M2", "M3", "CM", "MM", "PA", "MT", "GG"})
            out << u << "\r\n";
    }
    std::vector<std::string> r;
    std::ifstream in(arq);
    // getline splits at the line feed, so the carriage return written above would stay at the end
    // of the unit; Trim takes it off. Blank lines are dropped.
    for (std::string l; std::getline(in, l);)
        if (!rtl::Trim(l).empty()) r.push_back(rtl::Trim(l));
    return r;
}

// ============================================================== product lookup

TFrmProdutos::TFrmProdutos(QWidget* parent) : TFrmConsPadrao(parent) {
    SetCaption("Consulta de Produtos");
    CbxTipoPesq->setEditable(true);
    SbClonar = new QPushButton("&Clonar Produto", this);
    // Relies on the base window keeping its button row as the third item of this layout; if that
    // item is not a box layout the button stays outside the row.
    if (auto* barra = qobject_cast<QBoxLayout*>(SbImprimir->parentWidget()->layout()->itemAt(2)->layout()))
        barra->insertWidget(4, SbClonar);
    QObject::connect(SbClonar, &QPushButton::clicked, this, [this] { ActClonarExecute(); });
    auto* lojas = new QPushButton("Es&toque Lojas", this);
    // Inserted at the same position 4 as the clone button, which pushes that one to 5: the stock
    // button ends up before it.
    if (auto* barra = qobject_cast<QBoxLayout*>(SbImprimir->parentWidget()->layout()->itemAt(2)->layout()))
        barra->insertWidget(4, lojas);
    QObject::connect(lojas, &QPushButton::clicked, this, [this] {
        // IdAtual gives 0 with no row to work on, and then no window opens.
        if (const int id = IdAtual(); id > 0) {
            TFrmEstoqueLoja estoque;
            estoque.sIDProduto = id;
            estoque.ShowModal();
        }
    });
    QObject::connect(EdtLocalizar, &QLineEdit::returnPressed, this, [this] { ActLocalizarExecute(); });
    QObject::connect(GridDados, &QTableView::doubleClicked, this, [this] { EscolheLinha(); });
    // Takes the place of the base handler, so FormShow has to be called from here. The clone
    // button is decided at each showing, from the setting as it is then.
    OnShow = [this](QObject* s) {
        FormShow(s);
        SbClonar->setVisible(DmQuendor && DmQuendor->sClonarProdutos == "S");
    };
}

TFrmProdutos::~TFrmProdutos() = default;

// The columns of the printed list by field name; the names must exist in the search of
// ActLocalizarExecute. The vector is static, so the reference handed out stays valid after the
// call.
const std::vector<TColunaLista>& TFrmProdutos::ColunasRelatorio() {
    static const std::vector<TColunaLista> colunas = {
        {"ID", "Código", 0.7, report::TAlinhamento::Direita},
        {"DESCRICAO", "Descrição", 3.2},
        {"UNIDADE", "Un.", 0.5},
        {"QUANTIDADE", "Quantidade", 1.1, report::TAlinhamento::Direita},
        {"CST_INTERNO", "CST", 0.5},
        {"ALIQUOTA_ICMS", "ICMS %", 0.8, report::TAlinhamento::Direita},
        {"PRECO_VENDA", "Preço de Venda", 1.2, report::TAlinhamento::Direita}};
    return colunas;
}

// Prints the rows the last search left in CdsConsulta; it runs no search of its own.
void TFrmProdutos::ActImprimirExecute() {
    VisualizaRelatorioLista("Relatório de Produtos", CdsConsulta, ColunasRelatorio());
}

// Builds the search from the chosen type and the typed text, then dresses the grid. "Código" looks
// for one id and "Descrição" for names that start with the text; another type adds no condition,
// so it lists every active product that passes the fuel rule.
void TFrmProdutos::ActLocalizarExecute() {
    const std::string tipo = S(CbxTipoPesq->currentText());
    const std::string texto = S(EdtLocalizar->text());
    // The same text serves the select and the group by, so a column added here stays valid in
    // both; a column in the select alone would break the grouping.
    const char* const colunas =
        "produtos.id, produtos.ean13, produtos.descricao, produtos.referencia, produtos.unidade, "
        "produtos.cst_interno, produtos.cfop_interno, estoque.quantidade, produtos.preco_venda, produtos.ippt, "
        "produtos.iat, produtos.aliquota_icms, produtos.id_cor, produtos.id_tamanho, produto_cores.nome, "
        "produto_tamanho.metragem";
    // The company condition sits in the join, not in the where: a product without a stock row in
    // this company is still listed, with an empty quantity. In the where clause it would vanish
    // from the list.
    std::vector<std::string> sql = {
        std::string("select ") + colunas, "from produtos",
        "left outer join estoque on (estoque.idproduto = produtos.id and", "estoque.idempresa = :pIDEmpresa)",
        "left outer join grupo on (grupo.id = produtos.grupo)",
        "left outer join produto_cores on (produto_cores.id = produtos.id_cor)",
        "left outer join produto_tamanho on (produto_tamanho.id = produtos.id_tamanho)",
        "where produtos.ativo = 'T'"};
    // Fuels are left out unless the caller allows them. A product whose flag is null does not
    // equal 'N' either and is left out with them.
    if (!sPermitirCombustivel) sql.push_back("and produtos.combustivel = 'N'");
    int id = 0;
    if (tipo == "Código") {
        try {
            // Converted before the query is touched, so a mistyped code leaves the earlier list on
            // screen.
            id = rtl::StrToInt(texto);
        } catch (const std::exception& e) {  // not a number: the conversion error, shown
            ui::MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
            return;
        }
        sql.push_back("and produtos.id = :pID");
    } else if (tipo == "Descrição") {
        sql.push_back("and produtos.descricao like :pLoc");
    }
    sql.push_back(std::string("group by ") + colunas);
    sql.push_back("order by produtos.descricao");
    try {
        // The parameters set here must follow the same type tests as the conditions added above,
        // since a parameter exists only when its condition is in the text. Typing "arroz" under
        // "Descrição" binds "ARROZ%", which matches the start of the name.
        ReabreDataSet(CdsConsulta, sql, [&](db::TSQLQuery& q) {
            q.ParamByName("pIDEmpresa").SetAsInteger(IdEmpresa);
            if (tipo == "Código") q.ParamByName("pID").SetAsInteger(id);
            if (tipo == "Descrição") q.ParamByName("pLoc").SetAsString(rtl::AnsiUpperCase(texto) + "%");
        });
    } catch (const std::exception& e) {
        ui::MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
        return;
    }
    // The price mask comes from the PAF-ECF settings; without them, or with an empty mask, the
    // price field keeps the format it has.
    const std::string mascara = DmQuendor && DmQuendor->PAFECF ? DmQuendor->PAFECF->gMascaraDec : "";
    if (auto* f = CdsConsulta.FindField("PRECO_VENDA"); f && !mascara.empty()) f->DisplayFormat = mascara;
    if (auto* f = CdsConsulta.FindField("QUANTIDADE")) f->DisplayFormat = "###,###,###0.000";
    if (auto* f = CdsConsulta.FindField("ALIQUOTA_ICMS")) f->DisplayFormat = "###,###0.00";
    AtualizaGrid();
    // Field i of the dataset is column i of the grid. The colour and size ids are hidden but must
    // stay in the query, because EscolheLinha hands them to the caller.
    for (int i = 0; i < CdsConsulta.FieldCount(); ++i) {
        const std::string nome = CdsConsulta.Fields(i).FieldName();
        GridDados->setColumnHidden(i, nome == "ID_COR" || nome == "ID_TAMANHO");
        if (nome == "DESCRICAO") GridDados->setColumnWidth(i, 260);
        if (nome == "EAN13") GridDados->setColumnWidth(i, 120);
    }
    // The focus moves to the grid with its first row selected, so that Enter, taken by
    // eventFilter, picks it at once.
    GridDados->setFocus();
    if (!CdsConsulta.IsEmpty()) GridDados->selectRow(0);
}

// Returns the id of the selected product, or 0 when the list is closed or empty. It also moves the
// dataset to the grid's row, and EscolheLinha depends on that when it reads the other fields
// afterwards.
int TFrmProdutos::IdAtual() {
    if (!CdsConsulta.Active() || CdsConsulta.IsEmpty()) return 0;
    if (GridDados->currentIndex().isValid()) DataConsulta->MoveTo(GridDados->currentIndex().row());
    return CdsConsulta.FieldByName("ID").AsInteger();
}

// Opens the registration form on a product; id 0 finds none, and the form then starts a new one.
// The search runs again afterwards so that the list shows the changes, but only if there was a
// list before.
void TFrmProdutos::Cadastra(int id) {
    TFrmCadProdutos cad;
    cad.sIDProduto = id;
    cad.ShowModal();
    if (CdsConsulta.Active()) ActLocalizarExecute();
}

void TFrmProdutos::ActNovoExecute() { Cadastra(0); }
void TFrmProdutos::ActAlterarExecute() {
    if (const int id = IdAtual(); id > 0) Cadastra(id);
}

// The list is a joined query, so the product is loaded into its own dataset and deleted there. The
// deletion reaches the database in GravaDataSet, and the search then runs again to show what the
// database holds.
void TFrmProdutos::ActExcluirExecute() {
    const int id = IdAtual();
    if (id <= 0 || !DmProdutos->Dados_Produto(id)) return;
    if (!MensagemConfirmacao("Confirma a exclusão do produto selecionado?")) return;
    DmProdutos->CdsProdutos.Delete();
    GravaDataSet(DmProdutos->CdsProdutos);
    ActLocalizarExecute();
}

// Double click and Enter end here. In a normal lookup the product opens for changing; in pick-only
// mode its id, colour and size are left in the public fields and the window closes. Callers test
// sIDProd above 0 to know that something was picked.
void TFrmProdutos::EscolheLinha() {
    const int id = IdAtual();
    if (id <= 0) return;
    if (!sApenasConsulta) {
        ActAlterarExecute();
        return;
    }
    // A product without colour or size has null ids, handed on as 0.
    const auto inteiro = [this](const char* n) {
        const db::TField& f = CdsConsulta.FieldByName(n);
        return f.IsNull() ? 0 : f.AsInteger();
    };
    sIDProd = id;
    xIDCor = inteiro("ID_COR");
    xIDTamanho = inteiro("ID_TAMANHO");
    xNomeCor = rtl::Trim(CdsConsulta.FieldByName("NOME").AsString());
    xTamanho = rtl::Trim(CdsConsulta.FieldByName("METRAGEM").AsString());
    Close();
}

// Makes a new product from the selected one in another colour and size. Both are asked for first,
// so giving up in either window ends the command before anything is written.
void TFrmProdutos::ActClonarExecute() {
    const int id = IdAtual();
    if (id <= 0) return;
    TFrmProdutoCores cores;
    // The pick-only flag has to be set before ShowModal: the window hides its entry row on
    // showing, and Enter then picks a row instead of saving.
    cores.sApenasConsulta = true;
    cores.ShowModal();
    if (cores.sID <= 0) return;
    TFrmProdutoTamanho tamanhos;
    tamanhos.sApenasConsulta = true;
    tamanhos.ShowModal();
    if (tamanhos.sID <= 0) return;
    // A true answer for this product, colour and size ends the command with nothing cloned.
    if (DmQuendor->VerificaProdutoGrade(id, cores.sID, tamanhos.sID)) return;
    const int novo = DmQuendor->ClonarProdutoCodTamanho(id, cores.sID, tamanhos.sID);
    // Only an id above 0 counts as a clone made; it becomes the current product of the data
    // module. The list is refreshed either way.
    if (novo > 0)
        DmProdutos->Dados_Produto(novo);
    else
        Aviso("Erro ao clonar o produto. Verifique!!!");
    ActLocalizarExecute();
}

// Enter on the grid does what a double click does. Returning true ends the key there, so the grid
// does not also act on it.
bool TFrmProdutos::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridDados && Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        EscolheLinha();
        return true;
    }
    return TFrmConsPadrao::eventFilter(watched, event);
}

// ============================================================== product registration

TFrmCadProdutos::TFrmCadProdutos(QWidget* parent) : TFrmCadPadrao(parent) {
    SetCaption("Cadastro de Produtos");
    SetClientWidth(1010);
    SetClientHeight(710);
    auto* raiz = new QVBoxLayout(this);
    PgProduto = new QTabWidget(this);
    raiz->addWidget(PgProduto, 1);

    auto* dados = new QWidget;
    auto* colunas = new QHBoxLayout(dados);
    auto* esq = new QWidget;
    auto* dir = new QWidget;
    colunas->addWidget(esq, 1);
    colunas->addWidget(dir, 1);
    auto* extra = new QWidget;
    auto* vx = new QVBoxLayout(extra);
    vx->setContentsMargins(0, 0, 0, 0);
    colunas->addWidget(extra, 1);
    auto* fe = new QFormLayout(esq);
    // The pairs name a field of the record and its label. Carrega and GravaNoRegistro move these
    // fields in bulk, while the controls built by hand below need their own lines in both methods.
    Campos.Adiciona(esq, {{"ID", "Código"}, {"DESCRICAO", "Descrição"}, {"REFERENCIA", "Referência"},
                          {"EAN13", "EAN-13"}});
    CbxUnidade = new QComboBox(esq);
    CbxUnidade->setEditable(true);
    fe->addRow("Unidade", CbxUnidade);
    CbxGrupo = new QComboBox(esq);
    CbxSubGrupo = new QComboBox(esq);
    auto* linhaGrupo = new QHBoxLayout;
    linhaGrupo->addWidget(CbxGrupo, 1);
    auto* btnGrupo = new QPushButton("...", esq);
    btnGrupo->setToolTip("Cadastrar Grupo");
    linhaGrupo->addWidget(btnGrupo);
    QObject::connect(btnGrupo, &QPushButton::clicked, this, [this] { ActGrupoExecute(); });
    fe->addRow("Grupo", linhaGrupo);
    fe->addRow("SubGrupo", CbxSubGrupo);
    // The activated signal comes from the user's choice only. Carrega and ActGrupoExecute set the
    // group from code and load the subgroups themselves, so a signal on every index change would
    // load them twice.
    QObject::connect(CbxGrupo, qOverload<int>(&QComboBox::activated), this,
                     [this](int) { CarregaSubGrupos(CbxGrupo->currentData().toInt()); });
    CbxCor = new QComboBox(esq);
    CbxTamanho = new QComboBox(esq);
    // Colour and size get the same row of list and button; the third value of the tuple tells
    // which window the button opens.
    for (auto [caixa, rotulo, tamanhos] : {std::tuple{CbxCor, "Cor", false}, std::tuple{CbxTamanho, "Tamanho", true}}) {
        auto* linha = new QHBoxLayout;
        linha->addWidget(caixa, 1);
        auto* btn = new QPushButton("...", esq);
        linha->addWidget(btn);
        // The flag is copied by an init-capture because a structured binding could not be captured
        // directly before C++20.
        QObject::connect(btn, &QPushButton::clicked, this, [this, tamanhos = tamanhos] {
            if (tamanhos)
                TFrmProdutoTamanho().ShowModal();
            else
                TFrmProdutoCores().ShowModal();
            // CarregaGrade empties both lists, so the chosen ids are noted first and looked up
            // again afterwards. An id no longer there gives -1, which max turns into 0, the blank
            // entry.
            const int cor = CbxCor->currentData().toInt(), tamanho = CbxTamanho->currentData().toInt();
            CarregaGrade();
            CbxCor->setCurrentIndex(std::max(0, CbxCor->findData(cor)));
            CbxTamanho->setCurrentIndex(std::max(0, CbxTamanho->findData(tamanho)));
        });
        fe->addRow(rotulo, linha);
    }
    Campos.Adiciona(esq, {{"QUANT_CAIXA", "Embalagem"}});
    CbxTipoProd = new QComboBox(esq);
    // The position in the list is what is stored in TIPOPROD, as "0" or "1", so the order of the
    // entries must not change.
    CbxTipoProd->addItems({"0 - Normal", "1 - Composto"});
    fe->addRow("Tipo", CbxTipoProd);
    CbxTributacao = new QComboBox(esq);
    // Here too the position is the stored value: entry 3 is saved as "3" in TRIBUTACAO. Entries
    // can be added at the end only, and Carrega accepts just 0 to 4.
    CbxTributacao->addItems({"0 - Isento", QString::fromUtf8("1 - Sub. Tributária"), "2 - Tributado",
                             QString::fromUtf8("3 - Não Tributado"), QString::fromUtf8("4 - Serviço")});
    fe->addRow(QString::fromUtf8("Tributação"), CbxTributacao);
    Campos.Adiciona(esq, {{"ALIQUOTA_ICMS", "% ICMS"}, {"ALIQUOTA_IPI", "% IPI"}, {"ALIQUOTA_PIS", "% PIS"},
                          {"ALIQUOTA_COFINS", "% COFINS"}, {"MVA", "MVA"}, {"REDUCAO_BASE", "Redução da base"}});
    auto* fd = new QFormLayout(dir);
    Campos.Adiciona(dir, {{"INDICEA", "Índice(A)"}, {"CFOP_INTERNO", "CFOP"}, {"CST_INTERNO", "CST"},
                          {"CSOSN_INTERNO", "CSOSN"}, {"CST_PIS", "CST PIS"}, {"CST_COFINS", "CST COFINS"},
                          {"CODIGO_NCM", "NCM"}, {"EXCECAO_NCM", "Exceção NCM"}});
    Campos.Lista("CST_INTERNO", TCamposTela::Itens("select codigo, descricao from cst order by codigo"));
    Campos.Lista("CSOSN_INTERNO", TCamposTela::Itens("select codigo, descricao from csosn order by codigo"));
    const auto cstPisCofins = TCamposTela::Itens("select cod_cst_pis_cofins from cst_pis_cofins order by 1");
    Campos.Lista("CST_PIS", cstPisCofins);
    Campos.Lista("CST_COFINS", cstPisCofins);
    CbxCest = new QComboBox(dir);
    CbxCest->setEditable(true);
    fd->addRow("CEST", CbxCest);
    Campos.Adiciona(dir, {{"PRECO_COMPRA", "R$ Compra"}, {"MARGEM_LUCRO", "% Lucro"}, {"PRECO_VENDA", "R$ Venda"},
                          {"PERC_DESC", "Desc.máx."}, {"PERC_COM", "Comissão"}});
    EdtEstoque = new QLineEdit(dir);
    // For display only, filled by Carrega from the stock of the current company; a correction goes
    // through ActAcertaEstoqueExecute.
    EdtEstoque->setReadOnly(true);
    fd->addRow("Estoque", EdtEstoque);
    PgProduto->addTab(dados, "Dados do produto");
    Campos["ID"]->setReadOnly(true);
    Campos["EXCECAO_NCM"]->setReadOnly(true);
    auto* opcoes = new QGroupBox(QString::fromUtf8("Outras Opções"), extra);
    auto* go = new QGridLayout(opcoes);
    // Field, label, value when ticked and value when not. The letters differ by field: "T" is the
    // ticked value of ATIVO but the unticked one of IPPT and IAT, so the pair must be read from
    // this table and not assumed.
    const std::tuple<const char*, const char*, const char*, const char*> flags[] = {
        {"ATIVO", "Ativo", "T", "F"},
        {"FRACIONADO", "Fracionado", "S", "N"},
        {"EDITA_DESC_PED", "Mudar Descrição Ped.", "S", "N"},
        {"COMBUSTIVEL", "Combustível", "S", "N"},
        {"BENS_CONSUMO", "Bens de consumo", "S", "N"},
        {"PROD_COMPONENTE", "Componente", "S", "N"},
        {"CONTROLAR_ESTOQUE", "Controlar estoque", "S", "N"},
        {"PESAVEL", "Pesável", "S", "N"},
        {"IPPT", "Produção Propria", "P", "T"},
        {"IAT", "Arredondamento", "A", "T"}};
    int n = 0;
    for (const auto& [campo, rotulo, marcado, desmarcado] : flags) {
        auto* c = new QCheckBox(QString::fromUtf8(rotulo), opcoes);
        go->addWidget(c, n, 0);
        ++n;
        Opcoes.push_back({campo, c, marcado, desmarcado});
    }
    vx->addWidget(opcoes);
    auto* ativo = new QGroupBox("Ativo Permanente", extra);
    GbAtivoPermanente = ativo;
    auto* fa = new QFormLayout(ativo);
    Campos.Adiciona(ativo, {{"IDPRODPRINCIPAL", "Produto principal"}, {"VIDAUTIL_MESES", "Vida útil (meses)"}});
    MmFinalidade = new QPlainTextEdit(ativo);
    MmFinalidade->setFixedHeight(44);
    fa->addRow("Finalidade", MmFinalidade);
    // The fixed-asset group follows the "Bens de consumo" box: ticking it enables the purpose,
    // main product and useful life fields.
    for (const TOpcao& o : Opcoes)
        if (std::string(o.campo) == "BENS_CONSUMO")
            QObject::connect(o.caixa, &QCheckBox::toggled, ativo, &QWidget::setEnabled);
    vx->addWidget(ativo);
    ImgProduto = new QLabel(extra);
    ImgProduto->setFixedSize(120, 90);
    ImgProduto->setFrameShape(QFrame::Box);
    ImgProduto->setAlignment(Qt::AlignCenter);
    auto* btnImagem = new QPushButton("Imagem do Produto", extra);
    QObject::connect(btnImagem, &QPushButton::clicked, this, [this] { ActImagemExecute(); });
    auto* linhaImagem = new QHBoxLayout;
    linhaImagem->addWidget(btnImagem, 0, Qt::AlignTop);
    linhaImagem->addWidget(ImgProduto);
    vx->addLayout(linhaImagem);
    vx->addStretch(1);

    auto* aliquotas = new QWidget;
    auto* va = new QVBoxLayout(aliquotas);
    // The filter on this grid brings Insert and Delete to InsereAliquota and ExcluiAliquota.
    GridAliquotas = GradeSomenteLeitura(aliquotas);
    GridAliquotas->installEventFilter(this);
    va->addWidget(GridAliquotas, 1);
    va->addWidget(new QLabel(QString::fromUtf8("Insert - inserir alíquota    Delete - excluir    duplo clique - alterar"),
                             aliquotas));
    PnAliquota = new QWidget(aliquotas);
    auto* pa = new QVBoxLayout(PnAliquota);
    auto* formAliquota = new QWidget(PnAliquota);
    CamposAliquota.Adiciona(formAliquota, {{"UF", "UF"}, {"CST", "CST"}});
    // CFOP is a pick list and not one of the bulk fields, so MostraCFOP shows it and
    // ConfirmaAliquota stores it.
    CbxCFOP = new QComboBox(formAliquota);
    CbxCFOP->setObjectName("CbxCFOP");
    // Long operation names must not widen the window.
    CbxCFOP->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CbxCFOP->setMinimumContentsLength(40);
    // No layout was set on formAliquota here, so the one used is what the first Adiciona made. The
    // row is added between the two Adiciona calls to place CFOP after CST and before the rate.
    qobject_cast<QFormLayout*>(formAliquota->layout())->addRow("CFOP", CbxCFOP);
    CamposAliquota.Adiciona(formAliquota,
                            {{"ALIQUOTA", "Alíquota"}, {"REDUCAO_BASE", "Redução da base"}, {"CSOSN", "CSOSN"}});
    pa->addWidget(formAliquota);
    auto* botoesAliquota = new QHBoxLayout;
    pa->addLayout(botoesAliquota);
    auto* confirma = new QPushButton("Confirmar", PnAliquota);
    auto* cancela = new QPushButton("Cancelar", PnAliquota);
    botoesAliquota->addStretch(1);
    botoesAliquota->addWidget(confirma);
    botoesAliquota->addWidget(cancela);
    QObject::connect(confirma, &QPushButton::clicked, this, [this] { ConfirmaAliquota(); });
    QObject::connect(cancela, &QPushButton::clicked, this, [this] { CancelaAliquota(); });
    QObject::connect(GridAliquotas, &QTableView::doubleClicked, this, [this] { EditaAliquota(); });
    va->addWidget(PnAliquota);
    // The entry panel is closed at rest. InsereAliquota and EditaAliquota open it once a row is in
    // insert or edit state, and confirming or cancelling closes it again.
    PnAliquota->setEnabled(false);
    PgProduto->addTab(aliquotas, "Aliquotas para NFe e NFCe");
    PgComissao = new QWidget;
    auto* vc = new QVBoxLayout(PgComissao);
    GridComissao = GradeSomenteLeitura(PgComissao);
    GridComissao->installEventFilter(this);
    vc->addWidget(GridComissao, 1);
    auto* formComissao = new QWidget(PgComissao);
    CamposComissao.Adiciona(formComissao, {{"FAIXA_INI", "Faixa inicial"}, {"FAIXA_FIM", "Faixa final"},
                                           {"COMISSAO", "% Comissão"}});
    vc->addWidget(formComissao);
    auto* bc = new QHBoxLayout;
    vc->addLayout(bc);
    auto* incluiFaixa = new QPushButton("Incluir Faixa", PgComissao);
    auto* gravaFaixa = new QPushButton("Gravar Faixas", PgComissao);
    bc->addStretch(1);
    bc->addWidget(incluiFaixa);
    bc->addWidget(gravaFaixa);
    QObject::connect(incluiFaixa, &QPushButton::clicked, this, [this] { IncluiFaixaComissao(); });
    QObject::connect(gravaFaixa, &QPushButton::clicked, this, [this] { GravaFaixasComissao(); });
    PgProduto->addTab(PgComissao, QString::fromUtf8("Faixa de Comissão"));
    // The grid reads a model, the model a data source, and the source a dataset of the data
    // module, so the data module must exist before this window is built. After the dataset is
    // reloaded, the model needs a Refresh to show it.
    FFonteComissao = std::make_unique<db::TDataSource>(DmQuendor->CdsTabelaComissao);
    FModeloComissao = std::make_unique<ui::TDataGridModel>(*FFonteComissao);
    GridComissao->setModel(FModeloComissao.get());
    FFonteAliquotas = std::make_unique<db::TDataSource>(DmProdutos->CdsProduto_Aliquota);
    FModeloAliquotas = std::make_unique<ui::TDataGridModel>(*FFonteAliquotas);
    GridAliquotas->setModel(FModeloAliquotas.get());

    QObject::connect(ActPesquisar, &QAction::triggered, this, [this] { ActPesquisarExecute(); });
    // Makes an action of this window that calls one of its methods. addAction on the window keeps
    // the shortcut working even though the action is in no menu, and an empty key sequence leaves
    // it with a button only.
    const auto acao = [this](const char* texto, const QKeySequence& tecla, void (TFrmCadProdutos::*f)()) {
        auto* a = new QAction(QString::fromUtf8(texto), this);
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        QObject::connect(a, &QAction::triggered, this, [this, f] { (this->*f)(); });
        return a;
    };
    QAction* acerto = acao("Acertar Estoque Manual", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G),
                           &TFrmCadProdutos::ActAcertaEstoqueExecute);
    QAction* gerar = acao("Gerar Dados de Estoque", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K),
                          &TFrmCadProdutos::ActGerarDadosEstoqueExecute);
    QAction* lojas = acao("Estoque Lojas", QKeySequence(), &TFrmCadProdutos::ActEstoqueLojasExecute);
    QAction* fornecedor = acao("F8 - Fornecedores", QKeySequence(Qt::Key_F8), &TFrmCadProdutos::ActFornecedorExecute);
    raiz->addLayout(
        BarraBotoes(this, {ActConfirmar, ActCancelar, ActPesquisar, fornecedor, acerto, gerar, lojas, ActEncerrar}));
    BtnComposicao = new QPushButton(QString::fromUtf8("Composição"), esq);
    fe->addRow("", BtnComposicao);
    QObject::connect(BtnComposicao, &QPushButton::clicked, this, [this] { ActProdCompostoExecute(); });
    // This signal also comes when Carrega changes the index from code, but not when the index
    // stays the same; that is why Carrega sets the button itself as well.
    QObject::connect(CbxTipoProd, qOverload<int>(&QComboBox::currentIndexChanged), this,
                     [this](int i) { BtnComposicao->setEnabled(i == 1); });
    // The result of the check is dropped here: leaving the field only warns. ActConfirmarExecute
    // calls the same check again and stops on false.
    QObject::connect(Campos["EAN13"], &QLineEdit::editingFinished, this, [this] { SaiEAN13(); });
    QObject::connect(Campos["CODIGO_NCM"], &QLineEdit::editingFinished, this, [this] { SaiNCM(); });
    // textEdited is sent for typing and not for setText, so writing the capitals back does not
    // call this handler again.
    QObject::connect(Campos["DESCRICAO"], &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper()) Campos["DESCRICAO"]->setText(t.toUpper());
    });
    SetKeyPreview(true);
    OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        AjustaSeparadorDecimal(this, key);
        EnterAvanca(key);
    };
    OnShow = [this](QObject*) { FormShow(); };
}

// The models are members and are destroyed before the base class deletes the child widgets.
// Detaching them first leaves no grid holding a destroyed model.
TFrmCadProdutos::~TFrmCadProdutos() {
    GridAliquotas->setModel(nullptr);
    GridComissao->setModel(nullptr);
}

// Fills the CEST list for an NCM and keeps the text the box had, even if it is not in the new
// list.
void TFrmCadProdutos::CarregaCest(const std::string& ncm) {
    const std::string atual = S(CbxCest->currentText());
    CbxCest->clear();
    CbxCest->addItem("");
    // When the NCM has no CEST of its own the table is asked again with an empty code. With an
    // empty NCM the first call was already that question, so it is not repeated.
    if (!DmProdutos->Dados_Cest(ncm) && !ncm.empty()) DmProdutos->Dados_Cest("");
    db::TDataSet& c = DmProdutos->CdsCest;
    for (c.First(); !c.Eof(); c.Next()) CbxCest->addItem(Q(rtl::Trim(c.FieldByName("CEST").AsString())));
    CbxCest->setCurrentText(Q(atual));
}

// The blank first entry carries id 0, which GravaNoRegistro stores as no group. The list is left
// on that entry, so the caller has to select the product's group again.
void TFrmCadProdutos::CarregaGrupos() {
    CbxGrupo->clear();
    CbxGrupo->addItem("", 0);
    DmProdutos->Dados_Grupo();
    db::TDataSet& g = DmProdutos->CdsGrupo;
    for (g.First(); !g.Eof(); g.Next())
        CbxGrupo->addItem(Q(rtl::Trim(g.FieldByName("DESCRICAO").AsString())), g.FieldByName("ID").AsInteger());
}

// Without a group only the blank entry remains and the table is not read.
void TFrmCadProdutos::CarregaSubGrupos(int grupo) {
    CbxSubGrupo->clear();
    CbxSubGrupo->addItem("", 0);
    if (grupo <= 0) return;
    DmProdutos->Dados_SubGrupo(grupo);
    db::TDataSet& g = DmProdutos->CdsSubGrupo;
    for (g.First(); !g.Eof(); g.Next())
        CbxSubGrupo->addItem(Q(rtl::Trim(g.FieldByName("DESCRICAO").AsString())), g.FieldByName("ID").AsInteger());
}

// Reloads colours and sizes, each after a blank entry with id 0. Both selections are lost, so
// callers restore them by id.
void TFrmCadProdutos::CarregaGrade() {
    CbxCor->clear();
    CbxCor->addItem("", 0);
    DmProdutos->Dados_ProdCor();
    db::TDataSet& c = DmProdutos->CdsProdutoCor;
    for (c.First(); !c.Eof(); c.Next())
        CbxCor->addItem(Q(rtl::Trim(c.FieldByName("NOME").AsString())), c.FieldByName("ID").AsInteger());
    CbxTamanho->clear();
    CbxTamanho->addItem("", 0);
    DmProdutos->Dados_ProdTamanho();
    db::TDataSet& t = DmProdutos->CdsProdutoTamanho;
    for (t.First(); !t.Eof(); t.Next())
        CbxTamanho->addItem(Q(t.FieldByName("NUMERO").AsString() + " - " + t.FieldByName("METRAGEM").AsString()),
                            t.FieldByName("ID").AsInteger());
}

// Puts the current record on the screen, after each load, reload or new record. Lists are filled
// before their value is selected, and the subgroups only after the group is known, since they
// depend on it. An id not found selects the blank entry.
void TFrmCadProdutos::Carrega() {
    db::TDataSet& p = DmProdutos->CdsProdutos;
    Campos.Carrega(p);
    CarregaGrupos();
    // A new record has nulls in these fields; 0 stands for them and finds the blank entry.
    const auto inteiro = [&](const char* n) { return p.FieldByName(n).IsNull() ? 0 : p.FieldByName(n).AsInteger(); };
    CbxGrupo->setCurrentIndex(std::max(0, CbxGrupo->findData(inteiro("GRUPO"))));
    CarregaSubGrupos(inteiro("GRUPO"));
    CbxSubGrupo->setCurrentIndex(std::max(0, CbxSubGrupo->findData(inteiro("SUBGRUPO"))));
    CarregaGrade();
    CbxCor->setCurrentIndex(std::max(0, CbxCor->findData(inteiro("ID_COR"))));
    CbxTamanho->setCurrentIndex(std::max(0, CbxTamanho->findData(inteiro("ID_TAMANHO"))));
    CbxUnidade->setCurrentText(Q(rtl::Trim(p.FieldByName("UNIDADE").AsString())));
    CbxTipoProd->setCurrentIndex(p.FieldByName("TIPOPROD").AsString() == "1" ? 1 : 0);
    BtnComposicao->setEnabled(CbxTipoProd->currentIndex() == 1);
    // The box is ticked only by its own ticked letter; a null or another value shows as unticked.
    for (const TOpcao& o : Opcoes) o.caixa->setChecked(rtl::Trim(p.FieldByName(o.campo).AsString()) == o.marcado);
    MmFinalidade->setPlainText(Q(p.FieldByName("PROD_FINALIDADE").AsString()));
    // The box sends its signal only when its state changes. A product with the box already
    // unticked would leave the group as it was, so its state is set here directly.
    GbAtivoPermanente->setEnabled(rtl::Trim(p.FieldByName("BENS_CONSUMO").AsString()) == "S");
    const std::string trib = rtl::Trim(p.FieldByName("TRIBUTACAO").AsString());
    // One digit from 0 to 4 is the list position: "3" selects entry 3. An empty value, "7" or "10"
    // falls back to entry 2, "Tributado".
    CbxTributacao->setCurrentIndex(trib.size() == 1 && trib[0] >= '0' && trib[0] <= '4' ? trib[0] - '0' : 2);
    // CarregaCest keeps the text already in the box, which may be that of the product shown
    // before, so the record's own code must be set after it.
    CarregaCest(rtl::Trim(p.FieldByName("CODIGO_NCM").AsString()));
    CbxCest->setCurrentText(Q(rtl::Trim(p.FieldByName("COD_CEST").AsString())));
    const int id = p.IsEmpty() ? 0 : p.FieldByName("ID").AsInteger();
    // The rates and the commission bands follow the product on screen, so both are read again here
    // and their grids refreshed.
    DmProdutos->Dados_Produto_Aliquota(id, "");
    FModeloAliquotas->Refresh();
    DmQuendor->Dados_TabelaComissao(id);
    FModeloComissao->Refresh();
    // The bands can be entered only where commission is of type 2.
    PgComissao->setEnabled(TipoComissao == 2);
    PnAliquota->setEnabled(false);
    // Blank means that the product has no stock row in this company, as distinct from "0.000", a
    // row with zero.
    EdtEstoque->setText(id > 0 && DmProdutos->Dados_Estoque(id, IdEmpresa)
                            ? Q(rtl::FormatFloat("0.000", DmProdutos->CdsEstoque.FieldByName("QUANTIDADE").AsFloat()))
                            : QString());
}

// Copies the screen into the record, without saving it: the callers save. A record at rest is
// first put in edit state, since its fields could not be set otherwise.
void TFrmCadProdutos::GravaNoRegistro() {
    db::TDataSet& p = DmProdutos->CdsProdutos;
    if (!EmEdicao(p)) p.Edit();
    Campos.Grava(p);
    // Comes after the bulk copy on purpose: it replaces the description as typed with its
    // capitals.
    p.FieldByName("DESCRICAO").SetAsString(rtl::AnsiUpperCase(S(Campos["DESCRICAO"]->text())));
    p.FieldByName("UNIDADE").SetAsString(rtl::UpperCase(S(CbxUnidade->currentText())));
    p.FieldByName("TIPOPROD").SetAsString(std::to_string(CbxTipoProd->currentIndex()));
    p.FieldByName("TRIBUTACAO").SetAsString(std::to_string(std::max(0, CbxTributacao->currentIndex())));
    p.FieldByName("COD_CEST").SetAsString(rtl::Trim(S(CbxCest->currentText())));
    for (auto [campo, caixa] : {std::pair{"GRUPO", CbxGrupo}, std::pair{"SUBGRUPO", CbxSubGrupo},
                                std::pair{"ID_COR", CbxCor}, std::pair{"ID_TAMANHO", CbxTamanho}}) {
        // The blank entry has id 0 and is stored as null, so that the product points to no group,
        // colour or size instead of to one numbered 0.
        const int id = caixa->currentData().toInt();
        if (id > 0)
            p.FieldByName(campo).SetAsInteger(id);
        else
            p.FieldByName(campo).Clear();
    }
    // The opposite of the loading loop in Carrega, with the letters of the same table, so both
    // values are written explicitly.
    for (const TOpcao& o : Opcoes) p.FieldByName(o.campo).SetAsString(o.caixa->isChecked() ? o.marcado : o.desmarcado);
    p.FieldByName("PROD_FINALIDADE").SetAsString(rtl::LeftStr(S(MmFinalidade->toPlainText()), 250));
}

// Prepares the form each time it is shown: the lists first, then the product of sIDProduto, opened
// for editing, or a new record when that id is not found. The record is thus in insert or edit
// state from the start, which the checks on leaving a field rely on.
void TFrmCadProdutos::FormShow() {
    // The inherited commands work on the dataset DataWork points to, so it has to be set before
    // anything else here.
    DataWork = &DmProdutos->CdsProdutos;
    CbxUnidade->clear();
    for (const std::string& u : UnidadesProduto()) CbxUnidade->addItem(Q(u));
    PgProduto->setCurrentIndex(0);
    CarregaCFOP();
    DmQuendor->Dados_CST();
    DmQuendor->Dados_CSOSN();
    const bool achou = DmProdutos->Dados_Produto(sIDProduto);
    if (!achou) {
        DataWork->Append();
        // A new product starts with the first unit of the list, which is why the units are loaded
        // before this point; an empty unit file leaves it blank.
        if (CbxUnidade->count() > 0) DataWork->FieldByName("UNIDADE").SetAsString(S(CbxUnidade->itemText(0)));
    } else {
        DataWork->Edit();
    }
    Carrega();
    // The picture of the product only where the company's kind shows it.
    if (TipoEmpresa == 2)
        MostraImagem();
    else
        ImgProduto->clear();
    Campos["EAN13"]->setFocus();
}

// Checks the barcode on leaving the field and again on confirming; true lets the user go on.
// Checking needs the setting VerificaGTIN at "S" and a product not sold by weight. Codes that can
// only be internal ones are accepted before the check digit is looked at.
bool TFrmCadProdutos::SaiEAN13() {
    if (!EmEdicao(*DataWork)) return true;
    const std::string ean = rtl::Trim(S(Campos["EAN13"]->text()));
    const int id = DataWork->FieldByName("ID").AsInteger();
    if (ean.empty()) {
        // With GerarGTIN at "S" an empty field takes the product's id filled to 13 digits: id 123
        // gives 0000000000123. The test on the id further down lets such a code through.
        if (GerarGTIN == "S") Campos["EAN13"]->setText(Q(ZerosEsquerda(std::to_string(id), 13)));
        return true;
    }
    bool pesavel = false;
    // Read from the box and not from the record, which does not hold the user's latest tick until
    // GravaNoRegistro.
    for (const TOpcao& o : Opcoes)
        if (std::string(o.campo) == "PESAVEL") pesavel = o.caixa->isChecked();
    if (VerificaGTIN != "S" || pesavel) return true;
    const std::string digitos = SomenteNumeros(ean);
    if (digitos.empty()) return true;
    // Without its leading zeros, a code equal to the product's id or of at most 5 digits counts as
    // internal: 0000000012345 leaves 12345 and passes, while 0000000123456 leaves six digits and
    // is checked.
    const std::string significativos = SemZerosEsquerda(digitos);
    if (significativos == std::to_string(id) || significativos.size() <= 5) return true;
    // An empty text means the code is valid; otherwise the text is the reason, shown as it comes.
    const std::string erro = validador::ValidarGTIN(ean);
    if (erro.empty()) return true;
    ui::MessageDlg(erro, ui::TMsgDlgType::mtError, ui::mbOK);
    Campos["EAN13"]->selectAll();
    Campos["EAN13"]->setFocus();
    return false;
}

// The NCM message once, with the code and what to do after it; the field gets the focus back.
bool TFrmCadProdutos::NCMRecusado(const std::string& ncm, int excecao) {
    // Raised until the focus is back in the field: both the message and the focus change can make
    // the field report that it was left, which would call SaiNCM again and show the message a
    // second time.
    FAvisandoNCM = true;
    Aviso("O código NCM informação não possui no cadastro. Verifique!\n\nO NCM " + ncm + " (exceção " +
          std::to_string(excecao) +
          ") não está na tabela NCM do sistema. Informe um código da tabela, ou deixe o campo vazio para "
          "pesquisá-lo pela descrição.");
    Campos["CODIGO_NCM"]->setFocus();
    Campos["CODIGO_NCM"]->selectAll();
    FAvisandoNCM = false;
    // Never true, so that SaiNCM can return this call directly as its own refusal.
    return false;
}

// Checks the NCM on leaving the field and on confirming. An empty field opens the search by
// description; a code, typed or picked, must be in the NCM table together with its exception
// number. Once accepted, the CEST list is loaded for it.
bool TFrmCadProdutos::SaiNCM() {
    // Leaving the field while its message is up (the box takes the focus) is not a new exit.
    if (FAvisandoNCM) return false;
    std::string ncm = rtl::Trim(S(Campos["CODIGO_NCM"]->text()));
    // The search is offered only while the product is being edited; at rest an empty field is
    // simply accepted.
    if (ncm.empty() && EmEdicao(*DataWork)) {
        TFrmTabNCM busca;
        busca.ShowModal();
        // Leaving the search with Escape gives an empty code and exception 0, and both are shown
        // as such.
        Campos["CODIGO_NCM"]->setText(Q(busca.sCodigo));
        Campos["EXCECAO_NCM"]->setText(Q(std::to_string(busca.sExcecao)));
        ncm = busca.sCodigo;
        if (!ncm.empty()) {
            // A picked code also goes through the NCM validator, if its data module was created,
            // before the table is asked.
            if (paf::DmBrio && !paf::DmBrio->BrioNCMs1.Validar(ncm)) return NCMRecusado(ncm, busca.sExcecao);
            CarregaCest(ncm);
        }
    }
    // The NCM is optional: still empty after the search, it does not hold the user back.
    if (ncm.empty()) return true;
    // An empty or unreadable exception counts as 0.
    const int excecao = rtl::StrToIntDef(rtl::Trim(S(Campos["EXCECAO_NCM"]->text())), 0);
    if (!DmProdutos->Dados_NCM(ncm, excecao)) return NCMRecusado(ncm, excecao);
    CarregaCest(ncm);
    return true;
}

// Saves the product and closes. The barcode is checked before the NCM, and a refusal stops there,
// so the user sees one message at a time. After the save the company's stock row is made if it is
// missing.
void TFrmCadProdutos::ActConfirmarExecute() {
    if (EmEdicao(*DataWork) && (!SaiEAN13() || !SaiNCM())) return;
    GravaNoRegistro();
    TFrmCadPadrao::ActConfirmarExecute();
    if (EmEdicao(*DataWork) || DataWork->IsEmpty()) return;  // the save failed: the data stay
    DmQuendor->GravaPDVNaoSincronizado();
    // A new product had 0 here until now; the stock steps below need the id it was saved with.
    sIDProduto = DataWork->FieldByName("ID").AsInteger();
    if (!DmProdutos->Dados_Estoque(sIDProduto, IdEmpresa)) {
        // A product needs a stock row in this company, or the manual correction would have nothing
        // to change. Product and stock are read again afterwards so that the data module holds the
        // new row.
        GeraEstoqueEmpresa(sIDProduto, IdEmpresa, -1);
        DmProdutos->Dados_Produto(sIDProduto);
        DmProdutos->Dados_Estoque(sIDProduto, IdEmpresa);
    }
    Close();
}

void TFrmCadProdutos::ActCancelarExecute() {
    TFrmCadPadrao::ActCancelarExecute();
    Close();
}

// Brings the first tab forward and starts a new product only when none is being edited.
void TFrmCadProdutos::ActIncluirExecute() {
    PgProduto->setCurrentIndex(0);
    // A product being edited or entered stays as it is (with what was typed), to be confirmed
    // with F4 or cancelled with F5; only a product at rest gives way to a new one.
    if (!EmEdicao(*DataWork)) {
        TFrmCadPadrao::ActIncluirExecute();
        if (CbxUnidade->count() > 0) DataWork->FieldByName("UNIDADE").SetAsString(S(CbxUnidade->itemText(0)));
        // No product is loaded now; the id comes with the save.
        sIDProduto = 0;
        Carrega();
        MostraImagem();
    } else {
        // The product being edited stays, and only its commission bands are read again.
        DmQuendor->Dados_TabelaComissao(DataWork->FieldByName("ID").AsInteger());
        FModeloComissao->Refresh();
    }
    Campos["DESCRICAO"]->setFocus();
}

// Brings another product into the form through the lookup, fuels included. Leaving the lookup
// without a choice changes nothing; what was typed for the current product is dropped only once
// another one is picked.
void TFrmCadProdutos::ActPesquisarExecute() {
    TFrmProdutos consulta;
    consulta.sApenasConsulta = true;
    consulta.sPermitirCombustivel = true;
    consulta.ShowModal();
    if (consulta.sIDProd <= 0) return;
    // The pending edit is given up before the same dataset is loaded with the picked product.
    if (EmEdicao(*DataWork)) DataWork->Cancel();
    if (DmProdutos->Dados_Produto(consulta.sIDProd)) {
        DataWork->Edit();
        // A composite product costs what its components cost.
        if (rtl::Trim(DataWork->FieldByName("TIPOPROD").AsString()) == "1") {
            const double custo = RetornaCustoProdutoComposto(consulta.sIDProd);
            // A cost of 0 does not replace the purchase price on record. The new price is only in
            // the record being edited and is saved on confirming.
            if (custo > 0) DataWork->FieldByName("PRECO_COMPRA").SetAsFloat(custo);
        }
    }
    sIDProduto = consulta.sIDProd;
    Carrega();
    MostraImagem();
    Campos["DESCRICAO"]->setFocus();
}

// True for a product already stored. A new one still being entered does not count, because rates,
// suppliers, commission bands and stock need the id of a saved product.
bool TFrmCadProdutos::ProdutoCarregado() const {
    return DataWork && DataWork->Active() && !DataWork->IsEmpty() && DataWork->State() != db::TDataSetState::dsInsert;
}

// Reads the product again by sIDProduto, which the caller must have set, and returns to edit
// state. What was typed and not saved is lost.
void TFrmCadProdutos::Recarrega() {
    if (EmEdicao(*DataWork)) DataWork->Cancel();
    if (DmProdutos->Dados_Produto(sIDProduto)) DataWork->Edit();
    Carrega();
}

// Sets the stock of this company to the number typed, not by a difference: with 50 on record,
// typing 30 leaves 30. It changes an existing stock row only, and reloads the product afterwards.
void TFrmCadProdutos::ActAcertaEstoqueExecute() {
    if (!ProdutoCarregado()) {
        Aviso("É necessário selecionar um produto para atualizar os dados!");
        return;
    }
    sIDProduto = DataWork->FieldByName("ID").AsInteger();
    const std::string texto = ui::InputBox("Acerto Manual de Estoque", "Estoque Atual", "0");
    double quantidade = 0;
    if (!rtl::TryStrToFloat(rtl::Trim(texto), quantidade)) {
        ui::MessageDlg("Erro ao executar comando!!!", ui::TMsgDlgType::mtError, ui::mbOK);
        return;
    }
    // Zero and negative numbers end the command with the stock as it was, so accepting the
    // suggested "0" changes nothing.
    if (quantidade <= 0) return;
    db::TClientDataSet& e = DmProdutos->CdsEstoque;
    if (!DmProdutos->Dados_Estoque(sIDProduto, IdEmpresa)) return;
    e.Edit();
    e.FieldByName("QUANTIDADE").SetAsFloat(quantidade);
    GravaDataSet(e);
    Recarrega();
}

// Makes missing stock rows for this company: for the product on screen when one is loaded,
// otherwise for the whole product table.
void TFrmCadProdutos::ActGerarDadosEstoqueExecute() {
    const bool carregado = ProdutoCarregado();
    if (carregado) sIDProduto = DataWork->FieldByName("ID").AsInteger();
    if (carregado && DmProdutos->Dados_Estoque(sIDProduto, IdEmpresa)) {
        Aviso("Já existe a informação de estoque do produto nesta filial!!");
        return;
    }
    if (carregado) {
        GeraEstoqueEmpresa(sIDProduto, IdEmpresa, -1);
    } else {
        // The question asks whether to stop, so a yes ends the command and a no goes on with every
        // product.
        if (MensagemConfirmacao("Será Gerado Informação de estoque para todos os produtos. Interromper?")) return;
        GeraEstoqueEmpresa(0, IdEmpresa, -1);
    }
    if (carregado) Recarrega();
}

void TFrmCadProdutos::ActEstoqueLojasExecute() {
    if (!ProdutoCarregado()) return;
    TFrmEstoqueLoja lojas;
    lojas.sIDProduto = DataWork->FieldByName("ID").AsInteger();
    lojas.ShowModal();
}

// Opens the components of the product and takes their total cost as its purchase price. The
// product is saved first, because the component rows refer to its id; if that save fails the
// components are not opened.
void TFrmCadProdutos::ActProdCompostoExecute() {
    if (EmEdicao(*DataWork)) {
        GravaNoRegistro();
        if (!GravaDataSet(DmProdutos->CdsProdutos)) return;
    }
    sIDProduto = DataWork->FieldByName("ID").AsInteger();
    {
        // The inner block destroys the window, and with it its hold on the shared dataset, before
        // the product is read again.
        TFrmProdComposto composicao;
        composicao.sIdProduto = sIDProduto;
        composicao.ShowModal();
    }
    DmProdutos->Dados_Produto(sIDProduto);
    const double custo = RetornaCustoProdutoComposto(sIDProduto);
    DataWork->Edit();
    // With no components the cost is not above 0 and the stored price stays. Otherwise the new
    // price waits in the record for the product to be confirmed.
    if (custo > 0) DataWork->FieldByName("PRECO_COMPRA").SetAsFloat(custo);
    Carrega();
}

void TFrmCadProdutos::ActFornecedorExecute() {
    // A supplier row carries the product's id, so a product not yet saved has to be confirmed
    // first.
    if (!ProdutoCarregado()) return;
    TFrmCadProdFornecedor fornecedores;
    fornecedores.sIDProduto = DataWork->FieldByName("ID").AsInteger();
    fornecedores.ShowModal();
}

// The pick list of the rate rows: every CFOP of the table as "code - name".
void TFrmCadProdutos::CarregaCFOP() {
    // The text shown is for reading; the value kept with the entry is the bare code, "5102" for an
    // entry that starts with "5102 - ". The blank first entry means no CFOP.
    CbxCFOP->clear();
    CbxCFOP->addItem("", QString());
    if (!DmQuendor->Dados_CFOP()) return;
    db::TDataSet& c = DmQuendor->CdsCFOP;
    for (c.First(); !c.Eof(); c.Next()) {
        const std::string cod = rtl::Trim(c.FieldByName("CFCOD").AsString());
        CbxCFOP->addItem(Q(cod + " - " + rtl::Trim(c.FieldByName("CFNOME").AsString())), Q(cod));
    }
}

// A code the table does not hold (kept by an older row) stays selectable as it is.
void TFrmCadProdutos::MostraCFOP(const db::TDataSet& aliquota) {
    const std::string cod = rtl::Trim(aliquota.FieldByName("CFOP").AsString());
    // An empty code selects the blank entry, while findData gives -1 for an unknown one. That code
    // is then added at the end and selected, so that confirming the row does not lose it; it stays
    // in the list until CarregaCFOP fills it again.
    int i = cod.empty() ? 0 : CbxCFOP->findData(Q(cod));
    if (i < 0) {
        CbxCFOP->addItem(Q(cod), Q(cod));
        i = CbxCFOP->count() - 1;
    }
    CbxCFOP->setCurrentIndex(i);
}

// Starts a rate row for the product on screen. The row stays in insert state, with nothing saved,
// until ConfirmaAliquota or CancelaAliquota ends it.
void TFrmCadProdutos::InsereAliquota() {
    if (!ProdutoCarregado()) return;
    db::TClientDataSet& a = DmProdutos->CdsProduto_Aliquota;
    a.Append();
    // The link to the product is not among the fields on screen, so it has to be set here.
    a.FieldByName("IDPRODUTO").SetAsInteger(DataWork->FieldByName("ID").AsInteger());
    CamposAliquota.Carrega(a);
    MostraCFOP(a);
    PnAliquota->setEnabled(true);
    CamposAliquota["UF"]->setFocus();
}

void TFrmCadProdutos::EditaAliquota() {
    db::TClientDataSet& a = DmProdutos->CdsProduto_Aliquota;
    if (!a.Active() || a.IsEmpty()) return;
    // The dataset has its own current row; without this move the edit could fall on a row other
    // than the one selected in the grid.
    if (GridAliquotas->currentIndex().isValid()) FFonteAliquotas->MoveTo(GridAliquotas->currentIndex().row());
    a.Edit();
    CamposAliquota.Carrega(a);
    MostraCFOP(a);
    PnAliquota->setEnabled(true);
    CamposAliquota["UF"]->setFocus();
}

// Deletes the selected rate after a question. It is refused while a rate is being typed, so that
// the row in the entry panel is not the one removed.
void TFrmCadProdutos::ExcluiAliquota() {
    db::TClientDataSet& a = DmProdutos->CdsProduto_Aliquota;
    if (!a.Active() || a.IsEmpty() || EmEdicao(a)) return;
    if (GridAliquotas->currentIndex().isValid()) FFonteAliquotas->MoveTo(GridAliquotas->currentIndex().row());
    if (!MensagemConfirmacao("Confirma a exclusão desta aliquota?")) return;
    a.Delete();  // applied with the next save of the rates
    FModeloAliquotas->Refresh();
}

// Stores the rate being typed and saves the set, which also carries out deletions made by
// ExcluiAliquota since the last save.
void TFrmCadProdutos::ConfirmaAliquota() {
    db::TClientDataSet& a = DmProdutos->CdsProduto_Aliquota;
    if (EmEdicao(a)) {
        CamposAliquota.Grava(a);
        // The code is taken from the entry's value, since its text also has the operation name.
        const std::string cfop = S(CbxCFOP->currentData().toString());
        if (cfop.empty())
            a.FieldByName("CFOP").Clear();
        else
            a.FieldByName("CFOP").SetAsString(cfop);
        // The state is stored without surrounding blanks and in capitals: " sp" becomes "SP".
        a.FieldByName("UF").SetAsString(rtl::UpperCase(rtl::Trim(a.FieldByName("UF").AsString())));
    }
    GravaDataSet(a);
    FModeloAliquotas->Refresh();
    PnAliquota->setEnabled(false);
    GridAliquotas->setFocus();
}

void TFrmCadProdutos::CancelaAliquota() {
    db::TClientDataSet& a = DmProdutos->CdsProduto_Aliquota;
    // A no leaves the row in edit state and the panel open, so typing can go on.
    if (!MensagemConfirmacao("Confirma o cancelamento deste registro?")) return;
    if (EmEdicao(a)) a.Cancel();
    FModeloAliquotas->Refresh();
    PnAliquota->setEnabled(false);
}

// Opens one new commission band for a saved product. While a band is still being typed a second
// one is refused; GravaFaixasComissao has to finish the first.
void TFrmCadProdutos::IncluiFaixaComissao() {
    if (!ProdutoCarregado()) return;
    db::TClientDataSet& c = DmQuendor->CdsTabelaComissao;
    if (EmEdicao(c)) return;
    c.Append();  // of the current product
    CamposComissao.Carrega(c);
    CamposComissao["FAIXA_INI"]->setFocus();
}

// Takes the band being typed, if there is one, into its row and then saves the whole set. The
// button and Enter on the grid both come here.
void TFrmCadProdutos::GravaFaixasComissao() {
    db::TClientDataSet& c = DmQuendor->CdsTabelaComissao;
    if (!c.Active()) return;
    if (EmEdicao(c)) CamposComissao.Grava(c);
    GravaDataSet(c);
    FModeloComissao->Refresh();
}

// Gives the two grids their keys: Enter saves the commission bands, Insert and Delete work on the
// rates. A key taken here returns true and goes no further; the rest is left to the base window.
bool TFrmCadProdutos::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridComissao && Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        GravaFaixasComissao();
        return true;
    }
    if (watched == GridAliquotas && Tecla(event, {Qt::Key_Insert})) {
        InsereAliquota();
        return true;
    }
    if (watched == GridAliquotas && Tecla(event, {Qt::Key_Delete})) {
        ExcluiAliquota();
        return true;
    }
    return TFrmCadPadrao::eventFilter(watched, event);
}

// Shows the picture named in PATH_IMAGEM. With no record, an empty path, a missing file or one
// that is not a readable image, the frame is emptied, so the previous product's picture does not
// remain.
void TFrmCadProdutos::MostraImagem() {
    const std::string arq = DataWork && DataWork->Active() && !DataWork->IsEmpty()
                                ? rtl::Trim(DataWork->FieldByName("PATH_IMAGEM").AsString())
                                : std::string();
    QPixmap imagem;
    // The picture is fitted inside the 120 by 90 frame without distortion: one of 1200 by 600 is
    // drawn at 120 by 60.
    if (!arq.empty() && rtl::FileExists(arq) && imagem.load(Q(arq)))
        ImgProduto->setPixmap(imagem.scaled(ImgProduto->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        ImgProduto->clear();
}

// Stores the path of the chosen file, not the picture, so the file has to remain where it is. The
// path is saved when the product is confirmed.
void TFrmCadProdutos::ActImagemExecute() {
    if (!DataWork || !DataWork->Active()) return;
    std::string arquivo;
    if (!ui::Dialogs().OpenFile("Imagem do Produto", "Imagem JPeg|*.jpg|Todos os arquivos|*.*", arquivo) ||
        arquivo.empty())
        return;
    // A record at rest accepts no new value, so it is put in edit state first.
    if (!EmEdicao(*DataWork)) DataWork->Edit();
    DataWork->FieldByName("PATH_IMAGEM").SetAsString(arquivo);
    MostraImagem();
}

// Opens the group window and brings the choice back. That window closes the shared group datasets
// on leaving, so the lists are loaded again and the noted ids reselected, the group before its
// subgroups.
void TFrmCadProdutos::ActGrupoExecute() {
    const int grupo = CbxGrupo->currentData().toInt();
    const int subgrupo = CbxSubGrupo->currentData().toInt();
    {
        TFrmCadGrupo grupos;
        grupos.ShowModal();
    }
    CarregaGrupos();
    CbxGrupo->setCurrentIndex(std::max(0, CbxGrupo->findData(grupo)));
    CarregaSubGrupos(grupo);
    CbxSubGrupo->setCurrentIndex(std::max(0, CbxSubGrupo->findData(subgrupo)));
}

// ============================================================== groups and subgroups

TFrmCadGrupo::TFrmCadGrupo(QWidget* parent) : TFrmCadPadrao(parent) {
    SetCaption("Cadastro de Grupos/SubGrupos");
    SetClientWidth(640);
    SetClientHeight(480);
    auto* raiz = new QVBoxLayout(this);
    PgGrupos = new QTabWidget(this);
    raiz->addWidget(PgGrupos, 1);

    auto* grupos = new QWidget;
    auto* vg = new QVBoxLayout(grupos);
    GridGrupos = GradeSomenteLeitura(grupos);
    vg->addWidget(GridGrupos, 1);
    auto* fg = new QFormLayout;
    vg->addLayout(fg);
    EdtDescricao = new QLineEdit(grupos);
    EdtDescricao->setMaxLength(20);
    ChkAtivo = new QCheckBox("Ativo", grupos);
    ChkAtivoVenda = new QCheckBox("Ativo para Venda", grupos);
    fg->addRow(QString::fromUtf8("Descrição"), EdtDescricao);
    fg->addRow("", ChkAtivo);
    fg->addRow("", ChkAtivoVenda);
    PgGrupos->addTab(grupos, "&Grupos");

    auto* sub = new QWidget;
    auto* vs = new QVBoxLayout(sub);
    GridSubGrupos = GradeSomenteLeitura(sub);
    vs->addWidget(GridSubGrupos, 1);
    auto* fs = new QFormLayout;
    vs->addLayout(fs);
    EdtSubDescricao = new QLineEdit(sub);
    EdtSubDescricao->setMaxLength(20);
    ChkSubAtivo = new QCheckBox("Ativo", sub);
    CbxSubTipo = new QComboBox(sub);
    // The list position is the number stored in TIPO: "3 - Cor" is saved as 3. The order must stay
    // as it is.
    CbxSubTipo->addItems({"0 - Marca", "1 - Modelo", "2 - Detalhe", "3 - Cor", "4 - Categoria",
                          QString::fromUtf8("5 - Derivação")});
    fs->addRow(QString::fromUtf8("Descrição"), EdtSubDescricao);
    fs->addRow("", ChkSubAtivo);
    fs->addRow("Tipo", CbxSubTipo);
    auto* bs = new QHBoxLayout;
    vs->addLayout(bs);
    auto* incluiSub = new QPushButton("Incluir SubGrupo", sub);
    auto* confirmaSub = new QPushButton("Confirmar os Dados", sub);
    bs->addStretch(1);
    bs->addWidget(incluiSub);
    bs->addWidget(confirmaSub);
    QObject::connect(incluiSub, &QPushButton::clicked, this, [this] { IncluiSubGrupo(); });
    QObject::connect(confirmaSub, &QPushButton::clicked, this, [this] { ConfirmaSubGrupos(); });
    PgGrupos->addTab(sub, "&SubGrupo");
    raiz->addWidget(FrameCadastro(*this));

    FFonteGrupos = std::make_unique<db::TDataSource>(DmProdutos->CdsGrupo);
    FModeloGrupos = std::make_unique<ui::TDataGridModel>(*FFonteGrupos);
    GridGrupos->setModel(FModeloGrupos.get());
    FFonteSub = std::make_unique<db::TDataSource>(DmProdutos->CdsSubGrupo);
    FModeloSub = std::make_unique<ui::TDataGridModel>(*FFonteSub);
    GridSubGrupos->setModel(FModeloSub.get());
    // A click shows the group of that row, but not while a group is being entered or changed:
    // moving on would replace the typed text with that of another row.
    QObject::connect(GridGrupos, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (EmEdicao(DmProdutos->CdsGrupo)) return;
        FFonteGrupos->MoveTo(i.row());
        MostraGrupo();
    });
    // Subgroups are read on entering their tab, so they are those of the group selected at that
    // moment.
    QObject::connect(PgGrupos, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 1) EntraSubGrupos();
    });
    // The group dataset is shared with the product form, so it is read afresh at each showing
    // before the fields are filled from it.
    OnShow = [this](QObject*) {
        DataWork = &DmProdutos->CdsGrupo;
        DmProdutos->Dados_Grupo();
        FModeloGrupos->Refresh();
        MostraGrupo();
        PgGrupos->setCurrentIndex(0);
    };
    // Both datasets are closed for whoever uses them next; ActGrupoExecute therefore loads its
    // lists again after this window.
    OnClose = [](QObject*) {
        DmProdutos->CdsGrupo.Close();
        DmProdutos->CdsSubGrupo.Close();
    };
}

// The models are destroyed before the grids, which belong to the window, so the grids let go of
// them here.
TFrmCadGrupo::~TFrmCadGrupo() {
    GridGrupos->setModel(nullptr);
    GridSubGrupos->setModel(nullptr);
}

// Copies the current group to the fields; with no row they are blank and unticked.
void TFrmCadGrupo::MostraGrupo() {
    const db::TDataSet& g = DmProdutos->CdsGrupo;
    const bool linha = g.Active() && !g.IsEmpty();
    EdtDescricao->setText(linha ? Q(rtl::Trim(g.FieldByName("DESCRICAO").AsString())) : QString());
    ChkAtivo->setChecked(linha && g.FieldByName("ATIVO").AsString() == "T");
    ChkAtivoVenda->setChecked(linha && g.FieldByName("ATIVO_VENDA").AsString() == "T");
}

// The first tab is brought forward because the new group is typed there. The base window starts
// the record, and MostraGrupo then clears the previous group from the fields.
void TFrmCadGrupo::ActIncluirExecute() {
    PgGrupos->setCurrentIndex(0);
    TFrmCadPadrao::ActIncluirExecute();
    MostraGrupo();
    EdtDescricao->setFocus();
}

// Saves the fields into the new group or, when none is being entered, into the selected one. A
// group is therefore changed by selecting it, typing over its text and confirming. With an empty
// list there is nothing to change and the call ends.
void TFrmCadGrupo::ActConfirmarExecute() {
    db::TClientDataSet& g = DmProdutos->CdsGrupo;
    if (!g.Active()) return;
    if (!EmEdicao(g)) {
        if (g.IsEmpty()) return;
        g.Edit();
    }
    g.FieldByName("DESCRICAO").SetAsString(rtl::AnsiUpperCase(rtl::Trim(S(EdtDescricao->text()))));
    g.FieldByName("ATIVO").SetAsString(ChkAtivo->isChecked() ? "T" : "F");
    g.FieldByName("ATIVO_VENDA").SetAsString(ChkAtivoVenda->isChecked() ? "T" : "F");
    // The base window saves DataWork, which is this same group dataset, so the fields must be in
    // the record before the call.
    TFrmCadPadrao::ActConfirmarExecute();
    FModeloGrupos->Refresh();
}

void TFrmCadGrupo::ActCancelarExecute() {
    TFrmCadPadrao::ActCancelarExecute();
    FModeloGrupos->Refresh();
    // The record has its old values back after the cancel, and the fields are filled from it
    // again.
    MostraGrupo();
}

// Loads the subgroups of the selected group; without a group the grid keeps what it had.
void TFrmCadGrupo::EntraSubGrupos() {
    const db::TDataSet& g = DmProdutos->CdsGrupo;
    if (!g.Active() || g.IsEmpty()) return;
    DmProdutos->Dados_SubGrupo(g.FieldByName("ID").AsInteger());
    FModeloSub->Refresh();
    HabilitaBotoesFrame(this, &DmProdutos->CdsSubGrupo);
}

// Starts a subgroup, active and of type 0 by default. It needs a selected group that is not itself
// being edited, and is refused while another subgroup is still open for typing.
void TFrmCadGrupo::IncluiSubGrupo() {
    const db::TDataSet& g = DmProdutos->CdsGrupo;
    if (!g.Active() || g.IsEmpty() || EmEdicao(g)) return;
    db::TClientDataSet& s = DmProdutos->CdsSubGrupo;
    // The set may not have been loaded yet, and a row can be added only to an open one.
    if (!s.Active()) EntraSubGrupos();
    if (EmEdicao(s)) return;
    s.Append();
    EdtSubDescricao->clear();
    ChkSubAtivo->setChecked(true);
    CbxSubTipo->setCurrentIndex(0);
    EdtSubDescricao->setFocus();
}

// Takes the typed subgroup into its row, if one is open, and saves the set. The fields are ignored
// otherwise, so a saved subgroup is not overwritten by text left in them.
void TFrmCadGrupo::ConfirmaSubGrupos() {
    db::TClientDataSet& s = DmProdutos->CdsSubGrupo;
    if (!s.Active()) return;
    if (EmEdicao(s)) {
        s.FieldByName("DESCRICAO").SetAsString(rtl::AnsiUpperCase(rtl::Trim(S(EdtSubDescricao->text()))));
        s.FieldByName("ATIVO").SetAsString(ChkSubAtivo->isChecked() ? "T" : "F");
        s.FieldByName("TIPO").SetAsInteger(CbxSubTipo->currentIndex());
    }
    GravaDataSet(s);
    FModeloSub->Refresh();
}

// ============================================================== suppliers of a product

TFrmCadProdFornecedor::TFrmCadProdFornecedor(QWidget* parent) : TFrmCadPadrao(parent) {
    SetCaption("Cadastro de Fornecedores do produto");
    SetClientWidth(680);
    SetClientHeight(420);
    auto* raiz = new QVBoxLayout(this);
    PgFornecedor = new QTabWidget(this);
    raiz->addWidget(PgFornecedor, 1);
    // Built without a parent: addTab gives it to the tab widget, which then owns it.
    GridFornecedor = GradeSomenteLeitura(nullptr);
    PgFornecedor->addTab(GridFornecedor, "Consultar");
    auto* cadastro = new QWidget;
    auto* f = new QFormLayout(cadastro);
    CbxFornecedor = new QComboBox(cadastro);
    EdtValorCompra = new QLineEdit(cadastro);
    f->addRow("Fornecedor", CbxFornecedor);
    f->addRow("Valor de compra", EdtValorCompra);
    PgFornecedor->addTab(cadastro, "Cadastrar");
    raiz->addWidget(FrameCadastro(*this));
    FFonte = std::make_unique<db::TDataSource>(DmProdutos->CdsProdutoFornecedor);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    GridFornecedor->setModel(FModelo.get());
    QObject::connect(GridFornecedor->horizontalHeader(), &QHeaderView::sectionClicked, this,
                     [this](int c) { OrdenaGridTitulo(DmProdutos->CdsProdutoFornecedor, GridFornecedor, c); });
    // Needs sIDProduto set before ShowModal. The supplier list is read at each showing, so
    // contacts registered since then appear; the id travels with the entry and the name is for
    // display.
    OnShow = [this](QObject*) {
        DataWork = &DmProdutos->CdsProdutoFornecedor;
        DmProdutos->Dados_ProdFornecedor(sIDProduto);
        CbxFornecedor->clear();
        TConsulta c({"select contato.id,contato.nome from contato",
                     "where (contato.tipo_contato = 'F' or contato.tipo_contato = 'A')", "order by contato.nome"});
        c.q.Open();
        for (c.q.First(); !c.q.Eof(); c.q.Next())
            CbxFornecedor->addItem(Q(rtl::Trim(c.F("NOME").AsString())), c.F("ID").AsInteger());
        FModelo->Refresh();
        PgFornecedor->setCurrentIndex(0);
    };
}

TFrmCadProdFornecedor::~TFrmCadProdFornecedor() { GridFornecedor->setModel(nullptr); }

// The new row is tied to the product here, since the form has no field for it.
void TFrmCadProdFornecedor::ActIncluirExecute() {
    PgFornecedor->setCurrentIndex(1);
    TFrmCadPadrao::ActIncluirExecute();
    DataWork->FieldByName("IDPRODUTO").SetAsInteger(sIDProduto);
    EdtValorCompra->clear();
    CbxFornecedor->setFocus();
}

// Requires a supplier and a readable purchase price before the row is filled; otherwise it warns
// and the row stays open for correction. A saved row carries the current date as that of the last
// purchase.
void TFrmCadProdFornecedor::ActConfirmarExecute() {
    if (EmEdicao(*DataWork)) {
        const int fornecedor = CbxFornecedor->currentData().toInt();
        double valor = 0;
        if (fornecedor <= 0 || !rtl::TryStrToFloat(rtl::Trim(S(EdtValorCompra->text())), valor)) {
            Aviso("Informe o fornecedor e o valor de compra!");
            return;
        }
        // The data module names the supplier from the current row of the lookup list.
        ReabreDataSet(DmQuendor->CdsConsulta, {"select contato.id,contato.nome from contato", "where contato.id = :pID"},
                      [&](db::TSQLQuery& q) { q.ParamByName("pID").SetAsInteger(fornecedor); });
        DataWork->FieldByName("IDFORNECEDOR").SetAsInteger(fornecedor);
        DataWork->FieldByName("VALOR_COMPRA").SetAsFloat(valor);
        DataWork->FieldByName("DATA_ULTCOMPRA").SetAsDateTime(DataAtual());
    }
    TFrmCadPadrao::ActConfirmarExecute();
    FModelo->Refresh();
    PgFornecedor->setCurrentIndex(0);
}

// ============================================================== composition

TFrmProdComposto::TFrmProdComposto(QWidget* parent) : TFrmCadPadrao(parent) {
    SetCaption("Composição do Produto");
    SetClientWidth(680);
    SetClientHeight(420);
    auto* raiz = new QVBoxLayout(this);
    PgComposicao = new QTabWidget(this);
    raiz->addWidget(PgComposicao, 1);
    GridComposicao = GradeSomenteLeitura(nullptr);
    PgComposicao->addTab(GridComposicao, QString::fromUtf8("Composição"));
    auto* cadastro = new QWidget;
    auto* f = new QFormLayout(cadastro);
    CbxComponente = new QComboBox(cadastro);
    EdtQuantidade = new QLineEdit(cadastro);
    f->addRow("Componente", CbxComponente);
    f->addRow("Quantidade", EdtQuantidade);
    PgComposicao->addTab(cadastro, "Cadastro");
    raiz->addWidget(FrameCadastro(*this));
    FFonte = std::make_unique<db::TDataSource>(DmProdutos->CdsProdutoComposto);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    GridComposicao->setModel(FModelo.get());
    // Needs sIdProduto set before ShowModal. The product itself is left out of the components
    // offered, so that it cannot be chosen as a part of itself.
    OnShow = [this](QObject*) {
        DataWork = &DmProdutos->CdsProdutoComposto;
        DmProdutos->Dados_ProdComposto(sIdProduto);
        CbxComponente->clear();
        TConsulta c({"select produtos.id,produtos.descricao,", "produtos.unidade,produtos.PRECO_COMPRA from produtos",
                     "order by produtos.descricao"});
        c.q.Open();
        for (c.q.First(); !c.q.Eof(); c.q.Next())
            if (c.F("ID").AsInteger() != sIdProduto)
                CbxComponente->addItem(Q(rtl::Trim(c.F("DESCRICAO").AsString())), c.F("ID").AsInteger());
        FModelo->Refresh();
        PgComposicao->setCurrentIndex(0);
    };
}

TFrmProdComposto::~TFrmProdComposto() { GridComposicao->setModel(nullptr); }

void TFrmProdComposto::ActIncluirExecute() {
    PgComposicao->setCurrentIndex(1);
    TFrmCadPadrao::ActIncluirExecute();
    // In these rows ID is the composite product and ID_PRODUTO, set on confirming, the component;
    // swapping them would turn the composition round.
    DataWork->FieldByName("ID").SetAsInteger(sIdProduto);
    EdtQuantidade->setText("1");
    CbxComponente->setFocus();
}

// Completes the component row. The component must be chosen and the quantity be a number above 0;
// otherwise the user is warned and the row stays open.
void TFrmProdComposto::ActConfirmarExecute() {
    if (EmEdicao(*DataWork)) {
        const int componente = CbxComponente->currentData().toInt();
        double quantidade = 0;
        if (componente <= 0 || !rtl::TryStrToFloat(rtl::Trim(S(EdtQuantidade->text())), quantidade) ||
            quantidade <= 0) {
            Aviso("Informe o componente e a quantidade!");
            return;
        }
        // Description, unit and price are read at this moment and copied into the row, so a later
        // change of the component's price does not by itself alter rows already stored.
        TConsulta c({"select produtos.descricao,produtos.unidade,produtos.preco_compra from produtos",
                     "where produtos.id = :pID"});
        c.P("pID").SetAsInteger(componente);
        c.q.Open();
        DataWork->FieldByName("ID_PRODUTO").SetAsInteger(componente);
        DataWork->FieldByName("QUANTIDADE").SetAsFloat(quantidade);
        DataWork->FieldByName("DESCRICAO").SetAsString(rtl::LeftStr(c.F("DESCRICAO").AsString(), 90));
        DataWork->FieldByName("UNIDADE").SetAsString(c.F("UNIDADE").AsString());
        // The value is that of the line, not of one unit: 2 units at 3.50 give 7.00.
        DataWork->FieldByName("VALOR").SetAsFloat(rtl::Currency(quantidade) * c.F("PRECO_COMPRA").AsFloat());
    }
    TFrmCadPadrao::ActConfirmarExecute();
    FModelo->Refresh();
    PgComposicao->setCurrentIndex(0);
}

// ============================================================== stock per company

TFrmEstoqueLoja::TFrmEstoqueLoja(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Estoque por lojas");
    SetClientWidth(520);
    SetClientHeight(300);
    auto* raiz = new QVBoxLayout(this);
    GridEstoque = GradeSomenteLeitura(this);
    raiz->addWidget(GridEstoque, 1);
    // This window has its own query and dataset, so opening it does not disturb the stock row the
    // product form holds in DmProdutos. The text given here is replaced by the one in OnShow
    // before any row is shown.
    LigaCadeia(QryEstoque, DspEstoque, CdsEstoque, "ESTOQUE", {"select * from estoque"});
    FFonte = std::make_unique<db::TDataSource>(CdsEstoque);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    GridEstoque->setModel(FModelo.get());
    OnShow = [this](QObject*) {
        // Lists the product's quantity in each company that has a stock row for it; a company
        // without one does not appear.
        ReabreDataSet(CdsEstoque,
                      {"select e.idempresa,x.razao_social,e.quantidade from estoque e",
                       "inner join empresa x on e.idempresa = x.id", "where e.idproduto = :pIDProduto"},
                      [this](db::TSQLQuery& q) { q.ParamByName("pIDProduto").SetAsInteger(sIDProduto); });
        if (auto* f = CdsEstoque.FindField("QUANTIDADE")) f->DisplayFormat = "###,###,###0.000";
        FModelo->Refresh();
        // Column 1 is the company name, by its place in the select above; a change of that order
        // must be followed here.
        GridEstoque->setColumnWidth(1, 300);
        GridEstoque->setFocus();
    };
}

TFrmEstoqueLoja::~TFrmEstoqueLoja() { GridEstoque->setModel(nullptr); }

// ============================================================== NCM search

TFrmTabNCM::TFrmTabNCM(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Consultar Código NCM");
    SetClientWidth(720);
    SetClientHeight(420);
    auto* raiz = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    raiz->addLayout(f);
    EdtDescricao = new QLineEdit(this);
    f->addRow(QString::fromUtf8("Descrição"), EdtDescricao);
    GridNCM = GradeSomenteLeitura(this);
    GridNCM->installEventFilter(this);
    raiz->addWidget(GridNCM, 1);
    LigaCadeia(QryNCM, DspNCM, CdsNCM, "NCM", {"select * from ncm"});
    FFonte = std::make_unique<db::TDataSource>(CdsNCM);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    GridNCM->setModel(FModelo.get());
    // Sent on Enter and also when the field loses the focus, so the search needs no button.
    QObject::connect(EdtDescricao, &QLineEdit::editingFinished, this, [this] { Localizar(); });
    QObject::connect(GridNCM, &QTableView::doubleClicked, this, [this] { EscolheLinha(); });
    SetKeyPreview(true);
    // Escape empties the result before closing, which SaiNCM reads as no code chosen. Setting the
    // key to 0 marks it as used.
    OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            sCodigo.clear();
            sExcecao = 0;
            Close();
            key = 0;
        }
    };
    OnShow = [this](QObject*) { EdtDescricao->setFocus(); };
}

TFrmTabNCM::~TFrmTabNCM() { GridNCM->setModel(nullptr); }

// Finds the text anywhere in the description, whatever its case: "cafe" searches for %CAFE%. An
// empty text becomes %% and lists every row that has a description.
void TFrmTabNCM::Localizar() {
    ReabreDataSet(CdsNCM,
                  {"select * from ncm", "where upper(ncm.descricao) like '%'||upper(:pDesc)||'%'",
                   "order by ncm.descricao"},
                  [&](db::TSQLQuery& q) { q.ParamByName("pDesc").SetAsString(rtl::Trim(S(EdtDescricao->text()))); });
    FModelo->Refresh();
    GridNCM->setFocus();
    if (!CdsNCM.IsEmpty()) GridNCM->selectRow(0);
}

// Leaves the code and its exception number for the caller and closes; a null exception counts as
// 0. Without rows the window stays open.
void TFrmTabNCM::EscolheLinha() {
    if (!CdsNCM.Active() || CdsNCM.IsEmpty()) return;
    if (GridNCM->currentIndex().isValid()) FFonte->MoveTo(GridNCM->currentIndex().row());
    sCodigo = rtl::Trim(CdsNCM.FieldByName("CODIGO").AsString());
    sExcecao = CdsNCM.FieldByName("EXCECAO").IsNull() ? 0 : CdsNCM.FieldByName("EXCECAO").AsInteger();
    Close();
}

bool TFrmTabNCM::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridNCM && Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        EscolheLinha();
        return true;
    }
    return TFrmPadrao::eventFilter(watched, event);
}

// ============================================================== colours and sizes

TFrmProdutoGrade::TFrmProdutoGrade(bool tamanhos, QWidget* parent) : TFrmPadrao(parent), FTamanhos(tamanhos) {
    // One window serves colours and sizes. The flag given to the constructor decides the caption,
    // the dataset, the field that is typed and which table is reloaded.
    SetCaption(tamanhos ? "Tamanhos para produtos" : "Cores para produtos");
    SetClientWidth(420);
    SetClientHeight(360);
    auto* raiz = new QVBoxLayout(this);
    Grid = GradeSomenteLeitura(this);
    Grid->installEventFilter(this);
    raiz->addWidget(Grid, 1);
    FEdicao = new QWidget(this);
    auto* le = new QHBoxLayout(FEdicao);
    le->addWidget(new QLabel(tamanhos ? "Metragem" : "Nome", FEdicao));
    EdtValor = new QLineEdit(FEdicao);
    le->addWidget(EdtValor, 1);
    auto* inclui = new QPushButton("Incluir", FEdicao);
    le->addWidget(inclui);
    raiz->addWidget(FEdicao);
    raiz->addWidget(new QLabel(QString::fromUtf8("Enter - confirmar"), this));
    QObject::connect(inclui, &QPushButton::clicked, this, [this] { IncluiLinha(); });
    // Both are client datasets of the data module, which GravaLinhas counts on when it casts the
    // source's dataset back.
    db::TClientDataSet& ds = tamanhos ? DmProdutos->CdsProdutoTamanho : DmProdutos->CdsProdutoCor;
    FFonte = std::make_unique<db::TDataSource>(ds);
    FModelo = std::make_unique<ui::TDataGridModel>(*FFonte);
    Grid->setModel(FModelo.get());
    QObject::connect(Grid, &QTableView::doubleClicked, this, [this] { EscolheLinha(); });
    // The table is read again at each showing, and the entry row is hidden in pick-only mode, so
    // the caller must set that flag before ShowModal.
    OnShow = [this](QObject*) {
        if (FTamanhos)
            DmProdutos->Dados_ProdTamanho();
        else
            DmProdutos->Dados_ProdCor();
        FModelo->Refresh();
        FEdicao->setVisible(!sApenasConsulta);
        Grid->setFocus();
        Grid->selectRow(0);
    };
}

TFrmProdutoGrade::~TFrmProdutoGrade() { Grid->setModel(nullptr); }

// Adds the typed colour or size to the set in memory; the database gets it when Enter on the grid
// calls GravaLinhas. An empty text or pick-only mode adds nothing.
void TFrmProdutoGrade::IncluiLinha() {
    const std::string valor = rtl::Trim(S(EdtValor->text()));
    if (sApenasConsulta || valor.empty()) return;
    db::TDataSet& ds = FFonte->DataSet();
    if (FTamanhos) {
        double metragem = 0;
        // Checked before the row is appended, so that a text that is no number leaves no half-made
        // row behind.
        if (!rtl::TryStrToFloat(valor, metragem)) {
            Aviso("Informe a metragem do tamanho!");
            return;
        }
        ds.Append();
        ds.FieldByName("METRAGEM").SetAsFloat(metragem);
    } else {
        ds.Append();
        ds.FieldByName("NOME").SetAsString(rtl::AnsiUpperCase(valor));
    }
    ds.Post();
    EdtValor->clear();
    FModelo->Refresh();
}

// Saves the rows added since the last reload, after a question; a no keeps them in memory. The
// table is read again after the save, so the grid shows the rows as stored.
void TFrmProdutoGrade::GravaLinhas() {
    if (!MensagemConfirmacao("Confirma os dados?")) return;
    auto& ds = static_cast<db::TClientDataSet&>(FFonte->DataSet());
    GravaDataSet(ds);
    if (FTamanhos)
        DmProdutos->Dados_ProdTamanho();
    else
        DmProdutos->Dados_ProdCor();
    FModelo->Refresh();
}

// Works in pick-only mode alone: in the editing mode a double click does nothing. The caller takes
// a choice as made when sID is above 0.
void TFrmProdutoGrade::EscolheLinha() {
    db::TDataSet& ds = FFonte->DataSet();
    if (!sApenasConsulta || !ds.Active() || ds.IsEmpty()) return;
    if (Grid->currentIndex().isValid()) FFonte->MoveTo(Grid->currentIndex().row());
    sID = ds.FieldByName("ID").AsInteger();
    sNome = rtl::Trim(ds.FieldByName(FTamanhos ? "METRAGEM" : "NOME").AsString());
    Close();
}

// Enter has two meanings here: it picks the row in pick-only mode and saves the added rows
// otherwise.
bool TFrmProdutoGrade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid && Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        if (sApenasConsulta)
            EscolheLinha();
        else
            GravaLinhas();
        return true;
    }
    return TFrmPadrao::eventFilter(watched, event);
}
