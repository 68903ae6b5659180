#pragma once
// Raw text to the default printer, bypassing any page layout: the text and
// the printer's own control codes go to the printer as they are.
//
// The printer object names where a job goes (its Porta): a character device
// (a USB or parallel printer, a serial line) receives the bytes directly; a
// folder is a spool: each job becomes a new file in it; any other path is a
// file the jobs are appended to.
#include <memory>
#include <string>

namespace paf {

class TPrinter {
public:
    std::string Porta;  // from the till's printer setting
    std::string Nome;   // shown in messages only
};

// The process's printer object (its current printer).
TPrinter& Printer();

class TPrinterStream {
public:
    TPrinterStream(TPrinter& aPrinter, const std::string& aTitle);
    ~TPrinterStream();
    TPrinterStream(const TPrinterStream&) = delete;
    TPrinterStream& operator=(const TPrinterStream&) = delete;

    // The bytes the printer accepted (0 without an open job).
    long Write(const void* Buffer, long Count);
    int Handle() const { return fHandle; }  // -1 when opening failed

private:
    void AbreTrabalho();
    void FechaTrabalho();
    TPrinter& fPrinter;
    int fHandle = -1;
    std::string fTitle;
};

class TCharPrinter {
public:
    TCharPrinter() = default;
    virtual ~TCharPrinter() = default;
    virtual void OpenDoc(const std::string& aTitle);
    virtual void CloseDoc();
    // The text in the ANSI code page, one byte per character, in one write.
    void SendData(const std::string& aData);
    TPrinterStream* PrintStream() const { return fStream.get(); }

private:
    std::unique_ptr<TPrinterStream> fStream;
};

}  // namespace paf
