// The Sweda driver's memory files through CONVECF.DLL (and its Swmfd.dll), both stand-ins copied
// into the test's folder; the library opens the simulated printer's port for each call.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "tests/ecf_drivers/SwedaTestSupport.h"
#include "tests/support/BibliotecaSim.h"

namespace {

using namespace ecf;
using swedatest::Componente;
using testsupport::Erro;
using testsupport::TBibliotecaSim;

// Runs the Sweda driver's memory exports against a simulated CONVECF.DLL and checks the library
// calls, the files written and the errors raised. The fixture puts the library and its auxiliary
// Swmfd.dll into the test's folder, gives the library the simulated printer's port and loads three
// documents for the exports to select from. Each export opens the port through the library,
// downloads and closes it again. Afterwards the component must be as active as it was before, also
// when the export failed.
struct ComCONVECF : Componente {
    // The base class is built before Lib, so the folder and the port that the constructor uses
    // already exist.
    ComCONVECF() : Lib("CONVECF.DLL", "CONVECFSim", Pasta.Path()) {
        rtl::CopyFile(TBibliotecaSim::Origem() + "Swmfd.dll", Pasta.File("Swmfd.dll"));
        Lib.Funcao<void (*)(const char*)>("Porta")(Peer.SlavePath().c_str());
        // The exports select by the leading fields: document number, date as ddmmyyyy and
        // reduction counter. Counter 1 takes documents 15 and 16, and the date 31/03/2016 takes 20
        // alone.
        Lib.Memoria("15|01032016|1|1|CUPOM FISCAL COO 15\n16|01032016|1|2|REDUCAO Z CRZ 1\n"
                    "20|31032016|2|1|CUPOM FISCAL COO 20\n");
        // The first argument is the code the library's calls return, the second whether they write
        // the file; the failure cases below change one at a time.
        Lib.Arquivos(1, true);
        Driver().SetPathDLL(Pasta.Path());
    }
    TBibliotecaSim Lib;
};

TEST(SwedaArquivos, EspelhoEArquivoOficial) {
    ComCONVECF ecf;
    // An SWC.INI left from an earlier run must be gone when the export returns.
    rtl::WriteFileBytes(ecf.Pasta.File("SWC.INI"), "[velho]\r\n");
    const std::string arq = ecf.Pasta.File("espelho.txt");
    ecf->EspelhoMFD_DLL(rtl::EncodeDate(2016, 3, 1), rtl::EncodeDate(2016, 3, 31), arq, {docTodos});
    EXPECT_FALSE(rtl::FileExists(ecf.Pasta.File("SWC.INI")));
    EXPECT_EQ(ecf.Lib.Chamadas(),
              "AbrePortaSerial;DownloadMFD(" + arq + ",1,01/03/16,31/03/16,0);FechaPortaSerial;");
    EXPECT_EQ(rtl::ReadFileBytes(arq),
              "MFD SWEDA\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\nCUPOM FISCAL COO 20\r\n");
    EXPECT_TRUE(ecf->ECF()->Ativo());
    // A number range goes out as type 2 with six digits, 15 becoming 000015, where the date range
    // above was type 1 with dd/mm/yy.
    ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos});
    EXPECT_NE(ecf.Lib.Chamadas().find("DownloadMFD(" + arq + ",2,000015,000016,0);"), std::string::npos);

    const std::string ato = ecf.Pasta.File("ato.txt");
    // This export takes two steps: the memory image is downloaded to MF.BIN, then the text file is
    // made from that image, so the order of the calls matters. Reduction counters are sent with
    // four digits, document numbers below with seven.
    ecf->ArquivoMFD_DLL(1, 1, ato, {docTodos}, finMFD, tpcCRZ);
    const std::string mf = ecf.Pasta.File("MF.BIN");
    EXPECT_NE(ecf.Lib.Chamadas().find("DownloadMF(" + mf + ");ReproduzirMemoriaFiscalMFD(2,0001,0001," + ato + "," +
                                      mf + ");"),
              std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(ato), "ATO SWEDA 2\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");
    ecf->ArquivoMFD_DLL(15, 20, ato, {docTodos}, finMFD, tpcCOO);
    EXPECT_NE(ecf.Lib.Chamadas().find("ReproduzirMemoriaFiscalMFD(2,0000015,0000020,"), std::string::npos);
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2016, 3, 31), rtl::EncodeDate(2016, 3, 31), ato, {docTodos}, finMFD);
    EXPECT_EQ(rtl::ReadFileBytes(ato), "ATO SWEDA 2\r\nCUPOM FISCAL COO 20\r\n");

    // A return code of 0 is a failure, and the message carries the code.
    ecf.Lib.Arquivos(0, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->ArquivoMFD_DLL(1, 1, ato, {docTodos}, finMFD, tpcCRZ); }),
              "Erro ao executar xECFDownloadMF\r\nCod.: 0");
    // Here the code reports success but no file appears, so the driver has to look for the file as
    // well. The one from the earlier export is deleted first, or it could pass for the new one.
    ecf.Lib.Arquivos(1, false);
    rtl::DeleteFile(arq);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos}); }),
              "Erro na execução de ECF_DownloadMFD.\r\nArquivo: \"" + arq + "\" não gerado");
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

