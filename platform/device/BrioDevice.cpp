/*
 * Opens a serial, parallel, TCP or file port from its textual name and moves bytes through one
 * descriptor under deadlines. TBrioDevice classifies the name, turns COM and LPT names into nodes
 * through a process-wide map, opens the node and hands the descriptor to TBlockSerial, which owns
 * it from then on and does the waiting, reading and writing. Line settings may change before or
 * after opening: they are stored at once and reach the line when a serial port is active. A second
 * process-wide table keeps modem line states by node, for ports that have no real lines.
 */
#include "platform/device/BrioDevice.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/ini/IniFiles.h"
#include "platform/rtl/StrUtils.h"

namespace device {

namespace {

// Unix98 pseudo-terminal slaves have the majors 136 to 143.
bool PseudoTerminal(int fd) {
    struct stat st {};
    // A failed fstat counts as no pseudo-terminal, so the port is then treated as a real line. The
    // major comes from st_rdev, the device the node stands for; st_dev would be the file system
    // holding the node.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

using Clock = std::chrono::steady_clock;

// The result is not negative, because poll takes a negative time-out as a wait without end.
// Fractions are cut off, so less than one millisecond left counts as expired.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string ErrnoText(int err) { return std::strerror(err); }

// termios wants a B constant, whose value need not equal the rate, so rates are matched through
// this table.
struct BaudEntry {
    int baud;
    speed_t speed;
};
constexpr BaudEntry kBauds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000},
};

// Leaves speed untouched when the rate is not in the table, which lets ApplyLineSettings preset a
// fallback.
bool SpeedOf(int baud, speed_t& speed) {
    for (const auto& e : kBauds)
        if (e.baud == baud) {
            speed = e.speed;
            return true;
        }
    return false;
}

// Number after a prefix ("COM12" -> 12), or -1.
int PortNumber(const std::string& upper, const char* prefix) {
    size_t n = std::strlen(prefix);
    // One to three digits must follow the prefix, so the value stays at 999 or less and cannot
    // overflow: "COM" and "COM1234" give -1, "COM007" gives 7.
    if (upper.size() <= n || upper.compare(0, n, prefix) != 0 || upper.size() > n + 3) return -1;
    int value = 0;
    for (size_t i = n; i < upper.size(); ++i) {
        if (upper[i] < '0' || upper[i] > '9') return -1;
        value = value * 10 + (upper[i] - '0');
    }
    return value;
}

// Where COM and LPT names lead. The keys are trimmed, upper-case names; usarPadrao decides whether
// a name without an entry falls back to the usual Linux node or stays unknown. Hold the lock for
// both fields.
struct PortMap {
    std::mutex lock;
    std::map<std::string, std::string> entries;
    bool usarPadrao = true;
};
// Built on the first call, which C++ makes thread-safe, so it does not depend on the order of
// static initialisation.
PortMap& Map() {
    static PortMap map;
    return map;
}

// Modem line states by node path, shared by the port that sets DTR and RTS and by whoever plays
// the other end in the same process.
struct LineTable {
    std::mutex lock;
    std::map<std::string, TBrioLinhasModem> nodes;
};
LineTable& Lines() {
    static LineTable table;
    return table;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The order of the tests decides: fixed words and prefixes first, then numbered ports, then paths.
// Words and prefixes are matched in upper case, but the /dev tests use the name as written, since
// paths are case-sensitive.
TBrioDeviceType Classify(const std::string& porta) {
    std::string p = rtl::Trim(porta);
    std::string up = rtl::UpperCase(p);
    if (up.empty()) return TBrioDeviceType::dtNenhum;
    if (up == "USB" || up == "DLL") return TBrioDeviceType::dtDLL;
    if (StartsWith(up, "TCP:")) return TBrioDeviceType::dtTCP;
    if (StartsWith(up, "FILE:")) return TBrioDeviceType::dtArquivo;
    int com = PortNumber(up, "COM");
    if (com >= 1 && com <= 64) return TBrioDeviceType::dtSerial;
    int lpt = PortNumber(up, "LPT");
    if (lpt >= 1 && lpt <= 9) return TBrioDeviceType::dtParalela;
    // The name has the form of a port but its number is out of range: COM0, COM65 and LPT10 end
    // here, even if a link of that name lies in the working directory.
    if (com >= 0 || lpt >= 0) return TBrioDeviceType::dtNenhum;
    // The printer nodes must be tested before the general /dev/ rule below, which would take them
    // for serial ports.
    if (StartsWith(p, "/dev/lp") || StartsWith(p, "/dev/usb/lp")) return TBrioDeviceType::dtParalela;
    if (StartsWith(p, "/dev/")) return TBrioDeviceType::dtSerial;  // ttyS, ttyUSB, pts, serial/by-id, rfcomm
    // A link elsewhere to such a node (a fixed name for a port that changes) is that port.
    std::error_code ec;
    if (std::filesystem::is_symlink(p, ec)) {
        const std::string alvo = std::filesystem::canonical(p, ec).string();
        // A dangling link sets ec and is then judged by its text. A link to a printer node is not
        // taken here either; with a slash in its path it ends up as a file.
        if (!ec && StartsWith(alvo, "/dev/") && !StartsWith(alvo, "/dev/lp") && !StartsWith(alvo, "/dev/usb/lp"))
            return TBrioDeviceType::dtSerial;
    }
    // A slash, backslash or dot marks a file name: "saida.txt" is a file, while a bare "saida" is
    // unknown.
    if (p.find('/') != std::string::npos || p.find('\\') != std::string::npos || p.find('.') != std::string::npos)
        return TBrioDeviceType::dtArquivo;
    return TBrioDeviceType::dtNenhum;
}

// These texts are read back by SetParamsString, so both sides must change together.
const char* ParityLetter(TBrioSerialParity p) {
    switch (p) {
    case TBrioSerialParity::pOdd: return "O";
    case TBrioSerialParity::pEven: return "E";
    case TBrioSerialParity::pMark: return "M";
    case TBrioSerialParity::pSpace: return "S";
    default: return "N";
    }
}
// One and a half is written with a decimal comma; SetParamsString takes a comma or a point.
const char* StopText(TBrioSerialStop s) {
    switch (s) {
    case TBrioSerialStop::s1eMeio: return "1,5";
    case TBrioSerialStop::s2: return "2";
    default: return "1";
    }
}
const char* HandShakeText(TBrioHandShake h) {
    switch (h) {
    case TBrioHandShake::hsXON_XOFF: return "XON/XOFF";
    case TBrioHandShake::hsRTS_CTS: return "RTS/CTS";
    case TBrioHandShake::hsDTR_DSR: return "DTR/DSR";
    default: return "Nenhum";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TBlockSerial

TBlockSerial::~TBlockSerial() { Close(); }

// Takes ownership of the handle. Close comes first, both to release an earlier descriptor and
// because it resets FKind. Whether the port is a pseudo-terminal is found once here, so later
// calls need not ask the system again.
void TBlockSerial::Attach(int handle, TBrioDeviceType kind, std::string porta, std::string node) {
    Close();
    FHandle = handle;
    FKind = kind;
    FPseudoTerminal = kind == TBrioDeviceType::dtSerial && PseudoTerminal(handle);
    FPorta = std::move(porta);
    FNode = std::move(node);
}

// May be called repeatedly, since the handle is set to -1. FPorta and FNode stay, so that a later
// "not open" error can still name the port.
void TBlockSerial::Close() {
    if (FHandle >= 0) ::close(FHandle);
    FHandle = -1;
    FKind = TBrioDeviceType::dtNenhum;
}

void TBlockSerial::CheckOpen() const {
    if (FHandle < 0) throw EBrioDeviceErro("A porta " + FPorta + " não está aberta");
}

// A time-out has its own exception type, so a caller can tell a silent device from a broken
// connection. The text passed in completes the message.
void TBlockSerial::RaiseTimeOut(const std::string& what) const {
    throw EBrioDeviceTimeOut("Tempo esgotado " + what + " na porta " + FPorta);
}

// True when input is there, false when the time is up, an exception when the port is closed,
// broken or of a kind opened for writing only.
bool TBlockSerial::WaitReadable(int timeOutMs) const {
    CheckOpen();
    if (FKind == TBrioDeviceType::dtArquivo || FKind == TBrioDeviceType::dtParalela)
        throw EBrioDeviceErro("A porta " + FPorta + " não permite leitura");
    // The deadline is fixed once and the remainder worked out on each turn, so signals that
    // interrupt poll do not stretch the wait. One poll is made even with a time-out of 0, which
    // finds input already queued.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeOutMs);
    for (;;) {
        pollfd pfd{FHandle, POLLIN, 0};
        int r = ::poll(&pfd, 1, MsLeft(deadline));
        if (r > 0) {
            // Input is tested before hang-up: both can be reported together, and bytes sent just
            // before the other end closed must still be read.
            if (pfd.revents & POLLIN) return true;
            if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))
                throw EBrioDeviceErro("A conexão com a porta " + FPorta + " foi encerrada");
        }
        if (r < 0 && errno != EINTR) throw EBrioDeviceErro("Erro de leitura na porta " + FPorta + ": " + ErrnoText(errno));
        // poll may return a moment before the deadline; the loop then waits out the rest.
        if (r == 0 && MsLeft(deadline) == 0) return false;
    }
}

void TBlockSerial::Purge() {
    CheckOpen();
    if (FKind == TBrioDeviceType::dtSerial) {
        // A line drops stale replies and what a time-out left unsent (so that a command sent
        // again does not go twice). A pseudo-terminal has no queue of its own to send from:
        // what was written already waits at the other end, and an output flush would throw
        // away what the printer is still to take (the tail of a coupon printed just before).
        ::tcflush(FHandle, FPseudoTerminal ? TCIFLUSH : TCIOFLUSH);
    } else if (FKind == TBrioDeviceType::dtTCP) {
        // Reads and discards until the queue is empty, without waiting. A closed connection also
        // ends the loop and is reported by the next read.
        char buf[4096];
        while (::recv(FHandle, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
    }
}

void TBlockSerial::SendByte(uint8_t b) { SendString(std::string(1, static_cast<char>(b))); }

// Sends the whole string or throws. FDeadlockTimeout covers the whole string, not one write, and
// is looked at when the port takes no more bytes. When it throws, the first part may already have
// gone out.
void TBlockSerial::SendString(const std::string& bytes) {
    CheckOpen();
    auto deadline = Clock::now() + std::chrono::milliseconds(FDeadlockTimeout);
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error here; otherwise SIGPIPE
        // would by default end the process.
        ssize_t n = FKind == TBrioDeviceType::dtTCP
                        ? ::send(FHandle, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                        : ::write(FHandle, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{FHandle, POLLOUT, 0};
            int left = MsLeft(deadline);
            // An interrupted poll returns -1 with revents still 0, so the loop tries the write
            // again and measures the time left anew.
            if (left == 0 || ::poll(&pfd, 1, left) == 0) RaiseTimeOut("ao enviar dados");
            if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))
                throw EBrioDeviceErro("A conexão com a porta " + FPorta + " foi encerrada");
            continue;
        }
        // A write that returns 0 sets no errno, so EIO stands in for it in the message.
        throw EBrioDeviceErro("Erro ao enviar dados para a porta " + FPorta + ": " + ErrnoText(n < 0 ? errno : EIO));
    }
}

uint8_t TBlockSerial::RecvByte(int timeOutMs) {
    // Indexing is valid because RecvBufferStr returns exactly the one byte asked for or throws.
    return static_cast<uint8_t>(RecvBufferStr(1, timeOutMs)[0]);
}

// Waits for the first byte, then takes what is already queued without waiting for more. A reply
// that arrives in pieces can therefore come back in part; use a count or a terminator when its end
// is known.
std::string TBlockSerial::RecvPacket(int timeOutMs) {
    if (!WaitReadable(timeOutMs)) RaiseTimeOut("aguardando dados");
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(FHandle, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            // A read that does not fill the buffer has emptied the queue. With 5000 bytes waiting,
            // the first read gives 4096 and goes round, the second gives 904 and stops.
            if (static_cast<size_t>(n) < sizeof buf) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        // Bytes already read are returned first. If the connection really ended, the next call
        // reports it.
        if (!out.empty()) break;
        throw EBrioDeviceErro(n == 0 ? "A conexão com a porta " + FPorta + " foi encerrada"
                                     : "Erro de leitura na porta " + FPorta + ": " + ErrnoText(errno));
    }
    // Reached when poll announced input but the read found none.
    if (out.empty()) RaiseTimeOut("aguardando dados");
    return out;
}

// Returns exactly count bytes or throws. One deadline covers all the pieces, and on a time-out the
// bytes gathered so far are lost with the exception. A count of zero or less returns an empty
// string without checking that the port is open.
std::string TBlockSerial::RecvBufferStr(int count, int timeOutMs) {
    std::string out;
    if (count <= 0) return out;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeOutMs);
    while (static_cast<int>(out.size()) < count) {
        if (!WaitReadable(MsLeft(deadline))) RaiseTimeOut("aguardando dados");
        char buf[4096];
        // Asks for no more than is missing, so that the start of a following reply stays in the
        // queue.
        size_t want = std::min(sizeof buf, static_cast<size_t>(count) - out.size());
        ssize_t n = ::read(FHandle, buf, want);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            throw EBrioDeviceErro(n == 0 ? "A conexão com a porta " + FPorta + " foi encerrada"
                                         : "Erro de leitura na porta " + FPorta + ": " + ErrnoText(errno));
        }
    }
    return out;
}

