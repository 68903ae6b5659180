/*
 * Runs the sale screen: opens a fiscal document, registers its items and keeps the display in
 * step. Typed codes are only queued in CdsListaProd; TimerItens takes them out one at a time and
 * registers each, opening the document first if there is none. An item goes to the data base and
 * then, when TipoEmissor is 0, to the fiscal printer, and is taken back if the printer refuses it.
 * A row in Pedido() means a sale is open. FormShow loads the data sets and recovers an interrupted
 * coupon before the timer starts.
 */
#include "pos/uFrmEmiCupom.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <optional>
#include <thread>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "core/uMensagem.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uFrmLiberacao.h"
#include "pos/uFrmRegistraDescAcres.h"
#include "pos/uJanela.h"
#include "pos/uVendaComum.h"

using namespace venda;

namespace {

const char* const kBloqueado = "Sistema bloqueado. Tenter entrar novamente!";

db::TClientDataSet& Produto() { return DmProdutos->CdsProdutos; }
std::string Pasta(const std::string& nome) {
    return rtl::IncludeTrailingPathDelimiter(rtl::ApplicationPath()) + nome;
}

// The product edit's events: Enter queues, Esc asks to leave, focus in and out.
class FiltroProduto : public QObject {
public:
    // Parented to the window, which therefore deletes it.
    explicit FiltroProduto(TFrmEmiCupom* f) : QObject(f), frm(f) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Enter takes the same path as leaving the edit, and is consumed so that nothing
                // else reacts to it.
                frm->EdtProdutoExit();
                return true;
            }
            if (key == Qt::Key_Escape) {
                frm->EdtProdutoKeyDown(key);
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            // Noted before the exit is handled, since the next FocusIn must know how the focus was
            // lost.
            foraDaJanela = DeOutraJanela(static_cast<QFocusEvent*>(e)->reason());
            frm->EdtProdutoExit();
        } else if (e->type() == QEvent::FocusIn) {
            // A return counts as coming back only when the focus both left and returned for a
            // window, popup or menu reason. Moving in from another control of this screen gives
            // false, and EdtProdutoEnter then may open the dispensing window.
            const bool volta = foraDaJanela && DeOutraJanela(static_cast<QFocusEvent*>(e)->reason());
            foraDaJanela = false;
            frm->EdtProdutoEnter(volta);
        }
        return QObject::eventFilter(o, e);
    }
    static bool DeOutraJanela(Qt::FocusReason r) {
        return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason || r == Qt::MenuBarFocusReason;
    }
    TFrmEmiCupom* frm;
    bool foraDaJanela = false;  // the focus left the edit for another window, not another control
};

}  // namespace

