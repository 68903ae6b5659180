// The Bematech driver's memory files through Bemafi32.dll: the stand-in (copied into the test's
// folder, with its settings file there) opens the port named in BemaFi32.INI and writes the files
// from its simulated memory.
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECFErro.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "tests/ecf_drivers/BematechTestSupport.h"
#include "tests/support/BibliotecaSim.h"
#include "tests/support/TempDir.h"

namespace {

using bematechtest::Componente;
using namespace ecf;
using testsupport::Erro;
using testsupport::TBibliotecaSim;

// A component whose driver loads the simulated library from the test's own folder. `Lib` is a
// member of the derived struct, so it is built after the base's folder exists and destroyed before
// that folder goes.
struct ComBiblioteca : Componente {
    ComBiblioteca() : Lib("Bemafi32.dll", "Bemafi32Sim", Pasta.Path()) {
        // Each record holds the COO, the date as ddmmyyyy, a counter, the kind (1 on the coupons,
        // 2 on the Z reductions) and the text that the generated files show. The dates leave a
        // gap, so a period can take some records and miss others: 1 to 2 December takes three and
        // leaves out the one of the 5th.
        Lib.Memoria(
            "15|01122026|1|1|CUPOM FISCAL COO 15\n"
            "16|01122026|1|2|REDUCAO Z CRZ 1\n"
            "20|02122026|2|1|CUPOM FISCAL COO 20\n"
            "30|05122026|3|2|REDUCAO Z CRZ 3\n");
        // The code the library's file functions return, and whether they really write the file.
        // The tests change the two separately, because the driver has to check both.
        Lib.Arquivos(1, true);
        Driver().SetPathDLL(Pasta.Path());
        // COM9 is not the simulated printer's port, so finding the printer's port here later
        // proves that the driver rewrote the key.
        rtl::WriteFileBytes(Pasta.File("BemaFi32.INI"), "[Sistema]\r\nPorta=COM9\r\n");
    }
    // Opens the file anew at each call, so it sees what the driver has just written. A missing key
    // reads as "?".
    std::string Ini(const std::string& chave) {
        return ini::TIniFile(Pasta.File("BemaFi32.INI")).ReadString("Sistema", chave, "?");
    }
    TBibliotecaSim Lib;
};

TEST(BematechArquivos, EspelhoComOArquivoDeConfiguracao) {
    ComBiblioteca ecf;
    const std::string arq = ecf.Pasta.File("saida/espelho.txt");
    rtl::ForceDirectories(ecf.Pasta.File("saida"));
    ecf->EspelhoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 2), arq, {docTodos});
    // The record of 5 December lies outside the period and is absent.
    EXPECT_EQ(rtl::ReadFileBytes(arq),
              "ESPELHO MFD BEMATECH\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\nCUPOM FISCAL COO 20\r\n");
    EXPECT_EQ(ecf.Ini("Porta"), ecf.Peer.SlavePath());
    EXPECT_EQ(ecf.Ini("ControlePorta"), "1");
    // The library gets the folder of the requested file, with its closing slash, as its working
    // path.
    EXPECT_EQ(ecf.Ini("Path"), ecf.Pasta.File("saida/"));
    EXPECT_EQ(ecf.Ini("ProtocoloUnico"), "0");
    // The whole conversation in order: the version check, the reload of the settings just written,
    // the port opened with those same values, the mirror, and the port closed. The settings must
    // be written before the reload for the library to see them.
    EXPECT_EQ(ecf.Lib.Chamadas(),
              "VersaoDll;ReloadINIFile;AbrePortaSerial(" + ecf.Peer.SlavePath() + ",1," + ecf.Pasta.File("saida/") +
                  ",0);EspelhoMFD(01/12/2026,02/12/2026,D,1,256,256);FechaPortaSerial;");
    EXPECT_NE(ecf.Log().find("   Ativar Brio: SIM"), std::string::npos);
    // The library opens the printer's own port, so the driver must be active again once the file
    // is done.
    EXPECT_TRUE(ecf->ECF()->Ativo());

    ecf.Lib.Funcao<void (*)()>("LimpaChamadas")();
    // The integer overload selects by COO instead of date: the numbers go with six digits and the
    // period type changes from D to C.
    ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos});
    EXPECT_NE(ecf.Lib.Chamadas().find("EspelhoMFD(000015,000016,C,1,"), std::string::npos);
    // A success code is not enough. The earlier calls left a file at this same path, so the error
    // also shows that an old file is not taken for a new one.
    ecf.Lib.Arquivos(1, false);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos}); }),
              "Erro na execução de Bematech_FI_EspelhoMFD.\r\nArquivo: \"" + arq + "\" não gerado");
    // Here the code decides although the file is written. A code without a known text, such as
    // -30, is reported by number alone; -2 below gets its description too.
    ecf.Lib.Arquivos(-30, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos}); }),
              "Erro ao executar Bematech_FI_EspelhoMFD.\r\nCod.: -30");
    ecf.Lib.Arquivos(-2, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 16, arq, {docTodos}); }),
              "Erro ao executar Bematech_FI_EspelhoMFD.\r\nCod.: -2 - Parâmetro Inválido !");
    // The three failures above leave the driver active as well.
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

