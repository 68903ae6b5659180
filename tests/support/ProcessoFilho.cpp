/*
 * Starts the running test program again as a child and kills it at a chosen moment: after a time,
 * once a condition holds, or at the rename into a given file. Inicia does the fork and exec, and
 * the other functions wait for the child and hand back its wait status. The rename defined here
 * stands in for the library's in the whole program, but acts only when the environment names a
 * target; it leaves a record file that the parent reads afterwards. MataNaJanelaDoTemporario joins
 * the last two ways into one series of kills.
 */
#include "tests/support/ProcessoFilho.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

// In a child told so (MorteAoRenomear), the rename into the file named is where it dies; every
// other rename, and every rename of a process not told so, is the system's.
extern "C" int rename(const char* de, const char* para) noexcept {
    // Read once per process; the child has the variable from its start, since it is set before the
    // exec.
    static const char* const alvo = std::getenv("QUENDOR_MORTE_AO_RENOMEAR");
    const auto eAlvo = [](const char* p) {
        const size_t n = std::strlen(p), a = std::strlen(alvo);
        // Either the whole path or its last part after a slash: "x.dat" matches "/tmp/x.dat" but
        // not "/tmp/ax.dat".
        return std::strcmp(p, alvo) == 0 || (n > a && p[n - a - 1] == '/' && std::strcmp(p + n - a, alvo) == 0);
    };
    if (alvo && para && eAlvo(para)) {
        if (const char* registro = std::getenv("QUENDOR_MORTE_REGISTRO")) {
            struct stat st {};
            const long long tamanho = ::stat(de, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
            const std::string texto = std::string(de) + "\n" + std::to_string(tamanho) + "\n";
            // Written with plain system calls, because data still in a stream's buffer would be
            // lost with SIGKILL.
            const int fd = ::open(registro, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, texto.data(), texto.size());
                ::fsync(fd);
                ::close(fd);
            }
        }
        ::raise(SIGKILL);
    }
    // renameat does the same work without coming back into this function.
    return ::renameat(AT_FDCWD, de, AT_FDCWD, para);
}

