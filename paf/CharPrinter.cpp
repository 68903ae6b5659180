#include "paf/CharPrinter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"

namespace paf {

TPrinter& Printer() {
    static TPrinter impressora;
    return impressora;
}

TPrinterStream::TPrinterStream(TPrinter& aPrinter, const std::string& aTitle) : fPrinter(aPrinter), fTitle(aTitle) {
    AbreTrabalho();
}

TPrinterStream::~TPrinterStream() { FechaTrabalho(); }

void TPrinterStream::AbreTrabalho() {
    FechaTrabalho();
    const std::string& porta = fPrinter.Porta;
    if (porta.empty()) return;
    struct stat st {};
    if (::stat(porta.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Spool folder: a new file per job, never one already there.
        static std::atomic<unsigned> seq{0};
        const std::string pasta = rtl::IncludeTrailingPathDelimiter(porta);
        for (int tentativa = 0; tentativa < 1000 && fHandle < 0; ++tentativa) {
            std::string nome = pasta + std::to_string(::getpid()) + "-" + std::to_string(seq++) + ".prn";
            fHandle = ::open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fHandle < 0 && errno != EEXIST) break;
        }
        return;
    }
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    if (::stat(porta.c_str(), &st) != 0 || S_ISREG(st.st_mode)) flags |= O_CREAT | O_APPEND;
    fHandle = ::open(porta.c_str(), flags, 0644);
    // A serial printer: bytes leave as they are, no line-ending translation.
    termios tio {};
    if (fHandle >= 0 && ::isatty(fHandle) && ::tcgetattr(fHandle, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fHandle, TCSANOW, &tio);
    }
}

void TPrinterStream::FechaTrabalho() {
    if (fHandle >= 0) {
        ::close(fHandle);
        fHandle = -1;
    }
}

long TPrinterStream::Write(const void* Buffer, long Count) {
    if (fHandle < 0 || Count <= 0) return 0;
    const char* p = static_cast<const char*>(Buffer);
    long total = 0;
    while (total < Count) {
        ssize_t n = ::write(fHandle, p + total, static_cast<size_t>(Count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    return total;
}

void TCharPrinter::OpenDoc(const std::string& aTitle) {
    if (!fStream) fStream = std::make_unique<TPrinterStream>(Printer(), aTitle);
}

void TCharPrinter::CloseDoc() { fStream.reset(); }

void TCharPrinter::SendData(const std::string& aData) {
    if (!fStream) return;
    const std::string bytes = rtl::Utf8ToAnsi(aData);
    if (!bytes.empty()) fStream->Write(bytes.data(), static_cast<long>(bytes.size()));
}

}  // namespace paf
