// The Daruma driver's memory files through DarumaFrameWork.dll: the stand-in takes its settings
// through its registry, opens the port named there and writes the files from its memory.
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECF.h"
#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFDaruma.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "sim/DarumaSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/BibliotecaSim.h"
#include "tests/support/Excecoes.h"
#include "tests/support/TempDir.h"

namespace {

using namespace ecf;
using testsupport::Erro;
using testsupport::TBibliotecaSim;

struct Daruma {
    Daruma() : Sim(Peer, sim::TDarumaSim::famMFD), Lib("DarumaFrameWork.dll", "DarumaFrameWorkSim") {
        RegistraDriverDaruma();
        Ecf.SetModelo(ecfDaruma);
        Ecf.SetPorta(Peer.SlavePath());
        Ecf.SetArqLOG(Pasta.File("briolog.txt"));
        Ecf.SetReTentar(false);
        Ecf.SetExibeMensagem(false);
        Ecf.SetBloqueiaMouseTeclado(false);
        Ecf.SetIntervaloAposComando(0);
        Ecf.SetTimeOut(2);
        Ecf.Ativar();
        // The folder is set on the driver object, which exists only once the model has been
        // chosen, and it has to be set before the first call that needs the library.
        D().SetPathDLL(Lib.Pasta());
        // The first field is the document number, the second the date and the third the reduction
        // counter that ranges by CRZ select: range 1 to 1 picks documents 15 and 16 but not 20.
        Lib.Memoria("15|01122026|1|1|CUPOM FISCAL COO 15\n16|01122026|1|2|REDUCAO Z CRZ 1\n"
                    "20|02122026|2|1|CUPOM FISCAL COO 20\n");
        // The first argument is the code the library's functions return, the second whether they
        // write their file. The tests change them to provoke each failure.
        Lib.Arquivos(1, true);
    }
    TBrioECFDaruma& D() { return dynamic_cast<TBrioECFDaruma&>(*Ecf.ECF()); }
    TBrioECF* operator->() { return &Ecf; }
    std::string Valor(const std::string& chave) {
        return Lib.Funcao<const char* (*)(const char*)>("Valor")(chave.c_str());
    }
    std::string Log() const { return rtl::ReadFileBytes(Pasta.File("briolog.txt")); }

    // Members are destroyed in reverse order, so the component goes first, while the library, the
    // simulator, the port and the folder of its log still exist. Sim also needs Peer constructed
    // before it.
    testsupport::TempDir Pasta;
    sim::TPtyPeer Peer;
    sim::TDarumaSim Sim;
    TBibliotecaSim Lib;
    TBrioECF Ecf;
};

TEST(DarumaArquivos, EspelhoComAConfiguracaoDaBiblioteca) {
    Daruma ecf;
    const std::string arq = ecf.Pasta.File("espelho.txt");
    ecf->EspelhoMFD_DLL(15, 20, arq, {docTodos});
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ESPELHO MFD DARUMA\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n"
                                       "CUPOM FISCAL COO 20\r\n");
    EXPECT_FALSE(rtl::FileExists(ecf.Pasta.File("Espelho_MFD.txt")));  // the library's file is removed
    EXPECT_EQ(ecf.Valor("ECF\\PortaSerial"), ecf.Peer.SlavePath());
    // The library chooses the file name itself, so the driver gives it only the target's folder
    // and then copies Espelho_MFD.txt to the requested name.
    EXPECT_EQ(ecf.Valor("START\\LocalArquivos"), ecf.Pasta.Path());
    EXPECT_EQ(ecf.Valor("START\\Produto"), "ECF");
    EXPECT_NE(ecf.Lib.Chamadas().find("eDefinirModoRegistro(2);"), std::string::npos);
    // Document numbers go as type 2 with six digits, 15 as 000015; the overload with dates goes as
    // type 1 with ddmmyy.
    EXPECT_NE(ecf.Lib.Chamadas().find("rGerarEspelhoMFD(2,000015,000020);"), std::string::npos);
    // The library opens the same serial port as the driver, so each call has to leave the driver
    // active, after failures too.
    EXPECT_TRUE(ecf->ECF()->Ativo());

