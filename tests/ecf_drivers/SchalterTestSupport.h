#pragma once
// The printer component with the Schalter driver on a simulated Schalter printer.
#include "ecf_drivers/BrioECFSchalter.h"
#include "sim/SchalterSim.h"
#include "tests/ecf_drivers/ComponenteNoSimulador.h"

namespace schaltertest {

using ecftest::Erro;
using Componente = ecftest::ComponenteSimulado<sim::TSchalterSim, ecf::TBrioECFSchalter, ecf::ecfSchalter, &ecf::RegistraDriverSchalter>;

}  // namespace schaltertest
