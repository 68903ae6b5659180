// The sale screen's side commands: the cash drawer, product and price lookup,
// the scale, DAVs and pre-sales, restaurant tables, VidaLink, the manual-note
// coupon, the TEF administrative function, the Menu Fiscal, the prepaid
// top-up, leaving the screen and the NFC-e service options.
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "core/uDMClientes.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "core/uMensagem.h"
#include "ecf/BrioECF.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/services/NFeWebServices.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/BloqueioEntrada.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmCupomDAVPV.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFechaMesa.h"
#include "pos/uFrmIdenticaCliente.h"
#include "pos/uFrmPequenas.h"
#include "pos/uFrmPrincipalECF.h"
#include "pos/uFrmProdutos.h"
#include "pos/uVendaComum.h"

using namespace venda;

namespace {

// Creates the sale screen's secondary commands, offers them through menus, shortcuts and the
// form's key preview, and runs them. DAVs, tables and VidaLink share one path: a window yields an
// order id, the order is loaded into the shared data sets, ActIncluirCupomExecute opens the
// document and ImprimeItensPedido replays its rows. A loaded order row is the sign of an open
// sale, so these commands refuse to start over one and empty the data sets when nothing comes of
// the choice. The printer block kept in the shared PAF object can stop them at any call.
const char* const kBloqueado = "Sistema bloqueado. Tenter entrar novamente!";
const char* const kNaoImprime = "Este pedido não pode ser impresso!!!";
const char* const kCupomAberto =
    "É necessário fechar ou cancelar o cupom em aberto \r\nantes de prosseguiur com esta operação!";

void Erro(const std::string& texto) { ui::MessageDlg(texto, ui::TMsgDlgType::mtError, ui::mbOK); }

// Id 0 stands for no order. An abandoned order must not stay loaded, because TemLinha(Pedido()) is
// how the other commands tell that a sale is open.
void EsvaziaDados() {
    DmQuendor->Dados_Pedido(0, 0);
    DmQuendor->Dados_PedidoItens(0);
    DmQuendor->Dados_PedidoFP(0, false);
}

// TEF types 0 and 2 lock the operator's input while a receipt prints, and undo a transaction whose
// receipt could not be printed. The other types do neither.
bool BloqueiaTEF() { return PAF().sTipoTef == 0 || PAF().sTipoTef == 2; }

// One row of the key preview's table. Key and modifiers must both match exactly, so Ctrl+P and
// Ctrl+Alt+P reach different commands.
struct TTeclaComando {
    int tecla;
    Qt::KeyboardModifiers modificadores;
    QAction* acao;
};

}  // namespace

// ============================================================== the commands and their keys

