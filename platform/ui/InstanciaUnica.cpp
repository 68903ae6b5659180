#include "platform/ui/InstanciaUnica.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace ui {

std::string TInstanciaUnica::ArquivoTrava(const std::string& titulo) {
    std::string pasta;
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        pasta = xdg;
    } else if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) {
        pasta = tmp;
    } else {
        pasta = "/tmp";
    }
    if (pasta.back() != '/') pasta += '/';
    std::string nome;
    for (unsigned char c : titulo) nome += std::isalnum(c) ? static_cast<char>(c) : '_';
    return pasta + "quendor-" + std::to_string(getuid()) + "-" + nome + ".lock";
}

TInstanciaUnica::TInstanciaUnica(const std::string& titulo) {
    const std::string arquivo = ArquivoTrava(titulo);
    // No link is followed and a file of another user is not taken as ours.
    const int fd = open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != getuid() || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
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
