// The program entry: one copy per user, the splash, the data modules in
// their fixed order, the main window and the window event loop.
#include <QCoreApplication>
#include <cstdlib>
#include <memory>

#include "core/uDMClientes.h"
#include "core/uDmConexao.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uFrmSplash.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf_drivers/BrioECFDrivers.h"
#include "paf/BrioEAD.h"
#include "fuel/uDmPosto.h"
#include "paf/uDmBrio.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EntradaRoteiro.h"
#include "platform/ui/InstanciaUnica.h"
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

    ui::TInstanciaUnica instancia(kTitulo);
    if (!instancia.Adquirida()) {
        ui::MessageDlg("Aplicativo ja esta em uso. Verifique!", ui::TMsgDlgType::mtInformation, ui::mbOK);
        return 0;
    }
    PastaTemp = rtl::GetTempDir();

    TFrmSplash splash;
    splash.Show();
    application.ProcessMessages();
    application.SetTitle(kTitulo);

    auto conexao = std::make_unique<TDmConexao>();
    if (application.Terminated()) return 1;
    auto quendor = std::make_unique<TDmQuendor>();
    DmQuendor = quendor.get();
    auto posto = std::make_unique<TDmPosto>();
    DmPosto = posto.get();
    auto clientes = std::make_unique<TDmClientes>();
    auto produtos = std::make_unique<TDmProdutos>();
    DmProdutos = produtos.get();
    auto brio = std::make_unique<paf::TDmBrio>();
    posto->BrioECF = brio->BrioECF1.get();

    auto principal = std::make_unique<TFrmPrincipalECF>();
    principal->Show();
    splash.hide();
    auto roteiro = ui::TEntradaRoteiro::DoAmbiente();
    const int resultado = application.Run();

    // Windows first, then the data modules in the reverse order of their creation.
    roteiro.reset();
    principal.reset();
    brio.reset();
    produtos.reset();
    clientes.reset();
    posto.reset();
    quendor.reset();
    DmQuendor = nullptr;
    DmPosto = nullptr;
    DmProdutos = nullptr;
    conexao.reset();
    return resultado;
}
