#pragma once
// The printer component with the Sweda STX driver, active on a simulated printer over a
// pseudo-terminal.
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFSwedaSTX.h"
#include "platform/rtl/Files.h"
#include "sim/PtyPeer.h"
#include "sim/SwedaSTXSim.h"
#include "tests/support/TempDir.h"
#include "tests/support/Excecoes.h"

namespace swedastxtest {

using testsupport::Erro;

class Componente {
public:
    explicit Componente(sim::TSwedaSTXSim::TConfig cfg = {}, bool ativar = true) : Impressora(Peer, std::move(cfg)) {
        ecf::RegistraDriverSwedaSTX();
        Ecf.SetModelo(ecf::ecfSwedaSTX);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        if (ativar) {
            Ecf.Ativar();
            Impressora.LimpaRegistro();
        }
    }
    // The answers (ACK/NAK) the program gave to the blocks, once n of them reached the printer
    // (bounded wait of 10 s: the last one may still be on its way, late on a loaded machine).
    std::string Respostas(size_t n) {
        for (int i = 0; i < 2000 && Impressora.Respostas().size() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Impressora.Respostas();
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    ecf::TBrioECFSwedaSTX& Driver() { return dynamic_cast<ecf::TBrioECFSwedaSTX&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TSwedaSTXSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace swedastxtest
