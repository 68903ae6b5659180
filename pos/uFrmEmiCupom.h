#pragma once
// The sale screen: the operator rings up one sale after another. Typed codes
// join a queue that a 500 ms timer turns into items one at a time; the order,
// its items and payment lines live in the commerce module's data sets. The
// closing runs the payment window, prints subtotal, payments and closing text
// with retries and then books the sale; items and documents are cancelled
// with a supervisor's release.
#include <array>
#include <deque>
#include <functional>
#include <string>

#include "platform/ui/Forms.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QTimer;
class TFrmFecharCupom;
namespace db {
class TClientDataSet;
}

// What the product panel shows while a discount or surcharge waits for the next item.
inline constexpr const char* kDescontoArmado = "DESCONTO/ACRÉSCIMO NO PRÓXIMO ITEM";

class TFrmEmiCupom : public ui::TForm {
public:
    explicit TFrmEmiCupom(QWidget* parent = nullptr);
    ~TFrmEmiCupom() override;

    // ---------------------------------------------------------------- form state
    std::string sNotaManual;
    std::string sNotaEletronica;
    bool sDAV = false;
    bool sMesa = false;
    bool xAtivaDesconto = false;
    bool xFechamento = false;
    double pPesoBalanca = 0;
    double xValDesc = 0;
    double xValAcres = 0;
    bool xPercentual = false;
    bool JaHouveErroFechamento = false;

    // The item queue, first in first out.
    struct TItemFila {
        std::string codigo;
        bool automatico = false;
    };
    std::deque<TItemFila> CdsListaProd;
    // Pause after each registered item before the queue is worked again (ms).
    int PausaEntreItens = 500;

    // ---------------------------------------------------------------- controls
    QLabel* PnInforma;
    QLabel* PnProduto;
    QLabel* EdtPreco;
    QLabel* EdtQuant;
    QLabel* EdtTotalItem;
    QLabel* EdtTotalCupom;
    QLabel* LbTroco;
    QLabel* ImgProduto;
    QPlainTextEdit* Memo;
    QLineEdit* EdtProduto;
    // The product box's key and focus filter; taken off in the destructor, before the box
    // loses its focus to a window no longer there.
    QObject* FiltroEdtProduto = nullptr;
    QStatusBar* StatusBar1;
    QLabel* Panels[6];
    QTimer* TimerItens;
    // The window's menu (all the commands) and its "Opções de NFCe" menu.
    QMenuBar* MenuPrincipal = nullptr;
    QMenu* MnOpcoesNFCe = nullptr;
    // The "Opções" menu, and its entry that follows the Menu Fiscal item (which only the coupon
    // mode puts on the menu; its key works in both modes).
    QMenu* MnOpcoes = nullptr;
    QAction* MnDepoisMenuFiscal = nullptr;
    QLabel* LbTeclasComandos = nullptr;

    QAction* ActIncluirCupom;
    QAction* ActIncluirItem;
    QAction* ActFechamentoCupom;
    QAction* ActCancelarCupom;
    QAction* ActCancelarItem;
    QAction* ActAtivarDesconto;
    QAction* ActAbastecimento;  // "Emitir Abastecimentos", Ctrl+Alt+P
    QAction* ActReenviarNFCe;
    QAction* ActContingenciaNFCe;
    QAction* ActGerarPDFNFCe;
    // The side commands (uFrmEmiCupom_Comandos.cpp).
    QAction* ActAcionarGaveta;        // F7
    QAction* ActConsultaProd;         // F3
    QAction* ActConsultaPreco;        // Ctrl+P
    QAction* ActLePesoBalanca;        // F11
    QAction* ActImprimirDAV;          // F8
    QAction* ActFecharMesa;           // Ctrl+Alt+R
    QAction* ActEmitirCupomVidaLink;  // Ctrl+Alt+V
    QAction* ActNotaManual;           // Ctrl+Alt+E
    QAction* ActTEFAdm;               // F9
    QAction* ActMenuFiscal;           // Ctrl+Alt+M
    QAction* ActRecargaPre;
    QAction* ActEncerrar;  // F10
    QAction* ActPrevenda;
    QAction* ActStatusServicoNFCe;
    QAction* ActInutilizarNFCe;

    // ---------------------------------------------------------------- handlers
    void FormShow(QObject* Sender);
    void FormCloseQuery(bool& CanClose);
    void EdtProdutoExit();
    // `volta`: the focus comes back from another window (a dialog, a menu) instead of
    // entering the edit from the screen itself.
    void EdtProdutoEnter(bool volta = false);
    void EdtProdutoKeyDown(int& Key);
    void TimerItensTimer();
    void ActIncluirCupomExecute();
    void ActIncluirItemExecute();
    void ActFechamentoCupomExecute();
    void ActCancelarItemExecute();
    void ActCancelarCupomExecute();
    void ActAtivarDescontoExecute();
    // The dispensing window; the chosen dispensing joins the queue as a fuel item.
    void ActAbastecimentoExecute();
    // The pending NFC-e chosen from its list is loaded back so that F4 issues it again.
    void ActReenviarNFCeExecute();
    // The list of the NFC-e issued in contingency (with the normal emission form only).
    void ActContingenciaNFCeExecute();
    // The receipt of a chosen XML file as a PDF in the NF-e folder ("<key>-nfe.pdf").
    void ActGerarPDFNFCeExecute();

