// The printer layer's signed files: the program-file list ArqMD5.txt and the
// fiscal-memory and detail-memory files of the Menu Fiscal, their EAD lines
// checked with the openssl and md5sum programs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <cstdlib>
#include <memory>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFClass.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf_drivers/BrioECFBematech.h"
#include "paf/BrioEAD.h"
#include "paf/BrioPAFClass.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sim/EscECFSim.h"
#include "sim/PtyPeer.h"
#include "tests/paf/PafTeste.h"
#include "tests/ecf/EscECFTestSupport.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/BibliotecaSim.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

using paf::TFuncoesPAF;

// The output of a shell command and its exit status.
int Roda(const std::string& comando, std::string* saida = nullptr) {
    FILE* p = popen(comando.c_str(), "r");
    // A value of -1 means that the command could not be started at all, and saida is then left
    // untouched.
    if (!p) return -1;
    char buf[512];
    std::string r;
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.append(buf, n);
    // This is the wait status as pclose gives it, not the bare exit code: a command that exits
    // with 1 yields 256 on Linux. Callers should only compare it with 0.
    const int rc = pclose(p);
    // The output is handed over even when the command failed, since AssinaturaConfere uses it as
    // the failure message.
    if (saida) *saida = r;
    return rc;
}

// One RSA key pair made by the openssl program, for the whole test program.
struct Chaves {
    // Kept as a member so that the folder lives as long as the keys. publicaArq is a path inside
    // it that openssl opens again at each check.
    testsupport::TempDir dir;
    std::string privada, publicaArq;
    Chaves() {
        const std::string k = dir.File("k.pem");
        publicaArq = dir.File("pub.pem");
        // A 1024-bit key gives signatures of 128 bytes, which are 256 hexadecimal digits in an EAD
        // line.
        Roda("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + k + "' 2>/dev/null");
        Roda("openssl pkey -in '" + k + "' -pubout -out '" + publicaArq + "' 2>/dev/null");
        privada = rtl::ReadFileBytes(k);
    }
};
const Chaves& AsChaves() {
    // Made at the first call and then shared, so the signer in SetUp and the checks in
    // AssinaturaConfere use the two halves of the same pair.
    static Chaves c;
    return c;
}

// The hexadecimal signature of the data, as the openssl program checks it
// (RSA, PKCS #1 v1.5, MD5).
::testing::AssertionResult AssinaturaConfere(const std::string& dados, std::string hex) {
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    std::string sig;
    // Two digits make one byte, so "0A" becomes 10. The bound i + 1 leaves out a last digit
    // without a partner, and stoi throws if a pair does not begin with a hexadecimal digit.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) sig.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    testsupport::TempDir d;
    rtl::WriteFileBytes(d.File("dados"), dados);
    rtl::WriteFileBytes(d.File("sig"), sig);
    std::string saida;
    // openssl exits with 0 only when the signature matches the data. Its error stream is merged
    // into the output so that the reason for a mismatch appears in the test's failure.
    const int rc = Roda("openssl dgst -md5 -verify '" + AsChaves().publicaArq + "' -signature '" + d.File("sig") +
                            "' '" + d.File("dados") + "' 2>&1",
                        &saida);
    if (rc != 0) return ::testing::AssertionFailure() << saida;
    return ::testing::AssertionSuccess();
}

// The file's last line is "EAD" + the signature of everything before it.
::testing::AssertionResult EADConfere(const std::string& arquivo) {
    const std::string dados = rtl::ReadFileBytes(arquivo);
    // The copy without its final line breaks serves only to find where the last line begins. The
    // signed bytes are cut from dados itself, so they include the line break before "EAD": for
    // "E01|X\r\nEAD12AB\r\n" ini is 7 and the signed part is "E01|X\r\n".
    std::string semFim = dados;
    while (!semFim.empty() && (semFim.back() == '\n' || semFim.back() == '\r')) semFim.pop_back();
    const size_t quebra = semFim.rfind('\n');
    // With no line break left, the EAD line is the whole file and the signed data is empty.
    const size_t ini = quebra == std::string::npos ? 0 : quebra + 1;
    // An empty or missing EAD line ends here with a readable message, before anything is passed to
    // openssl.
    if (semFim.compare(ini, 3, "EAD") != 0) return ::testing::AssertionFailure() << "sem linha EAD";
    return AssinaturaConfere(dados.substr(0, ini), dados.substr(ini + 3));
}

std::string Md5sum(const std::string& arquivo) {
    std::string saida;
    Roda("md5sum '" + arquivo + "'", &saida);
    // md5sum prints the digest first, as 32 lower-case digits, and then the file name. Callers
    // therefore lower-case the digest they compare with it.
    return saida.substr(0, 32);
}

// Joins a temporary program folder, a test database, a pseudo-terminal for the printer and the
// module under test. Signatures are made by the module with a key from openssl and checked by
// openssl, so an error in the signer cannot cancel itself out.
class ArquivosPAF : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::QtApp();
        // The old folder is saved before it is replaced, and TearDown puts it back. Files that the
        // code under test looks for beside the program are then found in pasta.
        pastaAntes = rtl::ApplicationPath();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        // Answers message boxes in advance so that none can block a test; the ones shown can still
        // be counted through Calls().
        dialogs->AcknowledgeMessages();
        dm.BrioEAD1->ChavePrivadaPadrao = AsChaves().privada;
        paf.gCaixa = "001";
        paf.gBaudRateECF = 9600;
        paf.gDataBitsECF = 8;
    }
    void TearDown() override {
        // The printer is deactivated while the pseudo-terminal still exists, and the global
        // connection is cleared before base, which owns it, is destroyed.
        dm.BrioECF1->Desativar();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath(pastaAntes);
    }
    std::string Cria(const std::string& nome, const std::string& conteudo, bool executavel) {
        const std::string arq = pasta.File(nome);
        rtl::WriteFileBytes(arq, conteudo);
        // The mode is set explicitly so that the umask of the machine has no say in whether the
        // file counts as executable.
        chmod(arq.c_str(), executavel ? 0755 : 0644);
        return arq;
    }
    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }

    // Members are destroyed in reverse order, so paf and dm go first, while the terminal, the
    // database and the folder they use are still there. Keep those two last.
    testsupport::TempDir pasta;
    std::string pastaAntes;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    sim::TPtyPeer peer;
    paf::TDmBrio dm;
    TFuncoesPAF paf;
};