// The Qt widgets are owned by the window.
TFrmEmiCupom::TFrmEmiCupom(QWidget* parent) : ui::TForm(parent) {
    SetCaption("Emissão de Cupom Fiscal");
    SetClientWidth(1000);
    SetClientHeight(700);
    SetPosition(ui::TPosition::poScreenCenter);
    auto* caixa = new QVBoxLayout(this);
    auto grande = [this](const char* nome, int pontos) {
        auto* l = new janela::TPainelAjustado(this);
        l->setObjectName(nome);
        QFont f = l->font();
        f.setPointSize(pontos);
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    PnInforma = grande("PnInforma", 26);
    PnInforma->setAlignment(Qt::AlignCenter);
    PnInforma->setText("Caixa Livre");
    caixa->addWidget(PnInforma);
    PnProduto = grande("PnProduto", 18);
    caixa->addWidget(PnProduto);
    // A long status or description wraps inside the window instead of widening it.
    for (QLabel* l : {PnInforma, PnProduto}) {
        l->setWordWrap(true);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    auto* meio = new QHBoxLayout;
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    Memo->setFocusPolicy(Qt::NoFocus);
    QFont mono("Monospace");
    mono.setStyleHint(QFont::TypeWriter);
    Memo->setFont(mono);
    meio->addWidget(Memo, 3);
    auto* valores = new QGridLayout;
    // Each field takes two grid rows, label above value: r = 1 uses rows 2 and 3, r = 4 uses rows
    // 8 and 9. Rows 0 and 1 belong to the product code, and LbTroco follows at row 10. campo is a
    // reference to the member pointer, so the label made here is stored in the form.
    auto linha = [&](int r, const char* rotulo, QLabel*& campo, const char* nome) {
        valores->addWidget(new QLabel(QString::fromUtf8(rotulo), this), r * 2, 0);
        campo = grande(nome, 16);
        campo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        valores->addWidget(campo, r * 2 + 1, 0);
    };
    valores->addWidget(new QLabel(QString::fromUtf8("Código do produto"), this), 0, 0);
    EdtProduto = new QLineEdit(this);
    EdtProduto->setObjectName("EdtProduto");
    EdtProduto->setMaxLength(20);
    QFont fp = EdtProduto->font();
    fp.setPointSize(16);
    EdtProduto->setFont(fp);
    valores->addWidget(EdtProduto, 1, 0);
    linha(1, "Quantidade", EdtQuant, "EdtQuant");
    linha(2, "Preço unitário", EdtPreco, "EdtPreco");
    linha(3, "Total do item", EdtTotalItem, "EdtTotalItem");
    linha(4, "Total do cupom", EdtTotalCupom, "EdtTotalCupom");
    LbTroco = grande("LbTroco", 14);
    valores->addWidget(LbTroco, 10, 0);
    ImgProduto = new QLabel(this);
    ImgProduto->setObjectName("ImgProduto");
    ImgProduto->setMinimumSize(160, 120);
    valores->addWidget(ImgProduto, 11, 0);
    meio->addLayout(valores, 2);
    caixa->addLayout(meio, 1);
    auto* teclas = new QLabel(QString::fromUtf8("F2 - Incluir Doc. Fiscal   F4 - Fechar Doc. Fiscal   "
                                                "F5 - Cancelar Doc. Fiscal   F6 - Cancela Item   "
                                                "Ctrl+Alt+D - Desconto/Acrescimo no Item   Esc - Sair"),
                              this);
    caixa->addWidget(teclas);
    StatusBar1 = new QStatusBar(this);
    // By reference, so the new labels are stored in Panels; FormShow later writes to them by
    // index.
    for (QLabel*& p : Panels) {
        p = new QLabel(StatusBar1);
        // Its whole text when there is room, cut rather than widening the window.
        p->setMinimumWidth(1);
        StatusBar1->addWidget(p);
    }
    caixa->addWidget(StatusBar1);

    // addAction puts the action on the window, without which its shortcut would not fire. An empty
    // sequence leaves the action without a key.
    auto acao = [this](const char* texto, const QKeySequence& tecla, std::function<void()> f) {
        auto* a = new QAction(QString::fromUtf8(texto), this);
        if (!tecla.isEmpty()) a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        QObject::connect(a, &QAction::triggered, std::move(f));
        return a;
    };
    ActIncluirCupom = acao("Incluir Doc. Fiscal", QKeySequence(Qt::Key_F2), [this] { ActIncluirCupomExecute(); });
    ActIncluirItem = acao("Incluir Item", QKeySequence(), [this] { ActIncluirItemExecute(); });
    ActFechamentoCupom = acao("Fechar Doc. Fiscal", QKeySequence(Qt::Key_F4), [this] { ActFechamentoCupomExecute(); });
    ActCancelarCupom = acao("Cancelar Doc. Fiscal", QKeySequence(Qt::Key_F5), [this] { ActCancelarCupomExecute(); });
    ActCancelarItem = acao("Cancelar Item", QKeySequence(Qt::Key_F6), [this] { ActCancelarItemExecute(); });
    ActAtivarDesconto = acao("Ativar Desconto/Acrescimo no Item", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D),
                             [this] { ActAtivarDescontoExecute(); });
    ActAbastecimento = acao("Emitir Abastecimentos", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P),
                            [this] { ActAbastecimentoExecute(); });
    // "Opções de NFCe", in NFC-e mode only.
    ActReenviarNFCe = acao("Reenviar NFCe com pendentes", QKeySequence(), [this] { ActReenviarNFCeExecute(); });
    ActContingenciaNFCe =
        acao("Emitir NFCe em contingência", QKeySequence(), [this] { ActContingenciaNFCeExecute(); });
    ActGerarPDFNFCe = acao("Gerar Arquivo PDF", QKeySequence(), [this] { ActGerarPDFNFCeExecute(); });

    TimerItens = new QTimer(this);
    TimerItens->setInterval(500);
    QObject::connect(TimerItens, &QTimer::timeout, [this] { TimerItensTimer(); });
    FiltroEdtProduto = new FiltroProduto(this);
    EdtProduto->installEventFilter(FiltroEdtProduto);

    // The steps that need another window are kept as callables. The sale logic calls them without
    // knowing the window, and they can be replaced from outside the method that uses them.
    MostraFechamento = [](TFrmFecharCupom& f) {
        f.ShowModal();
        return f.sOK;
    };
    Liberacao = [](int& id) {
        TFrmLiberacao l;
        l.ShowModal();
        id = l.sIDUsuario;
        return l.sOk;
    };
    DescontoAcrescimo = [](double& desconto, double& acrescimo, bool& percentual) {
        TFrmRegistraDescAcres d;
        d.ShowModal();
        desconto = d.xValDesc;
        acrescimo = d.xValAcres;
        percentual = d.xPercentual;
        return d.Confirmado;
    };
    // The buyer's identification window belongs to the consumer issue; until
    // then the document goes out for the buyer already known (or none).
    IdentificacaoCliente = [] { return true; };
    OnShow = [this](QObject* s) { FormShow(s); };
    OnCloseQuery = [this](QObject*, bool& CanClose) { FormCloseQuery(CanClose); };
    // The function keys also reach the window through its key preview
    // (typed input sent to a control does not go through the shortcuts).
    SetKeyPreview(true);
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
        // The same keys as the shortcuts above; a new function key for one of these actions must
        // be changed in both places.
        const std::pair<int, QAction*> teclas[] = {{Qt::Key_F2, ActIncluirCupom},
                                                   {Qt::Key_F4, ActFechamentoCupom},
                                                   {Qt::Key_F5, ActCancelarCupom},
                                                   {Qt::Key_F6, ActCancelarItem}};
        for (const auto& [tecla, acao] : teclas)
            if (Key == tecla && Shift == Qt::NoModifier) {
                // Cleared even when the action is disabled, so the key does not go on to the
                // focused control.
                Key = 0;
                if (acao->isEnabled()) acao->trigger();
                return;
            }
        if (Key == Qt::Key_D && Shift == (Qt::ControlModifier | Qt::AltModifier)) {
            Key = 0;
            ActAtivarDescontoExecute();
        }
    };
    CriaComandos();
}

TFrmEmiCupom::~TFrmEmiCupom() {
    // Destroying the edit can still send it a FocusOut, which the filter would pass to a form
    // already half destroyed.
    EdtProduto->removeEventFilter(FiltroEdtProduto);
    TimerItens->stop();
    // PAFECF holds a bare pointer to this window's label, set in FormShow. It is cleared only if
    // it still points here, so a panel set by another window is left alone.
    if (DmQuendor && DmQuendor->PAFECF && DmQuendor->PAFECF->Painel == PnInforma) DmQuendor->PAFECF->Painel = nullptr;
}

void TFrmEmiCupom::Notifica(const std::string& texto) {
    Informa(texto);
    EdtProduto->setFocus();
}

void TFrmEmiCupom::RetomaFoco() {
    if (isVisible()) activateWindow();
    EdtProduto->setFocus();
}

void TFrmEmiCupom::CarregaImagem(const std::string& nome) {
    const std::string arquivo = Pasta("imagens/" + nome);
    // Without the file the current picture stays; callers that want the background must ask for
    // it.
    if (rtl::FileExists(arquivo)) ImgProduto->setPixmap(QPixmap(QString::fromStdString(arquivo)));
}

