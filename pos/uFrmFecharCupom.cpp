/*
 * Takes the payments of the current order until they cover its total, working on the shared sets
 * Pedido() for the order and Linhas() for its payment lines. FormShow loads them and sets the
 * totals, and discount or surcharge can be changed while no payment exists. A payment key goes
 * through IncluiForma, which applies the rules of its type, to ActIncluirExecute, which saves the
 * line. After a change Recalcula reads the paid sum again and redraws the window. Confirming sets
 * sOK and sTroco for the caller, and FormCloseQuery checks the sum once more before the window may
 * close.
 */
#include "pos/uFrmFecharCupom.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmValorFormaPag.h"
#include "pos/uVendaComum.h"

using namespace venda;

namespace {

// Opens the order for editing unless it is already being edited or inserted, so callers can use it
// before any SetAs without disturbing changes in progress.
void EditaPedido() {
    if (Pedido().State() != db::TDataSetState::dsEdit && Pedido().State() != db::TDataSetState::dsInsert)
        Pedido().Edit();
}

// One payment type: the text of its action, the description saved on the payment line, the caption
// of the amount prompt, and its function key.
struct TTipoPagto {
    const char* acao;
    const char* descricao;
    const char* caption;
    int tecla;
};
// The position in this table is the type itself: it is saved as TIPO_DOCUMENTO, chosen in the
// switch of IncluiForma and matched by the array of actions in the constructor. Reordering the
// rows would change what saved lines mean; cash must stay 0, cheque 1 and card 2.
const TTipoPagto kTipos[] = {{"F1 - Dinheiro", "Dinheiro", "Dinheiro", Qt::Key_F1},
                             {"F2 - Cheque", "Cheque", "Cheque", Qt::Key_F2},
                             {"F3 - Cartao", "Cartão", "Cartão", Qt::Key_F3},
                             {"F4 - Promissória", "A Prazo", "A Prazo", Qt::Key_F4},
                             {"F5 - Carnê", "Carnet", "A Prazo", Qt::Key_F5},
                             {"F6 - Boleto", "Boleto", "A Prazo", Qt::Key_F6},
                             {"F7 - Outras", "Duplicata", "A Prazo", Qt::Key_F7}};

}  // namespace

