// The ESC/ECF driver's memory files through the maker's own driver and library, for the brands
// that have one; the device is given back afterwards and the ESC/ECF driver comes back.
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBematech.h"
#include "ecf_drivers/BrioECFEpson.h"
#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "tests/ecf/EscECFTestSupport.h"
#include "tests/support/BibliotecaSim.h"

namespace {

using escecftest::Componente;
using namespace ecf;
using testsupport::Erro;
using testsupport::TBibliotecaSim;

const char* const kMemoria =
    "15|01122026|1|1|CUPOM FISCAL COO 15\n"
    "16|01122026|1|2|REDUCAO Z CRZ 1\n";

struct ComFabricante : Componente {
    explicit ComFabricante(const std::string& marca) : Componente(marca, false) {
        RegistraDriverBematech();
        RegistraDriverEpson();
        Ecf.Device()->SetBaud(19200);
        Ativa();
    }
};

TEST(EscECFFabricante, BematechPelaBemafi32) {
    ComFabricante ecf("BEMATECH");
    TBibliotecaSim lib("Bemafi32.dll", "Bemafi32Sim", ecf.Pasta.Path());
    lib.Memoria(kMemoria);
    lib.Arquivos(1, true);
    rtl::WriteFileBytes(ecf.Pasta.File("BemaFi32.INI"), "[Sistema]\r\n");
    ecf.Driver().SetPathDLL(ecf.Pasta.Path());
    const std::string arq = ecf.Pasta.File("espelho.txt");
    ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos});
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ESPELHO MFD BEMATECH\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");
    ini::TIniFile ini(ecf.Pasta.File("BemaFi32.INI"));
    EXPECT_EQ(ini.ReadString("Sistema", "Porta", ""), ecf.Peer.SlavePath());
    EXPECT_EQ(ini.ReadString("Sistema", "ProtocoloUnico", ""), "1");
    EXPECT_NE(lib.Chamadas().find("EspelhoMFD(000015,000016,C,1,256,256)"), std::string::npos);
    // The ESC/ECF driver is back, on its own port and speed.
    EXPECT_TRUE(ecf->Ativo());
    EXPECT_EQ(ecf.Driver().Device()->Porta(), ecf.Peer.SlavePath());
    EXPECT_EQ(ecf.Driver().Device()->Baud(), 19200);
    EXPECT_EQ(ecf->Estado(), estLivre);

    // A failure of the library still brings the ESC/ECF driver back.
    lib.Arquivos(-6, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().ArquivoMF_Binario_DLL(ecf.Pasta.File("mf.bin")); }),
              "Erro ao executar xBematech_FI_ArquivoMF.\r\nCod.: -6 - Impressora Desligada ou Desconectada");
    EXPECT_TRUE(ecf->Ativo());
    EXPECT_EQ(ecf.Driver().Device()->Baud(), 19200);
}

TEST(EscECFFabricante, EpsonPelaInterfaceEpson) {
    ComFabricante ecf("EPSON");
    TBibliotecaSim lib("InterfaceEpson.dll", "InterfaceEpsonSim");
    lib.Memoria(kMemoria);
    lib.Arquivos(0, true);
    ecf.Driver().SetPathDLL(lib.Pasta());
    const std::string arq = ecf.Pasta.File("rz.txt");
    ecf->ArquivoMFD_DLL(1, 1, arq, {docTodos}, finRZ, tpcCRZ);
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ARQUIVO 3 EXPORTACAO 0\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");
    // The Epson library reaches the printer on its own port, at 115200.
    EXPECT_EQ(lib.Chamadas().rfind("Abrir(115200,0);EAD(0);Dados(0001,0001,1,0,3,0,", 0), 0u) << lib.Chamadas();
    EXPECT_TRUE(ecf->Ativo());
    EXPECT_EQ(ecf.Driver().Device()->Porta(), ecf.Peer.SlavePath());
    EXPECT_EQ(ecf.Driver().Device()->Baud(), 19200);
    EXPECT_EQ(ecf->Estado(), estLivre);
}

TEST(EscECFFabricante, OutraMarcaSemBiblioteca) {
    ComFabricante ecf("GENERICA");
    EXPECT_NE(Erro<EBrioECFCMDInvalido>([&] { ecf->EspelhoMFD_DLL(1, 2, ecf.Pasta.File("e.txt"), {docTodos}); })
                  .find("Procedure: EspelhoMFD_DLL"),
              std::string::npos);
    // The base's day-by-day loop reaches the same refusal through ArquivoMFD_DLL.
    ecf.Impressora.SetRegistrador("15|4", "EP0123456789|");
    EXPECT_NE(Erro<EBrioECFCMDInvalido>([&] {
                  ecf.Driver().PafMF_GerarCAT52(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 1),
                                                ecf.Pasta.Path(), "");
              }).find("Procedure: ArquivoMFD_DLL"),
              std::string::npos);
    EXPECT_TRUE(ecf->Ativo());
}

}  // namespace