// The program's folder for one test: its settings file is read where the driver is created.
struct PastaDoPrograma {
    // Must be created before the component, because the driver takes its keys from config.ini
    // while it is being built. An empty `config` writes no file at all.
    explicit PastaDoPrograma(const std::string& config) {
        if (!config.empty()) rtl::WriteFileBytes(Pasta.File("config.ini"), config);
        rtl::SetApplicationPath(Pasta.Path());
    }
    // The path is cleared here, in the destructor's body, so it no longer points to the folder
    // when the member `Pasta` is destroyed.
    ~PastaDoPrograma() { rtl::SetApplicationPath(""); }
    testsupport::TempDir Pasta;
};

// The library signs with the key pair of the system's settings; without them, the zero keys.
TEST(BematechArquivos, ChavesDaBibliotecaNasConfiguracoes) {
    // Each key has 256 characters. The second has two different halves, so a key cut short or
    // joined in the wrong order would not match.
    const std::string chave1(256, 'A'), chave2 = std::string(128, '1') + std::string(128, 'F');
    const std::string zeros(256, '0');
    const std::string recusa = "Erro ao executar Bematech_FI_EspelhoMFD.\r\nCod.: -2 - Parâmetro Inválido !";
    // Makes the mirror of COO 15 to 16 and returns the file's content. A refusal by the library
    // leaves as the driver's exception, which the caller may expect.
    auto espelho = [](ComBiblioteca& ecf) {
        ecf->EspelhoMFD_DLL(15, 16, ecf.Pasta.File("espelho.txt"), {docTodos});
        return rtl::ReadFileBytes(ecf.Pasta.File("espelho.txt"));
    };
    {
        PastaDoPrograma programa("[BEMATECH]\r\nCHAVE1=" + chave1 + "\r\nCHAVE2=" + chave2 + "\r\n");
        ComBiblioteca ecf;
        // Tells the simulated library which pair to accept. The mirror succeeds only if the driver
        // hands over the pair it read from the settings.
        ecf.Lib.Funcao<void (*)(const char*, const char*)>("Chaves")(chave1.c_str(), chave2.c_str());
        // `rfind` with position 0 tests the beginning of the text, so what follows does not
        // matter.
        EXPECT_EQ(espelho(ecf).rfind("ESPELHO MFD BEMATECH\r\nCUPOM FISCAL COO 15\r\n", 0), 0u);
        // The rules files are signed with the same pair, so this path must pass the keys on too.
        ecf->ArquivoMFD_DLL(1, 3, ecf.Pasta.File("rz.txt"), {docTodos}, finRZ, tpcCRZ);
        EXPECT_TRUE(rtl::FileExists(ecf.Pasta.File("rz.txt")));
        // The library now expects another pair while the driver keeps the one from its settings,
        // so the same mirror is refused with code -2.
        ecf.Lib.Funcao<void (*)(const char*, const char*)>("Chaves")(zeros.c_str(), zeros.c_str());
        EXPECT_EQ(Erro<EBrioECFErro>([&] { espelho(ecf); }), recusa);
        ecf.Lib.Funcao<void (*)(const char*, const char*)>("Chaves")("", "");
    }
    {
        PastaDoPrograma programa("");
        ComBiblioteca ecf;
        ecf.Lib.Funcao<void (*)(const char*, const char*)>("Chaves")(zeros.c_str(), zeros.c_str());
        EXPECT_EQ(espelho(ecf).rfind("ESPELHO MFD BEMATECH\r\n", 0), 0u);
        ecf.Lib.Funcao<void (*)(const char*, const char*)>("Chaves")("", "");
    }
}

