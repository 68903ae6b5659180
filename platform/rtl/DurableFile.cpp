#include "platform/rtl/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/rtl/FileStamp.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

// On disk, at the start of each slot (little-endian as the machine writes it):
// magic, sequence, time the slot was written (ns), length and CRC-32 of the
// content, CRC-32 of the fields before it. The content follows.
struct TDurableFile::Slot {
    static constexpr char kMagic[8] = {'Q', 'D', 'U', 'R', 'A', 'V', '1', '\n'};
    static constexpr size_t kTamanho = 40;
    uint64_t sequencia = 0;
    int64_t tempo = 0;
    uint32_t tamanho = 0;
    uint32_t crc = 0;

    void Escreve(char* p) const {
        std::memcpy(p, kMagic, 8);
        std::memcpy(p + 8, &sequencia, 8);
        std::memcpy(p + 16, &tempo, 8);
        std::memcpy(p + 24, &tamanho, 4);
        std::memcpy(p + 28, &crc, 4);
        const uint32_t c = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(p), 32));
        std::memcpy(p + 32, &c, 4);
        std::memset(p + 36, 0, 4);
    }
    bool Le(const char* p) {
        if (std::memcmp(p, kMagic, 8) != 0) return false;
        uint32_t c = 0;
        std::memcpy(&c, p + 32, 4);
        if (c != static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(p), 32))) return false;
        std::memcpy(&sequencia, p + 8, 8);
        std::memcpy(&tempo, p + 16, 8);
        std::memcpy(&tamanho, p + 24, 4);
        std::memcpy(&crc, p + 28, 4);
        return true;
    }
};

namespace {

constexpr int64_t kPagina = 4096;

[[noreturn]] void Falha(const std::string& path, int err) {
    throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(err));
}

// The clock the file system stamps files with, so that a file replaced after a
// slot was written never looks older than it.
int64_t Agora() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return StampNs(t);
}

bool EscreveTudo(int fd, const char* p, size_t n, off_t onde) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, onde);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
        onde += w;
    }
    return true;
}

bool LeTudo(int fd, char* p, size_t n, off_t onde) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, onde);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
        onde += r;
    }
    return true;
}

// Which of the two slots holds the newest content (-1 when neither is valid).
template <typename TSlot>
int MaisNovo(const TSlot (&s)[2], const bool (&valido)[2]) {
    if (valido[0] && (!valido[1] || s[0].sequencia > s[1].sequencia)) return 0;
    return valido[1] ? 1 : -1;
}

uint32_t Crc(const std::string& s) {
    return static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

}  // namespace

TDurableFile::TDurableFile(std::string path, std::string sidePath)
    : FPath(std::move(path)), FSidePath(std::move(sidePath)) {}

TDurableFile::~TDurableFile() {
    if (FFd >= 0) ::close(FFd);
}

bool TDurableFile::LeSlot(int indice, Slot& s, std::string* conteudo) const {
    char cabecalho[Slot::kTamanho];
    const off_t onde = static_cast<off_t>(indice * FTamanhoSlot);
    if (!LeTudo(FFd, cabecalho, sizeof cabecalho, onde) || !s.Le(cabecalho)) return false;
    if (s.tamanho > FTamanhoSlot - static_cast<int64_t>(Slot::kTamanho)) return false;
    std::string c(s.tamanho, '\0');
    if (!LeTudo(FFd, c.data(), c.size(), onde + static_cast<off_t>(Slot::kTamanho)) || Crc(c) != s.crc) return false;
    if (conteudo) *conteudo = std::move(c);
    return true;
}

void TDurableFile::Abre() {
    FTamanhoSlot = 0;
    FSequencia = 0;
    FProximo = 0;
    FFd = ::open(FSidePath.c_str(), O_RDWR | O_CLOEXEC);
    if (FFd < 0) return;
    struct stat st {};
    if (::fstat(FFd, &st) != 0 || st.st_size < 2 * kPagina || st.st_size % (2 * kPagina) != 0) return;
    FTamanhoSlot = st.st_size / 2;
    Slot s[2];
    const bool valido[2] = {LeSlot(0, s[0], nullptr), LeSlot(1, s[1], nullptr)};
    if (const int novo = MaisNovo(s, valido); novo >= 0) {
        FSequencia = s[novo].sequencia;
        FProximo = 1 - novo;
    }
}

// The next slot of `bytes` (its header, then the content) at `destino`.
void TDurableFile::MontaSlot(char* destino, const std::string& bytes) const {
    Slot s;
    s.sequencia = FSequencia + 1;
    s.tempo = Agora();
    s.tamanho = static_cast<uint32_t>(bytes.size());
    s.crc = Crc(bytes);
    s.Escreve(destino);
    std::memcpy(destino + Slot::kTamanho, bytes.data(), bytes.size());
}

// A new side file, with room for the content to grow, written durably with the content in its first slot.
void TDurableFile::CriaLado(const std::string& bytes) {
    Close();
    const int64_t precisa = static_cast<int64_t>(Slot::kTamanho + 2 * bytes.size());
    const int64_t tamanho = std::max<int64_t>(4 * kPagina, (precisa + kPagina - 1) / kPagina * kPagina);
    std::string imagem(static_cast<size_t>(2 * tamanho), '\0');
    MontaSlot(imagem.data(), bytes);
    WriteFileBytes(FSidePath, imagem);
    FFd = ::open(FSidePath.c_str(), O_RDWR | O_CLOEXEC);
    if (FFd < 0) Falha(FSidePath, errno);
    FTamanhoSlot = tamanho;
    ++FSequencia;
    FProximo = 1;
}

