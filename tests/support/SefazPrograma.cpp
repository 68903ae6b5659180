/*
 * Runs a program as a child process with its standard output on a pipe and keeps the first line it
 * prints. The constructor blocks until that line or end of file, so Url() and Porta() can be read
 * as soon as the object exists. FPid ties the rest together: both Vivo() and the destructor use it
 * to reap the child.
 */
#include "tests/support/SefazPrograma.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

SefazPrograma::SefazPrograma(const std::string& programa, const std::string& pasta, const std::string& config,
                             const std::string& cnpj) {
    int saida[2];
    if (::pipe(saida) != 0) return;
    FPid = ::fork();
    if (FPid == 0) {
        ::dup2(saida[1], 1);
        ::close(saida[0]);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        if (cnpj.empty())
            ::execl(programa.c_str(), programa.c_str(), pasta.c_str(), static_cast<char*>(nullptr));
        else
            ::execl(programa.c_str(), programa.c_str(), pasta.c_str(), cnpj.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(saida[1]);
    FILE* f = ::fdopen(saida[0], "r");
    char linha[512] = {};
    // If the exec fails the child exits without printing, so this read meets end of file,
    // FPrimeira stays empty and Porta() gives 0.
    if (f && std::fgets(linha, sizeof linha, f)) FPrimeira = linha;
    if (f) std::fclose(f);
}

SefazPrograma::~SefazPrograma() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGTERM);
    int st = 0;
    ::waitpid(FPid, &st, 0);
}

std::string SefazPrograma::Url() const {
    const std::string prefixo = "SEFAZ simulada em ";
    if (FPrimeira.rfind(prefixo, 0) != 0) return {};
    std::string url = FPrimeira.substr(prefixo.size());
    while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
    return url;
}

int SefazPrograma::Porta() const {
    const std::string url = Url();
    const size_t p = url.rfind(':');
    return p == std::string::npos ? 0 : std::atoi(url.c_str() + p + 1);
}

bool SefazPrograma::Vivo() {
    if (FPid <= 0) return false;
    int st = 0;
    if (::waitpid(FPid, &st, WNOHANG) == 0) return true;
    // The child is reaped by now and its id may be reused, so the destructor must not signal it.
    FPid = -1;
    return false;
}

bool AtendeNaPorta(int porta) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

}  // namespace testsupport
