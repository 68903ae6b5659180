#pragma once
// A file replaced whole many times a minute (a printer's emulated memory) that
// must survive a power cut, at one cheap sync per replacement.
//
// Each new content is first written over the older of two slots of a side
// file, whose pages are already on disk, and synced there with fdatasync; it
// is then written over the file itself, in place and without a sync, which
// the file system commits later. A content counts as written once its slot
// is on disk. Before the file is read after a restart, `Recupera` puts back
// the newest slot when the file lost its last writes to a crash or a power
// cut: it is older than the slot, holds no data (empty, or zero bytes where
// its data never reached the disk), or holds at each byte what one of the two
// slots holds there (a write cut short). A file changed by someone else after the slot was written is left as
// it is. Being written in place, the file may be seen half written by a reader
// that reads it during a write.
#include <cstdint>
#include <string>

namespace rtl {

class TDurableFile {
public:
    TDurableFile(std::string path, std::string sidePath);
    ~TDurableFile();
    TDurableFile(const TDurableFile&) = delete;
    TDurableFile& operator=(const TDurableFile&) = delete;

    const std::string& Path() const { return FPath; }
    const std::string& SidePath() const { return FSidePath; }

    // Replaces the file by `bytes`; EInOutError when it cannot, and then the
    // content is not taken as written.
    void Write(const std::string& bytes);
    // Puts the newest written content back in place when the file does not
    // hold it and was not changed since; true when it did.
    bool Recupera();
    // Puts the file itself on disk and empties the slots, as at a clean stop.
    void Encerra();
    // Closes the side file (it is opened again by the next write).
    void Close();

private:
    struct Slot;
    bool LeSlot(int indice, Slot& s, std::string* conteudo) const;
    void Abre();
    void CriaLado(const std::string& bytes);
    void MontaSlot(char* destino, const std::string& bytes) const;
    bool EscreveSlot(int indice, const std::string& bytes);

    std::string FPath;
    std::string FSidePath;
    int FFd = -1;
    int64_t FTamanhoSlot = 0;
    uint64_t FSequencia = 0;  // of the newest slot on disk
    int FProximo = 0;         // the slot the next content goes to
};

}  // namespace rtl