// ============================================================== opening the screen

void TFrmEmiCupom::FormShow(QObject*) {
    auto aguarde = std::make_unique<TFormMensagem>("Aguarde... inicializa a tela de emissão de cupom fiscal!", 550,
                                                   100, ui::clWhite, ui::clSilver, false);
    aguarde->mostrar();
    DmQuendor->Dados_Empresa(IdEmpresa);
    Panels[5]->setText("MODO: Normal");
    // Lends the status label to PAFECF for as long as this window lives; the destructor takes it
    // back.
    PAF().Painel = PnInforma;
    DmProdutos->Dados_Produto(0);
    DmQuendor->Dados_Pedido(0, 0);
    DmQuendor->Dados_PedidoItens(0);
    DmQuendor->Dados_PedidoFP(0, false);
    DmQuendor->Dados_FormaPagto();
    DmProdutos->Dados_NCM();
    DmQuendor->Dados_Config(IdEmpresa);
    if (TipoEmissor != 0) {
        static const char* const modos[] = {"MODO: Normal", "MODO: Contingência", "MODO: SCAN",
                                            "MODO: DPEC",   "MODO: FSDA",         "MODO: SVCAN",
                                            "MODO: SVCRS",  "MODO: SVCSP",        "MODO: OffLine"};
        const int forma = DmQuendor->sFormas;
        // sFormas counts from 1 and the array from 0: form 1 shows "MODO: Normal", form 9 "MODO:
        // OffLine". Other values leave the panel as it was.
        if (forma >= 1 && forma <= 9) Panels[4]->setText(QString::fromUtf8(modos[forma - 1]));
        if (forma != 1)
            Aviso("É importante ressaltar que a utilização de contingência off-line\r\n"
                  "deve se restringir as situações de efetiva impossibilidade de\r\n"
                  "autorização da NFC-e em tempo real, haja vista que pode vir a\r\n"
                  "representar custos e riscos adicionais ao contribuinte.");
        DmQuendor->AtualizaConfigBrio();
        VerificaContingenciaPendente();
    }
    AtualizaComandos();
    sDAV = false;
    sMesa = false;
    xFechamento = false;
    Memo->clear();
    if (TipoEmissor != 0) {
        EdtProduto->setFocus();
    } else {
        // With the printer in use, its state decides how the screen starts. An open sale is
        // restored if its order is found by the printer's COO, and cancelled otherwise. A coupon
        // stopped at payment is cancelled and its order marked so. A free printer goes to
        // CompletaCupomFechado.
        const ecf::TBrioECFEstado estado = Estado();
        if (estado == ecf::estVenda) {
            const int coo = COOImpressora();
            // The second argument chooses the search: 1 looks the order up by COO, 0 by id.
            if (coo > 0 && DmQuendor->Dados_Pedido(coo, 1)) {
                const int id = Int(Pedido(), "ID");
                RecuperaCupomAberto(id);
                DesconfirmaPagamentos(id);
            } else {
                PAF().CancelaCupomECF();
                DmQuendor->Dados_Pedido(0, 0);
                EdtProduto->setFocus();
            }
        } else if (estado != ecf::estLivre) {
            if (estado == ecf::estPagamento) {
                // Read before the cancellation, because the COO of the interrupted coupon is what
                // finds its order afterwards.
                const int coo = COOImpressora();
                PAF().CancelaCupomECF();
                if (coo > 0 && DmQuendor->Dados_Pedido(coo, 1)) {
                    Edita(Pedido());
                    Pedido().FieldByName("CANCELADO").SetAsString("S");
                    GravaDataSet(Pedido());
                    if (PAF().gPosto && Txt(Pedido(), "ABASTECIMENTO") == "S" && DmPosto)
                        DmPosto->RetornaStatusAbastecCupom(Int(Pedido(), "ID"));
                }
                DmQuendor->Dados_Pedido(0, 0);
            }
            // Asked again, because the cancellation above may have changed the state.
            const ecf::TBrioECFEstado agora = Estado();
            if (agora == ecf::estRelatorio || agora == ecf::estNaoFiscal) PAF().CancelarCupomNaoFiscal();
            EdtProduto->setFocus();
        } else {
            CompletaCupomFechado();
        }
    }
    DmQuendor->Dados_Empresa(IdEmpresa);
    AtualizaValores(false);
    Panels[0]->setText("Ultimo Documento: ");
    Panels[1]->setText(QString::fromStdString("Operador: " + PAF().gNomeOperador));
    Panels[2]->setText(QString::fromStdString("PDV: " + PAF().gCaixa));
    Panels[3]->setText("Pressione Ctrl+Alt+M para o menu fiscal");
    // An order row at this point means a recovered sale, so the till shows as busy.
    if (TemLinha(Pedido())) {
        PnInforma->setText("Caixa Ocupado!");
        Panels[0]->setText(QString::fromStdString("Ultimo Cupom: " + ZerosEsquerda(rtl::IntToStr(Int(Pedido(), "COO")), 6)));
    }
    CarregaImagem("fundovenda.jpg");
    aguarde->destruir();
    RetomaFoco();
    // Started last: a tick registers queued items, which needs the data sets loaded and the
    // printer state settled.
    TimerItens->start();
    RetomaFoco();
}

// Rebuilds the screen from the stored items in their order, as if each had just been registered.
// The product of each row is loaded too, because AdicionaItemMemo takes the unit and the tax mark
// from it.
void TFrmEmiCupom::RecuperaCupomAberto(int idPedido) {
    if (!DmQuendor->Dados_Pedido(idPedido, 0)) return;
    DmQuendor->Dados_PedidoItens(idPedido);
    for (Itens().First(); !Itens().Eof(); Itens().Next()) {
        // After the loop this holds the number of the last item, from which the numbering goes on.
        DmQuendor->sNumItem = Int(Itens(), "NUM_ITEM");
        DmProdutos->Dados_Produto(Txt(Itens(), "EAN13"));
        PnProduto->setText(QString::fromStdString(Txt(Itens(), "DESCRICAO")));
        AdicionaItemMemo();
        AtualizaValores(false);
        PAF().AtualizaINI(false);
        if (Txt(Itens(), "CANCELADO") == "S") {
            if (TipoEmissor == 0) PAF().CancelarItemCupom(Tres(Int(Itens(), "NUM_ITEM")));
            Memo->appendPlainText(QString::fromStdString("Item cancelado: " + Tres(Int(Itens(), "NUM_ITEM"))));
        }
    }
}