TEST(SwedaArquivos, ImagemBinariaPeloNome) {
    ComCONVECF ecf;
    // The library writes a bare name into its working folder, the current one.
    const std::string nome = "sweda_mf_" + std::to_string(::getpid()) + ".bin";
    const std::string arq = std::filesystem::current_path().string() + "/" + nome;
    ecf.Driver().ArquivoMF_Binario_DLL(arq);
    EXPECT_NE(ecf.Lib.Chamadas().find("DownloadMF(" + nome + ");"), std::string::npos);
    // The explicit length keeps the closing NUL in the comparison: 7 characters of header, 15 of
    // text and the NUL make 23.
    EXPECT_EQ(rtl::ReadFileBytes(arq), std::string("SWEDAMFREDUCAO Z CRZ 1\0", 23));
    rtl::DeleteFile(arq);
    EXPECT_NE(ecf.Log().find("   xECF_DownloadMF"), std::string::npos);

    // Inactive before, inactive after.
    ecf->Desativar();
    ecf->EspelhoMFD_DLL(15, 16, ecf.Pasta.File("e.txt"), {docTodos});
    EXPECT_FALSE(ecf->ECF()->Ativo());
}

TEST(SwedaArquivos, SemAuxiliarOuSemPorta) {
    ComCONVECF ecf;
    rtl::DeleteFile(ecf.Pasta.File("Swmfd.dll"));
    // With the call log emptied, the empty list below proves that the missing auxiliary file is
    // noticed before the library is asked to open the port.
    ecf.Lib.Funcao<void (*)()>("LimpaChamadas")();
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 16, ecf.Pasta.File("e.txt"), {docTodos}); }),
              "Não foi encontrada a dll auxiliar Swmfd.dll.");
    EXPECT_EQ(ecf.Lib.Chamadas(), "");
    EXPECT_TRUE(ecf->ECF()->Ativo());

    // Dropped in under another case, as it may come from the maker: found all the same.
    rtl::CopyFile(TBibliotecaSim::Origem() + "Swmfd.dll", ecf.Pasta.File("SWMFD.DLL"));
    ecf->EspelhoMFD_DLL(15, 16, ecf.Pasta.File("e.txt"), {docTodos});
    EXPECT_TRUE(rtl::FileExists(ecf.Pasta.File("e.txt")));
    rtl::DeleteFile(ecf.Pasta.File("SWMFD.DLL"));

    rtl::CopyFile(TBibliotecaSim::Origem() + "Swmfd.dll", ecf.Pasta.File("Swmfd.dll"));
    ecf.Lib.Funcao<void (*)(const char*)>("Porta")("/nao/existe");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 16, ecf.Pasta.File("e.txt"), {docTodos}); }),
              "Erro: 0 ao abrir a Porta com:\r\nECF_AbrePortaSerial");
    EXPECT_TRUE(ecf->ECF()->Ativo());

    // This folder has the auxiliary file but no CONVECF.DLL. Swmfd.dll must be there, since its
    // absence would raise the other error first; the load then fails at the first function needed.
    Componente semLib;
    semLib.Driver().SetPathDLL(semLib.Pasta.Path());
    rtl::CopyFile(TBibliotecaSim::Origem() + "Swmfd.dll", semLib.Pasta.File("Swmfd.dll"));
    EXPECT_EQ(Erro<EBrioECFErro>([&] { semLib->EspelhoMFD_DLL(1, 2, semLib.Pasta.File("e.txt"), {docTodos}); }),
              "Erro ao carregar a função:ECF_AbrePortaSerial de: CONVECF.DLL");
}

}  // namespace
