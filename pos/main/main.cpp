// The program entry: one copy per user, the splash, the data modules in
// their fixed order, the main window and the window event loop.
#include <QCoreApplication>
#include <cstdlib>
#include <memory>

#include "core/uDMClientes.h"
#include "core/uDmAuxiliar.h"
#include "core/uDmConexao.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uFrmSplash.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf_drivers/BrioECFDrivers.h"
#include "fiscal_files/uDmSPED.h"
#include "fiscal_files/uFrmMenuFiscal.h"
#include "fuel/uDmPosto.h"
#include "paf/BrioEAD.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EntradaRoteiro.h"
#include "platform/ui/InstanciaUnica.h"
#include "pos/uDmRelatorios.h"
#include "pos/uFrmEmiCupom.h"
#include "pos/uFrmPrincipalECF.h"

#ifndef QUENDOR_VERSAO
#define QUENDOR_VERSAO "0.0.0.0"
#endif

namespace {
const char* const kTitulo = "Emissor de Documento Fiscal";
}

int main(int argc, char** argv) {
    ui::TApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QUENDOR_VERSAO);
    ecf::RegistraDriverEscECF();
    ecf::RegistraDriversFabricantes();
    paf::RegistraAssinadorEAD();

    // The folder of config.ini and the other files beside the program; another one for tests and demos.
    if (const char* pasta = std::getenv("QUENDOR_PASTA"); pasta && *pasta) rtl::SetApplicationPath(pasta);

    // Unattended runs type their input from a script file.
    auto roteiro = ui::TEntradaRoteiro::DoAmbiente();

    ui::TInstanciaUnica instancia(kTitulo);
    if (!instancia.Adquirida()) {
        if (instancia.EmUso()) {
            ui::MessageDlg("Aplicativo ja esta em uso. Verifique!", ui::TMsgDlgType::mtInformation, ui::mbOK);
            return 0;
        }
        ui::MessageDlg("O aplicativo não pode ser iniciado: " + instancia.Motivo(), ui::TMsgDlgType::mtError,
                       ui::mbOK);
        return 1;
    }
    PastaTemp = rtl::GetTempDir();

    TFrmSplash splash;
    splash.Show();
    application.ProcessMessages();
    application.SetTitle(kTitulo);

    // The data modules, each once and in this order: connection, auxiliary stagings, commerce,
    // fuel, contacts and users, products, reports, the Brio components, SPED
    // settings.
    auto conexao = std::make_unique<TDmConexao>();
    if (application.Terminated()) return 1;
    auto auxiliar = std::make_unique<TDmAuxiliar>();
    DmAuxiliar = auxiliar.get();
    auto quendor = std::make_unique<TDmQuendor>();
    DmQuendor = quendor.get();
    auto posto = std::make_unique<TDmPosto>();
    DmPosto = posto.get();
    auto clientes = std::make_unique<TDmClientes>();
    auto produtos = std::make_unique<TDmProdutos>();
    DmProdutos = produtos.get();
    auto relatorios = std::make_unique<TDmRelatorios>();
    DmRelatorios = relatorios.get();
    auto brio = std::make_unique<paf::TDmBrio>();
    posto->BrioECF = brio->BrioECF1.get();
    auto sped = std::make_unique<TDmSPED>();

    auto principal = std::make_unique<TFrmPrincipalECF>();
    principal->Etapas.TelaVenda = [] {
        TFrmEmiCupom venda;
        venda.ShowModal();
    };
    principal->Etapas.MenuFiscal = [] {
        TFrmMenuFiscal menu;
        menu.ShowModal();
    };
    // A TEF transaction left pending by the last order of the till is resolved at start-up.
    principal->Etapas.PendenciaTEF = [](int) {
        DmQuendor->PAFECF->VerificaResolvePendenciaTEF(DmQuendor->CdsPedidoFP, false, true);
    };
    // A new fiscal day prints and cancels the pre-sales left open since the limit and,
    // in a restaurant, issues the tables left open since then.
    principal->Etapas.PendenciasDoDia = [](rtl::TDateTime limite) {
        try {
            DmQuendor->LocalizaCancelaPrevendaPendente(limite);
        } catch (const rtl::EAbort&) {
        }
        if (!DmQuendor->PAFECF->gRestaurante) return;
        try {
            DmQuendor->LocalizaEmiteMesaAberta(limite);
        } catch (const rtl::EAbort&) {
        } catch (const std::exception& e) {
            ui::ShowMessage(e.what());
        }
    };
    principal->Show();
    splash.hide();
    const int resultado = application.Run();

    // Windows first, then the data modules in the reverse order of their creation.
    roteiro.reset();
    principal.reset();
    sped.reset();
    brio.reset();
    relatorios.reset();
    produtos.reset();
    clientes.reset();
    posto.reset();
    quendor.reset();
    DmQuendor = nullptr;
    DmPosto = nullptr;
    DmProdutos = nullptr;
    DmAuxiliar = nullptr;
    auxiliar.reset();
    conexao.reset();
    return resultado;
}
