/*
 * Builds the small windows opened from the till and runs the logic behind their buttons. The
 * top-up window checks doubled input, drives one TEF exchange through DmQuendor->PAFECF and lends
 * that object its status label while it is shown. The authorisation window works on the
 * Solicitacao held by DmQuendor->PBMVidaLink1: consulting comes first, and confirming turns the
 * result into an order number left in sIDPedido. The price window normalises a typed or scanned
 * code and reads one row from produtos. The other two windows only show text.
 */
#include "pos/uFrmPequenas.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "core/unitVidaLink.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/BloqueioEntrada.h"
#include "platform/ui/Dialogs.h"
#include "pos/uJanela.h"
#include "pos/uMenuFiscalDialogo.h"

using janela::Q;
using janela::S;
using janela::Aviso;

namespace {


QPushButton* Botao(QWidget* form, const char* texto, const std::function<void()>& f) {
    auto* b = new QPushButton(QString::fromUtf8(texto), form);
    // The form is both parent of the button and context of the connection, so the callback, which
    // captures the form, can't run after the form is gone.
    QObject::connect(b, &QPushButton::clicked, form, f);
    return b;
}

// Qt takes the maximum length from the input mask when there is one, so tamanho decides only for a
// box without a mask, such as the CEP box with its 8 characters. A null mascara means no mask.
QLineEdit* Edit(QWidget* pai, const char* nome, const char* mascara, int tamanho) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (mascara) e->setInputMask(mascara);
    e->setMaxLength(tamanho);
    return e;
}

// Enter moves on to the next box, as the till's windows do.
void EnterAvanca(ui::TForm* form) {
    // Key preview lets the form see the key before the focused box does; without it OnKeyDown
    // would not get the Enter typed inside a QLineEdit.
    form->SetKeyPreview(true);
    form->OnKeyDown = [form](QObject*, int& key, Qt::KeyboardModifiers) { EnterComoTab(form, key); };
}

}  // namespace

// ============================================================== prepaid top-up

TFrmRecargaPre::TFrmRecargaPre(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Recarga de Pré pago");
    SetClientWidth(460);
    SetClientHeight(260);
    auto* raiz = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    raiz->addLayout(f);
    EdtDDD1 = Edit(this, "EdtDDD1", "99;_", 2);
    // In a Qt mask 9 is a required digit and 0 an optional one, and the hyphen is part of text().
    // That is why Confirma passes each box through SomenteNumeros before comparing or sending it.
    EdtCelular1 = Edit(this, "EdtCelular1", "00000-0000;_", 10);
    EdtDDD2 = Edit(this, "EdtDDD2", "99;_", 2);
    EdtCelular2 = Edit(this, "EdtCelular2", "00000-0000;_", 10);
    EdtCEP = Edit(this, "EdtCEP", nullptr, 8);
    // Puts an area code box of fixed width and a stretching number box on one row; it is used for
    // the number and again for its confirmation.
    auto linha = [&](QLineEdit* ddd, QLineEdit* cel) {
        auto* h = new QHBoxLayout;
        ddd->setFixedWidth(50);
        h->addWidget(ddd);
        h->addWidget(cel, 1);
        return h;
    };
    f->addRow(QString::fromUtf8("DDD + Nº do celular"), linha(EdtDDD1, EdtCelular1));
    f->addRow(QString::fromUtf8("Conformação do dados "), linha(EdtDDD2, EdtCelular2));
    f->addRow(" CEP ", EdtCEP);
    PnInforma = new QLabel("Aguardando os dados para recarga", this);
    PnInforma->setFrameShape(QFrame::Panel);
    PnInforma->setAlignment(Qt::AlignCenter);
    PnInforma->setMinimumHeight(40);
    raiz->addWidget(PnInforma);
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    botoes->addStretch(1);
    botoes->addWidget(Botao(this, "&Confirmar", [this] { ActConfirmarExecute(); }));
    botoes->addWidget(Botao(this, "C&ancelar", [this] { ActCancelarExecute(); }));
    EnterAvanca(this);
    OnShow = [this](QObject*) { FormShow(); };
    // The label belongs to this window while PAFECF outlives it, so the pointer lent in FormShow
    // is taken back as soon as the window closes.
    OnClose = [](QObject*) {
        if (DmQuendor && DmQuendor->PAFECF) DmQuendor->PAFECF->Painel = nullptr;
    };
}

