#pragma once
// Recorded printer sessions: one exchange a line, "W <bytes>" written to the printer and
// "R <bytes>" read from it, the bytes escaped as \xNN, \r, \n, \t and \\.
#include <cstddef>
#include <string>
#include <vector>

namespace sim {

class TPtyPeer;

struct TSessionStep {
    bool Write = true;  // true: the program sent it; false: the printer answered it
    std::string Bytes;
};

struct TSession {
    std::string FileName;
    std::vector<TSessionStep> Steps;
};

// The bytes of an escaped text (rtl::Exception on a bad escape).
std::string DecodeEscaped(const std::string& text);
// Reads a session file (rtl::Exception naming the file and line on a bad line).
TSession LoadSession(const std::string& path);
// Scripts the peer to play the printer's side: each written step is expected, each read step
// answered `delayMs` after the bytes before it came; with `pieceSize`, in pieces `intervalMs` apart.
void ScriptSession(TPtyPeer& peer, const TSession& session, int delayMs = 0, size_t pieceSize = 0,
                   int intervalMs = 0);

}  // namespace sim
