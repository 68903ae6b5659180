#pragma once
// The printer component with the DataRegis driver, active on a simulated DataRegis printer over a
// pseudo-terminal, its state file in a temporary folder.
#include <string>

#include "ecf_drivers/BrioECFDataRegis.h"
#include "sim/DataRegisSim.h"
#include "tests/ecf_drivers/ComponenteSimulado.h"
#include "tests/support/Excecoes.h"

namespace dataregistest {

using testsupport::Erro;

inline sim::TDataRegisSim::TConfig Familia(const std::string& versao) {
    sim::TDataRegisSim::TConfig c;
    c.Versao = versao;
    return c;
}

class Componente : public testsupport::ComponenteSimulado<sim::TDataRegisSim, ecf::TBrioECFDataRegis> {
public:
    explicit Componente(sim::TDataRegisSim::TConfig cfg = {}, bool ativar = true)
        : ComponenteSimulado((ecf::RegistraDriverDataRegis(), ecf::ecfDataRegis), std::move(cfg), ativar,
                             [](ComponenteSimulado& c) { c.Driver().SetNomeArqINI(c.Pasta.File("estado.ini")); }) {}
};

}  // namespace dataregistest
