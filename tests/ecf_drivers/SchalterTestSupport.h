#pragma once
// The printer component with the Schalter driver, active on a simulated Schalter printer over a
// pseudo-terminal; low-paper warnings are counted instead of shown.
#include <string>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFSchalter.h"
#include "platform/rtl/Files.h"
#include "sim/SchalterSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/Excecoes.h"
#include "tests/support/TempDir.h"

namespace schaltertest {

using testsupport::Erro;

class Componente {
public:
    explicit Componente(sim::TSchalterSim::TConfig cfg = {}, bool ativar = true) : Impressora(Peer, std::move(cfg)) {
        ecf::RegistraDriverSchalter();
        Ecf.SetModelo(ecf::ecfSchalter);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        Ecf.SetOnMsgPoucoPapel([this](ecf::TBrioECFComponenteBase*) { ++AvisosPoucoPapel; });
        if (ativar) {
            Ecf.Ativar();
            Impressora.LimpaRegistro();
        }
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    ecf::TBrioECFSchalter& Driver() { return dynamic_cast<ecf::TBrioECFSchalter&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    int AvisosPoucoPapel = 0;
    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TSchalterSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace schaltertest
