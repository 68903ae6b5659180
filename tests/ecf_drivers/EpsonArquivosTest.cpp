// The Epson driver's memory files through the maker's library: the stand-in in sim/dll writes
// them from its simulated memory.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ecf/BrioECFErro.h"
#include "platform/device/BrioDevice.h"
#include "platform/dll/Dll.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "tests/ecf_drivers/EpsonTestSupport.h"

namespace {

using epsontest::Componente;
using namespace ecf;
using testsupport::Erro;

const std::string kPastaDLL = std::string(QUENDOR_BINARY_DIR) + "/sim/dll/";

// The test's own handle on the library that the driver loads as well. The tests rely on both
// reaching the same state: what is set here steers the driver's calls, and the driver's calls
// appear in Chamadas().
struct Biblioteca {
    Biblioteca() {
        Lib.Carregar("InterfaceEpson.dll", kPastaDLL);
        Lib.Funcao<void (*)()>("InterfaceEpsonSim_LimpaChamadas")();
        // One document per line: its COO, the date as ddmmyyyy, the number of its Z reduction, its
        // bit in the document mask and its text. The selections expected further down follow from
        // these columns.
        Lib.Funcao<void (*)(const char*)>("InterfaceEpsonSim_Memoria")(
            "15|01122026|1|1|CUPOM FISCAL COO 15\n"
            "16|01122026|1|2|REDUCAO Z CRZ 1\n"
            "20|02122026|2|1|CUPOM FISCAL COO 20\n"
            "21|02122026|2|16|RELATORIO GERENCIAL COO 21\n"
            "30|05122026|3|2|REDUCAO Z CRZ 3\n");
        Arquivos(0, true);
    }
    // The settings live in the library and not in this object, so they are put back for whichever
    // test uses the library next.
    ~Biblioteca() {
        Arquivos(0, true);
        Lib.Funcao<void (*)(const char*)>("InterfaceEpsonSim_Memoria")("");
    }
    // The two arguments are independent: the code the file functions return and whether they write
    // their file. With (0, false) the library claims success and leaves nothing; with (9, true) it
    // writes but reports failure.
    void Arquivos(int resultado, bool gera) {
        Lib.Funcao<void (*)(int, int)>("InterfaceEpsonSim_Arquivos")(resultado, gera ? 1 : 0);
    }
    // Returns a copy, so a text taken before a call can be compared with the one taken after it.
    std::string Chamadas() { return Lib.Funcao<const char* (*)()>("InterfaceEpsonSim_Chamadas")(); }
    dll::TBiblioteca Lib;
};

// The driver in library mode.
struct NaBiblioteca : Componente {
    // The base is built inactive, and the Lib member is ready before this body runs. The call
    // record is therefore already cleared and the memory filled when Ativar makes the driver load
    // the library.
    NaBiblioteca() : Componente(false) {
        Ecf.SetPorta("DLL");
        Driver().SetPathDLL(kPastaDLL);
        Ecf.Ativar();
    }
    Biblioteca Lib;
};

// An empty set and docTodos both mean no filter, 0xFFFF. Otherwise the bits of the kinds are
// joined: docCF and docRZ give 1 + 2 = 3.
TEST(EpsonArquivos, MascarasDaBiblioteca) {
    EXPECT_EQ(TBrioECFEpson::CodigoDocumentosDLL({}), 0xFFFF);
    EXPECT_EQ(TBrioECFEpson::CodigoDocumentosDLL({docTodos}), 0xFFFF);
    EXPECT_EQ(TBrioECFEpson::CodigoDocumentosDLL({docCF, docRZ}), 3);
    // 144 is 128 + 16: three kinds yield two bits, so a kind need not have a bit of its own.
    EXPECT_EQ(TBrioECFEpson::CodigoDocumentosDLL({docRG, docCNFCancelamento, docCupomAdicional}), 144);
    // Several purposes share file type 3, and the export code tells Sintegra (127) and SPED (256)
    // apart from the others, which have 0.
    const struct {
        TBrioECFFinalizaArqMFD fin;
        int arquivo, exportacao;
    } casos[] = {{finMF, 1, 0},  {finMFD, 2, 0},      {finTDM, 3, 0},       {finRZ, 3, 0},   {finRFD, 3, 0},
                 {finNFP, 2, 0}, {finNFPTDM, 11, 0}, {finSintegra, 3, 127}, {finSPED, 3, 256}};
    for (const auto& c : casos) {
        EXPECT_EQ(TBrioECFEpson::CodigoArquivoDLL(c.fin), c.arquivo) << c.fin;
        EXPECT_EQ(TBrioECFEpson::CodigoExportacaoDLL(c.fin), c.exportacao) << c.fin;
    }
}

TEST(EpsonArquivos, EspelhoPorDatasEPorCOO) {
    NaBiblioteca ecf;
    const std::string arq = ecf.Pasta.File("espelho.txt");
    // Of the documents in memory, COO 15 and 16 carry this date, and the mask 3 admits both a
    // coupon and a Z reduction.
    ecf->EspelhoMFD_DLL(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 1), arq, {docCF, docRZ});
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ESPELHO MFD\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\n");
    const std::string prefixo = ecf.Pasta.File("Brio");
    // The dates travel as ddmmyyyy with range type 0. The library receives a path prefix and not
    // the final name; the driver finds the mirror under that prefix with _ESP.txt and delivers it
    // as arq.
    EXPECT_NE(ecf.Lib.Chamadas().find("Dados(01122026,01122026,0,3,0,0," + prefixo + ");"), std::string::npos);
    EXPECT_NE(ecf.Log().find("   xEPSON_Obter_Dados_MF_MFD"), std::string::npos);