// The mirror's and the rules files' dates always go with "/"; the CAT 52 download takes the
// process's separator.
TEST(BematechArquivos, DatasComBarraQualquerQueSejaOSeparador) {
    ComBiblioteca ecf;
    // The separator belongs to the whole process, so it is put back in a destructor, which runs
    // even when the test leaves early. Being declared after `ecf`, it changes the separator once
    // the component is built.
    struct Separador {
        Separador() { rtl::FormatSettings().DateSeparator = '-'; }
        ~Separador() { rtl::FormatSettings().DateSeparator = '/'; }
    } separador;
    const std::string arq = ecf.Pasta.File("espelho.txt");
    ecf->EspelhoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 2), arq, {docTodos});
    // The driver has to write the slash itself here; formatting with the process's settings would
    // give 01-12-2026.
    EXPECT_NE(ecf.Lib.Chamadas().find("EspelhoMFD(01/12/2026,02/12/2026,D,"), std::string::npos)
        << ecf.Lib.Chamadas();
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 5), arq, {docTodos}, finMFD);
    EXPECT_NE(ecf.Lib.Chamadas().find("ArquivoMFDPath(nil,01/12/2026,05/12/2026,D,"), std::string::npos);
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 1), arq, {docTodos}, finSPED);
    EXPECT_NE(ecf.Lib.Chamadas().find("GeraRegistrosSpedCompleto(nil,01/12/2026,01/12/2026,"), std::string::npos);
}

TEST(BematechArquivos, SemArquivoDeConfiguracaoEscreveETentaDeNovo) {
    ComBiblioteca ecf;
    // The constructor wrote this file, so it has to go before the driver first uses the library.
    rtl::DeleteFile(ecf.Pasta.File("BemaFi32.INI"));
    const std::string arq = ecf.Pasta.File("mf.bin");
    ecf.Driver().ArquivoMF_Binario_DLL(arq);
    // The first opening fails for lack of the settings file. The driver then writes the file and
    // opens again, this time with the printer's port.
    EXPECT_NE(ecf.Lib.Chamadas().find("AbrePortaSerial(sem ini);AbrePortaSerial(" + ecf.Peer.SlavePath()),
              std::string::npos);
    EXPECT_NE(ecf.Log().find("      Erro = -4"), std::string::npos);
    // The text contains NUL bytes, so its length is given: 6 for the mark, then twice 15
    // characters and a NUL, 38 in all. Just the Z reductions are in it, not the coupons.
    EXPECT_EQ(rtl::ReadFileBytes(arq), std::string("BEMAMFREDUCAO Z CRZ 1\0REDUCAO Z CRZ 3\0", 38));
}

TEST(BematechArquivos, ArquivosDasRegras) {
    ComBiblioteca ecf;
    const std::string arq = ecf.Pasta.File("arq.txt");
    const struct {
        TBrioECFFinalizaArqMFD fin;
        int tipo;
    } casos[] = {{finMF, 0}, {finMFD, 1}, {finTDM, 2}, {finRZ, 3}, {finRFD, 4}};
    // Each purpose maps to a number from 0 to 4, and the same number must reach the library as the
    // parameter before the last.
    for (const auto& c : casos) {
        EXPECT_EQ(TBrioECFBematech::CodigoArquivoDLL(c.fin), c.tipo);
        ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 2), rtl::EncodeDate(2026, 12, 5), arq, {docTodos}, c.fin);
        EXPECT_NE(ecf.Lib.Chamadas().find("ArquivoMFDPath(nil,02/12/2026,05/12/2026,D,1," + std::to_string(c.tipo) +
                                          ",1)"),
                  std::string::npos);
    }
    // Each round writes to the same path, so what remains is the last one's file, type 4, without
    // the two records of 1 December.
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ARQUIVO MFD TIPO 4\r\nCUPOM FISCAL COO 20\r\nREDUCAO Z CRZ 3\r\n");
    // A period by CRZ goes with four digits and the letter Z, one by COO with six digits and the
    // letter C. The purpose's number does not depend on the kind of period.
    ecf->ArquivoMFD_DLL(1, 3, arq, {docTodos}, finRZ, tpcCRZ);
    EXPECT_NE(ecf.Lib.Chamadas().find("ArquivoMFDPath(nil,0001,0003,Z,1,3,1)"), std::string::npos);
    ecf->ArquivoMFD_DLL(15, 20, arq, {docTodos}, finMFD, tpcCOO);
    EXPECT_NE(ecf.Lib.Chamadas().find("ArquivoMFDPath(nil,000015,000020,C,1,1,1)"), std::string::npos);

    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 31), arq, {docTodos}, finSintegra);
    // The library takes a month and a year here, not two dates, so the period has to lie within
    // one month.
    EXPECT_NE(ecf.Lib.Chamadas().find("RelatorioSintegraMFD(63,12,2026,RAZAOSOCIAL)"), std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq).rfind("SINTEGRA 12/2026\r\nCUPOM FISCAL COO 15\r\n", 0), 0u);
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 1), arq, {docTodos}, finSPED);
    EXPECT_NE(ecf.Lib.Chamadas().find("GeraRegistrosSpedCompleto(nil,01/12/2026,01/12/2026,T,5102)"),
              std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq), "SPED\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");

    // Two months: refused before any call of the library; the driver still active.
    ecf.Lib.Funcao<void (*)()>("LimpaChamadas")();
    // These are just 12 days, but they touch two calendar months: the rule looks at the month, not
    // at the number of days.
    EXPECT_EQ(Erro<EBrioECFErro>([&] {
                  ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 1, 25), rtl::EncodeDate(2026, 2, 5), arq, {docTodos},
                                      finSintegra);
              }),
              "Permitido somente o período de um mês.");
    EXPECT_EQ(ecf.Lib.Chamadas(), "");
    EXPECT_TRUE(ecf->ECF()->Ativo());
    // The NFP purposes: the library opened and closed, nothing written.
    ecf.Lib.Funcao<void (*)()>("LimpaChamadas")();
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 1), arq, {docTodos}, finNFP);
    // "VersaoDll;" has 10 characters and "ReloadINIFile;" 14, so offset 24 means that nothing else
    // came before the opening.
    EXPECT_EQ(ecf.Lib.Chamadas().find("AbrePortaSerial("), 24u) << ecf.Lib.Chamadas();
    // The parenthesis belongs to the opening call, so the closing follows it with no file function
    // in between.
    EXPECT_NE(ecf.Lib.Chamadas().find(");FechaPortaSerial;"), std::string::npos);
    // The SPED file stood at this path before, so an old result does not survive a request that
    // writes nothing.
    EXPECT_FALSE(rtl::FileExists(arq));
}