    // The library's own name as the target, in another case: kept, not copied nor removed.
    const std::string proprio = ecf.Pasta.File("ESPELHO_MFD.TXT");
    ecf->EspelhoMFD_DLL(rtl::EncodeDate(2026, 12, 2), rtl::EncodeDate(2026, 12, 2), proprio, {docTodos});
    EXPECT_NE(ecf.Lib.Chamadas().find("rGerarEspelhoMFD(1,021226,021226);"), std::string::npos);
    EXPECT_TRUE(rtl::FileExists(ecf.Pasta.File("Espelho_MFD.txt")));

    // A copy that fails is reported, not taken for a file written.
    const std::string pasta = ecf.Pasta.File("uma_pasta");
    rtl::ForceDirectories(pasta);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 20, pasta, {docTodos}); }),
              "Erro ao copiar: \r\n" + ecf.Pasta.File("Espelho_MFD.txt") + "\r\npara\r\n" + pasta);
    EXPECT_FALSE(rtl::FileExists(ecf.Pasta.File("Espelho_MFD.txt")));

    ecf.Lib.Arquivos(-6, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 20, arq, {docTodos}); }),
              "Erro ao executar rGerarEspelhoMFD_ECF_Daruma.\r\nCod.: -6 Impressora Desligada.");
    // Code 1 means success, yet no file appears: the driver must look for the file and not rely on
    // the code alone.
    ecf.Lib.Arquivos(1, false);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 20, ecf.Pasta.File("e2.txt"), {docTodos}); }),
              "Erro na execução de rGerarEspelhoMFD_ECF_Daruma.\r\nArquivo: \"Espelho_MFD.txt\" não gerado");
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

TEST(DarumaArquivos, ArquivosATO) {
    Daruma ecf;
    const std::string arq = ecf.Pasta.File("ato.txt");
    ecf->ArquivoMFD_DLL(1, 1, arq, {docTodos}, finMFD, tpcCRZ);
    EXPECT_NE(ecf.Lib.Chamadas().find("rGerarRelatorio(MFD,CRZ,000001,000001);"), std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq), "MFD CRZ\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");
    // The library's file name is made from the purpose and the kind of range, here MFD and CRZ,
    // and the file is removed after the copy.
    EXPECT_FALSE(rtl::FileExists(ecf.Pasta.File("ATO_MFD_CRZ.TXT")));
    // Dates become the range type DATAM with four-digit years, where the mirror above sends
    // two-digit ones.
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 2), arq, {docTodos}, finSPED);
    EXPECT_NE(ecf.Lib.Chamadas().find("rGerarRelatorio(SPED,DATAM,01122026,02122026);"), std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq).rfind("SPED DATAM\r\n", 0), 0u);
    // CAT 52: NFPTDM by dates, no file demanded.
    ecf.D().PafMF_GerarCAT52(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 1), ecf.Pasta.Path(), "");
    EXPECT_NE(ecf.Lib.Chamadas().find("rGerarRelatorio(NFPTDM,DATAM,01122026,01122026);"), std::string::npos);

    // Emptying the call list here lets the check below prove that both refused requests never
    // reached the library, not even to configure it.
    ecf.Lib.Funcao<void (*)()>("LimpaChamadas")();
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->ArquivoMFD_DLL(1, 2, arq, {docTodos}, finSPED, tpcCRZ); }),
              "Finalidades SINTEGRA e SPED somente podem ser utilizadas por DATA DE MOVIMENTO");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->ArquivoMFD_DLL(1, 2, arq, {docTodos}, finRZ, tpcCRZ); }),
              "Finalidade não reconhecida, finalidades válidas: MF, MFD, TDM, NFP, NFPTDM");
    EXPECT_EQ(ecf.Lib.Chamadas(), "");
    ecf.Lib.Arquivos(1, false);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->ArquivoMFD_DLL(15, 16, arq, {docTodos}, finTDM, tpcCOO); }),
              "Erro na execução de xrGerarRelatorio_ECF_Daruma.\r\nCod: 1 Operação realizada com sucesso.\r\n"
              "Modo: On-Line\r\nArquivo: \"ATO_TDM_COO.TXT\" não gerado");
    // Off line (the driver inactive): the library reads the memory files of the folder.
    ecf.Lib.Arquivos(1, true);
    // The same method picks another library function when the driver is inactive, one that also
    // takes the path of a memory file, and it must not activate the driver on the way.
    ecf->Desativar();
    ecf->ArquivoMFD_DLL(15, 16, arq, {docTodos}, finTDM, tpcCOO);
    EXPECT_NE(ecf.Lib.Chamadas().find("rGerarRelatorioOffline(TDM,COO,000015,000016," + ecf.Pasta.File("Daruma.mf")),
              std::string::npos);
    EXPECT_FALSE(ecf->ECF()->Ativo());
}