void TFrmEmiCupom::CriaComandos() {
    // Makes one action owned by the form. An empty key gives it no shortcut, and a null function
    // leaves it without a handler.
    auto acao = [this](const char* nome, const char* texto, const QKeySequence& tecla, std::function<void()> f) {
        auto* a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(nome);
        if (!tecla.isEmpty()) a->setShortcut(tecla);
        a->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only while its action belongs to a widget. Adding it to the form keeps
        // the key alive for an action that is on no menu, as ActMenuFiscal is in NFC-e mode.
        addAction(a);
        if (f) QObject::connect(a, &QAction::triggered, std::move(f));
        return a;
    };
    const auto ctrlAlt = [](Qt::Key k) { return QKeySequence(Qt::CTRL | Qt::ALT | k); };
    ActAcionarGaveta = acao("ActAcionarGaveta", "Acionar Gaveta", QKeySequence(Qt::Key_F7),
                            [this] { ActAcionarGavetaExecute(); });
    ActConsultaProd = acao("ActConsultaProd", "Consultar Produto", QKeySequence(Qt::Key_F3),
                           [this] { ActConsultaProdExecute(); });
    ActConsultaPreco = acao("ActConsultaPreco", "Consultar preço do produto", QKeySequence(Qt::CTRL | Qt::Key_P),
                            [this] { ActConsultaPrecoExecute(); });
    ActLePesoBalanca = acao("ActLePesoBalanca", "Lê Peso Balanca", QKeySequence(Qt::Key_F11),
                            [this] { ActLePesoBalancaExecute(); });
    ActImprimirDAV = acao("ActImprimirDAV", "Imprimir Pedido DAV", QKeySequence(Qt::Key_F8),
                          [this] { ActImprimirDAVExecute(); });
    ActFecharMesa = acao("ActFecharMesa", "Realizar Fechamento de mesas", ctrlAlt(Qt::Key_R),
                         [this] { ActFecharMesaExecute(); });
    ActEmitirCupomVidaLink = acao("ActEmitirCupomVidaLink", "Emitir Cupom VidaLink", ctrlAlt(Qt::Key_V),
                                  [this] { ActEmitirCupomVidaLinkExecute(); });
    ActNotaManual = acao("ActNotaManual", "Emitir cupom fiscal de nota manual", ctrlAlt(Qt::Key_E),
                         [this] { ActNotaManualExecute(); });
    ActTEFAdm = acao("ActTEFAdm", "Efetuar TEF Administrativo", QKeySequence(Qt::Key_F9), [this] { ActTEFAdmExecute(); });
    ActMenuFiscal = acao("ActMenuFiscal", "Menu Fiscal", ctrlAlt(Qt::Key_M), [this] { ActMenuFiscalExecute(); });
    ActRecargaPre = acao("ActRecargaPre", "Realiza recarga de pré pago", QKeySequence(),
                         [this] { ActRecargaPreExecute(); });
    ActEncerrar = acao("ActEncerrar", "Encerrar Emissão de Cupom", QKeySequence(Qt::Key_F10), [this] { Close(); });
    ActPrevenda = acao("ActPrevenda", "Processar Pré-vendas", QKeySequence(), nullptr);
    // "Opções de NFCe", with the pending, contingency and PDF options of the NFC-e unit.
    ActStatusServicoNFCe = acao("ActStatusServicoNFCe", "Verificar o status do serviço", QKeySequence(),
                                [this] { ActStatusServicoNFCeExecute(); });
    ActInutilizarNFCe = acao("ActInutilizarNFCe", "Inutilizar numeração", QKeySequence(),
                             [this] { ActInutilizarNFCeExecute(); });

    // Each document but a DAV's asks who the buyer is.
    IdentificacaoCliente = [this] { return ComandoIdentificaCliente(); };
    // The main window and its step are looked up at each call, not now, so they may be set after
    // this screen is built. Without them the call does nothing.
    MostraMenuFiscal = [] {
        if (FrmPrincipalECF && FrmPrincipalECF->Etapas.MenuFiscal) FrmPrincipalECF->Etapas.MenuFiscal();
    };

    // Under any other kind of layout the label and menu pointers stay null here, which is why
    // AtualizaComandos tests them before use.
    if (auto* caixa = qobject_cast<QVBoxLayout*>(layout())) {
        LbTeclasComandos = new QLabel(this);
        LbTeclasComandos->setObjectName("LbTeclasComandos");
        LbTeclasComandos->setWordWrap(true);
        // Position count - 1 puts the line just before the layout's last entry, not after it.
        caixa->insertWidget(caixa->count() - 1, LbTeclasComandos);
        // The window's menu: every command with its key, and the NFC-e options
        // of the NFC-e mode.
        MenuPrincipal = new QMenuBar(this);
        MenuPrincipal->setObjectName("MainMenu1");
        QMenu* opcoes = MenuPrincipal->addMenu(QString::fromUtf8("&Opções"));
        opcoes->setObjectName("MnOpcoes");
        // These main actions are not created here. They must exist before CriaComandos runs, since
        // their pointers have no initial value in the class.
        for (QAction* a : {ActIncluirCupom, ActFechamentoCupom, ActCancelarCupom, ActCancelarItem, ActAtivarDesconto})
            opcoes->addAction(a);
        opcoes->addSeparator();
        for (QAction* a : {ActConsultaProd, ActConsultaPreco, ActLePesoBalanca, ActAcionarGaveta})
            opcoes->addAction(a);
        opcoes->addSeparator();
        for (QAction* a : {ActImprimirDAV, ActFecharMesa, ActAbastecimento, ActEmitirCupomVidaLink, ActNotaManual,
                           ActTEFAdm, ActRecargaPre, ActMenuFiscal})
            opcoes->addAction(a);
        MnOpcoes = opcoes;
        // Kept as the anchor with which AtualizaComandos puts the Menu Fiscal item back in its
        // place.
        MnDepoisMenuFiscal = opcoes->addSeparator();
        opcoes->addAction(ActEncerrar);
        MnOpcoesNFCe = MenuPrincipal->addMenu(QString::fromUtf8("Opções de &NFCe"));
        MnOpcoesNFCe->setObjectName("MnOpcoesNFCe");
        for (QAction* a : {ActReenviarNFCe, ActContingenciaNFCe, ActGerarPDFNFCe, ActStatusServicoNFCe,
                           ActInutilizarNFCe})
            MnOpcoesNFCe->addAction(a);
        caixa->setMenuBar(MenuPrincipal);
    }
    // Has to follow the building of the menus and the label, whose first state it sets.
    AtualizaComandos();

    // The keys reach the commands through the key preview too, as the main ones do.
    const std::vector<TTeclaComando> teclas = {
        {Qt::Key_F3, Qt::NoModifier, ActConsultaProd},
        {Qt::Key_F7, Qt::NoModifier, ActAcionarGaveta},
        {Qt::Key_F8, Qt::NoModifier, ActImprimirDAV},
        {Qt::Key_F9, Qt::NoModifier, ActTEFAdm},
        {Qt::Key_F10, Qt::NoModifier, ActEncerrar},
        {Qt::Key_F11, Qt::NoModifier, ActLePesoBalanca},
        {Qt::Key_P, Qt::ControlModifier, ActConsultaPreco},
        {Qt::Key_R, Qt::ControlModifier | Qt::AltModifier, ActFecharMesa},
        {Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, ActAbastecimento},
        {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier, ActEmitirCupomVidaLink},
        {Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, ActNotaManual},
        {Qt::Key_M, Qt::ControlModifier | Qt::AltModifier, ActMenuFiscal},
    };
    // The handler set before is captured and still gets whatever the table does not match, so its
    // keys go on working.
    auto anterior = OnKeyDown;
    OnKeyDown = [teclas, anterior](QObject* s, int& Key, Qt::KeyboardModifiers Shift) {
        for (const TTeclaComando& t : teclas)
            if (Key == t.tecla && Shift == t.modificadores) {
                // A key of the table is consumed even when its command is hidden or disabled; the
                // earlier handler does not see it then either.
                Key = 0;
                if (t.acao->isEnabled() && t.acao->isVisible()) t.acao->trigger();
                return;
            }
        if (anterior) anterior(s, Key, Shift);
    };
}

