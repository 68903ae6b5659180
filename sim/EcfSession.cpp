/*
 * Turns a recorded printer conversation into a script for the simulated peer. LoadSession reads
 * the file line by line and passes what follows the two-character prefix through DecodeEscaped,
 * keeping the file's order in the steps. ScriptSession then walks those steps, so each answer is
 * queued behind the expected bytes that precede it.
 */
#include "sim/EcfSession.h"

#include <fstream>

#include "platform/rtl/SysUtils.h"
#include "sim/PtyPeer.h"

namespace sim {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string DecodeEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= text.size()) throw rtl::Exception("Sequência de escape incompleta no fim do texto");
        char e = text[++i];
        switch (e) {
        case '\\': out += '\\'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\'': out += '\''; break;
        case '"': out += '"'; break;
        // Appends a real zero byte; std::string keeps it, so only C-string handling of the result
        // would cut it short.
        case '0': out += '\0'; break;
        case 'x': {
            // The bounds tests make a truncated escape fail like a bad digit. For \x1B, hi is 1
            // and lo is 11, giving 27.
            int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) throw rtl::Exception("Sequência \\x inválida na posição " + std::to_string(i));
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            throw rtl::Exception(std::string("Sequência de escape desconhecida: \\") + e);
        }
    }
    return out;
}

TSession LoadSession(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw rtl::Exception("Não foi possível abrir a sessão " + path);
    TSession session;
    session.FileName = path;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The file is opened in binary, so CRLF endings leave a CR here; an escaped \r in the text
        // is untouched.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // A bare "W " or "R " passes and yields a step with no bytes.
        if (line.size() < 2 || (line[0] != 'W' && line[0] != 'R') || line[1] != ' ')
            throw rtl::Exception(path + ", linha " + std::to_string(number) + ": esperado \"W \" ou \"R \"");
        try {
            session.Steps.push_back({line[0] == 'W', DecodeEscaped(line.substr(2))});
        } catch (const rtl::Exception& e) {
            // DecodeEscaped knows only the position within the text, so the file and line are
            // added here.
            throw rtl::Exception(path + ", linha " + std::to_string(number) + ": " + e.Message());
        }
    }
    return session;
}

void ScriptSession(TPtyPeer& peer, const TSession& session, int delayMs, size_t pieceSize, int intervalMs) {
    for (const auto& step : session.Steps) {
        if (step.Write) peer.Expect(step.Bytes);
        else if (pieceSize == 0) peer.Answer(step.Bytes, delayMs);
        else peer.AnswerInPieces(step.Bytes, pieceSize, intervalMs, delayMs);
    }
}

}  // namespace sim