void TFrmEmiCupom::DesconfirmaPagamentos(int idPedido) {
    DmQuendor->Dados_PedidoFP(idPedido, false);
    for (Linhas().First(); !Linhas().Eof(); Linhas().Next()) {
        Linhas().Edit();
        // The coupon returns to the item stage, so its payments count as unconfirmed again. Each
        // row is saved separately, and the list is read afresh at the end.
        Linhas().FieldByName("CONFIRMADO").SetAsString("N");
        GravaDataSet(Linhas());
    }
    DmQuendor->Dados_PedidoFP(idPedido, false);
}

// An unset callable counts as identified; only a false answer stops the opening of the document.
bool TFrmEmiCupom::IdentificaCliente() { return !IdentificacaoCliente || IdentificacaoCliente(); }

void TFrmEmiCupom::VerificaContingenciaPendente() {
    // The reminder is for the normal form of NFC-e issue alone; while contingency is in force,
    // pending notes raise no message.
    if (TipoEmissor == 0 || DmQuendor->sFormas != 1) return;
    if (DmQuendor->VerificaNFeContingencia()) Notifica("Existe notas emitidas em contingência pendente de envio!");
}

// ============================================================== actions on and off, values

// A command the shop does not have stays off.
void TFrmEmiCupom::HabilitaAcoes(bool ativa) {
    // Called with false while a document opens or an item goes to the printer, and with true
    // afterwards. The function keys respect it through isEnabled(), and ActIncluirItemExecute
    // takes a disabled ActIncluirCupom as a reason not to open a coupon.
    for (QAction* a : {ActIncluirCupom, ActIncluirItem, ActFechamentoCupom, ActCancelarCupom, ActCancelarItem,
                       ActAcionarGaveta, ActImprimirDAV, ActTEFAdm, ActEncerrar, ActLePesoBalanca, ActConsultaProd,
                       ActFecharMesa, ActPrevenda, ActAbastecimento})
        a->setEnabled(ativa && ComandoDaLoja(a));
}

double TFrmEmiCupom::TotalItem() const {
    if (!TemLinha(Itens())) return 0;
    // Quantity times price, less the discount, plus the surcharge: 2 x 5.00 with 1.00 off and 0.50
    // extra gives 9.50. The discount and surcharge are amounts for the whole item, not per unit.
    return Trunca(Decimais(), Num(Itens(), "QUANTIDADE") * Num(Itens(), "VALOR") - Num(Itens(), "DESCONTO") +
                                  Num(Itens(), "ACRESCIMO"));
}

double TFrmEmiCupom::TotalDoCupom(int idPedido) {
    // -1 marks a closed item set. Stored as the count, it fails the test for a known previous
    // total, so the next call queries the data base.
    const int itens = Itens().Active() ? Itens().RecordCount() : -1;
    double total = 0;
    // Adding one item needs no new query when the last total shown was for this order with exactly
    // one item fewer and the current row is that new, uncancelled item. If 3 items made 20.00 and
    // the fourth is 5.50, the total is 25.50. FItemNovoNoTotal is set only around the refresh
    // after a registered item, so other refreshes, such as after a recovery, read the total from
    // the data base.
    if (FItemNovoNoTotal && FTotalMostrado.pedido == idPedido && FTotalMostrado.itens >= 0 &&
        FTotalMostrado.itens + 1 == itens && TemLinha(Itens()) && Txt(Itens(), "CANCELADO") != "S") {
        rtl::Currency soma(FTotalMostrado.total);
        soma += TruncaDecimais(PAF().gDecimais, Num(Itens(), "VALOR_TOTAL"));
        total = soma.ToDouble();
    } else {
        total = DmQuendor->RetornaTotalCupom(idPedido);
    }
    // Kept on both paths, as the base for the next item.
    FTotalMostrado = {idPedido, itens, total};
    return total;
}

void TFrmEmiCupom::AtualizaValores(bool zera) {
    const std::string fmt = FormatoDec();
    auto qs = [&](const std::string& s) { return QString::fromStdString(s); };
    // With no item the three item fields show zero, but an existing order still shows its own
    // total unless zera is set.
    if (zera || !TemLinha(Itens())) {
        EdtPreco->setText(qs(rtl::FormatFloat(fmt, 0)));
        EdtQuant->setText(qs(rtl::FormatFloat("0.000", 0)));
        EdtTotalItem->setText(qs(rtl::FormatFloat(fmt, 0)));
        EdtTotalCupom->setText(
            qs(rtl::FormatFloat(fmt, zera || !TemLinha(Pedido()) ? 0 : TotalDoCupom(Int(Pedido(), "ID")))));
        // Forgets the last total, so that the next order cannot build on the previous one's.
        if (zera || !TemLinha(Pedido())) FTotalMostrado = {};
        return;
    }
    EdtPreco->setText(qs(rtl::FormatFloat(fmt, Num(Itens(), "VALOR"))));
    EdtQuant->setText(qs(rtl::FormatFloat("0.000", Num(Itens(), "QUANTIDADE"))));
    EdtTotalItem->setText(qs(rtl::FormatFloat(fmt, TotalItem())));
    EdtTotalCupom->setText(qs(rtl::FormatFloat(fmt, TotalDoCupom(Int(Pedido(), "ID")))));
}

