#pragma once
// The printer component with the Mecaf driver on a simulated Mecaf printer.
#include "ecf_drivers/BrioECFMecaf.h"
#include "sim/MecafSim.h"
#include "tests/ecf_drivers/ComponenteNoSimulador.h"

namespace mecaftest {

using ecftest::Erro;
using Componente = ecftest::ComponenteSimulado<sim::TMecafSim, ecf::TBrioECFMecaf, ecf::ecfMecaf, &ecf::RegistraDriverMecaf>;

}  // namespace mecaftest
