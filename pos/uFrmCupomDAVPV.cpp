/*
 * Lists the open orders that wait for a coupon and ends with one of them in sIDPedido, to issue
 * or, with sCancelado set, to cancel. An order comes from the grid, from a text file picked by
 * hand, or from the first usable file a one-second timer finds in the "txt" folder. The actions
 * stop the timer first and, unless they close the window, start it again through Rearma. The modal
 * result is mrOk for both issuing and cancelling, so the caller must read sCancelado too.
 */
#include "pos/uFrmCupomDAVPV.h"

#include <QAction>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uMenuFiscalDialogo.h"

namespace {
paf::TFuncoesPAF& PAF() { return *DmQuendor->PAFECF; }
// Both settings are needed: text import in general, and its automatic form. The folder is watched
// only then.
bool Automatico() { return PAF().gArqTXTDav && PAF().gTXTAutomatico; }
bool Pergunta(const std::string& texto) {
    return ui::MessageDlg(texto, ui::TMsgDlgType::mtConfirmation, ui::mbYes | ui::mbNo) == ui::mrYes;
}
}  // namespace

TFrmCupomDAVPV::TFrmCupomDAVPV(QWidget* parent) : TFrmPadrao(parent) {
    setObjectName("FrmCupomDAVPV");
    SetCaption("Emitir Cupom Fiscal de DAV ou PV");
    SetClientWidth(760);
    SetClientHeight(420);
    auto* caixa = new QVBoxLayout(this);
    // The column numbers are used elsewhere by position: 0 also carries the order's id, 3 is the
    // amount and 5 the pre-sale number. Reordering them means changing CarregaLista and
    // ActCancelarExecute.
    Grid = new QTableWidget(0, 6, this);
    Grid->setObjectName("Grid");
    Grid->setHorizontalHeaderLabels({"Data", "Cliente", "Nome do Cliente", "Valor Total", QString::fromUtf8("DAV Número"),
                                     QString::fromUtf8("PV Número")});
    Grid->setColumnHidden(1, true);  // the customer's code
    Grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    caixa->addWidget(Grid, 1);
    auto* botoes = new QHBoxLayout;
    // Makes an action and its button together; the button only triggers the action, so both share
    // one path. An empty key sequence gives no shortcut, and botao hands the button back when the
    // caller needs it.
    auto acao = [&](const char* texto, const QKeySequence& tecla, std::function<void()> f,
                    QPushButton** botao = nullptr) {
        auto* a = new QAction(QString::fromUtf8(texto), this);
        if (!tecla.isEmpty()) a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        QObject::connect(a, &QAction::triggered, this, std::move(f));
        auto* b = new QPushButton(a->text(), this);
        // In a dialog an auto-default button would be pressed by Enter, which here belongs to
        // printing.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        botoes->addWidget(b);
        if (botao) *botao = b;
        return a;
    };
    ActImprimir = acao("Enter - Imprimir DAV/PV", QKeySequence(Qt::Key_Return), [this] { ActImprimirExecute(); });
    ActCancelar = acao("Cancelar Pré Venda", QKeySequence(), [this] { ActCancelarExecute(); });
    ActAtualizar = acao("Atualizar lista", QKeySequence(), [this] { ActAtualizarExecute(); });
    ActImportarTXT = acao("Importar de arquivo texto", QKeySequence(), [this] { ActImportarTXTExecute(); },
                          &BtnImpTXTDav);
    BtnImpTXTDav->setObjectName("BtnImpTXTDav");
    ActEncerrar = acao("Fechar sem Imprimir", QKeySequence(Qt::Key_Escape), [this] {
        // Stopped before the result is set, so that a late tick cannot import a file and turn the
        // cancel into mrOk.
        Timer1->stop();
        SetModalResult(ui::mrCancel);
    });
    caixa->addLayout(botoes);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Keys typed into the list reach the window too.
    SetKeyPreview(true);
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
        // Covers the keypad's Enter as well, which the Key_Return shortcut does not. Setting Key
        // to 0 marks the key as handled.
        if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && Shift == Qt::NoModifier) {
            Key = 0;
            ActImprimirExecute();
        } else if (Key == Qt::Key_Escape) {
            Key = 0;
            ActEncerrar->trigger();
        }
    };
    OnShow = [this](QObject*) { FormShow(); };
    sIDPedido = 0;
    sCancelado = false;
    BtnImpTXTDav->setVisible(PAF().gArqTXTDav);
    Rearma();
    AdicionaMenuFiscalDialogo(this);
}

TFrmCupomDAVPV::~TFrmCupomDAVPV() { Timer1->stop(); }

std::string TFrmCupomDAVPV::PastaTXT() { return rtl::IncludeTrailingPathDelimiter(rtl::ApplicationPath()) + "txt"; }

void TFrmCupomDAVPV::Rearma() {
    // Stopping first makes this usable from any state: afterwards the timer runs exactly when
    // Automatico() holds.
    Timer1->stop();
    if (Automatico()) Timer1->start();
}

void TFrmCupomDAVPV::FormShow() {
    CarregaLista();
    Grid->setFocus();
}