// The result includes the terminator. Reading goes byte by byte, so nothing behind the terminator
// is taken from the queue. With no terminator there is no end to look for, and one packet is
// returned.
std::string TBlockSerial::RecvTerminated(int timeOutMs, const std::string& terminador) {
    if (terminador.empty()) return RecvPacket(timeOutMs);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeOutMs);
    std::string out;
    // The length test must come first: with fewer bytes than the terminator has, the unsigned
    // subtraction in the comparison would wrap round.
    while (out.size() < terminador.size() ||
           out.compare(out.size() - terminador.size(), terminador.size(), terminador) != 0) {
        int left = MsLeft(deadline);
        // Bytes already queued are still examined after the deadline. If three are waiting when
        // the time runs out, they are read with a time-out of 0, and the error comes if the
        // terminator is not among them.
        if (left == 0 && WaitingData() == 0) RaiseTimeOut("aguardando dados");
        out += RecvBufferStr(1, left);
    }
    return out;
}

// Gives 0 rather than an error for a closed port, a write-only kind or a failed query, so 0 is no
// proof that the port is usable.
int TBlockSerial::WaitingData() const {
    if (FHandle < 0) return 0;
    if (FKind == TBrioDeviceType::dtArquivo || FKind == TBrioDeviceType::dtParalela) return 0;
    int n = 0;
    if (::ioctl(FHandle, FIONREAD, &n) < 0) return 0;
    return n;
}

