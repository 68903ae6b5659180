#pragma once
// What the pump controller stand-ins share: exported C entry points and the
// UTF-16 text the makers' libraries pass.
#include <cstdint>
#include <string>

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace simbombas {

inline std::string De16(const char16_t* t) {
    std::string s;
    for (; t && *t; ++t) s += static_cast<char>(*t < 0x80 ? *t : '?');
    return s;
}

// Writes at most `max` characters and a NUL.
inline void Para16(const std::string& s, char16_t* destino, size_t max) {
    size_t i = 0;
    for (; i < s.size() && i < max; ++i) destino[i] = static_cast<unsigned char>(s[i]);
    destino[i] = 0;
}

}  // namespace simbombas
