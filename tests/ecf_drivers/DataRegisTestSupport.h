#pragma once
// The printer component with the DataRegis driver, active on a simulated DataRegis printer over a
// pseudo-terminal, its state file in a temporary folder.
#include <string>

#include "ecf/BrioECF.h"
#include "ecf_drivers/BrioECFDataRegis.h"
#include "platform/rtl/Files.h"
#include "sim/DataRegisSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/Excecoes.h"
#include "tests/support/TempDir.h"

namespace dataregistest {

using testsupport::Erro;

inline sim::TDataRegisSim::TConfig Familia(const std::string& versao) {
    sim::TDataRegisSim::TConfig c;
    c.Versao = versao;
    return c;
}

class Componente {
public:
    explicit Componente(sim::TDataRegisSim::TConfig cfg = {}, bool ativar = true)
        : Impressora(Peer, std::move(cfg)) {
        ecf::RegistraDriverDataRegis();
        Ecf.SetModelo(ecf::ecfDataRegis);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        Driver().SetNomeArqINI(Pasta.File("estado.ini"));
        if (ativar) {
            Ecf.Ativar();
            Impressora.LimpaRegistro();
        }
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    ecf::TBrioECFDataRegis& Driver() { return dynamic_cast<ecf::TBrioECFDataRegis&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TDataRegisSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace dataregistest
