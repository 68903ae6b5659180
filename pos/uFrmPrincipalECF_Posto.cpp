// The fuel station's steps around the fiscal day: the fuel reports, the
// pending and remaining-balance dispensings turned into coupons and the
// totalizer control, before the Z at the close and after the opening.
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "fuel/uFrmEstoqueFisico.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/ui/Dialogs.h"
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

}  // namespace

void TFrmPrincipalECF::RotinasPosto(bool fechamentoDia, rtl::TDateTime movimento, bool estoqueMes) {
    paf::TFuncoesPAF& p = *DmQuendor->PAFECF;
    if (!p.gPosto || !DmPosto) return;
    const bool fimMes = rtl::DateOf(movimento) == rtl::DateOf(UltimoDiaMes(movimento));
    if (fimMes && estoqueMes) {
        if (fechamentoDia) {
            Passo([] {
                DmPosto->LimpaEstoqueFisicoAnterior();
                TFrmEstoqueFisico estoque;
                estoque.ShowModal();
            });
        }
        Passo([&] {
            if (DmPosto->Dados_Tanque()) p.RelatorioEstoqueCombustivel(DmPosto->CdsTanques);
        });
    }
    Passo([&] {
        if (DmPosto->Dados_TanquePerda()) p.RelatorioPerdaCombustive(DmPosto->CdsTanquePerda);
    });
    Passo([&] {
        if (DmPosto->VerificaComunicacaoBicos(true, true, 0)) p.RelatorioSemComunicacao(DmPosto->CdsBicoComunica);
    });
    Passo([] { DmQuendor->LocalizaEmiteAbastecPendente(0); });
    Passo([=] { DmPosto->GeraCupomSaldoRemanescente(fechamentoDia); });
    Passo([] { DmQuendor->LocalizaEmiteAbastecPendente(0); });
    Passo([] { DmQuendor->EmiteControleEncerranteReducaoZ(); });
}

void TFrmPrincipalECF::GravaPaginaLMC(rtl::TDateTime movimento) {
    if (!DmQuendor->PAFECF->gPosto || !DmPosto) return;
    Passo([=] { DmPosto->GravaPaginaLivroLMC(rtl::DateOf(movimento)); });
}
