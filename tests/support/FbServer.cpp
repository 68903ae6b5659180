/*
 * Runs a private Firebird server for the tests and holds the process helpers it is built on. The
 * constructor lays out a root folder with its own settings, has isql create the security data base
 * there, then starts the server and returns only once that very process listens on the chosen
 * port. FPort and FPid carry the result to the connection strings and to the destructor, which
 * stops the server. Children are started with fork and execve and must be collected with waitpid
 * by whoever waits for them.
 */
#include "tests/support/FbServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The engine's folder of the Debian packages (/usr/lib/<arch>/firebird/3.0).
std::string InstallFolder() {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the fixed path below is returned.
    for (const auto& entry : fs::directory_iterator("/usr/lib", ec)) {
        const fs::path candidate = entry.path() / "firebird" / "3.0";
        if (fs::exists(candidate / "plugins" / "libEngine12.so", ec)) return candidate.string();
    }
    return "/usr/lib/x86_64-linux-gnu/firebird/3.0";
}
const char* const kServer = "/usr/sbin/firebird";
const char* const kIsql = "/usr/bin/isql-fb";

// Binding to port 0 makes the kernel pick a free port, which getsockname reads back. The socket is
// closed before returning, so the number is not reserved and the caller must cope with losing it.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (s >= 0) close(s);
        throw std::runtime_error("no free loopback port for the Firebird server");
    }
    close(s);
    return ntohs(addr.sin_port);
}

// Tells that somebody answers on the port, not who; Listens gives the owner.
bool Accepts(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(s);
    return ok;
}

// Whether the process itself listens on the loopback port: another program may have taken the
// port between its choice and the server's start, and would then answer for it.
bool Listens(pid_t pid, int port) {
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::vector<std::string> inodes;
    std::ifstream tcp("/proc/net/tcp");
    std::string linha;
    std::getline(tcp, linha);  // the heading
    while (std::getline(tcp, linha)) {
        std::istringstream campos(linha);
        std::string sl, endereco, remoto, estado, filas, timer, retransmissoes, uid, timeout, inode;
        campos >> sl >> endereco >> remoto >> estado >> filas >> timer >> retransmissoes >> uid >> timeout >> inode;
        // State 0A is a listening socket. The inode ties the table to a process, whose descriptor
        // links read "socket:[inode]".
        if (endereco == local && estado == "0A") inodes.push_back("socket:[" + inode + "]");
    }
    std::error_code ec;
    // If the process has gone, the error code leaves this loop empty and the answer is false; a
    // descriptor closed meanwhile gives an empty target that matches nothing.
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const std::string alvo = fs::read_symlink(fd.path(), ec).string();
        for (const std::string& i : inodes)
            if (alvo == i) return true;
    }
    return false;
}

// A file that cannot be opened reads as empty text, so an error message can still be built around
// a missing log.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Starts argv[0] with the current environment overridden by extraEnv, both output streams going to
// the file, and returns at once with the child's pid. execve searches no PATH, so argv[0] must be
// a path.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                   const std::string& output) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // Names are compared with their "=", so FIREBIRD= does not displace FIREBIRD_LOCK=.
        bool replaced = false;
        for (const std::string& x : extraEnv)
            if (entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // These arrays only point into argv and env, which must stay unchanged until the fork; execve
    // needs the closing null in each.
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        FILE* out = std::fopen(output.c_str(), "w");
        if (out) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        execve(args[0], args.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent; the parent sees code 127.
        _exit(127);
    }
    return pid;
}

