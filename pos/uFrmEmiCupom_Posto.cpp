// The sale screen's fuel command: the dispensing window, and the chosen
// dispensing queued as a fuel item.
#include <QTimer>

#include "core/uDmProdutos.h"
#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "fuel/uFrmCupomAbastecimento.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmPrincipalECF.h"
#include "pos/uVendaComum.h"

using namespace venda;

void TFrmEmiCupom::ActAbastecimentoExecute() {
    if (!ComandoDaLoja(ActAbastecimento)) return;
    if (BloqueadoOuFalhaPAF(true)) return;
    // The limit counts the dispensings already in the open order, so it is tested when there is
    // one. With a limit of 3, an order holding 3 is refused and one holding 2 goes on.
    if (TemLinha(Pedido()) && PAF().RetornaTotalAbastcimentoCupom(Int(Pedido(), "ID")) >= PAF().gAbastCupom) {
        Notifica("Total de abastecimentos permitidos já atingido!");
        return;
    }
    // Cleared before the choice, so that leaving the window without one keeps the blank record and
    // ends at the test of ID below.
    AbastecimentoAtual = TAbastecimento{};
    if (!TFrmCupomAbastecimento::MostraMenuFiscal) TFrmCupomAbastecimento::MostraMenuFiscal = ActMenuFiscalDialogoExecute;
    if (MostraAbastecimentos) {
        MostraAbastecimentos();
    } else {
        TFrmCupomAbastecimento janela(this);
        janela.ShowModal();
    }
    // The work is done on a copy. The shared record receives it once nozzle, tank and product are
    // found, and the failing exits blank it.
    TAbastecimento a = AbastecimentoAtual;
    if (a.ID <= 0 || !DmPosto || !DmPosto->Dados_Bicos(a.Num_Bico)) {
        AbastecimentoAtual = TAbastecimento{};
        return;
    }
    sNotaEletronica = a.NumeroDoc;
    a.ID_Bico = DmPosto->CdsBicos.FieldByName("ID").AsInteger();
    a.ID_Bomba = DmPosto->CdsBicos.FieldByName("ID_BOMBA").AsInteger();
    a.ID_Tanque = DmPosto->CdsBicos.FieldByName("ID_TANQUE").AsInteger();
    DmPosto->Dados_Bomba(a.ID_Bomba);
    if (!DmPosto->Dados_Tanque(a.ID_Tanque) ||
        !DmProdutos->Dados_Produto(DmPosto->CdsTanques.FieldByName("ID_PRODUTO").AsInteger())) {
        AbastecimentoAtual = TAbastecimento{};
        return;
    }
    AbastecimentoAtual = a;
    // The queued text is the litres with three decimals, an x and the product's EAN13.
    EnfileiraCodigo(rtl::FormatFloat("0.000", a.Litros) + "x" + Txt(DmProdutos->CdsProdutos, "EAN13"), true);
    // Starting a running QTimer would restart its interval, so it is left alone.
    if (!TimerItens->isActive()) TimerItens->start();
}
