/*
 * Prepares the component for a test in a fixed order: the driver is registered before its model is
 * selected, the port comes from the simulated peer, and activation comes last.
 */
#pragma once
// The printer component with the FiscNET driver, active on a simulated FiscNET printer over a
// pseudo-terminal.
#include <exception>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFFiscNET.h"
#include "platform/rtl/Files.h"
#include "sim/FiscNETSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Excecoes.h"

namespace fiscnettest {

using testsupport::Erro;

class Componente {
public:
    explicit Componente(sim::TFiscNETSim::TConfig cfg = {}, bool ativar = true) : Impressora(Peer, std::move(cfg)) {
        ecf::RegistraDriverFiscNET();
        Ecf.SetModelo(ecf::ecfFiscNET);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        if (ativar) {
            Ecf.Ativar();
            // Activation talks to the printer too; clearing the record leaves a test with just the
            // commands it causes itself.
            Impressora.LimpaRegistro();
        }
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    // Throws std::bad_cast if the active driver is of another class.
    ecf::TBrioECFFiscNET& Driver() { return dynamic_cast<ecf::TBrioECFFiscNET&>(*Ecf.ECF()); }
    // The last command the printer received.
    sim::TFiscNETSim::TComando Ultimo() const {
        const auto c = Impressora.Comandos();
        return c.empty() ? sim::TFiscNETSim::TComando{} : c.back();
    }

    // Members are built in this order and destroyed in reverse, so the peer outlives the simulator
    // and the component that use it.
    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TFiscNETSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace fiscnettest
