// The fuel station's steps around the fiscal day: the fuel reports, the
// pending and remaining-balance dispensings turned into coupons and the
// totalizer control, before the Z at the close and after the opening; and
// the fuel windows of the main menu.
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "fuel/uFrmCadPlacasAbastec.h"
#include "fuel/uFrmCupomAbastecimento.h"
#include "fuel/uFrmEstoqueFisico.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/Dialogs.h"
#include "pos/uFrmCadReg61.h"
#include "pos/uFrmPrincipalECF.h"

namespace {

// A step that fails shows its message; the day's close goes on to its Z.
template <class F>
void Passo(F&& passo) {
    try {
        passo();
    } catch (const rtl::EAbort&) {
    } catch (const std::exception& e) {
        if (*e.what()) ui::MessageDlg(e.what(), ui::TMsgDlgType::mtWarning, ui::mbOK);
    }
}

// The no-communication report (of the losses of that movement date, or of
// today with none), the pending dispensings, the remaining balances (of the
// day at its close, since the last Z at its opening), the pending
// dispensings again and the totalizer control.
void PassosAbastecimentos(paf::TFuncoesPAF& p, bool fechamentoDia, rtl::TDateTime dataComunicacao) {
    Passo([&] {
        if (DmPosto->VerificaComunicacaoBicos(true, true, dataComunicacao))
            p.RelatorioSemComunicacao(DmPosto->CdsBicoComunica);
    });
    Passo([] { DmQuendor->LocalizaEmiteAbastecPendente(0); });
    Passo([=] { DmPosto->GeraCupomSaldoRemanescente(fechamentoDia); });
    Passo([] { DmQuendor->LocalizaEmiteAbastecPendente(0); });
    Passo([] { DmQuendor->EmiteControleEncerranteReducaoZ(); });
}

}  // namespace

void TFrmPrincipalECF::EstoqueFisicoMes() {
    if (!DmPosto) return;
    Passo([] {
        DmPosto->LimpaEstoqueFisicoAnterior();
        TFrmEstoqueFisico estoque;
        estoque.ShowModal();
    });
}

void TFrmPrincipalECF::RotinasPosto(bool fechamentoDia, rtl::TDateTime movimento, bool estoqueMes,
                                    rtl::TDateTime dataComunicacao) {
    paf::TFuncoesPAF& p = *DmQuendor->PAFECF;
    if (!p.gPosto || !DmPosto) return;
    const bool fimMes = rtl::DateOf(movimento) == rtl::DateOf(UltimoDiaMes(movimento));
    if (fimMes && estoqueMes) {
        if (fechamentoDia) EstoqueFisicoMes();
        Passo([&] {
            if (DmPosto->Dados_Tanque()) p.RelatorioEstoqueCombustivel(DmPosto->CdsTanques);
        });
    }
    Passo([&] {
        if (DmPosto->Dados_TanquePerda()) p.RelatorioPerdaCombustive(DmPosto->CdsTanquePerda);
    });
    PassosAbastecimentos(p, fechamentoDia, dataComunicacao);
}

void TFrmPrincipalECF::AberturaJornadaPosto() {
    paf::TFuncoesPAF& p = *DmQuendor->PAFECF;
    if (!p.gPosto || !DmPosto) return;
    PassosAbastecimentos(p, false, 0);
}

void TFrmPrincipalECF::GravaPaginaLMC(rtl::TDateTime movimento) {
    if (!DmQuendor->PAFECF->gPosto || !DmPosto) return;
    Passo([=] { DmPosto->GravaPaginaLivroLMC(rtl::DateOf(movimento)); });
}

void TFrmPrincipalECF::Ajustededescontinuidade1Click() {
    if (!DmPosto) return;
    if (!TFrmCupomAbastecimento::MostraMenuFiscal) TFrmCupomAbastecimento::MostraMenuFiscal = ActMenuFiscalDialogoExecute;
    TFrmCadPlacasAbastec placas(this);
    // The notes of a loss not covered by dispensings come from the fuel list.
    placas.NotaContingencia = [&placas] {
        TFrmCadReg61 notas(&placas);
        notas.sContigencia = true;
        notas.ShowModal();
    };
    placas.ShowModal();
}

void TFrmPrincipalECF::Registrodenotamanual1Click() {
    TFrmCadReg61 notas(this);
    notas.sContigencia = DmQuendor->PAFECF->gPosto;
    notas.ShowModal();
}
