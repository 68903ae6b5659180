/*
 * Lets the operator fill in, pick or clear the customer of the coupon, and writes the result to
 * the shared ClienteCupom on confirmation. Executa shows the window; FormShow loads the UF list
 * and then the default customer into the boxes. From there the boxes hold the working copy:
 * picking a contact rewrites them, and CopiaCaixas moves them to ClienteCupom only after the
 * checks of ActConfirmarExecute. IDCLiente travels beside the boxes and must name a customer
 * before confirming. Leaving the document box starts its own check through the event filter.
 */
#include "pos/uFrmIdenticaCliente.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/uDMClientes.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmClientes.h"
#include "pos/uFrmPrincipalECF.h"
#include "pos/uJanela.h"

using janela::Aviso;
using janela::Q;
using janela::S;

namespace {
std::string Texto(const QLineEdit* e) { return rtl::Trim(S(e->text())); }
}  // namespace

TFrmIdenticaCliente::TFrmIdenticaCliente(QWidget* parent) : TFrmPadrao(parent) {
    setObjectName("FrmIdenticaCliente");
    SetCaption("Identificação do Cliente");
    SetClientWidth(640);
    SetClientHeight(400);
    auto* raiz = new QVBoxLayout(this);
    auto* grade = new QGridLayout;
    raiz->addLayout(grade);
    int linha = 0;
    // Each box takes two grid rows, its label at linha and the edit below it, so linha advances by
    // 2 after a row of boxes. A tamanho of 0 leaves the maximum length at Qt's default.
    auto caixa = [&](const char* nome, const char* rotulo, int tamanho, int coluna, int largura = 1) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        if (tamanho > 0) e->setMaxLength(tamanho);
        auto* l = new QLabel(QString::fromUtf8(rotulo), this);
        l->setBuddy(e);
        grade->addWidget(l, linha, coluna);
        grade->addWidget(e, linha + 1, coluna, 1, largura);
        return e;
    };
    EdtNome = caixa("EdtNome", "Nome do Cliente", 50, 0, 4);
    linha += 2;
    EdtEndereco = caixa("EdtEndereco", "Endereço", 0, 0, 3);
    EdtNumero = caixa("EdtNumero", "Numero", 10, 3);
    linha += 2;
    EdtComplemento = caixa("EdtComplemento", "Complemento", 20, 0);
    EdtBairro = caixa("EdtBairro", "Bairro", 20, 1);
    EdtCidade = caixa("EdtCidade", "Cidade", 20, 2);
    CbxUF = new QComboBox(this);
    CbxUF->setObjectName("CbxUF");
    auto* lUF = new QLabel("UF", this);
    lUF->setBuddy(CbxUF);
    grade->addWidget(lUF, linha, 3);
    grade->addWidget(CbxUF, linha + 1, 3);
    linha += 2;
    EdtCEP = caixa("EdtCEP", "CEP", 10, 0);
    EdtCPF = caixa("EdtCPF", "CPF", 0, 1);
    EdtIdentidade = caixa("EdtIdentidade", "Identidade", 0, 2, 2);
    linha += 2;
    EdtPlaca = caixa("EdtPlaca", "Placa", 10, 0);
    EdtOdometro = caixa("EdtOdometro", "Odômetro", 10, 1);
    // textEdited fires for typing but not for setText, so the handler does not call itself.
    // setText moves the cursor to the end, hence the saved position: without it, typing in the
    // middle of the plate would jump.
    QObject::connect(EdtPlaca, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = EdtPlaca->cursorPosition();
        EdtPlaca->setText(t.toUpper());
        EdtPlaca->setCursorPosition(pos);
    });
    EdtCPF->installEventFilter(this);
    raiz->addStretch(1);

    auto* botoes = new QHBoxLayout;
    auto acao = [&](const char* nome, const char* texto, const QKeySequence& tecla, std::function<void()> f,
                    bool botao = true) {
        auto* a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(nome);
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only once its action belongs to a widget. ActMenuFiscal gets no button,
        // so this is its sole way to be reached here.
        addAction(a);
        QObject::connect(a, &QAction::triggered, this, std::move(f));
        if (botao) {
            auto* b = new QPushButton(a->text(), this);
            // The buttons take no focus, so that pressing one is no leaving of the box typed in.
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoDefault(false);
            QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
            botoes->addWidget(b);
        }
        return a;
    };
    ActConfirmar = acao("ActConfirmar", "F2 - Confirmar", QKeySequence(Qt::Key_F2), [this] { ActConfirmarExecute(); });
    ActCancelar = acao("ActCancelar", "F3 - Cancelar", QKeySequence(Qt::Key_F3), [this] { ActCancelarExecute(); });
    ActSelecionar = acao("ActSelecionar", "F4 - Selecionar no Cadastro", QKeySequence(Qt::Key_F4),
                         [this] { ActSelecionarExecute(); });
    ActMenuFiscal = acao("ActMenuFiscal", "Menu Fiscal", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M),
                         [] { ActMenuFiscalDialogoExecute(); }, false);
    raiz->addLayout(botoes);

    // Default lookup, replaceable from outside. sCodCli starts at 0, so closing the list without a
    // choice returns 0, which ActSelecionarExecute takes as no contact.
    SelecionaCliente = [] {
        TFrmClientes clientes;
        clientes.sCodCli = 0;
        clientes.sApenasConsulta = true;
        clientes.ShowModal();
        return clientes.sCodCli;
    };
    OnShow = [this](QObject*) { FormShow(); };
    OnClose = [this](QObject*) { FormClose(); };
    OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers) {
        if (Key == Qt::Key_Escape) {
            Key = 0;
            ActCancelarExecute();
            return;
        }
        if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
        // EnterComoTab gets the key as code 13, for both Enter keys, and sets it to 0 when it has
        // used it; the zero is passed on so that the key is not handled a second time.
        int k = 13;
        EnterComoTab(this, k);
        if (k == 0) Key = 0;
    };
    sOK = false;
}

