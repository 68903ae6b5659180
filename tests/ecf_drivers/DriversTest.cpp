// Every maker's driver is reachable through the component's model switch
// once the program has registered them.
#include <gtest/gtest.h>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf_drivers/BrioECFDrivers.h"

namespace {

TEST(DriversFabricantes, EveryModelSwitchesToItsDriver) {
    ecf::RegistraDriverEscECF();
    ecf::RegistraDriversFabricantes();
    const struct {
        ecf::TBrioECFModelo modelo;
        const char* nome;
    } casos[] = {
        {ecf::ecfBematech, "Bematech"}, {ecf::ecfDaruma, "Daruma"}, {ecf::ecfEpson, "Epson"},
        {ecf::ecfFiscNET, "FiscNET"},   {ecf::ecfNCR, "NCR 7167/7197"},       {ecf::ecfSweda, "Sweda"},
        {ecf::ecfSwedaSTX, "SwedaSTX"}, {ecf::ecfUrano, "Urano"},     {ecf::ecfEscECF, "EscECF"},
        {ecf::ecfYanco, "Yanco"}, {ecf::ecfMecaf, "Mecaf"}, {ecf::ecfSchalter, "Schalter"},
    };
    ecf::TBrioECF componente;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(ecf::TBrioECF::DriverDisponivel(c.modelo));
        componente.SetModelo(c.modelo);
        EXPECT_EQ(componente.Modelo(), c.modelo);
        EXPECT_EQ(componente.ModeloStr(), c.nome);
    }
}

}  // namespace