// Polls until the child ends and collects it. A normal end gives its exit code, a signal gives 128
// plus its number (SIGTERM, 15, gives 143), and -1 means a failed wait or a time-out, after which
// the child has been killed and collected.
int WaitProcess(pid_t pid, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0) return -1;
        if (Clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Never blocks, and sets code only when returning false. The call that finds the child ended also
// collects it, so its exit code can be had once; a later call gives -1, as does an end by signal.
bool ProcessRunning(pid_t pid, int& code) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    code = r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

// True says only that the path exists; its writer may still be filling it.
bool WaitForFile(const std::string& path, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fs::exists(path)) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

FbServer::FbServer() {
    for (const char* needed : {kServer, kIsql})
        if (!fs::exists(needed))
            throw std::runtime_error(std::string("Firebird server not installed: ") + needed +
                                     " missing (scripts/setup.sh installs firebird3.0-server)");
    std::random_device rd;
    FPassword = "t" + std::to_string(rd() % 1000000);

    // A root folder of our own: the engine's files linked, the settings ours.
    const std::string kInstall = InstallFolder();
    const std::string root = FDir.Path() + "root/";
    fs::create_directories(root);
    fs::create_directories(FDir.Path() + "lock");
    fs::create_directories(FDir.Path() + "tmp");
    for (const char* entry : {"plugins", "UDF", "firebird.msg", "plugins.conf"})
        fs::create_symlink(fs::path(kInstall) / entry, root + entry);
    // The character sets are found only from a real copy of the intl module.
    fs::copy(fs::path(kInstall) / "intl", root + "intl", fs::copy_options::recursive);
    const std::string security = FDir.Path() + "security3.fdb";
    // The settings, on a free port (isql reads them too).
    const auto Configura = [&] {
        // Runs again for each new attempt, so FPort and the whole settings file change together.
        // The port is also part of IpcName, which keeps servers on different ports apart.
        FPort = FreePort();
        WriteText(root + "firebird.conf",
                  "RemoteServicePort = " + std::to_string(FPort) +
                      "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " + security +
                      "\nServerMode = Super\nAuthServer = Srp\nAuthClient = Srp\nUserManager = Srp\n"
                      "TempDirectories = " + FDir.Path() + "tmp\nGuardianOption = 0\nIpcName = quendor_" +
                      std::to_string(FPort) + "\n");
    };
    Configura();
    WriteText(root + "databases.conf", "");
    const std::vector<std::string> env = {"FIREBIRD=" + root, "FIREBIRD_LOCK=" + FDir.Path() + "lock",
                                          "ISC_USER=", "ISC_PASSWORD="};

    // The security data base, made by isql in embedded mode under these settings.
    WriteText(FDir.Path() + "security.sql", "create database '" + security + "';\ncreate user " + FUser +
                                                " password '" + FPassword + "' using plugin Srp;\ncommit;\n");
    const std::string isqlLog = FDir.Path() + "isql.log";
    // The server's settings name this data base, so it must exist before the server starts. Any
    // nonzero code stops here: isql's own error, 127 if it could not be run, -1 after 30 s.
    const int rc = WaitProcess(SpawnProcess({kIsql, "-q", "-i", FDir.Path() + "security.sql"}, env, isqlLog), 30000);
    if (rc != 0)
        throw std::runtime_error("cannot create the server's security data base (isql " + std::to_string(rc) +
                                 "): " + ReadText(isqlLog));

    // The server; a port another program took before the server could listen on it is given up
    // for another, three times at most, each new attempt told on the output.
    const std::string log = FDir.Path() + "server.log";
    for (int tentativa = 1;; ++tentativa) {
        if (tentativa > 1) Configura();
        FPid = SpawnProcess({kServer}, env, log);
        // Each attempt gets its own 20 s, and SpawnProcess empties the log again, so a final error
        // shows the last attempt only.
        const auto end = Clock::now() + std::chrono::seconds(20);
        std::string falha, motivo;
        while (!Listens(FPid, FPort)) {
            int status = 0;
            // A server that ends by itself is not retried: waitpid has already collected it, and
            // its log goes into the exception.
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FPid = -1;
                throw std::runtime_error("the Firebird server ended at start-up: " + ReadText(log));
            }
            // Listens is asked again because the server may have begun listening after the loop's
            // own check; without that, its own answer would be blamed on another program.
            if (Accepts(FPort) && !Listens(FPid, FPort)) {
                falha = "another program listens on port " + std::to_string(FPort);
                motivo = "outro programa escuta na porta " + std::to_string(FPort);
            } else if (Clock::now() >= end) {
                falha = "the Firebird server did not listen on port " + std::to_string(FPort) + " within 20 s";
                motivo = "o servidor Firebird não escutou em 20 s na porta " + std::to_string(FPort);
            }
            if (!falha.empty()) {
                // The child is killed and collected here because the next attempt overwrites FPid,
                // and a constructor that throws never gets its destructor run.
                kill(FPid, SIGKILL);
                waitpid(FPid, &status, 0);
                FPid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // No failure noted means the loop ended because our process listens.
        if (falha.empty()) return;
        if (tentativa == 3) throw std::runtime_error(falha + " (third attempt): " + ReadText(log));
        std::printf("Servidor Firebird: %s; nova tentativa noutra porta (%d de 3)\n", motivo.c_str(), tentativa + 1);
        std::fflush(stdout);
    }
}

FbServer::~FbServer() {
    // The guard matters: kill with pid 0 or -1 would signal a whole group of processes, not one
    // server.
    if (FPid <= 0) return;
    // SIGTERM lets the server shut down in order; WaitProcess kills it if 5 s are not enough.
    kill(FPid, SIGTERM);
    if (WaitProcess(FPid, 5000) < 0) kill(FPid, SIGKILL);
}

std::string FbServer::Database(const std::string& file) const {
    return "127.0.0.1/" + std::to_string(FPort) + ":" + file;
}

}  // namespace testsupport
