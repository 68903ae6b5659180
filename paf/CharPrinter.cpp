/*
 * Delivers raw bytes to a device, a file, a spool folder or a CUPS queue. TCharPrinter opens one
 * TPrinterStream per document, converts each text and writes it, and takes over the stream's
 * outcome when the document closes. In an open stream either fHandle or fJobCUPS is set, and
 * writing and closing choose their route by that. A failed write is remembered in fFalhou, so the
 * end of the job reports it even if later writes succeed.
 */
#include "paf/CharPrinter.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"

namespace paf {

namespace {
// A leading "/" or "." decides without touching the disk, so a missing "/dev/usb/lp0" is still a
// path and gives an open error. A bare name such as "caixa" counts as a path only if it exists
// relative to the current directory; otherwise it is a queue.
bool EhCaminho(const std::string& destino) {
    struct stat st {};
    return !destino.empty() && (destino[0] == '/' || destino[0] == '.' || ::stat(destino.c_str(), &st) == 0);
}
}  // namespace

TPrinter& Printer() {
    static TPrinter impressora;
    return impressora;
}

TPrinterStream::TPrinterStream(TPrinter& aPrinter, const std::string& aTitle, const std::string& aDestino)
    : fPrinter(aPrinter), fTitle(aTitle), fDestino(aDestino) {
    AbreTrabalho();
}

// Ends a job the caller left open; its result is lost, so call Fecha first when it matters.
TPrinterStream::~TPrinterStream() { Fecha(); }

void TPrinterStream::AbreTrabalho() {
    Fecha();
    fFalhou = false;
    fErro.clear();
    const std::string porta = fDestino.empty() ? fPrinter.Porta : fDestino;
    if (!EhCaminho(porta)) {
        AbreCUPS(porta);
        return;
    }
    struct stat st {};
    if (::stat(porta.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Spool folder: a new file per job, never one already there.
        static std::atomic<unsigned> seq{0};
        const std::string pasta = rtl::IncludeTrailingPathDelimiter(porta);
        // O_EXCL makes open fail with EEXIST if the name is taken, and only then is the next
        // number tried; another error would just repeat, so it ends the loop. The process id keeps
        // processes apart and the atomic counter keeps threads apart, giving names like
        // "4711-0.prn".
        for (int tentativa = 0; tentativa < 1000 && fHandle < 0; ++tentativa) {
            std::string nome = pasta + std::to_string(::getpid()) + "-" + std::to_string(seq++) + ".prn";
            fHandle = ::open(nome.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fHandle < 0 && errno != EEXIST) break;
        }
    } else {
        // O_NOCTTY keeps a serial line from becoming the controlling terminal of the process.
        int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
        // Only a missing path or a regular file is created and appended to; a device is opened
        // without these flags.
        if (::stat(porta.c_str(), &st) != 0 || S_ISREG(st.st_mode)) flags |= O_CREAT | O_APPEND;
        fHandle = ::open(porta.c_str(), flags, 0644);
        // A serial printer: bytes leave as they are, no line-ending translation.
        termios tio {};
        if (fHandle >= 0 && ::isatty(fHandle) && ::tcgetattr(fHandle, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fHandle, TCSANOW, &tio);
        }
    }
    if (fHandle < 0) fErro = "Impressora " + porta + " não disponível: " + std::strerror(errno);
}

void TPrinterStream::AbreCUPS(const std::string& fila) {
    std::string nome = fila;
    // Reached with an empty name only when both the document's destination and Porta are empty.
    // The name is copied before cupsFreeDests releases the structure that holds it.
    if (nome.empty()) {
        cups_dest_t* padrao = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        if (padrao) {
            nome = padrao->name;
            cupsFreeDests(1, padrao);
        }
    }
    if (nome.empty()) {
        fErro = "Nenhuma impressora padrão definida";
        return;
    }
    cups_option_t* opcoes = nullptr;
    int n = cupsAddOption("raw", "true", 0, &opcoes);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, nome.c_str(), fTitle.empty() ? "Quendor" : fTitle.c_str(), n,
                                  opcoes);
    // The options are needed only to create the job, so they are freed here, before the result is
    // tested, for success and failure alike.
    cupsFreeOptions(n, opcoes);
    if (job <= 0) {
        fErro = "Impressora " + nome + ": " + cupsLastErrorString();
        return;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, nome.c_str(), job, fTitle.c_str(), CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        // The error text is taken before the cancel, which would replace CUPS's last error.
        // Cancelling keeps a job without a document from staying in the queue.
        fErro = "Impressora " + nome + ": " + cupsLastErrorString();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, nome.c_str(), job, 0);
        return;
    }
    // Set only once the document has started, so after any earlier failure Write and Fecha see no
    // open job.
    fJobCUPS = job;
    fFilaCUPS = nome;
}

bool TPrinterStream::Fecha() {
    // Stays false when nothing is open, so a second call returns false even after a good job.
    bool ok = false;
    if (fHandle >= 0) {
        // The result of close counts too, because some write errors are reported only there.
        ok = ::close(fHandle) == 0 && !fFalhou;
        fHandle = -1;
    } else if (fJobCUPS > 0) {
        ok = cupsFinishDocument(CUPS_HTTP_DEFAULT, fFilaCUPS.c_str()) == IPP_STATUS_OK && !fFalhou;
        // Keeps the message of a failed write, which came first, over that of the finish.
        if (!ok && fErro.empty()) fErro = std::string("Impressora ") + fFilaCUPS + ": " + cupsLastErrorString();
        fJobCUPS = 0;
    }
    return ok;
}

long TPrinterStream::Write(const void* Buffer, long Count) {
    if (Count <= 0) return 0;
    if (fJobCUPS > 0) {
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, static_cast<const char*>(Buffer), static_cast<size_t>(Count)) !=
            HTTP_STATUS_CONTINUE) {
            fFalhou = true;
            fErro = cupsLastErrorString();
            return 0;
        }
        return Count;
    }
    if (fHandle < 0) {
        fFalhou = true;
        return 0;
    }
    const char* p = static_cast<const char*>(Buffer);
    long total = 0;
    while (total < Count) {
        // A device may take only part of the data: with 100 bytes asked and 60 taken, the next
        // turn sends 40 from p + 60. An interrupted call is simply repeated.
        ssize_t n = ::write(fHandle, p + total, static_cast<size_t>(Count - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    if (total < Count) fFalhou = true;
    return total;
}

void TCharPrinter::OpenDoc(const std::string& aTitle) {
    // With a document already open the call does nothing, and its title is ignored.
    if (!fStream) {
        fImpresso = false;
        fErro.clear();
        // The stream is kept even if the printer could not be opened; the failure shows in
        // Impresso and Erro after CloseDoc.
        fStream = std::make_unique<TPrinterStream>(Printer(), aTitle, Destino);
    }
}

void TCharPrinter::CloseDoc() {
    if (!fStream) return;
    // Outcome and message are copied before the stream is destroyed, as they live in it.
    fImpresso = fStream->Fecha();
    fErro = fStream->Erro();
    fStream.reset();
}

void TCharPrinter::SendData(const std::string& aData) {
    if (!fStream) return;
    const std::string bytes = rtl::Utf8ToAnsi(aData);
    if (!bytes.empty()) fStream->Write(bytes.data(), static_cast<long>(bytes.size()));
}

}  // namespace paf
