#pragma once
// The demo's simulated tax authority as its own program, for tests that reach it as a till or
// another client does: started on a folder with its certificate store in a folder of the
// test's, ended with SIGTERM.
#include <sys/types.h>

#include <string>

namespace testsupport {

class SefazPrograma {
public:
    // Starts `programa` on `pasta` (and `cnpj`, when given) and waits for its first line.
    SefazPrograma(const std::string& programa, const std::string& pasta, const std::string& config,
                  const std::string& cnpj = {});
    ~SefazPrograma();
    SefazPrograma(const SefazPrograma&) = delete;
    SefazPrograma& operator=(const SefazPrograma&) = delete;

    const std::string& PrimeiraLinha() const { return FPrimeira; }
    std::string Url() const;  // from the first line; empty when it did not start
    int Porta() const;
    // True while the program runs (an ended one is reaped).
    bool Vivo();

private:
    pid_t FPid = -1;
    std::string FPrimeira;
};

// True when something accepts a TCP connection at 127.0.0.1:porta.
bool AtendeNaPorta(int porta);

}  // namespace testsupport