// Only the four actions named here depend on a setting. The DAV, table and top-up handlers ask
// again when they run, because a handler can be called without its action: ContinuaAposDocumento
// calls ActImprimirDAVExecute directly, past any hidden or disabled state.
bool TFrmEmiCupom::ComandoDaLoja(const QAction* acao) {
    const paf::TFuncoesPAF& p = PAF();
    if (acao == ActImprimirDAV) return p.gDAVPV && !p.gRestaurante;
    if (acao == ActFecharMesa) return p.gRestaurante;
    if (acao == ActAbastecimento) return p.gPosto;
    if (acao == ActRecargaPre) return p.sTipoTef == 1;
    return true;
}

// What the shop's settings, the document mode and the company's profile
// offer: a command hidden is off its menu, its key and the keys' line.
void TFrmEmiCupom::AtualizaComandos() {
    // TipoEmissor 0 is the coupon mode; every other value is treated as NFC-e.
    const bool nfce = TipoEmissor != 0;
    auto mostra = [](QAction* a, bool sim) {
        a->setVisible(sim);
        a->setEnabled(sim);
    };
    for (QAction* a : {ActImprimirDAV, ActFecharMesa, ActAbastecimento, ActRecargaPre}) mostra(a, ComandoDaLoja(a));
    // The Menu Fiscal item is the coupon mode's; Ctrl+Alt+M opens it in both modes.
    if (MnOpcoes) {
        const bool noMenu = MnOpcoes->actions().contains(ActMenuFiscal);
        // Removed from the menu instead of hidden: the key preview skips an invisible action, so
        // hiding it would also stop Ctrl+Alt+M in NFC-e mode.
        if (nfce && noMenu) MnOpcoes->removeAction(ActMenuFiscal);
        if (!nfce && !noMenu) MnOpcoes->insertAction(MnDepoisMenuFiscal, ActMenuFiscal);
    }
    // Empty while the company's row is not loaded, and then the manual-note command shows. A
    // profile loaded later takes effect only at the next call of this method.
    const std::string perfil =
        DmQuendor && DmQuendor->CdsEmpresa.Active() ? Txt(DmQuendor->CdsEmpresa, "PERFIL_PAFECF") : std::string();
    ActNotaManual->setVisible(perfil != "Y" && perfil != "Z");
    for (QAction* a : {ActReenviarNFCe, ActContingenciaNFCe, ActGerarPDFNFCe, ActStatusServicoNFCe, ActInutilizarNFCe})
        a->setVisible(nfce);
    if (MnOpcoesNFCe) MnOpcoesNFCe->menuAction()->setVisible(nfce);
    if (LbTeclasComandos) {
        const std::pair<QAction*, const char*> teclas[] = {
            {ActConsultaProd, "F3 - Consultar Produto"}, {ActAcionarGaveta, "F7 - Gaveta"},
            {ActImprimirDAV, "F8 - DAV/Pré-venda"},      {ActTEFAdm, "F9 - TEF Adm."},
            {ActEncerrar, "F10 - Encerrar"},             {ActLePesoBalanca, "F11 - Balança"},
            {ActAbastecimento, "Ctrl+Alt+P - Abastecimentos"},
            {ActFecharMesa, "Ctrl+Alt+R - Mesas"},      {ActMenuFiscal, "Ctrl+Alt+M - Menu Fiscal"}};
        QStringList linha;
        // isVisible reads the action's own flag, not whether it sits on a menu, so Menu Fiscal
        // stays in this line in NFC-e mode too.
        for (const auto& [a, texto] : teclas)
            if (a->isVisible()) linha << QString::fromUtf8(texto);
        LbTeclasComandos->setText(linha.join("   "));
    }
}

