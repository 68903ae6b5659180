#pragma once
// The printer component on a pseudo-terminal with a simulated printer Sim behind it, its driver
// D, its log in a temporary folder, short time-outs and no prompts; active unless told otherwise.
#include <functional>
#include <string>

#include "ecf/BrioECF.h"
#include "platform/rtl/Files.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"

namespace testsupport {

template <class Sim, class D>
class ComponenteSimulado {
public:
    // Prepara runs after the model switch and before the activation.
    ComponenteSimulado(ecf::TBrioECFModelo modelo, typename Sim::TConfig cfg, bool ativar,
                       const std::function<void(ComponenteSimulado&)>& prepara = {})
        : Impressora(Peer, std::move(cfg)) {
        Ecf.SetModelo(modelo);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        if (prepara) prepara(*this);
        if (ativar) {
            Ecf.Ativar();
            Impressora.LimpaRegistro();
        }
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    D& Driver() { return dynamic_cast<D&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    TempDir Pasta;
    sim::TPtyPeer Peer;
    Sim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace testsupport
