// A station's tills on one Firebird server: 1, 4, 8 and 16 till processes (the load test's
// tills, each with its own stand-in printer) selling coupons at once of two products whose
// stock they all share. Reports the coupons per second the server held, beside one till's
// rate measured first in the same run (the anchor: what a till does with nobody in its way).
//   bench_carga_caixas [--benchmark_repetitions=3]   QUENDOR_CARGA_CUPONS coupons per till (100)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "tests/support/FbServer.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/TempDir.h"

namespace {

const std::string kCaixa = std::string(QUENDOR_BINARY_DIR) + "/tests/core/core_caixa_carga";

int CuponsPorCaixa() {
    const char* n = std::getenv("QUENDOR_CARGA_CUPONS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 100;
}

// Coupons per second of one till alone, once measured.
double gUmCaixa = 0;

void BM_CaixasNoServidor(benchmark::State& state) {
    const int caixas = static_cast<int>(state.range(0));
    const int cupons = CuponsPorCaixa();
    testsupport::PrepareFirebird();
    double taxa = 0;
    // The time is the tills' own (manual), from the first till started to the last one done: the
    // server's start and stop stay outside it.
    for (auto _ : state) {
        testsupport::FbTestDb base;
        testsupport::FbServer server;
        testsupport::TempDir pastas;
        const std::string banco = server.Database(base.Path());
        const std::vector<std::string> env = {"ISC_USER=" + server.User(), "ISC_PASSWORD=" + server.Password(),
                                              "QT_QPA_PLATFORM=offscreen"};
        const auto inicio = std::chrono::steady_clock::now();
        std::vector<pid_t> processos;
        for (int c = 1; c <= caixas; ++c) {
            const std::string pasta = pastas.Path() + "caixa" + std::to_string(c);
            rtl::ForceDirectories(pasta);
            processos.push_back(testsupport::SpawnProcess(
                {kCaixa, banco, pasta, std::to_string(c), std::to_string(cupons)}, env, pasta + "/vendas.txt"));
        }
        for (pid_t p : processos)
            if (testsupport::WaitProcess(p, 1800000) != 0) state.SkipWithError("a till stopped");
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        taxa = caixas * cupons / segundos;
        state.SetIterationTime(segundos);
    }
    if (caixas == 1 && gUmCaixa == 0) gUmCaixa = taxa;
    state.counters["cupons_s"] = taxa;
    state.counters["um_caixa_cupons_s"] = gUmCaixa;
    state.counters["x_um_caixa"] = gUmCaixa > 0 ? taxa / gUmCaixa : 0;
}

}  // namespace

// One run per figure: each starts the tills as processes and brings its own server up.
BENCHMARK(BM_CaixasNoServidor)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);

BENCHMARK_MAIN();