// Ports other than serial ones have no lines to ask and count as ready.
bool TBlockSerial::ModemLine(int line) const {
    CheckOpen();
    if (FKind != TBrioDeviceType::dtSerial) return true;
    int status = 0;
    // If the driver refuses the query, the table below answers, as for a pseudo-terminal.
    if (!FPseudoTerminal && ::ioctl(FHandle, TIOCMGET, &status) == 0) return (status & line) != 0;
    // A pseudo-terminal has no modem lines (the system is not asked for them before each command): a
    // printer on line, unless a simulator says otherwise.
    TBrioLinhasModem lines = TBrioDevice::LinhasModem(FNode);
    return line == TIOCM_CTS ? lines.CTS : line == TIOCM_DSR ? lines.DSR : true;
}

void TBlockSerial::SetModemLine(int line, bool on) {
    if (FHandle < 0 || FKind != TBrioDeviceType::dtSerial) return;
    // TIOCMBIS and TIOCMBIC change just the given bit and leave the other lines as they are. When
    // this does not apply or fails, the state goes into the table, where LinhasModem can read it.
    if (!FPseudoTerminal && ::ioctl(FHandle, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return;
    auto& table = Lines();
    std::lock_guard<std::mutex> guard(table.lock);
    auto& lines = table.nodes[FNode];
    (line == TIOCM_DTR ? lines.DTR : lines.RTS) = on;
}

// The value is remembered even when no port is open, but the line is not touched then. OpenSerial
// raises DTR and RTS itself, whatever was set before.
void TBlockSerial::SetDTR(bool on) {
    FDTR = on;
    SetModemLine(TIOCM_DTR, on);
}
void TBlockSerial::SetRTS(bool on) {
    FRTS = on;
    SetModemLine(TIOCM_RTS, on);
}
bool TBlockSerial::CTS() const { return ModemLine(TIOCM_CTS); }
bool TBlockSerial::DSR() const { return ModemLine(TIOCM_DSR); }

// ---------------------------------------------------------------------------------------------
// TBrioDevice

TBrioDevice::TBrioDevice() = default;

TBrioDevice::~TBrioDevice() { Desativar(); }

// A new name closes the open port and leaves it closed until Ativar is called. The texts are
// compared as written, so "com1" after "COM1" also closes it.
void TBrioDevice::SetPorta(const std::string& porta) {
    if (porta == FPorta) return;
    Desativar();
    FPorta = porta;
}

void TBrioDevice::SetBaud(int baud) {
    speed_t s;
    // Checked before it is stored, so a refused rate leaves the current one in place.
    if (!SpeedOf(baud, s)) throw EBrioDeviceErro("Velocidade inválida: " + std::to_string(baud));
    FBaud = baud;
    ApplyLineSettings();
}

void TBrioDevice::SetData(int bits) {
    if (bits < 5 || bits > 8) throw EBrioDeviceErro("Número de bits de dados inválido: " + std::to_string(bits));
    FData = bits;
    ApplyLineSettings();
}

void TBrioDevice::SetParity(TBrioSerialParity parity) {
    // Guards against integers cast to the enumeration; the accepted values are 0 to 4.
    if (static_cast<int>(parity) < 0 || static_cast<int>(parity) > 4) throw EBrioDeviceErro("Paridade inválida");
    FParity = parity;
    ApplyLineSettings();
}

void TBrioDevice::SetStop(TBrioSerialStop stop) {
    if (static_cast<int>(stop) < 0 || static_cast<int>(stop) > 2) throw EBrioDeviceErro("Bits de parada inválidos");
    FStop = stop;
    ApplyLineSettings();
}

// FHandShake is the named choice, while FHardFlow and FSoftFlow are what ApplyLineSettings
// programs. The choice overwrites both flags. DTR/DSR sets neither: it takes effect in EmLinha,
// which then looks at DSR.
void TBrioDevice::SetHandShake(TBrioHandShake hs) {
    if (static_cast<int>(hs) < 0 || static_cast<int>(hs) > 3) throw EBrioDeviceErro("Controle de fluxo inválido");
    FHandShake = hs;
    FHardFlow = hs == TBrioHandShake::hsRTS_CTS;
    FSoftFlow = hs == TBrioHandShake::hsXON_XOFF;
    ApplyLineSettings();
}

// Switching on replaces the named handshake. Switching off removes the name just when it was
// RTS/CTS, so XON/XOFF or DTR/DSR survives. FSoftFlow is not touched, and both flags can be on
// together.
void TBrioDevice::SetHardFlow(bool on) {
    FHardFlow = on;
    if (on) FHandShake = TBrioHandShake::hsRTS_CTS;
    else if (FHandShake == TBrioHandShake::hsRTS_CTS) FHandShake = TBrioHandShake::hsNenhum;
    ApplyLineSettings();
}

// Unlike hardware flow, switching this on does not displace a handshake already chosen: after
// RTS/CTS both flags are on and the name stays RTS/CTS.
void TBrioDevice::SetSoftFlow(bool on) {
    FSoftFlow = on;
    if (on && FHandShake == TBrioHandShake::hsNenhum) FHandShake = TBrioHandShake::hsXON_XOFF;
    else if (!on && FHandShake == TBrioHandShake::hsXON_XOFF) FHandShake = TBrioHandShake::hsNenhum;
    ApplyLineSettings();
}

// In whole seconds. Zero is accepted: reads then take what is already there, and OpenTCP still
// waits at least one second.
void TBrioDevice::SetTimeOut(int seconds) {
    if (seconds < 0) throw EBrioDeviceErro("TimeOut inválido: " + std::to_string(seconds));
    FTimeOut = seconds;
}

// Assigns the fields directly, so that an open line is reconfigured once and not after each value.
void TBrioDevice::SetDefaultValues() {
    FBaud = 9600;
    FData = 8;
    FParity = TBrioSerialParity::pNone;
    FStop = TBrioSerialStop::s1;
    FHandShake = TBrioHandShake::hsNenhum;
    FHardFlow = false;
    FSoftFlow = false;
    ApplyLineSettings();
}

// The defaults give "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=Nenhum". The flow words are
// written from the flags, so RTS/CTS is followed by HARDFLOW as well.
std::string TBrioDevice::ParamsString() const {
    std::string s = "BAUD=" + std::to_string(FBaud) + " DATA=" + std::to_string(FData) + " PARITY=" +
                    ParityLetter(FParity) + " STOP=" + StopText(FStop) + " HANDSHAKE=" + HandShakeText(FHandShake);
    if (FHardFlow) s += " HARDFLOW";
    if (FSoftFlow) s += " SOFTFLOW";
    return s;
}

// Works on copies, so one bad word throws before a field has changed. Keys left out keep their
// current values: "BAUD=19200 PARITY=E" does not touch the data or stop bits. The flow flags are
// the exception: they start off and must be named or follow from the handshake.
void TBrioDevice::SetParamsString(const std::string& params) {
    int baud = FBaud, data = FData;
    TBrioSerialParity parity = FParity;
    TBrioSerialStop stop = FStop;
    TBrioHandShake hs = FHandShake;
    bool hard = false, soft = false;
    std::vector<std::string> words;
    std::string cur;
    // The added space closes the last word, which would otherwise be left in cur.
    for (char c : params + " ") {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    auto bad = [&](const std::string& w) -> EBrioDeviceErro {
        return EBrioDeviceErro("Parâmetro de porta inválido: " + w);
    };
    for (const auto& w : words) {
        std::string up = rtl::UpperCase(w);
        size_t eq = up.find('=');
        // Without an equals sign the position is npos and the key is the whole word, as the two
        // flow words need.
        std::string key = up.substr(0, eq), val = eq == std::string::npos ? "" : up.substr(eq + 1);
        if (key == "HARDFLOW" && eq == std::string::npos) hard = true;
        else if (key == "SOFTFLOW" && eq == std::string::npos) soft = true;
        else if (key == "BAUD") {
            speed_t sp;
            if (!rtl::TryStrToInt(val, baud) || !SpeedOf(baud, sp)) throw bad(w);
        } else if (key == "DATA") {
            if (!rtl::TryStrToInt(val, data) || data < 5 || data > 8) throw bad(w);
        } else if (key == "PARITY") {
            static const std::string letters = "NOEMS";
            // The position of the letter is the value of the enumeration: N is 0, E is 2, S is 4.
            // The order of the letters must therefore follow TBrioSerialParity.
            size_t i = val.size() == 1 ? letters.find(val[0]) : std::string::npos;
            if (i == std::string::npos) throw bad(w);
            parity = static_cast<TBrioSerialParity>(i);
        } else if (key == "STOP") {
            if (val == "1") stop = TBrioSerialStop::s1;
            else if (val == "1,5" || val == "1.5") stop = TBrioSerialStop::s1eMeio;
            else if (val == "2") stop = TBrioSerialStop::s2;
            else throw bad(w);
        } else if (key == "HANDSHAKE") {
            // The word was put in upper case above, so the "Nenhum" written by ParamsString
            // matches.
            if (val == "NENHUM") hs = TBrioHandShake::hsNenhum;
            else if (val == "XON/XOFF") hs = TBrioHandShake::hsXON_XOFF;
            else if (val == "RTS/CTS") hs = TBrioHandShake::hsRTS_CTS;
            else if (val == "DTR/DSR") hs = TBrioHandShake::hsDTR_DSR;
            else throw bad(w);
        } else {
            throw bad(w);
        }
    }
    FBaud = baud;
    FData = data;
    FParity = parity;
    FStop = stop;
    FHandShake = hs;
    // RTS/CTS and XON/XOFF switch on their flag even without the flow word, while a lone HARDFLOW
    // sets the flag and leaves the handshake name alone.
    FHardFlow = hard || hs == TBrioHandShake::hsRTS_CTS;
    FSoftFlow = soft || hs == TBrioHandShake::hsXON_XOFF;
    ApplyLineSettings();
}

std::string TBrioDevice::DeviceToString() const { return ParamsString(); }

TBrioDeviceType TBrioDevice::DeviceType() const { return Classify(FPorta); }

// Zero or less selects the device's own time-out, which is in seconds: with FTimeOut at 3 the
// result is 3000.
int TBrioDevice::TimeOutMs(int timeOutMs) const { return timeOutMs > 0 ? timeOutMs : FTimeOut * 1000; }

// Does nothing on an active port. FAtivo is set at the end, so an exception while opening leaves
// the port inactive.
void TBrioDevice::Ativar() {
    if (FAtivo) return;
    std::string porta = rtl::Trim(FPorta);
    switch (DeviceType()) {
    case TBrioDeviceType::dtNenhum:
        if (porta.empty()) throw EBrioDeviceErro("Porta não definida");
        throw EBrioDeviceErro("Porta desconhecida: " + porta);
    case TBrioDeviceType::dtDLL:
        break;  // the maker's library opens the port itself
    case TBrioDeviceType::dtSerial: {
        std::string node = CaminhoDaPorta(porta);
        // The path is empty when the name has no entry in the port map and the default nodes are
        // switched off.
        if (node.empty()) throw EBrioDeviceErro("Porta " + porta + " não encontrada");
        OpenSerial(node);
        break;
    }
    case TBrioDeviceType::dtParalela: {
        std::string node = CaminhoDaPorta(porta);
        if (node.empty()) throw EBrioDeviceErro("Porta " + porta + " não encontrada");
        // Non-blocking, so that a printer that takes no data makes write return EAGAIN and
        // SendString can keep its deadline.
        int fd = ::open(node.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            if (err == ENOENT || err == ENXIO || err == ENODEV)
                throw EBrioDeviceErro("Porta " + porta + " não encontrada");
            throw EBrioDeviceErro("Erro ao abrir a porta " + porta + ": " + ErrnoText(err));
        }
        FSerial.Attach(fd, TBrioDeviceType::dtParalela, porta, node);
        break;
    }
    case TBrioDeviceType::dtTCP:
        // Drops the four characters of "TCP:"; the name was trimmed above, so the prefix is at the
        // start.
        OpenTCP(porta.substr(4));
        break;
    case TBrioDeviceType::dtArquivo:
        // The prefix is optional: "FILE:saida.txt" and "saida.txt" open the same file.
        OpenFile(StartsWith(rtl::UpperCase(porta), "FILE:") ? porta.substr(5) : porta);
        break;
    }
    FAtivo = true;
}

void TBrioDevice::OpenSerial(const std::string& node) {
    // O_NONBLOCK keeps open from waiting for a carrier and later reads and writes from blocking;
    // O_NOCTTY keeps the port from becoming the controlling terminal, whose signals would reach
    // this process.
    int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT || err == ENXIO || err == ENODEV)
            throw EBrioDeviceErro("Porta " + FPorta + " não encontrada");
        if (err == EACCES || err == EPERM) throw EBrioDeviceErro("Sem permissão para abrir a porta " + FPorta);
        if (err == EBUSY) throw EBrioDeviceErro("Porta " + FPorta + " em uso por outro programa");
        throw EBrioDeviceErro("Erro ao abrir a porta " + FPorta + ": " + ErrnoText(err));
    }
    // Names under /dev that are no terminal also get this far; they are refused before the termios
    // calls. FSerial does not own the descriptor yet, so it is closed by hand.
    if (!::isatty(fd)) {
        ::close(fd);
        throw EBrioDeviceErro("A porta " + FPorta + " (" + node + ") não é uma porta serial");
    }
    FSerial.Attach(fd, TBrioDeviceType::dtSerial, FPorta, node);
    try {
        FAtivo = true;  // so that the settings apply
        // Speed and framing are set before the lines are raised, and the purge comes last, so it
        // also drops bytes received under the old settings.
        ApplyLineSettings();
        FSerial.SetDTR(true);
        FSerial.SetRTS(true);
        FSerial.Purge();  // what an earlier session left unread; see Purge for a pseudo-terminal
    } catch (...) {
        // Without this reset the object would pass for active with no descriptor behind it.
        FAtivo = false;
        FSerial.Close();
        throw;
    }
}

void TBrioDevice::OpenTCP(const std::string& target) {
    // Split at the last colon, because an IPv6 host has colons of its own; the brackets round it
    // are removed before the lookup.
    size_t colon = target.rfind(':');
    std::string host = colon == std::string::npos ? "" : target.substr(0, colon);
    std::string port = colon == std::string::npos ? "" : target.substr(colon + 1);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int portNumber = 0;
    // A target without a colon left the host empty above and is refused here too.
    if (host.empty() || !rtl::TryStrToInt(port, portNumber) || portNumber < 1 || portNumber > 65535)
        throw EBrioDeviceErro("Endereço TCP inválido: " + target + " (use TCP:endereço:porta)");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (int r = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list); r != 0)
        throw EBrioDeviceErro("Endereço TCP não encontrado: " + host + " (" + ::gai_strerror(r) + ")");
    std::string reason = "sem endereço";
    int fd = -1;
    // The wait holds for one address. A name with three addresses that do not answer can take
    // three times as long.
    int waitMs = std::max(1, FTimeOut) * 1000;
    for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
        int s = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (s < 0) continue;
        int r = ::connect(s, ai->ai_addr, ai->ai_addrlen);
        // A non-blocking connect goes on in the background. The socket becomes writable when the
        // attempt ends, in success or failure, and SO_ERROR tells which.
        if (r < 0 && errno == EINPROGRESS) {
            pollfd pfd{s, POLLOUT, 0};
            int pr;
            do pr = ::poll(&pfd, 1, waitMs);
            while (pr < 0 && errno == EINTR);
            // Stays in place when poll runs out, since getsockopt is then skipped; the attempt
            // counts as timed out.
            int err = ETIMEDOUT;
            socklen_t len = sizeof err;
            if (pr > 0) ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
            r = err == 0 ? 0 : -1;
            // Put back into errno because the failure branch below takes its text from there.
            errno = err;
        }
        if (r == 0) {
            fd = s;
        } else {
            // Taken before close, which may change errno. The reason of the last failed attempt is
            // the one shown.
            reason = ErrnoText(errno);
            ::close(s);
        }
    }
    ::freeaddrinfo(list);
    if (fd < 0) throw EBrioDeviceErro("Não foi possível conectar a " + target + ": " + reason);
    // Short commands go out at once instead of being held back to be joined with later ones.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    FSerial.Attach(fd, TBrioDeviceType::dtTCP, FPorta);
}

