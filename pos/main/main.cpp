// The program entry: the application object and the splash. The start-up
// sequence (data modules, main window, event loop) follows the splash here.
#include "core/uFrmSplash.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf_drivers/BrioECFDrivers.h"
#include "paf/BrioEAD.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    ui::TApplication application(argc, argv);
    ecf::RegistraDriverEscECF();
    ecf::RegistraDriversFabricantes();
    paf::RegistraAssinadorEAD();
    TFrmSplash splash;
    splash.Show();
    application.ProcessMessages();
    application.SetTitle("Emissor de Documento Fiscal");
    return 0;
}