TFrmRecargaPre::~TFrmRecargaPre() {
    // Covers a window destroyed without passing through OnClose. The comparison keeps it from
    // clearing a Painel that meanwhile points to another window's label. The label still exists
    // here, because Qt deletes child widgets after this body has run.
    if (DmQuendor && DmQuendor->PAFECF && DmQuendor->PAFECF->Painel == PnInforma) DmQuendor->PAFECF->Painel = nullptr;
}

// EdtCEP is left out on purpose of the list: it keeps the company's postcode that FormShow filled
// in, ready for the next top-up.
void TFrmRecargaPre::Limpa() {
    for (QLineEdit* e : {EdtDDD1, EdtDDD2, EdtCelular1, EdtCelular2}) e->clear();
}

// Runs at each showing, so a window shown again starts with empty number boxes and lends its label
// afresh. The company row has to be loaded first, since the CEP is read from CdsEmpresa.
void TFrmRecargaPre::FormShow() {
    DmQuendor->Dados_Empresa(IdEmpresa);
    DmQuendor->PAFECF->Painel = PnInforma;
    Limpa();
    EdtCEP->setText(Q(SomenteNumeros(DmQuendor->CdsEmpresa.FieldByName("CEP").AsString())));
    EdtDDD1->setFocus();
}

// Returns false when the input is refused or the operator declines, which keeps the typed data for
// correction. It returns true once the TEF exchange has run, approved or not, and
// ActConfirmarExecute then clears the boxes.
bool TFrmRecargaPre::Confirma() {
    const std::string ddd = SomenteNumeros(S(EdtDDD1->text()));
    const std::string cel = SomenteNumeros(S(EdtCelular1->text()));
    const std::string cep = SomenteNumeros(S(EdtCEP->text()));
    // Compared as bare digits, so the mask's hyphen has no part in it: "98765-4321" in both boxes
    // becomes "987654321" twice and passes.
    if (ddd != SomenteNumeros(S(EdtDDD2->text()))) {
        Aviso("DDD diferente. Verifique!");
        EdtDDD1->selectAll();
        EdtDDD1->setFocus();
        return false;
    }
    if (cel != SomenteNumeros(S(EdtCelular2->text()))) {
        Aviso("Nº do celular diferente. Verifique!");
        EdtCelular1->selectAll();
        EdtCelular1->setFocus();
        return false;
    }
    if (!ValidaCEP(cep)) {
        Aviso("CEP inválido. Verifique!");
        EdtCEP->selectAll();
        EdtCEP->setFocus();
        return false;
    }
    if (!MensagemConfirmacao("Confirma a recarga?")) return false;

    paf::TFuncoesPAF& tef = *DmQuendor->PAFECF;
    // Files of an earlier exchange are removed before the new request; otherwise an old answer
    // could be read as the answer to this one.
    tef.ApagaArquivosTEF(1);
    tef.CarregarDadosPathTEF();
    // The TEF manager has to be running before the request is made. When the check fails the
    // operator is told first and the manager is then started from here.
    if (!tef.VerificaGerenciadorPadrao(tef.gIdentifica)) {
        tef.RestauraAplicativo();
        ui::MessageDlg("Gerenciador padrão desativado e será ativado automaticamente!",
                       ui::TMsgDlgType::mtInformation, ui::mbOK);
        tef.AbreGerenciadorPadrao();
    }
    tef.FuncaoVendaRecarga(ddd, cel, cep);
    bool aprovado = false, cheque = false;
    std::string mensagem;
    // Fills aprovado, mensagem and cheque from the answer file; all the decisions below rest on
    // these and on the tef fields.
    tef.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
    tef.RestauraAplicativo();
    // Two copies are printed only when both flags are set; with either one off the count is 1.
    const int vias = tef.sTEFViaUnica && tef.gPossuiCampo29 ? 2 : 1;
    if (!aprovado) {
        tef.ApagaArquivosTEF(1);
        tef.RestauraAplicativo();
        if (!mensagem.empty()) ui::ShowMessage(mensagem);
        return true;
    }
    // The top-up is recorded as soon as it is approved, before printing, and with the text as
    // shown in the boxes, so the number keeps its hyphen here while the TEF request got digits
    // only.
    DmQuendor->GravaDadosRecarga(S(EdtDDD1->text()), S(EdtCelular1->text()));
    const bool bloqueia = tef.sTipoTef == 0;
    // Keyboard and mouse are held during printing for sTipoTef 0 only. The block must be lifted
    // before a question is put to the operator, or nobody could answer it.
    if (bloqueia) ui::BlockInput(true);
    // An answer without receipt lines has nothing to print, so the transaction is confirmed
    // straight away and the print loop is skipped.
    if (tef.gQuantLinhas < 1) {
        if (bloqueia) ui::BlockInput(false);
        tef.ConfirmaTransacao(1, "");
        tef.ApagaArquivosTEF(1);
        if (!mensagem.empty()) ui::ShowMessage(mensagem);
        return true;
    }
    tef.ExibeMensagem(2, mensagem);
    for (;;) {
        // The receipt goes to the printer of the current mode, TipoEmissor 1 being the NFC-e.
        // Confirmation to the TEF manager waits for this result, so a transaction is confirmed
        // after its receipt is out.
        const bool impresso = TipoEmissor == 1 ? tef.ImprimeTransacaoTEFNFCe(1, vias, 1, "0", "0", 0)
                                               : tef.ImprimeTransacaoTEF(1, vias, 1, "0", "0", 0);
        if (impresso) {
            if (bloqueia) ui::BlockInput(false);
            tef.ConfirmaTransacao(1, "");
            tef.ApagaArquivosTEF(1);
            tef.ApagaArquivosTemporariosTEF();
            break;
        }
        if (bloqueia) ui::BlockInput(false);
        if (MensagemConfirmacao("Impressora não responde. Tentar novamente? ")) {
            if (bloqueia) ui::BlockInput(true);
            continue;
        }
        // For sTipoTef 0 a declined retry undoes the transaction: the manager is told it is not
        // confirmed, and then its files are removed.
        if (tef.sTipoTef == 0) {
            tef.NaoConfirmaTransacao(1, "", true);
            tef.ApagaArquivosTEF(1);
            tef.ApagaArquivosTemporariosTEF();
            break;
        }
        tef.ConfirmaTransacao(1, "");
        ui::MessageDlg("Transação TEF confirmada. Favor reimprimir a ultima transação!",
                       ui::TMsgDlgType::mtInformation, ui::mbOK);
        tef.ApagaArquivosTEF(1);
        tef.ApagaArquivosTemporariosTEF();
        if (bloqueia) ui::BlockInput(true);
    }
    if (bloqueia) ui::BlockInput(false);
    return true;
}

