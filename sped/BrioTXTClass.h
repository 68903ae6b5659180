#pragma once
// Line buffer and field formatters of the delimited and fixed-width text files.
// With an empty delimiter, TrimString off and CurMascara empty (or "#") the same
// formatters make fixed-width fields.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioBytes.h"

namespace sped {

class TRegistroC100;

using TErrorEvent = std::function<void(const std::string& MsnError)>;
using TWriteRegistroEvent = std::function<void(std::string& ALinha)>;
using TCheckRegistroEvent = std::function<void(TRegistroC100& ARegistro, bool& AAbortar)>;

class EBrioTXTClassErro : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// A value that may be Null or Empty (a nullable data-base column).
class TVariant {
public:
    enum class Kind : uint8_t { Empty, Null, Number, Text };
    TVariant() = default;
    TVariant(double v) : FKind(Kind::Number), FNumber(v) {}
    TVariant(int v) : FKind(Kind::Number), FNumber(v) {}
    TVariant(int64_t v) : FKind(Kind::Number), FNumber(static_cast<double>(v)) {}
    TVariant(std::string v) : FKind(Kind::Text), FText(std::move(v)) {}
    TVariant(const char* v) : FKind(Kind::Text), FText(v ? v : "") {}
    static TVariant Null() { TVariant v; v.FKind = Kind::Null; return v; }
    Kind VarType() const { return FKind; }
    bool IsNullOrEmpty() const { return FKind == Kind::Empty || FKind == Kind::Null; }
    bool IsNumeric() const { return FKind == Kind::Number; }
    double AsNumber() const { return FNumber; }
    const std::string& AsText() const { return FText; }

private:
    Kind FKind = Kind::Empty;
    double FNumber = 0;
    std::string FText;
};

// A file about to be replaced by a rename over it. A small one is freed at once by the rename; a
// large one is held open from Segura on, so that the rename does not wait while the kernel frees
// its data, and Solta, after the rename, lets that data go off the caller's thread. Dropped without
// the rename, the file stays as it was.
class TArquivoAntigo {
public:
    TArquivoAntigo() = default;
    ~TArquivoAntigo();
    TArquivoAntigo(const TArquivoAntigo&) = delete;
    TArquivoAntigo& operator=(const TArquivoAntigo&) = delete;
    void Segura(const std::string& Nome);
    void Solta();

private:
    int FFd = -1;
};

// The file that the blocks of one writer append to, open once for all of them: their lines
// gather in one buffer, in the ANSI code page (Windows-1252), and reach the disk in large
// writes. The file is opened (created, for appending, and locked against other writers) with the
// first bytes that go to disk. Once a large slice comes, the writes go on a thread of the file's
// own, so that the copy into the kernel overlaps the making of the next lines. Acrescenta copies
// the bytes into the writer's buffers; Entrega hands a whole buffer over, which the caller's thread
// then neither copies nor looks at (the writer converts it when it is not plain ASCII), and gets
// back one the writer is done with. A few buffers are in flight at most (the caller waits for one
// beyond them). A write that fails there is the
// caller's rtl::EInOutError at its first call once the writer knows it (Descarrega and Fecha wait
// for it), and at every call after that.
class TArquivoTXT {
public:
    explicit TArquivoTXT(std::string Nome);
    ~TArquivoTXT();  // the bytes handed over written, then the file closed, without syncing it
    TArquivoTXT(const TArquivoTXT&) = delete;
    TArquivoTXT& operator=(const TArquivoTXT&) = delete;

    const std::string& Nome() const { return FNome; }
    // UTF-8 text, converted, after the bytes before it.
    void Acrescenta(std::string_view Utf8);

    // The same for the UTF-8 text of a whole buffer, which the file may take as it stands (a large
    // one goes to the writer, whose emptied buffer the caller gets back): `Utf8` is left empty.
    void Entrega(TBytes& Utf8);