// ---------------------------------------------------------------- ArqMD5.txt

TEST_F(ArquivosPAF, ListaDosArquivosDoProgramaAssinada) {
    testsupport::TableChain dt(ConexaoGlobal, "select * from dados_tecnicos", "DADOS_TECNICOS");
    paf.sCdsDadosTecnico = &dt.cds;
    Exec("update dados_tecnicos set cnpj = '12.345.678/0001', inscest = '123456', inscmun = '987', "
         "empresa = 'BRIO SISTEMAS', nr_laudo_tecnico = 'LAU0012026', denominacao = 'QUENDOR', versao = '1.0.0'");
    // The name has no extension, so the execute permission is what marks this file as a program.
    // The libraries are listed without it, the second even with a version number after ".so".
    Cria("quendor", "programa", true);
    Cria("libbrio_ecf.so", "biblioteca 1", false);
    Cria("libQt6Core.so.6", "biblioteca 2", false);
    Cria("config.ini", "nao entra", false);
    mkdir(pasta.File("pasta.so").c_str(), 0755);  // folders are skipped

    // The digest returned is that of the finished list, EAD line included, as the comparison with
    // the file on disk shows.
    const std::string md5 = paf.GeraMD5PAFECF();
    EXPECT_EQ(paf.ArqTextoMD5, pasta.File("ArqMD5.txt"));
    EXPECT_EQ(md5, MD5Arquivo(paf.ArqTextoMD5));
    const std::string texto = rtl::ReadFileBytes(paf.ArqTextoMD5);
    // Builds one expected line: "N3", the name filled to 50 characters, the 32 digits of the
    // file's digest and a line break, 86 characters together.
    auto n3 = [&](const std::string& nome) {
        return "N3" + CompletaEspacos(nome, 1, 50) + MD5Arquivo(pasta.File(nome)) + "\r\n";
    };
    // The program comes first and then the libraries, with libQt6Core ahead of libbrio_ecf
    // although it was created later. The N9 line closes with a six-digit count of the N3 lines,
    // 000003 here, because config.ini and the folder pasta.so are left out.
    const std::string esperado =
        "N1" + std::string("12.345.678/0001") + CompletaEspacos("123456", 1, 14) + CompletaEspacos("987", 1, 14) +
        CompletaEspacos("BRIO SISTEMAS", 1, 50) + "\r\n" + "N2" + CompletaEspacos("LAU0012026", 1, 10) +
        CompletaEspacos("QUENDOR", 1, 50) + CompletaEspacos("1.0.0", 1, 10) + "\r\n" + n3("quendor") +
        n3("libQt6Core.so.6") + n3("libbrio_ecf.so") + "N9" + "12.345.678/0001" + CompletaEspacos("123456", 1, 14) +
        "000003\r\n";
    // Stops the test if the list is too short, because the substr calls below would throw when
    // starting past its end.
    ASSERT_GT(texto.size(), esperado.size());
    EXPECT_EQ(texto.substr(0, esperado.size()), esperado);
    EXPECT_EQ(texto.substr(esperado.size(), 3), "EAD");
    EXPECT_TRUE(EADConfere(paf.ArqTextoMD5));
    // The digests are those md5sum gives.
    EXPECT_EQ(rtl::LowerCase(MD5Arquivo(pasta.File("libbrio_ecf.so"))), Md5sum(pasta.File("libbrio_ecf.so")));
    EXPECT_EQ(rtl::LowerCase(md5), Md5sum(paf.ArqTextoMD5));

    // A name of 60 characters keeps its last 50, upper-cased; a short CNPJ is zero-padded.
    for (const char* n : {"libbrio_ecf.so", "libQt6Core.so.6", "quendor"}) rtl::DeleteFile(pasta.File(n));
    // 56 letters plus ".exe" make 60 characters, and substr(10) leaves the 50 that are expected:
    // 46 letters and the extension.
    const std::string longo = std::string(56, 'p') + ".exe";
    Cria(longo, "programa", true);
    Exec("update dados_tecnicos set cnpj = '123'");
    // Closing the dataset discards the row read for the first list. Left open, it would still
    // supply the old CNPJ to the second one.
    dt.cds.Close();
    paf.GeraMD5PAFECF();
    const std::string t2 = rtl::ReadFileBytes(paf.ArqTextoMD5);
    // "N1" and fourteen digits fill these 16 characters: 123 gets eleven zeros in front. The
    // 15-character CNPJ of the first list went in uncut.
    EXPECT_EQ(t2.substr(0, 16), "N100000000000123");
    EXPECT_NE(t2.find("N3" + rtl::UpperCase(longo.substr(10)) + MD5Arquivo(pasta.File(longo))), std::string::npos);
    // The count is 000001 although config.ini and the ArqMD5.txt of the first run are in the
    // folder, so the list does not include itself. The EAD line follows N9 directly.
    EXPECT_NE(t2.find("N900000000000123" + CompletaEspacos("123456", 1, 14) + "000001\r\nEAD"), std::string::npos);
    EXPECT_TRUE(EADConfere(paf.ArqTextoMD5));
}

