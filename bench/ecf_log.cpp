// The printer log: the cost of one line written by the driver, as every command and reply
// writes one or two. Compared in the same run with the same line written through write(2) on a
// file kept open, the floor of a line that must reach the operating system before the next, and
// with the way the log was written before it kept its file open: the file opened for appending,
// written and closed for every line.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchLimites.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFClass.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::filesystem::path Pasta() {
    static const std::filesystem::path pasta = benchlimites::PastaDoProcesso("log");
    return pasta;
}

const std::string kLinha = "TX -> [STX]\x1c" "F\xc9" "01000100000001050000000000000018789           UN ARROZ 5KG[ETX]";

void BM_LinhaDoLog(benchmark::State& state) {
    ecf::TBrioECF ecf;
    ecf.SetArqLOG((Pasta() / "briolog.txt").string());
    for (auto _ : state) ecf.ECF()->GravaLog(kLinha);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinhaDoLog);

void BM_LinhaAbrindoOArquivo(benchmark::State& state) {
    const std::string arquivo = (Pasta() / "antes.txt").string();
    for (auto _ : state) {
        std::ofstream f(arquivo, std::ios::app | std::ios::binary);
        if (!f) state.SkipWithError("abrir falhou");
        f << "-- " << rtl::FormatDateTime("dd/mm hh:nn:ss:zzz", rtl::Now()) << " " << kLinha << "\r\n";
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinhaAbrindoOArquivo);

void BM_WriteDeUmaLinha(benchmark::State& state) {
    const int fd = ::open((Pasta() / "write.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const std::string linha = "-- 17/12 04:30:00:000 " + kLinha + "\r\n";
    for (auto _ : state)
        if (::write(fd, linha.data(), linha.size()) < 0) state.SkipWithError("write falhou");
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteDeUmaLinha);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Pasta());
    return 0;
}
