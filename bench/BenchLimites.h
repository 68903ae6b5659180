#pragma once
// The physical limits the file benchmarks compare with, measured in the same run on the same
// disk: the same bytes written through write(2) from this process, and `dd` of the same size
// started directly (no shell), without fsync and with conv=fsync. Also the peak memory of the
// process.
//
// The writers sync their file before renaming it into place. A benchmark built with
// BENCH_MEDE_FSYNC (and linked with --wrap=fsync) times those calls, so that the writer is
// compared with dd as dd runs: without fsync against plain dd, with it against dd conv=fsync.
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

// Seconds spent in fsync by this process since it started.
inline double& SegundosEmFsync() {
    static double segundos = 0;
    return segundos;
}

}  // namespace benchlimites

#ifdef BENCH_MEDE_FSYNC
extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
    const auto t0 = std::chrono::steady_clock::now();
    const int r = __real_fsync(fd);
    benchlimites::SegundosEmFsync() += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}
#endif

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

inline double SegundosDe(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Seconds `dd` takes to copy `origem` (of the size measured) to `destino` in 1 MiB blocks; with
// `sincroniza`, conv=fsync. `cpu` receives dd's processor seconds.
inline double SegundosDd(const std::string& origem, const std::string& destino, bool sincroniza = false,
                         double* cpu = nullptr) {
    const std::string se = "if=" + origem, so = "of=" + destino;
    char a0[] = "dd", a3[] = "bs=1M", a4[] = "status=none", a5[] = "conv=fsync";
    char* argv[] = {a0, const_cast<char*>(se.c_str()), const_cast<char*>(so.c_str()), a3, a4,
                    sincroniza ? a5 : nullptr, nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "dd", nullptr, nullptr, argv, environ) != 0) return -1;
    int estado = 0;
    rusage uso{};
    if (wait4(pid, &estado, 0, &uso) != pid || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return -1;
    if (cpu) *cpu = SegundosDe(uso.ru_utime) + SegundosDe(uso.ru_stime);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Processor seconds (user and system) of this process so far.
inline double CpuDoProcesso() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return SegundosDe(u.ru_utime) + SegundosDe(u.ru_stime);
}

// Peak resident memory of this process, in MiB.
inline double PicoMemoriaMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Best times of one run, for the summary line.
struct TMelhores {
    double Gerar = 0, GerarSemFsync = 0, Write = 0, Dd = 0, DdFsync = 0;
    double PreencherEGerarSemFsync = 0;  // the records filled and written, when a benchmark times it
    double PreencherMoedaEGerarSemFsync = 0;  // the same with the money fields worked out in the currency type
    double CpuGerar = 0, CpuDd = 0;  // processor seconds of the best runs
    double Bytes = 0;  // size of the generated file
    double BytesMoeda = 0;  // and of the one filled through the currency type
};

inline void Guarda(double& melhor, double segundos) {
    if (segundos > 0 && (melhor == 0 || segundos < melhor)) melhor = segundos;
}

// Times `Gera()`, the writer's whole work, into the run's bests (with and without its fsync
// calls); returns the seconds with them.
inline double MedeGeracao(const std::function<void()>& Gera, TMelhores& m) {
    const double fsyncAntes = SegundosEmFsync();
    const double cpuAntes = CpuDoProcesso();
    const auto t0 = std::chrono::steady_clock::now();
    Gera();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Guarda(m.CpuGerar, CpuDoProcesso() - cpuAntes);
    Guarda(m.Gerar, s);
    Guarda(m.GerarSemFsync, s - (SegundosEmFsync() - fsyncAntes));
    return s;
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
            double cpu = 0;
            const double s = SegundosDd(Arquivo(), destino, false, &cpu);
            if (s < 0) state.SkipWithError("dd falhou");
            Guarda(m.Dd, s);
            Guarda(m.CpuDd, cpu);
        }
        state.SetBytesProcessed(state.iterations() * rtl::FileSize(Arquivo()));
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("BM_DdFsyncMesmoTamanho", [=, &m](benchmark::State& state) {
        const std::string destino = Pasta + "/ddfsync.txt";
        for (auto _ : state) {
            const double s = SegundosDd(Arquivo(), destino, true);
            if (s < 0) state.SkipWithError("dd falhou");
            Guarda(m.DdFsync, s);
        }
        state.SetBytesProcessed(state.iterations() * rtl::FileSize(Arquivo()));
    })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

// The machine's load average over the last minute, printed beside the figures.
inline double CargaDaMaquina() {
    double carga = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &carga) != 1) carga = -1;
        std::fclose(f);
    }
    return carga;
}

// `bench_x` runs the benchmarks and prints the ratios; `bench_x --memoria N` runs `Memoria(N)`.
inline int Principal(int argc, char** argv, const char* Nome, const TMelhores& m,
                     const std::function<int(int)>& Memoria) {
    if (argc == 3 && std::strcmp(argv[1], "--memoria") == 0) return Memoria(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double mb = m.Bytes / 1e6;
    if (m.Gerar > 0 && m.GerarSemFsync > 0 && m.Write > 0 && m.Dd > 0 && m.DdFsync > 0) {
        std::printf("%.1f MB, melhor de 5, carga da máquina %.1f\n", mb, CargaDaMaquina());
        std::printf("sem fsync: %s %.1f MB/s | write(2) %.1f MB/s | dd %.1f MB/s | %s/dd %.2f | %s/write %.2f\n",
                    Nome, mb / m.GerarSemFsync, mb / m.Write, mb / m.Dd, Nome, m.Dd / m.GerarSemFsync, Nome,
                    m.Write / m.GerarSemFsync);
        std::printf("com fsync: %s %.1f MB/s | dd conv=fsync %.1f MB/s | %s/dd %.2f\n", Nome, mb / m.Gerar,
                    mb / m.DdFsync, Nome, m.DdFsync / m.Gerar);
        if (m.PreencherEGerarSemFsync > 0)
            std::printf("preenchido e gravado, sem fsync: %s %.1f MB/s | dd %.1f MB/s | %s/dd %.3f\n", Nome,
                        mb / m.PreencherEGerarSemFsync, mb / m.Dd, Nome, m.Dd / m.PreencherEGerarSemFsync);
        if (m.PreencherMoedaEGerarSemFsync > 0) {
            // dd's rate over this file's own size.
            const double mbMoeda = m.BytesMoeda / 1e6;
            std::printf("preenchido pelos campos de moeda e gravado, sem fsync: %s %.1f MB/s | dd %.1f MB/s | %s/dd %.3f\n",
                        Nome, mbMoeda / m.PreencherMoedaEGerarSemFsync, mb / m.Dd, Nome,
                        (mbMoeda / m.PreencherMoedaEGerarSemFsync) / (mb / m.Dd));
        }
        // On a busy machine the wall clock is mostly the wait for a processor: the processor time
        // of each side is the figure the load does not move.
        std::printf("processador: %s %.0f ms | dd %.0f ms | %s/dd %.2f\n", Nome, m.CpuGerar * 1e3, m.CpuDd * 1e3,
                    Nome, m.CpuDd / m.CpuGerar);
    }
    return 0;
}

}  // namespace benchlimites