// ---------------------------------------------------------------- fiscal memory on the ESC/ECF printer

TEST_F(ArquivosPAF, LeituraDaMemoriaFiscalEmArquivoNaImpressoraESCECF) {
    sim::TEscECFSim impressora(peer);
    // The brand matters here: this one brings no maker's library into play, which is why the
    // memory dumps at the end of the test fail.
    impressora.SetRegistrador("15|0", escecftest::Identificacao("GENERICA"));
    // This text is returned as it stands, so finding it in the file shows that the reading was
    // transferred, not that the printer applied the range 41 to 42.
    impressora.SetLeituraMF("LEITURA DA MEMORIA FISCAL\r\nCRZ 0041 A 0042\r\n");
    ecf::RegistraDriverEscECF();
    paf.gModeloECF = ecf::ecfEscECF;
    paf.gPortaECF = peer.SlavePath();
    dm.BrioECF1->SetTimeOut(1);
    dm.BrioECF1->SetExibeMensagem(false);
    ASSERT_TRUE(paf.AbrePortaSerial());
    const std::string arq = pasta.File("LMF.txt");
    // The range is given by reduction counters, so both dates are 0. The first flag goes with a
    // reading saved to a file, and the second, false here, with a range by dates.
    paf.MemoriaFiscal("41", "42", 0, 0, true, false, true, arq);
    ASSERT_TRUE(rtl::FileExists(arq));
    EXPECT_NE(rtl::ReadFileBytes(arq).find("CRZ 0041 A 0042"), std::string::npos);
    // The Menu Fiscal signs it.
    dm.BrioECF1->AssinaArquivoComEAD(arq);
    EXPECT_TRUE(EADConfere(arq));
    // The reduction range by dates, printed: the command carries the dates.
    impressora.LimpaRegistro();
    paf.MemoriaFiscal("", "", rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 16), false, true, false, "");
    const auto cmds = impressora.Comandos();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back().CMD, 22);
    // The dates travel as day, month and year without separators, so 1 December 2026 becomes
    // 01122026.
    EXPECT_EQ(cmds.back().BRC, "0|1|1|01122026|16122026|");
    // A counter that is no number fails with the conversion error.
    EXPECT_THROW(paf.MemoriaFiscal("abc", "42", 0, 0, true, false, true, arq), rtl::EConvertError);
    // The dumps the printer cannot make: the mirror fails silently, the binary files say why.
    dialogs->Clear();
    // The acknowledgement is given again after Clear so that the message expected from ArquivoMFD
    // is answered.
    dialogs->AcknowledgeMessages();
    EXPECT_FALSE(paf.EspelhoMFD(pasta.File("espelho.txt"), "1", "9", 0, 0, false));
    // Checked between the two calls, so the single message counted below can only come from
    // ArquivoMFD.
    EXPECT_TRUE(dialogs->Calls().empty());
    EXPECT_FALSE(paf.ArquivoMFD(pasta.File("mfd.bin")));
    EXPECT_EQ(dialogs->Calls().size(), 1u);
}

// ---------------------------------------------------------------- detail-memory files

// A printer that dumps its detail memory into the files asked for.
class ECFMemorias : public ecf::TBrioECFClass {
public:
    using TBrioECFClass::TBrioECFClass;
    // One entry for each request, in the order of arrival, with the arguments as the driver
    // received them. This shows what the layers above changed on the way.
    std::vector<std::string> pedidos;
    void Ativar() override {
        fpAtivo = true;
        fpMFD = true;
    }
    void Desativar() override { fpAtivo = false; }
    void EspelhoMFD_DLL(rtl::TDateTime di, rtl::TDateTime df, const std::string& arq,
                        ecf::TBrioECFTipoDocumentoSet) override {
        // The time is written along with the date to reveal whether the hours of the caller get
        // this far.
        pedidos.push_back("espelho " + rtl::FormatDateTime("dd/mm/yyyy hh:nn", di) + " " +
                          rtl::FormatDateTime("dd/mm/yyyy hh:nn", df));
        rtl::WriteFileBytes(arq, "ESPELHO MFD\r\n");
    }
    void EspelhoMFD_DLL(int de, int ate, const std::string& arq, ecf::TBrioECFTipoDocumentoSet) override {
        pedidos.push_back("espelho " + std::to_string(de) + " " + std::to_string(ate));
        rtl::WriteFileBytes(arq, "ESPELHO MFD\r\n");
    }
    void ArquivoMFD_DLL(int de, int ate, const std::string& arq, ecf::TBrioECFTipoDocumentoSet,
                        ecf::TBrioECFFinalizaArqMFD fin, ecf::TBrioECFTipoContador tipo) override {
        // The last two digits are yes-or-no values for the finishing kind finMFD and the counter
        // kind tpcCOO, so "11" means that both were passed.
        pedidos.push_back("cotepe " + std::to_string(de) + " " + std::to_string(ate) + " " +
                          std::to_string(fin == ecf::finMFD) + std::to_string(tipo == ecf::tpcCOO));
        rtl::WriteFileBytes(arq, "E00|COTEPE\r\n");
    }
    void ArquivoMFD_Binario_DLL(ecf::TBrioECFTipoDownloadMFD, const std::string& arq, const std::string& de,
                                const std::string& ate) override {
        pedidos.push_back("binario " + de + " " + ate);
        // A name containing "vazio" produces no file and no error, like a dump that ends normally
        // but leaves nothing behind. The length 6 is given explicitly because the data starts with
        // a zero byte, at which a plain literal would end.
        if (!rtl::ContainsText(arq, "vazio")) rtl::WriteFileBytes(arq, std::string("\x00\x01\x02MFD", 6));
    }
    // The management report: its index and the text of its lines, tags and all.
    void AbreRelatorioGerencial(int Indice) override { pedidos.push_back("relatorio " + std::to_string(Indice)); }
    // Lines are joined without adding anything, so each line break in relatorio came from the
    // component. Tests clear it between reports.
    void LinhaRelatorioGerencial(const std::string& Linha, int) override { relatorio += Linha; }
    void FechaRelatorio() override {}
    std::string relatorio;
};

