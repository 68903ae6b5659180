#pragma once
// A line of a delimited text file built field after field in a buffer of its own, for the
// writers' busiest lines: the same text as the AnexaLFill forms of TBrioTXTClass, with no string
// and no library call per field. A field the buffer cannot take as it stands (a delimiter or a
// line break inside a text, a text cut to its width, a delimiter of several characters or of a
// blank, a mask that is not a plain picture) goes through the engine's own form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/Math.h"
#include "sped/BrioTXTClass.h"

namespace sped {

// What a picture mask of "0", "#" and "." asks of a number, read once per mask.
struct TFormaMascara {
    bool Simples = false;  // made only of "0", "#" and "."
    int Casas = 0, Obrigatorias = 0, DigitosInteiros = 0;
};

class TLinhaTXT {
public:
    // The fields go to the end of `Linha`, which must outlive the builder.
    TLinhaTXT(const TBrioTXTClass& Txt, std::string& Linha);
    ~TLinhaTXT() { Descarrega(); }
    TLinhaTXT(const TLinhaTXT&) = delete;
    TLinhaTXT& operator=(const TLinhaTXT&) = delete;

    // AnexaLFill(Linha, V, Size, Nulo).
    void Texto(const std::string& V, int Size = 0, bool Nulo = false);
    // AnexaLFill(Linha, V, 0, 2, Nulo): under CurMascara.
    void Valor(rtl::Currency V, bool Nulo = false);
    // AnexaLFill(Linha, V, 0, 2, Nulo, '0', Mascara).
    void Numero(double V, const std::string& Mascara, bool Nulo = false);
    // AnexaLFill(Linha, V, 0).
    void Inteiro(int64_t V);
    // What was built goes into the line.
    void Descarrega();

private:
    static constexpr size_t kTamanho = 1024;
    // Room for `n` more characters, the buffer emptied into the line when it has not.
    void Espaco(size_t n) {
        if (static_cast<size_t>(FBuf + kTamanho - FP) < n) Descarrega();
    }

    // The engine's settings the fields follow, read when the line starts and again after a field
    // went through the engine (whose error event may run any code).
    void LeConfiguracao();

    const TBrioTXTClass& FTxt;
    std::string& FLinha;
    char FDelimitador = '\0';  // 0: the engine's delimiter is not one character above blank
    char FSeparador = ',';
    bool FCurNumero = false;  // CurMascara is a plain picture
    TFormaMascara FCur;
    char* FP;
    char FBuf[kTamanho];
};

}  // namespace sped