// The Qt widgets are owned by the window.
TFrmFecharCupom::TFrmFecharCupom(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Fechamento do Cupom");
    SetClientWidth(700);
    SetClientHeight(460);
    // The amount prompt is a replaceable function. ActIncluirExecute treats an empty function or a
    // false result as a cancelled entry.
    PerguntaValor = [](const std::string& caption, double& valor) { return TFrmValorFormaPag::Pergunta(caption, valor); };
    auto* caixa = new QVBoxLayout(this);
    auto* grade = new QGridLayout;
    auto rotulo = [this](const char* t) { return new QLabel(QString::fromUtf8(t), this); };
    // Makes a large, bold, right-aligned label for an amount, with an object name by which it can
    // be found.
    auto valor = [this](const char* nome) {
        auto* l = new QLabel("0,00", this);
        l->setObjectName(nome);
        QFont f = l->font();
        f.setPointSize(14);
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    LbValorProdutos = valor("LbValorProdutos");
    LbValorPago = valor("LbValorPago");
    LbValorTotal = valor("LbValorTotal");
    LbValorTroco = valor("LbValorTroco");
    LbValorRestante = valor("LbValorRestante");
    DbDesc = new QLineEdit("0,00", this);
    DbDesc->setObjectName("DbDesc");
    DbAcres = new QLineEdit("0,00", this);
    DbAcres->setObjectName("DbAcres");
    ComboFormaPag = new QComboBox(this);
    ComboFormaPag->setObjectName("ComboFormaPag");
    grade->addWidget(rotulo("Valor Produtos"), 0, 0);
    grade->addWidget(LbValorProdutos, 0, 1);
    grade->addWidget(rotulo("Desconto"), 1, 0);
    grade->addWidget(DbDesc, 1, 1);
    grade->addWidget(rotulo("Acréscimo"), 2, 0);
    grade->addWidget(DbAcres, 2, 1);
    grade->addWidget(rotulo("Valor Total"), 3, 0);
    grade->addWidget(LbValorTotal, 3, 1);
    grade->addWidget(rotulo("Prazo de Pagamento"), 4, 0);
    grade->addWidget(ComboFormaPag, 4, 1);
    grade->addWidget(rotulo("Valor Pago"), 0, 2);
    grade->addWidget(LbValorPago, 0, 3);
    grade->addWidget(rotulo("Valor Restante"), 1, 2);
    grade->addWidget(LbValorRestante, 1, 3);
    grade->addWidget(rotulo("Valor Troco"), 2, 2);
    grade->addWidget(LbValorTroco, 2, 3);
    caixa->addLayout(grade);
    GridPagamentos = new QTableWidget(0, 3, this);
    GridPagamentos->setObjectName("GridPagamentos");
    GridPagamentos->setHorizontalHeaderLabels({QString::fromUtf8("Descrição"), "Valor", "Conf."});
    GridPagamentos->horizontalHeader()->setStretchLastSection(true);
    GridPagamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridPagamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    caixa->addWidget(GridPagamentos);
    auto* botoes = new QGridLayout;
    // Pointers to the action members, in the order of kTipos, so that one loop fills the seven of
    // them.
    QAction** acoes[] = {&ActDinheiro, &ActCheque, &ActCartao, &ActPromissoria, &ActCarnet, &ActBoleto, &ActOutras};
    for (int i = 0; i < 7; ++i) {
        QAction* a = new QAction(QString::fromUtf8(kTipos[i].acao), this);
        a->setShortcut(QKeySequence(kTipos[i].tecla));
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        // The index is captured by value, as each action has to keep its own type after the loop
        // has moved on.
        QObject::connect(a, &QAction::triggered, [this, i] { IncluiForma(i); });
        *acoes[i] = a;
        auto* b = new QPushButton(a->text(), this);
        // Without focus, a clicked button leaves the cursor where it was, and a discount being
        // typed is not ended by the click.
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // Four buttons to a row: type 5 goes to row 1, column 1. The seven fill rows 0 and 1,
        // which leaves row 2 for confirm and cancel.
        botoes->addWidget(b, i / 4, i % 4);
    }
    ActConfirmar = new QAction("F10 - Confirmar", this);
    ActConfirmar->setShortcut(QKeySequence(Qt::Key_F10));
    ActCancelar = new QAction("F11 - Cancelar", this);
    ActCancelar->setShortcut(QKeySequence(Qt::Key_F11));
    for (QAction* a : {ActConfirmar, ActCancelar}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        auto* b = new QPushButton(a->text(), this);
        b->setFocusPolicy(Qt::NoFocus);
        QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
        botoes->addWidget(b, 2, a == ActConfirmar ? 0 : 1);
    }
    QObject::connect(ActConfirmar, &QAction::triggered, [this] { ActConfirmarExecute(); });
    QObject::connect(ActCancelar, &QAction::triggered, [this] { ActCancelarExecute(); });
    caixa->addLayout(botoes);
    // Discount and surcharge are taken when editing ends, by Enter or by leaving the field, not at
    // each keystroke.
    QObject::connect(DbDesc, &QLineEdit::editingFinished, [this] { DbDescExit(); });
    QObject::connect(DbAcres, &QLineEdit::editingFinished, [this] { DbAcresExit(); });
    // Qt emits activated for a choice by the user, not for setCurrentIndex, so FormShow can fill
    // the list without coming here.
    QObject::connect(ComboFormaPag, qOverload<int>(&QComboBox::activated), [this](int) { ComboFormaPagChange(); });
    OnShow = [this](QObject* s) { FormShow(s); };
    OnCloseQuery = [this](QObject*, bool& CanClose) { FormCloseQuery(CanClose); };
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) {
        // The function keys also reach the window through its key preview
        // (typed input sent to a control does not go through the shortcuts).
        for (int i = 0; i < 7; ++i)
            if (Key == kTipos[i].tecla) {
                // Key is zeroed before the command runs, which marks it as handled.
                Key = 0;
                IncluiForma(i);
                return;
            }
        if (Key == Qt::Key_F10 || Key == Qt::Key_F11) {
            const bool confirma = Key == Qt::Key_F10;
            Key = 0;
            if (confirma)
                ActConfirmarExecute();
            else
                ActCancelarExecute();
            return;
        }
        // Delete removes a payment just when the grid has the focus; in the edits it keeps
        // deleting text.
        if (Key == Qt::Key_Delete && focusWidget() == GridPagamentos) {
            Key = 0;
            ExcluiFormaPagamento();
        } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            EnterComoTab(this, Key);
        }
    };
}