TEST_F(ArquivosPAF, ArquivosDaMemoriaDeFitaDetalheComSeusNomesEAssinados) {
    ecf::TBrioECF::RegistraDriver(ecf::ecfQuattro, [](ecf::TBrioECF* o) -> std::unique_ptr<ecf::TBrioECFClass> {
        return std::make_unique<ECFMemorias>(o);
    });
    paf.gModeloECF = ecf::ecfQuattro;
    paf.gPortaECF = peer.SlavePath();
    ASSERT_TRUE(paf.AbrePortaSerial());
    auto* ecf = dynamic_cast<ECFMemorias*>(dm.BrioECF1->ECF());
    ASSERT_NE(ecf, nullptr);

    const std::string espelho = pasta.File("ESPELHO.TXT");
    // The hours 10:30 and 18:00 are given on purpose: the recorded request shows 00:00 for both,
    // so only the days reach the driver.
    EXPECT_TRUE(paf.EspelhoMFD(espelho, "", "", rtl::EncodeDateTime(2026, 12, 1, 10, 30, 0, 0),
                               rtl::EncodeDateTime(2026, 12, 16, 18, 0, 0, 0), true));
    EXPECT_TRUE(EADConfere(espelho));
    // The same path is used a second time, and the file has to be written and signed afresh, not
    // appended to.
    EXPECT_TRUE(paf.EspelhoMFD(espelho, "100", "120", 0, 0, false));
    EXPECT_TRUE(EADConfere(espelho));
    EXPECT_EQ(rtl::ReadFileBytes(espelho).substr(0, 13), "ESPELHO MFD\r\n");
    const std::string cotepe = pasta.File("COTEPE.TXT");
    EXPECT_TRUE(paf.ArqAC1704(cotepe, "100", "120", 0, 0, false));
    EXPECT_TRUE(EADConfere(cotepe));
    const std::string bin = pasta.File("MFD.BIN");
    EXPECT_TRUE(paf.ArquivoMFD(bin));
    // The dump must stay byte for byte as the driver wrote it, so no EAD line is added. The
    // signature goes into a file of the same name with the extension TXT.
    EXPECT_EQ(rtl::ReadFileBytes(bin), std::string("\x00\x01\x02MFD", 6));
    const std::string assinatura = rtl::ReadFileBytes(pasta.File("MFD.TXT"));
    EXPECT_EQ(assinatura.substr(0, 3), "EAD");
    // The signature file holds the signature of the binary file.
    EXPECT_TRUE(AssinaturaConfere(rtl::ReadFileBytes(bin), assinatura.substr(3)));
    // ArquivoMFD takes no range and passes zero dates, and day zero of TDateTime is 30 December
    // 1899, hence 30121899. The Cotepe request carries the finishing kind finMFD and counts by
    // COO.
    EXPECT_EQ(ecf->pedidos, (std::vector<std::string>{"espelho 01/12/2026 00:00 16/12/2026 00:00",
                                                      "espelho 100 120", "cotepe 100 120 11",
                                                      "binario 30121899 30121899"}));
}

