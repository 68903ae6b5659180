/*
 * Wires a component to a simulator over a pseudo-terminal for one test. Identificacao builds the
 * register text that the constructor loads into the simulator before the driver is chosen.
 * Activation comes last, and the log and memory files live in the fixture's own temporary
 * directory.
 */
#pragma once
// The printer component with the ESC/ECF driver, active on a simulated
// ESC/ECF printer over a pseudo-terminal.
#include <exception>
#include <string>
#include <vector>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFEscECF.h"
#include "platform/rtl/Files.h"
#include "sim/EscECFSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Excecoes.h"

namespace escecftest {

// The identification register: brand, model, printer number, price and quantity decimals,
// firmware and ESC/ECF versions in fields 1, 2, 5, 12, 13, 14 and 20.
inline std::string Identificacao(const std::string& marca, const std::string& firmware = "01.00.00",
                                 const std::string& decPreco = "2", const std::string& decQtd = "3") {
    // Every field starts as X and the array counts from zero, so field 12 of the register is
    // f[11].
    std::vector<std::string> f(20, "X");
    f[0] = marca;
    f[1] = "MODELO X";
    f[4] = "007";
    f[11] = decPreco;
    f[12] = decQtd;
    f[13] = firmware;
    f[19] = "01.00";
    std::string r;
    for (const std::string& s : f) r += s + "|";
    return r;
}

using testsupport::Erro;

class Componente {
public:
    explicit Componente(const std::string& marca = "GENERICA", bool ativar = true) : Impressora(Peer) {
        Impressora.SetRegistrador("15|0", Identificacao(marca));
        ecf::RegistraDriverEscECF();
        Ecf.SetModelo(ecf::ecfEscECF);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        Driver().SetNomeArqMemoria(Pasta.File("memoria.txt"));
        if (ativar) Ativa();
    }
    void Ativa() {
        Ecf.Ativar();
        // Clears the simulator's record after activation, so that a test's record starts with its
        // own commands.
        Impressora.LimpaRegistro();
    }
    ecf::TBrioECF* operator->() { return &Ecf; }
    ecf::TBrioECFEscECF& Driver() { return dynamic_cast<ecf::TBrioECFEscECF&>(*Ecf.ECF()); }
    std::string Log() const {
        const std::string arq = Pasta.File("briolog.txt");
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    // Members are destroyed in reverse order: the component goes first, then the simulator, the
    // terminal, and last the directory that holds the files.
    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TEscECFSim Impressora;
    ecf::TBrioECF Ecf;
};

}  // namespace escecftest
