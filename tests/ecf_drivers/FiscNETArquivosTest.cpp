// The FiscNET driver's memory files through the makers' libraries, by the printer's maker:
// Elgin.dll (with ELGIN.ini), DLLG2_Gerador.dll, and Leitura.dll with ATO17.dll.
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECFErro.h"
#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "tests/ecf_drivers/FiscNETTestSupport.h"
#include "tests/support/BibliotecaSim.h"

namespace {

using namespace ecf;
using testsupport::Erro;
using testsupport::TBibliotecaSim;

// The tests select on the first field, a document number, or the second, a date as ddmmyyyy, and
// the last field is the text that ends up in the files. Numbers 15 to 230 take all three lines,
// while 2 December 2026 takes just the one numbered 20.
const char* const kMemoria =
    "15|01122026|1|1|CUPOM FISCAL COO 15\n16|01122026|1|2|REDUCAO Z CRZ 1\n20|02122026|2|1|CUPOM FISCAL COO 20\n";

// The maker's name decides which library the driver turns to, so each test starts from this
// configuration with another name.
sim::TFiscNETSim::TConfig Marca(const std::string& marca) {
    sim::TFiscNETSim::TConfig c;
    c.Marca = marca;
    c.Inteiros = {{"ContadorProprietarios", 2}};
    c.Textos = {{"NumeroSerieECF", " EL0123456789 "}};
    return c;
}

// Active without parity: a pseudo-terminal refuses even parity when the port is opened again,
// and these operations give the port to the library and take it back.
void Ativa(fiscnettest::Componente& c) {
    // Parity has to be set before Ativar, which opens the port with it. Clearing the record last
    // removes the activation's commands, so that the first one recorded belongs to the test.
    c->Device()->SetParity(device::TBrioSerialParity::pNone);
    c->Ativar();
    c.Impressora.LimpaRegistro();
}

// The application path is global to the process, so the old one is kept and put back for the tests
// that follow. The destructor body runs before the members go, so the path is restored before the
// temporary folder is destroyed.
struct PastaDoPrograma {
    PastaDoPrograma() : Antes(rtl::ApplicationPath()) { rtl::SetApplicationPath(Programa.Path()); }
    ~PastaDoPrograma() { rtl::SetApplicationPath(Antes); }
    testsupport::TempDir Programa;
    std::string Antes;
};

// The order of the bases matters: the program folder is in place before the component is built and
// outlives it. The component is created inactive so that Ativa can change the parity first.
struct Elgin : PastaDoPrograma, fiscnettest::Componente {
    Elgin() : fiscnettest::Componente(Marca("ELGIN"), false), Lib("Elgin.dll", "ElginSim") {
        Ativa(*this);
        Lib.Memoria(kMemoria);
        Lib.Arquivos(1, true);
        // The driver writes ELGIN.ini to the program folder, so the simulated library has to look
        // for it there too.
        Lib.Funcao<void (*)(const char*)>("PastaIni")(Programa.Path().c_str());
        Driver().SetPathDLL(Lib.Pasta());
    }
    TBibliotecaSim Lib;
};

TEST(FiscNETArquivos, ElginEspelhoComOELGINini) {
    Elgin ecf;
    const std::string arq = ecf.Pasta.File("espelho.txt");
    ecf->EspelhoMFD_DLL(15, 230, arq, {docTodos});
    // No ELGIN.ini at first: the library answers -5, the file is written, the port opens.
    EXPECT_EQ(ecf.Lib.Chamadas().find("Elgin_AbrePortaSerial();Elgin_AbrePortaSerial(" + ecf.Peer.SlavePath() + ");"),
              0u)
        << ecf.Lib.Chamadas();
    ini::TIniFile ini(ecf.Programa.File("ELGIN.ini"));
    EXPECT_EQ(ini.ReadString("Sistema", "Path", ""), ecf.Pasta.Path());
    EXPECT_EQ(ini.ReadString("Sistema", "PathRFD", ""), ecf.Pasta.Path());
    EXPECT_EQ(ini.ReadString("Sistema", "Gera_RFD_REDZ", ""), "1");
    // The mirror takes two steps: the library downloads the memory to this working file, then
    // formats it into the requested one. The working file must be gone at the end.
    const std::string download = ecf.Pasta.File(".mfd");
    // Type 2 selects by document number, padded to six digits, so 15 is passed as 000015. The date
    // form further down uses type 1 and ddmmyy, where 2 December 2026 is 021226.
    EXPECT_NE(ecf.Lib.Chamadas().find("Elgin_DownloadMFD(" + download + ",2,000015,000230,"), std::string::npos);
    EXPECT_NE(ecf.Lib.Chamadas().find("Elgin_FormatoDadosMFD(" + download + "," + arq + ",0,2,000015,000230,"),
              std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ESPELHO MFD ELGIN\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n"
                                       "CUPOM FISCAL COO 20\r\n");
    EXPECT_FALSE(rtl::FileExists(download));
    EXPECT_TRUE(ecf->ECF()->Ativo());

    ecf->EspelhoMFD_DLL(rtl::EncodeDate(2026, 12, 2), rtl::EncodeDate(2026, 12, 2), arq, {docTodos});
    // By dates the user number is left out as an empty text.
    EXPECT_NE(ecf.Lib.Chamadas().find("Elgin_DownloadMFD(" + download + ",1,021226,021226,);"), std::string::npos)
        << ecf.Lib.Chamadas();
    EXPECT_NE(ecf.Lib.Chamadas().find("Elgin_FormatoDadosMFD(" + download + "," + arq + ",0,1,021226,021226,);"),
              std::string::npos);
    // The second mirror replaces the file's content: the lines of documents 15 and 16 are gone.
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ESPELHO MFD ELGIN\r\nCUPOM FISCAL COO 20\r\n");

    // For this library 1 means success and 0 is an error, the reverse of DLLG2_Gerador.dll in the
    // test below.
    ecf.Lib.Arquivos(0, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos}); }),
              "Erro ao executar Elgin_DownloadMFD.\r\nCod.: 0");
    // The port is taken back even though the download failed, so the driver is active again.
    EXPECT_TRUE(ecf->ECF()->Ativo());
    // The printer refusing the driver's activation when it takes its port back: the library's
    // error still is the one raised; the driver stays off until activated again.
    ecf.Impressora.Recusa("LeTexto", 8000, "ErroCMDNaoReconhecido");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos}); }),
              "Erro ao executar Elgin_DownloadMFD.\r\nCod.: 0");
    EXPECT_FALSE(ecf->ECF()->Ativo());
    ecf->ECF()->Ativar();
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