void TFrmRecargaPre::ActConfirmarExecute() {
    if (!Confirma()) return;
    Limpa();
    PnInforma->setText("Aguardando os dados para recarga");
    EdtDDD1->setFocus();
}

// ============================================================== pharmacy-benefit authorisation

TFrmAutorizaVidaLink::TFrmAutorizaVidaLink(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Autorização VidaLink");
    SetClientWidth(640);
    SetClientHeight(460);
    auto* raiz = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    raiz->addLayout(f);
    EdtAutorizacao = new QLineEdit(this);
    f->addRow(QString::fromUtf8("Nº da Autorização"), EdtAutorizacao);
    MmItens = new QTextEdit(this);
    MmItens->setReadOnly(true);
    // A fixed-width font keeps the values in one column, since the labels written by
    // ActConsultarExecute are padded with dots to the same length.
    MmItens->setFontFamily("monospace");
    raiz->addWidget(MmItens, 1);
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    botoes->addStretch(1);
    botoes->addWidget(Botao(this, "C&onsultar", [this] { ActConsultarExecute(); }));
    botoes->addWidget(Botao(this, "&Confirmar", [this] { ActConfirmarExecute(); }));
    botoes->addWidget(Botao(this, "C&ancelar", [this] { ActCancelarExecute(); }));
    EnterAvanca(this);
    OnShow = [this](QObject*) { EdtAutorizacao->setFocus(); };
    AdicionaMenuFiscalDialogo(this);
}