std::string TFrmEmiCupom::RetornaTributacaoItem() {
    // Tested before the switch because 0 is a valid code with its own mark; a missing code must
    // give an empty text instead.
    if (!TemLinha(Produto()) || Produto().FieldByName("TRIBUTACAO").IsNull()) return "";
    switch (Int(Produto(), "TRIBUTACAO")) {
        case 2:
        // Padded to five characters: with a decimal comma, a rate of 7 gives "T 07,00" and 18
        // gives "T 18,00".
        case 4: return "T " + ZerosEsquerda(rtl::FormatFloat("0.00", Num(Produto(), "ALIQUOTA_ICMS")), 5);
        case 1: return "F 0,00";
        case 0: return "I 0,00";
        case 3: return "N 0,00";
        default: return "";
    }
}

// Reads the current rows of both Itens() and Produto(), so the item's product must be loaded
// before the call.
void TFrmEmiCupom::AdicionaItemMemo() {
    const std::string fmt = FormatoDec();
    const std::string num = Tres(Int(Itens(), "NUM_ITEM"));
    // The item's lines go into the memo at once (one layout of the memo per item).
    std::string linhas = num + "  " + Txt(Itens(), "EAN13") + "  " + rtl::LeftStr(Txt(Itens(), "DESCRICAO"), 29);
    linhas += "\n" + rtl::FormatFloat("0.000", Num(Itens(), "QUANTIDADE")) + "  " + Txt(Produto(), "UNIDADE") + "  " +
              rtl::FormatFloat(fmt, Num(Itens(), "VALOR")) + "  " + rtl::FormatFloat(fmt, TotalItem()) + "   " +
              RetornaTributacaoItem();
    if (Num(Itens(), "DESCONTO") > 0)
        linhas += "\nDesconto no item " + num + "         -" + rtl::FormatFloat("0.00", Num(Itens(), "DESCONTO"));
    if (Num(Itens(), "ACRESCIMO") > 0)
        linhas += "\nAcrescimo no item " + num + "         +" + rtl::FormatFloat("0.00", Num(Itens(), "ACRESCIMO"));
    Memo->appendPlainText(QString::fromStdString(linhas));
}

// ============================================================== the item queue

void TFrmEmiCupom::EnfileiraCodigo(const std::string& codigo, bool automatico) {
    if (!TemLinha(Pedido())) LbTroco->clear();  // the next sale begins: the last one's change goes
    CdsListaProd.push_back({codigo, automatico});
}

void TFrmEmiCupom::EsvaziaFila() { CdsListaProd.clear(); }

void TFrmEmiCupom::EdtProdutoExit() {
    // Nothing may join the queue while the document is being closed.
    if (xFechamento) return;
    const std::string texto = rtl::Trim(EdtProduto->text().toStdString());
    if (texto.empty()) return;
    // Enter and the loss of focus both end here. With the edit already empty, a second call
    // returns above and the same code is not queued twice.
    EdtProduto->clear();
    EdtProduto->setReadOnly(true);
    EnfileiraCodigo(texto, false);
    EdtProduto->setReadOnly(false);
    EdtProduto->clear();
    EdtProduto->setFocus();
}

void TFrmEmiCupom::EdtProdutoEnter(bool volta) {
    EdtProduto->clear();
    // Without an open order the screen goes back to a free till, and note numbers meant for a
    // document that was never opened are dropped. During a sale only the edit is cleared.
    if (!TemLinha(Pedido())) {
        PnInforma->setText("Caixa Livre");
        PnProduto->clear();
        sNotaManual.clear();
        sNotaEletronica.clear();
        // A free till at a station that asks for it opens the dispensing window, as when the
        // screen opens; not when the focus only comes back from that window (or another), or
        // closing it would open it again.
        if (!volta && TipoEmissor == 0 && DmQuendor->sPostoAutomatico == "S") ActAbastecimentoExecute();
    }
}

void TFrmEmiCupom::EdtProdutoKeyDown(int& Key) {
    if (Key != Qt::Key_Escape) return;
    // Cleared whatever the answer, so Esc has no further effect on the window.
    Key = 0;
    if (ui::MessageBox("Deseja realmente sair da Tela de Venda ?", "Atenção", ui::MB_YESNO | ui::MB_ICONQUESTION) ==
        ui::IDYES)
        Close();
}

void TFrmEmiCupom::TimerItensTimer() {
    // Registering an item can show messages, whose event loop would deliver another tick. That
    // tick would find the same code still at the front and register it again.
    TimerItens->stop();
    bool registrou = false;
    if (!CdsListaProd.empty()) {
        try {
            ActIncluirItemExecute();
        } catch (const rtl::EAbort&) {
        } catch (const std::exception& e) {
            Notifica(e.what());  // the code leaves the queue all the same, and the operator knows why
        }
        // The front code goes whether it was registered or refused, so a bad code cannot block the
        // queue. The second test is needed because a failed opening empties the queue meanwhile,
        // and pop_front on an empty one is undefined.
        if (!CdsListaProd.empty()) CdsListaProd.pop_front();
        registrou = true;
    }
    // The pause paces the printer; typing goes on meanwhile.
    if (registrou && PausaEntreItens > 0)
        QTimer::singleShot(PausaEntreItens, this, [this] {
            // Tested when the pause ends, since closing may have begun during it. With the form as
            // context, the shot is dropped if the form is destroyed first.
            if (!xFechamento) TimerItens->start();
        });
    else if (!xFechamento)
        TimerItens->start();
}

// ============================================================== opening a document