TFrmFecharCupom::~TFrmFecharCupom() = default;

// A configured number of decimals that is not positive counts as 2.
int TFrmFecharCupom::Decimais() const { return DmQuendor->PAFECF->gDecimais > 0 ? DmQuendor->PAFECF->gDecimais : 2; }
// Amounts pass through here before they are compared, so that both sides have the same number of
// decimals and a leftover fraction does not decide whether a sale is paid.
double TFrmFecharCupom::Trunca(double v) const { return TruncaDecimais(Decimais(), v).ToDouble(); }

void TFrmFecharCupom::FormShow(QObject*) {
    // Set at each showing, so a confirmation from an earlier use does not count for this sale.
    sOK = false;
    const int id = Int(Pedido(), "ID");
    DmQuendor->Dados_PedidoFP(id, false);
    DmQuendor->Dados_FormaPagto();
    ComboFormaPag->clear();
    db::TClientDataSet& f = DmQuendor->CdsFormaPag;
    // Positions in the combo, with -1 for not found: the order's own payment terms and the first
    // one with TIPO_DOCUMENTO 0.
    int atual = -1, dinheiro = -1;
    for (f.First(); !f.Eof(); f.Next()) {
        ComboFormaPag->addItem(QString::fromStdString(Txt(f, "DESCRICAO")), Int(f, "ID"));
        if (Int(f, "ID") == Int(Pedido(), "ID_FORMAPAG")) atual = ComboFormaPag->count() - 1;
        if (dinheiro < 0 && Int(f, "TIPO_DOCUMENTO") == 0) dinheiro = ComboFormaPag->count() - 1;
    }
    // Without payment terms of its own the sale is paid on the first cash form.
    if (atual < 0) atual = dinheiro < 0 ? 0 : dinheiro;
    if (ComboFormaPag->count() > 0) {
        ComboFormaPag->setCurrentIndex(atual);
        // Called by hand because setCurrentIndex does not emit activated. It also brings
        // CdsFormaPag back to the chosen record, as the loop above left it at the end.
        ComboFormaPagChange();
    }
    const double produtos = DmQuendor->RetornaTotalCupom(id);
    const double pago = DmQuendor->RetornaTotalFormaPafCupom(id);
    TATALPAGO = pago;
    RESTANTE = std::max(0.0, produtos - pago);
    EditaPedido();
    Pedido().FieldByName("VALOR").SetAsFloat(produtos);
    // The total is the products plus the surcharge less the discount: 100 with a discount of 10
    // gives 90.
    Pedido().FieldByName("VALOR_TOTAL").SetAsFloat(produtos + Num(Pedido(), "ACRESCIMO") - Num(Pedido(), "DESCONTO"));
    Pedido().FieldByName("VALOR_TROCO").SetAsFloat(std::max(0.0, pago - produtos));
    GravaDataSet(Pedido());
    // Runs after the order has its new totals, because it reads VALOR_TOTAL from there.
    Recalcula();
    // Active once shown, so that the keys go to it.
    QTimer::singleShot(0, this, [this] { activateWindow(); });
    // The background picture is optional.
    const std::string fundo = rtl::IncludeTrailingPathDelimiter(rtl::ApplicationPath()) + "imagens/fechamento.jpg";
    QPixmap figura;
    if (rtl::FileExists(fundo) && figura.load(QString::fromStdString(fundo))) {
        QPalette cores = palette();
        // The picture is stretched to the window's size at this moment, without keeping its
        // proportions.
        cores.setBrush(QPalette::Window, QBrush(figura.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        setPalette(cores);
        setAutoFillBackground(true);
    }
    DbDesc->setFocus();
}

void TFrmFecharCupom::ComboFormaPagChange() {
    const int id = ComboFormaPag->currentData().toInt();
    // Keeps CdsFormaPag on the chosen record, which ConfereFormaPagto reads without searching for
    // it.
    DmQuendor->CdsFormaPag.Locate("ID", db::TValue{int64_t{id}});
    // The order is put in edit mode just when the terms really change. The new id is not saved
    // here but with the order's next saving.
    if (Int(Pedido(), "ID_FORMAPAG") != id) {
        EditaPedido();
        Pedido().FieldByName("ID_FORMAPAG").SetAsInteger(id);
    }
}

// Reads the paid sum again instead of adding to the old one, so it is right after an inclusion as
// well as a removal. With a total of 100, payments of 30 leave 70, and payments of 120 leave 0,
// not -20.
void TFrmFecharCupom::Recalcula() {
    const double total = Num(Pedido(), "VALOR_TOTAL");
    TATALPAGO = DmQuendor->RetornaTotalFormaPafCupom(Int(Pedido(), "ID"));
    RESTANTE = std::max(0.0, Trunca(total) - Trunca(TATALPAGO));
    AtualizaTela();
}

void TFrmFecharCupom::AtualizaTela() {
    // Without a configured format the amounts are shown with two decimals.
    const std::string fmt = DmQuendor->PAFECF->gFormatoDec.empty() ? "0.00" : DmQuendor->PAFECF->gFormatoDec;
    auto qs = [&](double v) { return QString::fromStdString(rtl::FormatFloat(fmt, v)); };
    LbValorProdutos->setText(qs(Num(Pedido(), "VALOR")));
    LbValorTotal->setText(qs(Num(Pedido(), "VALOR_TOTAL")));
    LbValorTroco->setText(qs(Num(Pedido(), "VALOR_TROCO")));
    LbValorPago->setText(qs(TATALPAGO));
    LbValorRestante->setText(qs(RESTANTE));
    // An edit that has the focus is left alone, so the text being typed is not overwritten.
    if (!DbDesc->hasFocus()) DbDesc->setText(qs(Num(Pedido(), "DESCONTO")));
    if (!DbAcres->hasFocus()) DbAcres->setText(qs(Num(Pedido(), "ACRESCIMO")));
    const bool semLinhas = Linhas().IsEmpty();
    // Once there is a payment line, discount and surcharge are locked, since a new total would no
    // longer fit the payments and change already worked out.
    DbDesc->setReadOnly(!semLinhas);
    DbAcres->setReadOnly(!semLinhas);
    GridPagamentos->setRowCount(0);
    if (!Linhas().Active()) return;
    // The loop moves the cursor of the shared set, so the position is kept and put back at the
    // end.
    const int rec = Linhas().RecNo();
    // Rows are added in the order of the set. ExcluiFormaPagamento relies on this when it turns a
    // grid row into a record number.
    for (Linhas().First(); !Linhas().Eof(); Linhas().Next()) {
        const int r = GridPagamentos->rowCount();
        GridPagamentos->insertRow(r);
        GridPagamentos->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(Txt(Linhas(), "DESCRICAO"))));
        GridPagamentos->setItem(r, 1, new QTableWidgetItem(qs(Num(Linhas(), "VALOR"))));
        GridPagamentos->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(Txt(Linhas(), "CONFIRMADO"))));
    }
    if (rec > 0) Linhas().SetRecNo(rec);
}

