// The sale screen's NFC-e options: a pending NFC-e taken up again and the
// list of the NFC-e issued in contingency.
#include <QLabel>
#include <QLineEdit>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "nfe/component/BrioNFe.h"
#include "paf/uDmBrio.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmNFCeListas.h"
#include "pos/uVendaComum.h"

using namespace venda;

// An open order stops the command before a pending one is picked, because RecuperaCupomAberto
// leaves its result in the same Pedido() that is tested here and again at the end.
void TFrmEmiCupom::ActReenviarNFCeExecute() {
    if (TipoEmissor == 0) return;
    if (TemLinha(Pedido())) {
        Aviso("Existe um registro em aberto. Resolva antes de prosseguir!");
        return;
    }
    int id = 0;
    // EscolhePendente, when set, supplies the id in place of the modal list. Either way an id of 0
    // or less means that nothing was chosen.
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
    // The id alone does not prove that an order was loaded, so the panel says busy just when
    // Pedido() has a row after the recovery.
    if (TemLinha(Pedido())) PnInforma->setText("Caixa Ocupado!");
    EdtProduto->setFocus();
}

void TFrmEmiCupom::ActContingenciaNFCeExecute() {
    // The list opens when TipoEmissor is not 0 and sFormas is 1.
    if (TipoEmissor == 0 || DmQuendor->sFormas != 1) return;
    {
        TFrmListaContigencia lista;
        lista.ShowModal();
    }
    // The inner block has destroyed the list by now. The order, its items and its payments are
    // then asked for with id 0.
    DmQuendor->Dados_Pedido(0, 0);
    DmQuendor->Dados_PedidoItens(0);
    DmQuendor->Dados_PedidoFP(0, false);
    EdtProduto->setFocus();
}

void TFrmEmiCupom::ActGerarPDFNFCeExecute() {
    if (TipoEmissor == 0) return;
    nfe::TBrioNFe& comp = *paf::DmBrio->BrioNFe1;
    // This string goes in as the configured save path and comes out of the dialog as the chosen
    // file.
    std::string arquivo = comp.Configuracoes().Arquivos().PathSalvar();
    if (!ui::Dialogs().OpenFile("Selecione a NFE",
                                "Arquivos NFE (*-nfe.XML)|*-nfe.XML|Arquivos XML (*.XML)|*.XML|"
                                "Todos os Arquivos (*.*)|*.*",
                                arquivo) ||
        !rtl::FileExists(arquivo))
        return;
    try {
        // The component is shared, so notes loaded earlier are dropped first. Otherwise Count()
        // and the PDF could include them.
        comp.NotasFiscais().Clear();
        if (!comp.NotasFiscais().LoadFromFile(arquivo) || comp.NotasFiscais().Count() == 0) {
            Aviso("O arquivo " + arquivo + " não contém uma NFCe.");
            return;
        }
        // A file says nothing of the change given: none of an earlier sale is printed with it.
        if (nfe::TBrioNFeDANFEClass* recibo = comp.DANFE()) recibo->vTroco = rtl::Currency();
        comp.NotasFiscais().ImprimirPDF();
    } catch (const std::exception& e) {
        ui::MessageDlg(e.what(), ui::TMsgDlgType::mtError, ui::mbOK);
    }
    EdtProduto->setFocus();
}
