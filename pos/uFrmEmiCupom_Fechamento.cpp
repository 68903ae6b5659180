// The closing of a sale (the coupon printed, or the NFC-e issued) and the
// cancelling of items and documents, with the discount or surcharge of the next item.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <thread>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/unitVidaLink.h"
#include "core/uEmissaoNFCe.h"
#include "core/uLibrary.h"
#include "core/uMensagemCupom.h"
#include "core/uMensagem.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/BloqueioEntrada.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmFecharCupom.h"
#include "pos/uVendaComum.h"

using namespace venda;

namespace {

const char* const kBloqueado = "Sistema bloqueado. Tenter entrar novamente!";

// The table is indexed by the TIPO_DOCUMENTO code, so its order must not change: 1 is the cheque
// and 2 the card, as the TEF code below expects. A code outside 0 to 6 falls to the last entry,
// and a blank configured name gives way to the literal beside it. Code 2 yields gCARTAO, or
// "CARTAO" when that is blank; code 9 yields the OUTROS name.
std::string NomeFormaECF(int tipo) {
    const paf::TFuncoesPAF& p = PAF();
    const std::pair<const std::string*, const char*> nomes[] = {{&p.gDINHEIRO, "DINHEIRO"}, {&p.gCHEQUE, "CHEQUE"},
                                                                {&p.gCARTAO, "CARTAO"},     {&p.gNP, "NP"},
                                                                {&p.gCARNE, "CARNE"},       {&p.gBOLETO, "BOLETO"},
                                                                {&p.gOUTROS, "OUTROS"}};
    if (tipo < 0 || tipo > 6) tipo = 6;
    const std::string n = rtl::Trim(*nomes[tipo].first);
    return n.empty() ? nomes[tipo].second : n;
}
// The pauses of the TEF exchange, at the printer layer's scale.
void EsperaTEF(int ms) {
    // The wait blocks the calling thread. At a scale of 0.5 a pause of 2000 lasts 1000 ms, and at
    // 0 the pauses vanish.
    const double escala = PAF().gEscalaEsperaTEF;
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(ms * escala)));
}
// Without a panel the text is dropped, so the closing can report progress whether or not one is
// attached.
void Status(const std::string& texto) {
    if (PAF().Painel) PAF().Painel->setText(QString::fromStdString(texto));
}

}  // namespace

// ============================================================== closing

void TFrmEmiCupom::ActFechamentoCupomExecute() {
    // The checks down to the item queue run before the timer is stopped, so they can return
    // plainly. Once it has stopped, each way out has to start it again.
    if (!TemLinha(Pedido())) {
        Notifica("Não há registro para o fechamento!");
        return;
    }
    const int idPedido = Int(Pedido(), "ID");
    // Both tests are needed: an order may hold item rows and still total zero, and that is refused
    // as well.
    if (DmQuendor->RetornaTotalCupom(idPedido) <= 0 || !TemLinha(Itens())) {
        Notifica("É necessário inserir itens antes do fechamento!");
        return;
    }
    // Items still queued are not in the order yet; closing now would leave them out of the total
    // and of the payment.
    if (!CdsListaProd.empty()) {
        Notifica("Aguarde o registro de todos os itens!");
        return;
    }
    const bool nfce = TipoEmissor != 0;
    TimerItens->stop();
    // The common way out once the timer has stopped: it clears the closing flag and lets the item
    // timer run again. It does not re-enable the actions, so an exit after HabilitaAcoes(false)
    // must do that itself.
    auto reinicia = [this] {
        xFechamento = false;
        TimerItens->start();
    };
    if (!nfce && PAF().gVerEstadoECF) {
        bool ligada = false;
        {
            TFormMensagem aguarde("Aguarde... Verificando estado atual da ECFl!", 550, 100, ui::clWhite,
                                  ui::clSilver, false);
            aguarde.mostrar();
            ligada = PAF().VerificaImpressoraLigada();
            aguarde.destruir();
            RetomaFoco();
        }
        if (!ligada) {
            Aviso("Impressora desligada ou sem comunicação. verifique!");
            reinicia();
            return;
        }
        // A printer already in its payment stage has begun a closing that cannot be subtotalled
        // again, so the operator is told to cancel instead of going on.
        if (Estado() == ecf::estPagamento) {
            Aviso("O Cupom deverá ser cancelado!");
            reinicia();
            return;
        }
    }
    // Unlike the check above, this one does not depend on gVerEstadoECF: a coupon sale closes only
    // while the printer itself reports an open sale.
    if (!nfce && Estado() != ecf::estVenda) {
        Aviso("Não há cupom aberto na impressora!");
        reinicia();
        return;
    }

    // Payment window and TEF.
    TFrmFecharCupom fechamento;
    // A missing window callback counts as the operator leaving the window: the sale stays open and
    // nothing has been charged or printed.
    if (!MostraFechamento || !MostraFechamento(fechamento)) {
        reinicia();
        return;
    }
    LbTroco->setText(QString::fromStdString("Valor do troco: R$" + rtl::FormatFloat("0.00", fechamento.sTroco)));
    xFechamento = true;
    HabilitaAcoes(false);
    // The card and cheque transactions come before any closing line is printed, so a refused
    // payment still leaves the coupon in its sale stage, open for another form of payment.
    if (!PagamentosTEF()) {
        EdtProduto->setFocus();
        HabilitaAcoes(true);
        reinicia();
        return;
    }
    if (JaHouveErroFechamento) {
        Status("Verificando situação da ECF. Aguarde...");
        PAF().VerificaImpressoraLigada();
    }
    // TEF modes 0 and 2 lock keyboard and mouse during the exchange. The same test is repeated in
    // ImprimeFechamento and ImprimeComprovanteTEF, and the three must agree or input could be
    // locked by one and not released by another.
    const bool bloqueia = PAF().sTipoTef == 0 || PAF().sTipoTef == 2;
    if (bloqueia) ui::BlockInput(true);

    bool sucesso = true;
    bool continuado = false;
    // The progress of the printing lives in members so that it outlasts a failed attempt: the step
    // (1 subtotal, 2 payments, 3 closing text, 4 done) and the one-based position of the next
    // payment to register. Both must be set afresh for each closing.
    FPassoFechamento = 1;
    FPonteiroPagto = 1;
    FDescontoTEF = 0;
    FDescontoSomado = false;
    if (nfce) {
        // The document is issued, and stored with the order, before the sale is booked: a
        // closing cut short leaves the order pending with its signed document in the data base.
        if (bloqueia) ui::BlockInput(false);
        sucesso = EmitirNFCeFechamento(idPedido);
    } else if (!ImprimeFechamento(fechamento, sucesso)) {
        // ImprimeFechamento has by then released the input, re-enabled the actions and restarted
        // the timer, so the booking and the reset below must be skipped.
        return;  // the operator gave up; already reset
    }

    Status("Concluindo o fechamento. Aguarde...");
    // The flag goes in by reference: a voucher that fails to print or a refused benefit
    // confirmation turns it false, so the failure branches below also handle a document that was
    // issued well.
    if (sucesso) ContabilizaVenda(sucesso);
    if (!sucesso && nfce) {
        Notifica("Erro ao emitir a NFCe. Use a opção de pendentes!");
        xFechamento = false;
    } else if (!sucesso) {
        ui::MessageDlg("O Cupom fiscal será cancelado!", ui::TMsgDlgType::mtError, ui::mbOK);
        if (PAF().VerificaImpressoraLigada()) {
            // Called as automatic, the cancelling asks no confirmation and records user 0.
            CancelaDocumento(true, 0);
            continuado = true;  // the cancel went on by itself
        } else
            Aviso("Não foi possível cancelar o cupom. ECF esta desligado!");
        xFechamento = false;
    }
    if (bloqueia) ui::BlockInput(false);
    // The change stays on the screen for the cashier to hand over, until the next sale.
    ResetaVenda(sucesso);
    // CancelaDocumento makes this call at its own end; the flag keeps it from running twice for
    // one document.
    if (!continuado) ContinuaAposDocumento();
    VerificaContingenciaPendente();
    xFechamento = false;
    EdtProduto->setFocus();
    // The timer starts last, once the old sale has been cleared, so that it cannot work on an
    // order still being closed.
    TimerItens->start();
}