TEST(BematechArquivos, DownloadECAT52) {
    ComBiblioteca ecf;
    const std::string mfd = ecf.Pasta.File("mfd.bin");
    // The range is given as text and reaches the library as it stands, without leading zeros. The
    // first parameter is 2 for COO and, further down, 1 for dates.
    ecf.Driver().ArquivoMFD_Binario_DLL(tdmfdCOO, mfd, "15", "20");
    EXPECT_NE(ecf.Lib.Chamadas().find("DownloadMFD(2,15,20,1)"), std::string::npos);
    // 7 bytes of mark, then 20, 16 and 20 with the NUL behind each record, make 63.
    EXPECT_EQ(rtl::ReadFileBytes(mfd), std::string("BEMAMFDCUPOM FISCAL COO 15\0REDUCAO Z CRZ 1\0CUPOM FISCAL COO 20\0", 63));

    const std::string pasta = ecf.Pasta.File("cat52");
    rtl::ForceDirectories(pasta);
    ecf.Driver().PafMF_GerarCAT52(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 2), pasta, "");
    // One download covers the whole period, then the library is called once for each day, which
    // gives one file a day named after its date.
    EXPECT_NE(ecf.Lib.Chamadas().find("DownloadMFD(1,01/12/2026,02/12/2026,1);CAT52(01/12/2026);CAT52(02/12/2026);"),
              std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(pasta + "/CAT52_20261201.txt"),
              "CAT52 20261201\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");
    EXPECT_TRUE(rtl::FileExists(pasta + "/CAT52_20261202.txt"));
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

TEST(BematechArquivos, BibliotecaAusenteOuAntiga) {
    // A component without the simulated library: the folder it searches has none. The version
    // function is the first one loaded, so the error names that one.
    Componente semLib;
    semLib.Driver().SetPathDLL(semLib.Pasta.Path());
    EXPECT_EQ(Erro<EBrioECFErro>([&] { semLib.Driver().ArquivoMF_Binario_DLL(semLib.Pasta.File("mf.bin")); }),
              "Erro ao carregar a função:Bematech_FI_VersaoDll de: Bemafi32.dll");
    EXPECT_TRUE(semLib->ECF()->Ativo());

    ComBiblioteca ecf;
    ecf.Lib.Funcao<void (*)(const char*)>("Versao")("6,1,1,5");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().ArquivoMF_Binario_DLL(ecf.Pasta.File("mf.bin")); }),
              "A versão de Bemafi32.dll é: 6.1.1.5\r\nVocê deve atualizar para no mímimo: 6.1.1.6");
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

}  // namespace
