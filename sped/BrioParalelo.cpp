/*
 * Hands out piece numbers to a group of threads under one mutex and gives the finished pieces to
 * the caller in ascending order. `proximo` is the next piece to start and `tomados` how many the
 * caller has consumed; the distance between them holds the workers back. One condition variable
 * serves both sides, so each change wakes everyone and each waiter tests its own condition again.
 * The worker count is read once on entry to EmOrdem, so changing the setting does not affect a
 * call in progress.
 */
#include "sped/BrioParalelo.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sped {

namespace {

std::atomic<int> gTrabalhadores{0};
std::atomic<size_t> gPorPedaco{0};

int ProcessadoresDoProcesso() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return CPU_COUNT(&cpus);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

void DefineRegistrosPorPedaco(size_t Quantos) { gPorPedaco.store(Quantos); }

size_t RegistrosPorPedaco() {
    const size_t n = gPorPedaco.load();
    return n > 0 ? n : 2048;
}

void DefineTrabalhadores(int Quantos) { gTrabalhadores.store(std::max(0, Quantos)); }

int Trabalhadores() {
    if (const int n = gTrabalhadores.load(); n > 0) return n;
    // Computed once, on the first call that finds no explicit setting, so a later change of the
    // process's affinity is not seen. With 4 processors this gives 3 workers, with 16 it gives 6,
    // and with 1 it gives 0.
    static const int proprios = std::clamp(ProcessadoresDoProcesso() - 1, 0, 6);
    return proprios;
}

void EmOrdem(size_t Pedacos, const std::function<void(size_t)>& Faz, const std::function<void(size_t)>& Toma) {
    // Without a worker the caller makes each piece itself.
    auto aqui = [&] {
        for (size_t i = 0; i < Pedacos; ++i) {
            Faz(i);
            Toma(i);
        }
    };
    const size_t trabalhadores = std::min<size_t>(static_cast<size_t>(Trabalhadores()), Pedacos);
    if (trabalhadores == 0) return aqui();
    // A piece is made at most this far ahead of the one being taken, which bounds the memory.
    const size_t adiante = std::max<size_t>(2 * trabalhadores, 2);
    enum class TEstado : unsigned char { Livre, Fazendo, Feito };
    std::vector<TEstado> estado(Pedacos, TEstado::Livre);
    std::vector<std::exception_ptr> erros(Pedacos);
    std::mutex m;
    std::condition_variable mudou;
    size_t proximo = 0, tomados = 0;
    bool parar = false;

    auto trabalha = [&] {
        std::unique_lock<std::mutex> l(m);
        for (;;) {
            // With 3 workers `adiante` is 6: pieces 0 to 5 may start while piece 0 is still being
            // taken, and piece 6 waits until `tomados` becomes 1.
            mudou.wait(l, [&] { return parar || proximo >= Pedacos || proximo < tomados + adiante; });
            if (parar || proximo >= Pedacos) return;
            const size_t i = proximo++;
            estado[i] = TEstado::Fazendo;
            l.unlock();
            std::exception_ptr erro;
            // An exception leaving a thread's function would end the program, so it is stored and
            // the piece still becomes `Feito`; otherwise the caller would wait for it forever.
            try {
                Faz(i);
            } catch (...) {
                erro = std::current_exception();
            }
            l.lock();
            erros[i] = erro;
            estado[i] = TEstado::Feito;
            mudou.notify_all();
        }
    };

    std::vector<std::thread> linhas;
    linhas.reserve(trabalhadores);  // no allocation once threads run
    // The threads use the locals above by reference, so they must be joined before this frame
    // goes. Pieces already started run to their end; the others are dropped.
    auto termina = [&] {
        {
            std::lock_guard<std::mutex> l(m);
            parar = true;
        }
        mudou.notify_all();
        for (std::thread& t : linhas) t.join();
        linhas.clear();
    };
    try {
        for (size_t t = 0; t < trabalhadores; ++t) linhas.emplace_back(trabalha);
    } catch (const std::system_error&) {
        // No thread to be had: whatever did start makes the pieces, or else the caller does.
        if (linhas.empty()) return aqui();
    }
    try {
        for (size_t i = 0; i < Pedacos; ++i) {
            std::exception_ptr erro;
            {
                std::unique_lock<std::mutex> l(m);
                mudou.wait(l, [&] { return estado[i] == TEstado::Feito; });
                erro = erros[i];
            }
            if (erro) std::rethrow_exception(erro);
            Toma(i);
            {
                std::lock_guard<std::mutex> l(m);
                tomados = i + 1;
            }
            mudou.notify_all();
        }
    } catch (...) {
        termina();
        throw;
    }
    termina();
}

}  // namespace sped
