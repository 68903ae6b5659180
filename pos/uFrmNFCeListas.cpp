/*
 * Backs three windows that list orders in a read-only grid. The shared base runs the text of SQL()
 * through QryLista, DspLista and CdsLista into the grid and arranges the columns by Colunas(); the
 * derived windows supply both and react to the keys. Escolhe, ActEnviarExecute and
 * ActAjustarExecute first call LinhaAtual, so that the fields they read belong to the row under
 * the cursor. The two choosers hand back the order in sIDPedido, while the contingency window
 * sends or edits the order and then reopens its list.
 */
#include "pos/uFrmNFCeListas.h"

#include <QAction>
#include <QBrush>
#include <QColor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include "core/uDmQuendor.h"
#include "core/uEmissaoNFCe.h"
#include "core/uLibrary.h"
#include "nfe/component/BrioNFe.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/ui/DataSource.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Dialogs.h"
#include "pos/uJanela.h"

using janela::Q;
using janela::S;

// The grid's model with the text colour of each row as the window gives it.
class TModeloCores : public ui::TDataGridModel {
public:
    // The reference to the window stays valid because the window itself owns this model through
    // FModelo.
    TModeloCores(ui::IDataSource& fonte, const TFrmListaNFCe& janela) : ui::TDataGridModel(fonte), FJanela(janela) {}
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::ForegroundRole && index.isValid()) {
            // CorLinha is protected in the window; the friend declaration there lets this model
            // call it.
            const int cor = FJanela.CorLinha(index.row());
            // 0 means "no colour of its own". Black does not clash with it, because qRgb sets the
            // alpha bits and qRgb(0, 0, 0) is therefore not 0.
            if (cor != 0) return QBrush(QColor(static_cast<QRgb>(cor)));
            return {};
        }
        return ui::TDataGridModel::data(index, role);
    }

private:
    const TFrmListaNFCe& FJanela;
};

namespace {

const char* const kMascaraData = "!99/99/0000;1; ";

// Trimmed, so that a value padded with blanks still equals "N" or counts as empty.
std::string Txt(const db::TDataSet& ds, const char* nome) { return rtl::Trim(ds.FieldByName(nome).AsString()); }

// The order columns the three lists read, the shown ones among them: one fixed text.
const char* const kSelectPedidos = "select p.id, p.data_pedido, p.hora_pedido, p.data_entrega, p.hora_entrega, "
                                   "p.idcliente, p.cliente, p.valor_total, p.cancelado, p.status_nfe, p.chave_nfe "
                                   "from pedido p";

}  // namespace

// ============================================================== the shared list

TFrmListaNFCe::TFrmListaNFCe(QWidget* parent) : TFrmPadrao(parent) {
    // Nothing is queried during construction: SQL() and Colunas() are pure virtual here and belong
    // to the derived class, so the derived windows call AbreLista from OnShow.
    SetClientWidth(820);
    SetClientHeight(420);
    GridDados = janela::GradeSomenteLeitura(this);
    GridDados->setObjectName("GridDados");
    // Keys pressed in the grid reach the eventFilter of the derived window before the grid itself
    // sees them.
    GridDados->installEventFilter(this);
    DspLista.Name = "DspLista";
    DspLista.UpdateMode = db::TUpdateMode::upWhereKeyOnly;
    FFonte = std::make_unique<db::TDataSource>(CdsLista);
    FModelo = std::make_unique<TModeloCores>(*FFonte, *this);
    GridDados->setModel(FModelo.get());
}

// The grid is a child widget, deleted by the base destructor after FModelo is already gone.
// Detaching it first keeps the view from holding a destroyed model.
TFrmListaNFCe::~TFrmListaNFCe() { GridDados->setModel(nullptr); }

