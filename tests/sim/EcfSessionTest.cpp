// Recorded real-printer sessions replayed through the pseudo-terminal peer and a TBrioDevice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/device/BrioDevice.h"
#include "sim/EcfSession.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kSessions = std::string(QUENDOR_SHARED_DIR) + "/oracles/ecf-sessions";

std::vector<std::string> SessionFiles() {
    std::vector<std::string> files;
    // A missing directory gives an empty list instead of an exception from the iterator;
    // SessionsOfSeveralMakersAreThere then fails for lack of makers.
    if (std::filesystem::is_directory(kSessions))
        for (const auto& e : std::filesystem::directory_iterator(kSessions))
            if (e.path().extension() == ".txt") files.push_back(e.path().filename().string());
    // Directory iteration order is unspecified, so sorting keeps the test order the same between
    // runs.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(EcfSessionReader, DecodesTheEscapesOfTheRecordings) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    // The second case holds NUL bytes, so its expected string needs the explicit length 8; built
    // from the bare literal it would stop after \x02\x05.
    const Case cases[] = {
        {"abc", "abc"},
        {"\\x02\\x05\\x00\\x1b# ^\\x00", std::string("\x02\x05\x00\x1b# ^\x00", 8)},
        {"\\xFF\\xc0", "\xff\xc0"},
        {"a\\r\\nb\\tc\\\\d", "a\r\nb\tc\\d"},
        {"  fim com brancos  ", "  fim com brancos  "},
    };
    for (const auto& c : cases) EXPECT_EQ(sim::DecodeEscaped(c.text), c.bytes) << c.text;
    // One hex digit, non-hex digits, an unknown escape letter and a lone final backslash must each
    // throw rather than pass through as text.
    for (const char* bad : {"\\x4", "\\xZZ", "\\q", "fim\\"}) EXPECT_THROW(sim::DecodeEscaped(bad), rtl::Exception) << bad;
}

TEST(EcfSessionReader, ReadsLinesAndNamesTheBadOne) {
    testsupport::TempDir dir;
    // The CR before a newline is dropped and the blank line makes no step, but the trailing space
    // of "tail " is data and stays.
    auto s = sim::LoadSession(dir.Write("ok.txt", "W \\x1bA\nR \\x06\r\n\nR tail \n"));
    ASSERT_EQ(s.Steps.size(), 3u);
    EXPECT_TRUE(s.Steps[0].Write);
    // The literal is split because C++ would read the A as a third hex digit of \x1b.
    EXPECT_EQ(s.Steps[0].Bytes, "\x1b" "A");
    EXPECT_FALSE(s.Steps[1].Write);
    EXPECT_EQ(s.Steps[1].Bytes, "\x06");
    EXPECT_EQ(s.Steps[2].Bytes, "tail ");

    std::string bad = dir.Write("bad.txt", "W ok\nX nada\n");
    try {
        sim::LoadSession(bad);
        FAIL() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), bad + ", linha 2: esperado \"W \" ou \"R \"");
    }
    EXPECT_THROW(sim::LoadSession(dir.File("nenhum.txt")), rtl::Exception);
}

class EcfSessionReplay : public ::testing::TestWithParam<std::string> {};

// Plays a session against the peer: each recorded TX is sent, each RX read back by its length.
void Replay(const sim::TSession& session, size_t pieceSize, int intervalMs) {
    sim::TPtyPeer peer;
    sim::ScriptSession(peer, session, 0, pieceSize, intervalMs);
    device::TBrioDevice dev;
    dev.SetPorta(peer.SlavePath());
    dev.SetBaud(115200);
    dev.Ativar();
    std::string sent;
    for (const auto& step : session.Steps) {
        if (step.Write) {
            dev.EnviaString(step.Bytes);
            sent += step.Bytes;
        } else {
            // A failed ASSERT leaves only Replay, not the calling test. Asking for the exact
            // recorded length makes the read collect a reply that arrives in several parts.
            ASSERT_EQ(dev.LeString(3000, static_cast<int>(step.Bytes.size())), step.Bytes);
        }
    }
    EXPECT_TRUE(peer.WaitIdle(3000));
    // The message is evaluated only on failure, so front() is reached only when there is an error
    // to show.
    EXPECT_TRUE(peer.Errors().empty()) << peer.Errors().front();
    EXPECT_EQ(dev.Serial().WaitingData(), 0);
    // The peer may still be taking in bytes when the last step is a write, so wait for the full
    // count before comparing.
    ASSERT_TRUE(peer.WaitReceived(sent.size(), 10000));
    EXPECT_EQ(peer.Received(), sent);
}

// Sending each recorded TX brings back exactly the recorded RX, and nothing more.
TEST_P(EcfSessionReplay, RecordedBytesComeBackExactly) {
    sim::TSession session = sim::LoadSession(kSessions + "/" + GetParam());
    ASSERT_FALSE(session.Steps.empty());
    Replay(session, 0, 0);
}

// The same when every reply trickles in small pieces.
TEST(EcfSessionReplay, RepliesInPiecesAreAssembled) {
    for (const char* name : {"daruma-FS345-read-memory.txt", "epson-FBIII-add-item.txt", "fiscnet-FiscNetECF-totalize.txt"}) {
        SCOPED_TRACE(name);
        Replay(sim::LoadSession(kSessions + "/" + name), 7, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Recorded, EcfSessionReplay, ::testing::ValuesIn(SessionFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Test names accept only letters, digits and underscores, and must be
                             // unique. SessionFiles lets through only ".txt" names, so cutting
                             // four characters is in range: "epson-FBIII-add-item.txt" becomes
                             // "epson_FBIII_add_item".
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(EcfSessionReplay, SessionsOfSeveralMakersAreThere) {
    std::set<std::string> makers;
    for (const auto& f : SessionFiles()) makers.insert(f.substr(0, f.find('-')));
    for (const char* m : {"bematech", "daruma", "epson", "fiscnet", "sweda", "elgin", "dataregis"})
        EXPECT_TRUE(makers.count(m)) << m;
}

// A driver that sends the wrong bytes gets no reply and the mismatch names both sides.
TEST(EcfSessionReplay, WrongBytesGetNoReply) {
    sim::TSession session = sim::LoadSession(kSessions + "/bematech-MP20-add-item.txt");
    sim::TPtyPeer peer;
    sim::ScriptSession(peer, session);
    device::TBrioDevice dev;
    dev.SetPorta(peer.SlavePath());
    dev.Ativar();
    std::string wrong = session.Steps[0].Bytes;
    // Flipping the lowest bit of the last byte keeps the length, so the peer sees a full-sized
    // request with one wrong byte, not a short one.
    wrong.back() ^= 0x01;
    dev.EnviaString(wrong);
    EXPECT_THROW(dev.LeString(200), device::EBrioDeviceTimeOut);
    ASSERT_EQ(peer.Errors().size(), 1u);
    // rfind from position 0 is a prefix test: only the expected half of the message is compared.
    EXPECT_EQ(peer.Errors()[0].rfind("esperado \"" + sim::Printable(session.Steps[0].Bytes) + "\"", 0), 0u);
}

}  // namespace