void TFrmEmiCupom::ActIncluirCupomExecute() {
    LbTroco->clear();
    // Set to 1 below when the printer does not answer or the opening fails. From then on each
    // attempt stops here until the value is reset.
    if (PAF().sControleECFAtivo > 0) {
        Aviso(kBloqueado);
        return;
    }
    if (TipoEmissor == 0) {
        bool ligada = false;
        {
            TFormMensagem aguarde("Aguarde... verificando situação da ECF!", 550, 100, ui::clWhite, ui::clSilver,
                                  false);
            aguarde.mostrar();
            ligada = PAF().VerificaImpressoraLigada();
            aguarde.destruir();
            RetomaFoco();
        }
        if (!ligada) {
            // The waiting codes go too; otherwise each would try to open a coupon again and repeat
            // the message.
            EsvaziaFila();
            PAF().sControleECFAtivo = 1;
            Aviso("ECF não esta em linha ou desligada. verifique!");
            return;
        }
        // With sDAV or sMesa set, an order already in the data set is expected, so the test for an
        // open document is skipped.
        if (!sDAV && !sMesa && (Estado() == ecf::estVenda || TemLinha(Pedido()))) {
            Aviso("Já existe um documento fiscal em aberto. Verifique!");
            return;
        }
    }
    // A refusal leaves no order row, which ActIncluirItemExecute notices on return and gives up
    // the item.
    if (!sDAV && !IdentificaCliente()) return;
    HabilitaAcoes(false);
    std::string mensagem;
    bool abriu = false;
    try {
        // mensagem is filled by the call. It is shown only when the call aborts; other exceptions
        // bring their own text.
        abriu = DmQuendor->IncluirCupomExecute(mensagem, sDAV, false);
    } catch (const rtl::EAbort&) {
        if (!mensagem.empty()) Aviso(mensagem);
    } catch (const std::exception& e) {
        Aviso(e.what());
    }
    if (abriu) {
        if (!sNotaManual.empty()) {
            Edita(Pedido());
            Pedido().FieldByName("NUMERO_DOC").SetAsString(sNotaManual);
            Pedido().FieldByName("NOTAMANUAL").SetAsString("S");
            GravaDataSet(Pedido());
        }
        // Written after the manual number into the same field, so NUMERO_DOC keeps the electronic
        // one if both are set.
        if (!sNotaEletronica.empty()) {
            Edita(Pedido());
            Pedido().FieldByName("NUMERO_DOC").SetAsString(sNotaEletronica);
            GravaDataSet(Pedido());
        }
        Panels[0]->setText(QString::fromStdString("Ultimo Cupom: " + ZerosEsquerda(rtl::IntToStr(PAF().gCOO), 6)));
        Memo->clear();
        AtualizaValores(false);
        PnInforma->setText("Caixa Ocupado!");
        PnProduto->clear();
        // A discount armed before the opening does not carry over to the first item.
        ZeraDesconto();
        JaHouveErroFechamento = false;
    } else {
        PAF().sControleECFAtivo = 1;
        EsvaziaFila();
    }
    HabilitaAcoes(true);
}

void TFrmEmiCupom::ZeraDesconto() {
    // The panel is cleared only while it still shows the armed notice. After a registered item it
    // already holds the description, which must stay. The test has to come before xAtivaDesconto
    // is reset.
    if (xAtivaDesconto && PnProduto->text() == QString::fromUtf8(kDescontoArmado)) PnProduto->clear();
    xValDesc = 0;
    xValAcres = 0;
    xAtivaDesconto = false;
    xPercentual = false;
}

// ============================================================== registering one item

