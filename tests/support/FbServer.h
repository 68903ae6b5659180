#pragma once
// A Firebird server of the test's own: started on a free loopback port with
// its own configuration, security data base and lock folder in a temporary
// folder, stopped at the end. A server that does not come up fails the test
// (the constructor throws with the reason and the server's own output).
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace testsupport {

class FbServer {
public:
    FbServer();
    ~FbServer();
    FbServer(const FbServer&) = delete;
    FbServer& operator=(const FbServer&) = delete;

    int Port() const { return FPort; }
    const std::string& User() const { return FUser; }
    const std::string& Password() const { return FPassword; }
    // The server's name for a data base file ("127.0.0.1/3051:/tmp/.../x.fdb").
    std::string Database(const std::string& file) const;
    const TempDir& Dir() const { return FDir; }

private:
    TempDir FDir;
    int FPort = 0;
    pid_t FPid = -1;
    std::string FUser = "SYSDBA";
    std::string FPassword;
};

// Child processes for tests: start a program, wait for it with a bound.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                   const std::string& output = "/dev/null");
// The exit code, or -1 when it did not end within `timeoutMs` (it is then killed).
int WaitProcess(pid_t pid, int timeoutMs);
// Whether a child process has not ended yet (an ended one is reaped and its code kept in `code`).
bool ProcessRunning(pid_t pid, int& code);
// Waits until a file exists; false after `timeoutMs`.
bool WaitForFile(const std::string& path, int timeoutMs);

}  // namespace testsupport
