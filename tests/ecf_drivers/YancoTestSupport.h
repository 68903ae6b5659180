#pragma once
// The printer component with the Yanco driver, active on a simulated Yanco printer over a
// pseudo-terminal; the program's folder (where the driver keeps its paid amount) is a fresh one.
#include <string>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFYanco.h"
#include "platform/rtl/Files.h"
#include "sim/PtyPeer.h"
#include "sim/YancoSim.h"
#include "tests/support/Excecoes.h"
#include "tests/support/TempDir.h"

namespace yancotest {

using testsupport::Erro;

class Componente {
public:
    explicit Componente(sim::TYancoSim::TConfig cfg = {}, bool ativar = true, const std::string& pasta = {})
        : Impressora(Peer, std::move(cfg)) {
        rtl::SetApplicationPath(pasta.empty() ? Pasta.Path() : pasta);
        ecf::RegistraDriverYanco();
        Ecf.SetModelo(ecf::ecfYanco);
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
    ~Componente() { rtl::SetApplicationPath(""); }
    ecf::TBrioECF* operator->() { return &Ecf; }
    ecf::TBrioECFYanco& Driver() { return dynamic_cast<ecf::TBrioECFYanco&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TYancoSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace yancotest