// The same files from an ESC/ECF printer of a brand whose maker's library
// makes them: the component's files reach the library, come back signed and
// the ESC/ECF driver is active again after each.
TEST_F(ArquivosPAF, ArquivosDaMemoriaDeFitaDetalheNaESCECFPelaBibliotecaDoFabricante) {
    sim::TEscECFSim impressora(peer);
    // Unlike the generic printer above, this brand leads the ESC/ECF driver to the maker's library
    // for the memory files.
    impressora.SetRegistrador("15|0", escecftest::Identificacao("BEMATECH"));
    ecf::RegistraDriverEscECF();
    ecf::RegistraDriverBematech();
    paf.gModeloECF = ecf::ecfEscECF;
    paf.gPortaECF = peer.SlavePath();
    dm.BrioECF1->SetTimeOut(1);
    dm.BrioECF1->SetExibeMensagem(false);
    ASSERT_TRUE(paf.AbrePortaSerial());
    testsupport::TBibliotecaSim lib("Bemafi32.dll", "Bemafi32Sim", pasta.Path());
    // Each row starts with the COO and the date: 15 and 16 belong to 1 December, and 17 to the
    // 2nd. A range by dates and a range by COO can therefore be told apart from the texts that
    // come out.
    lib.Memoria("15|01122026|1|1|CUPOM FISCAL COO 15\n16|01122026|1|2|REDUCAO Z CRZ 1\n"
                "17|02122026|2|1|CUPOM FISCAL COO 17\n");
    // The first argument is the result the library will report. The value 1 lets the files be
    // made, and a negative one is used further down to make the call fail.
    lib.Arquivos(1, true);
    rtl::WriteFileBytes(pasta.File("BemaFi32.INI"), "[Sistema]\r\n");
    // Points the driver at the folder where the simulated library was placed; this has to happen
    // before the first file is asked for.
    dm.BrioECF1->ECF()->SetPathDLL(pasta.Path());

    const std::string espelhoData = pasta.File("ESPELHO_MFD_DATA.TXT");
    // Start and end are the same day, which includes the whole of it: both documents of 1 December
    // appear and COO 17 does not.
    ASSERT_TRUE(paf.EspelhoMFD(espelhoData, "", "", rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 1), true));
    // The 63 characters are the heading (22), the two documents (21 and 17), each with its line
    // break, and "EAD" (3). The comparison thus also shows that nothing stands between the last
    // document and the signature.
    EXPECT_EQ(rtl::ReadFileBytes(espelhoData).substr(0, 63),
              "ESPELHO MFD BEMATECH\r\nCUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\nEAD");
    EXPECT_TRUE(EADConfere(espelhoData));
    // The library needs the printer for itself, so the driver gives way during the call. This
    // check, repeated after each file, shows that it came back.
    EXPECT_TRUE(dm.BrioECF1->Ativo());
    const std::string espelhoCOO = pasta.File("ESPELHO_MFD_COO.TXT");
    ASSERT_TRUE(paf.EspelhoMFD(espelhoCOO, "17", "17", 0, 0, false));
    EXPECT_EQ(rtl::ReadFileBytes(espelhoCOO).substr(0, 46), "ESPELHO MFD BEMATECH\r\nCUPOM FISCAL COO 17\r\nEAD");
    EXPECT_TRUE(EADConfere(espelhoCOO));
    // The COO given as "17" reaches the library filled with zeros to six digits, and the C marks a
    // range by COO.
    EXPECT_NE(lib.Chamadas().find("EspelhoMFD(000017,000017,C,"), std::string::npos) << lib.Chamadas();

    // The Cotepe 17/04 file of a range of COOs: every kind of document, counted by COO.
    const std::string cotepe = pasta.File("MFDBE0123456789_17122026_101010.TXT");
    ASSERT_TRUE(paf.ArqAC1704(cotepe, "15", "16", 0, 0, false));
    const std::string texto = rtl::ReadFileBytes(cotepe);
    // COO 16 is a Z reduction, not a coupon, and it is in the file, so the range is not limited to
    // coupons. COO 17 lies just outside it.
    EXPECT_NE(texto.find("CUPOM FISCAL COO 15\r\nREDUCAO Z CRZ 1\r\nEAD"), std::string::npos) << texto;
    EXPECT_EQ(texto.find("COO 17"), std::string::npos);
    EXPECT_TRUE(EADConfere(cotepe));
    EXPECT_NE(lib.Chamadas().find("ArquivoMFDPath("), std::string::npos);
    EXPECT_TRUE(dm.BrioECF1->Ativo());

    // The binary dump, with the signature of its bytes in the text file beside it.
    const std::string bin = pasta.File("BE0123456789_17122026_101010.MFD");
    ASSERT_TRUE(paf.ArquivoMFD(bin));
    const std::string assinatura = rtl::ReadFileBytes(pasta.File("BE0123456789_17122026_101010.TXT"));
    ASSERT_EQ(assinatura.substr(0, 3), "EAD");
    EXPECT_TRUE(AssinaturaConfere(rtl::ReadFileBytes(bin), assinatura.substr(3)));
    EXPECT_NE(lib.Chamadas().find("DownloadMFD("), std::string::npos);
    EXPECT_TRUE(dm.BrioECF1->Ativo());

    // A library that fails: no file, nothing signed, the error shown.
    lib.Arquivos(-6, true);
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    const std::string falho = pasta.File("MFDFALHO.TXT");
    EXPECT_FALSE(paf.ArqAC1704(falho, "15", "16", 0, 0, false));
    // A failed call must not leave a partial file that could be taken for a valid one, and the
    // driver has to be active again even on this path.
    EXPECT_FALSE(rtl::FileExists(falho));
    EXPECT_EQ(dialogs->Calls().size(), 1u);
    EXPECT_TRUE(dm.BrioECF1->Ativo());
}