// The refusals of the commands that reach the printer: the printer layer
// blocked, then (when asked) the PAF-ECF checks, whose failure blocks it.
bool TFrmEmiCupom::BloqueadoOuFalhaPAF(bool verificaPAF) {
    if (PAF().sControleECFAtivo > 0) {
        Aviso(kBloqueado);
        return true;
    }
    // The drawer, the scale and the TEF function ask only for the block flag and end here; so does
    // the DAV command in NFC-e mode.
    if (!verificaPAF) return false;
    std::string mensagem;
    if (!PAF().VerificacoesPAFECF(mensagem)) {
        Aviso(mensagem);
        // The block outlives this call. Until something sets the value back to 0, the next command
        // is refused by the first test, without the checks being run again.
        PAF().sControleECFAtivo = 2;
        return true;
    }
    return false;
}

// ============================================================== drawer, lookups, scale

void TFrmEmiCupom::ActAcionarGavetaExecute() {
    if (BloqueadoOuFalhaPAF(false)) return;
    PAF().AbreGavetaDinheiro();
    EdtProduto->setFocus();
}

void TFrmEmiCupom::ActConsultaProdExecute() {
    // What was typed so far (a quantity and "X") is kept aside, so that the
    // product edit losing the focus does not queue it.
    const QString digitado = EdtProduto->text();
    EdtProduto->clear();
    int id = 0;
    {
        // The inner block destroys the window before RetomaFoco gives the focus back to the
        // product box.
        TFrmProdutos lista(this);
        lista.sApenasConsulta = true;
        lista.sPermitirCombustivel = PAF().gPosto;
        lista.ShowModal();
        id = lista.sIDProd;
    }
    // Starts from the typed text, so giving up the list restores it unchanged. With "3X" typed and
    // a chosen product whose EAN13 is 789, the box ends as "3X789".
    QString texto = digitado;
    if (id > 0 && PAF().sControleECFAtivo == 0 && DmProdutos->Dados_Produto(id))
        texto += QString::fromStdString(Txt(DmProdutos->CdsProdutos, "EAN13"));
    RetomaFoco();
    EdtProduto->setText(texto);
    // Moves the cursor to the end without selecting, so that the next key adds to the text instead
    // of replacing it.
    EdtProduto->end(false);
}

void TFrmEmiCupom::ActConsultaPrecoExecute() {
    {
        TFrmPrecoProduto preco(this);
        preco.ShowModal();
    }
    RetomaFoco();
}

void TFrmEmiCupom::ActLePesoBalancaExecute() {
    if (BloqueadoOuFalhaPAF(false)) return;
    paf::TFuncoesPAF& p = PAF();
    // Cleared before the scale is tried, so that the early returns below do not leave an earlier
    // weight for the next item.
    pPesoBalanca = 0;
    if (p.gModeloBal <= 0) {
        Aviso("Não há balança configurada no sistema. Verifique1");
        return;
    }
    if (!p.AtivarBalancaCaixa()) {
        Erro("Erro ao inicializar a balança. Verifique a configuração!!!");
        return;
    }
    double peso = 0;
    try {
        peso = p.CapturarPesoBalanca();
    } catch (const std::exception&) {
        // A reading that throws counts as weight 0 and so ends in the same error message as an
        // empty scale.
        peso = 0;
    }
    if (peso <= 0) {
        pPesoBalanca = 0;
        Erro("Erro ao capturar peso da balança. Verifique!");
    } else {
        pPesoBalanca = peso;
        // Only the message is cut to three decimals; pPesoBalanca keeps the reading as it came.
        Panels[2]->setText(QString::fromStdString("O peso capturado da balança é: " +
                                                  rtl::FormatFloat("0.000", Trunca(3, peso))));
    }
    // Reached after a good and a failed reading alike. The returns above skip it because the scale
    // was not activated there.
    p.FinalizaLeitura();
    EdtProduto->setFocus();
}

// ============================================================== orders prepared elsewhere

bool TFrmEmiCupom::ImprimeItensPedido(bool porEAN) {
    // Goes through every row, cancelled ones included, and expects the order to be loaded and its
    // document already open.
    DmQuendor->Dados_PedidoItens(Int(Pedido(), "ID"));
    for (Itens().First(); !Itens().Eof(); Itens().Next()) {
        Edita(Itens());
        GravaDataSet(Itens());
        const int numero = Int(Itens(), "NUM_ITEM");
        // RegistraItemECF is given only the quantity, so the item number, the current row and its
        // product are put in place before the call.
        DmQuendor->sNumItem = numero;
        // DAV and VidaLink orders find the product by its EAN13, table orders by its id.
        if (porEAN)
            DmProdutos->Dados_Produto(Txt(Itens(), "EAN13"));
        else
            DmProdutos->Dados_Produto(Int(Itens(), "IDPRODUTO"));
        PnProduto->setText(QString::fromStdString(Txt(Itens(), "DESCRICAO")));
        // Only the coupon mode sends the item to the printer. In NFC-e mode the row just goes to
        // the memo and the totals.
        if (TipoEmissor == 0 && !DmQuendor->RegistraItemECF(rtl::FloatToStr(Num(Itens(), "QUANTIDADE")))) {
            Aviso("Erro ao incluir item. Verifique!");
            Aviso("O cupom fiscal será cancelado!");
            // One refused item cancels the whole document, not just its row. The false result
            // tells the caller to stop, as the order is no longer there to go on with.
            ActCancelarCupomExecute();
            return false;
        }
        AdicionaItemMemo();
        AtualizaValores(false);
        PAF().AtualizaINI(false);
        // A cancelled row is registered first and cancelled afterwards, so that the printer's
        // numbering keeps step with NUM_ITEM. With rows 1, 2 and 3 and row 2 cancelled, the third
        // still comes out as item 3.
        if (Txt(Itens(), "CANCELADO") == "S") {
            if (TipoEmissor == 0) PAF().CancelarItemCupom(Tres(numero));
            Memo->appendPlainText(QString::fromStdString("Item cancelado: " + Tres(numero)));
        }
    }
    return true;
}

