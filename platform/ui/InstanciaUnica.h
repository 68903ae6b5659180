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
    // The lock file of a title, with the user's id in its name: in XDG_RUNTIME_DIR when that
    // is the user's own folder, else in ~/.cache/quendor (empty when there is no such folder,
    // and the lock is then not taken).
    static std::string ArquivoTrava(const std::string& titulo);

private:
    int FDescritor = -1;
};

}  // namespace ui