namespace {
// The order's discount or surcharge from its edit; false (with the message) when negative.
bool LeAjuste(QLineEdit* edit, const char* campo, const char* outro, const char* mensagem) {
    double v = 0;
    // An empty or unreadable text counts as 0, which removes the adjustment.
    if (!rtl::TryStrToFloat(edit->text().trimmed().toStdString(), v)) v = 0;
    EditaPedido();
    if (v < 0) {
        Aviso(mensagem);
        Pedido().FieldByName(campo).SetAsFloat(0);
        edit->setText("0,00");
        edit->setFocus();
        return false;
    }
    Pedido().FieldByName(campo).SetAsFloat(v);
    // Discount and surcharge exclude each other. With products of 100 and a surcharge of 5, a
    // discount of 10 clears the surcharge and gives a total of 90, not 95.
    if (v > 0) Pedido().FieldByName(outro).SetAsFloat(0);
    Pedido().FieldByName("VALOR_TOTAL")
        .SetAsFloat(Num(Pedido(), "VALOR") + Num(Pedido(), "ACRESCIMO") - Num(Pedido(), "DESCONTO"));
    return true;
}
}  // namespace

void TFrmFecharCupom::DbDescExit() {
    // A locked field is not read, so leaving it cannot change an order that already has payments.
    if (DbDesc->isReadOnly()) return;
    LeAjuste(DbDesc, "DESCONTO", "ACRESCIMO", "Não é permitido desconto negativo!!!");
    Recalcula();
}