void TFrmEmiCupom::ActIncluirItemExecute() {
    // Registers the code at the front of the queue. The steps run in order: make sure a document
    // is open, split the code into quantity and product, check the product, save the item, send it
    // to the printer, refresh the screen. A return at any point gives up this code alone, and the
    // timer removes it, so nothing here pops the queue.
    if (CdsListaProd.empty()) return;
    // Copied out, because a failed opening further down empties the queue.
    std::string code = rtl::Trim(CdsListaProd.front().codigo);
    const bool automatico = CdsListaProd.front().automatico;
    if (code.empty()) {
        Aviso("É necessário informar o código do produto!!!");
        EdtProduto->setFocus();
        return;
    }
    if (Pedido().State() == db::TDataSetState::dsEdit || Pedido().State() == db::TDataSetState::dsInsert)
        GravaDataSet(Pedido());
    if (!TemLinha(Pedido())) {
        // A disabled action means an opening is already under way or the shop lacks the command,
        // so no second one is started.
        if (!ActIncluirCupom->isEnabled()) {
            Notifica("Erro ao abrir o cupom fiscal. Verifique!");
            EsvaziaFila();
            return;
        }
        ActIncluirCupomExecute();
    }
    if (TemLinha(Pedido()) && !Txt(Pedido(), "NAUTORIZA_VIDALINK").empty()) {
        Notifica("Não é permitido inserir itens em cupom de autorização VidaLink!!!");
        return;
    }
    // Checked again because the opening may have been refused or have failed; it has already told
    // the operator.
    if (!TemLinha(Pedido())) {
        EdtProduto->setFocus();
        return;
    }
    // The printer must have a coupon open for items. The order row alone does not prove it.
    if (TipoEmissor == 0 && Estado() != ecf::estVenda) {
        Informa("Impressora não esta em modo de venda. Caso tenha cupom pendente proceda o cancelamento!");
        EdtProduto->setFocus();
        return;
    }
    // Kept as text because the printer receives it in that form. A weight read from the scale
    // replaces the 1 and is then zeroed, so that it counts for one item only.
    std::string qtd = "1";
    if (pPesoBalanca > 0) {
        qtd = rtl::FormatFloat("0.000", Trunca(3, pPesoBalanca));
        Panels[2]->clear();
        pPesoBalanca = 0;
    }
    std::string codigoProduto;
    bool pesado = false;
    const int n = PAF().gNumDigito;
    const bool temX = code.find_first_of("xX") != std::string::npos;
    // A label from a weighing scale: 13 characters, the configured first digit and no "x". With
    // digit "2" and n = 5, "2001230012507" gives the product "00123", padded to "0000000000123";
    // its price is read further down.
    if ((n == 4 || n == 5 || n == 6) && !PAF().gDigito.empty() && code[0] == PAF().gDigito[0] && !temX &&
        code.size() == 13) {
        codigoProduto = ZerosEsquerda(code.substr(1, static_cast<size_t>(n)), 13);
        pesado = true;
    } else {
        // "2x1234" means quantity 2 of product 1234. The part before the first x must be a number,
        // and an x in first place is refused.
        const size_t p = code.find_first_of("xX");
        if (p == 0) {
            Notifica("Código informado de forma incorreta. Verifique!");
            return;
        }
        if (p != std::string::npos) {
            double q = 0;
            if (!rtl::TryStrToFloat(rtl::Trim(code.substr(0, p)), q)) {
                Notifica("Q quantidade informada para o produto é inválida!");
                return;
            }
            qtd = rtl::FormatFloat("0.000", Trunca(3, q));
            codigoProduto = rtl::Trim(code.substr(p + 1));
        } else {
            codigoProduto = code;
        }
    }
    double quantidade = 0;
    // The quantity is taken from the text already cut to three decimals, so a typed 0.0004 becomes
    // zero and is refused. The negated test refuses a NaN as well.
    if (!rtl::TryStrToFloat(qtd, quantidade) || !(quantidade > 0)) {
        Notifica("A quantidade não pode ser zero ou negativa!");
        return;
    }
    if (codigoProduto.empty()) {
        Notifica("Produto não cadastrado!");
        return;
    }
    bool achou = false;
    // Up to six characters are taken as the product's numeric id, longer ones as its bar code:
    // "1234" is looked up as the number 1234, a 13-digit code as text.
    if (codigoProduto.size() <= 6) {
        int id = 0;
        achou = rtl::TryStrToInt(codigoProduto, id) && DmProdutos->Dados_Produto(id);
    } else {
        achou = DmProdutos->Dados_Produto(codigoProduto);
    }
    if (!achou) {
        Notifica("Produto não cadastrado!");
        return;
    }
    // CarregaImagem keeps the old picture when a file is missing, so the background is asked for
    // by name. Otherwise the previous product's picture would stay.
    if (rtl::FileExists(Pasta("imagens/" + codigoProduto + ".jpg")))
        CarregaImagem(codigoProduto + ".jpg");
    else
        CarregaImagem("fundovenda.jpg");
    if (pesado) {
        const double preco = Num(Produto(), "PRECO_VENDA");
        // Characters 7 to 11 of the label hold the price in cents. In "2001230012507" they are
        // "01250", or 12.50; at 25.00 per unit the quantity is 0.500. A product without a price
        // gives 0 and is refused below.
        const double centavos = rtl::StrToFloatDef(code.substr(7, 5), 0) / 100;
        qtd = rtl::FormatFloat("0.000", preco > 0 ? centavos / preco : 0);
        // Read back from the rounded text, so the data base and the printer get the same quantity.
        quantidade = rtl::StrToFloat(qtd);
        if (!(quantidade > 0)) {
            Notifica("A quantidade não pode ser zero ou negativa!");
            return;
        }
    }
    // Fuel is accepted only from codes queued with the automatico flag, not from typed ones.
    if (Txt(Produto(), "COMBUSTIVEL") == "S" && !automatico) {
        Notifica("Não é permitido vender combustível desta forma!");
        return;
    }
    if (!DmQuendor->VerificaDadosProduto()) {
        Notifica("Produto não pode ser vendido. verifique!");
        return;
    }
    // Compares the quantity with its whole part: 2.000 passes, 1.500 is refused.
    if (Txt(Produto(), "FRACIONADO") == "N" && quantidade != static_cast<double>(static_cast<long long>(quantidade))) {
        Notifica("Este produto não pode ser vendido com quantidade fracionada!");
        return;
    }
    try {
        if (xAtivaDesconto && DescontoAcrescimo) {
            double d = 0, a = 0;
            bool perc = false;
            DescontoAcrescimo(d, a, perc);
            xValDesc = d;
            xValAcres = a;
            xPercentual = perc;
        }
        if (xValDesc < 0 || xValAcres < 0) {
            Notifica("O valor não pode ser negativo!");
            ZeraDesconto();
            return;
        }
        // Loads the tax rates of this product, which SomaCargaTributaria reads when the item is
        // saved.
        DmProdutos->Dados_NCM(Txt(Produto(), "CODIGO_NCM"), Int(Produto(), "EXCECAO_NCM"));
        // Taken before the item adds its taxes, so that DesfazItemRecusado can put back these
        // exact values instead of subtracting.
        const std::array<double, 4> cargaAntes = CargaDoPedido(Pedido());
        if (!GravaItemComCarga(quantidade)) {
            // A discount or surcharge the item cannot take was already explained; nothing
            // went wrong with the data base.
            if (!DmQuendor->sItemRecusadoAvisado) Notifica("Erro ao incluir item no banco de dados. Verifique!");
            ZeraDesconto();
            HabilitaAcoes(true);
            return;
        }
        HabilitaAcoes(false);
        // The data base comes first and the printer second. A refusal by the printer is undone by
        // deleting the row, which is possible because nothing was printed for it.
        if (TipoEmissor == 0 && !DmQuendor->RegistraItemECF(qtd)) {
            DesfazItemRecusado(cargaAntes);
            Notifica("Erro ao incluir item. Verifique!");
        } else {
            PnProduto->setText(QString::fromStdString(Txt(Itens(), "DESCRICAO")));
            AdicionaItemMemo();
            {
                FItemNovoNoTotal = true;
                // Its destructor resets the flag even if the refresh throws. Left set, the flag
                // would let later refreshes add an item instead of querying the total.
                struct Volta {
                    bool& b;
                    ~Volta() { b = false; }
                } volta{FItemNovoNoTotal};
                AtualizaValores(false);
            }
            PAF().AtualizaINI(false, true);
        }
    } catch (const rtl::EAbort&) {
        EdtProduto->setFocus();  // already told
    } catch (const std::exception& e) {
        // A failure nobody reported yet (the data base, a file): the operator must see it.
        Notifica(e.what());
    }
    // A discount or surcharge is good for one item, whether it went in or not.
    ZeraDesconto();
    HabilitaAcoes(true);
}

