#include "paf/CharPrinter.h"

#include <gtest/gtest.h>

#include <filesystem>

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
    ASSERT_TRUE(peer.WaitReceived(14, 2000));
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
}

}  // namespace
