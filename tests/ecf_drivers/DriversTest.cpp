// Every maker's driver is reachable through the component's model switch once the program has
// registered them, and activates on its simulated printer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf_drivers/BrioECFDaruma.h"
#include "ecf_drivers/BrioECFDrivers.h"
#include "sim/DarumaSim.h"
#include "tests/ecf/EscECFTestSupport.h"
#include "tests/ecf_drivers/BematechTestSupport.h"
#include "tests/ecf_drivers/DataRegisTestSupport.h"
#include "tests/ecf_drivers/EpsonTestSupport.h"
#include "tests/ecf_drivers/FiscNETTestSupport.h"
#include "tests/ecf_drivers/MecafTestSupport.h"
#include "tests/ecf_drivers/NCRTestSupport.h"
#include "tests/ecf_drivers/SchalterTestSupport.h"
#include "tests/ecf_drivers/SwedaSTXTestSupport.h"
#include "tests/ecf_drivers/SwedaTestSupport.h"
#include "tests/ecf_drivers/UranoTestSupport.h"
#include "tests/ecf_drivers/YancoTestSupport.h"
#include "ecf_drivers/BrioECFICash.h"
#include "ecf_drivers/BrioECFQuattro.h"
#include "sim/ICashSim.h"
#include "sim/QuattroSim.h"
#include "tests/ecf_drivers/ComponenteSimulado.h"

namespace {

using ecf::TBrioECF;
using ecf::TBrioECFModelo;

// The component on a pseudo-terminal with the simulated Daruma printer (whose simulator takes a
// family in place of a configuration), not yet active.
template <class Sim>
struct NoSimulador {
    // Peer is built before Impressora, which takes it by reference, and the constructor body runs
    // last, when the slave path is already there for the component to use.
    explicit NoSimulador(TBrioECFModelo modelo) : Impressora(Peer) {
        Ecf.SetModelo(modelo);
        Ecf.SetPorta(Peer.SlavePath());
        // A short time-out with retry and message display off lets a failed exchange end the test
        // quickly, since nobody is there to answer a question.
        Ecf.SetTimeOut(1);
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
    }
    // The order of these members matters. They are constructed from top to bottom and destroyed
    // from bottom to top, so the component goes away first, while the simulator and its terminal
    // still exist.
    sim::TPtyPeer Peer;
    Sim Impressora;
    TBrioECF Ecf;
};

// Activates the component of a test support (built inactive) and checks it is on its model.
template <class C, class... A>
void Ativa(TBrioECFModelo modelo, A&&... args) {
    // The appended false is the constructor's activation flag. It has to follow the caller's
    // arguments, so a support class used here needs that flag right after its configuration.
    // Building the component inactive leaves Ativar below as the call that is tested.
    C c(std::forward<A>(args)..., false);
    c->Ativar();
    EXPECT_TRUE(c->Ativo());
    EXPECT_EQ(c->Modelo(), modelo);
    c->Desativar();
}

// Counterpart of Ativa for a simulator that NoSimulador can build from the terminal alone. The
// component is reached through the Ecf member instead of the arrow operator.
template <class Sim>
void AtivaNoSimulador(TBrioECFModelo modelo) {
    NoSimulador<Sim> c(modelo);
    c.Ecf.Ativar();
    EXPECT_TRUE(c.Ecf.Ativo());
    c.Ecf.Desativar();
}

// How each model is activated on its simulated printer.
const std::map<TBrioECFModelo, std::function<void()>>& Simuladores() {
    using namespace ecf;
    // Built on the first call and kept for the rest of the run. The entries are functions, so
    // filling the map opens no terminal and starts no simulator; that happens when one is invoked.
    // The model is written both as key and as argument, and the two must agree: the key selects
    // the entry, while Ativa compares its argument with the model the component reports.
    static const std::map<TBrioECFModelo, std::function<void()>> m = {
        {ecfBematech, [] { Ativa<bematechtest::Componente>(ecfBematech, sim::TBematechSim::TConfig{}); }},
        {ecfSweda, [] { Ativa<swedatest::Componente>(ecfSweda, sim::TSwedaSim::TConfig{}); }},
        {ecfDaruma, [] { AtivaNoSimulador<sim::TDarumaSim>(ecfDaruma); }},
        {ecfDataRegis, [] { Ativa<dataregistest::Componente>(ecfDataRegis, sim::TDataRegisSim::TConfig{}); }},
        {ecfUrano, [] { Ativa<uranotest::Componente>(ecfUrano, sim::TUranoSim::TConfig{}); }},
        {ecfICash,
         [] {
             using C = testsupport::ComponenteSimulado<sim::TICashSim, TBrioECFICash>;
             // The model appears twice because the first goes to Ativa for its comparison and the
             // second is forwarded to the constructor of ComponenteSimulado, which has no maker's
             // wrapper here to supply it.
             Ativa<C>(ecfICash, ecfICash, sim::TICashSim::TConfig{});
         }},
        {ecfQuattro,
         [] {
             using C = testsupport::ComponenteSimulado<sim::TQuattroSim, TBrioECFQuattro>;
             // As with ICash, one model is for the check and the other for the constructor.
             Ativa<C>(ecfQuattro, ecfQuattro, sim::TQuattroSim::TConfig{});
         }},
        {ecfFiscNET, [] { Ativa<fiscnettest::Componente>(ecfFiscNET, sim::TFiscNETSim::TConfig{}); }},
        {ecfEpson, [] { Ativa<epsontest::Componente>(ecfEpson, sim::TEpsonSim::TConfig{}); }},
        {ecfNCR, [] { Ativa<ncrteste::Componente>(ecfNCR, sim::TNCRSim::TConfig{}); }},
        {ecfSwedaSTX, [] { Ativa<swedastxtest::Componente>(ecfSwedaSTX, sim::TSwedaSTXSim::TConfig{}); }},
        {ecfEscECF, [] { Ativa<escecftest::Componente>(ecfEscECF, std::string("GENERICA")); }},
        {ecfSchalter, [] { Ativa<schaltertest::Componente>(ecfSchalter, sim::TSchalterSim::TConfig{}); }},
        {ecfMecaf, [] { Ativa<mecaftest::Componente>(ecfMecaf, sim::TMecafSim::TConfig{}); }},
        {ecfYanco, [] { Ativa<yancotest::Componente>(ecfYanco, sim::TYancoSim::TConfig{}); }},
    };
    // Returning a reference to the static map lets a caller compare find() and end() taken from
    // separate calls; with a copy they would belong to different maps.
    return m;
}

}  // namespace