    // A COO range has type 2 and six digits. COO 16 lies within 15 to 20 but is a Z reduction, so
    // mask 1 leaves it out.
    ecf->EspelhoMFD_DLL(15, 20, arq, {docCF});
    EXPECT_NE(ecf.Lib.Chamadas().find("Dados(000015,000020,2,1,0,0,"), std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ESPELHO MFD\r\nCUPOM FISCAL COO 15\r\nCUPOM FISCAL COO 20\r\n");
    EXPECT_TRUE(ecf->ECF()->Ativo());

    // A mirror left by the earlier call is deleted first: a library that writes nothing is caught.
    ecf.Lib.Arquivos(0, false);
    // Confirms that the old mirror is really there, otherwise the failure below would not show
    // that it had been deleted.
    EXPECT_TRUE(rtl::FileExists(prefixo + "_ESP.txt"));
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 20, arq, {docCF}); }),
              "Erro na execução de EPSON_Obter_Dados_MF_MFD.\r\nArquivo: \"" + prefixo + "_ESP.txt\" não gerado");
    EXPECT_FALSE(rtl::FileExists(prefixo + "_ESP.txt"));
    // Here the file is written, yet the returned code decides, and the message differs from the
    // one for a missing file.
    ecf.Lib.Arquivos(9, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->EspelhoMFD_DLL(15, 20, arq, {docCF}); }),
              "Erro ao executar EPSON_Obter_Dados_MF_MFD.\r\nCod.: 9");
}