void TFrmListaNFCe::AbreLista() {
    QryLista.SQLConnection = ConexaoGlobal;
    DspLista.DataSet = &QryLista;
    CdsLista.Provider = &DspLista;
    // Closed before the text is rebuilt, so that Open reads the orders anew instead of finding the
    // set already open.
    CdsLista.Close();
    QryLista.SQL.Clear();
    for (const std::string& l : SQL()) QryLista.SQL.Add(l);
    CdsLista.Open();
    // Without DmQuendor or its PAFECF the mask stays empty, and VALOR_TOTAL then keeps its default
    // format.
    const std::string mascara = DmQuendor && DmQuendor->PAFECF ? DmQuendor->PAFECF->gMascaraDec : std::string();
    const auto colunas = Colunas();
    for (int i = 0; i < CdsLista.FieldCount(); ++i) {
        db::TField& f = CdsLista.Fields(i);
        // The query writes its columns in lower case and Colunas() in upper case, so the names are
        // compared in upper case.
        const std::string nome = rtl::UpperCase(f.FieldName());
        // A test for the beginning of the name: DATA_PEDIDO and DATA_ENTREGA match, HORA_PEDIDO
        // does not.
        if (nome.rfind("DATA_", 0) == 0) {
            f.DisplayFormat = "dd/mm/yyyy";
            f.EditMask = kMascaraData;
        }
        if (nome == "VALOR_TOTAL" && !mascara.empty()) f.DisplayFormat = mascara;
        for (const auto& [campo, titulo] : colunas)
            if (nome == campo) f.DisplayLabel = titulo;
    }
    // Refreshed after Open and the field formats, and before the columns are hidden and moved, so
    // that this work meets the columns of the reopened set.
    FModelo->Refresh();
    // Only the captioned columns, in the order of their captions.
    for (int i = 0; i < CdsLista.FieldCount(); ++i) {
        const std::string nome = rtl::UpperCase(CdsLista.Fields(i).FieldName());
        bool mostra = false;
        for (const auto& c : colunas) mostra = mostra || c.first == nome;
        GridDados->setColumnHidden(i, !mostra);
    }
    for (size_t c = 0; c < colunas.size(); ++c) {
        const db::TField* f = CdsLista.FindField(colunas[c].first);
        if (!f) continue;
        QHeaderView* h = GridDados->horizontalHeader();
        // Field index and visual position differ once a column has moved, so the present position
        // is looked up each time. In the contingency list CHAVE_NFE goes from position 10 to 1,
        // which pushes DATA_ENTREGA from 3 to 4, and the next step takes it from 4 to 2. Hidden
        // columns count as positions too.
        h->moveSection(h->visualIndex(f->Index()), static_cast<int>(c));
    }
    GridDados->resizeColumnsToContents();
    if (!CdsLista.IsEmpty()) GridDados->selectRow(0);
    GridDados->setFocus();
}

bool TFrmListaNFCe::LinhaAtual() {
    if (!CdsLista.Active() || CdsLista.IsEmpty()) return false;
    const QModelIndex i = GridDados->currentIndex();
    // With no current cell in the grid the first row is taken; the check above has made sure that
    // there is one.
    FFonte->MoveTo(i.isValid() ? i.row() : 0);
    return true;
}

// ============================================================== the choosers

TFrmEscolheNFCe::TFrmEscolheNFCe(QWidget* parent) : TFrmListaNFCe(parent) {
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(GridDados, 1);
    raiz->addWidget(new QLabel(QString::fromUtf8("Enter - escolher a NFCe    Esc - sair"), this));
    QObject::connect(GridDados, &QTableView::doubleClicked, this, [this] { Escolhe(); });
    OnShow = [this](QObject*) {
        // Cleared at each showing, so that a window closed without a choice does not hand back the
        // order chosen the time before.
        sIDPedido = 0;
        AbreLista();
    };
}

void TFrmEscolheNFCe::Escolhe() {
    if (!LinhaAtual()) return;
    // A refused row leaves sIDPedido at 0 and the window open, with the focus back in the grid for
    // another choice.
    if (!PodeEscolher()) {
        GridDados->setFocus();
        return;
    }
    sIDPedido = CdsLista.FieldByName("ID").AsInteger();
    Close();
}

// Returning true consumes the key, so the grid does not act on the same Enter or Esc as well.
bool TFrmEscolheNFCe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridDados && janela::Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        Escolhe();
        return true;
    }
    if (watched == GridDados && janela::Tecla(event, {Qt::Key_Escape})) {
        sIDPedido = 0;
        Close();
        return true;
    }
    return TFrmListaNFCe::eventFilter(watched, event);
}

TFrmNFCePendente::TFrmNFCePendente(QWidget* parent) : TFrmEscolheNFCe(parent) {
    SetCaption("Selecionar NFCe pendente");
}