    // ---------------------------------------------------------------- side commands
    void ActAcionarGavetaExecute();
    // The product list for lookup; the chosen product's code joins the text typed so far.
    void ActConsultaProdExecute();
    void ActConsultaPrecoExecute();
    // The weight on the scale becomes the next item's quantity.
    void ActLePesoBalancaExecute();
    // A DAV or pre-sale chosen on its window opens as a coupon with its items
    // (a cancelled pre-sale is issued and cancelled at once).
    void ActImprimirDAVExecute();
    void ActFecharMesaExecute();
    // The VidaLink authorisation's order printed as a coupon.
    void ActEmitirCupomVidaLinkExecute();
    // A coupon for a hand-written note: its number is asked and goes with the order.
    void ActNotaManualExecute();
    void ActTEFAdmExecute();
    void ActMenuFiscalExecute();
    void ActRecargaPreExecute();
    void ActStatusServicoNFCeExecute();
    void ActInutilizarNFCeExecute();
    // The restaurant tables' closing window; its order goes to EmitePedidoMesa.
    void ComandoMesas();
    // The order of a closed table opened as a coupon with its items (closed at once when it totals 0).
    void EmitePedidoMesa(int idPedido);
    // The buyer of the document being opened; false when the operator gave up.
    bool ComandoIdentificaCliente();
    // What follows a closed or cancelled document by itself: the dispensing window
    // (coupon mode with ABRE_POSTO_AUTO) or else, with TXT_AUTOMATICO, the DAV issue.
    void ContinuaAposDocumento();

    // Appends a code to the queue (as the product edit does on leaving it).
    void EnfileiraCodigo(const std::string& codigo, bool automatico);

    // ---------------------------------------------------------------- internal routines
    void HabilitaAcoes(bool ativa);
    void AtualizaValores(bool zera);
    void AdicionaItemMemo();
    std::string RetornaTributacaoItem();
    void RecuperaCupomAberto(int idPedido);
    void DesconfirmaPagamentos(int idPedido);
    bool IdentificaCliente();
    void VerificaContingenciaPendente();
    // Cancels the open or last coupon and undoes its bookkeeping.
    void CancelaDocumento(bool automatico, int idUsuario);
    // NFC-e mode: the order on the screen, or an NFC-e issued today through its cancellation event.
    void CancelaNFCe(int idUsuario);
    // One TEF sale for the current payment row; true when approved.
    bool TransacaoTEF(int tipo, int controle);
    // The TEF manager running, started once when it is not; false (after the warning falha) when it
    // still does not answer.
    bool GerenciadorTEFAtivo(const std::string& falha);
    // The TEF voucher of one linked payment, then its confirmation; true when printed.
    bool ImprimeComprovanteTEF(const std::string& formaPag, const std::string& coo, int controle, double valor);

    // The windows this screen opens modally; tests and the program may put
    // others in their place. The payment window returns its sOK; the release
    // returns sOk and gives the releasing user's id; the discount dialog
    // returns whether it was confirmed.
    std::function<bool(TFrmFecharCupom&)> MostraFechamento;
    std::function<bool(int& idUsuario)> Liberacao;
    std::function<bool(double& desconto, double& acrescimo, bool& percentual)> DescontoAcrescimo;
    std::function<bool()> IdentificacaoCliente;
    // The dispensing window shown modally (it leaves its choice in AbastecimentoAtual).
    std::function<void()> MostraAbastecimentos;
    // The pending NFC-e chooser; returns the order chosen, 0 for none.
    std::function<int()> EscolhePendente;
    // The Menu Fiscal window (the program's, through its main window, by default).
    std::function<void()> MostraMenuFiscal;

private:
    void CriaComandos();
    bool BloqueadoOuFalhaPAF(bool verificaPAF);
    // Prints the items of the order just opened (DAV, table, VidaLink); false when one was refused.
    bool ImprimeItensPedido(bool porEAN);
    // Which side commands the document mode and the company's profile show.
    void AtualizaComandos();
    void ConfirmaVidaLink(int idPedido, const std::string& coo, bool& sucesso);
    // Whether the shop's settings give it this command: DAV with gDAVPV and not in a
    // restaurant, the tables in a restaurant, the fuel at a station, the top-up with TEF type 1.
    bool ComandoDaLoja(const QAction* acao);
    void Notifica(const std::string& texto);
    // The screen active again with the product edit focused (after a wait window).
    void RetomaFoco();
    void EsvaziaFila();
    void ZeraDesconto();
    // The screen back to a free till; the change of the sale just closed kept on request.
    void ResetaVenda(bool MantemTroco = false);
    double TotalItem() const;
    // The order's total: the one shown before plus the new item's when the item action has just
    // added one row to the order it was computed for, else the data base's sum.
    double TotalDoCupom(int idPedido);
    struct TTotalMostrado {
        int pedido = 0;
        int itens = -1;
        double total = 0;
    };
    TTotalMostrado FTotalMostrado;
    bool FItemNovoNoTotal = false;
    // Adds the current item's approximate taxes to the order (or takes them off) and saves it.
    bool SomaCargaTributaria(double sinal);
    // The item row and the order's taxes saved in one commit; false (nothing kept) when refused.
    bool GravaItemComCarga(double quantidade);
    static std::array<double, 4> CargaDoPedido(const db::TClientDataSet& pedido);
    // Takes back an item the printer refused: its row deleted and the order's taxes as they were
    // before it, in one commit.
    void DesfazItemRecusado(const std::array<double, 4>& cargaAntes);
    bool ImprimeFechamento(TFrmFecharCupom& fechamento, bool& sucesso);
    void ContabilizaVenda(bool& sucesso);
    bool ContabilizaPedido(int idPedido, const std::string& coo);
    void CompletaCupomFechado();
    bool PagamentosTEF();
    std::string MensagemFechamento();
    void CarregaImagem(const std::string& nome);
    int FPassoFechamento = 1;
    int FPonteiroPagto = 1;
    double FDescontoTEF = 0;
    bool FDescontoSomado = false;
    int FControleTEF = 0;
    int FVinculados = 0;
};