TEST_F(ArquivosPAF, ArquivoBinarioSemArquivoGeradoEAssinadorProprio) {
    ecf::TBrioECF::RegistraDriver(ecf::ecfQuattro, [](ecf::TBrioECF* o) -> std::unique_ptr<ecf::TBrioECFClass> {
        return std::make_unique<ECFMemorias>(o);
    });
    // A component of its own, without the module, so it starts with no signer assigned.
    ecf::TBrioECF componente;
    componente.SetModelo(ecf::ecfQuattro);
    // The request is refused before activation, while no port has been set yet, so the driver is
    // never asked for the dump.
    EXPECT_THROW(componente.PafMF_ArqMFD_Binario(pasta.File("mfd.bin"), 0, 0, true), ecf::EBrioECFNaoInicializado);
    componente.SetPorta(peer.SlavePath());
    componente.Ativar();
    // The name matters: ECFMemorias writes no file when it contains "vazio".
    const std::string vazio = pasta.File("vazio.bin");
    try {
        componente.PafMF_ArqMFD_Binario(vazio, 0, 0, true);
        // Reached only if no exception was thrown. A try block is used in place of EXPECT_THROW
        // because the message has to be compared as well.
        ADD_FAILURE() << "sem erro";
    } catch (const paf::EBrioEADException& e) {
        EXPECT_EQ(e.Message(), "Arquivo MFD: \"" + vazio + "\" não foi gerado");
    }
    EXPECT_FALSE(rtl::FileExists(pasta.File("vazio.TXT")));
    // No signer assigned: the component makes its own through the registered factory, which reads the
    // key of the installation.
    rtl::WriteFileBytes(pasta.File("BrioEAD.pem"), AsChaves().privada);
    paf::RegistraAssinadorEAD();
    const std::string bin = pasta.File("mfd.bin");
    componente.PafMF_ArqMFD_Binario(bin, 0, 0, true);
    const std::string assinatura = rtl::ReadFileBytes(pasta.File("mfd.TXT"));
    EXPECT_TRUE(AssinaturaConfere(rtl::ReadFileBytes(bin), assinatura.substr(3)));
    // The separate signature file ends with a line break, which AssinaturaConfere strips before it
    // converts the digits.
    EXPECT_EQ(assinatura.substr(assinatura.size() - 2), "\r\n");
    componente.Desativar();
}

TEST_F(ArquivosPAF, RelatorioDeIdentificacaoDoPAF) {
    ecf::TBrioECF::RegistraDriver(ecf::ecfQuattro, [](ecf::TBrioECF* o) -> std::unique_ptr<ecf::TBrioECFClass> {
        return std::make_unique<ECFMemorias>(o);
    });
    ecf::TBrioECF componente;
    componente.SetModelo(ecf::ecfQuattro);
    componente.SetPorta(peer.SlavePath());
    componente.Ativar();
    auto& drv = dynamic_cast<ECFMemorias&>(*componente.ECF());
    // A missing identification is reported by an exception with this text, before any report is
    // opened.
    EXPECT_EQ(paftest::Erro([&] { componente.PafMF_RelIdentificacaoPafECF(nullptr, 0); }),
              "IdentificacaoPaf não informado");

    paf::TBrioECFIdentificacaoPAF id;
    id.NumeroLaudo = "LAU0012026";
    id.DataLaudo = rtl::EncodeDate(2026, 3, 5);
    // Given with punctuation but printed as digits only: 12345678000190.
    id.Empresa().SetCNPJ("12.345.678/0001-90");
    id.Empresa().RazaoSocial = "BRIO SISTEMAS";
    id.Empresa().Endereco = "RUA A, 1";
    id.Empresa().Cidade = "CURITIBA";
    id.Empresa().Uf = "PR";
    id.Empresa().Cep = "80000-000";
    id.Empresa().Telefone = "4133330000";
    id.Empresa().Contato = "ANA";
    id.Paf().Nome = "QUENDOR";
    id.Paf().SetVersao("1.0.0");
    id.Paf().PrincipalExe().SetNome("quendor");
    // Digests are given in lower case here and expected in upper case in the report, so "abc"
    // appears as ABC.
    id.Paf().PrincipalExe().SetMD5("abc");
    // The folder is part of the name given, while the report shows ArqMD5.txt alone.
    id.ArquivoListaAutenticados().SetNome("/opt/quendor/ArqMD5.txt");
    id.ArquivoListaAutenticados().SetMD5("def");
    id.VersaoER = "02.06";
    id.ECFsAutorizados().New().NumeroSerie = "BE0123456789";
    // The printers are listed in the order in which they were added, one serial number on each
    // line.
    id.ECFsAutorizados().New().NumeroSerie = "EP0000000001";
    // The expected report is held in two parts because the entries for the other files go between
    // them. This first part ends with the heading of that section.
    const std::string corpo =
        "</linha_dupla>\r\nLAUDO NUMERO: <n>LAU0012026</n>\r\nEMISSÃO DO LAUDO: <n>05/03/2026</n>\r\n"
        "</linha_dupla>\r\n\r\n<n>EMPRESA DESENVOLVEDORA</n>\r\n</linha_simples>\r\n"
        "CNPJ........: 12345678000190\r\nRazao Social: BRIO SISTEMAS\r\nEndereco....: RUA A, 1\r\n"
        "Cidade/UF...: CURITIBA/PR\r\nCEP.........: 80000-000\r\nTelefone....: 4133330000\r\n"
        "Contato.....: ANA\r\n\r\n<n>IDENTIFICACAO DO PAF-ECF</n>\r\n</linha_simples>\r\n"
        "Nome Comerc.: QUENDOR\r\nVersao......: 1.0.0\r\nPrinc. Exec.: quendor\r\nMD-5........: ABC\r\n\r\n"
        "<n>OUTROS ARQUIVOS UTILIZADOS</n>\r\n</linha_simples>\r\n";
    // The line break at the start closes the section of other files, so it is there even when the
    // section has no entries.
    const std::string fim =
        "\r\n<n>ARQ. LISTA AUTENTICADOS</n>\r\n</linha_simples>\r\nArqMD5.txt\r\nMD-5: DEF\r\n\r\n"
        "<n>VERSAO ER-PAF-ECF</n>\r\n</linha_simples>\r\nER-PAF-ECF..: 02.06\r\n\r\n"
        "<n>ECFS AUTORIZADOS</n>\r\n</linha_simples>\r\nBE0123456789\r\nEP0000000001\r\n";
    // The lines reach the driver with their tags translated by the component.
    const auto traduzido = [&](const std::string& texto) { return componente.DecodificarTagsFormatacao(texto); };
    // A report of its own (index 2): no title block; no other files: the heading, the rule, an empty line.
    componente.PafMF_RelIdentificacaoPafECF(&id, 2);
    EXPECT_EQ(drv.relatorio, traduzido("\r\n" + corpo + fim));
    EXPECT_EQ(drv.pedidos.back(), "relatorio 2");
    // Without a report of its own: the centred title first; each other file by its name without folder.
    id.OutrosArquivos().Add("/opt/quendor/libbrio_ecf.so");
    id.OutrosArquivos().Items(0).SetMD5("0123");
    // The driver only appends, so the first report has to be removed before the second is
    // compared.
    drv.relatorio.clear();
    componente.PafMF_RelIdentificacaoPafECF(&id, 0);
    // The added file contributes its name, its digest and an empty line between the two parts. The
    // rest equals the first report, apart from the title block at the top.
    EXPECT_EQ(drv.relatorio,
              traduzido("\r\n</linha_dupla>\r\n<ce>IDENTIFICACAO DO PAF-ECF</ce>\r\n</linha_dupla>\r\n\r\n" + corpo +
                        "libbrio_ecf.so\r\nMD-5: 0123\r\n\r\n" + fim));
    componente.Desativar();
}

