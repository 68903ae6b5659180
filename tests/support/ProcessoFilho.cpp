#include "tests/support/ProcessoFilho.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace testsupport {

int RodaTesteFilho(const std::string& filtro, const std::vector<std::pair<std::string, std::string>>& ambiente) {
    return RodaTesteFilhoMorto(filtro, ambiente, -1);
}

int RodaTesteFilhoMorto(const std::string& filtro, const std::vector<std::pair<std::string, std::string>>& ambiente,
                        int msAteMatar) {
    const std::string argumento = "--gtest_filter=" + filtro;
    const pid_t filho = fork();
    if (filho < 0) return -1;
    if (filho == 0) {
        for (const auto& [nome, valor] : ambiente) setenv(nome.c_str(), valor.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl("/proc/self/exe", "teste", argumento.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int estado = 0;
    if (msAteMatar >= 0) {
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(msAteMatar);
        while (std::chrono::steady_clock::now() < fim) {
            if (waitpid(filho, &estado, WNOHANG) == filho) return estado;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        kill(filho, SIGKILL);
    }
    if (waitpid(filho, &estado, 0) != filho) return -1;
    return estado;
}

bool MortoPorSIGKILL(int estado) { return estado >= 0 && WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL; }

}  // namespace testsupport