std::vector<std::string> TFrmNFCePendente::SQL() const {
    // Lists orders neither confirmed nor cancelled that have no key, no positive coo and no
    // emission type. Null is tested apart from '' and from <= 0, because an SQL comparison with
    // null is not true and would drop those rows.
    return {kSelectPedidos,
            "where p.confirmada = 'N' and p.cancelado = 'N'",
            "and (p.chave_nfe is null or p.chave_nfe = '')",
            "and (p.coo is null or p.coo <= 0)",
            "and p.nfe_tipoemiss is null",
            "order by p.data_entrega desc"};
}

std::vector<std::pair<std::string, std::string>> TFrmNFCePendente::Colunas() const {
    return {{"DATA_PEDIDO", "Data Gerado"},
            {"DATA_ENTREGA", "Data Envio"},
            {"IDCLIENTE", "Cliente"},
            {"CLIENTE", "Nome do Cliente"},
            {"VALOR_TOTAL", "Valor Total"}};
}

TFrmNFCeEmitida::TFrmNFCeEmitida(QWidget* parent) : TFrmEscolheNFCe(parent) {
    SetCaption("Selecionar NFCe emitida");
}

std::vector<std::string> TFrmNFCeEmitida::SQL() const {
    // The cast leaves just the day of data_entrega, so a time of day in it does not keep an order
    // of today out of the list.
    return {kSelectPedidos,
            "where cast(p.data_entrega as date) = current_date and p.confirmada = 'S'",
            "and p.chave_nfe is not null and p.chave_nfe <> ''",
            "and (p.coo is null or p.coo <= 0)",
            "order by p.data_entrega desc"};
}

std::vector<std::pair<std::string, std::string>> TFrmNFCeEmitida::Colunas() const {
    return {{"DATA_PEDIDO", "Data Gerado"}, {"DATA_ENTREGA", "Data Envio"},  {"IDCLIENTE", "Cliente"},
            {"CLIENTE", "Nome do Cliente"}, {"VALOR_TOTAL", "Valor Total"}, {"STATUS_NFE", "Status"},
            {"CHAVE_NFE", "Chave NFCe"}};
}

bool TFrmNFCeEmitida::PodeEscolher() {
    // CANCELADO has no caption and is hidden in the grid, but the query selects it for this test.
    // Any value other than "N", an empty one included, refuses the row.
    if (Txt(CdsLista, "CANCELADO") == "N") return true;
    janela::Aviso("A NFCe selecionada já esta cancelada!");
    return false;
}

int TFrmNFCeEmitida::CorLinha(int registro) const {
    const db::TField* f = CdsLista.FindField("STATUS_NFE");
    if (!f) return 0;
    // The status is read by row number and not from the current row of CdsLista, since the grid
    // asks for the colour of every row it paints.
    const std::string status = rtl::Trim(FFonte->DisplayText(registro, f->Index()));
    if (status == "100") return static_cast<int>(qRgb(0, 128, 0));
    // These three statuses are red and "100" is green; anything else, an empty status included, is
    // black.
    if (status == "101" || status == "128" || status == "135") return static_cast<int>(qRgb(255, 0, 0));
    return static_cast<int>(qRgb(0, 0, 0));
}

// ============================================================== the contingency list

namespace {
// The form owns the action. Adding it to the form together with the window context lets the
// shortcut work wherever the focus is in that window. The constructor calls this from its
// initialiser list, which works because the base widget is already built by then.
QAction* Acao(QWidget* form, const char* nome, const char* texto, const QKeySequence& tecla) {
    auto* a = new QAction(QString::fromUtf8(texto), form);
    a->setObjectName(nome);
    a->setShortcut(tecla);
    a->setShortcutContext(Qt::WindowShortcut);
    form->addAction(a);
    return a;
}
}  // namespace