// Writes `bytes` into slot `indice` and syncs it.
bool TDurableFile::EscreveSlot(int indice, const std::string& bytes) {
    std::string bloco(Slot::kTamanho + bytes.size(), '\0');
    MontaSlot(bloco.data(), bytes);
    return EscreveTudo(FFd, bloco.data(), bloco.size(), static_cast<off_t>(indice * FTamanhoSlot)) &&
           ::fdatasync(FFd) == 0;
}

namespace {

// Writes the file over itself, cutting it first when it shrinks (so that a
// write cut short leaves bytes of the old or the new content only). False,
// with errno, when it cannot; ENOTSUP when the name is not a plain file.
bool EscreveNoLugar(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ELOOP || errno == EISDIR) errno = ENOTSUP;
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        errno = ENOTSUP;
        ok = false;
    }
    if (ok && st.st_size > static_cast<off_t>(bytes.size())) ok = ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    if (ok) ok = EscreveTudo(fd, bytes.data(), bytes.size(), 0);
    const int err = errno;
    if (::close(fd) != 0 && ok) return false;
    errno = err;
    return ok;
}

}  // namespace

void TDurableFile::Write(const std::string& bytes) {
    if (FFd < 0) Abre();
    int escrito = 0;
    const bool novoLado =
        FFd < 0 || FTamanhoSlot == 0 || static_cast<int64_t>(Slot::kTamanho + bytes.size()) > FTamanhoSlot;
    if (novoLado) {
        CriaLado(bytes);
    } else {
        escrito = FProximo;
        if (!EscreveSlot(escrito, bytes)) {
            const int err = errno;
            Close();  // the slot may be half written: the file is read again before the next one
            Falha(FSidePath, err);
        }
        ++FSequencia;
        FProximo = 1 - escrito;
    }
    try {
        // With a new side file the file goes to disk at once too, so that a file
        // missing later was taken away and is not brought back.
        if (novoLado) {
            WriteFileBytes(FPath, bytes);
        } else if (!EscreveNoLugar(FPath, bytes)) {
            // Not a plain file, or the write failed half way: a whole new file
            // takes its place, or the error stands.
            ReplaceFileBytes(FPath, bytes);
        }
    } catch (...) {
        // The content did not take the file's place: its slot must not bring it
        // back, and the file gets the previous content again if it can.
        Slot s;
        std::string anterior;
        if (!novoLado && LeSlot(1 - escrito, s, &anterior)) EscreveNoLugar(FPath, anterior);
        const char zeros[Slot::kTamanho] = {};
        if (FFd >= 0 &&
            (!EscreveTudo(FFd, zeros, sizeof zeros, static_cast<off_t>(escrito * FTamanhoSlot)) ||
             ::fdatasync(FFd) != 0))
            Close();
        if (FFd >= 0) {
            FProximo = escrito;
            --FSequencia;
        }
        throw;
    }
}

namespace {

// Whether every byte of `atual` is the byte that `a` or `b` holds at its place:
// what a write of one over the other leaves when it is cut short.
bool SoBytesDe(const std::string& atual, const std::string& a, const std::string* b) {
    for (size_t j = 0; j < atual.size(); ++j) {
        const char c = atual[j];
        if (!((j < a.size() && a[j] == c) || (b && j < b->size() && (*b)[j] == c))) return false;
    }
    return true;
}

}  // namespace

bool TDurableFile::Recupera() {
    Close();
    FFd = ::open(FSidePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) return false;
    struct stat st {};
    Slot s[2];
    std::string c[2];
    bool valido[2] = {false, false};
    if (::fstat(FFd, &st) == 0 && st.st_size >= 2 * kPagina && st.st_size % (2 * kPagina) == 0) {
        FTamanhoSlot = st.st_size / 2;
        valido[0] = LeSlot(0, s[0], &c[0]);
        valido[1] = LeSlot(1, s[1], &c[1]);
    }
    Close();
    const int novo = MaisNovo(s, valido);
    if (novo < 0) return false;
    const std::string& conteudo = c[novo];
    const std::string* anterior = valido[1 - novo] ? &c[1 - novo] : nullptr;
    // A missing file was taken away (it reached the disk when the side file was made).
    TFileStamp arq;
    if (!GetFileStamp(FPath, arq) || !arq.Regular) return false;
    const int64_t mtime = arq.ModifiedNs;
    std::string atual;
    try {
        atual = ReadFileBytes(FPath);
    } catch (const EInOutError&) {
    }
    if (atual == conteudo) return false;
    // Changed since, by someone else, stands; but not an empty file or one with
    // zero bytes (what some file systems leave after a power cut of a file whose
    // data never reached the disk), nor one made of the bytes of the last two
    // contents (a write over the file cut short, or pages of it lost).
    const bool semDados = atual.empty() || atual.find('\0') != std::string::npos;
    if (mtime > s[novo].tempo && !semDados && !SoBytesDe(atual, conteudo, anterior)) return false;
    WriteFileBytes(FPath, conteudo);
    return true;
}

void TDurableFile::Encerra() {
    if (FFd < 0) return;
    // Once the file itself is on disk the slots have nothing to bring back: a
    // later change of the file by hand then always stands.
    if (SyncFile(FPath) && SyncParentFolder(FPath)) {
        const char zeros[Slot::kTamanho] = {};
        if (EscreveTudo(FFd, zeros, sizeof zeros, 0) && EscreveTudo(FFd, zeros, sizeof zeros, FTamanhoSlot))
            ::fdatasync(FFd);
    }
    Close();
}

void TDurableFile::Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FTamanhoSlot = 0;
}

}  // namespace rtl