void TFrmCupomDAVPV::CarregaLista() {
    DmQuendor->Dados_DavPrevendaAbertos(0);
    db::TClientDataSet& d = DmQuendor->CdsDavPV;
    Grid->setRowCount(0);
    for (d.First(); !d.Eof(); d.Next()) {
        const int r = Grid->rowCount();
        Grid->insertRow(r);
        // The order of the texts must match the six grid columns.
        const std::string textos[] = {rtl::DateToStr(d.FieldByName("DATA_PEDIDO").AsDateTime()),
                                      d.FieldByName("IDCLIENTE").AsString(), d.FieldByName("CLIENTE").AsString(),
                                      rtl::FormatFloat("#,##0.00", d.FieldByName("VALOR_TOTAL").AsFloat()),
                                      d.FieldByName("NUMDAV").AsString(), d.FieldByName("NUMPV").AsString()};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(textos[c]));
            // The id is not shown; it travels as user data of the first cell, where the print and
            // cancel actions read it.
            if (c == 0) item->setData(Qt::UserRole, d.FieldByName("ID").AsInteger());
            if (c == 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(r, c, item);
        }
    }
    if (Grid->rowCount() > 0) Grid->selectRow(0);
}

// With rows but no current one, currentRow() is -1 and max gives 0, the first row. -1 is returned
// only for an empty grid, so callers can index the cells whenever the result is not negative.
int TFrmCupomDAVPV::LinhaAtual() const { return Grid->rowCount() > 0 ? std::max(0, Grid->currentRow()) : -1; }

void TFrmCupomDAVPV::ActImprimirExecute() {
    // The question below runs its own event loop. A tick during it could import a file and end the
    // window behind the question.
    Timer1->stop();
    const int r = LinhaAtual();
    if (r >= 0 && Pergunta("Confirma a emissão do cupom deste registro?")) {
        sCancelado = false;
        sIDPedido = Grid->item(r, 0)->data(Qt::UserRole).toInt();
        SetModalResult(ui::mrOk);
        return;
    }
    Rearma();
}

void TFrmCupomDAVPV::ActCancelarExecute() {
    Timer1->stop();
    const int r = LinhaAtual();
    if (r < 0) {
        Rearma();
        return;
    }
    // Only a row with a pre-sale number can be cancelled; a row with only a DAV number is refused.
    if (rtl::Trim(Grid->item(r, 5)->text().toStdString()).empty()) {
        ui::MessageDlg("O registro selecionado não é uma Pré-venda!!!", ui::TMsgDlgType::mtWarning, ui::mbOK);
        Rearma();
        return;
    }
    if (Pergunta("Confirma o cancelamento desta Pré-Venda?")) {
        sCancelado = true;
        sIDPedido = Grid->item(r, 0)->data(Qt::UserRole).toInt();
        SetModalResult(ui::mrOk);
        return;
    }
    Rearma();
}

void TFrmCupomDAVPV::ActAtualizarExecute() {
    Timer1->stop();
    CarregaLista();
    Rearma();
}

void TFrmCupomDAVPV::ActImportarTXTExecute() {
    Timer1->stop();
    const std::string pasta = PastaTXT();
    // With an error code a failed creation does not throw, and the file dialog opens anyway.
    std::error_code erro;
    std::filesystem::create_directories(pasta, erro);
    // Goes in as the folder where the dialog starts and is then used as the chosen file.
    std::string arquivo = rtl::IncludeTrailingPathDelimiter(pasta);
    if (ui::Dialogs().OpenFile("Importar DAV", "Arquivos Texto|*.txt|Todos os arquivos|*.*", arquivo) &&
        rtl::FileExists(arquivo)) {
        // The order, item and payment data sets are loaded for id 0 before the file's data goes
        // in, as Timer1Timer does too.
        DmQuendor->Dados_Pedido(0, 0);
        DmQuendor->Dados_PedidoItens(0);
        DmQuendor->Dados_PedidoFP(0, false);
        if (DmQuendor->CarregaDadosClientDataSet(arquivo)) {
            sCancelado = false;
            sIDPedido = DmQuendor->CdsPedidos.FieldByName("ID").AsInteger();
            SetModalResult(ui::mrOk);
            return;
        }
    }
    Rearma();
}

void TFrmCupomDAVPV::Timer1Timer() {
    // Stopped for the whole scan, so a slow import is not overlapped by the next tick.
    Timer1->stop();
    sIDPedido = 0;
    DmQuendor->Dados_Pedido(0, 0);
    DmQuendor->Dados_PedidoItens(0);
    DmQuendor->Dados_PedidoFP(0, false);
    std::error_code erro;
    // A missing folder only sets the error code and gives an empty loop.
    for (const auto& e : std::filesystem::directory_iterator(PastaTXT(), erro)) {
        std::error_code e2;
        // The extension is compared without regard to case, so ".TXT" counts too.
        if (!e.is_regular_file(e2) || !rtl::SameText(e.path().extension().string(), ".txt")) continue;
        if (DmQuendor->CarregaDadosClientDataSet(e.path().string())) {
            sIDPedido = DmQuendor->CdsPedidos.FieldByName("ID").AsInteger();
            // One file per closing of the window: the first that loads wins, in whatever order the
            // directory lists them. A file that fails to load is passed over and tried again at
            // the next tick.
            break;
        }
    }
    if (sIDPedido > 0) {
        sCancelado = false;
        SetModalResult(ui::mrOk);
        return;
    }
    if (Automatico()) Timer1->start();
}