TFrmListaContigencia::TFrmListaContigencia(QWidget* parent)
    : TFrmListaNFCe(parent),
      ActEnviar(Acao(this, "ActEnviar", "Alt+F - Enviar NFCe", QKeySequence(Qt::ALT | Qt::Key_F))),
      ActAjustar(Acao(this, "ActAjustar", "F5 - Ajustar Dados NFCe", QKeySequence(Qt::Key_F5))),
      ActFechar(Acao(this, "ActFechar", "Alt+S - Fechar", QKeySequence(Qt::ALT | Qt::Key_S))) {
    SetCaption("Lista NFCe em Contigencia");
    SetClientHeight(520);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(GridDados, 1);

    PnAjuste = new QGroupBox(this);
    PnAjuste->setObjectName("PnAjuste");
    auto* ajuste = new QGridLayout(PnAjuste);
    ajuste->addWidget(new QLabel("Procolo NFe", PnAjuste), 0, 0);
    EdtProtocolo = new QLineEdit(PnAjuste);
    EdtProtocolo->setObjectName("EdtProtocolo");
    EdtProtocolo->setMaxLength(100);
    EdtProtocolo->installEventFilter(this);
    ajuste->addWidget(EdtProtocolo, 1, 0);
    ajuste->addWidget(new QLabel(QString::fromUtf8("Nº do Recibo"), PnAjuste), 0, 1);
    EdtRecibo = new QLineEdit(PnAjuste);
    EdtRecibo->setObjectName("EdtRecibo");
    EdtRecibo->setMaxLength(100);
    EdtRecibo->installEventFilter(this);
    ajuste->addWidget(EdtRecibo, 1, 1);
    RgTipoEmissao = new QGroupBox(QString::fromUtf8(" Tipo de Emissão "), PnAjuste);
    RgTipoEmissao->setObjectName("RgTipoEmissao");
    auto* tipos = new QGridLayout(RgTipoEmissao);
    const char* const nomes[] = {"Normal", "Contingência", "SCAN", "DPEC", "FSDA", "SVCAN", "SVCRS", "SVCSP",
                                 "OffLine"};
    // The position in the array is one less than the number stored in NFE_TIPOEMISS: "OffLine" is
    // index 8 and is stored as 9. Three buttons go to a row, so index 5 lands in row 1, column 2.
    for (int i = 0; i < 9; ++i) {
        TiposEmissao[i] = new QRadioButton(QString::fromUtf8(nomes[i]), RgTipoEmissao);
        tipos->addWidget(TiposEmissao[i], i / 3, i % 3);
    }
    ajuste->addWidget(RgTipoEmissao, 2, 0, 1, 2);
    auto* botoesAjuste = new QHBoxLayout;
    botoesAjuste->addStretch(1);
    BtnConfirmar = new QPushButton("Confirmar", PnAjuste);
    BtnConfirmar->setObjectName("BtnConfirmar");
    BtnCancelar = new QPushButton("Cancelar", PnAjuste);
    BtnCancelar->setObjectName("BtnCancelar");
    botoesAjuste->addWidget(BtnConfirmar);
    botoesAjuste->addWidget(BtnCancelar);
    ajuste->addLayout(botoesAjuste, 3, 0, 1, 2);
    // Hidden until ActAjustarExecute has loaded an order into it.
    PnAjuste->setVisible(false);
    raiz->addWidget(PnAjuste);
    raiz->addLayout(janela::BarraBotoes(this, {ActEnviar, ActAjustar, ActFechar}));

    QObject::connect(ActEnviar, &QAction::triggered, this, [this] { ActEnviarExecute(); });
    QObject::connect(ActAjustar, &QAction::triggered, this, [this] { ActAjustarExecute(); });
    QObject::connect(ActFechar, &QAction::triggered, this, [this] { Close(); });
    QObject::connect(BtnConfirmar, &QPushButton::clicked, this, [this] { BtnConfirmarClick(); });
    QObject::connect(BtnCancelar, &QPushButton::clicked, this, [this] { BtnCancelarClick(); });
    OnShow = [this](QObject*) { AbreLista(); };
}

std::vector<std::string> TFrmListaContigencia::SQL() const {
    // The type 9 required here is the "OffLine" button of the adjustment panel, so an order saved
    // with another type is gone from the list at the next Reabre.
    return {kSelectPedidos,
            "where p.nfe_tipoemiss = 9 and p.chave_nfe is not null and p.chave_nfe <> ''", "order by p.id"};
}

std::vector<std::pair<std::string, std::string>> TFrmListaContigencia::Colunas() const {
    return {{"ID", "Código"}, {"CHAVE_NFE", "Chave NFCe"}, {"DATA_ENTREGA", "Data Emissão"}};
}