void TFrmFecharCupom::DbAcresExit() {
    if (DbAcres->isReadOnly()) return;
    LeAjuste(DbAcres, "ACRESCIMO", "DESCONTO", "Não é permitido acrescimo negativo!!!");
    Recalcula();
}

// Applies the rules of the chosen type and decides sVincular, then hands over to ActIncluirExecute
// through sFormaPag. A refusal returns before anything is saved.
void TFrmFecharCupom::IncluiForma(int tipo) {
    sFormaPag = tipo;
    sVincular = "N";
    const int limite = DmQuendor->PAFECF->gCartoes;
    const int vinculados = RetornaQtdePagtoVinculado(Int(Pedido(), "ID"));
    auto limiteAtingido = [&] {
        // A limit of 0 means no limit. With a limit of 2, the second linked payment is accepted
        // and the third refused.
        if (limite != 0 && vinculados >= limite) {
            ui::MessageDlg("Numero de transações permitidas já atingido!", ui::TMsgDlgType::mtInformation, ui::mbOK);
            return true;
        }
        return false;
    };
    switch (tipo) {
        case 1:
            // A cheque is linked, and counts against the limit, just when the operator asks for
            // the consultation; otherwise it goes on with N.
            if (Pergunta("Deseja realizar consulta do cheque?")) {
                if (limiteAtingido()) return;
                sVincular = "S";
            }
            break;
        case 2:
            // A card payment is linked without asking, so the limit applies to it at once.
            if (limiteAtingido()) return;
            sVincular = "S";
            break;
        case 3:
        case 4:
        case 5: {
            // Without a configuration record the default customer is 0.
            const int padrao = DmQuendor->CdsConfig.Active() && !DmQuendor->CdsConfig.IsEmpty()
                                   ? Int(DmQuendor->CdsConfig, "CLIENTE_PADRAO")
                                   : 0;
            // Types 3 to 5 are sales on credit and need an identified customer, so the default one
            // is refused.
            if (ClienteCupom.ID == padrao) {
                Aviso("Não é permitido venda a prazo para cupom identificado para consumidor final!");
                return;
            }
            sVincular = Pergunta("Deseja emitir documento vinculado para o documento?") ? "S" : "N";
            break;
        }
        default: break;
    }
    ActIncluirExecute();
}

// Looks at the current record of CdsFormaPag, so ComboFormaPagChange must have placed it first.
// Without any payment terms loaded there is nothing to check and the answer is true.
bool TFrmFecharCupom::ConfereFormaPagto() {
    // A form that creates receivables needs at least one instalment.
    db::TClientDataSet& f = DmQuendor->CdsFormaPag;
    if (!f.Active() || f.IsEmpty()) return true;
    if (Txt(f, "GERAR_CONTA") == "S" && Int(f, "QUANT_PAGTOS") < 1) {
        Aviso("A forma de pagamento " + Txt(f, "DESCRICAO") + " não tem quantidade de parcelas. Verifique!");
        return false;
    }
    return true;
}