TEST(EpsonArquivos, ArquivosOficiais) {
    NaBiblioteca ecf;
    const std::string arq = ecf.Pasta.File("sped.txt");
    // The mask sent is 0 although docCF is requested: the document set does not narrow an official
    // file, so the report and the Z reduction of those days are in it too.
    ecf->ArquivoMFD_DLL(rtl::EncodeDate(2026, 12, 2), rtl::EncodeDate(2026, 12, 5), arq, {docCF}, finSPED);
    EXPECT_EQ(rtl::ReadFileBytes(arq),
              "ARQUIVO 3 EXPORTACAO 256\r\nCUPOM FISCAL COO 20\r\nRELATORIO GERENCIAL COO 21\r\n"
              "REDUCAO Z CRZ 3\r\n");
    EXPECT_NE(ecf.Lib.Chamadas().find("Dados(02122026,05122026,0,0,3,256,"), std::string::npos);

    // A CRZ range has type 1 and four digits, against six for COO.
    ecf->ArquivoMFD_DLL(1, 2, arq, {docTodos}, finNFPTDM, tpcCRZ);
    EXPECT_NE(ecf.Lib.Chamadas().find("Dados(0001,0002,1,0,11,0,"), std::string::npos);
    EXPECT_EQ(rtl::ReadFileBytes(arq).rfind("ARQUIVO 11 EXPORTACAO 0\r\nCUPOM FISCAL COO 15\r\n", 0), 0u);

    // The unchanged call record shows that the unsupported combination is refused before the
    // library is asked for anything.
    const std::string antes = ecf.Lib.Chamadas();
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->ArquivoMFD_DLL(1, 2, arq, {docTodos}, finMFD, tpcCOO); }),
              "Função não suportada pelo modelo de ECF utilizado");
    EXPECT_EQ(ecf.Lib.Chamadas(), antes);
    // Official files are looked for with the suffix _CTP.txt, where the mirror uses _ESP.txt.
    ecf.Lib.Arquivos(0, false);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf->ArquivoMFD_DLL(1, 2, arq, {docTodos}, finMFD, tpcCRZ); }),
              "Erro na execução de EPSON_Obter_Dados_MF_MFD.\r\nArquivo: \"" + ecf.Pasta.File("Brio") +
                  "_CTP.txt\" não gerado");
}

TEST(EpsonArquivos, ImagensBinarias) {
    NaBiblioteca ecf;
    const std::string mf = ecf.Pasta.File("mf.bin"), mfd = ecf.Pasta.File("mfd.bin");
    ecf.Driver().ArquivoMF_Binario_DLL(mf);
    // The length is given because the texts are separated by NUL bytes, at which a plain literal
    // would stop: 9 bytes of header plus twice 16 make 41.
    EXPECT_EQ(rtl::ReadFileBytes(mf), std::string("EPSONMEM\x01REDUCAO Z CRZ 1\0REDUCAO Z CRZ 3\0", 41));
    ecf->ArquivoMFD_Binario_DLL(mfd, rtl::EncodeDate(2026, 12, 2), rtl::EncodeDate(2026, 12, 2));
    // One library call receives the paths of both images, the fiscal memory's going to MF.bin in
    // the driver's folder.
    EXPECT_NE(ecf.Lib.Chamadas().find("Binarios(02122026,02122026,0," + ecf.Pasta.File("MF.bin") + "," + mfd + ");"),
              std::string::npos);
    // The literal is split after \x01 because the C that follows would be read as another
    // hexadecimal digit. 9 + 20 + 27 bytes make 56.
    EXPECT_EQ(rtl::ReadFileBytes(mfd),
              std::string("EPSONMEM\x01" "CUPOM FISCAL COO 20\0RELATORIO GERENCIAL COO 21\0", 56));
    // The total image uses a library function without a range, so the two limits are left empty.
    ecf.Driver().ArquivoMFD_Binario_DLL(tdmfdTotal, mfd, "", "");
    EXPECT_NE(ecf.Lib.Chamadas().find("BinarioMFD(" + mfd + ");"), std::string::npos);

    ecf.Lib.Arquivos(0, false);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().ArquivoMF_Binario_DLL(mf); }),
              "Erro na execução de EPSON_Obter_Arquivo_Binario_MF.\r\nArquivo: \"" + mf + "\" não gerado");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().ArquivoMFD_Binario_DLL(tdmfdCOO, mfd, "20", "21"); }),
              "Erro na execução de EPSON_Obter_Arquivo_Binario_MFD.\r\nArquivo: \"" + mfd + "\" não gerado");
    // The limits given as text go through as they are, 20 and 21, without the zero padding of the
    // numeric COO range. The call is recorded although its file was missing.
    EXPECT_NE(ecf.Lib.Chamadas().find("Binarios(20,21,2,"), std::string::npos);
    ecf.Lib.Arquivos(7, true);
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().ArquivoMFD_Binario_DLL(tdmfdTotal, mfd, "", ""); }),
              "Erro ao executar EPSON_Obter_Arquivo_Binario_MFD.\r\nCod.: 7");
}