TEST(DarumaArquivos, BinariosEBitmap) {
    Daruma ecf;
    const std::string mfd = ecf.Pasta.File("mfd.bin");
    // The total download ignores the empty limits and asks for 000001 to 999999. Only the bare
    // file name reaches the library, though the file must end up at the full path.
    ecf.D().ArquivoMFD_Binario_DLL(tdmfdTotal, mfd, "", "");
    EXPECT_NE(ecf.Lib.Chamadas().find("rEfetuarDownloadMFD(COO,000001,999999,mfd.bin);"), std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(mfd).rfind("DARUMAMFDCUPOM FISCAL COO 15", 0), 0u);
    ecf.D().ArquivoMF_Binario_DLL(ecf.Pasta.File("mf.bin"));
    // The explicit length of 24 keeps the final zero byte: the binary must arrive whole, not cut
    // as a C string would be.
    EXPECT_EQ(rtl::ReadFileBytes(ecf.Pasta.File("mf.bin")), std::string("DARUMAMFREDUCAO Z CRZ 1\0", 24));
    EXPECT_NE(ecf.Log().find("   xrEfetuarDownloadMF_ECF_Daruma"), std::string::npos);
    EXPECT_TRUE(ecf->ECF()->Ativo());

    const std::string bmp = ecf.Pasta.File("logo.bmp");
    // The bitmap file does not exist yet, so this message also shows that the position is checked
    // before the file.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.D().ProgramarBitmapPromocional(6, bmp, alCentro); }),
              "Posição do Bitmap dever ser um número entre 1 e 5.");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.D().ProgramarBitmapPromocional(1, bmp, alCentro); }),
              "Arquivo \"" + bmp + "\", não foi encontrado.");
    rtl::WriteFileBytes(bmp, "BM");
    ecf.D().ProgramarBitmapPromocional(2, bmp, alEsquerda);
    EXPECT_NE(ecf.Lib.Chamadas().find("eCarregarBitmapPromocional(" + bmp + ",02,001);"), std::string::npos);
    // Neither the name nor the contents are those of a bitmap, so the test does not tell which of
    // the two the driver looks at.
    rtl::WriteFileBytes(ecf.Pasta.File("logo.png"), "PNG");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.D().ProgramarBitmapPromocional(1, ecf.Pasta.File("logo.png"), alCentro); }),
              "Arquivo \"" + ecf.Pasta.File("logo.png") + "\", deve ser um arquivo do tipo bitmap.");
}

TEST(DarumaArquivos, IdentificaPAFNaImpressoraENaBiblioteca) {
    Daruma ecf;
    ecf.D().IdentificaPAF("QUENDOR 1.0", "0123456789ABCDEF0123456789ABCDEF");
    const auto cmds = ecf.Sim.Comandos();
    bool achou = false;
    // Searched as a substring, since the command may sit among other bytes. The literal is split
    // because a hex escape would swallow the digits that follow it.
    for (const std::string& c : cmds)
        achou = achou || c.find(std::string("\x1c" "C\xd6" "0123456789ABCDEF0123456789ABCDEF")) != std::string::npos;
    EXPECT_TRUE(achou);
    // The order is turned round: the second argument goes to MensagemApl1 and the first to
    // MensagemApl2.
    EXPECT_EQ(ecf.Valor("ECF\\MensagemApl1"), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(ecf.Valor("ECF\\MensagemApl2"), "QUENDOR 1.0");
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

TEST(DarumaArquivos, SemBiblioteca) {
    Daruma ecf;
    ecf.D().SetPathDLL(ecf.Pasta.Path());
    // The message names eDefinirModoRegistro and not the download function, because that is the
    // first function the driver tries to load.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.D().ArquivoMF_Binario_DLL(ecf.Pasta.File("mf.bin")); }),
              "Erro ao carregar a função: eDefinirModoRegistro_Daruma de: DarumaFrameWork.dll");
    EXPECT_TRUE(ecf->ECF()->Ativo());
    // Without the library the application identification still reaches the printer.
    ecf.D().IdentificaPAF("QUENDOR 1.0", "ABC");
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

}  // namespace