TEST(FiscNETArquivos, ElginAtoCotepeEBinario) {
    Elgin ecf;
    const std::string arq = ecf.Pasta.File("ato.txt");
    // The memory is first read to Memoria.tdm, then converted. This conversion takes dates as
    // yyyymmdd with the letter D, and the result holds just the lines of 1 December.
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 1), arq, {docTodos}, finNFPTDM);
    const std::string memoria = ecf.Pasta.File("Memoria.tdm");
    EXPECT_NE(ecf.Lib.Chamadas().find("Elgin_GeraArquivoATO17Binario(" + memoria + "," + arq + ",20261201,20261201,D,"),
              std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ATO17 ELGIN TDM\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");
    // Unlike the mirror's download, this memory file is left in the folder.
    EXPECT_TRUE(rtl::FileExists(memoria));
    // By document number the letter is C and the last argument MFD, although the same finNFPTDM
    // gave a TDM heading by dates.
    ecf->ArquivoMFD_DLL(15, 20, arq, {docTodos}, finNFPTDM, tpcCOO);
    EXPECT_NE(ecf.Lib.Chamadas().find(",000015,000020,C,2,MFD);"), std::string::npos);

    const std::string mf = ecf.Pasta.File("mf.bin");
    ecf.Driver().ArquivoMF_Binario_DLL(mf);
    // The binary is read into BrioMF.MF beside the target, and its content then has to be found
    // under the name asked for.
    EXPECT_NE(ecf.Lib.Chamadas().find("Elgin_LeMemoriasBinario(" + ecf.Pasta.File("BrioMF.MF") + ","), std::string::npos);
    // rfind from position 0 tests for a prefix: the library's heading must be followed at once by
    // the first memory line.
    EXPECT_EQ(rtl::ReadFileBytes(mf).rfind("ELGINMEM\n15|", 0), 0u);
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

TEST(FiscNETArquivos, GeradorDataRegisETermoprinter) {
    fiscnettest::Componente ecf(Marca("Termoprinter"), false);
    Ativa(ecf);
    TBibliotecaSim lib("DLLG2_Gerador.dll", "DLLG2_GeradorSim");
    lib.Memoria(kMemoria);
    // Here 0 is the success code, and the failures tested below are negative.
    lib.Arquivos(0, true);
    ecf.Driver().SetPathDLL(lib.Pasta());
    const std::string arq = ecf.Pasta.File("ato.txt");
    const std::string porta = ecf.Peer.SlavePath(), sub = ecf->SubModeloECF();
    // This library takes dates with slashes and a four-digit year. The opening bracket in the
    // expected text matters, since the name ending in MF is also the start of the one ending in
    // MFD.
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 2), arq, {docTodos}, finMF);
    EXPECT_NE(lib.Chamadas().find("Gera_AtoCotepe1704_Periodo_MF(" + porta + "," + sub + "," + arq +
                                  ",01/12/2026,02/12/2026)"),
              std::string::npos);
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 2), arq, {docTodos}, finMFD);
    EXPECT_NE(lib.Chamadas().find("Gera_AtoCotepe1704_Periodo_MFD("), std::string::npos);
    // A range of document numbers goes to another function, Gera_PAF, with both ends padded to six
    // digits.
    ecf->ArquivoMFD_DLL(15, 16, arq, {docTodos}, finMFD, tpcCOO);
    EXPECT_NE(lib.Chamadas().find("Gera_PAF(" + porta + "," + sub + "," + arq + ",000015,000016)"), std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq), "Gera_PAF\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");

    lib.Arquivos(-12, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] {
                  ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 2), arq, {docTodos},
                                      finMF);
              }),
              "Erro ao executar Gera_AtoCotepe1704_Periodo_MFD.\r\nCod.: -12 - Sem Sinal de CTS.");
    // A code without a known text still gets the separator, so the message ends in a dash and a
    // blank.
    lib.Arquivos(-20, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().ArquivoMF_Binario_DLL(ecf.Pasta.File("mf.bin")); }),
              "Erro ao executar Gera_PAF.\r\nCod.: -20 - ");
    EXPECT_TRUE(ecf->ECF()->Ativo());
    // The binary memory has no range of its own to give, so Gera_PAF is asked for everything from
    // 000001 to 999999.
    EXPECT_NE(lib.Chamadas().find("Gera_PAF(" + porta + "," + sub + "," + ecf.Pasta.File("BrioMF.MF") +
                                  ",000001,999999)"),
              std::string::npos);

    // The mirror of these makers is read over the serial port: no library is touched.
    lib.Funcao<void (*)()>("LimpaChamadas")();
    ecf.Driver().SetPathDLL(ecf.Pasta.Path());
    sim::TFiscNETSim::TConfig cfg = Marca("DataRegis");
    cfg.Impressao = {"CUPOM FISCAL COO 1\r\n", "CUPOM FISCAL COO 2\r\n"};
    fiscnettest::Componente dataregis(cfg, false);
    Ativa(dataregis);
    // This folder holds no library, so an attempt to load one would not find it there. The empty
    // call list checked at the end shows the same from the library's side.
    dataregis.Driver().SetPathDLL(dataregis.Pasta.Path());
    dataregis->EspelhoMFD_DLL(1, 2, dataregis.Pasta.File("e.txt"), {docTodos});
    // Relies on Ativa having cleared the record. With nothing recorded, at() throws instead of
    // reading past the end.
    EXPECT_EQ(dataregis.Impressora.Comandos().at(0).Nome, "EmiteLeituraFitaDetalhe");
    rtl::TStringList linhas;
    linhas.LoadFromFile(dataregis.Pasta.File("e.txt"));
    ASSERT_EQ(linhas.Count(), 2);
    EXPECT_EQ(linhas[0], "CUPOM FISCAL COO 1");
    EXPECT_EQ(linhas[1], "CUPOM FISCAL COO 2");
    EXPECT_EQ(lib.Chamadas(), "");
    EXPECT_TRUE(dataregis->ECF()->Ativo());
}