// Runs from its action and, by itself, after a closed document through ContinuaAposDocumento. An
// ordinary order is left open for its payment; a pre-sale the window reports as cancelled is paid
// and cancelled before the method ends.
void TFrmEmiCupom::ActImprimirDAVExecute() {
    if (!ComandoDaLoja(ActImprimirDAV)) return;
    if (BloqueadoOuFalhaPAF(TipoEmissor == 0)) return;
    // Opening the order would put it in place of the sale on the screen.
    if (TemLinha(Pedido())) {
        Aviso(kCupomAberto);
        return;
    }
    // A modal window still lets timer events through, so without this the item queue could be
    // worked behind it.
    TimerItens->stop();
    int id = 0;
    bool cancelado = false;
    {
        TFrmCupomDAVPV janela(this);
        janela.ShowModal();
        id = janela.sIDPedido;
        cancelado = janela.sCancelado;
    }
    RetomaFoco();
    // Restarted before the id is looked at, so that every way out below leaves the queue running.
    TimerItens->start();
    if (id < 1) {
        EsvaziaDados();
        return;
    }
    // The load comes first because the other tests read its row. An order that already has a
    // document number (COO), is not confirmed or is cancelled is refused.
    if (!DmQuendor->Dados_Pedido(id, 0) || Int(Pedido(), "COO") != 0 || Txt(Pedido(), "CONFIRMADA") != "S" ||
        Txt(Pedido(), "CANCELADO") != "N") {
        Aviso(kNaoImprime);
        EsvaziaDados();
        sDAV = false;
        sMesa = false;
        return;
    }
    DmQuendor->Dados_PedidoItens(id);
    if (DmClientes) DmClientes->Dados_Contato(Int(Pedido(), "IDCLIENTE"));
    // The buyer is taken from the order, since a DAV's document does not ask for one. It has to be
    // in ClienteCupom before the document is opened.
    TClienteCupom cliente;
    cliente.ID = Int(Pedido(), "IDCLIENTE");
    cliente.Cliente = Txt(Pedido(), "CLIENTE");
    TDmQuendor::EnderecoClientePedido(cliente, Pedido());
    ClienteCupom = cliente;
    // Must be on before the opening. It stays on once the document is open, while the VidaLink
    // command turns it off straight after.
    sDAV = true;
    ActIncluirCupomExecute();
    // ActIncluirCupomExecute returns nothing, so its success is read from the state it leaves: no
    // printer block and an order row still loaded.
    if (PAF().sControleECFAtivo > 0 || !TemLinha(Pedido())) {
        EsvaziaDados();
        sDAV = false;
        return;
    }
    if (!ImprimeItensPedido(true)) return;
    if (!cancelado) {
        EdtProduto->setFocus();
        return;  // closed with F4
    }
    // A cancelled pre-sale: its coupon paid in cash and cancelled at once.
    DmQuendor->Dados_Pedido(id, 0);
    if (TipoEmissor == 0) {
        // The day's payment means get what the cancelling takes away again: every row of the order.
        if (DmQuendor->FechaCupomPrevendaEmDinheiro()) {
            // Loads the payment rows written by the closing. Each is booked less its change: 50.00
            // paid with 8.00 change adds 42.00. When the closing fails nothing is booked, but the
            // cancelling below still follows.
            DmQuendor->Dados_PedidoFP(id, false);
            for (Linhas().First(); !Linhas().Eof(); Linhas().Next())
                DmQuendor->GravaRegistroA2(DataAtual(), Txt(Linhas(), "DESCRICAO"), 1,
                                           Num(Linhas(), "VALOR") - Num(Linhas(), "TROCO"), true);
        }
    } else {
        // No printer closes the sale in this mode, so the payment is written by hand: one cash row
        // for the order's whole total, without change.
        DmQuendor->Dados_PedidoFP(id, false);
        Linhas().Append();
        Linhas().FieldByName("TIPO_DOCUMENTO").SetAsInteger(0);
        Linhas().FieldByName("DESCRICAO").SetAsString("Dinheiro");
        Linhas().FieldByName("VALOR").SetAsFloat(Num(Pedido(), "VALOR_TOTAL"));
        Linhas().FieldByName("TROCO").SetAsFloat(0);
        Linhas().FieldByName("ID_FORMAPAG_CUPOM").SetAsInteger(Int(Pedido(), "ID_FORMAPAG"));
        GravaDataSet(Linhas());
    }
    DmQuendor->Dados_Pedido(id, 0);
    // Called as automatic and with user id 0, because no supervisor's release was taken on this
    // path.
    CancelaDocumento(true, 0);
}