// The printing loop: subtotal, payments, closing text, each retried at the
// failed step. False when the operator gave up (the sale is then reset).
bool TFrmEmiCupom::ImprimeFechamento(TFrmFecharCupom&, bool& sucesso) {
    const bool bloqueia = PAF().sTipoTef == 0 || PAF().sTipoTef == 2;
    const int idPedido = Int(Pedido(), "ID");
    // A step that fails keeps its number, so the next turn resumes there and does not repeat what
    // the printer has accepted. With three payments and the second refused, the step stays 2 and
    // the pointer 2: the retry passes over the first row and sends the second and third.
    while (FPassoFechamento < 4) {
        Status("imprimindo o fechamento do cupom!");
        if (FPassoFechamento == 1 && sucesso) {
            Status("Subtotaliza o cupom fiscal!");
            // The printer layer takes a type and an amount: a discount of 5 goes as "D" with
            // -5.00, a surcharge of 3 as "A" with 3.00. With neither, "D" and "0.00" are sent. The
            // surcharge is tested last and so prevails.
            std::string tipo = "D", valor = "0.00";
            // The subtotal may be tried several times, but the order's discount is added just
            // once. Without the flag a discount of 5 would become 10 on the second attempt.
            if (!FDescontoSomado) {
                if (Num(Pedido(), "DESCONTO") > 0) FDescontoTEF += Num(Pedido(), "DESCONTO");
                FDescontoSomado = true;
            }
            if (FDescontoTEF > 0) valor = rtl::FormatFloat("0.00", -FDescontoTEF);
            if (Num(Pedido(), "ACRESCIMO") > 0) {
                valor = rtl::FormatFloat("0.00", Num(Pedido(), "ACRESCIMO"));
                tipo = "A";
            }
            if (PAF().IniciaFechamentoCupom(tipo, valor))
                FPassoFechamento = 2;
            else
                sucesso = false;
        }
        if (FPassoFechamento == 2 && sucesso) {
            Status("Registra formas de pagamento!");
            DmQuendor->Dados_PedidoFP(idPedido, false);
            int posicao = 0;
            for (Linhas().First(); !Linhas().Eof(); Linhas().Next()) {
                ++posicao;
                Status("Registrando " + Txt(Linhas(), "DESCRICAO"));
                // The pointer advances with each accepted payment and so keeps pace with the row
                // count: row 1 meets pointer 1, row 2 meets pointer 2. On a retry the rows before
                // the pointer are passed over.
                if (posicao != FPonteiroPagto) continue;
                const int tipo = Int(Linhas(), "TIPO_DOCUMENTO");
                // For a card, TROCO holds the cash withdrawn and DESCONTO the discount reported by
                // the TEF reply, so the printer gets what the card was charged: 100 with 20
                // withdrawn and 5 off gives 115. Other forms send the amount tendered.
                double valor = tipo == 2 ? Num(Linhas(), "VALOR") + Num(Linhas(), "TROCO") - Num(Linhas(), "DESCONTO")
                                         : Num(Linhas(), "VALOR");
                valor = Trunca(Decimais(), valor);
                if (!PAF().RegistraFormaPagtoCupom(CodigoFormaECF(NomeFormaECF(tipo)), valor)) {
                    sucesso = false;
                    break;
                }
                ++FPonteiroPagto;
                // Written only after the printer has accepted the payment, so a retry does not
                // record it twice. The amount is net of change: 50 tendered with 8 back records
                // 42.
                DmQuendor->GravaRegistroA2(DataAtual(), Txt(Linhas(), "DESCRICAO"), 1,
                                           Num(Linhas(), "VALOR") - Num(Linhas(), "TROCO"), true);
            }
            if (sucesso) FPassoFechamento = 3;
        }
        if (FPassoFechamento == 3 && sucesso) {
            Status("Conclui o fechamento do cupom!");
            // The order is read again because MensagemFechamento takes its lines from the current
            // order record.
            DmQuendor->Dados_Pedido(idPedido, 0);
            if (PAF().TerminaFechamentoCupom(MensagemFechamento()))
                FPassoFechamento = 4;
            else
                sucesso = false;
        }
        // Step 0 is set just below, when the whole closing was sent but the printer did not answer
        // the last check. It returns to 4 without printing anything again.
        if (FPassoFechamento == 0) FPassoFechamento = 4;
        // The closing counts as done only if the printer still answers after the last command.
        // Leaving the step at 4 would end the loop, so 0 is used to keep it turning for the
        // operator's retry.
        if (FPassoFechamento == 4 && sucesso && !PAF().VerificaImpressoraLigada()) {
            sucesso = false;
            FPassoFechamento = 0;
        }
        if (!sucesso) {
            // Input is released before the question, since the operator could not answer it
            // otherwise; it is locked again below if the attempt goes on.
            if (bloqueia) ui::BlockInput(false);
            JaHouveErroFechamento = true;
            if (!Pergunta("Impressora não responde, deseja tentar novamente")) {
                // The payment rows are reloaded because the pending TEF transactions are settled
                // from them.
                DmQuendor->Dados_PedidoFP(idPedido, false);
                if (PAF().gCartoes > 0) PAF().VerificaResolvePendenciaTEF(Linhas(), false, false);
                if (PAF().VerificaImpressoraLigada()) {
                    // Only a coupon already in its payment stage is cancelled. One still in the
                    // sale stage stays open, and the operator may start the closing again.
                    if (Estado() == ecf::estPagamento) CancelaDocumento(true, 0);
                } else {
                    PnInforma->setText("Ligue a impressora para fechar o cupom!");
                }
                HabilitaAcoes(true);
                EdtProduto->setFocus();
                xFechamento = false;
                TimerItens->start();
                return false;
            }
            if (bloqueia) ui::BlockInput(true);
            Status("Aguarde... Preparando para iniciar nova tentativa!");
            // Every printing step requires this flag, so nothing is sent to the printer until it
            // answers again.
            sucesso = PAF().VerificaImpressoraLigada();
            if (!sucesso) {
                // Still silent: ask again.
                continue;
            }
        }
    }
    return true;
}

