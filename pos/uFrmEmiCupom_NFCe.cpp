// The sale screen's NFC-e options: a pending NFC-e taken up again and the
// list of the NFC-e issued in contingency.
#include <QLabel>
#include <QLineEdit>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmNFCeListas.h"
#include "pos/uVendaComum.h"

using namespace venda;

void TFrmEmiCupom::ActReenviarNFCeExecute() {
    if (TipoEmissor == 0) return;
    if (TemLinha(Pedido())) {
        Aviso("Existe um registro em aberto. Resolva antes de prosseguir!");
        return;
    }
    int id = 0;
    if (EscolhePendente) {
        id = EscolhePendente();
    } else {
        TFrmNFCePendente lista;
        lista.ShowModal();
        id = lista.sIDPedido;
    }
    if (id <= 0) {
        EdtProduto->setFocus();
        return;
    }
    RecuperaCupomAberto(id);
    DesconfirmaPagamentos(id);
    if (TemLinha(Pedido())) PnInforma->setText("Caixa Ocupado!");
    EdtProduto->setFocus();
}

void TFrmEmiCupom::ActContingenciaNFCeExecute() {
    if (TipoEmissor == 0 || DmQuendor->sFormas != 1) return;
    {
        TFrmListaContigencia lista;
        lista.ShowModal();
    }
    DmQuendor->Dados_Pedido(0, 0);
    DmQuendor->Dados_PedidoItens(0);
    DmQuendor->Dados_PedidoFP(0, false);
    EdtProduto->setFocus();
}