// Does nothing while an order is loaded, so it cannot replace an open sale. With both settings on,
// the dispensing window wins in coupon mode; in NFC-e mode that branch never applies and the DAV
// window opens.
void TFrmEmiCupom::ContinuaAposDocumento() {
    if (TemLinha(Pedido())) return;
    if (TipoEmissor == 0 && DmQuendor->sPostoAutomatico == "S")
        ActAbastecimentoExecute();
    else if (PAF().gTXTAutomatico)
        ActImprimirDAVExecute();
}

void TFrmEmiCupom::ActFecharMesaExecute() {
    if (!ComandoDaLoja(ActFecharMesa)) return;
    // The PAF-ECF checks run in both modes here, while the DAV command asks for them only in
    // coupon mode.
    if (BloqueadoOuFalhaPAF(true)) return;
    if (TemLinha(Pedido())) {
        Aviso(kCupomAberto);
        return;
    }
    ComandoMesas();
}

// The table closing window: the order made from the table it closed, if
// any, is issued at once; otherwise the screen is left empty.
void TFrmEmiCupom::ComandoMesas() {
    const int idPedido = TFrmFechaMesa::Executa();
    if (idPedido > 0)
        EmitePedidoMesa(idPedido);
    else
        EsvaziaDados();
    EdtProduto->setFocus();
}

// Loads the order over whatever the data sets hold and does not look for an open sale itself;
// ActFecharMesaExecute does that before it gets here.
void TFrmEmiCupom::EmitePedidoMesa(int idPedido) {
    if (idPedido <= 0) return;
    if (!DmQuendor->Dados_Pedido(idPedido, 0) || Int(Pedido(), "COO") != 0) {
        Aviso(kNaoImprime);
        EsvaziaDados();
        return;
    }
    DmQuendor->Dados_PedidoItens(idPedido);
    DmQuendor->ClienteEntregaPedido(Int(Pedido(), "IDCLIENTE"), ClienteCupom);
    // Set before the opening, as sDAV is for a DAV, and taken back below when no document was
    // opened.
    sMesa = true;
    ActIncluirCupomExecute();
    if (PAF().sControleECFAtivo > 0 || !TemLinha(Pedido())) {
        EsvaziaDados();
        sMesa = false;
        return;
    }
    if (!ImprimeItensPedido(false)) return;
    // Read again because ImprimeItensPedido has saved the rows in between, and the test below
    // needs the total as stored.
    DmQuendor->Dados_Pedido(idPedido, 0);
    // An order that totals 0 has nothing to pay, so it does not wait for the closing: it is
    // confirmed, its table's status is changed and the coupon is cancelled. The table comes before
    // the cancelling because its id is read from the order's row, which must still be loaded.
    if (Num(Pedido(), "VALOR_TOTAL") == 0) {
        Edita(Pedido());
        Pedido().FieldByName("CONFIRMADA").SetAsString("S");
        GravaDataSet(Pedido());
        AlteraStatusMesa(Int(Pedido(), "ID_MESA"), 2);
        CancelaDocumento(true, 0);
        return;
    }
    EdtProduto->setFocus();
}

bool TFrmEmiCupom::ComandoIdentificaCliente() { return TFrmIdenticaCliente::Executa(); }

void TFrmEmiCupom::ActEmitirCupomVidaLinkExecute() {
    if (BloqueadoOuFalhaPAF(true)) return;
    // In coupon mode the printer must be free as well, so a coupon open on the device is refused
    // even when the screen holds no order.
    if (TemLinha(Pedido()) || (TipoEmissor == 0 && Estado() != ecf::estLivre)) {
        Aviso(kCupomAberto);
        return;
    }
    TimerItens->stop();
    int id = 0;
    {
        TFrmAutorizaVidaLink janela(this);
        janela.ShowModal();
        id = janela.sIDPedido;
    }
    RetomaFoco();
    TimerItens->start();
    if (id <= 0) {
        EsvaziaDados();
        return;
    }
    if (!DmQuendor->Dados_Pedido(id, 0) || Int(Pedido(), "COO") != 0) {
        Aviso(kNaoImprime);
        EsvaziaDados();
        return;
    }
    DmQuendor->Dados_PedidoItens(id);
    // Turned on only for the opening, so that it runs as for a DAV, and off again before the
    // result is tested, so that both ways out leave it off.
    sDAV = true;
    ActIncluirCupomExecute();
    sDAV = false;
    if (PAF().sControleECFAtivo > 0 || !TemLinha(Pedido())) {
        EsvaziaDados();
        return;
    }
    if (ImprimeItensPedido(true)) EdtProduto->setFocus();
}

