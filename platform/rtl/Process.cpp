#include "platform/rtl/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/close_range.h>

namespace rtl {

namespace {

// Marks every descriptor from 3 up as closed at exec. Only calls that are safe between fork and
// exec of a program with threads.
void MarkCloseOnExec(int highest) {
    if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
    for (int fd = 3; fd <= highest; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

}  // namespace

bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder) {
    // Everything the children need is made before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    rlimit lim{};
    const int highest = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY &&
                                lim.rlim_cur < 65536
                            ? static_cast<int>(lim.rlim_cur) - 1
                            : 65535;
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0) return false;

    const pid_t middle = ::fork();
    if (middle < 0) {
        const int e = errno;
        ::close(status[0]);
        ::close(status[1]);
        errno = e;
        return false;
    }
    if (middle == 0) {
        // The middle child leaves the caller's session and ends at once, so that the program
        // is adopted by init and never becomes the caller's zombie.
        ::setsid();
        const pid_t child = ::fork();
        if (child != 0) {
            if (child < 0) {
                const int e = errno;
                (void)!::write(status[1], &e, sizeof e);
            }
            ::_exit(0);
        }
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            const int e = errno;
            (void)!::write(status[1], &e, sizeof e);
            ::_exit(127);
        }
        MarkCloseOnExec(highest);
        ::execv(program.c_str(), argv.data());
        const int e = errno;
        (void)!::write(status[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(status[1]);
    int ws = 0;
    while (::waitpid(middle, &ws, 0) < 0 && errno == EINTR) {
    }
    // The pipe closes at the program's exec (nothing read) or carries the errno of the failure.
    int e = 0;
    ssize_t n;
    while ((n = ::read(status[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    ::close(status[0]);
    if (n == static_cast<ssize_t>(sizeof e)) {
        errno = e;
        return false;
    }
    return true;
}

}  // namespace rtl
