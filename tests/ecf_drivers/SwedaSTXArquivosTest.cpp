// The Sweda STX driver's memory files through CONVECF.DLL: SWC.INI written beside the program,
// the library's binaries under SWEDA/<serial number>/ there, copied to the requested file.
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECFErro.h"
#include "platform/device/BrioDevice.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "tests/ecf_drivers/SwedaSTXTestSupport.h"
#include "tests/support/BibliotecaSim.h"

namespace {

using namespace ecf;
using testsupport::Erro;
using testsupport::TBibliotecaSim;

// The program's folder pointed at a folder of the test's own while the driver is built.
struct PastaDoPrograma {
    // The old path is saved in the initializer list before the body replaces it. The path is
    // global to the process, so tests that follow depend on its being put back.
    PastaDoPrograma() : Antes(rtl::ApplicationPath()) { rtl::SetApplicationPath(Programa.Path()); }
    // A destructor body runs before the members are destroyed, so the global path is restored
    // while the temporary folder object still exists.
    ~PastaDoPrograma() { rtl::SetApplicationPath(Antes); }
    testsupport::TempDir Programa;
    std::string Antes;
};

// The order of the bases is essential: PastaDoPrograma is built first, so the driver already sees
// the test's folder as the program's, and it is destroyed last, after the driver.
struct ComCONVECF : PastaDoPrograma, swedastxtest::Componente {
    ComCONVECF() : Lib("CONVECF.DLL", "CONVECFSim", Pasta.Path()) {
        // Functions of the library are looked up by name, so the pointer type written here has to
        // match the real signature.
        Lib.Funcao<void (*)(const char*)>("Porta")(Peer.SlavePath().c_str());
        // The tests select from these three records: the range 15 to 230 and the dates 1 to 3
        // March 2016 take in all of them, and 15 to 15 only the first.
        Lib.Memoria("15|01032016|1|1|CUPOM FISCAL COO 15\n16|01032016|1|2|REDUCAO Z CRZ 1\n"
                    "20|03032016|2|1|CUPOM FISCAL COO 20\n");
        // The first value is the result the library will report, the second whether it writes its
        // files. Later tests use -3 for a failure, and false for a success that leaves no file.
        Lib.Arquivos(1, true);
        Lib.Funcao<void (*)(const char*, const char*)>("Serie")(Ecf.NumSerie().c_str(),
                                                                Driver().NumSerieMFD().c_str());
        Driver().SetPathDLL(Pasta.Path());
    }
    // The default "?" makes a missing key or file show up as a mismatch instead of an empty value.
    std::string Ini(const std::string& secao, const std::string& chave) {
        return ini::TIniFile(Programa.File("SWC.INI")).ReadString(secao, chave, "?");
    }
    TBibliotecaSim Lib;
};

TEST(SwedaSTXArquivos, EspelhoComOSWCINI) {
    ComCONVECF ecf;
    const std::string arq = ecf.Pasta.File("espelho.txt");
    ecf->EspelhoMFD_DLL(15, 230, arq, {docTodos});
    // Equal positions tie the first DownloadMFD in the log to these exact arguments, with 15 and
    // 230 padded to six digits, and to the closing of the port right after it.
    EXPECT_EQ(ecf.Lib.Chamadas().find("DownloadMFD(" + arq + ",2,000015,000230,0);FechaPortaSerial;"),
              ecf.Lib.Chamadas().find("DownloadMFD("));
    EXPECT_NE(ecf.Lib.Chamadas().find("AbreConnectC(0," + ecf.Programa.Path()), std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq), "MFD SWEDA\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\nCUPOM FISCAL COO 20\r\n");
    std::string digitos;  // of the port's name: /dev/pts/6 gives 6, as COM3 gives 3
    for (char c : ecf.Peer.SlavePath())
        if (c >= '0' && c <= '9') digitos += c;
    EXPECT_EQ(ecf.Ini("COMUNICAÇÃO", "PORTA"), std::to_string(std::stoi(digitos)));
    EXPECT_EQ(ecf.Ini("COMUNICAÇÃO", "VELOCIDADE"), std::to_string(ecf.Driver().Device()->Baud()));
    EXPECT_EQ(ecf.Ini("COMUNICAÇÃO", "LOG"), ecf.Programa.File("LogDLLSweda.txt"));
    EXPECT_EQ(ecf.Ini("SWEDA", "DIRETORIO"), ecf.Programa.Path());
    // The component must be active after the library has used the port. The same check is repeated
    // below for the call that fails.
    EXPECT_TRUE(ecf->ECF()->Ativo());

    ecf.Lib.Arquivos(-3, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 230, arq, {docTodos}); }),
              "Erro ao executar ECF_DownloadMFD.\r\nCod.: -3 - Não existe movimento");
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