void TFrmFecharCupom::ActIncluirExecute() {
    if (sFormaPag < 0 || sFormaPag > 6) return;
    const TTipoPagto& tipo = kTipos[sFormaPag];
    if (!ConfereFormaPagto()) return;
    // The amount still due is offered as the default, and the operator may change it.
    double valor = RESTANTE;
    if (!PerguntaValor || !PerguntaValor(tipo.caption, valor)) return;
    // Written as a negation so that a value that is not a number is refused too.
    if (!(valor > 0)) {
        Aviso("É necessário informar um valor!");
        return;
    }
    valor = Trunca(valor);
    // Keeps the amount just entered, because valor may grow below by what an earlier line of the
    // same type holds.
    sValorFormaPag = valor;
    const double total = Num(Pedido(), "VALOR_TOTAL");
    const int tef = DmQuendor->PAFECF->sTipoTef;
    // With linked payments in the sale and sTipoTef 0 or 2, cash may not reach the whole total:
    // for a sale of 100, 99 passes and 100 is refused.
    if (sFormaPag == 0 && RetornaQtdePagtoVinculado(Int(Pedido(), "ID")) > 0 && (tef == 0 || tef == 2) &&
        !(valor < total)) {
        Aviso("O valor do restante não pode ser igual ou maior que o total da venda!");
        return;
    }
    // Cheques and cards get a line for each payment. The other types have one line each, and a
    // further payment is added to it.
    const bool umaPorTipo = sFormaPag != 1 && sFormaPag != 2;
    double pagoDepois = TATALPAGO + valor;
    bool achou = false;
    if (umaPorTipo) {
        for (Linhas().First(); !Linhas().Eof(); Linhas().Next())
            if (Int(Linhas(), "TIPO_DOCUMENTO") == sFormaPag) {
                achou = true;
                break;
            }
        if (achou) {
            const double antigo = Num(Linhas(), "VALOR");
            // The line grows, but the paid sum already includes the old amount, so just the new
            // one is added to it. For a total of 100 with 30 in cash, another 80 gives a line of
            // 110, a paid sum of 110 and change of 10.
            valor += antigo;
            pagoDepois = TATALPAGO + sValorFormaPag;
        }
    }
    const double troco = std::max(0.0, Trunca(pagoDepois) - Trunca(total));
    // Change is given just on a cash payment, so another type that would overpay is refused before
    // anything is written.
    if (troco > 0 && sFormaPag != 0) {
        Aviso("Apenas é permitido troco em dinheiro!");
        return;
    }
    if (sFormaPag == 0) {
        // The change is saved on the order before the line is written; if that fails, the payment
        // lines are still untouched.
        EditaPedido();
        Pedido().FieldByName("VALOR_TROCO").SetAsFloat(troco);
        if (!GravaDataSet(Pedido())) return;
    }
    if (achou) {
        // The loop stopped on the line of the same type, which is still current here. It is
        // removed and a new line with the joined amount takes its place.
        Linhas().Delete();
        if (!GravaDataSet(Linhas())) return;
    }
    Linhas().Append();
    Linhas().FieldByName("ID_FORMAPAG_CUPOM").SetAsInteger(ComboFormaPag->currentData().toInt());
    Linhas().FieldByName("TIPO_DOCUMENTO").SetAsInteger(sFormaPag);
    Linhas().FieldByName("VALOR").SetAsFloat(valor);
    Linhas().FieldByName("VINCULAR").SetAsString(sVincular);
    Linhas().FieldByName("DESCRICAO").SetAsString(tipo.descricao);
    // The change is repeated on the cash line; the other types leave the field unset.
    if (sFormaPag == 0) Linhas().FieldByName("TROCO").SetAsFloat(troco);
    if (!GravaDataSet(Linhas())) {
        // Drops the line that could not be saved, so that it does not stay pending in the shared
        // set.
        Linhas().CancelUpdates();
        return;
    }
    Recalcula();
    if (!(Trunca(TATALPAGO) < Trunca(Num(Pedido(), "VALOR")))) ActConfirmarExecute();
}