void TBrioDevice::OpenFile(const std::string& path) {
    if (path.empty()) throw EBrioDeviceErro("Nome de arquivo não definido na porta " + FPorta);
    // Output is added to the end of an existing file; a missing file is created.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) throw EBrioDeviceErro("Erro ao abrir o arquivo " + path + ": " + ErrnoText(errno));
    FSerial.Attach(fd, TBrioDeviceType::dtArquivo, FPorta);
}

// Does nothing unless a serial port is active, so the setters can call it at any time. OpenSerial
// sets FAtivo beforehand for this reason.
void TBrioDevice::ApplyLineSettings() {
    if (!FAtivo || FSerial.FKind != TBrioDeviceType::dtSerial) return;
    int fd = FSerial.Handle();
    termios tio{};
    if (::tcgetattr(fd, &tio) < 0)
        throw EBrioDeviceErro("Erro ao ler a configuração da porta " + FPorta + ": " + ErrnoText(errno));
    ::cfmakeraw(&tio);
    // CLOCAL ignores the carrier line, which many cables leave open; without CREAD nothing would
    // be received.
    tio.c_cflag |= CLOCAL | CREAD;
    // Settings left by an earlier user of the port are cleared before the chosen ones go in. The
    // data size is a field of several bits, so adding a size without clearing could yield another
    // one.
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= FData == 5 ? CS5 : FData == 6 ? CS6 : FData == 7 ? CS7 : CS8;
    switch (FParity) {
    case TBrioSerialParity::pOdd: tio.c_cflag |= PARENB | PARODD; break;
    case TBrioSerialParity::pEven: tio.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: PARODD then selects mark, and its absence selects
    // space.
    case TBrioSerialParity::pMark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case TBrioSerialParity::pSpace: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (FStop != TBrioSerialStop::s1) tio.c_cflag |= CSTOPB;  // 1.5 stop bits go out as 2
    if (FHardFlow) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (FSoftFlow) tio.c_iflag |= IXON | IXOFF;
    // With both at 0 a read returns at once with what is there; the waiting is done by poll in
    // WaitReadable.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // The fallback holds if FBaud is not in the table.
    speed_t speed = B9600;
    SpeedOf(FBaud, speed);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // TCSANOW applies the settings without waiting for output still queued, so a change in the
    // middle of sending can affect bytes already written.
    if (::tcsetattr(fd, TCSANOW, &tio) < 0)
        throw EBrioDeviceErro("Erro ao configurar a porta " + FPorta + ": " + ErrnoText(errno));
}

// Harmless on a closed port. The name and settings stay, so Ativar can open the same port again.
void TBrioDevice::Desativar() {
    FSerial.Close();
    FAtivo = false;
}

void TBrioDevice::EnviaString(const std::string& bytes) {
    if (!FAtivo) throw EBrioDeviceErro("A porta " + FPorta + " não está aberta");
    // Such a port is active without a descriptor, so the FAtivo test alone would let it through.
    if (IsDLLPort()) throw EBrioDeviceErro("A porta " + FPorta + " é controlada pela biblioteca do fabricante");
    FSerial.SendString(bytes);
}

void TBrioDevice::EnviaByte(uint8_t b) { EnviaString(std::string(1, static_cast<char>(b))); }

// A positive byte count takes precedence over the terminator; with neither, one packet is
// returned.
std::string TBrioDevice::LeString(int timeOutMs, int numBytes, const std::string& terminador) {
    if (!FAtivo) throw EBrioDeviceErro("A porta " + FPorta + " não está aberta");
    int ms = TimeOutMs(timeOutMs);
    if (numBytes > 0) return FSerial.RecvBufferStr(numBytes, ms);
    if (!terminador.empty()) return FSerial.RecvTerminated(ms, terminador);
    return FSerial.RecvPacket(ms);
}

uint8_t TBrioDevice::LeByte(int timeOutMs) {
    if (!FAtivo) throw EBrioDeviceErro("A porta " + FPorta + " não está aberta");
    return FSerial.RecvByte(TimeOutMs(timeOutMs));
}

// Tells whether the device is ready, from the line that belongs to the handshake. A closed serial
// port is not ready; other kinds, and serial ports without a line handshake, count as ready
// without a check.
bool TBrioDevice::EmLinha(int lTimeOut) {
    if (!IsSerialPort()) return true;
    if (!FAtivo) return false;
    bool (TBlockSerial::*line)() const = nullptr;
    if (FHandShake == TBrioHandShake::hsRTS_CTS) line = &TBlockSerial::CTS;
    else if (FHandShake == TBrioHandShake::hsDTR_DSR) line = &TBlockSerial::DSR;
    else return true;
    // In seconds here, not milliseconds, and at least one.
    auto deadline = Clock::now() + std::chrono::seconds(std::max(1, lTimeOut));
    for (;;) {
        // Tested before the deadline, so a line that is already up returns without a pause;
        // otherwise it is looked at about every 10 ms.
        if ((FSerial.*line)()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TBrioDevice::Limpar() {
    if (!FAtivo) throw EBrioDeviceErro("A porta " + FPorta + " não está aberta");
    // A port run by the maker's library has no descriptor here, and Purge would throw.
    if (!IsDLLPort()) FSerial.Purge();
}

std::vector<std::string> TBrioDevice::AcharPortasSeriais(int ultimaPorta) {
    std::vector<std::string> found;
    // 64 is also the highest COM number that Classify accepts. A limit below 1 gives an empty
    // list.
    for (int n = 1; n <= ultimaPorta && n <= 64; ++n) {
        std::string name = "COM" + std::to_string(n);
        std::string node = CaminhoDaPorta(name);
        if (node.empty()) continue;
        int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            bool tty = ::isatty(fd);
            ::close(fd);
            // A name mapped to something other than a terminal is left out.
            if (tty) found.push_back(name);
            continue;
        }
        // A serial node without its hardware answers EIO: it does not exist either.
        if (errno == EBUSY || errno == EACCES || errno == EPERM) found.push_back(name);
    }
    return found;
}

void TBrioDevice::AcharPortasSeriais(rtl::TStringList& lista, int ultimaPorta) {
    // Earlier entries go first, so the list holds just the ports found now.
    lista.Clear();
    for (auto& name : AcharPortasSeriais(ultimaPorta)) lista.Add(name);
}

// The key is normalised as in CaminhoDaPorta, so " com3 " and "COM3" are one entry. An empty path
// removes the entry, and the default rule applies to the name again.
void TBrioDevice::MapearPorta(const std::string& nome, const std::string& caminho) {
    std::string key = rtl::UpperCase(rtl::Trim(nome));
    if (PortNumber(key, "COM") < 1 && PortNumber(key, "LPT") < 1)
        throw EBrioDeviceErro("Nome de porta inválido para o mapa de portas: " + nome);
    auto& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    if (caminho.empty()) map.entries.erase(key);
    else map.entries[key] = caminho;
}

// Empties the map and sets whether names without an entry lead to the default nodes.
void TBrioDevice::LimparMapaPortas(bool usarPadrao) {
    auto& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    map.entries.clear();
    map.usarPadrao = usarPadrao;
}

// Adds to the present map without clearing it. A key that is neither PADRAO nor a port name throws
// from MapearPorta, and entries read before it remain.
void TBrioDevice::LerMapaPortas(const std::string& arquivoIni, const std::string& secao) {
    ini::TMemIniFile file(arquivoIni);
    rtl::TStringList keys;
    file.ReadSection(secao, keys);
    for (int i = 0; i < keys.Count(); ++i) {
        const std::string& key = keys[i];
        if (rtl::SameText(key, "PADRAO")) {
            auto& map = Map();
            // Locked for this key alone: MapearPorta takes the same mutex, so a lock held over the
            // loop would block itself.
            std::lock_guard<std::mutex> guard(map.lock);
            map.usarPadrao = file.ReadBool(secao, key, true);
        } else {
            MapearPorta(key, rtl::Trim(file.ReadString(secao, key, "")));
        }
    }
}

// A mapped name gives its entry; otherwise COM1 becomes /dev/ttyS0 and LPT1 becomes /dev/lp0, as
// the nodes count from 0. An empty result means the name leads nowhere. Text that is no port name
// is taken as a path and returned trimmed.
std::string TBrioDevice::CaminhoDaPorta(const std::string& nome) {
    std::string p = rtl::Trim(nome);
    std::string key = rtl::UpperCase(p);
    int com = PortNumber(key, "COM"), lpt = PortNumber(key, "LPT");
    if (com < 1 && lpt < 1) return p;
    auto& map = Map();
    std::lock_guard<std::mutex> guard(map.lock);
    auto it = map.entries.find(key);
    if (it != map.entries.end()) return it->second;
    if (!map.usarPadrao) return {};
    return com >= 1 ? "/dev/ttyS" + std::to_string(com - 1) : "/dev/lp" + std::to_string(lpt - 1);
}

// Creates the entry if needed and leaves its DTR and RTS alone. The node must be spelled as it was
// when the port was opened, since the table compares the text.
void TBrioDevice::DefinirLinhasModem(const std::string& node, bool cts, bool dsr) {
    auto& table = Lines();
    std::lock_guard<std::mutex> guard(table.lock);
    auto& lines = table.nodes[node];
    lines.CTS = cts;
    lines.DSR = dsr;
}

// Returns a copy, so the caller needs no lock. An unknown node gives the default states.
TBrioLinhasModem TBrioDevice::LinhasModem(const std::string& node) {
    auto& table = Lines();
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.nodes.find(node);
    return it == table.nodes.end() ? TBrioLinhasModem{} : it->second;
}

// The node goes back to the default states; removing one that is not there does nothing.
void TBrioDevice::RemoverLinhasModem(const std::string& node) {
    auto& table = Lines();
    std::lock_guard<std::mutex> guard(table.lock);
    table.nodes.erase(node);
}

}  // namespace device