TFrmAutorizaVidaLink::~TFrmAutorizaVidaLink() = default;

// Asks PBMVidaLink1 for the typed authorisation and lists what it returned, one block of lines per
// medicine closed by a rule of 75 hyphens. The answer stays in Solicitacao, where
// ActConfirmarExecute picks it up.
void TFrmAutorizaVidaLink::ActConsultarExecute() {
    TPBMVidaLink& vl = *DmQuendor->PBMVidaLink1;
    if (!vl.VerificaAutorizacao(S(EdtAutorizacao->text()))) return;
    const auto v = [](double x) { return rtl::FormatFloat("0.00", x); };
    for (int i = 0; i < vl.Solicitacao.Count(); ++i) {
        const TMedicamentos& m = vl.Solicitacao.Items(i);
        for (const std::string& l :
             {"EAN...........: " + m.Ean, "Qtd Autorizada: " + rtl::FormatFloat("0", m.Qtd_Autorizada),
              "Preço Medio...: " + v(m.Preco_Medio), "Preço Venda...: " + v(m.Preco_Venda),
              "Preço Vista...: " + v(m.Preco_AVista), "Preço Receber.: " + v(m.Preco_AReceber),
              "Vlr. Subsidio.: " + v(m.Valor_Subsidio), "Vlr. Reembolso: " + v(m.Valor_Reembolso),
              "% Reposição...: " + v(m.Percentual_Repos), "% Vidalink....: " + v(m.Percentual_VidaLink),
              std::string(75, '-')})
            MmItens->append(Q(l));
    }
}

void TFrmAutorizaVidaLink::ActConfirmarExecute() {
    // Taken from the last consulted answer and not from the edit box, so a number typed but never
    // consulted can't be confirmed.
    const std::string aut = rtl::Trim(DmQuendor->PBMVidaLink1->Solicitacao.Autorizacao);
    if (aut.empty()) {
        Aviso("É necessário selecionar uma autorização!");
        return;
    }
    // One authorisation gives one coupon: a number already found in the data base is refused
    // before an order is registered.
    if (DmQuendor->VerificaAutorizacao(aut)) {
        Aviso("Foi encontrado um cupom emitido para esta autorização!");
        return;
    }
    sIDPedido = DmQuendor->RegistraCupomAutorizaaco();
    Close();
}

// Drops the consulted answer and puts sIDPedido at 0, the value that means no order was created.
void TFrmAutorizaVidaLink::ActCancelarExecute() {
    DmQuendor->PBMVidaLink1->Solicitacao.Clear();
    sIDPedido = 0;
    Close();
}

// ============================================================== price lookup

TFrmPrecoProduto::TFrmPrecoProduto(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Consulta de Preço");
    SetBorderStyle(ui::TBorderStyle::bsNone);
    SetClientWidth(560);
    SetClientHeight(150);
    auto* f = new QFormLayout(this);
    EdtCodigo = new QLineEdit(this);
    EdtDescricao = new QLineEdit(this);
    EdtPreco = new QLineEdit(this);
    EdtDescricao->setReadOnly(true);
    EdtPreco->setReadOnly(true);
    // Without focus the two result boxes are skipped by Tab and by the mouse, so the cursor stays
    // in the code box between lookups.
    EdtDescricao->setFocusPolicy(Qt::NoFocus);
    EdtPreco->setFocusPolicy(Qt::NoFocus);
    QFont grande = EdtPreco->font();
    grande.setPointSize(grande.pointSize() + 6);
    grande.setBold(true);
    EdtPreco->setFont(grande);
    f->addRow(QString::fromUtf8("Código do produto"), EdtCodigo);
    f->addRow(QString::fromUtf8("Descrição"), EdtDescricao);
    f->addRow(QString::fromUtf8("Preço"), EdtPreco);
    f->addRow(new QLabel("Esc - fechar", this));
    SetKeyPreview(true);
    OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            Close();
            key = 0;
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Consulta();
            // The whole code is selected after each lookup, so the next one typed or scanned
            // replaces it instead of being added to it.
            EdtCodigo->selectAll();
            key = 0;
        }
    };
    QObject::connect(EdtCodigo, &QLineEdit::editingFinished, this, [this] {
        // Qt also emits editingFinished for Enter while the box keeps the focus. That case belongs
        // to the key handler above, and the test avoids a second lookup.
        if (!EdtCodigo->hasFocus()) Consulta();
    });
    OnShow = [this](QObject*) { EdtCodigo->setFocus(); };
    AdicionaMenuFiscalDialogo(this);
}

