#pragma once
// A scriptable printer peer on a pseudo-terminal pair. The program under test opens SlavePath()
// as its serial port; the peer runs on its own thread, records every byte it receives and
// answers from a script of steps and/or a handler:
//
//   sim::TPtyPeer peer;
//   peer.Expect("\x1b" "A").Answer("\x06", 50)      // after "ESC A", ACK 50 ms later
//       .Expect("\x1b" "B").AnswerInPieces("OK\r", 1, 2000);  // one byte every 2 s
//   device.SetPorta(peer.SlavePath());
//
// A protocol simulator sets a handler instead: it sees the bytes that no step took, erases
// what it consumed and answers with Send(). With no step and no handler the peer stays silent.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

// The line settings the program set on the port (they live on the terminal, shared by both ends).
// A Linux pseudo-terminal keeps speed, stop bits and flow control; it always reads as 8 data bits
// without parity, whatever the program asked for.
struct TPtyLineSettings {
    int Baud = 0;
    int DataBits = 8;
    char Parity = 'N';  // N, O, E, M, S
    int StopBits = 1;
    bool HardFlow = false;
    bool SoftFlow = false;
};

// Bytes as text for messages: printable ASCII as is, the rest as \xNN (backslash as \\).
std::string Printable(const std::string& bytes);

class TPtyPeer {
public:
    TPtyPeer();  // opens the pair (raises rtl::Exception when it cannot) and starts the thread
    ~TPtyPeer();
    TPtyPeer(const TPtyPeer&) = delete;
    TPtyPeer& operator=(const TPtyPeer&) = delete;

    // The node the program opens ("/dev/pts/N").
    const std::string& SlavePath() const { return FSlavePath; }

    // Script steps, run in order. An Expect step waits for its bytes; bytes that differ end the
    // script (the peer goes silent) and leave a line in Errors().
    TPtyPeer& Expect(const std::string& bytes);
    TPtyPeer& ExpectCount(size_t count);                   // any `count` bytes
    TPtyPeer& ExpectUntil(const std::string& terminator);  // any bytes up to and including it
    // Sends after `delayMs`, counted from when the step is reached (after earlier answers went out).
    TPtyPeer& Answer(const std::string& bytes, int delayMs = 0);
    // Sends in pieces of `pieceSize` bytes, `intervalMs` apart, the first after `delayMs`.
    TPtyPeer& AnswerInPieces(const std::string& bytes, size_t pieceSize, int intervalMs, int delayMs = 0);
    // Holds the next steps back for `ms`.
    TPtyPeer& Pause(int ms);

    // Handler of the bytes that no script step takes; called on the peer's thread with the bytes
    // not yet consumed, it erases what it used and answers with Send().
    using Handler = std::function<void(TPtyPeer& peer, std::string& pending)>;
    void SetHandler(Handler handler);
    // Queues bytes to send after `delayMs` (after what is queued already). Any thread.
    void Send(const std::string& bytes, int delayMs = 0);

    // Everything received since the start (or ClearReceived).
    std::string Received() const;
    void ClearReceived();
    // Writes what was received to a file (raises rtl::Exception on failure).
    void SaveReceived(const std::string& path) const;
    // From now on, appends every received byte to this file as it comes (empty: stop).
    void SetRecordFile(const std::string& path);

    // Waits until the script ran out and every queued byte went out; false on time-out.
    bool WaitIdle(int timeOutMs);
    // Waits until at least `count` bytes were received in all; false on time-out.
    bool WaitReceived(size_t count, int timeOutMs);
    // Bytes the program wrote that the peer has not read yet (what the terminal holds for it).
    size_t Unread() const;
    // Mismatches of Expect steps, in order.
    std::vector<std::string> Errors() const;
    // Drops the script, the queued output and the pending bytes (the record stays).
    void Reset();

    TPtyLineSettings LineSettings() const;

    // The modem lines, which a pseudo-terminal lacks, kept for the program's device: the
    // printer's CTS and DSR (on until set), and the DTR and RTS the program last set.
    void SetModemLines(bool cts, bool dsr);
    bool ProgramDTR() const;
    bool ProgramRTS() const;

private:
    struct State;
    void Run();
    void Wake();

    std::string FSlavePath;
    std::unique_ptr<State> FState;
};

}  // namespace sim