void TFrmListaContigencia::Reabre() {
    // AbreLista puts the cursor on the first row, so the row is remembered beforehand. If the last
    // of five rows (index 4) was sent and four remain, 4 > 4 fails and the cursor stays on the
    // first row.
    const int linha = GridDados->currentIndex().isValid() ? GridDados->currentIndex().row() : 0;
    AbreLista();
    if (CdsLista.RecordCount() > linha) GridDados->selectRow(linha);
}

void TFrmListaContigencia::ActEnviarExecute() {
    if (!LinhaAtual()) return;
    // The id and the key are copied at the start because the steps after the send, a new XML or a
    // file from disk, need them again.
    const int id = CdsLista.FieldByName("ID").AsInteger();
    const std::string chave = Txt(CdsLista, "CHAVE_NFE");
    bool semXML = false;
    // A refusal or a failure is told by the send itself; an authorisation is told here.
    if (EnviarNFCeContingencia(id, chave, &semXML)) InformaAutorizacao(id);
    // semXML tells a missing XML apart from the other outcomes; without it there is nothing to
    // rebuild or look for, and the list is just read again.
    if (!semXML) {
        Reabre();
        return;
    }
    if (ui::MessageDlg("Arquivo XML não localizado no banco de dados!\r\nGerar um novo XML?",
                       ui::TMsgDlgType::mtConfirmation, ui::mbYes | ui::mbNo) == ui::mrYes) {
        // A rebuilt XML is not sent at once: the message asks the user to send again. Answering No
        // to the rebuild leads to the search for a file instead.
        if (RegerarXMLNFCe(id, chave)) {
            ui::MessageDlg("XML gerado e salvo com sucesso. Tente enviar novamente!", ui::TMsgDlgType::mtInformation,
                           ui::mbOK);
            Reabre();
        }
        return;
    }
    if (ui::MessageDlg("Deseja localizar nas pasta de arquivos?", ui::TMsgDlgType::mtConfirmation,
                       ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    // The variable starts as the component's save folder and is then used as the chosen file. The
    // send is skipped when the dialog is cancelled or the file does not exist.
    std::string arquivo = paf::DmBrio->BrioNFe1->Configuracoes().Arquivos().PathSalvar();
    if (ui::Dialogs().OpenFile("Localizar XML da NFCe", "Arquivos XML|*.xml|Todos os Arquivos|*.*", arquivo) &&
        rtl::FileExists(arquivo))
        if (EnviarNFCeArquivo(id, chave, arquivo)) InformaAutorizacao(id);
    Reabre();
}

// The authorisation the order now holds, with when it was given.
void TFrmListaContigencia::InformaAutorizacao(int id) {
    // The order is loaded again, since the list does not select the protocol or the authorisation
    // time.
    if (!DmQuendor->Dados_Pedido(id, 0)) return;
    const db::TDataSet& p = DmQuendor->CdsPedidos;
    const std::string protocolo = rtl::Trim(Txt(p, "PROTOCOLO_NFE"));
    // An empty protocol or the text "CONT.OFFLINE" is not an authorisation, so no message appears.
    if (protocolo.empty() || protocolo == "CONT.OFFLINE") return;
    std::string quando;
    // Date and time are each optional: without a date neither is shown, and without a time only
    // the day. In the time format "nn" stands for minutes, because "mm" is the month.
    if (!p.FieldByName("DATA_AUTORIZA").IsNull())
        quando = " em " + rtl::FormatDateTime("dd/mm/yyyy", p.FieldByName("DATA_AUTORIZA").AsDateTime()) +
                 (p.FieldByName("HORA_AUTORIZA").IsNull()
                      ? std::string()
                      : " às " + rtl::FormatDateTime("hh:nn:ss", p.FieldByName("HORA_AUTORIZA").AsDateTime()));
    ui::MessageDlg("NFCe " + rtl::Trim(Txt(p, "NUMERO_DOC")) + " autorizada pela SEFAZ" + quando + ".\r\nProtocolo: " +
                       protocolo,
                   ui::TMsgDlgType::mtInformation, ui::mbOK);
}

void TFrmListaContigencia::ActAjustarExecute() {
    if (!LinhaAtual()) return;
    // Kept in a field because the confirmation comes later, when the grid's cursor may stand on
    // another row.
    FIDAjuste = CdsLista.FieldByName("ID").AsInteger();
    if (!DmQuendor->Dados_Pedido(FIDAjuste, 0)) {
        janela::Aviso("Pedido não localizado. Verifique!");
        return;
    }
    const db::TDataSet& p = DmQuendor->CdsPedidos;
    EdtProtocolo->setText(Q(Txt(p, "PROTOCOLO_NFE")));
    EdtRecibo->setText(Q(Txt(p, "RECIBO_NFE")));
    const int tipo = p.FieldByName("NFE_TIPOEMISS").IsNull() ? 0 : p.FieldByName("NFE_TIPOEMISS").AsInteger();
    // The stored type less one is the button's index, so type 9 checks index 8.
    for (int i = 0; i < 9; ++i) TiposEmissao[i]->setChecked(i == tipo - 1);
    PnAjuste->setVisible(true);
    EdtProtocolo->selectAll();
    EdtProtocolo->setFocus();
}

int TFrmListaContigencia::TipoEmissaoEscolhido() const {
    for (int i = 0; i < 9; ++i)
        if (TiposEmissao[i]->isChecked()) return i;
    return -1;
}

void TFrmListaContigencia::BtnConfirmarClick() {
    const std::string protocolo = rtl::Trim(S(EdtProtocolo->text()));
    const std::string recibo = rtl::Trim(S(EdtRecibo->text()));
    // Both boxes are required, and a box holding just blanks counts as empty because the texts
    // were trimmed. Nothing has been written to the order at this point.
    if (protocolo.empty() || recibo.empty()) {
        janela::Aviso("É necessário informar o protocolo e número do recibo.");
        EdtProtocolo->selectAll();
        EdtProtocolo->setFocus();
        return;
    }
    if (TipoEmissaoEscolhido() < 0) {
        janela::Aviso("Escolha o tipo de emissão da NFCe.");
        return;
    }
    // Loaded again before the edit because CdsPedidos is shared: InformaAutorizacao, for one,
    // loads the order it reports into it.
    if (!DmQuendor->Dados_Pedido(FIDAjuste, 0)) {
        janela::Aviso("Pedido não localizado. Verifique!");
        return;
    }
    janela::Aviso("Confira novamente os dados para evitar problemas na geração do SPED Fiscal!");
    if (ui::MessageDlg("Confirma a gravação dos dados informados?", ui::TMsgDlgType::mtConfirmation,
                       ui::mbYes | ui::mbNo) == ui::mrYes) {
        db::TClientDataSet& p = DmQuendor->CdsPedidos;
        p.Edit();
        // The status is set to "100" whatever it was before, which is also the value the issued
        // list paints green.
        p.FieldByName("STATUS_NFE").SetAsString("100");
        p.FieldByName("PROTOCOLO_NFE").SetAsString(protocolo);
        p.FieldByName("RECIBO_NFE").SetAsString(recibo);
        // Turns the button's index back into the stored number, the reverse of the step in
        // ActAjustarExecute.
        p.FieldByName("NFE_TIPOEMISS").SetAsInteger(TipoEmissaoEscolhido() + 1);
        // When the save fails the panel stays visible with what was typed, so the user can confirm
        // again.
        if (GravaDataSet(p)) PnAjuste->setVisible(false);
    }
    // Also reached after a No, which changes nothing in the order and leaves the panel visible.
    Reabre();
}

void TFrmListaContigencia::BtnCancelarClick() {
    PnAjuste->setVisible(false);
    Reabre();
}

bool TFrmListaContigencia::eventFilter(QObject* watched, QEvent* event) {
    if (watched == GridDados && janela::Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        // Enter on a row does the same as Alt+F and sends that order.
        ActEnviarExecute();
        return true;
    }
    if (watched == GridDados && janela::Tecla(event, {Qt::Key_Escape})) {
        Close();
        return true;
    }
    // Enter moves back and forth between the protocol and receipt boxes and saves nothing; saving
    // takes the Confirmar button.
    if (watched == EdtProtocolo && janela::Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        EdtRecibo->setFocus();
        return true;
    }
    if (watched == EdtRecibo && janela::Tecla(event, {Qt::Key_Return, Qt::Key_Enter})) {
        EdtProtocolo->setFocus();
        return true;
    }
    return TFrmListaNFCe::eventFilter(watched, event);
}