// Builds the promotional text of the coupon, one entry per line. Most blocks appear only when the
// order carries their data; the tax line and the thanks are added without a condition. It also
// reloads the classification and pump data sets, so a caller must not count on their position
// afterwards.
std::string TFrmEmiCupom::MensagemFechamento() {
    std::vector<std::string> linhas;
    if (sDAV) {
        // A pre-sale number takes precedence over the DAV number; only one of them is printed.
        if (!Txt(Pedido(), "NUMPV").empty()) {
            linhas.push_back("PV" + Txt(Pedido(), "NUMPV"));
        } else {
            DmQuendor->Dados_PedidoClassificacao(0, Int(Pedido(), "ID_CLASSIFICACAO"), false);
            // Classification type 4 selects the service-order wording: number 123 prints as
            // "DAV-OS No.: 123", any other type as "DAV123".
            const bool os = TemLinha(DmQuendor->CdsPedidoClass) && Int(DmQuendor->CdsPedidoClass, "TIPO") == 4;
            linhas.push_back((os ? "DAV-OS No.: " : "DAV") + Txt(Pedido(), "NUMDAV") + " ");
        }
    }
    if (!rtl::Trim(sNotaManual).empty()) linhas.push_back("NF: " + sNotaManual);
    if (!rtl::Trim(sNotaEletronica).empty()) linhas.push_back("NF: " + sNotaEletronica);
    if (!Txt(Pedido(), "NAUTORIZA_VIDALINK").empty())
        linhas.push_back("Autorização No.: " + Txt(Pedido(), "NAUTORIZA_VIDALINK"));
    if (Int(Pedido(), "ID_MESA") > 0) linhas.push_back(LinhaMesa(Pedido(), PAF().gCaixa));
    if (Txt(Pedido(), "ABASTECIMENTO") == "S" && DataSetEncerrantes) {
        CarregaEncerrantesPedido(*DataSetEncerrantes, Int(Pedido(), "ID"), true);
        db::TClientDataSet& e = *DataSetEncerrantes;
        for (e.First(); !e.Eof(); e.Next()) {
            // EI and EF are the pump's readings before and after the fuelling, and the volume is
            // their difference: 1000.500 and 1020.750 give 20.250. The readings are padded to 11
            // characters, and an "A" follows the volume when AUTO is "S".
            const double ei = Num(e, "EI"), ef = Num(e, "EF");
            linhas.push_back("#CF:B" + Txt(e, "BICO") + " EI" + ZerosEsquerda(rtl::FormatFloat("0.000", ei), 11) +
                             " EF" + ZerosEsquerda(rtl::FormatFloat("0.000", ef), 11) + " V" +
                             rtl::FormatFloat("0.000", ef - ei) + (Txt(e, "AUTO") == "S" ? "A" : ""));
        }
    }
    for (const std::string& l : LinhasProgramaEstadual(DmQuendor->CdsEmpresa, Pedido())) linhas.push_back(l);
    if (!Txt(Pedido(), "PLACA_VEIC").empty())
        linhas.push_back("Placa: " + Txt(Pedido(), "PLACA_VEIC") + " - Hodometro: " + Txt(Pedido(), "ODOMETRO"));
    linhas.push_back(LinhaIBPT(Pedido(), FormatoDec()));
    linhas.push_back("Obrigado! Volte sempre!!!");
    std::string texto;
    // The break goes before each line but the first, so the text does not end with an empty line.
    for (size_t i = 0; i < linhas.size(); ++i) texto += (i ? "\r\n" : "") + linhas[i];
    return texto;
}