namespace testsupport {

namespace {

// The running test program started again in a child, with the test filter and the environment.
pid_t Inicia(const std::string& filtro, const std::vector<std::pair<std::string, std::string>>& ambiente) {
    const std::string argumento = "--gtest_filter=" + filtro;
    const pid_t filho = fork();
    if (filho == 0) {
        // Set after the fork, so the parent's own environment stays as it was.
        for (const auto& [nome, valor] : ambiente) setenv(nome.c_str(), valor.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl("/proc/self/exe", "teste", argumento.c_str(), static_cast<char*>(nullptr));
        // Reached only when the exec fails. _exit skips the exit handlers and stream buffers
        // copied from the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    return filho;
}

}  // namespace

int RodaTesteFilho(const std::string& filtro, const std::vector<std::pair<std::string, std::string>>& ambiente) {
    return RodaTesteFilhoMorto(filtro, ambiente, -1);
}

int RodaTesteFilhoMorto(const std::string& filtro, const std::vector<std::pair<std::string, std::string>>& ambiente,
                        int msAteMatar) {
    const pid_t filho = Inicia(filtro, ambiente);
    if (filho < 0) return -1;
    int estado = 0;
    if (msAteMatar >= 0) {
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(msAteMatar);
        while (std::chrono::steady_clock::now() < fim) {
            // This call has already reaped the child, so the status is returned here; a second
            // wait would find no child.
            if (waitpid(filho, &estado, WNOHANG) == filho) return estado;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        kill(filho, SIGKILL);
    }
    // Reaps the child in both cases. If it ended just before the kill, the status tells of its own
    // end, not of SIGKILL.
    if (waitpid(filho, &estado, 0) != filho) return -1;
    return estado;
}

TMorteNoPonto RodaTesteFilhoMortoNoPonto(const std::string& filtro,
                                         const std::vector<std::pair<std::string, std::string>>& ambiente,
                                         const std::function<bool()>& pronto, const std::function<bool()>& noPonto) {
    const pid_t filho = Inicia(filtro, ambiente);
    if (filho < 0) return {};
    TMorteNoPonto r;
    while (true) {
        // Checked before `pronto`, so a child that has ended is reported as ended even if the
        // condition holds by then.
        if (waitpid(filho, &r.Estado, WNOHANG) == filho) return r;  // ended before the point
        if (pronto()) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(filho, SIGSTOP);
    int estado = 0;
    // WUNTRACED makes waitpid report the stop too. Without this wait `noPonto` could look while
    // the child was still running.
    if (waitpid(filho, &estado, WUNTRACED) != filho) return {};
    if (!WIFSTOPPED(estado)) {  // it ended on its own just then
        r.Estado = estado;
        return r;
    }
    r.NoPonto = noPonto();
    // SIGKILL also ends a stopped process, so the child does no more work after `noPonto` has
    // looked.
    kill(filho, SIGKILL);
    if (waitpid(filho, &r.Estado, 0) != filho) r.Estado = -1;
    return r;
}

std::vector<std::pair<std::string, std::string>> MorteAoRenomear(const std::string& arquivo,
                                                                 const std::string& registro) {
    // An old record must go first, or a child that never reached the rename would seem to have
    // died there.
    std::remove(registro.c_str());
    return {{"QUENDOR_MORTE_AO_RENOMEAR", arquivo}, {"QUENDOR_MORTE_REGISTRO", registro}};
}

TMorteAoRenomear LeMorteAoRenomear(const std::string& registro) {
    TMorteAoRenomear r;
    std::ifstream f(registro);
    std::string tamanho;
    // Both lines are needed for a size; without a record the defaults stay, an empty name and -1.
    if (std::getline(f, r.Temporario) && std::getline(f, tamanho)) r.Tamanho = std::atoll(tamanho.c_str());
    return r;
}

void MataNaJanelaDoTemporario(const std::string& filtro,
                              const std::vector<std::pair<std::string, std::string>>& ambiente,
                              const std::string& temporario, const std::string& final, size_t tamanho, int pontos,
                              const std::function<void()>& prepara,
                              const std::function<void(const std::string& onde)>& confere) {
    const auto existe = [&] { return ::access(temporario.c_str(), F_OK) == 0; };
    for (int i = 0; i < pontos; ++i) {
        // With `tamanho` 800 and `pontos` 8 the limits are 0, 100, ... 700; at 0 it is enough that
        // the file exists.
        const size_t limite = tamanho * static_cast<size_t>(i) / static_cast<size_t>(pontos);
        const std::string onde = "com " + std::to_string(limite) + " bytes no arquivo temporário";
        bool dentro = false;
        for (int tentativa = 1; tentativa <= 3 && !dentro; ++tentativa) {
            prepara();
            std::remove(temporario.c_str());
            // The child may write on between the size check and the stop, so `limite` is a lower
            // bound. `existe` then tells whether the temporary name still stood, that is, whether
            // the rename had not happened yet.
            const TMorteNoPonto m = RodaTesteFilhoMortoNoPonto(
                filtro, ambiente,
                [&] {
                    struct stat st {};
                    return ::stat(temporario.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) >= limite;
                },
                existe);
            dentro = m.NoPonto && MortoPorSIGKILL(m.Estado);
            if (dentro) confere(onde);
            else std::printf("morte %s: o filho passou do ponto (estado %d), tentativa %d de 3\n", onde.c_str(),
                             m.Estado, tentativa);
        }
        EXPECT_TRUE(dentro) << "nenhuma morte " << onde;
    }
    // The last kill needs no timing: the child dies inside its own rename, so the size recorded
    // must be the whole file's.
    prepara();
    std::remove(temporario.c_str());
    const std::string registro = final + ".morte";
    auto comMorte = ambiente;
    for (auto& v : MorteAoRenomear(final, registro)) comMorte.push_back(v);
    EXPECT_TRUE(MortoPorSIGKILL(RodaTesteFilho(filtro, comMorte)));
    const TMorteAoRenomear m = LeMorteAoRenomear(registro);
    std::remove(registro.c_str());
    EXPECT_EQ(m.Temporario, temporario);
    EXPECT_EQ(m.Tamanho, static_cast<long long>(tamanho));
    confere("ao renomear o arquivo temporário completo");
    std::remove(temporario.c_str());
}

// A negative value is no wait status but the mark of a child that could not be started or waited
// for.
bool MortoPorSIGKILL(int estado) { return estado >= 0 && WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL; }

}  // namespace testsupport
