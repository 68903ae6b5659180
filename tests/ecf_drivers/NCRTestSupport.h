#pragma once
// The printer component with the NCR driver, active on a simulated NCR printer over a
// pseudo-terminal.
#include <exception>
#include <initializer_list>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFNCR.h"
#include "platform/rtl/Files.h"
#include "sim/NCRSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"

namespace ncrteste {

// Bytes from their values.
inline std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// The message of the exception E that f raises (a note when another one or none comes).
template <class E, class F>
std::string Erro(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();  // may hold the printer's raw bytes, NUL included
    } catch (const std::exception& e) {
        return std::string("outra exceção: ") + e.what();
    }
    return "nenhuma exceção";
}

class Componente {
public:
    explicit Componente(sim::TNCRSim::TConfig cfg = {}, bool ativar = true) : Impressora(Peer, std::move(cfg)) {
        ecf::RegistraDriverNCR();
        Ecf.SetModelo(ecf::ecfNCR);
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
    ecf::TBrioECF* operator->() { return &Ecf; }
    ecf::TBrioECFNCR& Driver() { return dynamic_cast<ecf::TBrioECFNCR&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TNCRSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace ncrteste
