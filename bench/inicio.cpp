// The program's start-up on the demo till's folder and its embedded data base (made by the
// shipped tool, forced writes on, as a till gets it): from starting the program to its login
// window on the screen, against `isql-fb` started on the same data base, connecting and running
// one select, in the same run. The rounds alternate the two; the medians are printed.
//
// The folder holds the program files of the build's folder (the program, its companions and the
// pump controllers' libraries, copied as they were built: in the release build as a station
// installs them, their debug information apart), which the program digests at every start.
//
// The program runs on an X server of its own (Xvfb on a free display), where the login window
// is looked for every millisecond; a script then cancels the login, which ends the program.
//
//   bench_inicio [RODADAS]    (6 by default)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "pos/uPastaDemo.h"
#include "tests/support/FbTestDb.h"

// Last: its macros would clash with the names above.
#include <X11/Xlib.h>

extern char** environ;

namespace {

using Relogio = std::chrono::steady_clock;

double Segundos(Relogio::time_point de) { return std::chrono::duration<double>(Relogio::now() - de).count(); }

pid_t Inicia(const std::vector<std::string>& argumentos, const std::vector<std::string>& ambiente,
             const std::string& entrada = {}) {
    std::vector<char*> argv;
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env(ambiente);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, entrada.empty() ? "/dev/null" : entrada.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    return r == 0 ? pid : -1;
}

int Espera(pid_t pid) {
    int estado = 0;
    waitpid(pid, &estado, 0);
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

// Whether a window of that title is on the screen, below `w`.
bool Mostrada(Display* d, Window w, const char* titulo) {
    char* nome = nullptr;
    if (XFetchName(d, w, &nome) && nome) {
        const bool igual = std::strcmp(nome, titulo) == 0;
        XFree(nome);
        XWindowAttributes a{};
        if (igual && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return true;
    }
    Window raiz = 0, pai = 0, *filhos = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &raiz, &pai, &filhos, &n)) return false;
    bool achou = false;
    for (unsigned i = 0; i < n && !achou; ++i) achou = Mostrada(d, filhos[i], titulo);
    if (filhos) XFree(filhos);
    return achou;
}

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    testsupport::PrepareFirebird();  // the children inherit the lock folder
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() /
                                        ("quendor_bench_inicio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta / "Dados");
    const std::string dados = (pasta / "Dados" / "DADOS.GDB").string();
    const std::string initdb = std::string(QUENDOR_BINARY_DIR) + "/db/quendor-initdb";
    if (Espera(Inicia({initdb, dados}, {})) != 0) {
        std::fprintf(stderr, "quendor-initdb falhou\n");
        return 1;
    }
    pos::PreparaPastaDemo(pasta.string() + "/");
    // The program files beside the program, as it finds them in its own folder.
    const std::filesystem::path construcao = std::filesystem::path(QUENDOR_BINARY_DIR) / "pos";
    uintmax_t bytesDosProgramas = 0;
    int programas = 0;
    for (const auto& e : std::filesystem::directory_iterator(construcao)) {
        const std::string nome = e.path().filename().string();
        const bool biblioteca = nome.ends_with(".so") || nome.ends_with(".dll") || nome.ends_with(".DLL");
        const bool executavel = (e.status().permissions() & std::filesystem::perms::owner_exec) !=
                                std::filesystem::perms::none;
        if (!e.is_regular_file() || !(biblioteca || executavel)) continue;
        std::filesystem::copy_file(e.path(), pasta / nome, std::filesystem::copy_options::overwrite_existing);
        bytesDosProgramas += e.file_size();
        ++programas;
    }
    std::printf("%d arquivos do programa na pasta, %.1f MB\n", programas,
                static_cast<double>(bytesDosProgramas) / 1e6);
    const std::string roteiro = (pasta / "roteiro.txt").string();
    rtl::WriteFileBytes(roteiro, "@Login\n[Cancelar]\n");
    const std::string select = (pasta / "select.sql").string();
    rtl::WriteFileBytes(select, "select count(*) from rdb$relations;\n");

    // The X server, on the display it picks.
    int tubo[2];
    if (pipe(tubo) != 0) return 1;
    const pid_t xvfb = Inicia({"Xvfb", "-displayfd", std::to_string(tubo[1]), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"},
                              {});
    close(tubo[1]);
    char numero[16] = {};
    const ssize_t lido = read(tubo[0], numero, sizeof numero - 1);
    close(tubo[0]);
    if (xvfb < 0 || lido <= 0) {
        std::fprintf(stderr, "Xvfb não iniciou\n");
        return 1;
    }
    const std::string tela = ":" + std::string(numero, numero + std::strcspn(numero, "\n"));
    // A window may go while the tree is walked: such errors are ignored.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = XOpenDisplay(tela.c_str());
    if (!d) {
        std::fprintf(stderr, "sem conexão com %s\n", tela.c_str());
        kill(xvfb, SIGTERM);
        return 1;
    }
    const std::string programa = std::string(QUENDOR_BINARY_DIR) + "/pos/quendor";
    const std::vector<std::string> ambiente = {"DISPLAY=" + tela, "QT_QPA_PLATFORM=xcb", "QUENDOR_PASTA=" + pasta.string(),
                                               "QUENDOR_ENTRADA_ROTEIRO=" + roteiro,
                                               "XDG_RUNTIME_DIR=" + pasta.string()};

    std::vector<double> inicio, isql;
    int falhas = 0;
    for (int r = 0; r < rodadas; ++r) {
        // The anchor: isql-fb connecting to the same data base and running one select.
        auto t0 = Relogio::now();
        const int rcIsql =
            Espera(Inicia({"isql-fb", "-user", "SYSDBA", "-password", "masterkey", "-i", select, dados}, {}));
        const double sIsql = Segundos(t0);
        // The program up to its login window on the screen.
        t0 = Relogio::now();
        const pid_t p = Inicia({programa}, ambiente);
        double sInicio = -1;
        while (Segundos(t0) < 60) {
            if (Mostrada(d, DefaultRootWindow(d), "Login")) {
                sInicio = Segundos(t0);
                break;
            }
            int estado = 0;
            if (waitpid(p, &estado, WNOHANG) == p) break;  // ended before the window came
            usleep(1000);
        }
        if (sInicio < 0) kill(p, SIGKILL);
        Espera(p);
        if (rcIsql != 0 || sInicio < 0) {
            ++falhas;
            continue;
        }
        isql.push_back(sIsql);
        inicio.push_back(sInicio);
        std::printf("rodada %d: até a janela de login %.3f s; isql-fb %.3f s\n", r + 1, sInicio, sIsql);
    }
    XCloseDisplay(d);
    kill(xvfb, SIGTERM);
    Espera(xvfb);
    std::error_code erro;
    std::filesystem::remove_all(pasta, erro);
    if (inicio.empty()) {
        std::fprintf(stderr, "nenhuma rodada completa (%d falhas)\n", falhas);
        return 1;
    }
    std::printf("medianas de %zu rodadas: até a janela de login %.3f s; isql-fb conectando e com um select %.3f s; "
                "razão %.1f\n",
                inicio.size(), Mediana(inicio), Mediana(isql), Mediana(inicio) / Mediana(isql));
    return falhas == 0 ? 0 : 1;
}