void TFrmEmiCupom::ActNotaManualExecute() {
    // The number goes with the document the command opens, never with one already open.
    if (TemLinha(Pedido())) {
        Aviso("Já existe um documento fiscal em aberto. Verifique!");
        return;
    }
    std::string numero;
    if (!ui::InputQuery("Registro de nota manual", "Nº da Nota:", numero)) return;
    numero = rtl::Trim(numero);
    if (numero.empty()) {
        Aviso("É necessário informar um numero!");
        return;
    }
    // One digit is enough: "A-12" passes and is kept whole, "ABC" is refused.
    if (SomenteNumeros(numero).empty()) {
        Aviso("O número informado não é valido. Verifique!");
        return;
    }
    if (DmQuendor->VerificaNotaManualEmitida(numero)) {
        Aviso("O nota informada já esta emitida. Verifique!");
        return;
    }
    sNotaManual = numero;
    ActIncluirCupomExecute();
    // When no document was opened the number is dropped, or it would go with the next sale.
    if (!TemLinha(Pedido())) sNotaManual.clear();
    EdtProduto->setFocus();
}

// ============================================================== TEF administrative function

void TFrmEmiCupom::ActTEFAdmExecute() {
    if (BloqueadoOuFalhaPAF(false)) return;
    paf::TFuncoesPAF& p = PAF();
    const bool postoAuto = DmQuendor->sPostoAutomatico == "S" && TipoEmissor == 0;
    // Used after a printer found busy has been freed. It brings the till back to free but does not
    // go on to the TEF function, which the operator has to call again.
    auto libera = [&] {
        EdtProduto->setFocus();
        ResetaVenda();
        if (postoAuto) ActAbastecimentoExecute();
    };
    if (TipoEmissor == 0) {
        if (!p.VerificaImpressoraLigada()) {
            Informa("ECF Desligada! Ligue-a e tente novamente!");
            return;
        }
        const ecf::TBrioECFEstado estado = Estado();
        if (estado != ecf::estLivre) {
            // Only a report or a linked slip is closed here. An open sale, like any other state,
            // just gets its warning and is left for the operator to settle.
            if (estado == ecf::estVenda) {
                Aviso("Existe um cupom fiscal aberto e deverá se cancelado!");
            } else if (estado == ecf::estRelatorio) {
                Aviso("Existe um gerencial em aberto e será fechado!");
                p.FechaRelatorioGerencial(0);
            } else if (estado == ecf::estNaoFiscal) {
                Aviso("Existe um vinculado em aberto e será fechado!");
                p.FechaCupomNaoFiscalECF();
            } else {
                Aviso("ECF não esta em modo livre. Verifique situação!");
            }
            // The printer is asked again, because estado still holds the answer from before the
            // closing.
            if (Estado() == ecf::estLivre) libera();
            return;
        }
    }
    // Cleared before the manager is called, so that an answer left by an earlier exchange is not
    // read as this one's.
    p.ApagaArquivosTEF(1);
    p.CarregarDadosPathTEF();
    if (!GerenciadorTEFAtivo("Erro ao ativar o GP automaticamente. Proceda a ativação manual e tente novamente!"))
        return;
    bool aprovado = false, cheque = false;
    std::string mensagem;
    // When the function itself fails nothing is analysed: aprovado stays false and mensagem empty,
    // so the refused branch ends without a message.
    if (p.FuncaoAdministrativaTEF()) p.AnalizaArquivoRetorno(aprovado, mensagem, cheque, 1, "");
    p.RestauraAplicativo();
    // Two copies need both conditions; either one alone gives a single copy.
    const int vias = p.sTEFViaUnica && p.gPossuiCampo29 ? 2 : 1;
    if (!aprovado) {
        p.ApagaArquivosTEF(1);
        if (!mensagem.empty()) Informa(mensagem);
    } else if (p.gQuantLinhas > 0) {
        p.ExibeMensagem(5, mensagem);
        const bool bloqueia = BloqueiaTEF();
        // Repeats until the receipt is printed or the operator gives up. The transaction is
        // confirmed only after a successful print, and its files are removed after that, since the
        // confirmation comes first on every path that has one.
        for (;;) {
            if (bloqueia) ui::BlockInput(true);
            const bool impresso = TipoEmissor != 0 ? p.ImprimeTransacaoTEFNFCe(1, vias, 1, "0", "0", 0)
                                                   : p.ImprimeTransacaoTEF(1, vias, 1, "0", "0", 0);
            // Lifted before the question below, which the operator could not answer with the input
            // locked.
            if (bloqueia) ui::BlockInput(false);
            if (impresso) {
                p.ConfirmaTransacao(1, "");
                p.ApagaArquivosTEF(1);
                p.ApagaArquivosTemporariosTEF();
                rtl::DeleteFile(p.ArquivoRespostaTEF(1));
                break;
            }
            if (Pergunta("Impressora não responde. Tentar novamente? ")) {
                if (bloqueia) ui::BlockInput(true);
                p.VerificaImpressoraLigada();
                // In coupon mode the slip of the failed try is closed first, so that the next one
                // starts a new slip.
                if (TipoEmissor == 0) p.FechaCupomNaoFiscalECF();
                if (bloqueia) ui::BlockInput(false);
                continue;
            }
            // The operator gave up printing. The locking types undo the transaction; the others
            // confirm it and ask for the receipt to be reprinted.
            if (bloqueia) {
                p.NaoConfirmaTransacao(1, "", true);
            } else {
                p.ConfirmaTransacao(1, "");
                Informa("Transação TEF confirmada. Favor reimprimir a ultima transação!");
            }
            p.ApagaArquivosTEF(1);
            break;
        }
    } else {
        // Approved with no lines to print: there is no receipt to wait for, so it is confirmed at
        // once.
        p.ConfirmaTransacao(1, "");
        p.ApagaArquivosTEF(1);
        if (!mensagem.empty()) Informa(mensagem);
    }
    PnInforma->setText("Caixa Livre");
    PnProduto->clear();
    LbTroco->clear();
    EdtProduto->setFocus();
    if (postoAuto) ActAbastecimentoExecute();
}

