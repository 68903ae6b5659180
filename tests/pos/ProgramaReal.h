#pragma once
// The real program started on a folder of its own with a script typed into it,
// headless; killed when it outlasts its limit.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/SqlExpr.h"
#include "tests/support/TempDir.h"

namespace testsupport {

// The first login on a fresh data base, its initial password changed to the demo's: each key
// waits for the box it is meant for, so none closes a box that comes after it.
inline constexpr const char* kPrimeiroLogin =
    "@Login\n"
    "admin\n"
    "864\n"
    "?Este é o primeiro acesso com a senha inicial. Informe uma nova senha!\n"
    "<ENTER>\n"
    "?Nova senha:\n"
    "n0v4s3nh4\n"
    "?Confirme a nova senha:\n"
    "n0v4s3nh4\n";

// A later login: Enter in the password logs in at once.
inline constexpr const char* kLogin =
    "@Login\n"
    "admin\n"
    "n0v4s3nh4\n";

// The whole file; empty when it cannot be read.
inline std::string LeArquivo(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Today in the strftime form given.
inline std::string Hoje(const char* formato) {
    const std::time_t agora = std::time(nullptr);
    char data[32];
    std::strftime(data, sizeof data, formato, std::localtime(&agora));
    return data;
}

struct ResultadoPrograma {
    int codigo = -1;  // exit status; -1 when it had to be killed
    std::string erros;
};

// Runs the program with the folder and the script, with the environment's extra
// settings and in the working folder given (the folder itself when empty); kills it after
// the limit, or (with `matarAoParar`) as soon as the script stops at a step it cannot run,
// or as soon as `matarQuando` answers true (asked every 100 ms: a power cut at a point the
// test sees). The folder's path ends with '/'. With `comando`, that shell script runs in the
// program's place (a demo's script that starts the program itself), with the same settings.
inline ResultadoPrograma ExecutaQuendor(const std::string& pasta, const std::string& roteiro, int limiteSegundos = 90,
                                        const std::vector<std::pair<std::string, std::string>>& ambiente = {},
                                        const std::string& trabalho = {}, bool matarAoParar = false,
                                        const std::function<bool()>& matarQuando = {},
                                        const std::string& comando = {}) {
    const std::string erros = pasta + "stderr.txt";
    // The former session's text is gone before this one starts: the child truncates the file
    // only once it runs, and the watch below must not read the old one's stop.
    std::remove(erros.c_str());
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QUENDOR_PASTA", pasta.c_str(), 1);
        setenv("QUENDOR_ENTRADA_ROTEIRO", roteiro.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", pasta.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        for (const auto& [nome, valor] : ambiente) setenv(nome.c_str(), valor.c_str(), 1);
        // Under the sanitizers (the variable is read by nothing else) the whole program's leak
        // scan at its exit is left out: LeakSanitizer's tracer crashes there (signal 11 while it
        // stops the program's threads), which would read as the program failing. The address and
        // undefined-behaviour checks stay on, and so does the leak scan of the test programs. A
        // clock library put before the program (LD_PRELOAD) comes before the sanitizer's runtime.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string opcoes = std::string(asan && *asan ? std::string(asan) + ":" : "") +
                                   "detect_leaks=0:verify_asan_link_order=0";
        setenv("ASAN_OPTIONS", opcoes.c_str(), 1);
        if (!trabalho.empty() && chdir(trabalho.c_str()) != 0) _exit(125);
        if (!freopen(erros.c_str(), "w", stderr)) _exit(126);
        if (!comando.empty()) {
            // Its own process group, so that a kill at the limit reaches what it started.
            setpgid(0, 0);
            execl("/bin/sh", "sh", comando.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string programa = std::string(QUENDOR_BINARY_DIR) + "/pos/quendor";
        execl(programa.c_str(), programa.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ResultadoPrograma r;
    int status = 0;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(limiteSegundos);
    const auto parado = [&erros] {
        return LeArquivo(erros).find("roteiro de entrada parado em:") != std::string::npos;
    };
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > fim || (matarAoParar && parado()) || (matarQuando && matarQuando())) {
            kill(comando.empty() ? pid : -pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (status != -1 && WIFEXITED(status)) r.codigo = WEXITSTATUS(status);
    r.erros = LeArquivo(erros);
    return r;
}

inline ResultadoPrograma ExecutaQuendor(const TempDir& pasta, const std::string& roteiro, int limiteSegundos = 90,
                                        const std::vector<std::pair<std::string, std::string>>& ambiente = {},
                                        const std::string& trabalho = {}, bool matarAoParar = false,
                                        const std::function<bool()>& matarQuando = {}) {
    return ExecutaQuendor(pasta.Path(), roteiro, limiteSegundos, ambiente, trabalho, matarAoParar, matarQuando);
}

// The first field of the query's first row in the data base file; empty when it has no row.
inline std::string ValorNoBanco(const std::string& banco, const std::string& sql) {
    db::TSQLConnection c;
    c.Params.SetValues("Database", banco);
    c.Params.SetValues("User_Name", "SYSDBA");
    c.Open();
    db::TSQLQuery q(&c);
    q.SQL.Add(sql);
    q.Open();
    return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
}

}  // namespace testsupport
