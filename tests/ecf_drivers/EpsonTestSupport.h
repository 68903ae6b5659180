/*
 * Wires the component's port to one end of a pseudo-terminal whose other end the simulator
 * answers, with retries and messages off so that a failure reaches the test directly. Tests act
 * through the arrow operator, then inspect what the simulator recorded or what the log holds.
 * Members are built in the order declared and destroyed in reverse, so the component goes first,
 * while its terminal and log folder still exist.
 */
#pragma once
// The printer component with the Epson driver, active on a simulated Epson printer over a
// pseudo-terminal.
#include <exception>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFEpson.h"
#include "platform/rtl/Files.h"
#include "sim/EpsonSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Excecoes.h"

namespace epsontest {

using testsupport::Erro;

class Componente {
public:
    explicit Componente(bool ativar = true) : Componente(sim::TEpsonSim::TConfig(), ativar) {}
    explicit Componente(sim::TEpsonSim::TConfig cfg, bool ativar = true) : Impressora(Peer, std::move(cfg)) {
        ecf::RegistraDriverEpson();
        Ecf.SetModelo(ecf::ecfEpson);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        if (ativar) {
            Ecf.Ativar();
            // Drops the commands of the activation itself, so tests see just their own.
            Impressora.LimpaRegistro();
        }
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    ecf::TBrioECFEpson& Driver() { return dynamic_cast<ecf::TBrioECFEpson&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }
    // The parameters of the last command the printer took with this code.
    std::vector<std::string> Params(const std::string& comando) const {
        // Later matches overwrite earlier ones. Empty also when the code never arrived.
        std::vector<std::string> r;
        for (const auto& c : Impressora.Comandos())
            if (c.Comando == comando) r = c.Params;
        return r;
    }

    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TEpsonSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace epsontest