    // Every byte handed over in the file (rtl::EInOutError when one could not go).
    void Descarrega();
    // The same, then the file synced (with `Sincroniza`) and closed; false when either of these
    // failed.
    bool Fecha(bool Sincroniza);
    // The file that this one will replace keeps its name until the rename that replaces it;
    // a large one is held open meanwhile, and SoltaAntigo, after that rename, lets its data go
    // off the caller's thread. A file dropped without the rename leaves the old one as it was.
    void SeguraAntigo(const std::string& Antigo);
    void SoltaAntigo();

private:
    struct TGravador;
    void Abre();
    // The writer, running on the file.
    TGravador& Gravador();
    // Bytes copied to the writer (started for them), in blocks, each once there is room for it.
    void PassaAoGravador(std::string_view Bytes);
    // The writer's error, if it had one, as the caller's exception.
    void ChecaGravador();
    std::string FNome;
    int FFd = -1;
    TArquivoAntigo FAntigo;  // the file to be replaced
    std::string FBytes;
    std::unique_ptr<TGravador> FGravador;
};

// Lines written ahead of their place in a file, kept on disk instead of in memory until the
// writer reaches that place: a temporary file with no name in its folder, reached through its
// open descriptor alone, so that a generation killed halfway leaves nothing behind. A writer
// appends to it by Nome() as to any file and hands pieces of it over into its own file.
class TArquivoAdiantado {
public:
    TArquivoAdiantado() = default;
    ~TArquivoAdiantado() { Fecha(); }
    TArquivoAdiantado(const TArquivoAdiantado&) = delete;
    TArquivoAdiantado& operator=(const TArquivoAdiantado&) = delete;

    // Made in the temporary folder; false when it cannot be (the lines then stay in memory).
    bool Abre();
    bool Aberto() const { return FFd >= 0; }
    // The name that reaches it while it is open.
    const std::string& Nome() const { return FNome; }
    // Bytes written to it so far.
    int64_t Tamanho() const;
    // Its bytes from `De` to before `Ate` appended to `Destino` (rtl::EInOutError when they
    // could not all go).
    void CopiaPara(const std::string& Destino, int64_t De, int64_t Ate) const;
    // Closed, which lets its data go.
    void Fecha();

private:
    int FFd = -1;
    std::string FNome;
};

class TBrioTXTClass {
public:
    TBrioTXTClass();
    virtual ~TBrioTXTClass();
    TBrioTXTClass(const TBrioTXTClass&) = delete;
    TBrioTXTClass& operator=(const TBrioTXTClass&) = delete;

    int LinhasBuffer() const { return FLinhasBuffer; }
    void SetLinhasBuffer(int value) { FLinhasBuffer = value > 0 ? value : 0; }
    std::string NomeArquivo;
    TErrorEvent OnError;
    std::string Delimitador;
    bool TrimString = false;
    std::string CurMascara;
    // The lines not written yet. Until somebody asks for them the lines are kept as the bytes of
    // the file; from then on, in the list.
    rtl::TStringList& Conteudo();
    const rtl::TStringList& Conteudo() const;
    // The lines not written yet dropped, without building the list.
    void LimpaConteudo();
    // How many lines are not written yet.
    int LinhasPendentes() const;
    // The file that WriteBuffer uses for NomeArquivo when it is that file's name; none: each
    // WriteBuffer opens, appends to and closes NomeArquivo.
    void SetArquivo(std::shared_ptr<TArquivoTXT> Arquivo) { FArquivo = std::move(Arquivo); }
    // What that file holds in its buffer goes to disk, for whoever appends to it by its name.
    void DescarregaArquivo();

    // The lines not written yet of another writer, which keeps none, after these (as if each went
    // through Add, its delimiter already in it).
    void AcrescentaLinhas(TBrioTXTClass& De);

    int Add(const std::string& AString, bool AddDelimiter = true) { return Add(std::string_view(AString), AddDelimiter); }
    int Add(std::string&& AString, bool AddDelimiter = true);
    int Add(std::string_view AString, bool AddDelimiter = true);
    int Add(const char* AString, bool AddDelimiter = true) { return Add(std::string_view(AString), AddDelimiter); }
    void WriteBuffer();
    void SaveToFile() { WriteBuffer(); }
    void LoadFromFile();
    void Reset();

