// The ESC/ECF driver's memory files through the maker's own driver and library, for the brands
// that have one; the device is given back afterwards and the ESC/ECF driver comes back.
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBematech.h"
#include "ecf_drivers/BrioECFDaruma.h"
#include "ecf_drivers/BrioECFDarumaProtocolo.h"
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
        RegistraDriverDaruma();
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

TEST(EscECFFabricante, DarumaPelaDarumaFrameWork) {
    ComFabricante ecf("DARUMA");
    TBibliotecaSim lib("DarumaFrameWork.dll", "DarumaFrameWorkSim");
    lib.Memoria(kMemoria);
    lib.Arquivos(1, true);
    ecf.Driver().SetPathDLL(lib.Pasta());
    const std::string arq = ecf.Pasta.File("espelho.txt");
    ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos});
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ESPELHO MFD DARUMA\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");
    auto valor = [&](const char* chave) { return std::string(lib.Funcao<const char* (*)(const char*)>("Valor")(chave)); };
    // The library reaches the printer on the ESC/ECF driver's port, at the Daruma's 115200.
    EXPECT_EQ(valor("ECF\\PortaSerial"), ecf.Peer.SlavePath());
    EXPECT_EQ(valor("ECF\\Velocidade"), "115200");
    EXPECT_TRUE(ecf->Ativo());
    EXPECT_EQ(ecf.Driver().Device()->Baud(), 19200);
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

// The brand's tag routines, with the block's bytes escaped for the ESC/ECF frame.
TEST(EscECFFabricante, TagsDaMarca) {
    ComFabricante bema("BEMATECH");
    TBrioECFEscECF& b = bema.Driver();
    EXPECT_EQ(b.TraduzirTag("<n>"), "\x1b" "E");
    EXPECT_EQ(b.TraduzirTag("</n>"), "\x1b" "F");
    EXPECT_EQ(b.TraduzirTag("<c>"), "\x1b\x0f");
    const std::string ean = TraduzirTagBlocoBematech("<ean13>", "123456", &b);
    ASSERT_NE(ean.find('\0'), std::string::npos);  // the margin bytes
    std::string escapado;
    for (char c : ean) escapado += c == '\0' ? std::string("\x1b", 1) + '\0' : std::string(1, c);
    EXPECT_EQ(b.TraduzirTagBloco("<ean13>", "123456"), escapado);

    ComFabricante epson("EPSON");
    EXPECT_EQ(epson.Driver().TraduzirTag("<n>"), std::string("\x1b\x01", 2));
    const std::string qr = epson.Driver().TraduzirTagBloco("<code128>", "AB\r\nC");
    EXPECT_NE(qr.find(std::string("\x1b\r\x1b\nC\x1b\0", 7)), std::string::npos);

    ComFabricante daruma("DARUMA");
    EXPECT_EQ(daruma.Driver().TraduzirTag("<n>"), daruma::TraduzirTagDaruma("<n>"));
    EXPECT_EQ(daruma.Driver().TraduzirTagBloco("<ean13>", "123456"),
              daruma::TraduzirTagBlocoDaruma("<ean13>", "123456", daruma->ConfigBarras(), true));

    // Another brand: the base class's rendering, which has no codes of its own.
    ComFabricante outra("GENERICA");
    EXPECT_EQ(outra.Driver().TraduzirTag("<n>"), "");
    EXPECT_EQ(outra.Driver().TraduzirTagBloco("<ean13>", "1\n2"), std::string("1\x1b\n2"));
}

// Bold in a report line reaches the printer as the Bematech bytes.
TEST(EscECFFabricante, NegritoNoRelatorio) {
    ComFabricante ecf("BEMATECH");
    ecf->LinhaRelatorioGerencial("<n>TOTAL</n> 10", 0);
    std::string texto;
    for (const auto& k : ecf.Impressora.Comandos())
        if (k.CMD == 9) texto += k.BRC;
    EXPECT_NE(texto.find("\x1b" "ETOTAL\x1b" "F 10"), std::string::npos) << sim::Printable(texto);
}

}  // namespace
