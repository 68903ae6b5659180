// A station's tills on one Firebird server: 1, 4, 8 and 16 till processes (the load test's
// tills, each with its own stand-in printer) selling coupons at once of two products whose
// stock they all share. Reports the coupons per second the server held, beside one till's
// rate measured first in the same round (the anchor: what a till does with nobody in its way).
// Rounds of the four runs one after the other (interleaved, so that the machine's load falls on
// all of them alike), then the minimum, median and maximum of each, and the load average.
//   bench_carga_caixas    QUENDOR_CARGA_CUPONS coupons per till (100), QUENDOR_CARGA_RODADAS rounds (1),
//                         QUENDOR_CARGA_PROGRAMA the till program (this build's)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "tests/support/FbServer.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/TempDir.h"

namespace {

// The till program (QUENDOR_CARGA_PROGRAMA points at another build of it, to compare two).
const std::string kCaixa = std::getenv("QUENDOR_CARGA_PROGRAMA") ? std::getenv("QUENDOR_CARGA_PROGRAMA")
                                                                 : std::string(QUENDOR_BINARY_DIR) +
                                                                       "/tests/core/core_caixa_carga";

int Ambiente(const char* nome, int padrao) {
    const char* n = std::getenv(nome);
    return n && std::atoi(n) > 0 ? std::atoi(n) : padrao;
}

const int kCaixas[] = {1, 4, 8, 16};

// Coupons per second of one till alone in the round running, and each run's figures.
double gUmCaixa = 0;
std::map<int, std::vector<double>> gTaxas, gRazoes;

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void CaixasNoServidor(benchmark::State& state, int caixas) {
    const int cupons = Ambiente("QUENDOR_CARGA_CUPONS", 100);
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
    if (caixas == 1) gUmCaixa = taxa;
    gTaxas[caixas].push_back(taxa);
    gRazoes[caixas].push_back(gUmCaixa > 0 ? taxa / gUmCaixa : 0);
    state.counters["cupons_s"] = taxa;
    state.counters["um_caixa_cupons_s"] = gUmCaixa;
    state.counters["x_um_caixa"] = gUmCaixa > 0 ? taxa / gUmCaixa : 0;
}

}  // namespace

int main(int argc, char** argv) {
    double cargaInicio[3] = {};
    getloadavg(cargaInicio, 3);
    // One run per figure: each starts the tills as processes and brings its own server up.
    const int rodadas = Ambiente("QUENDOR_CARGA_RODADAS", 1);
    for (int r = 1; r <= rodadas; ++r)
        for (int caixas : kCaixas)
            benchmark::RegisterBenchmark(
                ("BM_CaixasNoServidor/rodada:" + std::to_string(r) + "/caixas:" + std::to_string(caixas)).c_str(),
                [caixas](benchmark::State& state) { CaixasNoServidor(state, caixas); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double cargaFim[3] = {};
    getloadavg(cargaFim, 3);
    for (int caixas : kCaixas) {
        std::vector<double>& t = gTaxas[caixas];
        if (t.empty()) continue;
        std::printf("%2d caixas: cupons por segundo %.1f / %.1f / %.1f (mín / mediana / máx de %zu rodadas); %.2f x "
                    "um caixa (mediana)\n",
                    caixas, *std::min_element(t.begin(), t.end()), Mediana(t), *std::max_element(t.begin(), t.end()),
                    t.size(), Mediana(gRazoes[caixas]));
    }
    std::printf("carga da máquina: %.1f no início, %.1f no fim (média de 1 min)\n", cargaInicio[0], cargaFim[0]);
    return 0;
}