namespace {

// CargaDoPedido and DesfazItemRecusado use the same positions in this list, so its order and its
// length of four must match the array they pass.
const char* const kCamposCarga[] = {"VALOR_CARGA_TRIB", "VAL_CARGA_FED", "VAL_CARGA_EST", "VAL_CARGA_MUN"};

// A unit of work for the saves that follow, unless they already run inside a transaction.
class UnidadeSeLivre {
public:
    UnidadeSeLivre() {
        // An outer transaction, if one runs, decides about the commit; then no unit is created and
        // Commit() below does nothing.
        if (ConexaoGlobal && !ConexaoGlobal->InTransaction()) FUnidade.emplace(*ConexaoGlobal);
    }
    void Commit() {
        if (FUnidade) FUnidade->Commit();
    }

private:
    std::optional<db::TWorkUnit> FUnidade;
};

}  // namespace

std::array<double, 4> TFrmEmiCupom::CargaDoPedido(const db::TClientDataSet& pedido) {
    std::array<double, 4> r{};
    for (size_t i = 0; i < r.size(); ++i) r[i] = Num(pedido, kCamposCarga[i]);
    return r;
}

bool TFrmEmiCupom::GravaItemComCarga(double quantidade) {
    // Kept in a variable because the catch block reloads the order by it after its changes are
    // cancelled.
    const int idPedido = Int(Pedido(), "ID");
    bool inserido = false;
    try {
        UnidadeSeLivre unidade;
        if (!DmQuendor->InsereItemCupom(quantidade, xValAcres, xValDesc, xPercentual))
            return false;  // the row already left the data set
        inserido = true;
        // The failed save is turned into an exception, so it takes the same way out as any other
        // error: the unit is left uncommitted and the data sets are reread.
        if (!SomaCargaTributaria(1)) throw rtl::EAbort("");
        unidade.Commit();
        return true;
    } catch (const std::exception&) {
        // Nothing was committed: the data sets are read again as the data base has them.
        Pedido().CancelUpdates();
        DmQuendor->Dados_Pedido(idPedido, 0);
        if (inserido) {
            // The item is gone, so its number is given back and the next item takes it.
            if (DmQuendor->sNumItem > 0) --DmQuendor->sNumItem;
            DmQuendor->Dados_PedidoItens(idPedido);
        }
        return false;
    }
}

void TFrmEmiCupom::DesfazItemRecusado(const std::array<double, 4>& cargaAntes) {
    const int idPedido = Int(Pedido(), "ID");
    // Both ids are read first, because the delete and the reloads change the current rows.
    const int idItem = Int(Itens(), "ID");
    bool cargaDesfeita = false;
    {
        UnidadeSeLivre unidade;
        DmQuendor->ApagaRegistroItem(idItem);
        Edita(Pedido());
        for (size_t i = 0; i < cargaAntes.size(); ++i) Pedido().FieldByName(kCamposCarga[i]).SetAsFloat(cargaAntes[i]);
        cargaDesfeita = GravaDataSet(Pedido());
        unidade.Commit();  // the row goes even when the order could not be saved
    }
    // The order keeps unsaved edits when its save failed. They are dropped and the stored row is
    // read again, so that memory and data base agree.
    if (!cargaDesfeita) {
        Pedido().CancelUpdates();
        DmQuendor->Dados_Pedido(idPedido, 0);
    }
    if (DmQuendor->sNumItem > 0) --DmQuendor->sNumItem;
    DmQuendor->Dados_PedidoItens(idPedido);
}

// The approximate taxes of the current item row (by its product's NCM row), added to or taken from the order's.
bool TFrmEmiCupom::SomaCargaTributaria(double sinal) {
    db::TClientDataSet& ncm = DmProdutos->CdsNCM;
    // A product without an NCM row has no taxes to add, which counts as success and not as an
    // error.
    if (!TemLinha(ncm)) return true;
    const double t = TotalItem();
    // Percentages of the item's net total: for 50.00, a national rate of 4 gives 2.00 and a state
    // rate of 18 gives 9.00. sinal is 1 to add them to the order and -1 to take them away.
    const double f = Num(ncm, "ALIQ_NACIONAL") * t / 100;
    const double e = Num(ncm, "ALIQ_ESTADUAL") * t / 100;
    const double m = Num(ncm, "ALIQ_MUNICIPAL") * t / 100;
    Edita(Pedido());
    Pedido().FieldByName("VALOR_CARGA_TRIB").SetAsFloat(Num(Pedido(), "VALOR_CARGA_TRIB") + sinal * f);
    Pedido().FieldByName("VAL_CARGA_FED").SetAsFloat(Num(Pedido(), "VAL_CARGA_FED") + sinal * f);
    Pedido().FieldByName("VAL_CARGA_EST").SetAsFloat(Num(Pedido(), "VAL_CARGA_EST") + sinal * e);
    Pedido().FieldByName("VAL_CARGA_MUN").SetAsFloat(Num(Pedido(), "VAL_CARGA_MUN") + sinal * m);
    return GravaDataSet(Pedido());
}

// ============================================================== closing the screen

void TFrmEmiCupom::FormCloseQuery(bool& CanClose) {
    VerificaContingenciaPendente();
    // The printer's own state is asked, so an open coupon keeps the window open even when no order
    // row is loaded.
    if (TipoEmissor == 0 && Estado() == ecf::estVenda) {
        Aviso("É necessário finalizar o cupom aberto!");
        CanClose = false;
        return;
    }
    // Here no coupon is open in the printer, but an order row remains. Leaving means marking it
    // cancelled, and a refusal keeps the window open so that the sale can be closed.
    if (TemLinha(Pedido())) {
        if (ui::MessageBox("O lançamento em aberto será cancelado. Prosseguir?", "Confirmação",
                           ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
            Aviso("Proceda o fechamento do lançamento!");
            CanClose = false;
            return;
        }
        Edita(Pedido());
        Pedido().FieldByName("CANCELADO").SetAsString("S");
        GravaDataSet(Pedido());
    }
    // Stopped before the data sets close, since a tick would work on them.
    TimerItens->stop();
    Pedido().Close();
    Itens().Close();
    Produto().Close();
    Linhas().Close();
    DmQuendor->CdsFormaPag.Close();
    EsvaziaFila();
}
