/*
 * Keeps one list of writes under a mutex while an atomic flag is on. Observa empties the list
 * before setting the flag; Para clears the flag and takes the list away.
 */
#include "tests/ecf/EscritasObservadas.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

extern "C" ssize_t __real_write(int fd, const void* buf, size_t n);

namespace {

std::atomic<bool> gObservando{false};
std::mutex gMutex;
std::vector<escritas::TEscrita> gEscritas;

std::string ArquivoDe(int fd) {
    char nome[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminator, so its return value sets the length; a failure gives an empty
    // name.
    const ssize_t n = ::readlink(link.c_str(), nome, sizeof nome - 1);
    return n > 0 ? std::string(nome, static_cast<size_t>(n)) : std::string();
}

}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* buf, size_t n) {
    if (gObservando.load()) {
        std::lock_guard<std::mutex> l(gMutex);
        gEscritas.push_back({ArquivoDe(fd), std::string(static_cast<const char*>(buf), n)});
    }
    // Called after the lock is released, so a slow write does not hold up another thread's
    // recording.
    return __real_write(fd, buf, n);
}

namespace escritas {

void Observa() {
    std::lock_guard<std::mutex> l(gMutex);
    gEscritas.clear();
    gObservando = true;
}

std::vector<TEscrita> Para() {
    std::lock_guard<std::mutex> l(gMutex);
    gObservando = false;
    std::vector<TEscrita> r;
    r.swap(gEscritas);
    return r;
}

}  // namespace escritas