TEST(FiscNETArquivos, LeituraEATO17) {
    fiscnettest::Componente ecf(Marca("OUTRA"), false);
    Ativa(ecf);
    TBibliotecaSim leitura("Leitura.dll", "LeituraSim");
    TBibliotecaSim ato17("ATO17.dll", "ATO17Sim");
    // Just the reading library is given the memory. ATO17 is handed the name of the file that
    // reading produced, so the order of the two calls matters.
    leitura.Memoria(kMemoria);
    ecf.Driver().SetPathDLL(leitura.Pasta());
    const std::string arq = ecf.Pasta.File("ato.txt");
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 2), rtl::EncodeDate(2026, 12, 2), arq, {docTodos}, finTDM);
    const std::string memoria = ecf.Pasta.File("Brio.TDM");
    const std::string serie = ecf->NumSerie();
    // The whole call list is compared, so a second read or an extra call would fail here.
    EXPECT_EQ(leitura.Chamadas(), "DLLReadLeMemorias(" + ecf.Peer.SlavePath() + "," + memoria + "," + serie + ",1);");
    // The letter for a date range is M here, where Elgin's function takes D. The dates are again
    // yyyymmdd.
    EXPECT_EQ(ato17.Chamadas(), "DLLATO17GeraArquivo(" + memoria + "," + arq + ",20261202,20261202,M,1,TDM);");
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ATO17 TDM\r\nCUPOM FISCAL COO 20\r\n");
    ecf->ArquivoMFD_DLL(1, 2, arq, {docTodos}, finMFD, tpcCRZ);
    // Reduction numbers are passed with the letter C, padded to six digits like document numbers.
    EXPECT_NE(ato17.Chamadas().find(",000001,000002,C,1,MFD);"), std::string::npos);

    // Makes the second step fail after the memory was read, so the error has to name the ATO17
    // function and the port still has to come back.
    ato17.Arquivos(-6, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->ArquivoMFD_DLL(1, 2, arq, {docTodos}, finMFD, tpcCRZ); }),
              "Erro ao executar DLLATO17GeraArquivo.\r\nCod.: -6 - Erro ao acessar o arquivo.");
    EXPECT_TRUE(ecf->ECF()->Ativo());

    // A separate component pointed at a folder without libraries: the error names the first
    // function needed and the file it was sought in.
    fiscnettest::Componente sem(Marca("OUTRA"), false);
    Ativa(sem);
    sem.Driver().SetPathDLL(sem.Pasta.Path());
    EXPECT_EQ(Erro<EBrioECFErro>([&] { sem.Driver().ArquivoMF_Binario_DLL(sem.Pasta.File("mf.bin")); }),
              "Erro ao carregar a função:DLLReadLeMemorias de: Leitura.dll");
}

}  // namespace
