#include "paf/CharPrinter.h"

#include <gtest/gtest.h>

#include <cups/cups.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/rtl/Files.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"

namespace {

using paf::Printer;
using paf::TCharPrinter;

class CharPrinter : public ::testing::Test {
protected:
    ~CharPrinter() override { Printer().Porta = anterior; }
    std::string anterior = Printer().Porta;
    testsupport::TempDir dir;

    static void Recibo(TCharPrinter& p) {
        p.OpenDoc("");
        p.SendData("\x1b@");
        p.SendData("ABC\r\n");
        p.SendData("\x0c");
        p.CloseDoc();
    }
};

TEST_F(CharPrinter, ReceiptBytesReachASerialPrinterUnchanged) {
    sim::TPtyPeer peer;
    Printer().Porta = peer.SlavePath();
    TCharPrinter p;
    p.OpenDoc("");
    p.SendData("\x1b@");
    p.SendData("ABC\r\n");
    p.SendData("");
    p.SendData("Preço\n\x0c");  // one byte per character in the ANSI code page; LF not turned into CR LF
    p.CloseDoc();
    ASSERT_TRUE(peer.WaitReceived(14, 10000));
    EXPECT_EQ(peer.Received(), std::string("\x1b\x40\x41\x42\x43\x0d\x0aPre\xe7o\x0a\x0c"));
}

TEST_F(CharPrinter, JobsGoToAFileOrASpoolFolder) {
    Printer().Porta = dir.File("saida.prn");
    TCharPrinter p;
    Recibo(p);
    Recibo(p);
    EXPECT_EQ(rtl::ReadFileBytes(dir.File("saida.prn")), std::string("\x1b@ABC\r\n\x0c\x1b@ABC\r\n\x0c"));

    // OpenDoc twice, then CloseDoc: one job.
    std::string spool = dir.Path() + "spool";
    std::filesystem::create_directory(spool);
    Printer().Porta = spool;
    p.OpenDoc("");
    p.OpenDoc("");
    p.SendData("X");
    p.CloseDoc();
    p.CloseDoc();
    std::vector<std::string> jobs;
    for (const auto& e : std::filesystem::directory_iterator(spool)) jobs.push_back(rtl::ReadFileBytes(e.path()));
    EXPECT_EQ(jobs, (std::vector<std::string>{"X"}));
}

TEST_F(CharPrinter, AnUnreachablePrinterPrintsNothingAndRaisesNothing) {
    Printer().Porta = dir.File("nao/existe/lp0");
    TCharPrinter p;
    p.SendData("sem documento");  // no document open: nothing happens
    p.OpenDoc("");
    ASSERT_NE(p.PrintStream(), nullptr);
    EXPECT_EQ(p.PrintStream()->Handle(), -1);
    EXPECT_EQ(p.PrintStream()->Write("ABC", 3), 0);
    EXPECT_NO_THROW(p.SendData("ABC"));
    p.CloseDoc();
    EXPECT_EQ(p.PrintStream(), nullptr);
    EXPECT_FALSE(p.Impresso());
}


// A real cupsd of the test's own on a local socket, with one queue whose
// back end appends each job to a file.
class CupsDeTeste : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access("/usr/sbin/cupsd", X_OK) != 0 || ::access("/usr/sbin/lpadmin", X_OK) != 0)
            GTEST_SKIP() << "cupsd e lpadmin não instalados (pacotes cups e cups-bsd): teste com CUPS real pulado";
        const std::string d = dir.Path();
        ::chmod(d.c_str(), 0755);  // the back end runs as the spooler's user
        for (const char* sub : {"spool", "tmp", "cache", "state", "out", "bin/backend"})
            std::filesystem::create_directories(d + sub);
        ::chmod((d + "out").c_str(), 0777);
        ::chmod((d + "tmp").c_str(), 0777);
        for (const char* sub : {"filter", "daemon", "cgi-bin", "notifier", "monitor"})
            std::filesystem::create_symlink(std::string("/usr/lib/cups/") + sub, d + "bin/" + sub);
        Escreve(d + "bin/backend/arquivo",
                "#!/bin/sh\n"
                "if [ $# -eq 0 ]; then echo 'direct arquivo \"Unknown\" \"Arquivo\"'; exit 0; fi\n"
                "f=\"${DEVICE_URI#arquivo:}\"\n"
                "if [ -n \"$6\" ]; then cat \"$6\" >> \"$f\"; else cat >> \"$f\"; fi\n");
        ::chmod((d + "bin/backend/arquivo").c_str(), 0755);
        socket = d + "cups.sock";
        Escreve(d + "cupsd.conf", "Listen " + socket +
                                      "\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                      "</Policy>\n");
        Escreve(d + "cups-files.conf", "ServerRoot " + d + "\nRequestRoot " + d + "spool\nTempDir " + d +
                                           "tmp\nCacheDir " + d + "cache\nStateDir " + d + "state\nErrorLog " + d +
                                           "error_log\nAccessLog " + d + "access_log\nPageLog " + d +
                                           "page_log\nServerBin " + d + "bin\nDataDir /usr/share/cups\n");
        pid = ::fork();
        if (pid == 0) {
            ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (d + "cupsd.conf").c_str(), "-s",
                    (d + "cups-files.conf").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        for (int i = 0; i < 600 && ::access(socket.c_str(), F_OK) != 0; ++i)  // 30 s: a loaded machine
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(::access(socket.c_str(), F_OK), 0) << "cupsd não abriu " << socket;
        ASSERT_EQ(Roda("/usr/sbin/lpadmin -h " + socket + " -p recibo -E -v arquivo:" + d + "out/recibo.prn"), 0);
        ASSERT_EQ(Roda("/usr/sbin/lpadmin -h " + socket + " -d recibo"), 0);
        cupsSetServer(socket.c_str());
        Printer().Porta.clear();
    }
    void TearDown() override {
        cupsSetServer(nullptr);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    static void Escreve(const std::string& arq, const std::string& texto) { std::ofstream(arq) << texto; }
    static int Roda(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }
    // The queue's file once it holds `n` bytes (within 10 s).
    std::string Saida(size_t n) {
        const std::string arq = dir.File("out/recibo.prn");
        for (int i = 0; i < 200; ++i) {
            if (rtl::FileSize(arq) >= static_cast<int64_t>(n)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return rtl::FileExists(arq) ? rtl::ReadFileBytes(arq) : std::string();
    }

    ~CupsDeTeste() override { Printer().Porta = anterior; }
    std::string anterior = Printer().Porta;
    testsupport::TempDir dir;
    std::string socket;
    pid_t pid = -1;
};

TEST_F(CupsDeTeste, SemPortaOTrabalhoVaiCruParaODestinoPadrao) {
    TCharPrinter p;
    p.OpenDoc("");
    p.SendData("\x1b@");
    p.SendData("Preço\r\n");
    p.SendData("\x0c");
    p.CloseDoc();
    EXPECT_TRUE(p.Impresso()) << p.Erro();
    EXPECT_EQ(Saida(10), std::string("\x1b@Pre\xe7o\r\n\x0c"));

    // A queue named by the document; one that does not exist is reported.
    p.Destino = "recibo";
    p.OpenDoc("");
    p.SendData("X");
    p.CloseDoc();
    EXPECT_TRUE(p.Impresso()) << p.Erro();
    EXPECT_EQ(Saida(11), std::string("\x1b@Pre\xe7o\r\n\x0cX"));
    p.Destino = "nao_existe";
    p.OpenDoc("");
    p.SendData("Y");
    p.CloseDoc();
    EXPECT_FALSE(p.Impresso());
    EXPECT_FALSE(p.Erro().empty());
}

TEST_F(CharPrinter, SemImpressoraPadraoNadaContaComoImpresso) {
    // No CUPS on this socket: the job is refused, and said so.
    cupsSetServer(dir.File("sem_cups.sock").c_str());
    Printer().Porta.clear();
    TCharPrinter p;
    p.OpenDoc("");
    p.SendData("ABC");
    p.CloseDoc();
    cupsSetServer(nullptr);
    EXPECT_FALSE(p.Impresso());
    EXPECT_FALSE(p.Erro().empty());
}

}  // namespace
