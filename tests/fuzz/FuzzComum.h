#pragma once
// What every fuzz target shares: the input as text, and the rule that a parser may refuse its
// input only with one of the system's own exceptions (anything else escaping is a finding).
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/SysUtils.h"

namespace fuzz {

inline std::string Texto(const uint8_t* dados, size_t tamanho) {
    return std::string(reinterpret_cast<const char*>(dados), tamanho);
}

// Runs `f`; the system's exceptions are a refusal of the input, anything else propagates.
template <typename F>
void Recusavel(F&& f) {
    try {
        f();
    } catch (const rtl::Exception&) {
    }
}

}  // namespace fuzz