    void Check(bool Condicao, const std::string& Msg) const;
    void Check(bool Condicao, const std::string& Msg, std::initializer_list<rtl::FormatArg> Fmt) const;

    // Text: C, C0:n, Cb:n.
    std::string LFill(const std::string& Value, int Size = 0, bool Nulo = false, char Caracter = '0') const;
    // Number: N, N[m], Nd:k.
    std::string LFill(double Value, int Size, int Decimal = 2, bool Nulo = false, char Caracter = '0',
                      const std::string& Mascara = {}) const;
    // Integer: I, I0:n.
    std::string LFill(int64_t Value, int Size, bool Nulo = false, char Caracter = '0') const;
    std::string LFill(int Value, int Size, bool Nulo = false, char Caracter = '0') const {
        return LFill(static_cast<int64_t>(Value), Size, Nulo, Caracter);
    }
    // Date: DT, DT[m]. The mask is required so that a date never passes for a number.
    std::string LFill(rtl::TDateTime Value, const std::string& Mask, bool Nulo) const;
    // The same LFill fields appended to the line being built, with no string of their own: the
    // writers' busiest lines go through these.
    void AnexaLFill(std::string& Linha, const std::string& Value, int Size = 0, bool Nulo = false,
                    char Caracter = '0') const;
    void AnexaLFill(std::string& Linha, double Value, int Size, int Decimal = 2, bool Nulo = false,
                    char Caracter = '0', const std::string& Mascara = {}) const;
    void AnexaLFill(std::string& Linha, int64_t Value, int Size, bool Nulo = false, char Caracter = '0') const;
    // An amount: the same text as its double's, from its own ten-thousandths.
    void AnexaLFill(std::string& Linha, rtl::Currency Value, int Size, int Decimal = 2, bool Nulo = false,
                    char Caracter = '0', const std::string& Mascara = {}) const;
    std::string RFill(const std::string& Value, int Size = 0, char Caracter = ' ') const;
    std::string DFill(double Value, int Decimal = 2, bool Nulo = false) const;
    std::string VDFill(const TVariant& Value, int Decimal = 2) const;
    std::string VLFill(const TVariant& Value, int Size = 0, int Decimal = 2, char Caracter = '0',
                       const std::string& Mascara = {}) const;

private:
    std::string Trimmed(std::string s) const;
    // The lines kept as bytes go into the list, which takes every line from now on.
    void MontaLista() const;
    // Whether `Value` goes into a field as it stands: no delimiter or line break inside, and a
    // delimiter that trimming cannot reach past.
    bool CampoDireto(const std::string& Value) const;
    // `Value`, or `Troca` holding it with its delimiters and line breaks blanked.
    const std::string& TextoDoCampo(const std::string& Value, std::string& Troca) const;
    mutable rtl::TStringList FConteudo;
    // Until the list is asked for: the lines' UTF-8 text, each followed by CR LF, and where each
    // one ends (before its CR LF).
    mutable bool FLista = false;
    mutable TBytes FBytes;
    mutable std::vector<size_t> FFins;
    std::shared_ptr<TArquivoTXT> FArquivo;
    int FLinhasBuffer = 0;
};

// Number text under a picture mask of "0", "#" and "." with the process decimal
// separator; the value is held at four decimals and rounded to the mask's
// decimals with ties to the even neighbour.
std::string FormatMascara(const std::string& Mascara, double Value);
// Value with `Decimal` decimals (half away from zero), separator removed:
// 0.5 with 2 gives "050", 12 with 0 gives "12".
std::string FormatDecimaisImplicitos(double Value, int Decimal);

// Lines of a text file written in the ANSI code page (Windows-1252), each
// followed by CR LF, appended to `Arquivo` or creating it.
void AppendLinhasAnsi(const std::string& Arquivo, const rtl::TStringList& Linhas);
// The same for lines already joined, each with its CR LF.
void AppendTextoAnsi(const std::string& Arquivo, std::string_view Utf8);
// Name under which a file is built before it is renamed to `Arquivo`.
std::string NomeTemporario(const std::string& Arquivo);

}  // namespace sped
