#pragma once
// The physical limits the file benchmarks compare with, measured in the same run on the same
// disk: the same bytes written through write(2) from this process, and `dd` of the same size
// started directly (no shell), neither of them with fsync. Also the peak memory of the process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/rtl/Files.h"

extern char** environ;

namespace benchlimites {

// A scratch folder of this process under the temp folder ("quendor_bench_<nome>_<pid>").
inline std::filesystem::path PastaDoProcesso(const std::string& nome) {
    auto p = std::filesystem::temp_directory_path() / ("quendor_bench_" + nome + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
}

// Seconds to write `bytes` to `destino` in 1 MiB write(2) calls, then close.
inline double SegundosWrite(const std::string& bytes, const std::string& destino) {
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return -1;
    size_t feito = 0;
    while (feito < bytes.size()) {
        const size_t n = std::min<size_t>(1 << 20, bytes.size() - feito);
        const ssize_t w = ::write(fd, bytes.data() + feito, n);
        if (w <= 0) break;
        feito += static_cast<size_t>(w);
    }
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Seconds `dd` takes to copy `origem` (of the size measured) to `destino` in 1 MiB blocks.
inline double SegundosDd(const std::string& origem, const std::string& destino) {
    const std::string se = "if=" + origem, so = "of=" + destino;
    char a0[] = "dd", a3[] = "bs=1M", a4[] = "status=none";
    char* argv[] = {a0, const_cast<char*>(se.c_str()), const_cast<char*>(so.c_str()), a3, a4, nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "dd", nullptr, nullptr, argv, environ) != 0) return -1;
    int estado = 0;
    if (waitpid(pid, &estado, 0) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Peak resident memory of this process, in MiB.
inline double PicoMemoriaMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Best times of one run, for the summary line.
struct TMelhores {
    double Gerar = 0, Write = 0, Dd = 0;
    double Bytes = 0;  // size of the generated file
};

inline void Guarda(double& melhor, double segundos) {
    if (segundos > 0 && (melhor == 0 || segundos < melhor)) melhor = segundos;
}

// The two comparisons, over the file `Arquivo()` that the generation benchmark (run first) leaves.
inline void RegistraComparacoes(const std::function<std::string()>& Arquivo, const std::string& Pasta,
                                TMelhores& m) {
    benchmark::RegisterBenchmark("BM_WriteMesmosBytes", [=, &m](benchmark::State& state) {
        const std::string bytes = rtl::ReadFileBytes(Arquivo());
        const std::string destino = Pasta + "/write.txt";
        for (auto _ : state) Guarda(m.Write, SegundosWrite(bytes, destino));
        state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("BM_DdMesmoTamanho", [=, &m](benchmark::State& state) {
        const std::string destino = Pasta + "/dd.txt";
        for (auto _ : state) {
            const double s = SegundosDd(Arquivo(), destino);
            if (s < 0) state.SkipWithError("dd falhou");
            Guarda(m.Dd, s);
        }
        state.SetBytesProcessed(state.iterations() * rtl::FileSize(Arquivo()));
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

// `bench_x` runs the benchmarks and prints the ratios; `bench_x --memoria N` runs `Memoria(N)`.
inline int Principal(int argc, char** argv, const char* Nome, const TMelhores& m,
                     const std::function<int(int)>& Memoria) {
    if (argc == 3 && std::strcmp(argv[1], "--memoria") == 0) return Memoria(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double mb = m.Bytes / 1e6;
    if (m.Gerar > 0 && m.Write > 0 && m.Dd > 0)
        std::printf("%s %.1f MB/s | write(2) %.1f MB/s | dd %.1f MB/s | %s/dd %.2f | %s/write %.2f (%.1f MB, melhor de 5)\n",
                    Nome, mb / m.Gerar, mb / m.Write, mb / m.Dd, Nome, m.Dd / m.Gerar, Nome, m.Write / m.Gerar, mb);
    return 0;
}

}  // namespace benchlimites
