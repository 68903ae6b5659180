// The scriptable peer against a real TBrioDevice on the other end of the pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/device/BrioDevice.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"

namespace {

using device::TBrioDevice;

struct Connected {
    sim::TPtyPeer peer;
    TBrioDevice dev;
    Connected() {
        dev.SetPorta(peer.SlavePath());
        dev.Ativar();
    }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(PtyPeer, ExpectedBytesGetTheirAnswerAndEverythingIsRecorded) {
    Connected c;
    c.peer.Expect("\x1b" "A").Answer("\x06" "OK", 20).Expect("\x1b" "B").Answer("\x15");
    c.dev.EnviaString("\x1b" "A");
    EXPECT_EQ(c.dev.LeString(1000, 3), "\x06" "OK");
    c.dev.EnviaString("\x1b" "B");
    EXPECT_EQ(c.dev.LeByte(1000), 0x15);
    EXPECT_TRUE(c.peer.WaitIdle(1000));
    EXPECT_EQ(c.peer.Received(), "\x1b" "A" "\x1b" "B");
    EXPECT_TRUE(c.peer.Errors().empty());
}

TEST(PtyPeer, ABytesMismatchEndsTheScriptAndIsReported) {
    Connected c;
    c.peer.Expect("ABC").Answer("never");
    c.dev.EnviaString("ABX");
    EXPECT_THROW(c.dev.LeString(300), device::EBrioDeviceTimeOut);
    ASSERT_EQ(c.peer.Errors().size(), 1u);
    EXPECT_EQ(c.peer.Errors()[0], "esperado \"ABC\", recebido \"ABX\"");
}

TEST(PtyPeer, SilentPeerRecordsAndSavesToFile) {
    testsupport::TempDir dir;
    Connected c;
    std::string live = dir.File("live.txt");
    c.peer.SetRecordFile(live);
    c.dev.EnviaString("linha 1\r\n");
    c.dev.EnviaString(std::string("\0\xff", 2));
    ASSERT_TRUE(c.peer.WaitReceived(11, 10000));
    EXPECT_THROW(c.dev.LeString(100), device::EBrioDeviceTimeOut);
    c.peer.SaveReceived(dir.File("saved.txt"));
    EXPECT_EQ(ReadFile(dir.File("saved.txt")), std::string("linha 1\r\n\0\xff", 11));
    EXPECT_EQ(ReadFile(live), std::string("linha 1\r\n\0\xff", 11));
}

// The last of four pieces 100 ms apart comes 300 ms after the request, and a reader on time gets
// them one by one. A reader held up past the last piece (a loaded machine) gets them in one read
// and cannot see the pace: that exchange is done again, three times at most, each time told.
TEST(PtyPeer, AnswerInPiecesKeepsItsPace) {
    using Clock = std::chrono::steady_clock;
    for (int tentativa = 1;; ++tentativa) {
        Connected c;
        c.peer.ExpectUntil("\r").AnswerInPieces("ABCD", 1, 100);
        const auto start = Clock::now();
        const auto desde = [&start] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        };
        c.dev.EnviaString("status?\r");
        std::string got;
        int reads = 0;
        long long primeira = 0;
        while (got.size() < 4 && reads < 10) {
            got += c.dev.LeString(2000);
            if (reads++ == 0) primeira = desde();
        }
        const long long ms = desde();
        EXPECT_EQ(got, "ABCD");
        EXPECT_GE(ms, 290);
        if (reads >= 2 || primeira < 290 || tentativa == 3) {
            EXPECT_GE(reads, 2) << "a primeira leitura voltou aos " << primeira << " ms";  // one by one
            break;
        }
        std::printf("PtyPeer: a primeira leitura voltou aos %lld ms com as quatro partes; nova tentativa (%d de 3)\n",
                    primeira, tentativa + 1);
        std::fflush(stdout);
    }
}

TEST(PtyPeer, HandlerAnswersWhatTheScriptLeaves) {
    Connected c;
    c.peer.SetHandler([](sim::TPtyPeer& peer, std::string& pending) {
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            peer.Send("eco:" + pending.substr(0, end) + "\n");
            pending.erase(0, end + 1);
        }
    });
    c.dev.EnviaString("um\ndo");
    EXPECT_EQ(c.dev.LeString(1000, 0, "\n"), "eco:um\n");
    c.dev.EnviaString("is\n");
    EXPECT_EQ(c.dev.LeString(1000, 0, "\n"), "eco:dois\n");
}

// What a handler sends with nothing ahead of it reaches the program while the handler still works
// (an acknowledgement before the reply is worked out); what it sends later follows in order.
TEST(PtyPeer, AHandlersAnswerGoesOutWhileItStillWorks) {
    Connected c;
    std::mutex m;
    std::condition_variable lido;
    bool programaLeu = false;
    bool esperou = false;
    c.peer.SetHandler([&](sim::TPtyPeer& peer, std::string& pending) {
        pending.clear();
        peer.Send("A");
        std::unique_lock<std::mutex> g(m);
        esperou = lido.wait_for(g, std::chrono::seconds(5), [&] { return programaLeu; });
        peer.Send("B");
        peer.Send("C", 100);
    });
    c.dev.EnviaString("?");
    EXPECT_EQ(c.dev.LeString(2000, 1), "A");
    {
        std::lock_guard<std::mutex> g(m);
        programaLeu = true;
    }
    lido.notify_all();
    EXPECT_EQ(c.dev.LeString(2000, 2), "BC");
    std::lock_guard<std::mutex> g(m);
    EXPECT_TRUE(esperou);
}

}  // namespace