void TFrmFecharCupom::ExcluiFormaPagamento() {
    if (!Linhas().Active() || Linhas().IsEmpty()) return;
    const int linha = GridPagamentos->currentRow();
    // Grid rows count from 0 and records from 1, so row 2 is record 3. Without a selected row the
    // current record is used.
    if (linha >= 0) Linhas().SetRecNo(linha + 1);
    if (!Pergunta("Confirma a exclusão desta forma de pagamento?")) return;
    // Just a line marked N may go; an empty mark is treated like a confirmed one.
    if (Txt(Linhas(), "CONFIRMADO") != "N") {
        Aviso("Forma de pagamento confirmada não pode ser excluída!");
        return;
    }
    // Read before the deletion, because afterwards the current record is another line or none.
    const bool dinheiro = Int(Linhas(), "TIPO_DOCUMENTO") == 0;
    Linhas().Delete();
    GravaDataSet(Linhas());
    if (dinheiro) {
        // The change went with the cash line.
        EditaPedido();
        Pedido().FieldByName("VALOR_TROCO").SetAsFloat(0);
        GravaDataSet(Pedido());
    }
    Recalcula();
}

void TFrmFecharCupom::ActConfirmarExecute() {
    // Confirming without any payment means paid in cash: a line for the amount still due is made,
    // with no change.
    if (Linhas().IsEmpty()) {
        Linhas().Append();
        Linhas().FieldByName("ID_FORMAPAG_CUPOM").SetAsInteger(ComboFormaPag->currentData().toInt());
        Linhas().FieldByName("TIPO_DOCUMENTO").SetAsInteger(0);
        Linhas().FieldByName("VALOR").SetAsFloat(RESTANTE);
        Linhas().FieldByName("VINCULAR").SetAsString("N");
        Linhas().FieldByName("DESCRICAO").SetAsString("Dinheiro");
        Linhas().FieldByName("TROCO").SetAsFloat(0);
        if (!GravaDataSet(Linhas())) {
            Linhas().CancelUpdates();
            return;
        }
        // The new line has to be in the paid sum and on the screen before the check below.
        Recalcula();
    }
    // The sum is read again from the data module, not taken from TATALPAGO, and is compared with
    // the total after discount and surcharge.
    if (Trunca(DmQuendor->RetornaTotalFormaPafCupom(Int(Pedido(), "ID"))) < Trunca(Num(Pedido(), "VALOR_TOTAL"))) {
        Aviso("O total de pagamento informado não pode ser menor que o total a pagar");
        return;
    }
    // Saves what is still pending on the order, such as payment terms chosen after the last
    // saving.
    if (Pedido().State() == db::TDataSetState::dsEdit || Pedido().ChangeCount() > 0) GravaDataSet(Pedido());
    // Set before Close, since FormCloseQuery makes its check just when sOK is true.
    sOK = true;
    if (Num(Pedido(), "VALOR_TROCO") > 0) sTroco = Num(Pedido(), "VALOR_TROCO");
    SetModalResult(ui::mrOk);
    Close();
}

// Drops an unsaved edit of the order. Payment lines already saved are not touched here. With sOK
// false the closing is not checked.
void TFrmFecharCupom::ActCancelarExecute() {
    if (Pedido().State() == db::TDataSetState::dsEdit) Pedido().Cancel();
    sOK = false;
    SetModalResult(ui::mrCancel);
    Close();
}

void TFrmFecharCupom::FormCloseQuery(bool& CanClose) {
    // Leaving without confirmation is allowed whatever has been paid.
    if (!sOK) return;
    const double soma = DmQuendor->RetornaTotalFormaPafCupom(Int(Pedido(), "ID"));
    // A sum below the total keeps the window open and takes the confirmation back, so a later
    // cancel can close it.
    if (soma < Trunca(Num(Pedido(), "VALOR_TOTAL")) && !Linhas().IsEmpty()) {
        Aviso("É necessário informar o valor pago!");
        sOK = false;
        CanClose = false;
        return;
    }
    // sTroco is written just for a positive change and otherwise keeps the value it had.
    if (Num(Pedido(), "VALOR_TROCO") > 0) sTroco = Num(Pedido(), "VALOR_TROCO");
}