// Stock, receivables, till movement, the order confirmed and its digests, in one
// transaction: a sale cut short (a crash, the program killed) is booked entirely
// or not at all, and a sale booked is confirmed. False when the data base did
// not take it (nothing booked; the order stays unconfirmed for the next opening).
bool TFrmEmiCupom::ContabilizaPedido(int idPedido, const std::string& coo) {
    const bool nfce = TipoEmissor != 0;
    // The unit must open before the first write and stay in scope until Commit; a return before
    // that leaves all of the writes undone.
    db::TWorkUnit unidade(*ConexaoGlobal);
    // Loaded by id rather than taken from the screen, because CompletaCupomFechado calls this with
    // no sale open.
    DmQuendor->Dados_Pedido(idPedido, 0);
    // An NFC-e is named by its own number: the printer's coupon counter says nothing of it.
    const std::string documento = nfce ? "EMISSAO DE NFC-E No: " + rtl::Trim(Txt(Pedido(), "NUMERO_DOC"))
                                       : "EMISSAO DE CUPOM FISCAL No: " + coo;
    DmQuendor->Dados_PedidoClassificacao(0, Int(Pedido(), "ID_CLASSIFICACAO"), false);
    if (TemLinha(DmQuendor->CdsPedidoClass) && Txt(DmQuendor->CdsPedidoClass, "BAIXAR_ESTOQUE") == "S") {
        // This only notes the movement, inside the unit, so the note stands or falls with the
        // confirmation. The stock itself is moved after the commit.
        DmQuendor->AgendaEstoquePedido(idPedido, 0);
    }

    DmQuendor->Dados_FormaPagto();
    DmQuendor->Dados_PedidoFP(idPedido, false);
    db::TClientDataSet& formas = DmQuendor->CdsFormaPag;
    for (Linhas().First(); !Linhas().Eof(); Linhas().Next()) {
        // A payment whose form is no longer registered creates neither receivable nor till
        // movement, as the flags that decide both belong to the form.
        if (!formas.Locate("ID", db::TValue{int64_t{Int(Linhas(), "ID_FORMAPAG_CUPOM")}})) continue;
        if (Txt(formas, "GERAR_CONTA") == "S") {
            const int parcelas = Int(formas, "QUANT_PAGTOS");
            // This test also guards the division below against a count of zero.
            if (parcelas < 1) {
                // Refused at the payment window; a form changed since then creates nothing.
                Aviso("A forma de pagamento " + Txt(formas, "DESCRICAO") +
                      " não tem quantidade de parcelas. As contas não foram geradas!");
            } else {
                // The payment is split evenly over the instalments: 300 in 3 passes 100 each. The
                // quotient is passed unrounded, so 100 in 3 goes as 33.333...
                DmQuendor->Gerar_Contas(0, idPedido, 0, Int(Pedido(), "IDCLIENTE"), parcelas,
                                        Txt(formas, "FORMA_PAGTO"), Txt(Pedido(), "CLIENTE"), "",
                                        Pedido().FieldByName("DATA_PEDIDO").AsDateTime(),
                                        Num(Linhas(), "VALOR") / parcelas);
            }
        }
        // Only what stays in the drawer is entered: 100 tendered with 12 back enters 88.
        // CancelaDocumento takes out the same difference, and the two must remain equal.
        if (Txt(formas, "MOVIMENO_CAIXA") == "S")
            DmQuendor->LancaMovimentoCaixa(documento, "C", Num(Linhas(), "VALOR") - Num(Linhas(), "TROCO"),
                                           idPedido);
    }
    // The payment means of the day's NFC-e (kind 3), once per sale: the document may have
    // been built more than once (contingency, a pending one issued again).
    if (nfce)
        for (Linhas().First(); !Linhas().Eof(); Linhas().Next())
            DmQuendor->GravaRegistroA2(DataAtual(), Txt(Linhas(), "DESCRICAO"), 3,
                                       Num(Linhas(), "VALOR") - Num(Linhas(), "TROCO"), true);
    // The order is confirmed once its stock, receivables and till movement
    // stand, so that a sale cut short is never confirmed by half.
    DmQuendor->Dados_Pedido(idPedido, 0);
    Edita(Pedido());
    // An NFC-e takes the printer's counter only under this setting, and only if the order has no
    // number yet, so an existing one is not overwritten.
    if (nfce && DmQuendor->sGerencal_NFCe == "S" && Int(Pedido(), "COO") == 0)
        Pedido().FieldByName("COO").SetAsInteger(COOImpressora());
    Pedido().FieldByName("CONFIRMADA").SetAsString("S");
    // The model separates the two documents later on: CompletaCupomFechado leaves out orders
    // marked "65".
    Pedido().FieldByName("MODELO").SetAsString(nfce ? "65" : "2D");
    if (Txt(Pedido(), "ABASTECIMENTO") == "S") Pedido().FieldByName("STATUS_ABASTEC").SetAsInteger(4);
    const auto naoGravou = [&](const std::string& erro) {
        Aviso("Não foi possível gravar a conclusão da venda do cupom " + coo + ":\r\n" + erro);
        return false;
    };
    // A confirmation the data base refuses books nothing of the sale: the unit is left undone.
    std::string erro, aviso;
    // The error comes back as text instead of being shown by the save itself, so the operator sees
    // one message that names the coupon.
    if (!GravaDataSetSemAviso(Pedido(), erro, aviso)) return naoGravou(erro);
    if (Int(Pedido(), "ID_MESA") > 0) AlteraStatusMesa(Int(Pedido(), "ID_MESA"), 3);
    // The digests are adjusted after the order's last fields have been saved, as they must match
    // the final row, and before the commit, so that both become visible together.
    DmQuendor->AjustarMD5Pedido(idPedido);
    try {
        unidade.Commit();
    } catch (const std::exception& e) {
        return naoGravou(e.what());
    }
    // The stock in a short transaction of its own, so that tills selling the same products
    // hold each other up as little as possible; what cannot be moved now stays noted.
    DmQuendor->MovimentaEstoquePendente(idPedido);
    return true;
}

