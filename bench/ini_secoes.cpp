// Reading a settings file of many sections: 1,000 to 64,000 one-key sections parsed by the
// INI reader, beside the same bytes only split into lines (the anchor: the least a reader
// has to do). Both should grow linearly with the size.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ini/IniFiles.h"
#include "platform/rtl/Classes.h"

namespace {

std::string Arquivo(int secoes) {
    std::string texto;
    for (int i = 0; i < secoes; ++i) texto += "[SECAO" + std::to_string(i) + "]\r\nCHAVE=" + std::to_string(i) + "\r\n";
    return texto;
}

void BM_IniSecoes(benchmark::State& state) {
    const std::string texto = Arquivo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ini::TMemIniFile f;
        f.SetText(texto);
        benchmark::DoNotOptimize(f.SectionExists("SECAO1"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texto.size()));
}

void BM_SoAsLinhas(benchmark::State& state) {
    const std::string texto = Arquivo(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rtl::TStringList l;
        l.SetText(texto);
        benchmark::DoNotOptimize(l.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * texto.size()));
}

}  // namespace

BENCHMARK(BM_SoAsLinhas)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniSecoes)->RangeMultiplier(4)->Range(1000, 64000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
