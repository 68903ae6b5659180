// TBrioDevice over a pseudo-terminal peer, a local TCP listener and files.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/device/BrioDevice.h"
#include "platform/rtl/Classes.h"
#include "sim/PtyPeer.h"
#include "tests/support/TempDir.h"

namespace {

using device::EBrioDeviceErro;
using device::EBrioDeviceTimeOut;
using device::TBrioDevice;
using device::TBrioHandShake;
using device::TBrioSerialParity;
using device::TBrioSerialStop;
using Clock = std::chrono::steady_clock;

// The cast truncates to whole milliseconds, so 199.9 ms counts as 199 and lower bounds need a
// little slack. The steady clock keeps a change of the system time out of the result.
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Binary mode keeps each \r\n as it was written. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The message of what `f` throws, or "" when it throws nothing.
template <class F>
std::string MessageOf(F f) {
    // Only rtl::Exception is turned into text; any other exception type leaves this function and
    // fails the test.
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

// Restores the process-wide port map after a test that changes it.
struct PortMapGuard {
    // Being a destructor, this also runs when an ASSERT returns early, so a failed test does not
    // pass its port map on to the next one.
    ~PortMapGuard() { TBrioDevice::LimparMapaPortas(true); }
};

// The device is declared after the peer and is therefore destroyed first, while the other end
// still exists. SetUp only names the port: each test opens it itself, which leaves room to change
// line settings or check the closed state beforehand.
struct PeerFixture : ::testing::Test {
    sim::TPtyPeer peer;
    TBrioDevice dev;
    void SetUp() override { dev.SetPorta(peer.SlavePath()); }
};

// --- settings -------------------------------------------------------------------------------

TEST(BrioDeviceSettings, DefaultsParamsTextAndInvalidValuesKeepTheOld) {
    TBrioDevice dev;
    EXPECT_EQ(dev.Porta(), "COM1");
    // This time-out is in seconds, while the read calls take milliseconds: the silent-peer test
    // sets 1 here and measures about 1000 ms.
    EXPECT_EQ(dev.TimeOut(), 3);
    EXPECT_EQ(dev.ParamsString(), "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=Nenhum");

    dev.SetBaud(115200);
    dev.SetParity(TBrioSerialParity::pEven);
    dev.SetStop(TBrioSerialStop::s2);
    dev.SetData(7);
    dev.SetHandShake(TBrioHandShake::hsRTS_CTS);
    EXPECT_TRUE(dev.HardFlow());
    const std::string text = dev.ParamsString();
    EXPECT_EQ(text, "BAUD=115200 DATA=7 PARITY=E STOP=2 HANDSHAKE=RTS/CTS HARDFLOW");
    EXPECT_EQ(dev.DeviceToString(), text);

    TBrioDevice other;
    other.SetParamsString(text);
    // The text must survive a round trip, including the bare HARDFLOW word, which has no value
    // after it.
    EXPECT_EQ(other.ParamsString(), text);

    EXPECT_EQ(MessageOf([&] { dev.SetBaud(12345); }), "Velocidade inválida: 12345");
    EXPECT_EQ(MessageOf([&] { dev.SetData(9); }), "Número de bits de dados inválido: 9");
    // The valid BAUD=9600 stands before the bad item. If items were applied as they were parsed,
    // the speed would drop from 115200 to 9600 before the error was raised.
    EXPECT_EQ(MessageOf([&] { dev.SetParamsString("BAUD=9600 PARITY=X"); }), "Parâmetro de porta inválido: PARITY=X");
    EXPECT_EQ(dev.ParamsString(), text);  // nothing of a refused text applied

    dev.SetDefaultValues();
    EXPECT_EQ(dev.ParamsString(), "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=Nenhum");
}

TEST(BrioDeviceSettings, HandShakeAndFlowFlagsFollowEachOther) {
    TBrioDevice dev;
    dev.SetHandShake(TBrioHandShake::hsXON_XOFF);
    EXPECT_TRUE(dev.SoftFlow());
    EXPECT_FALSE(dev.HardFlow());
    dev.SetHandShake(TBrioHandShake::hsDTR_DSR);
    // HardFlow stands for RTS/CTS alone, so DTR/DSR leaves both flags false.
    EXPECT_FALSE(dev.SoftFlow());
    EXPECT_FALSE(dev.HardFlow());
    // Setting the flag replaces the DTR/DSR choice, and clearing it again gives no handshake at
    // all, not a return to DTR/DSR.
    dev.SetHardFlow(true);
    EXPECT_EQ(dev.HandShake(), TBrioHandShake::hsRTS_CTS);
    dev.SetHardFlow(false);
    EXPECT_EQ(dev.HandShake(), TBrioHandShake::hsNenhum);
}

TEST(BrioDeviceSettings, PortKinds) {
    struct Case {
        const char* porta;
        device::TBrioDeviceType tipo;
    };
    using T = device::TBrioDeviceType;
    // COM numbers run from 1 to 64 in either letter case; COM0 and COM65 are no port at all and do
    // not fall through to being file names. An unknown word such as XYZ is not taken for a file
    // either, while saida.txt is.
    const Case cases[] = {
        {"COM1", T::dtSerial},       {"com64", T::dtSerial},         {"COM65", T::dtNenhum},
        {"COM0", T::dtNenhum},       {"LPT1", T::dtParalela},        {"/dev/ttyUSB0", T::dtSerial},
        {"/dev/pts/7", T::dtSerial}, {"/dev/lp0", T::dtParalela},    {"/dev/serial/by-id/usb-x", T::dtSerial},    {"TCP:127.0.0.1:9100", T::dtTCP},
        {"FILE:x", T::dtArquivo},    {"/tmp/cupom.prn", T::dtArquivo}, {"saida.txt", T::dtArquivo},
        {"USB", T::dtDLL},           {"", T::dtNenhum},              {"procurar", T::dtNenhum},
        {"XYZ", T::dtNenhum},
    };
    TBrioDevice dev;
    for (const auto& c : cases) {
        // The kind is known from the name alone, before any opening, so none of these nodes has to
        // exist on the machine. The one device is reused to show that no kind sticks from the
        // previous name.
        dev.SetPorta(c.porta);
        EXPECT_EQ(dev.DeviceType(), c.tipo) << c.porta;
    }
    dev.SetPorta("COM3");
    EXPECT_TRUE(dev.IsSerialPort());
    dev.SetPorta("USB");
    EXPECT_TRUE(dev.IsDLLPort());
}

// --- serial port over the pseudo-terminal --------------------------------------------------

TEST_F(PeerFixture, LineSettingsReachTheTerminalAlsoWhileOpen) {
    // A Linux pseudo-terminal keeps speed, stop bits and flow control, but always reads as
    // 8 data bits without parity; those two are checked on the device side only.
    dev.SetBaud(38400);
    dev.SetData(7);
    dev.SetParity(TBrioSerialParity::pOdd);
    dev.SetStop(TBrioSerialStop::s2);
    dev.SetHandShake(TBrioHandShake::hsRTS_CTS);
    dev.Ativar();
    // The settings are read from the peer's end, so this checks what the terminal received at the
    // opening and not just what the device remembers.
    auto s = peer.LineSettings();
    EXPECT_EQ(s.Baud, 38400);
    EXPECT_EQ(s.StopBits, 2);
    EXPECT_TRUE(s.HardFlow);
    EXPECT_FALSE(s.SoftFlow);
    EXPECT_EQ(dev.ParamsString(), "BAUD=38400 DATA=7 PARITY=O STOP=2 HANDSHAKE=RTS/CTS HARDFLOW");

    dev.SetBaud(115200);  // a driver switching speed on an open port
    dev.SetStop(TBrioSerialStop::s1);
    // Changing the handshake on an open port has to switch RTS/CTS off as well as XON/XOFF on, or
    // both kinds of flow control would stay active.
    dev.SetHandShake(TBrioHandShake::hsXON_XOFF);
    s = peer.LineSettings();
    EXPECT_EQ(s.Baud, 115200);
    EXPECT_EQ(s.StopBits, 1);
    EXPECT_FALSE(s.HardFlow);
    EXPECT_TRUE(s.SoftFlow);
}

TEST_F(PeerFixture, ReadsOfAByteACountATerminatorAndAPacket) {
    dev.Ativar();
    // One request brings 18 bytes, and each read must take its own share and leave the rest
    // waiting: 1 byte, then 5 by count, then 7 up to the terminator, then the last 5 as a packet.
    peer.Expect("Q").Answer("\x06").Answer("12345").Answer("linha\r\nresto");
    dev.EnviaString("Q");
    EXPECT_EQ(dev.LeByte(1000), 0x06);
    EXPECT_EQ(dev.LeString(1000, 5), "12345");
    // A count of 0 with a terminator reads until the terminator, which stays in the result.
    EXPECT_EQ(dev.LeString(1000, 0, "\r\n"), "linha\r\n");
    EXPECT_EQ(dev.Serial().RecvPacket(1000), "resto");
}

TEST_F(PeerFixture, ASilentPeerTimesOutInBoundedTime) {
    // This limit of one second is used by the LeString call without arguments; the other reads
    // pass their own 200 ms.
    dev.SetTimeOut(1);
    dev.Ativar();
    dev.EnviaString("status");
    struct Case {
        const char* what;
        std::function<void()> read;
        int ms;
    };
    const Case cases[] = {
        {"packet", [&] { dev.LeString(200); }, 200},
        {"count", [&] { dev.LeString(200, 4); }, 200},
        {"terminator", [&] { dev.LeString(200, 0, "\r"); }, 200},
        {"byte", [&] { dev.Serial().RecvByte(200); }, 200},
        {"device time-out", [&] { dev.LeString(); }, 1000},
    };
    for (const auto& c : cases) {
        auto start = Clock::now();
        EXPECT_THROW(c.read(), EBrioDeviceTimeOut) << c.what;
        auto ms = MsSince(start);
        // The window is checked on both sides: a 200 ms read must take at least 195 ms and less
        // than 700. The lower bound catches a read that gives up early, with 5 ms of slack for
        // rounding.
        EXPECT_GE(ms, c.ms - 5) << c.what;
        EXPECT_LT(ms, c.ms + 500) << c.what;
    }
    EXPECT_EQ(MessageOf([&] { dev.LeByte(10); }), "Tempo esgotado aguardando dados na porta " + peer.SlavePath());
}

TEST_F(PeerFixture, AReplyInPiecesIsAssembled) {
    dev.Ativar();
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, \x02 would swallow the digits that follow. The reply is 1 + 10 + 1 = 12 bytes, the
    // count asked for below.
    peer.ExpectCount(1).AnswerInPieces("\x02" "0123456789" "\x03", 3, 30);
    dev.EnviaByte(0x05);
    EXPECT_EQ(dev.LeString(2000, 12), "\x02" "0123456789" "\x03");
    peer.ExpectCount(1).AnswerInPieces("ABC\r", 1, 30);
    dev.EnviaByte(0x05);
    EXPECT_EQ(dev.LeString(2000, 0, "\r"), "ABC\r");
    // A count that does not arrive in full is a time-out, not a short reply.
    peer.ExpectCount(1).Answer("XY");
    dev.EnviaByte(0x05);
    EXPECT_THROW(dev.LeString(200, 3), EBrioDeviceTimeOut);
}

TEST_F(PeerFixture, PurgeDropsWhatWaits) {
    dev.Ativar();
    peer.Send("lixo antigo");
    ASSERT_TRUE(peer.WaitIdle(1000));
    // An idle peer does not yet mean that the bytes can be read on this side. Without this wait
    // the purge could run too early and the 11 bytes of "lixo antigo" would turn up after it. The
    // loop gives up after about 10 seconds.
    for (int i = 0; i < 2000 && dev.Serial().WaitingData() < 11; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(dev.Serial().WaitingData(), 11);
    dev.Limpar();
    EXPECT_EQ(dev.Serial().WaitingData(), 0);
    EXPECT_THROW(dev.LeString(100), EBrioDeviceTimeOut);
    // The purge must drop only what was waiting; the port stays open and takes later data.
    peer.Send("novo");
    EXPECT_EQ(dev.LeString(1000, 4), "novo");
}

// On a pseudo-terminal what the program wrote and the printer has not read yet still goes out:
// purging drops stale replies only (an output flush there would throw away the bytes waiting at
// the other end, such as the tail of a coupon printed just before).
TEST(BrioDevicePurge, KeepsWhatWasWrittenAndNotYetRead) {
    // Cleared before the next command, or closed and opened again (the printer activated anew
    // right after a coupon): the tail the peer has not read yet must still reach it.
    for (const bool reabre : {false, true}) {
        SCOPED_TRACE(reabre ? "reopened" : "purged");
        // The test keeps its own slave descriptor open until the end, so the terminal is not hung
        // up while the device is closed in the reopened case.
        int master = -1, slave = -1;
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        TBrioDevice dev;
        dev.SetPorta(name);
        dev.Ativar();
        // Nothing reads the master before the loop below, so these 27 bytes are still unread when
        // the port is purged or reopened.
        dev.EnviaString("Obrigado! Volte sempre!!!\r\n");
        if (reabre) {
            dev.Desativar();
            dev.Ativar();
        } else {
            dev.Limpar();
        }
        dev.EnviaString("\x1b@");
        std::string got;
        char buf[256];
        // 29 is the 27 bytes of the text line plus the 2 of the command after it. The master is
        // non-blocking, so if bytes were lost the loop ends after about 10 seconds instead of
        // hanging in read.
        for (int i = 0; i < 2000 && got.size() < 29; ++i) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
            else std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(got, "Obrigado! Volte sempre!!!\r\n\x1b@");
        dev.Desativar();
        ::close(slave);
        ::close(master);
    }
}

TEST_F(PeerFixture, ModemLinesOfAPseudoTerminalAnswerAsAPrinterOnLine) {
    EXPECT_FALSE(dev.EmLinha(1));  // closed serial port
    dev.Ativar();
    for (auto hs : {TBrioHandShake::hsNenhum, TBrioHandShake::hsRTS_CTS, TBrioHandShake::hsDTR_DSR}) {
        dev.SetHandShake(hs);
        auto start = Clock::now();
        EXPECT_TRUE(dev.EmLinha(3));
        // The 3 passed above is an upper limit in seconds; a printer that is ready must be
        // reported at once.
        EXPECT_LT(MsSince(start), 500);
    }
    EXPECT_TRUE(dev.Serial().CTS());
    EXPECT_TRUE(dev.Serial().DSR());
    // DTR and RTS are the lines the program drives, so the peer sees them change; CTS and DSR are
    // the printer's side and are set through the peer.
    dev.Serial().SetDTR(false);
    dev.Serial().SetRTS(false);
    EXPECT_FALSE(dev.Serial().DTR());
    EXPECT_FALSE(peer.ProgramDTR());
    EXPECT_FALSE(peer.ProgramRTS());
    dev.Serial().SetDTR(true);
    EXPECT_TRUE(peer.ProgramDTR());
}

TEST_F(PeerFixture, APrinterOffLineIsWaitedForUpToTheTimeOut) {
    dev.Ativar();
    peer.SetModemLines(false, true);  // CTS off, DSR on
    dev.SetHandShake(TBrioHandShake::hsRTS_CTS);
    auto start = Clock::now();
    // The handshake decides which line counts. With CTS off and DSR on, RTS/CTS waits the whole
    // second and fails, DTR/DSR succeeds, and no handshake ignores both lines.
    EXPECT_FALSE(dev.EmLinha(1));
    EXPECT_GE(MsSince(start), 995);
    EXPECT_LT(MsSince(start), 2500);
    dev.SetHandShake(TBrioHandShake::hsDTR_DSR);
    EXPECT_TRUE(dev.EmLinha(1));
    dev.SetHandShake(TBrioHandShake::hsNenhum);
    EXPECT_TRUE(dev.EmLinha(1));

    // The printer comes on line while the program waits.
    dev.SetHandShake(TBrioHandShake::hsRTS_CTS);
    // The line comes up after about 150 ms, in the middle of the 3-second wait below. An answer
    // within 2500 ms shows that the line is looked at again during the wait and not only at its
    // end.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        peer.SetModemLines(true, true);
    });
    start = Clock::now();
    EXPECT_TRUE(dev.EmLinha(3));
    EXPECT_LT(MsSince(start), 2500);
    // The thread uses the fixture's peer, and destroying an unjoined std::thread ends the process.
    // The checks above are therefore EXPECTs: an ASSERT could return before this join.
    later.join();
}

TEST_F(PeerFixture, ChangingThePortClosesTheDevice) {
    dev.Ativar();
    EXPECT_TRUE(dev.Ativo());
    dev.SetPorta(peer.SlavePath());  // same port: stays open
    EXPECT_TRUE(dev.Ativo());
    dev.SetPorta("COM2");
    EXPECT_FALSE(dev.Ativo());
    // The inner serial object must be closed too, not only the device's own flag.
    EXPECT_FALSE(dev.Serial().Ativo());

    // Closed and opened again (as with port control around each command): the peer still answers,
    // and what it sent while the port was closed is dropped at the opening.
    dev.SetPorta(peer.SlavePath());
    // If the stale text survived the opening, the 4-byte read below would return "velh" instead of
    // "novo".
    peer.Send("velho");
    ASSERT_TRUE(peer.WaitIdle(1000));
    dev.Ativar();
    peer.Expect("?").Answer("novo");
    dev.EnviaString("?");
    EXPECT_EQ(dev.LeString(1000, 4), "novo");
}

TEST(BrioDeviceSerial, APeerThatGoesAwayEndsReadsAndWritesWithAnError) {
    // The peer is held by pointer so that it can be destroyed while the device is still open. Its
    // path is copied first because it is needed after that.
    auto peer = std::make_unique<sim::TPtyPeer>();
    const std::string porta = peer->SlavePath();
    TBrioDevice dev;
    dev.SetPorta(porta);
    dev.Ativar();
    peer.reset();
    auto start = Clock::now();
    EXPECT_THROW(dev.LeString(2000), EBrioDeviceErro);
    EXPECT_THROW(dev.EnviaString("x"), EBrioDeviceErro);
    // The read alone was allowed 2000 ms, so staying under 1000 for both calls shows that the lost
    // peer was noticed and the time-out did not simply run out.
    EXPECT_LT(MsSince(start), 1000);
    dev.Desativar();
    // The freed pseudo-terminal number may already serve a new one of another
    // process running beside this test; only a port that is really gone must fail.
    if (!std::filesystem::exists(porta)) {
        EXPECT_THROW(dev.Ativar(), EBrioDeviceErro);
    }
}

TEST(BrioDeviceSerial, AWriteThatCannotGoOutTimesOut) {
    int master = -1, slave = -1;
    char name[256];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    TBrioDevice dev;
    dev.SetPorta(name);
    dev.Ativar();
    // Writes are bounded by this limit in milliseconds. The text sent is 1 << 20 = 1048576 bytes,
    // far more than a terminal buffers, so the write is sure to stall.
    dev.Serial().SetDeadlockTimeout(200);
    auto start = Clock::now();
    // Nobody reads the other end: the terminal's buffer fills and the write must give up.
    EXPECT_THROW(dev.EnviaString(std::string(1 << 20, 'x')), EBrioDeviceTimeOut);
    EXPECT_LT(MsSince(start), 2000);
    dev.Desativar();
    ::close(master);
    ::close(slave);
}

// --- port map and port search --------------------------------------------------------------

TEST(BrioDevicePortMap, ComNamesMapToNodesByDefaultAndBySetting) {
    PortMapGuard guard;
    testsupport::TempDir dir;
    // Names count from 1 and nodes from 0, so COM1 gives ttyS0 and com10 gives ttyS9, whatever the
    // letter case.
    EXPECT_EQ(TBrioDevice::CaminhoDaPorta("COM1"), "/dev/ttyS0");
    EXPECT_EQ(TBrioDevice::CaminhoDaPorta("com10"), "/dev/ttyS9");
    EXPECT_EQ(TBrioDevice::CaminhoDaPorta("LPT1"), "/dev/lp0");
    // A device path is not a name to be mapped and comes back unchanged.
    EXPECT_EQ(TBrioDevice::CaminhoDaPorta("/dev/ttyUSB0"), "/dev/ttyUSB0");

    // PADRAO=0 switches the default rule off, so after loading this file only names with an entry
    // have a node.
    std::string ini = dir.Write("config.ini", "[PORTAS]\r\nCOM1=/dev/ttyUSB0\r\nLPT1=/dev/usb/lp0\r\nPADRAO=0\r\n");
    TBrioDevice::LerMapaPortas(ini);
    EXPECT_EQ(TBrioDevice::CaminhoDaPorta("COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(TBrioDevice::CaminhoDaPorta("LPT1"), "/dev/usb/lp0");
    EXPECT_EQ(TBrioDevice::CaminhoDaPorta("COM2"), "");  // default rule off

    TBrioDevice::MapearPorta("COM1", "");  // an empty node removes the entry
    // With the default rule still off, removing the entry leaves COM1 without a node; it does not
    // go back to /dev/ttyS0.
    EXPECT_EQ(TBrioDevice::CaminhoDaPorta("COM1"), "");
    EXPECT_EQ(MessageOf([] { TBrioDevice::MapearPorta("PORTA1", "/dev/null"); }),
              "Nome de porta inválido para o mapa de portas: PORTA1");
}

TEST(BrioDevicePortMap, MappedComPortTalksToThePeer) {
    PortMapGuard guard;
    sim::TPtyPeer peer;
    TBrioDevice::MapearPorta("COM1", peer.SlavePath());
    // No SetPorta is needed here: a new device is already on COM1, which the map now leads to the
    // peer.
    TBrioDevice dev;
    EXPECT_TRUE(dev.IsSerialPort());
    dev.Ativar();
    peer.Expect("oi").Answer("ola");
    dev.EnviaString("oi");
    EXPECT_EQ(dev.LeString(1000, 3), "ola");

    // A text printer on a parallel port: written only, always on line.
    sim::TPtyPeer printer;
    TBrioDevice::MapearPorta("LPT1", printer.SlavePath());
    TBrioDevice lpt;
    lpt.SetPorta("LPT1");
    lpt.Ativar();
    EXPECT_TRUE(lpt.EmLinha(1));
    // A purge on this write-only port must neither raise an error nor spoil the text sent next.
    lpt.Limpar();
    lpt.EnviaString("CUPOM\r\n");
    // 7 is the length of "CUPOM\r\n". The bytes arrive some time after the send, so the test waits
    // for them before comparing.
    ASSERT_TRUE(printer.WaitReceived(7, 10000));
    EXPECT_EQ(printer.Received(), "CUPOM\r\n");
}

TEST(BrioDevicePortMap, PortSearchListsTheComPortsThatExist) {
    PortMapGuard guard;
    sim::TPtyPeer one, three;
    // Clearing with false leaves no default nodes, so serial ports that the test machine really
    // has cannot enter the result.
    TBrioDevice::LimparMapaPortas(false);
    // COM3 is mapped before COM1 on purpose of order: the search must list by port number, not by
    // the order of entry.
    TBrioDevice::MapearPorta("COM3", three.SlavePath());
    TBrioDevice::MapearPorta("COM1", one.SlavePath());
    TBrioDevice::MapearPorta("COM2", "/dev/ttyS_nao_existe");
    EXPECT_EQ(TBrioDevice::AcharPortasSeriais(64), (std::vector<std::string>{"COM1", "COM3"}));
    // The argument is the highest COM number tried, not a count of ports to find: 2 stops the
    // search before COM3, and COM2 is left out because its node does not exist.
    EXPECT_EQ(TBrioDevice::AcharPortasSeriais(2), (std::vector<std::string>{"COM1"}));
    rtl::TStringList lista;
    lista.Add("velha");
    TBrioDevice::AcharPortasSeriais(lista, 64);
    // The list is replaced, not added to: "velha" is gone.
    EXPECT_EQ(lista.CommaText(), "COM1,COM3");
}

// --- bad input -----------------------------------------------------------------------------

TEST(BrioDeviceBadInput, UnknownOrMissingPortsRaiseAClearMessage) {
    PortMapGuard guard;
    testsupport::TempDir dir;
    std::string notATerminal = dir.Write("texto.txt", "x");
    TBrioDevice::LimparMapaPortas(false);
    TBrioDevice::MapearPorta("COM2", notATerminal);
    TBrioDevice::MapearPorta("COM4", dir.File("sumiu"));
    struct Case {
        std::string porta;
        std::string mensagem;
    };
    // COM5 has no entry and COM4 leads to a missing file, yet both read as not found. COM2 leads
    // to a file that exists but is no terminal, so its message also names the node. For TCP, both
    // a missing port and port 0 are refused as a bad address.
    const Case cases[] = {
        {"", "Porta não definida"},
        {"XYZ", "Porta desconhecida: XYZ"},
        {"COM65", "Porta desconhecida: COM65"},
        {"COM5", "Porta COM5 não encontrada"},
        {"COM4", "Porta COM4 não encontrada"},
        {"COM2", "A porta COM2 (" + notATerminal + ") não é uma porta serial"},
        {"LPT3", "Porta LPT3 não encontrada"},
        {"TCP:semporta", "Endereço TCP inválido: semporta (use TCP:endereço:porta)"},
        {"TCP:127.0.0.1:0", "Endereço TCP inválido: 127.0.0.1:0 (use TCP:endereço:porta)"},
        {"FILE:" + dir.File("nao/existe/x.prn"),
         "Erro ao abrir o arquivo " + dir.File("nao/existe/x.prn") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        // Each case gets a new device, so no failed opening can affect the next.
        TBrioDevice dev;
        dev.SetPorta(c.porta);
        // SetPorta accepts even a bad name; the error comes only from Ativar. If nothing were
        // thrown, MessageOf would give "" and the comparison would fail.
        EXPECT_EQ(MessageOf([&] { dev.Ativar(); }), c.mensagem) << c.porta;
        EXPECT_FALSE(dev.Ativo()) << c.porta;
    }
}

TEST(BrioDeviceBadInput, UseOfAClosedDeviceRaises) {
    TBrioDevice dev;
    EXPECT_EQ(MessageOf([&] { dev.EnviaString("x"); }), "A porta COM1 não está aberta");
    EXPECT_EQ(MessageOf([&] { dev.LeString(10); }), "A porta COM1 não está aberta");
    EXPECT_EQ(MessageOf([&] { dev.Limpar(); }), "A porta COM1 não está aberta");
    // The inner serial object can be reached without going through the device, so it has to refuse
    // use while closed by itself.
    EXPECT_THROW(dev.Serial().Purge(), EBrioDeviceErro);
    EXPECT_THROW(dev.Serial().RecvByte(10), EBrioDeviceErro);
}

TEST(BrioDeviceBadInput, TheMakersLibraryPortOpensWithoutIO) {
    TBrioDevice dev;
    dev.SetPorta("USB");
    dev.Ativar();
    EXPECT_TRUE(dev.Ativo());
    EXPECT_TRUE(dev.EmLinha(1));
    // The port counts as open and on line, but data sent through the device is still refused with
    // its own message.
    EXPECT_EQ(MessageOf([&] { dev.EnviaString("x"); }), "A porta USB é controlada pela biblioteca do fabricante");
}

// --- TCP -----------------------------------------------------------------------------------

// A one-connection listener on 127.0.0.1 that answers every chunk with "<" + chunk + ">".
class EchoListener {
public:
    EchoListener() {
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        // The zeroed address leaves the port at 0, which lets the system pick a free one;
        // getsockname then reads back the number for Port().
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(FListen, 1);
        socklen_t len = sizeof addr;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
        FPort = ntohs(addr.sin_port);
        // The thread starts last, once the socket is listening and the port is known, because it
        // uses FListen straight away.
        FThread = std::thread([this] {
            int c = ::accept(FListen, nullptr, nullptr);
            if (c < 0) return;
            char buf[256];
            ssize_t n;
            while ((n = ::recv(c, buf, sizeof buf, 0)) > 0) {
                std::string reply = "<" + std::string(buf, static_cast<size_t>(n)) + ">";
                // A chunk "fim" is answered by closing the connection. The comparison is per
                // received chunk, so "fim" must arrive alone: the test reads the reply to "abc"
                // before sending it.
                if (reply == "<fim>") break;
                ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::close(c);
        });
    }
    // On Linux the shutdown wakes an accept that is still waiting; without it the join would hang
    // if no client ever came. A thread already in recv is not woken by this: it ends on "fim" or
    // when the client closes.
    ~EchoListener() {
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FThread.join();
    }
    int Port() const { return FPort; }

private:
    int FListen = -1;
    int FPort = 0;
    std::thread FThread;
};

TEST(BrioDeviceTCP, TalksToALocalListenerAndSeesItClose) {
    EchoListener listener;
    TBrioDevice dev;
    dev.SetPorta("TCP:127.0.0.1:" + std::to_string(listener.Port()));
    EXPECT_TRUE(dev.IsTCPPort());
    // Unlike a serial port, a TCP port answers as on line even before it is opened.
    EXPECT_TRUE(dev.EmLinha(1));
    dev.Ativar();
    dev.EnviaString("abc");
    EXPECT_EQ(dev.LeString(1000, 0, ">"), "<abc>");
    dev.Limpar();
    dev.EnviaString("fim");
    // A connection closed by the other end must give its own message at once and not pass for a
    // time-out.
    EXPECT_EQ(MessageOf([&] { dev.LeString(1000); }),
              "A conexão com a porta TCP:127.0.0.1:" + std::to_string(listener.Port()) + " foi encerrada");
}

TEST(BrioDeviceTCP, ARefusedConnectionRaises) {
    // The socket is bound but never listens. Keeping it open holds the port number, so no other
    // process can start listening there during the test.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);  // a port that nobody listens on
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string target = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    TBrioDevice dev;
    dev.SetPorta("TCP:" + target);
    auto start = Clock::now();
    EXPECT_EQ(MessageOf([&] { dev.Ativar(); }), "Não foi possível conectar a " + target + ": Connection refused");
    // The limit lies just above the device's default time-out of 3 seconds.
    EXPECT_LT(MsSince(start), 3500);
    ::close(s);
}

// --- files ---------------------------------------------------------------------------------

TEST(BrioDeviceFile, WritesAreAppendedAndReadsRefused) {
    testsupport::TempDir dir;
    std::string path = dir.File("impressora.prn");
    TBrioDevice dev;
    dev.SetPorta(path);
    EXPECT_TRUE(dev.IsFilePort());
    EXPECT_TRUE(dev.EmLinha(1));
    dev.Ativar();
    dev.EnviaString("linha 1\r\n");
    dev.Desativar();
    // The same file is opened again, now with the FILE: prefix. Both spellings must reach one
    // path, and the second opening must append and not truncate, or "linha 1" would be lost.
    dev.SetPorta("FILE:" + path);
    dev.Ativar();
    dev.EnviaString("linha 2\r\n");
    dev.Limpar();  // nothing to drop on a file
    // The message shows the port as it was set, prefix included, not the bare path.
    EXPECT_EQ(MessageOf([&] { dev.LeString(10); }), "A porta FILE:" + path + " não permite leitura");
    // The file is closed before it is read back, so the check does not depend on when written data
    // leaves the device.
    dev.Desativar();
    EXPECT_EQ(ReadFile(path), "linha 1\r\nlinha 2\r\n");
}

}  // namespace