// The bookkeeping of an issued coupon, then its TEF vouchers and credit-sale receipts.
void TFrmEmiCupom::ContabilizaVenda(bool& sucesso) {
    const bool nfce = TipoEmissor != 0;
    const int idPedido = Int(Pedido(), "ID");
    const std::string coo = rtl::IntToStr(COOImpressora());
    ContabilizaPedido(idPedido, coo);
    // The coupon's grand total, which its items left for the end of the document.
    PAF().AtualizaINI(false);
    // ContabilizaPedido has walked these rows to their end; they are read again before the
    // vouchers.
    DmQuendor->Dados_PedidoFP(idPedido, false);
    if (PAF().gCartoes > 0) {
        int controle = 0;
        bool impressos = true;
        for (Linhas().First(); !Linhas().Eof(); Linhas().Next()) {
            const int tipo = Int(Linhas(), "TIPO_DOCUMENTO");
            if (tipo != 1 && tipo != 2) continue;
            ++controle;
            // Rows that are not linked have no TEF voucher and are passed over.
            if (Txt(Linhas(), "VINCULAR") != "S") continue;
            if (!ImprimeComprovanteTEF(CodigoFormaECF(NomeFormaECF(tipo)), coo, controle,
                                       Num(Linhas(), "VALOR") + Num(Linhas(), "TROCO") - Num(Linhas(), "DESCONTO"))) {
                // One voucher that cannot be printed fails the whole sale: the remaining ones are
                // not tried, and for a coupon the caller goes on to cancel it.
                impressos = false;
                sucesso = false;
                break;
            }
        }
        if (impressos) {
            // The exchange files are deleted only when no voucher has failed. Otherwise they are
            // left in place for the routine in the other branch, which settles the pending
            // transactions.
            EsperaTEF(1000);
            for (int c = 1; c <= FVinculados; ++c) {
                PAF().ApagaArquivosTEF(c);
                EsperaTEF(1000);
                if (!PAF().ArqTemp.empty()) rtl::DeleteFile(PAF().ArqTemp);
            }
        } else {
            PAF().VerificaResolvePendenciaTEF(Linhas(), true, false);
        }
        DmQuendor->Dados_PedidoFP(idPedido, false);
    }
    for (Linhas().First(); !Linhas().Eof(); Linhas().Next()) {
        const int tipo = Int(Linhas(), "TIPO_DOCUMENTO");
        // Types 3 to 5 are the credit forms of the name table: promissory note, instalment booklet
        // and bank slip. The receipt carries the total of the order, not the amount of this row.
        if (!(tipo >= 3 && tipo <= 5 && Txt(Linhas(), "VINCULAR") == "S")) continue;
        if (nfce)
            PAF().EmiteGerencialVendaPrazoNFCe(Pedido().FieldByName("DATA_PEDIDO").AsDateTime(),
                                               Num(Pedido(), "VALOR_TOTAL"), Txt(Pedido(), "CLIENTE"));
        else
            PAF().EmiteGerencialVendaPrazo(Pedido().FieldByName("DATA_PEDIDO").AsDateTime(),
                                           Num(Pedido(), "VALOR_TOTAL"), Txt(Pedido(), "CLIENTE"));
    }
    ConfirmaVidaLink(idPedido, coo, sucesso);
}

// A pharmacy-benefit order: the sale confirmed to the programme, then its voucher
// with the programme's share of the order; a refusal fails the sale.
void TFrmEmiCupom::ConfirmaVidaLink(int idPedido, const std::string& coo, bool& sucesso) {
    const std::string autorizacao = rtl::Trim(Txt(Pedido(), "NAUTORIZA_VIDALINK"));
    // An order without an authorization, or a till without the benefit component, leaves the
    // result of the sale as it was.
    if (autorizacao.empty() || !DmQuendor->PBMVidaLink1) return;
    std::string numeroECF;
    try {
        // The printer's number is preferred. A printer that is absent, fails or returns nothing is
        // replaced by the till number, so the confirmation still has an identifier to send.
        if (paf::DmBrio && paf::DmBrio->BrioECF1) numeroECF = paf::DmBrio->BrioECF1->NumECF();
    } catch (const std::exception&) {
        numeroECF.clear();
    }
    if (numeroECF.empty()) numeroECF = PAF().gCaixa;
    TPBMVidaLink& vidaLink = *DmQuendor->PBMVidaLink1;
    if (!vidaLink.ConfirmaVenda(numeroECF, coo, autorizacao)) {
        Aviso("Erro ao confirmar a autorização!");
        sucesso = false;
        return;
    }
    // Read only after the confirmation succeeded, so a refused sale prints no voucher.
    const std::string texto = vidaLink.Solicitacao.ComprovanteVinculado.Text();
    const double reembolso = DmQuendor->RetornaReembolsoVidaLink(idPedido);
    if (TipoEmissor != 0)
        PAF().EmiteGerencialVidaLinkNFCe(texto, coo, PAF().gCONVENIO, reembolso);
    else
        PAF().EmiteGerencialVidaLink(texto, coo, PAF().gCONVENIO, reembolso);
}

// A coupon closed on the printer whose sale was never booked (the program
// stopped between the two): the printer's last document is that coupon and its
// order is neither confirmed nor cancelled, so the sale is booked now.
void TFrmEmiCupom::CompletaCupomFechado() {
    ecf::TBrioECF* impressora = paf::DmBrio ? paf::DmBrio->BrioECF1.get() : nullptr;
    if (!impressora) return;
    int coo = 0;
    std::string serie;
    try {
        // If the printer's last document is of another kind, its counter does not identify a
        // coupon awaiting its booking, and nothing is done.
        if (impressora->TipoUltimoDocumento() != ecf::docCF) return;
        coo = COOImpressora();
        serie = impressora->NumSerie();
    } catch (const std::exception&) {
        return;  // a printer that cannot say leaves the order as it is
    }
    if (coo <= 0) return;
    db::TSQLQuery q(ConexaoGlobal);
    q.SQL.Add("select first 1 pedido.id from pedido");
    // The counter alone is not enough, since two printers can reach the same number; the serial
    // number ties the coupon to the printer attached here.
    q.SQL.Add("where pedido.coo = :pCOO and pedido.numserieecf = :pSerie");
    // A null flag counts as "N", so an order whose confirmation was never written is found too.
    q.SQL.Add("and coalesce(pedido.confirmada, 'N') <> 'S' and coalesce(pedido.cancelado, 'N') <> 'S'");
    // An NFC-e can also carry a COO, written by ContabilizaPedido, and must not be mistaken for a
    // printed coupon.
    q.SQL.Add("and coalesce(pedido.modelo, '') <> '65'");
    // If several orders share the number, the newest is taken.
    q.SQL.Add("order by pedido.id desc");
    q.ParamByName("pCOO").SetAsInteger(coo);
    q.ParamByName("pSerie").SetAsString(serie);
    q.Open();
    if (q.IsEmpty()) return;
    const int idPedido = q.Fields(0).AsInteger();
    q.Close();
    const std::string numero = ZerosEsquerda(rtl::IntToStr(coo), 6);
    if (ContabilizaPedido(idPedido, rtl::IntToStr(coo)))
        Informa("O cupom " + numero + " foi fechado na impressora antes da interrupção do sistema. A venda foi concluída.");
    // Whatever the outcome, the order loaded for the booking is unloaded again; left in place, it
    // would look like an open sale to the checks that use TemLinha.
    DmQuendor->Dados_Pedido(0, 0);
    DmQuendor->Dados_PedidoItens(0);
    DmQuendor->Dados_PedidoFP(0, false);
}

