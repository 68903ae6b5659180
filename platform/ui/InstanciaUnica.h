#pragma once
// One running copy of the program per user: a lock file named after the
// application title, held with flock for the life of the process. The system
// drops the lock when the process ends, however it ends, so a killed copy never
// leaves the next start blocked.
#include <string>

namespace ui {

class TInstanciaUnica {
public:
    // Tries to take the lock of the title at once; Adquirida() tells whether it was taken.
    explicit TInstanciaUnica(const std::string& titulo);
    ~TInstanciaUnica();
    TInstanciaUnica(const TInstanciaUnica&) = delete;
    TInstanciaUnica& operator=(const TInstanciaUnica&) = delete;

    bool Adquirida() const { return FDescritor >= 0; }
    // Not taken because another copy holds it.
    bool EmUso() const { return FEmUso; }
    // Not taken for another reason: why, in Portuguese (empty otherwise).
    const std::string& Motivo() const { return FMotivo; }
    // The lock file of a title, with the user's id in its name: in XDG_RUNTIME_DIR when that
    // is the user's own folder, else in ~/.cache/quendor, else in quendor-<uid> of the
    // temporary folder (empty when none of them is a folder of the user's own, and the lock
    // is then not taken).
    static std::string ArquivoTrava(const std::string& titulo);

private:
    int FDescritor = -1;
    bool FEmUso = false;
    std::string FMotivo;
};

}  // namespace ui
