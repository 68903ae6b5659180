// The simulated printers against frames written byte by byte as the printers' layouts give them:
// each simulator takes the worked frames, refuses them with one check byte wrong, and answers in
// frames whose check bytes have the layouts' properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/BrioDevice.h"
#include "sim/DataRegisSim.h"
#include "sim/ICashSim.h"
#include "sim/MecafSim.h"
#include "sim/PtyPeer.h"
#include "sim/SchalterSim.h"
#include "sim/SwedaSTXSim.h"
#include "sim/YancoSim.h"

namespace {

using device::TBrioDevice;

std::string Errado(std::string frame) {
    frame.back() = static_cast<char>(frame.back() + 1);
    return frame;
}

struct Linha {
    sim::TPtyPeer Peer;
    TBrioDevice Dev;
    Linha() {
        Dev.SetPorta(Peer.SlavePath());
        Dev.Ativar();
    }
    // Everything that arrives until the line is quiet for the given time.
    std::string Recebe(int ms = 400) {
        std::string r;
        try {
            for (;;) r += static_cast<char>(Dev.LeByte(ms));
        } catch (const device::EBrioDeviceTimeOut&) {
        }
        return r;
    }
    // The frame with its last check byte wrong gets Recusa; the frame itself, its reply.
    std::string RecusaEDepoisResponde(const std::string& frame, const std::string& recusa) {
        Dev.EnviaString(Errado(frame));
        EXPECT_EQ(Recebe(), recusa);
        Dev.EnviaString(frame);
        return Recebe();
    }
};

unsigned Soma(const std::string& b) {
    unsigned s = 0;
    for (unsigned char c : b) s += c;
    return s;
}

TEST(SimuladoresDeImpressora, Yanco) {
    Linha l;
    sim::TYancoSim impressora(l.Peer);
    const std::string r = l.RecusaEDepoisResponde(std::string("\x02" "0001" "25" "\x03\x01\x2D", 10), "\x15");
    ASSERT_GT(r.size(), 11u);
    EXPECT_EQ(r[0], '\x14');  // DC4, then the reply
    const std::string f = r.substr(1);
    EXPECT_EQ(f.substr(0, 7), "\x02" "000125");
    EXPECT_EQ(f[f.size() - 3], '\x03');
    const unsigned s = Soma(f.substr(0, f.size() - 2)) % 65536;
    EXPECT_EQ(static_cast<unsigned char>(f[f.size() - 2]), s / 256);
    EXPECT_EQ(static_cast<unsigned char>(f[f.size() - 1]), s % 256);
}

TEST(SimuladoresDeImpressora, Schalter) {
    Linha l;
    sim::TSchalterSim impressora(l.Peer);
    // 79: wrong check byte.
    const std::string r = l.RecusaEDepoisResponde(std::string("\x1b" "f" "\xDF\x20\x20" "\x60", 6), "\x4F");
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r.substr(0, 3), "\x1b" "f" "\xDF");
    EXPECT_EQ(Soma(r) % 256, 0u);
}

TEST(SimuladoresDeImpressora, DataRegis) {
    Linha l;
    sim::TDataRegisSim impressora(l.Peer);
    // The reply with data: 08h CR, then a block FEh seq letter length data check, SUB on the
    // last block, CR. A wrong frame is not answered at all.
    const std::string r = l.RecusaEDepoisResponde(std::string("\xFE\x01" "R" "\x00" "R", 5), "");
    EXPECT_EQ(impressora.FramesInvalidos(), 1);
    EXPECT_EQ(impressora.Comandos(), std::vector<std::string>{"R"});
    ASSERT_GT(r.size(), 8u) << r;
    EXPECT_EQ(r.substr(0, 2), "\x08\r");
    const std::string b = r.substr(2);
    ASSERT_EQ(static_cast<unsigned char>(b[0]), 0xFE);
    EXPECT_EQ(b[2], 'R');
    const size_t n = static_cast<unsigned char>(b[3]);
    ASSERT_GE(b.size(), 4 + n + 2);
    EXPECT_EQ(static_cast<unsigned char>(b[4 + n]), Soma(b.substr(2, 2 + n)) % 256);
    EXPECT_EQ(b.back(), '\r');
    EXPECT_TRUE(b.size() == 4 + n + 2 || b.substr(5 + n) == "\x1A\r");
}

TEST(SimuladoresDeImpressora, ICash) {
    Linha l;
    sim::TICashSim impressora(l.Peer);
    const std::string r = l.RecusaEDepoisResponde(std::string("\x02" "67081" "\x03\x01\x0B", 9), "\x15");
    ASSERT_GT(r.size(), 9u);
    EXPECT_EQ(r[0], '\x06');
    const std::string f = r.substr(3);  // after ACK, ST1 and ST2
    EXPECT_EQ(f[0], '\x02');
    EXPECT_EQ(f[f.size() - 3], '\x03');
    const unsigned s = Soma(f.substr(0, f.size() - 2));
    EXPECT_EQ(static_cast<unsigned char>(f[f.size() - 2]), (s / 256) % 256);
    EXPECT_EQ(static_cast<unsigned char>(f[f.size() - 1]), s % 256);
}

TEST(SimuladoresDeImpressora, SwedaSTX) {
    Linha l;
    sim::TSwedaSTXSim impressora(l.Peer);
    // The status query "34" with sequence 43: ACK, then one block STX seq task type code data ETX
    // check, the check byte the sum of the bytes before it.
    const std::string r = l.RecusaEDepoisResponde(std::string("\x02\x2B" "34" "\x03\x97", 6), "\x15");
    EXPECT_EQ(impressora.Comandos(), std::vector<std::string>{"34"});
    ASSERT_GT(r.size(), 12u) << r;
    EXPECT_EQ(r[0], '\x06');
    const std::string b = r.substr(1);
    EXPECT_EQ(b.substr(0, 4), "\x02\x2B" "34");
    EXPECT_NE(std::string("+-").find(b[4]), std::string::npos);
    EXPECT_EQ(b.find_first_not_of("0123456789", 5), 9u);
    ASSERT_EQ(b[b.size() - 2], '\x03');
    EXPECT_EQ(static_cast<unsigned char>(b.back()), Soma(b.substr(0, b.size() - 1)) % 256);
}

TEST(SimuladoresDeImpressora, Mecaf) {
    Linha l;
    sim::TMecafSim impressora(l.Peer);
    // No check byte: a frame without ESC "$" after its STX is refused with error 12 (terminator
    // out of the protocol); the status query "32" gets "+", four zeros and five hexadecimal
    // pairs, between STX and ETX.
    l.Dev.EnviaString(std::string("\x02" "32" "\x03"));
    EXPECT_EQ(l.Recebe(), "\x02" "-000012" "\x03");
    EXPECT_TRUE(impressora.Comandos().empty());
    l.Dev.EnviaString(std::string("\x02\x1b" "$" "32" "\x03"));
    const std::string r = l.Recebe();
    ASSERT_EQ(r.size(), 17u) << r;
    EXPECT_EQ(r.substr(0, 6), "\x02" "+0000");
    EXPECT_EQ(r.find_first_not_of("0123456789ABCDEF", 6), 16u) << r;
    EXPECT_EQ(r.back(), '\x03');
    EXPECT_EQ(impressora.Comandos(), std::vector<std::string>{"32"});
}

}  // namespace
