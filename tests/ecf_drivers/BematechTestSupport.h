#pragma once
// The printer component with the Bematech driver, active on a simulated
// Bematech printer over a pseudo-terminal.
#include <exception>
#include <memory>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFBematech.h"
#include "platform/rtl/Files.h"
#include "sim/BematechSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Excecoes.h"

namespace bematechtest {

// A printer of the older (ESC) generation, without MFD.
inline sim::TBematechSim::TConfig ESC(std::string versao = "010100") {
    sim::TBematechSim::TConfig c;
    c.FS = false;
    c.Termica = false;
    c.Versao = std::move(versao);
    return c;
}

// A whole coupon of one item at rate "01", paid with form "01".
inline void CupomCompleto(ecf::TBrioECFBematech& d, double valor, double pago) {
    d.AbreCupom();
    d.VendeItem("1", "CAFE", "01", 1, valor, 0, "UN", "%", "D", -1);
    d.SubtotalizaCupom(0, "");
    d.EfetuaPagamento("01", pago, "", false, 0);
    d.FechaCupom("", 0);
}

using testsupport::Erro;

class Componente {
public:
    explicit Componente(sim::TBematechSim::TConfig cfg = {}, bool ativar = true)
        : Impressora(Peer, std::move(cfg)) {
        ecf::RegistraDriverBematech();
        Ecf.SetModelo(ecf::ecfBematech);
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
    ecf::TBrioECFBematech& Driver() { return dynamic_cast<ecf::TBrioECFBematech&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TBematechSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace bematechtest