TEST(SwedaSTXArquivos, ArquivosOficiais) {
    ComCONVECF ecf;
    const std::string arq = ecf.Pasta.File("ato.txt");
    // The kind of range sets the padding: 1 and 12 go as 0001 and 0012 for tpcCRZ, but as 0000001
    // and 0000012 for tpcCOO.
    ecf->ArquivoMFD_DLL(1, 12, arq, {docTodos}, finMFD, tpcCRZ);
    EXPECT_NE(ecf.Lib.Chamadas().find("ReproduzirMemoriaFiscalMFD(2,0001,0012," + arq + ",);"), std::string::npos);
    ecf->ArquivoMFD_DLL(1, 12, arq, {docTodos}, finMF, tpcCOO);
    // With finMF the memory is first downloaded to MF.BIN in the folder of the requested file, and
    // that path is then passed on as the source.
    const std::string mf = ecf.Pasta.File("MF.BIN");
    EXPECT_NE(ecf.Lib.Chamadas().find("DownloadMF(" + mf + ");ReproduzirMemoriaFiscalMFD(2,0000001,0000012," + arq +
                                      "," + mf + ");"),
              std::string::npos);
    // A range of dates goes as dd/mm/yy, with Brio.MF and TMP.MF as bare file names.
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2016, 3, 1), rtl::EncodeDate(2016, 3, 3), arq, {docTodos}, finTDM);
    EXPECT_NE(ecf.Lib.Chamadas().find("DownloadMF(Brio.MF);ReproduzirMemoriaFiscalMFD(3,01/03/16,03/03/16," + arq +
                                      ",TMP.MF);"),
              std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq).rfind("ATO SWEDA 3\r\nCUPOM FISCAL COO 15\r\n", 0), 0u);

    ecf.Driver().PafMF_GerarCAT52(rtl::EncodeDate(2016, 3, 1), rtl::EncodeDate(2016, 3, 3), ecf.Pasta.Path(), "");
    // The library is called once for each day, both ends included. 2 March gets its call although
    // the simulated memory has no record of that day.
    EXPECT_NE(ecf.Lib.Chamadas().find("GeraRegistrosCAT52MFD(Brio.MF,01/03/2016);GeraRegistrosCAT52MFD(Brio.MF,"
                                      "02/03/2016);GeraRegistrosCAT52MFD(Brio.MF,03/03/2016);"),
              std::string::npos);
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

TEST(SwedaSTXArquivos, BinariosDaPastaDaBiblioteca) {
    ComCONVECF ecf;
    const std::string serie = ecf->NumSerie();
    const std::string mf = ecf.Pasta.File("copia.mf");
    ecf.Driver().ArquivoMF_Binario_DLL(mf);
    // The library receives only the file name, without its folder. It writes under the serial
    // number's folder, and the driver copies the result to the path asked for, leaving the source
    // in place.
    EXPECT_NE(ecf.Lib.Chamadas().find("DownloadMF(copia.mf);"), std::string::npos);
    EXPECT_TRUE(rtl::FileExists(ecf.Programa.File("SWEDA/" + serie + "/" + serie + ".MF")));
    // The explicit length keeps the zero byte at the end: 22 characters of text plus one make 23.
    EXPECT_EQ(rtl::ReadFileBytes(mf), std::string("SWEDAMFREDUCAO Z CRZ 1\0", 23));
    EXPECT_NE(ecf.Log().find("  Arquivo Binario deve estar em: " + ecf.Programa.File("SWEDA/" + serie + "/")),
              std::string::npos);

    const std::string mfd = ecf.Pasta.File("copia.mfd");
    ecf.Driver().ArquivoMFD_Binario_DLL(tdmfdCOO, mfd, "15", "15");
    EXPECT_NE(ecf.Lib.Chamadas().find("DownloadMFD(copia.mfd,2,15,15,0);"), std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(mfd), std::string("SWEDAMFDCUPOM FISCAL COO 15\0", 28));

    // Nothing written by the library, nothing left from before: not produced.
    ecf.Lib.Arquivos(1, false);
    rtl::DeleteFile(mf);
    rtl::DeleteFile(ecf.Programa.File("SWEDA/" + serie + "/" + serie + ".MF"));
    // The library still reports success here, so only the check for the file itself can raise this
    // error.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().ArquivoMF_Binario_DLL(mf); }),
              "Erro na execução de ECF_DownloadMF.\r\nArquivo: \"" + mf + "\" não gerado");
}

TEST(SwedaSTXArquivos, SemBiblioteca) {
    swedastxtest::Componente ecf;
    ecf.Driver().SetPathDLL(ecf.Pasta.Path());
    // No library was put in this folder, so loading fails at the first function needed, and the
    // component has to stay active all the same.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(1, 2, ecf.Pasta.File("e.txt"), {docTodos}); }),
              "Erro ao carregar a função:ECF_AbreConnectC de: CONVECF.DLL");
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

}  // namespace
