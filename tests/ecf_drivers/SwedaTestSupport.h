/*
 * Builds the chain from the component down to a simulated printer and keeps it in one object that
 * a test holds on its stack. The constructor connects the parts, configures the component and,
 * unless told otherwise, activates it. Tests then reach the component with ->, its driver with
 * Driver() and the text of the log file with Log().
 */
#pragma once
// The printer component with the Sweda driver, active on a simulated Sweda printer over a
// pseudo-terminal.
#include <exception>
#include <memory>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFSweda.h"
#include "platform/rtl/Files.h"
#include "sim/PtyPeer.h"
#include "sim/SwedaSim.h"
#include "tests/support/TempDir.h"
#include "tests/support/Excecoes.h"

namespace swedatest {

inline sim::TSwedaSim::TConfig Modelo(char letra, std::string versao = "1.0") {
    sim::TSwedaSim::TConfig c;
    c.Letra = letra;
    c.Versao = std::move(versao);
    return c;
}

using testsupport::Erro;

class Componente {
public:
    explicit Componente(sim::TSwedaSim::TConfig cfg = {}, bool ativar = true) : Impressora(Peer, std::move(cfg)) {
        ecf::RegistraDriverSweda();
        Ecf.SetModelo(ecf::ecfSweda);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        if (ativar) {
            Ecf.Ativar();
            // Drops what the activation recorded, so a test sees just the commands it caused.
            Impressora.LimpaRegistro();
        }
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    ecf::TBrioECFSweda& Driver() { return dynamic_cast<ecf::TBrioECFSweda&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    // Declaration order matters: Impressora is built on Peer, and in destruction Ecf goes first,
    // while its port and log folder still exist.
    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TSwedaSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace swedatest
