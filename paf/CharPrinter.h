#pragma once
// Raw text to the receipt printer, bypassing any page layout: the text and
// the printer's own control codes go to the printer as they are.
//
// Where a job goes: the document's Destino, else the printer object's Porta.
// A path (it begins with "/" or "." or names something that exists) is a
// device or a file: a character device (a USB or parallel printer, a serial
// line) receives the bytes directly; a folder is a spool: each job becomes a
// new file in it; any other path is a file the jobs are appended to. Any other
// name is a CUPS queue; with neither set, the CUPS default destination. CUPS
// jobs go with the raw option, so no filter touches the bytes.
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
    TPrinterStream(TPrinter& aPrinter, const std::string& aTitle, const std::string& aDestino = {});
    ~TPrinterStream();
    TPrinterStream(const TPrinterStream&) = delete;
    TPrinterStream& operator=(const TPrinterStream&) = delete;

    // The bytes the printer accepted (0 without an open job).
    long Write(const void* Buffer, long Count);
    int Handle() const { return fHandle; }  // -1 when opening failed
    // Ends the job; true when it was open, every write was taken whole and
    // the printer (or CUPS) accepted the end of the job.
    bool Fecha();
    const std::string& Erro() const { return fErro; }

private:
    void AbreTrabalho();
    void AbreCUPS(const std::string& fila);
    TPrinter& fPrinter;
    int fHandle = -1;
    int fJobCUPS = 0;
    std::string fFilaCUPS;
    std::string fTitle;
    std::string fDestino;
    bool fFalhou = false;
    std::string fErro;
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

    // Queue or device of this document (empty: the printer object's Porta).
    std::string Destino;
    // After CloseDoc: whether the last document reached the printer whole.
    bool Impresso() const { return fImpresso; }
    const std::string& Erro() const { return fErro; }

private:
    std::unique_ptr<TPrinterStream> fStream;
    bool fImpresso = false;
    std::string fErro;
};

}  // namespace paf