// Takes one component through the listed models without activating it, so no port or simulator is
// involved, and compares the model and the display name after each switch.
TEST(DriversFabricantes, EveryModelSwitchesToItsDriver) {
    // Both tests register the drivers themselves, so either can run alone or in any order.
    ecf::RegistraDriverEscECF();
    ecf::RegistraDriversFabricantes();
    const struct {
        ecf::TBrioECFModelo modelo;
        // Compared in full with ModeloStr, punctuation included, as in "NCR 7167/7197".
        const char* nome;
    } casos[] = {
        {ecf::ecfBematech, "Bematech"}, {ecf::ecfDaruma, "Daruma"},       {ecf::ecfEpson, "Epson"},
        {ecf::ecfFiscNET, "FiscNET"},   {ecf::ecfNCR, "NCR 7167/7197"},   {ecf::ecfSweda, "Sweda"},
        {ecf::ecfSwedaSTX, "SwedaSTX"}, {ecf::ecfUrano, "Urano"},         {ecf::ecfEscECF, "EscECF"},
        {ecf::ecfDataRegis, "DataRegis"}, {ecf::ecfICash, "ICash"},       {ecf::ecfQuattro, "Quattro"},
        {ecf::ecfYanco, "Yanco"},       {ecf::ecfMecaf, "Mecaf"},         {ecf::ecfSchalter, "Schalter"},
    };
    // Shared by the whole loop on purpose: each SetModelo has to replace the driver left by the
    // previous round.
    ecf::TBrioECF componente;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fatal check, because SetModelo raises for a model that is not available, as the end of
        // the next test shows with the value 99.
        ASSERT_TRUE(ecf::TBrioECF::DriverDisponivel(c.modelo));
        componente.SetModelo(c.modelo);
        EXPECT_EQ(componente.Modelo(), c.modelo);
        EXPECT_EQ(componente.ModeloStr(), c.nome);
    }
}

// Every model of the enumeration with a driver registered switches and activates on its
// simulated printer; a value outside the enumeration is the only one refused.
TEST(DriversFabricantes, EveryRegisteredModelActivatesOnItsSimulator) {
    ecf::RegistraDriverEscECF();
    ecf::RegistraDriversFabricantes();
    // The loop counts through the numeric values, both ends included. A model added after
    // ecfEscECF would not be visited until this limit is moved.
    for (int m = ecf::ecfBematech; m <= ecf::ecfEscECF; ++m) {
        const auto modelo = static_cast<TBrioECFModelo>(m);
        SCOPED_TRACE(ecf::ModeloToStr(modelo));
        if (!TBrioECF::DriverDisponivel(modelo)) continue;  // a maker whose driver is not built yet
        const auto it = Simuladores().find(modelo);
        // A registered model without an entry in Simuladores() is still switched to, but not
        // activated, as there is no simulated printer to answer it.
        if (it == Simuladores().end()) {
            TBrioECF componente;
            componente.SetModelo(modelo);
            EXPECT_EQ(componente.Modelo(), modelo);
            continue;
        }
        // Failures inside the entry are reported with the model's name from SCOPED_TRACE.
        it->second();
    }
    TBrioECF componente;
    // Erro hands back the message of the expected exception, and a fragment is searched for so
    // that the rest of the text may vary.
    EXPECT_NE(testsupport::Erro<ecf::EBrioECFErro>([&] { componente.SetModelo(static_cast<TBrioECFModelo>(99)); })
                  .find("não disponível neste sistema"),
              std::string::npos);
}