// ============================================================== Menu Fiscal, top-up

void TFrmEmiCupom::ActMenuFiscalExecute() {
    paf::TFuncoesPAF& p = PAF();
    if (!p.VerificaImpressoraLigada()) {
        // A printer that does not answer leaves 1, failed checks leave 2. Both block the commands
        // that go through BloqueadoOuFalhaPAF.
        p.sControleECFAtivo = 1;
    } else {
        std::string mensagem;
        if (!p.VerificacoesPAFECF(mensagem)) {
            Aviso(mensagem);
            p.sControleECFAtivo = 2;
        }
    }
    // The block set above does not keep the menu closed; only the printer's state and a missing
    // handler do.
    if (Estado() == ecf::estLivre && MostraMenuFiscal) MostraMenuFiscal();
    RetomaFoco();
}

void TFrmEmiCupom::ActRecargaPreExecute() {
    if (!ComandoDaLoja(ActRecargaPre)) return;
    {
        TFrmRecargaPre recarga(this);
        recarga.ShowModal();
    }
    // The top-up window shows the TEF messages on a panel of its own.
    PAF().Painel = PnInforma;
    RetomaFoco();
}

// ============================================================== NFC-e service options

void TFrmEmiCupom::ActStatusServicoNFCeExecute() {
    if (TipoEmissor == 0) return;
    nfe::TBrioNFe& comp = *paf::DmBrio->BrioNFe1;
    // A reference to the component's own setting, which other calls share. It is on for this query
    // only, and antes holds the value to put back.
    bool& visualizar = comp.Configuracoes().WebServices().Visualizar;
    const bool antes = visualizar;
    {
        TFormMensagem aguarde("Aguarde... Verificando Status do serviço!", 550, 100, ui::clWhite, ui::clSilver,
                              false);
        aguarde.mostrar();
        visualizar = true;
        // The error is kept as text so that the setting is restored and the wait window closed
        // before the message is shown.
        std::string erro;
        try {
            comp.WebServices().StatusServico().Executar();
        } catch (const std::exception& e) {
            erro = e.what();
        }
        visualizar = antes;
        aguarde.destruir();
        if (!erro.empty()) Erro(erro);
    }
    RetomaFoco();
}

void TFrmEmiCupom::ActInutilizarNFCeExecute() {
    if (TipoEmissor == 0) return;
    const char* const titulo = "WebServices Inutilização ";
    const char* const perguntas[] = {"Ano", "Modelo", "Serie", "Número Inicial", "Número Final"};
    // Filled in the order of the questions: year, model, series, first and last number. The call
    // below passes them by these positions, so both lists must change together.
    int numeros[5] = {};
    for (int i = 0; i < 5; ++i) {
        std::string texto;
        if (!ui::InputQuery(titulo, perguntas[i], texto)) return;
        // Surrounding blanks are dropped, so " 65 " gives 65. Text that is no whole number ends
        // the command instead of asking again, and nothing has been sent by then.
        if (!rtl::TryStrToInt(rtl::Trim(texto), numeros[i])) {
            Erro("'" + texto + "' não é um número válido para " + perguntas[i] + ".");
            return;
        }
    }
    std::string justificativa;
    if (!ui::InputQuery(titulo, "Justificativa", justificativa)) return;
    try {
        // The company's row must be loaded first, because its CNPJ is read from it and passed on
        // as digits only.
        DmQuendor->Dados_Empresa(IdEmpresa);
        paf::DmBrio->BrioNFe1->WebServices().Inutiliza(SomenteNumeros(Txt(DmQuendor->CdsEmpresa, "CNPJ_CPF")),
                                                       justificativa, numeros[0], numeros[1], numeros[2],
                                                       numeros[3], numeros[4]);
    } catch (const std::exception& e) {
        Erro(e.what());
    }
    RetomaFoco();
}