TFrmPrecoProduto::~TFrmPrecoProduto() = default;

void TFrmPrecoProduto::Consulta() {
    std::string codigo = rtl::Trim(S(EdtCodigo->text()));
    if (codigo.empty()) return;
    // The former product is cleared before the query, so a code that is not found can't leave
    // another product's price on the screen. A blank code returns earlier and leaves the last
    // result in place.
    EdtDescricao->clear();
    EdtPreco->clear();
    if (codigo.size() < 13) {
        // Short codes are filled with zeros on the left to the 13 places of ean13, and the box
        // shows the filled form: "789" becomes "0000000000789". Codes of 13 or more characters are
        // searched as typed.
        codigo = ZerosEsquerda(codigo, 13);
        EdtCodigo->setText(Q(codigo));
    }
    TConsulta c({"select p.ean13,p.descricao,p.preco_venda", "from produtos p", "where p.ean13 = :pEAN"});
    c.P("pEAN").SetAsString(codigo);
    c.q.Open();
    if (c.q.IsEmpty()) {
        Aviso("Produto não encontrado no cadastro. Verifique!!!");
        return;
    }
    EdtDescricao->setText(Q(c.F("DESCRICAO").AsString()));
    EdtPreco->setText(Q("R$" + rtl::FormatFloat("0.00", c.F("PRECO_VENDA").AsFloat())));
}

// ============================================================== message panel and about box

TFrmMensageemProd::TFrmMensageemProd(QWidget* parent) : TFrmPadrao(parent) {
    SetBorderStyle(ui::TBorderStyle::bsNone);
    SetClientWidth(520);
    SetClientHeight(120);
    auto* raiz = new QVBoxLayout(this);
    PnMensagem = new QLabel(this);
    PnMensagem->setAlignment(Qt::AlignCenter);
    PnMensagem->setWordWrap(true);
    PnMensagem->setFrameShape(QFrame::Panel);
    QFont f = PnMensagem->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    PnMensagem->setFont(f);
    raiz->addWidget(PnMensagem);
    SetKeyPreview(true);
    // The window has no border and so no close button; Esc is its way out by keyboard. Setting key
    // to 0 marks the key as used.
    OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Escape) {
            Close();
            key = 0;
        }
    };
}

TFrmMensageemProd::~TFrmMensageemProd() = default;

TFrmImforma::TFrmImforma(QWidget* parent) : TFrmPadrao(parent) {
    SetCaption("Sobre o sistema");
    SetClientWidth(420);
    SetClientHeight(200);
    auto* raiz = new QVBoxLayout(this);
    // The accented literal and the version are joined as one std::string and converted by Q in a
    // single step.
    auto* texto = new QLabel(Q("Quendor PDV - Emissor de Documento Fiscal\nVersão " + RetornaVersaoExe() +
                               "\n\nSuporte: Quendor Sistemas\nsuporte@quendor.local"),
                             this);
    texto->setAlignment(Qt::AlignCenter);
    raiz->addWidget(texto, 1);
    auto* fechar = Botao(this, "&Fechar", [this] { Close(); });
    raiz->addWidget(fechar, 0, Qt::AlignRight);
}

TFrmImforma::~TFrmImforma() = default;
