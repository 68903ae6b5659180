/*
 * Gives each Urano test its own component, port and simulated printer in one object. The
 * constructor registers the driver, points the component at the pseudo-terminal and activates it,
 * unless the test wants to do that itself to watch or break the activation.
 */
#pragma once
// The printer component with the Urano driver, active on a simulated Urano printer over a
// pseudo-terminal.
#include <exception>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFUrano.h"
#include "sim/PtyPeer.h"
#include "sim/UranoSim.h"
#include "tests/support/TempDir.h"
#include "tests/support/Excecoes.h"

namespace uranotest {

using testsupport::Erro;

class Componente {
public:
    explicit Componente(sim::TUranoSim::TConfig cfg = {}, bool ativar = true) : Impressora(Peer, std::move(cfg)) {
        ecf::RegistraDriverUrano();
        Ecf.SetModelo(ecf::ecfUrano);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        if (ativar) {
            Ecf.Ativar();
            // Removes the commands of the activation, so tests can compare the whole record.
            Impressora.LimpaRegistro();
        }
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    // The cast throws std::bad_cast if another driver is selected.
    ecf::TBrioECFUrano& Driver() { return dynamic_cast<ecf::TBrioECFUrano&>(*Ecf.ECF()); }

    // Destroyed in reverse order, so Ecf goes before the simulator and port it talks to.
    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TUranoSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace uranotest