// Loading id 0 empties the order, its items and its payments, which is how the other actions know
// that no sale is open. The totals are refreshed only after that, so they show the empty sale. The
// item timer and xFechamento are not touched here; they remain with the caller.
void TFrmEmiCupom::ResetaVenda(bool MantemTroco) {
    HabilitaAcoes(true);
    DmQuendor->Dados_Pedido(0, 0);
    DmQuendor->Dados_PedidoItens(0);
    DmQuendor->Dados_PedidoFP(0, false);
    sDAV = false;
    sMesa = false;
    AtualizaValores(false);
    Memo->clear();
    PnInforma->setText("Caixa Livre");
    PnProduto->clear();
    if (!MantemTroco) LbTroco->clear();
    sNotaManual.clear();
    sNotaEletronica.clear();
    CarregaImagem("fundovenda.jpg");
}

// ============================================================== cancelling

void TFrmEmiCupom::ActCancelarItemExecute() {
    // The lock is raised by ActCancelarCupomExecute when the printer's verification fails, and it
    // stops both ways of cancelling.
    if (PAF().sControleECFAtivo >= 1) {
        Aviso(kBloqueado);
        return;
    }
    // The number typed could belong to an item that is still queued and has no row yet.
    if (!CdsListaProd.empty()) {
        Notifica("Aguarde o registro de todos os itens!");
        return;
    }
    int usuario = 0;
    // Without an authorization callback the request is refused, not let through.
    if (!Liberacao || !Liberacao(usuario)) return;
    if (!TemLinha(Pedido())) {
        Aviso("Não há documento em aberto no ECF!");
        return;
    }
    std::string texto;
    if (!ui::InputQuery("Cancelar Item", "Numero do Item", texto)) return;
    int numero = 0;
    if (!rtl::TryStrToInt(rtl::Trim(texto), numero) || numero < 1) {
        Aviso("Numero do Item inválido!");
        return;
    }
    HabilitaAcoes(false);
    const std::string item = Tres(numero);
    // The printer goes first: if it refuses, the row keeps its state and the order still agrees
    // with the paper. An NFC-e has nothing printed yet, so only the row changes.
    if (TipoEmissor == 0 && !PAF().CancelarItemCupom(item)) {
        Aviso("Não foi possível cancelar o item!");
        HabilitaAcoes(true);
        return;
    }
    if (Txt(Pedido(), "ABASTECIMENTO") == "S" && DmPosto) DmPosto->RetornaStatusAbastecCupom(Int(Pedido(), "ID"));
    if (Itens().Locate("NUM_ITEM", db::TValue{int64_t{numero}})) {
        Itens().Edit();
        // The row is marked rather than deleted, so the numbers of the other items do not shift.
        Itens().FieldByName("CANCELADO").SetAsString("S");
        GravaDataSet(Itens());
        if (DmProdutos->Dados_Produto(Int(Itens(), "IDPRODUTO"))) {
            // The product and then its NCM are loaded first because the tax estimate is worked out
            // from them; the -1 takes this item's share out of the sum kept for the order.
            DmProdutos->Dados_NCM(Txt(DmProdutos->CdsProdutos, "CODIGO_NCM"),
                                  Int(DmProdutos->CdsProdutos, "EXCECAO_NCM"));
            SomaCargaTributaria(-1);
        }
    }
    Memo->appendPlainText(QString::fromStdString("Item cancelado: " + item));
    AtualizaValores(false);
    PAF().AtualizaINI(false);
    HabilitaAcoes(true);
    EdtProduto->setFocus();
}

void TFrmEmiCupom::ActCancelarCupomExecute() {
    if (PAF().sControleECFAtivo >= 1) {
        Aviso(kBloqueado);
        return;
    }
    if (TipoEmissor == 0) {
        bool ligada = false;
        {
            TFormMensagem aguarde("Aguarde... Verificando estado da impressora!", 550, 100, ui::clWhite,
                                  ui::clSilver, false);
            aguarde.mostrar();
            ligada = PAF().VerificaImpressoraLigada();
            aguarde.destruir();
            RetomaFoco();
        }
        if (!ligada) {
            Informa("A ECF esta desligada. Ligue-a antes de prosseguir!");
            return;
        }
        std::string mensagem;
        if (!PAF().VerificacoesPAFECF(mensagem)) {
            ui::ShowMessage(mensagem);
            // From here on this action and the cancelling of an item stop at their first check,
            // for as long as the value stays at 1 or more.
            PAF().sControleECFAtivo = 2;
            return;
        }
        const ecf::TBrioECFEstado estado = Estado();
        // A report or non-fiscal document left open stands in the way of the cancelling, so the
        // operator is offered its closing first.
        if ((estado == ecf::estRelatorio || estado == ecf::estNaoFiscal) &&
            Pergunta("Existe um gerencial aberto. Deseja fehcar agora?"))
            PAF().FechaRelatorioGerencial(0);
    }
    int usuario = 0;
    if (!Liberacao || !Liberacao(usuario)) return;
    if (TipoEmissor == 0) {
        CancelaDocumento(false, usuario);
    } else {
        CancelaNFCe(usuario);
    }
}