TEST_F(ArquivosPAF, ArquivosXMLDoBlocoXNaPasta) {
    // The path is set with its final slash, as the folder part of the names that will be searched.
    paf.gPathArqMenu = pasta.File("menu") + "/";
    EXPECT_EQ(paf.RetornaQuantArqXML(0), 0);  // a missing folder
    mkdir(pasta.File("menu").c_str(), 0755);
    EXPECT_EQ(paf.RetornaQuantArqXML(0), 0);
    // The names are chosen to test each condition alone: a second reduction in the opposite letter
    // case, a stock file, a reduction with another extension and a folder with a matching name.
    rtl::WriteFileBytes(pasta.File("menu/REDUCAO_16122026.xml"), "x");
    rtl::WriteFileBytes(pasta.File("menu/reducao_15122026.XML"), "x");
    rtl::WriteFileBytes(pasta.File("menu/ESTOQUE_30112026.xml"), "x");
    rtl::WriteFileBytes(pasta.File("menu/REDUCAO_16122026.txt"), "x");
    mkdir(pasta.File("menu/REDUCAO_pasta.xml").c_str(), 0755);
    // Kind 0 counts the two reductions whatever their letter case, without the text file and the
    // folder. Kind 1 counts the single stock file.
    EXPECT_EQ(paf.RetornaQuantArqXML(0), 2);
    EXPECT_EQ(paf.RetornaQuantArqXML(1), 1);
}

}  // namespace

// ---------------------------------------------------------------- the demo's simulated fiscal printer

