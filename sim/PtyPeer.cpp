/*
 * Plays the device at the far end of a serial line: one background thread carries on the
 * conversation, and the scripting methods leave work for it in State. Incoming bytes are appended
 * to both received and pending; script steps eat pending from the front, and the handler gets the
 * rest once the script is empty. Replies travel through output, a queue of timed chunks, then
 * writing, then the pseudo-terminal. State's lock guards that shared data, and a method that adds
 * work calls Wake() afterwards, because the thread may be asleep in poll with no time limit.
 */
#include "sim/PtyPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/device/BrioDevice.h"
#include "platform/rtl/SysUtils.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// The Expect kinds consume pending bytes and block the script until they are satisfied. Answer and
// Pause finish as soon as they are reached, as they just set future times.
enum class StepKind { Expect, ExpectCount, ExpectUntil, Answer, Pause };

// count serves ExpectCount, delayMs serves Answer and Pause, pieceSize and intervalMs serve
// Answer. Steps are built as {kind, bytes}, so those two must stay first.
struct Step {
    StepKind kind;
    std::string bytes;
    size_t count = 0;
    int delayMs = 0;
    size_t pieceSize = 0;
    int intervalMs = 0;
};

struct Output {
    Clock::time_point at;
    std::string bytes;
};

// speed_t holds a code, not a rate, so the rate has to be looked up; a speed that is not in the
// table, B0 included, gives 0.
int BaudOf(speed_t s) {
    struct Entry {
        speed_t speed;
        int baud;
    };
    static const Entry table[] = {
        {B50, 50},         {B75, 75},         {B110, 110},       {B134, 134},         {B150, 150},
        {B200, 200},       {B300, 300},       {B600, 600},       {B1200, 1200},       {B1800, 1800},
        {B2400, 2400},     {B4800, 4800},     {B9600, 9600},     {B19200, 19200},     {B38400, 38400},
        {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800},   {B500000, 500000},
        {B576000, 576000}, {B921600, 921600}, {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
        {B2000000, 2000000},
    };
    for (const auto& e : table)
        if (e.speed == s) return e.baud;
    return 0;
}

}  // namespace

