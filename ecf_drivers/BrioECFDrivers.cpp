/*
 * Gathers the registration of the manufacturers' printer drivers in one function, which calls each
 * included driver's registration function once, in alphabetical order.
 */
#include "ecf_drivers/BrioECFDrivers.h"

#include "ecf_drivers/BrioECFBematech.h"
#include "ecf_drivers/BrioECFDaruma.h"
#include "ecf_drivers/BrioECFDataRegis.h"
#include "ecf_drivers/BrioECFEpson.h"
#include "ecf_drivers/BrioECFFiscNET.h"
#include "ecf_drivers/BrioECFICash.h"
#include "ecf_drivers/BrioECFMecaf.h"
#include "ecf_drivers/BrioECFNCR.h"
#include "ecf_drivers/BrioECFQuattro.h"
#include "ecf_drivers/BrioECFSchalter.h"
#include "ecf_drivers/BrioECFSweda.h"
#include "ecf_drivers/BrioECFSwedaSTX.h"
#include "ecf_drivers/BrioECFUrano.h"
#include "ecf_drivers/BrioECFYanco.h"

namespace ecf {

// A new driver needs its header above and its call here. The explicit calls also make the linker
// keep the drivers when they come from a static library.
void RegistraDriversFabricantes() {
    RegistraDriverBematech();
    RegistraDriverDaruma();
    RegistraDriverDataRegis();
    RegistraDriverEpson();
    RegistraDriverFiscNET();
    RegistraDriverICash();
    RegistraDriverMecaf();
    RegistraDriverNCR();
    RegistraDriverQuattro();
    RegistraDriverSchalter();
    RegistraDriverSweda();
    RegistraDriverSwedaSTX();
    RegistraDriverUrano();
    RegistraDriverYanco();
}

}  // namespace ecf
