#pragma once
// Printer bytes as golden-file text: CR LF ends a line, other control bytes as "[n]".
#include <string>

namespace testsupport {

inline std::string ComoTexto(const std::string& bytes) {
    std::string r;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            r += '\n';
            ++i;
        } else if (c < 32 || c >= 127) {
            r += "[" + std::to_string(c) + "]";
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

}  // namespace testsupport
