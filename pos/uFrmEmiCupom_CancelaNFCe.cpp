// Cancelling in NFC-e mode: the order still on the screen, or an NFC-e issued
// today through the cancellation event at the tax authority.
#include <QLineEdit>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "core/uMensagem.h"
#include "dfe/pcnConversao.h"
#include "dfe/pcnConversaoNFe.h"
#include "fuel/uDmPosto.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/messages/pcnEnvEventoNFe.h"
#include "paf/uDmBrio.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmNFCeListas.h"
#include "pos/uVendaComum.h"

using namespace venda;

namespace {

// The event was registered: cancelled within the term (135) or after it (155).
bool CancelamentoRegistrado(int cStat) { return cStat == 135 || cStat == 155; }

// The batch id: the current minutes and seconds as one number (mmss).
int LoteMinutoSegundo() {
    int h = 0, n = 0, s = 0, ms = 0;
    rtl::DecodeTime(rtl::Now(), h, n, s, ms);
    return n * 100 + s;
}

}  // namespace

void TFrmEmiCupom::CancelaNFCe(int idUsuario) {
    // The order on the screen was never issued: it is only marked cancelled.
    if (TemLinha(Pedido())) {
        EsvaziaFila();
        const int idPedido = Int(Pedido(), "ID");
        Edita(Pedido());
        Pedido().FieldByName("IDUSUARIOCANC").SetAsInteger(idUsuario);
        Pedido().FieldByName("CANCELADO").SetAsString("S");
        GravaDataSet(Pedido());
        if (Txt(Pedido(), "ABASTECIMENTO") == "S" && DmPosto) DmPosto->RetornaStatusAbastecCupom(idPedido);
        ResetaVenda();
        ContinuaAposDocumento();
        EdtProduto->setFocus();
        return;
    }

    int id = 0;
    bool enviado = false;  // the event went and came back: the next sale follows
    {
        TFrmNFCeEmitida lista;
        lista.ShowModal();
        id = lista.sIDPedido;
    }
    if (id > 0 && DmQuendor->Dados_Pedido(id, 0)) {
        const std::string chave = Txt(Pedido(), "CHAVE_NFE");
        if (Pergunta("Confirma o cancelamento da NFCe Chave Nº: \r\n" + chave)) {
            nfe::TBrioNFe& comp = *paf::DmBrio->BrioNFe1;
            try {
                TFormMensagem aguarde("Cancelando a NFCe. Aguarde...", 550, 100, ui::clWhite, ui::clSilver, false);
                aguarde.mostrar();
                comp.NotasFiscais().Clear();
                std::string xml;
                if (DmQuendor->LocalizaXMLBanco(xml, chave)) comp.NotasFiscais().LoadFromString(xml);
                comp.EventoNFe().Evento().Clear();
                nfe::TInfEvento& ev = comp.EventoNFe().Evento().Add().InfEvento;
                ev.tpAmb = DmQuendor->sAmbiente != 0 ? dfe::taHomologacao : dfe::taProducao;
                const std::string digitos = SomenteNumeros(chave);  // a contingency key keeps its "NFe"
                ev.chNFe = digitos;
                ev.CNPJ = digitos.size() >= 20 ? digitos.substr(6, 14) : std::string();
                DmQuendor->Dados_Empresa(IdEmpresa);
                ev.SetcOrgao(dfe::UFtoCUF(Txt(DmQuendor->CdsEmpresa, "UF")));
                ev.dhEvento = rtl::Now();
                ev.tpEvento = dfe::teCancelamento;
                ev.nSeqEvento = 1;
                ev.detEvento.xJust = "DESISTENCIA DO CLIENTE";
                ev.detEvento.nProt = Txt(Pedido(), "PROTOCOLO_NFE");
                comp.EnviarEvento(LoteMinutoSegundo());
                aguarde.destruir();
                enviado = true;
                const nfe::TRetInfEvento& ret = comp.EventoNFe().Evento()[0].RetInfEvento;
                // A refused event leaves the NFC-e valid: the order stays as it was.
                if (CancelamentoRegistrado(ret.cStat))
                    DmQuendor->Grava_CancelamentoNFCe(chave, rtl::IntToStr(ret.cStat));
                else
                    Aviso("Não foi possível cancelar a NFCe: " + rtl::IntToStr(ret.cStat) + " - " + ret.xMotivo);
            } catch (const std::exception& e) {
                ui::ShowMessage(e.what());
            }
        }
    }
    ResetaVenda();
    if (enviado) ContinuaAposDocumento();
    EdtProduto->setFocus();
}
