/*
 * Stateless helpers that build and read fixed-width text fields, cutting overlong values so
 * neighbouring positions hold.
 */
#include "sim/SimCampos.h"

#include <algorithm>

namespace sim::campos {

std::string Zeros(int64_t v, size_t n) {
    std::string s = std::to_string(v < 0 ? 0 : v);
    return s.size() >= n ? s.substr(s.size() - n) : std::string(n - s.size(), '0') + s;
}

std::string Pad(const std::string& s, size_t n) {
    std::string r = s.substr(0, std::min(n, s.size()));
    r.resize(n, ' ');
    return r;
}

void Poe(std::string& d, size_t pos, const std::string& t) {
    // pos must be at least 1, since pos - 1 is unsigned; "AB" at 4 grows an empty d to 5.
    if (d.size() < pos - 1 + t.size()) d.resize(pos - 1 + t.size(), ' ');
    d.replace(pos - 1, t.size(), t);
}

int64_t Num(const std::string& s) {
    if (s.empty()) return -1;
    int64_t v = 0;
    for (char c : s) {
        // Blanks and signs fail too, so "12 " gives -1.
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool Comeca(const std::string& s, const char* prefixo) { return s.rfind(prefixo, 0) == 0; }

}  // namespace sim::campos