// Cancels the open sale or, when there is none, the till's last coupon. The printer is asked
// before the data base is changed, and an automatic call skips the confirmation.
void TFrmEmiCupom::CancelaDocumento(bool automatico, int idUsuario) {
    if (!TemLinha(Pedido())) {
        if (TipoEmissor != 0) {
            Aviso("Para cancelamento de documentos emitidos use a opção de NFCe!!!");
            return;
        }
        const int coo = RetornaUltimoCOO(PAF().gCaixa);
        // With 1 as its second argument the order is looked up by coupon number; the calls with 0
        // look it up by id.
        if (coo <= 0 || !DmQuendor->Dados_Pedido(coo, 1)) {
            Aviso("Não há documento em aberto no ECF!");
            return;
        }
        if (Txt(Pedido(), "CANCELADO") == "S") {
            Aviso("Ultimo cupom já esta cancelado!!!");
            // The order was loaded only to be examined and is unloaded, so that it does not pass
            // for an open sale.
            DmQuendor->Dados_Pedido(0, 0);
            return;
        }
    }
    if (!automatico && ui::MessageBox("Confirma o Cancelamento do documento?", "Confirmação",
                                      ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
        // A confirmed order was loaded here just for the cancelling and is dropped; an open sale
        // stays on the screen and can go on.
        if (Txt(Pedido(), "CONFIRMADA") == "S") DmQuendor->Dados_Pedido(0, 0);
        EdtProduto->setFocus();
        return;
    }
    // The queue is emptied before the document goes, so that no waiting item is registered into
    // the next one.
    EsvaziaFila();
    HabilitaAcoes(false);
    const int idPedido = Int(Pedido(), "ID");
    // When the printer refuses, nothing is written to the order; only the screen is cleared.
    if (TipoEmissor == 0 && !PAF().CancelaCupomECF()) {
        Aviso("Não foi possível cancelar o cupom!");
        ResetaVenda();
        EdtProduto->setFocus();
        return;
    }
    Edita(Pedido());
    Pedido().FieldByName("IDUSUARIOCANC").SetAsInteger(idUsuario);
    Pedido().FieldByName("STATUS_ABASTEC").SetAsInteger(0);
    Pedido().FieldByName("CANCELADO").SetAsString("S");
    if (!sNotaManual.empty() || !sNotaEletronica.empty()) {
        Pedido().FieldByName("NUMERO_DOC").SetAsString("");
        Pedido().FieldByName("NOTAMANUAL").SetAsString("N");
    }
    // A confirmed sale has passed through ContabilizaPedido, so its stock and till entries have to
    // be reversed. An unconfirmed one was not booked, and reversing it would add goods and take
    // out cash without cause.
    const bool confirmada = Txt(Pedido(), "CONFIRMADA") == "S";
    {
        // The cancellation and the note of its stock stand or fall together.
        db::TWorkUnit unidade(*ConexaoGlobal);
        GravaDataSet(Pedido());
        if (confirmada) DmQuendor->AgendaEstoquePedido(idPedido, 1);
        try {
            unidade.Commit();
        } catch (const std::exception& e) {
            Aviso("Não foi possível gravar o cancelamento do cupom:\r\n" + std::string(e.what()));
        }
    }
    // As in the booking, the stock moves after the commit, which keeps the locks on products
    // short.
    if (confirmada) DmQuendor->MovimentaEstoquePendente(idPedido);
    DmQuendor->Dados_FormaPagto();
    DmQuendor->Dados_PedidoFP(idPedido, false);
    const std::string coo = rtl::IntToStr(Int(Pedido(), "COO"));
    for (Linhas().First(); !Linhas().Eof(); Linhas().Next()) {
        // The same kind and net amount as at registration, with the last argument false in place
        // of true to mark the reversal.
        DmQuendor->GravaRegistroA2(DataAtual(), Txt(Linhas(), "DESCRICAO"), 1,
                                   Num(Linhas(), "VALOR") - Num(Linhas(), "TROCO"), false);
        // The till gives back what the confirmed sale put into it.
        if (confirmada &&
            DmQuendor->CdsFormaPag.Locate("ID", db::TValue{int64_t{Int(Linhas(), "ID_FORMAPAG_CUPOM")}}) &&
            Txt(DmQuendor->CdsFormaPag, "MOVIMENO_CAIXA") == "S")
            DmQuendor->LancaMovimentoCaixa("CANCELAMENTO DE CUPOM FISCAL No: " + coo, "D",
                                           Num(Linhas(), "VALOR") - Num(Linhas(), "TROCO"), idPedido);
    }
    if (Txt(Pedido(), "ABASTECIMENTO") == "S" && DmPosto) DmPosto->RetornaStatusAbastecCupom(idPedido);
    ResetaVenda();
    PAF().AtualizaINI(false);
    ContinuaAposDocumento();
    EdtProduto->setFocus();
}

void TFrmEmiCupom::ActAtivarDescontoExecute() {
    if (TemLinha(Pedido())) {
        xAtivaDesconto = true;
        // Armed until the next item: the operator sees it where the item will show.
        PnProduto->setText(QString::fromUtf8(kDescontoArmado));
    } else
        ui::ShowMessage("É necessário abrir o cupom para ativar o desconto no item!");
}

// ============================================================== TEF

// The TEF transaction of every linked cheque or card row, in order, with the
// operator's retry; false when the operator gave up (the rows stay as they are).
bool TFrmEmiCupom::PagamentosTEF() {
    const int idPedido = Int(Pedido(), "ID");
    DmQuendor->Dados_PedidoFP(idPedido, false);
    FControleTEF = 0;
    // The number of linked payments tells which transaction is the last one; the confirmation rule
    // below and the one in ImprimeComprovanteTEF both rest on it.
    FVinculados = RetornaQtdePagtoVinculado(idPedido);
    FDescontoTEF = 0;
    if (PAF().gCartoes <= 0) return true;
    const int tef = PAF().sTipoTef;
    for (Linhas().First(); !Linhas().Eof(); Linhas().Next()) {
        const int tipo = Int(Linhas(), "TIPO_DOCUMENTO");
        // A card row already marked "S" was confirmed in an earlier attempt. Skipping it keeps the
        // customer from being charged again when the closing is repeated.
        if (!((tipo == 1 || (tipo == 2 && Txt(Linhas(), "CONFIRMADO") == "N")) && Txt(Linhas(), "VINCULAR") == "S"))
            continue;
        for (;;) {
            // The number goes up before each attempt and back down after a refusal, so a retry
            // reuses it and the approved transactions are numbered without gaps.
            ++FControleTEF;
            // The row is remembered because the exchange may move the cursor, and the reply must
            // be stored in the row that was paid.
            const int linha = Linhas().RecNo();
            const bool aprovado = TransacaoTEF(tipo, FControleTEF);
            Linhas().SetRecNo(linha);
            if (aprovado) {
                // A transaction code that is not a number becomes 0, which is in neither debit set
                // and so counts as credit.
                const int cod = rtl::StrToIntDef(rtl::Trim(PAF().gCodTrans), 0);
                std::string natureza = "CREDITO";
                // The debit codes depend on the TEF mode. In modes 0 and 2 they are 20 to 25, in
                // the others the listed values: code 22 is debit in mode 0 but credit in mode 1,
                // while 33 is the reverse.
                if (tef != 0 && tef != 2) {
                    if (cod == 32 || cod == 33 || cod == 34 || cod == 36 || cod == 38 || cod == 42) natureza = "DEBITO";
                } else if (cod >= 20 && cod <= 25) {
                    natureza = "DEBITO";
                }
                std::string confirmado = "N";
                // In modes 0 and 2 each transaction but the last is confirmed at once; the last
                // waits for its printed voucher. With three linked payments, 1 and 2 are confirmed
                // here and stored as "S", and 3 stays "N".
                if ((tef == 0 || tef == 2) && FControleTEF < FVinculados) {
                    PAF().ConfirmaTransacao(FControleTEF, "");
                    confirmado = "S";
                }
                Linhas().Edit();
                Linhas().FieldByName("TIPO_TEF").SetAsString(natureza);
                Linhas().FieldByName("NOME_REDE").SetAsString(rtl::LeftStr(PAF().gNomeRede, 20));
                Linhas().FieldByName("NSU_DOC").SetAsString(rtl::LeftStr(PAF().gNSU, 10));
                Linhas().FieldByName("PARCELAS_TEF").SetAsInteger(PAF().gParcelas);
                Linhas().FieldByName("CONFIRMADO").SetAsString(confirmado);
                // Only a reply that reports an original amount changes these fields.
                // ImprimeFechamento and the voucher later add TROCO to the card's amount and
                // subtract DESCONTO from it.
                if (PAF().gVrOriginalTEF > 0) {
                    Linhas().FieldByName("TROCO").SetAsFloat(PAF().gVrSaqueTEF);
                    Linhas().FieldByName("DESCONTO").SetAsFloat(PAF().gVrDescontoTEF);
                    FDescontoTEF += PAF().gVrDescontoTEF;
                }
                GravaDataSet(Linhas());
                break;
            }
            if (!Pergunta("Erro ao realizar TEF. Tentar novamente?")) return false;
            --FControleTEF;
        }
    }
    return true;
}

// Checks the TEF manager, starts it once if it is down, and checks again. The caller's text is
// shown only when the second check fails as well.
bool TFrmEmiCupom::GerenciadorTEFAtivo(const std::string& falha) {
    paf::TFuncoesPAF& p = PAF();
    if (p.VerificaGerenciadorPadrao("")) return true;
    p.RestauraAplicativo();
    Informa("Gerenciador padrão desativado e será ativado automaticamente!");
    p.AbreGerenciadorPadrao();
    if (p.VerificaGerenciadorPadrao("")) return true;
    Aviso(falha);
    return false;
}

bool TFrmEmiCupom::TransacaoTEF(int tipo, int controle) {
    paf::TFuncoesPAF& p = PAF();
    // Files left from an earlier exchange under this number are removed first, so that an old
    // reply is not read as the answer to this request.
    p.ApagaArquivosTEF(controle);
    p.CarregarDadosPathTEF();
    if (!GerenciadorTEFAtivo("Erro ao ativar o GP automaticamente. Proceda a ativação manual!")) return false;
    // The amount travels as digits only, the last two being cents. Formatting with two decimals
    // first is what makes this hold: 12.5 becomes 12.50 and then 1250, not 125.
    p.gValor = SomenteNumeros(rtl::FormatFloat("0.00", Num(Linhas(), "VALOR")));
    // Padded to six digits, so 42 goes as 000042; the voucher is later printed with this same
    // value.
    p.gNumeroCupom = ZerosEsquerda(rtl::IntToStr(Int(Pedido(), "COO")), 6);
    bool aprovado = false, cheque = false;
    std::string mensagem;
    // If the request cannot be sent, no reply is read: the approval stays false and the message
    // empty, and the only prompt is the caller's offer to retry.
    if (p.FuncaoVendaTEF(tipo)) {
        EsperaTEF(2000);
        p.AnalizaArquivoRetorno(aprovado, mensagem, cheque, controle, "");
    }
    p.RestauraAplicativo();
    EdtProduto->setFocus();
    if (aprovado) {
        if (cheque && p.sTipoTef == 1) {
            Status(mensagem);
            Informa("Operação concluida com sucesso!");
        } else {
            p.ExibeMensagem(5, mensagem);
        }
        return true;
    }
    // A refused exchange leaves no files behind, and the retry starts from an empty state.
    p.ApagaArquivosTEF(controle);
    if (!mensagem.empty()) Informa(mensagem);
    return false;
}

bool TFrmEmiCupom::ImprimeComprovanteTEF(const std::string& formaPag, const std::string&, int controle, double valor) {
    paf::TFuncoesPAF& p = PAF();
    const int tef = p.sTipoTef;
    const bool bloqueia = tef == 0 || tef == 2;
    const int vias = p.sTEFViaUnica && p.gPossuiCampo29 ? 2 : 1;
    // The first attempt prints with flag 0; each one after a failure prints with 1, as a reprint.
    bool reimpressao = false;
    for (;;) {
        if (bloqueia) ui::BlockInput(true);
        const bool impresso =
            TipoEmissor != 0
                ? p.ImprimeTransacaoTEFNFCe(reimpressao ? 1 : 0, vias, controle, formaPag, p.gNumeroCupom, valor)
                : p.ImprimeTransacaoTEF(reimpressao ? 1 : 0, vias, controle, formaPag, p.gNumeroCupom, valor);
        // Input is released after every attempt, successful or not, so the question below can be
        // answered.
        if (bloqueia) ui::BlockInput(false);
        if (impresso) {
            EsperaTEF(2000);
            // In modes 0 and 2 the earlier transactions were confirmed in PagamentosTEF, so only
            // the last is confirmed here: of three, number 3. In the other modes each one is
            // confirmed once its own voucher is out.
            if (!(bloqueia && controle < FVinculados)) p.ConfirmaTransacao(controle, "");
            return true;
        }
        if (!Pergunta("Impressora não responde. Tentar novamente?")) {
            EsperaTEF(2000);
            // Giving up leaves this transaction unconfirmed by this method; ContabilizaVenda then
            // hands the rows to the settling of pending transactions.
            return false;
        }
        if (bloqueia) ui::BlockInput(true);
        // A failed attempt may have left the non-fiscal document open on the printer, and it must
        // be closed before the voucher can be started again.
        if (TipoEmissor == 0) p.FechaCupomNaoFiscalECF();
        reimpressao = true;
    }
}
