#pragma once
// The printer component with one maker's driver, active on that maker's simulated printer over a
// pseudo-terminal: a one-second time-out, no retries, no windows, no pause after commands; the
// program's folder is a fresh one and low-paper warnings are counted instead of shown.
#include <string>

#include "ecf/BrioECF.h"
#include "platform/rtl/Files.h"
#include "sim/PtyPeer.h"
#include "tests/support/Excecoes.h"
#include "tests/support/TempDir.h"

namespace ecftest {

using testsupport::Erro;

template <class TSim, class TDriver, ecf::TBrioECFModelo Modelo, void (*Registra)()>
class ComponenteSimulado {
public:
    explicit ComponenteSimulado(typename TSim::TConfig cfg = {}, bool ativar = true, const std::string& pasta = {})
        : Impressora(Peer, std::move(cfg)) {
        rtl::SetApplicationPath(pasta.empty() ? Pasta.Path() : pasta);
        Registra();
        Ecf.SetModelo(Modelo);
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
    ~ComponenteSimulado() { rtl::SetApplicationPath(""); }
    ComponenteSimulado(const ComponenteSimulado&) = delete;
    ComponenteSimulado& operator=(const ComponenteSimulado&) = delete;

    ecf::TBrioECF* operator->() { return &Ecf; }
    TDriver& Driver() { return dynamic_cast<TDriver&>(*Ecf.ECF()); }
    // The driver's log so far.
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    int AvisosPoucoPapel = 0;
    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    TSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace ecftest