TFrmIdenticaCliente::~TFrmIdenticaCliente() = default;

// sOK starts false and only confirming sets it, so closing the window in some other way also
// returns false.
bool TFrmIdenticaCliente::Executa() {
    TFrmIdenticaCliente janela;
    janela.ShowModal();
    return janela.sOK;
}

// The check waits for the next turn of the event loop, because its warning and setFocus would
// otherwise run in the middle of the focus change. By then the window may have been closed, hence
// the isVisible test. The event itself is never consumed, so the box still gets its normal
// handling.
bool TFrmIdenticaCliente::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EdtCPF && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        // Only leaving the box for another box of the window: not the window losing the focus.
        if (motivo == Qt::TabFocusReason || motivo == Qt::BacktabFocusReason || motivo == Qt::MouseFocusReason)
            QTimer::singleShot(0, this, [this] {
                if (isVisible()) EdtCPFExit();
            });
    }
    return TFrmPadrao::eventFilter(watched, event);
}

// The UF list must be filled before CarregaPadrao, since PreencheCaixas can only select a state
// already in the combo.
void TFrmIdenticaCliente::FormShow() {
    CbxUF->clear();
    if (DmClientes && DmClientes->Dados_UF()) {
        db::TClientDataSet& uf = DmClientes->CdsUF;
        for (uf.First(); !uf.Eof(); uf.Next()) CbxUF->addItem(Q(rtl::Trim(uf.FieldByName("UF").AsString())));
    }
    CarregaPadrao();
    EdtNome->setFocus();
}

void TFrmIdenticaCliente::FormClose() {
    if (DmClientes) DmClientes->CdsUF.Close();
}

// Also run on cancelling. Without an open, non-empty configuration IDCLiente becomes 0, and
// confirming then demands a choice. A default customer whose CPF is eleven ones is shown with name
// and document blank, ready for typing.
void TFrmIdenticaCliente::CarregaPadrao() {
    DmQuendor->PreencheClientPadraoRegistro();
    db::TClientDataSet& config = DmQuendor->CdsConfig;
    IDCLiente = config.Active() && !config.IsEmpty() ? config.FieldByName("CLIENTE_PADRAO").AsInteger() : 0;
    PreencheCaixas(ClienteCupom);
    EdtPlaca->setText(Q(ClienteCupom.Placa));
    EdtOdometro->setText(Q(ClienteCupom.Odometro));
    if (rtl::Trim(ClienteCupom.CPF) == "11111111111") {
        EdtNome->clear();
        EdtCPF->clear();
    }
}

// Leaves plate and odometer alone, so picking a contact keeps what was typed there; CarregaPadrao
// sets those two itself.
void TFrmIdenticaCliente::PreencheCaixas(const TClienteCupom& c) {
    EdtNome->setText(Q(c.Cliente));
    EdtEndereco->setText(Q(c.Endereco));
    EdtNumero->setText(Q(c.Numero));
    EdtComplemento->setText(Q(c.Complemento));
    EdtBairro->setText(Q(c.Bairro));
    EdtCidade->setText(Q(c.Cidade));
    // A state not in the list gives index -1, which clears the selection, and CopiaCaixas then
    // stores an empty UF.
    CbxUF->setCurrentIndex(CbxUF->findText(Q(rtl::Trim(c.UF))));
    EdtCEP->setText(Q(c.Cep));
    EdtCPF->setText(Q(c.CPF));
    EdtIdentidade->setText(Q(c.Identidade));
}

