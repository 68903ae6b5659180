#include "tests/support/ProcessoFilho.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace testsupport {

int RodaTesteFilho(const std::string& filtro, const std::vector<std::pair<std::string, std::string>>& ambiente) {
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
    if (waitpid(filho, &estado, 0) != filho) return -1;
    return estado;
}

bool MortoPorSIGKILL(int estado) { return estado >= 0 && WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL; }

}  // namespace testsupport