// The script beside the program starts the simulated Bematech printer on a pseudo-terminal, whose
// link is the till's port; the Menu Fiscal's readings and memory files come from it and from the
// maker's library beside the till, which reads the printer's journal. A restarted printer goes on
// with its counters.
class ImpressoraFiscalDemo : public ArquivosPAF {
protected:
    void SetUp() override {
        ArquivosPAF::SetUp();
        std::filesystem::create_directories(demo.File("ECF"));
        std::filesystem::copy_file(QUENDOR_SCRIPT_ECF, demo.File("impressora-fiscal.sh"));
        // A link, not a copy, puts the simulated library beside the till under the name the driver
        // loads.
        std::filesystem::create_symlink(testsupport::TBibliotecaSim::Origem() + "Bemafi32.dll",
                                        demo.File("ECF/Bemafi32.dll"));
        // Set after the base SetUp, which points the application folder at pasta. The folder to
        // restore was saved there earlier, so the base TearDown still puts the right one back.
        rtl::SetApplicationPath(demo.File("ECF/"));
    }
    void TearDown() override {
        // The base goes first because it deactivates the component, which should happen while the
        // printer process still answers on its port.
        ArquivosPAF::TearDown();
        Para();
    }
    // Started as a user starts it: the script, for the printer alone.
    void Inicia() {
        impressora = fork();
        if (impressora == 0) {
            execl("/bin/sh", "sh", demo.File("impressora-fiscal.sh").c_str(), "--so-impressora",
                  static_cast<char*>(nullptr));
            // Reached only if the shell could not be started. _exit ends the child at once, so
            // that it does not run on as a second copy of the test program or flush its buffers.
            _exit(127);
        }
        // Up to a minute: on a loaded machine the script and the printer may start slowly.
        for (int i = 0; i < 1200 && !std::filesystem::exists(Porta()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // exists() follows links, so a link whose terminal has gone counts as missing. A failure
        // here ends only this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(std::filesystem::exists(Porta()));
    }
    void Para() {
        // Nothing is done when no printer runs or when fork failed with -1, so TearDown may call
        // this after a test has already stopped the printer.
        if (impressora <= 0) return;
        kill(impressora, SIGTERM);
        // Waits until the process has really ended, so that a restart does not meet the old
        // printer still at work.
        waitpid(impressora, nullptr, 0);
        impressora = 0;
    }
    std::string Porta() const { return demo.File("ECF/ECF-BEMATECH"); }
    void Ativa() {
        paf.gModeloECF = ecf::ecfBematech;
        paf.gPortaECF = Porta();
        dm.BrioECF1->SetTimeOut(2);
        dm.BrioECF1->SetExibeMensagem(false);
        ASSERT_TRUE(paf.AbrePortaSerial());
    }
    std::string Le(const std::string& nome) {
        const std::string arq = demo.File("ECF/" + nome);
        // A missing file gives an empty text, so a search in it simply finds nothing and the check
        // fails with its message.
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    testsupport::TempDir demo;
    // Zero means that no printer is running. After Inicia it holds the process started, which Para
    // ends and collects.
    pid_t impressora = 0;
};

TEST_F(ImpressoraFiscalDemo, LeiturasEArquivosDoMenuFiscal) {
    ecf::RegistraDriverBematech();
    ASSERT_NO_FATAL_FAILURE(Inicia());
    ASSERT_NO_FATAL_FAILURE(Ativa());
    ecf::TBrioECF& e = *dm.BrioECF1;
    EXPECT_EQ(rtl::Trim(e.NumSerie()), "BE091010100011200042");
    e.AbreCupom();
    // Two units at 2.50 make the total of 5.00 expected in the journal, in the X reading and after
    // the restart. The payment of 10 is larger on purpose, so total and amount paid cannot be
    // confused.
    e.VendeItem("1", "AGUA MINERAL", "18", 2, 2.5);
    e.SubtotalizaCupom();
    e.EfetuaPagamento("01", 10);
    e.FechaCupom();
    // Read before the readings below, which take numbers of their own, so this is the number of
    // the coupon.
    const std::string coo = rtl::Trim(e.NumCupom());
    paf.LeituraX(false, "");
    // LMF printed, by dates and by reductions.
    const rtl::TDateTime hoje = rtl::Date();
    paf.MemoriaFiscal("", "", hoje, hoje, false, true, false, "");
    // Reduction 1 to 1 appears in the journal as 000001000001, the two limits with six digits
    // each.
    paf.MemoriaFiscal("1", "1", 0, 0, false, false, true, "");
    EXPECT_TRUE(dialogs->Calls().empty()) << dialogs->Calls().front().text;
    const std::string diario = Le("MemoriaSimulada.txt");
    EXPECT_NE(diario.find("CUPOM FISCAL ITENS:1 TOTAL R$ 5,00 PAGO R$ 10,00"), std::string::npos) << diario;
    EXPECT_NE(diario.find("LEITURA X GT R$ 5,00"), std::string::npos) << diario;
    EXPECT_NE(diario.find("LEITURA DA MEMORIA FISCAL 000001000001"), std::string::npos) << diario;

    // The memory files and the mirror, through the maker's library beside the till.
    const std::string mf = demo.File("ECF/ECF.MF"), mfd = demo.File("ECF/ECF.MFD");
    EXPECT_TRUE(paf.ArquivoMF(mf));
    EXPECT_TRUE(paf.ArquivoMFD(mfd));
    EXPECT_TRUE(paf.EspelhoMFD(demo.File("ECF/ESPELHO.TXT"), "", "", hoje, hoje, true));
    EXPECT_TRUE(paf.EspelhoMFD(demo.File("ECF/ESPELHO_COO.TXT"), coo, coo, 0, 0, false));
    EXPECT_TRUE(paf.ArqAC1704(demo.File("ECF/AC1704.TXT"), "", "", hoje, hoje, true));
    // Any message shown since the start of the test would be an error. The text of the first one
    // is read only if the check fails, so an empty list does no harm.
    EXPECT_TRUE(dialogs->Calls().empty()) << dialogs->Calls().front().text;
    EXPECT_TRUE(rtl::FileExists(mf));
    EXPECT_TRUE(rtl::FileExists(mfd));
    for (const char* arq : {"ESPELHO.TXT", "ESPELHO_COO.TXT", "AC1704.TXT"})
        EXPECT_NE(Le(arq).find("COO:" + std::string(6 - coo.size(), '0') + coo + " CUPOM FISCAL"), std::string::npos)
            << arq << ": " << Le(arq);
    // The X reading was made on the same day but has another COO, so a mirror limited to the
    // coupon's number must not contain it.
    EXPECT_EQ(Le("ESPELHO_COO.TXT").find("LEITURA X"), std::string::npos);

    // Stopped and started again, the printer goes on from its counters.
    e.Desativar();
    // The component was deactivated first, so it holds no open port when the process goes away.
    // The new process has to take its counters from what the old one stored.
    Para();
    ASSERT_NO_FATAL_FAILURE(Inicia());
    ASSERT_NO_FATAL_FAILURE(Ativa());
    // (the X and the two printed fiscal memory readings each had a COO of their own)
    EXPECT_EQ(rtl::StrToInt(rtl::Trim(e.NumCupom())), rtl::StrToInt(coo) + 3);
    EXPECT_DOUBLE_EQ(e.GrandeTotal(), 5.0);
}
