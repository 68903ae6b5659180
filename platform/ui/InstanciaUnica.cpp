#include "platform/ui/InstanciaUnica.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace ui {

namespace {

// A folder that only this user can write into: owned by the user, no write for group or others.
bool PastaPropria(const std::string& pasta) {
    struct stat st {};
    return lstat(pasta.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A folder of the program's made when missing; one of the user's that others may write into
// is closed to them first.
bool PastaFeitaPropria(const std::string& pasta) {
    mkdir(pasta.c_str(), S_IRWXU);
    struct stat st {};
    if (lstat(pasta.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        chmod(pasta.c_str(), S_IRWXU);
    return PastaPropria(pasta);
}

// The user's folder of run-time files: XDG_RUNTIME_DIR when it is the user's own, else a
// folder of the program's under the user's home, else one of the user's own in the
// temporary folder (made when missing), never a name in a folder shared with other users,
// where one of them could take it first. Empty when there is none.
std::string PastaDasTravas() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && PastaPropria(xdg)) return xdg;
    std::string casa;
    if (const char* home = std::getenv("HOME"); home && *home) {
        casa = home;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        casa = pw->pw_dir;
    }
    while (casa.size() > 1 && casa.back() == '/') casa.pop_back();
    if (!casa.empty()) {
        std::string pasta = casa + "/.cache";
        mkdir(pasta.c_str(), S_IRWXU);
        pasta += "/quendor";
        if (PastaFeitaPropria(pasta)) return pasta;
    }
    std::string temp = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t && *t) temp = t;
    while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
    const std::string pasta = temp + "/quendor-" + std::to_string(getuid());
    return PastaFeitaPropria(pasta) ? pasta : std::string();
}

}  // namespace

std::string TInstanciaUnica::ArquivoTrava(const std::string& titulo) {
    std::string pasta = PastaDasTravas();
    if (pasta.empty()) return {};
    if (pasta.back() != '/') pasta += '/';
    std::string nome;
    for (unsigned char c : titulo) nome += std::isalnum(c) ? static_cast<char>(c) : '_';
    return pasta + "quendor-" + std::to_string(getuid()) + "-" + nome + ".lock";
}

TInstanciaUnica::TInstanciaUnica(const std::string& titulo) {
    const std::string arquivo = ArquivoTrava(titulo);
    if (arquivo.empty()) {
        FMotivo = "Não há pasta do usuário para o arquivo de trava do aplicativo (nem XDG_RUNTIME_DIR, nem "
                  "~/.cache/quendor, nem a pasta temporária podem ser usadas).";
        return;
    }
    // No link is followed and a file of another user is not taken as ours.
    const int fd = open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        FMotivo = "Não foi possível abrir o arquivo de trava do aplicativo " + arquivo + ".";
        return;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != getuid()) {
        close(fd);
        FMotivo = "O arquivo de trava do aplicativo " + arquivo + " não pertence ao usuário.";
        return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        close(fd);
        FEmUso = erro == EWOULDBLOCK;
        if (!FEmUso) FMotivo = "Não foi possível travar o arquivo " + arquivo + ".";
        return;
    }
    if (ftruncate(fd, 0) == 0) {
        const std::string pid = std::to_string(getpid()) + "\n";
        [[maybe_unused]] const ssize_t n = write(fd, pid.data(), pid.size());
    }
    FDescritor = fd;
}

TInstanciaUnica::~TInstanciaUnica() {
    if (FDescritor >= 0) close(FDescritor);
}

}  // namespace ui