// In serial mode the library takes the port for the call, and the driver comes back afterwards.
TEST(EpsonArquivos, SerialReativadoDepois) {
    // Built before the component, so the memory is in place when the driver turns to the library.
    Biblioteca lib;
    Componente ecf;
    ecf.Driver().SetPathDLL(kPastaDLL);
    const std::string arq = ecf.Pasta.File("espelho.txt");
    ecf->EspelhoMFD_DLL(20, 20, arq, {docTodos});
    EXPECT_EQ(rtl::ReadFileBytes(arq), "ESPELHO MFD\r\nCUPOM FISCAL COO 20\r\n");
    EXPECT_NE(lib.Chamadas().find("Dados(000020,000020,2,65535,0,0,"), std::string::npos);
    EXPECT_NE(ecf.Log().find("   Ativar Brio: SIM"), std::string::npos);
    EXPECT_TRUE(ecf->ECF()->Ativo());
    // Library mode lasts just for the operation; afterwards commands go over the serial line
    // again.
    EXPECT_FALSE(ecf.Driver().UsarDLL());
}

// Reduces a port path to its number, the form in which the library takes a port: /dev/pts/7 gives
// "7".
std::string Digitos(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

// When the library cannot open its port, the error is the library's and the driver still comes
// back on its own port, for every kind of file.
TEST(EpsonArquivos, SerialReativadoQuandoABibliotecaNaoAbreAPorta) {
    Biblioteca lib;
    Componente ecf;
    ecf.Driver().SetPathDLL(kPastaDLL);
    // Points the library at a path that does not exist, so opening its port fails while the
    // driver's own terminal stays usable.
    lib.Lib.Funcao<void (*)(const char*)>("InterfaceEpsonSim_Porta")(ecf.Pasta.File("sem-porta").c_str());
    const std::string recusa = "Erro: 1 ao abrir a Porta com:\r\nEPSON_Serial_Abrir_Porta(" +
                               std::to_string(ecf->Device()->Baud()) + ", " + Digitos(ecf.Peer.SlavePath()) + ")";
    const std::function<void()> operacoes[] = {
        [&] { ecf->EspelhoMFD_DLL(20, 20, ecf.Pasta.File("espelho.txt"), {docTodos}); },
        [&] { ecf.Driver().ArquivoMF_Binario_DLL(ecf.Pasta.File("mf.bin")); },
    };
    // The second operation starts from the driver that the first one brought back, so a recovery
    // that was only partial would show here. Reading the state also needs an answer from the
    // printer, which an active flag alone would not prove.
    for (const auto& operacao : operacoes) {
        EXPECT_EQ(Erro<EBrioECFErro>(operacao), recusa);
        EXPECT_TRUE(ecf->ECF()->Ativo());
        EXPECT_EQ(ecf->Estado(), estLivre);
    }
    // The destructor of Biblioteca does not touch this setting, so the test clears it itself.
    lib.Lib.Funcao<void (*)(const char*)>("InterfaceEpsonSim_Porta")("");
}

TEST(EpsonArquivos, SemBiblioteca) {
    Componente ecf;
    // The temporary folder holds no library. The driver must fail while loading and still be
    // active on its serial port.
    ecf.Driver().SetPathDLL(ecf.Pasta.Path());
    EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().ArquivoMF_Binario_DLL(ecf.Pasta.File("mf.bin")); }),
              "Erro ao carregar a função:EPSON_Obter_Dados_MF_MFD de: InterfaceEpson.dll");
    EXPECT_TRUE(ecf->ECF()->Ativo());
}

}  // namespace
