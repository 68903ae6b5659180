#pragma once
// What every fuzz target shares: the input as text, and the rule that a parser may refuse its
// input only with one of the system's own exceptions (anything else escaping is a finding).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

// A folder of the target's own ("/tmp/quendor-fuzz-<nome>-XXXXXX/"), removed when the process ends.
inline std::string PastaPropria(const std::string& nome) {
    std::string modelo = "/tmp/quendor-fuzz-" + nome + "-XXXXXX";
    if (!mkdtemp(modelo.data())) std::abort();
    static std::string apagar;
    apagar = modelo;
    std::atexit([] {
        std::error_code e;
        std::filesystem::remove_all(apagar, e);
    });
    return modelo + "/";
}

}  // namespace fuzz
