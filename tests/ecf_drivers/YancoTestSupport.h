#pragma once
// The printer component with the Yanco driver on a simulated Yanco printer.
#include "ecf_drivers/BrioECFYanco.h"
#include "sim/YancoSim.h"
#include "tests/ecf_drivers/ComponenteNoSimulador.h"

namespace yancotest {

using ecftest::Erro;
using Componente = ecftest::ComponenteSimulado<sim::TYancoSim, ecf::TBrioECFYanco, ecf::ecfYanco, &ecf::RegistraDriverYanco>;

}  // namespace yancotest