void TFrmIdenticaCliente::CopiaCaixas() {
    TClienteCupom& c = ClienteCupom;
    c.ID = IDCLiente;
    c.Cliente = S(EdtNome->text());
    c.Endereco = S(EdtEndereco->text());
    c.Numero = S(EdtNumero->text());
    c.Complemento = S(EdtComplemento->text());
    c.Bairro = S(EdtBairro->text());
    c.Cidade = S(EdtCidade->text());
    c.Cep = S(EdtCEP->text());
    c.CPF = S(EdtCPF->text());
    c.UF = S(CbxUF->currentText());
    c.Identidade = S(EdtIdentidade->text());
    c.Placa = S(EdtPlaca->text());
    c.Odometro = S(EdtOdometro->text());
}

void TFrmIdenticaCliente::ActSelecionarExecute() {
    const int id = SelecionaCliente ? SelecionaCliente() : 0;
    // No choice or a failed load leaves the boxes and IDCLiente as they were, so the two stay in
    // step.
    if (id <= 0 || !DmClientes || !DmClientes->Dados_Contato(id)) return;
    const db::TClientDataSet& k = DmClientes->CdsContatos;
    auto t = [&](const char* nome) { return k.FieldByName(nome).AsString(); };
    TClienteCupom c;
    c.Cliente = t("NOME");
    c.Endereco = t("ENDERECO");
    c.Numero = t("NUM_END");
    c.Complemento = t("COMPLEMENTO");
    c.Bairro = t("BAIRRO_END");
    c.Cidade = t("CIDADE_END");
    c.UF = t("UF_END");
    c.Cep = t("CEP_END");
    c.CPF = t("CNPJ_CPF");
    c.Identidade = t("INSC_RG");
    PreencheCaixas(c);
    IDCLiente = id;
}

// The count of digits picks the check: "123.456.789-09" becomes 12345678909, 11 digits, and goes
// to ValidaCPF, while 14 digits go to ValidaCNPJ. Any other length is invalid.
bool TFrmIdenticaCliente::DocumentoValido() const {
    const std::string numeros = SomenteNumeros(Texto(EdtCPF));
    if (numeros.size() == 11) return ValidaCPF(numeros);
    if (numeros.size() == 14) return ValidaCNPJ(numeros);
    return false;
}

// Rewrites a filled box to its digits before checking it, so the punctuation is gone even when the
// check fails. An empty box passes only when TipoEmissor is not 0.
bool TFrmIdenticaCliente::EdtCPFExit() {
    bool valido = TipoEmissor != 0;
    if (!Texto(EdtCPF).empty()) {
        EdtCPF->setText(Q(SomenteNumeros(Texto(EdtCPF))));
        valido = DocumentoValido();
    }
    if (valido) return true;
    Aviso("O Documento informado é inválido. Verifique!!!");
    EdtCPF->selectAll();
    EdtCPF->setFocus();
    return false;
}

void TFrmIdenticaCliente::ActConfirmarExecute() {
    // Picking a contact here does not confirm: the operator sees the boxes filled and must confirm
    // again.
    if (IDCLiente == 0) {
        Aviso("É necessário selecionar o cliente padrão!");
        ActSelecionarExecute();
        EdtNome->setFocus();
        return;
    }
    const std::string cpf = Texto(EdtCPF);
    if (TipoEmissor != 0) {
        if (!cpf.empty() && !ValidaCPF(SomenteNumeros(cpf))) {
            Aviso("O CPF informado é inválido!");
            EdtNome->setFocus();
            return;
        }
        CopiaCaixas();
    } else if (cpf.empty() && Texto(EdtNome).empty()) {
        // With name and document both blank, the default customer is loaded into ClienteCupom
        // instead of copying the boxes.
        DmQuendor->PreencheClientPadraoRegistro();
    } else {
        // A document typed and confirmed at once, without leaving its box, is checked too:
        // the coupon would print it.
        if (!cpf.empty() && !EdtCPFExit()) return;
        CopiaCaixas();
    }
    // Set before the modal result, as Executa reads it once ShowModal returns.
    sOK = true;
    SetModalResult(ui::mrOk);
}

void TFrmIdenticaCliente::ActCancelarExecute() {
    sOK = false;
    CarregaPadrao();
    SetModalResult(ui::mrCancel);
}