std::string Printable(const std::string& bytes) {
    std::string out;
    char buf[8];
    for (unsigned char c : bytes) {
        // Doubling the backslash keeps the four characters \x06 in the data distinct from the byte
        // 0x06.
        if (c == '\\') out += "\\\\";
        else if (c >= 0x20 && c < 0x7f) out += static_cast<char>(c);
        else {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

struct TPtyPeer::State {
    // The descriptors are set before the thread starts and closed after it ends, so they are used
    // without the lock.
    int master = -1;
    int slave = -1;
    int wake = -1;
    std::thread thread;

    // Guards the data below. It is not recursive, so it must be free whenever code that calls back
    // into the peer runs.
    mutable std::mutex lock;
    std::condition_variable changed;
    bool stop = false;
    std::deque<Step> script;
    std::deque<Output> output;  // in time order
    Clock::time_point holdUntil{};  // Pause
    std::string pending;            // received, not yet taken by a step or the handler
    bool fresh = false;             // bytes arrived since the handler last ran
    std::string writing;            // the part of the current output the terminal did not take yet
    std::string received;
    std::string recordFile;
    std::vector<std::string> errors;
    // Shared, so that the peer's thread calls it outside the lock without copying it each time.
    std::shared_ptr<const Handler> handler;

    // Earliest time for new output that does not overtake a pause or an earlier chunk. With now at
    // 100 ms, holdUntil at 120 and the last chunk due at 150, it gives 150, so an answer delayed
    // by 50 is due at 200. The caller holds the lock.
    Clock::time_point OutputTail(Clock::time_point now) const {
        Clock::time_point t = std::max(now, holdUntil);
        if (!output.empty()) t = std::max(t, output.back().at);
        return t;
    }
    void Queue(const std::string& bytes, Clock::time_point at) { output.push_back({at, bytes}); }
};

TPtyPeer::TPtyPeer() : FState(std::make_unique<State>()) {
    char name[256] = {};
    if (::openpty(&FState->master, &FState->slave, name, nullptr, nullptr) < 0)
        throw rtl::Exception(std::string("Não foi possível criar o pseudo-terminal: ") + std::strerror(errno));
    FSlavePath = name;
    // Raw from the start, so that nothing the peer sends is echoed or translated before the
    // program applies its own settings. The peer keeps the slave open so that the master never
    // reads EIO while the program has the port closed.
    termios tio{};
    ::tcgetattr(FState->slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(FState->slave, TCSANOW, &tio);
    ::fcntl(FState->master, F_SETFL, ::fcntl(FState->master, F_GETFL) | O_NONBLOCK);
    ::fcntl(FState->master, F_SETFD, FD_CLOEXEC);
    ::fcntl(FState->slave, F_SETFD, FD_CLOEXEC);
    FState->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    FState->thread = std::thread([this] { Run(); });
}

// Run checks stop at the start of each turn and does not drain the queue, so call WaitIdle() first
// when the last reply matters. The descriptors may be closed only after the join, once nothing
// polls them.
TPtyPeer::~TPtyPeer() {
    {
        std::lock_guard<std::mutex> g(FState->lock);
        FState->stop = true;
    }
    Wake();
    if (FState->thread.joinable()) FState->thread.join();
    device::TBrioDevice::RemoverLinhasModem(FSlavePath);
    ::close(FState->wake);
    ::close(FState->master);
    ::close(FState->slave);
}

// Adds to the eventfd counter, which stays readable until Run reads it, so a wake sent while the
// thread is busy is not lost. Several wakes merge into one.
void TPtyPeer::Wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto r = ::write(FState->wake, &one, sizeof one);
}

TPtyPeer& TPtyPeer::Expect(const std::string& bytes) {
    {
        std::lock_guard<std::mutex> g(FState->lock);
        FState->script.push_back({StepKind::Expect, bytes});
    }
    Wake();
    return *this;
}

TPtyPeer& TPtyPeer::ExpectCount(size_t count) {
    {
        std::lock_guard<std::mutex> g(FState->lock);
        Step s{StepKind::ExpectCount, {}};
        s.count = count;
        FState->script.push_back(s);
    }
    Wake();
    return *this;
}

TPtyPeer& TPtyPeer::ExpectUntil(const std::string& terminator) {
    {
        std::lock_guard<std::mutex> g(FState->lock);
        FState->script.push_back({StepKind::ExpectUntil, terminator});
    }
    Wake();
    return *this;
}

TPtyPeer& TPtyPeer::Answer(const std::string& bytes, int delayMs) {
    return AnswerInPieces(bytes, bytes.size(), 0, delayMs);
}

TPtyPeer& TPtyPeer::AnswerInPieces(const std::string& bytes, size_t pieceSize, int intervalMs, int delayMs) {
    {
        std::lock_guard<std::mutex> g(FState->lock);
        Step s{StepKind::Answer, bytes};
        s.delayMs = std::max(0, delayMs);
        // Must not be 0, since Run advances through the bytes by this amount and would otherwise
        // loop for ever.
        s.pieceSize = pieceSize == 0 ? std::max<size_t>(1, bytes.size()) : pieceSize;
        s.intervalMs = std::max(0, intervalMs);
        FState->script.push_back(s);
    }
    Wake();
    return *this;
}

TPtyPeer& TPtyPeer::Pause(int ms) {
    {
        std::lock_guard<std::mutex> g(FState->lock);
        Step s{StepKind::Pause, {}};
        s.delayMs = std::max(0, ms);
        FState->script.push_back(s);
    }
    Wake();
    return *this;
}

void TPtyPeer::SetHandler(Handler handler) {
    {
        std::lock_guard<std::mutex> g(FState->lock);
        // Run takes its own shared reference before calling, so replacing the handler during a
        // call leaves the running one alive until it returns.
        FState->handler = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
    }
    Wake();
}

void TPtyPeer::Send(const std::string& bytes, int delayMs) {
    const bool daThread = std::this_thread::get_id() == FState->thread.get_id();
    {
        State& st = *FState;
        std::lock_guard<std::mutex> g(st.lock);
        const auto now = Clock::now();
        // Writing directly is allowed only when nothing is queued, half written or held back;
        // otherwise these bytes would overtake earlier ones.
        if (daThread && delayMs <= 0 && st.output.empty() && st.writing.empty() && st.holdUntil <= now) {
            // A handler's answer with nothing ahead of it goes out at once, while the handler goes on
            // (a printer acknowledges a command before it works out the reply).
            ssize_t n = bytes.empty() ? 0 : ::write(st.master, bytes.data(), bytes.size());
            // A refused write, for instance with the terminal full, counts as nothing taken; the
            // whole text then moves to writing and Run finishes it.
            if (n < 0) n = 0;
            if (static_cast<size_t>(n) < bytes.size()) st.writing = bytes.substr(static_cast<size_t>(n));
            return;
        }
        // Counted from the tail, not from now: with the last chunk due in 20 ms, a delay of 5
        // gives 25 ms.
        auto at = st.OutputTail(now) + std::chrono::milliseconds(std::max(0, delayMs));
        st.Queue(bytes, at);
    }
    // A handler sends from the peer's own thread, which looks at the queue again when it returns.
    if (!daThread) Wake();
}

std::string TPtyPeer::Received() const {
    std::lock_guard<std::mutex> g(FState->lock);
    return FState->received;
}

void TPtyPeer::ClearReceived() {
    std::lock_guard<std::mutex> g(FState->lock);
    FState->received.clear();
}

void TPtyPeer::SaveReceived(const std::string& path) const {
    std::string data = Received();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw rtl::Exception("Não foi possível gravar o arquivo " + path + ": " + std::strerror(errno));
    size_t n = std::fwrite(data.data(), 1, data.size(), f);
    // fclose comes first in the test so that the file is closed even after a short write, and its
    // result counts because buffered bytes may fail only then.
    bool ok = std::fclose(f) == 0 && n == data.size();
    if (!ok) throw rtl::Exception("Não foi possível gravar o arquivo " + path);
}

void TPtyPeer::SetRecordFile(const std::string& path) {
    std::lock_guard<std::mutex> g(FState->lock);
    FState->recordFile = path;
}

// All three must be empty, as a chunk leaves output before the terminal has taken it all. True
// does not mean the dialogue succeeded: a mismatch also empties the script, so check Errors(). A
// handler may still be running too, since it is not part of the test.
bool TPtyPeer::WaitIdle(int timeOutMs) {
    std::unique_lock<std::mutex> g(FState->lock);
    return FState->changed.wait_for(g, std::chrono::milliseconds(timeOutMs),
                                    [&] { return FState->script.empty() && FState->output.empty() && FState->writing.empty(); });
}

bool TPtyPeer::WaitReceived(size_t count, int timeOutMs) {
    std::unique_lock<std::mutex> g(FState->lock);
    return FState->changed.wait_for(g, std::chrono::milliseconds(timeOutMs),
                                    [&] { return FState->received.size() >= count; });
}

size_t TPtyPeer::Unread() const {
    int n = 0;
    if (::ioctl(FState->master, FIONREAD, &n) != 0 || n < 0) return 0;
    return static_cast<size_t>(n);
}

std::vector<std::string> TPtyPeer::Errors() const {
    std::lock_guard<std::mutex> g(FState->lock);
    return FState->errors;
}

// Ends a running pause as well, and cuts short a chunk the terminal took in part. The handler, the
// errors and the record file setting remain.
void TPtyPeer::Reset() {
    {
        std::lock_guard<std::mutex> g(FState->lock);
        FState->script.clear();
        FState->output.clear();
        FState->pending.clear();
        FState->writing.clear();
        FState->holdUntil = {};
    }
    Wake();
}

TPtyLineSettings TPtyPeer::LineSettings() const {
    TPtyLineSettings s;
    termios tio{};
    if (::tcgetattr(FState->slave, &tio) < 0) return s;
    s.Baud = BaudOf(::cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5: s.DataBits = 5; break;
    case CS6: s.DataBits = 6; break;
    case CS7: s.DataBits = 7; break;
    default: s.DataBits = 8; break;
    }
    // CMSPAR turns parity into a fixed bit, and PARODD then picks mark over space instead of odd
    // over even.
    if (!(tio.c_cflag & PARENB)) s.Parity = 'N';
    else if (tio.c_cflag & CMSPAR) s.Parity = (tio.c_cflag & PARODD) ? 'M' : 'S';
    else s.Parity = (tio.c_cflag & PARODD) ? 'O' : 'E';
    s.StopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    s.HardFlow = (tio.c_cflag & CRTSCTS) != 0;
    s.SoftFlow = (tio.c_iflag & (IXON | IXOFF)) != 0;
    return s;
}

void TPtyPeer::SetModemLines(bool cts, bool dsr) { device::TBrioDevice::DefinirLinhasModem(FSlavePath, cts, dsr); }
bool TPtyPeer::ProgramDTR() const { return device::TBrioDevice::LinhasModem(FSlavePath).DTR; }
bool TPtyPeer::ProgramRTS() const { return device::TBrioDevice::LinhasModem(FSlavePath).RTS; }

// Each turn runs the script, then the handler, then due output, and then sleeps in poll until
// bytes arrive, the terminal has room, something falls due or Wake() is called. The lock is
// dropped for the handler and for poll, so other threads can add work meanwhile.
void TPtyPeer::Run() {
    State& st = *FState;
    std::string& unsent = st.writing;
    for (;;) {
        auto now = Clock::now();
        int timeout = -1;
        bool wantWrite = false;
        {
            std::unique_lock<std::mutex> g(st.lock);
            if (st.stop) return;

            // Script steps that can run now.
            bool progressed = true;
            while (progressed && !st.script.empty()) {
                progressed = false;
                Step& step = st.script.front();
                if (now < st.holdUntil) break;
                switch (step.kind) {
                case StepKind::Expect: {
                    // Compares as much as has arrived, so a wrong byte is caught without waiting
                    // for the rest. With "ABC" expected, "AB" matches so far and waits, while "AX"
                    // fails.
                    size_t n = std::min(step.bytes.size(), st.pending.size());
                    if (st.pending.compare(0, n, step.bytes, 0, n) != 0) {
                        st.errors.push_back("esperado \"" + Printable(step.bytes) + "\", recebido \"" +
                                            Printable(st.pending.substr(0, step.bytes.size())) + "\"");
                        st.pending.clear();
                        // The message above has to be built first, since step refers into the
                        // script that is cleared here.
                        st.script.clear();
                        break;
                    }
                    if (n == step.bytes.size()) {
                        st.pending.erase(0, n);
                        st.script.pop_front();
                        progressed = true;
                    }
                    break;
                }
                case StepKind::ExpectCount:
                    if (st.pending.size() >= step.count) {
                        st.pending.erase(0, step.count);
                        st.script.pop_front();
                        progressed = true;
                    }
                    break;
                case StepKind::ExpectUntil: {
                    size_t at = st.pending.find(step.bytes);
                    if (at != std::string::npos) {
                        st.pending.erase(0, at + step.bytes.size());
                        st.script.pop_front();
                        progressed = true;
                    }
                    break;
                }
                case StepKind::Answer: {
                    auto at = st.OutputTail(now) + std::chrono::milliseconds(step.delayMs);
                    // Three bytes in pieces of one, 2000 ms apart, are queued for t, t+2000 and
                    // t+4000; the last piece may be shorter.
                    for (size_t i = 0; i < step.bytes.size(); i += step.pieceSize) {
                        st.Queue(step.bytes.substr(i, step.pieceSize), at);
                        at += std::chrono::milliseconds(step.intervalMs);
                    }
                    // Keeps the delay of an empty answer: the empty chunk moves the tail, so later
                    // answers still come after it.
                    if (step.bytes.empty()) st.Queue({}, at);
                    st.script.pop_front();
                    progressed = true;
                    break;
                }
                case StepKind::Pause:
                    st.holdUntil = st.OutputTail(now) + std::chrono::milliseconds(step.delayMs);
                    st.script.pop_front();
                    progressed = true;
                    break;
                }
            }

            // The handler takes what the script leaves.
            if (st.script.empty() && st.handler && !st.pending.empty() && st.fresh) {
                // Without this flag, bytes the handler left behind, such as half a command, would
                // get it called again on every turn before more arrived.
                st.fresh = false;
                const std::shared_ptr<const Handler> handler = st.handler;
                std::string pending = std::move(st.pending);
                st.pending.clear();
                // The handler calls Send(), which takes this same lock, so it must be released
                // here.
                g.unlock();
                (*handler)(*this, pending);
                g.lock();
                if (!st.pending.empty()) pending += st.pending;
                st.pending = std::move(pending);
                // The handler may have taken a while, and chunks it queued are timed from after
                // the old value.
                now = Clock::now();
            }

            // Output that is due.
            while (unsent.empty() && !st.output.empty() && st.output.front().at <= now) {
                unsent = std::move(st.output.front().bytes);
                st.output.pop_front();
                if (unsent.empty()) continue;
            }
            wantWrite = !unsent.empty();
            if (wantWrite) {
                // What is due goes out now, without a turn through poll: the terminal takes a reply of
                // a few bytes whole. What it does not take waits for room below.
                const ssize_t n = ::write(st.master, unsent.data(), unsent.size());
                // A negative result leaves the text whole. The descriptor is non-blocking, so a
                // full terminal cannot stall the thread while it holds the lock.
                if (n > 0) unsent.erase(0, static_cast<size_t>(n));
                if (unsent.empty()) {
                    st.changed.notify_all();
                    continue;
                }
            }
            if (!wantWrite && !st.output.empty()) {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(st.output.front().at - now).count();
                // The cast rounds down, so one is added: with 4.7 ms left, waiting 4 would wake
                // too early, 5 does not.
                timeout = static_cast<int>(std::max<long long>(1, ms + 1));
            }
            if (!st.script.empty() && now < st.holdUntil) {
                auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(st.holdUntil - now).count();
                int hold = static_cast<int>(std::max<long long>(1, ms + 1));
                timeout = timeout < 0 ? hold : std::min(timeout, hold);
            }
            st.changed.notify_all();
        }

        pollfd fds[2] = {{st.master, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {st.wake, POLLIN, 0}};
        int r = ::poll(fds, 2, timeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t v;
            // Reading sets the counter back to zero; left unread, it would make every poll return
            // at once.
            [[maybe_unused]] auto n = ::read(st.wake, &v, sizeof v);
        }
        if (fds[0].revents & POLLIN) {
            char buf[4096];
            ssize_t n = ::read(st.master, buf, sizeof buf);
            if (n > 0) {
                std::string chunk(buf, static_cast<size_t>(n));
                std::lock_guard<std::mutex> g(st.lock);
                st.received += chunk;
                st.pending += chunk;
                st.fresh = true;
                // Still under the lock, so another thread can see these bytes in received only
                // after the append to the file.
                if (!st.recordFile.empty()) {
                    if (FILE* f = std::fopen(st.recordFile.c_str(), "ab")) {
                        std::fwrite(chunk.data(), 1, chunk.size(), f);
                        std::fclose(f);
                    }
                }
                st.changed.notify_all();
            }
        }
        if (fds[0].revents & POLLOUT) {
            std::lock_guard<std::mutex> g(st.lock);
            ssize_t n = ::write(st.master, unsent.data(), unsent.size());
            if (n > 0) unsent.erase(0, static_cast<size_t>(n));
        }
    }
}

}  // namespace sim
