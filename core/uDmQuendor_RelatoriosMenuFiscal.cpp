// The configuration parameters report of the Menu Fiscal: the company's state
// and the requirement profile configured for it.
#include <string>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

void TDmQuendor::Imprime_ParametrosPAFECF() {
    Dados_Empresa(IdEmpresa);
    const bool empresa = CdsEmpresa.Active() && !CdsEmpresa.IsEmpty();
    const std::string uf = rtl::UpperCase(rtl::Trim(empresa ? CdsEmpresa.FieldByName("UF").AsString() : std::string()));
    std::string perfil = "ND";
    if (uf == "GO" || uf == "RJ") perfil = "W";
    else if (uf == "MS") perfil = "V";
    else if (uf == "ES") perfil = "Y";
    PAFECF->Abre_RelatorioGerencial(PAFECF->gIndiceParametro);
    PAFECF->ImprimeRelatorioGerencial("UF: " + uf);
    PAFECF->ImprimeRelatorioGerencial("PERFIL DE REQUISITO CONFIGURADO: " + perfil);
    PAFECF->FechaRelatorioGerencial(0);
}
