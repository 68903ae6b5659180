#pragma once
// A line of a delimited text file built field after field in a buffer of its own, for the
// writers' busiest lines: the same text as the AnexaLFill forms of TBrioTXTClass, with no string
// and no library call per field. A field the buffer cannot take as it stands (a delimiter or a
// line break inside a text, a text cut to its width or with accents under a width, a delimiter of
// several characters or of a blank, a mask that is not a plain picture) goes through the engine's
// own form.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <charconv>
#include <string>
#include <string_view>

#include "platform/rtl/DecimalText.h"
#include "platform/rtl/Math.h"
#include "sped/BrioTXTClass.h"

namespace sped {

// What a picture mask of "0", "#" and "." asks of a number, read once per mask.
struct TFormaMascara {
    bool Simples = false;  // made only of "0", "#" and "."
    int Casas = 0, Obrigatorias = 0, DigitosInteiros = 0;
};

// The form of a mask, read once for the writer's lifetime (a mask that is not a plain picture
// reads as such).
const TFormaMascara& FormaDaMascara(const std::string& Mascara);

// Whether the number formatter below takes a mask of this form.
inline bool Formatavel(const TFormaMascara& m) { return m.Simples && m.Casas <= 18 && m.DigitosInteiros <= 40; }

namespace detalhe {

inline constexpr uint64_t kPotencias10[] = {1u,
                                            10u,
                                            100u,
                                            1000u,
                                            10000u,
                                            100000u,
                                            1000000u,
                                            10000000u,
                                            100000000u,
                                            1000000000u,
                                            10000000000u,
                                            100000000000u,
                                            1000000000000u,
                                            10000000000000u,
                                            100000000000000u,
                                            1000000000000000u,
                                            10000000000000000u,
                                            100000000000000000u,
                                            1000000000000000000u,
                                            10000000000000000000u};

inline constexpr char kPares[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// The digits of `v`, at least `minimo` of them (zeros in front), written forward from `p`; their end.
inline char* InteiroAdiante(char* p, uint64_t v, int minimo) {
    if (v < 10 && minimo <= 1) {
        *p = static_cast<char>('0' + v);
        return p + 1;
    }
    int n = 1;
    while (n < 20 && v >= kPotencias10[n]) ++n;
    for (; minimo > n; --minimo) *p++ = '0';
    char* const fim = p + n;
    rtl::detail::DecimalDigitsBefore(fim, v, 1);
    return fim;
}

}  // namespace detalhe

namespace detalhe {

// The integer part of a mask with one digit required, forward from `p`.
[[gnu::always_inline]] inline char* ParteInteira(uint64_t inteira, char* p) {
    if (inteira < 10) {
        *p = static_cast<char>('0' + inteira);
        return p + 1;
    }
    if (inteira < 100) {
        std::memcpy(p, kPares + inteira * 2, 2);
        return p + 2;
    }
    if (inteira < 10000) {
        // Hundreds and thousands, the usual amounts of an item: two digit pairs at most.
        const unsigned alta = static_cast<unsigned>(inteira / 100), baixa = static_cast<unsigned>(inteira % 100);
        if (alta < 10) *p++ = static_cast<char>('0' + alta);
        else {
            std::memcpy(p, kPares + alta * 2, 2);
            p += 2;
        }
        std::memcpy(p, kPares + baixa * 2, 2);
        return p + 2;
    }
    return InteiroAdiante(p, inteira, 1);
}

// TextoCasas<2> under the amounts' own form ("#0.00"), by far the most frequent, for `n` below
// 10^12: small enough to stand in the line's loop.
[[gnu::always_inline]] inline char* TextoDuasCasas(uint64_t n, bool negativo, char separador, char* p) {
    if (n == 0) {  // the most frequent amount of all
        p[0] = '0';
        p[1] = separador;
        p[2] = '0';
        p[3] = '0';
        return p + 4;
    }
    uint64_t q = n / 100;
    const uint64_t r = n - q * 100;
    if (r > 50 || (r == 50 && (q & 1))) ++q;
    const uint64_t inteira = q / 100;
    const unsigned fracao = static_cast<unsigned>(q - inteira * 100);
    if (negativo && q != 0) *p++ = '-';
    p = ParteInteira(inteira, p);
    *p = separador;
    std::memcpy(p + 1, kPares + fracao * 2, 2);
    return p + 3;
}

// An amount under "#0.00" (its ten-thousandths `raw`) written after its delimiter at `p`, with
// `Zero` its text of zero: its end, or null when it is past the short form (10^12).
[[gnu::always_inline]] inline char* ValorDuasCasas(int64_t raw, bool Nulo, const char (&Zero)[4], char separador,
                                                   char* p) {
    if (raw == 0) {
        if (Nulo) return p;
        std::memcpy(p, Zero, 4);
        return p + 4;
    }
    if (!(raw > -1000000000000 && raw < 1000000000000)) return nullptr;
    const bool negativo = raw < 0;
    return TextoDuasCasas(static_cast<uint64_t>(negativo ? -raw : raw), negativo, separador, p);
}

// TextoCasas for a mask of four to ten decimals, all required, and one integer digit ("#0.0000"):
// the ten-thousandths as they are, then zeros. `n` below 10^12.
[[gnu::always_inline]] inline char* TextoQuatroOuMaisCasas(int Casas, uint64_t n, bool negativo, char separador, char* p) {
    const uint64_t inteira = n / 10000;
    const unsigned fracao = static_cast<unsigned>(n - inteira * 10000);
    if (negativo && n != 0) *p++ = '-';
    p = ParteInteira(inteira, p);
    *p = separador;
    std::memcpy(p + 1, kPares + (fracao / 100) * 2, 2);
    std::memcpy(p + 3, kPares + (fracao % 100) * 2, 2);
    // The zeros after the fourth decimal (six at most), stored at once.
    std::memcpy(p + 5, "000000", 6);
    return p + 5 + (Casas - 4);
}

// Whether eight characters hold the delimiter `d`, a character up to '\r' or, with `alto`, one of
// 0x80 and above: the bytes looked at all at once.
[[gnu::always_inline]] inline bool OitoPedemOMotor(uint64_t w, unsigned char d, bool alto) {
    constexpr uint64_t k01 = 0x0101010101010101u, k80 = k01 * 0x80;
    const uint64_t x = w ^ (k01 * d);
    uint64_t t = ((x - k01) & ~x) | ((w - k01 * 0x0E) & ~w);
    if (alto) t |= w;
    return (t & k80) != 0;
}

// A text copied to `p`, its characters read and written eight at a time (a short one in
// overlapping pieces); false, with the copy left unfinished, when one of them is for the engine.
[[gnu::always_inline]] inline bool CopiaTexto(char* p, std::string_view V, char d, bool alto) {
    const size_t n = V.size();
    const char* s = V.data();
    const auto u = static_cast<unsigned char>(d);
    if (n >= 8) {
        uint64_t w;
        for (size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&w, s + i, 8);
            if (OitoPedemOMotor(w, u, alto)) return false;
            std::memcpy(p + i, &w, 8);
        }
        std::memcpy(&w, s + n - 8, 8);
        if (OitoPedemOMotor(w, u, alto)) return false;
        std::memcpy(p + n - 8, &w, 8);
        return true;
    }
    if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        if (OitoPedemOMotor(a | (uint64_t{b} << 32), u, alto)) return false;
        std::memcpy(p, &a, 4);
        std::memcpy(p + n - 4, &b, 4);
        return true;
    }
    if (n == 0) return true;
    const char c0 = s[0], c1 = s[n / 2], c2 = s[n - 1];
    const uint32_t q = static_cast<unsigned char>(c0) | (uint32_t{static_cast<unsigned char>(c1)} << 8) |
                       (uint32_t{static_cast<unsigned char>(c2)} << 16) |
                       (uint32_t{static_cast<unsigned char>(c2)} << 24);
    if (OitoPedemOMotor(q | (uint64_t{q} << 32), u, alto)) return false;
    p[0] = c0;
    p[n / 2] = c1;
    p[n - 1] = c2;
    return true;
}

}  // namespace detalhe

// FormatMascara's text of the value held at four decimals (`quatro` ten-thousandths) under a
// plain picture mask, written forward from `p` (room for 64 characters); its end. The mask must
// be Formatavel.
char* TextoMascaraGeral(const TFormaMascara& m, int64_t quatro, char separador, char* p);
[[gnu::always_inline]] inline char* TextoMascara(const TFormaMascara& m, int64_t quatro, char separador, char* p) {
    if (m.DigitosInteiros == 1 && m.Obrigatorias == m.Casas && quatro > -1000000000000 && quatro < 1000000000000) {
        const bool negativo = quatro < 0;
        const uint64_t n = static_cast<uint64_t>(negativo ? -quatro : quatro);
        if (m.Casas == 2) return detalhe::TextoDuasCasas(n, negativo, separador, p);
        if (m.Casas >= 4 && m.Casas <= 10) return detalhe::TextoQuatroOuMaisCasas(m.Casas, n, negativo, separador, p);
    }
    return TextoMascaraGeral(m, quatro, separador, p);
}

// rtl::Round(Value * 10000.0), the ten-thousandths of a double the masks format, computed the
// same way with an integer floor in place of the library's.
[[gnu::always_inline]] inline int64_t QuatroCasas(double Value) {
    const double x = Value * 10000.0;
    if (!(std::fabs(x) < 0x1p62)) return rtl::Round(x);
    int64_t f = static_cast<int64_t>(x);
    double piso = static_cast<double>(f);
    if (x < piso) piso = static_cast<double>(--f);
    const double diff = x - piso;
    if (diff > 0.5 || (diff == 0.5 && (f & 1) != 0)) ++f;
    return f;
}

// The ten-thousandths of an amount as QuatroCasas finds them from its double: the amount's own
// below 2^50, where the double's round trip cannot move them.
inline int64_t QuatroCasas(rtl::Currency Value) {
    constexpr int64_t kLimite = int64_t{1} << 50;
    const int64_t raw = Value.Raw();
    return raw > -kLimite && raw < kLimite ? raw : QuatroCasas(Value.ToDouble());
}

// A picture mask read once, for the numbers of a whole list of lines.
class TMascaraTXT {
public:
    // How the builder writes the numbers of a mask: through the engine, the formatter's general
    // form or one of TextoMascara's two short ones.
    enum class TCaminho : uint8_t { Motor, Geral, DuasCasas, QuatroOuMaisCasas };

    // The most characters a number under a mask of a short form (below 10^8) and under the
    // general form take, with their delimiter.
    static constexpr size_t kCurto = 24, kGeral = 72;

    explicit TMascaraTXT(std::string Mascara)
        : FTexto(std::move(Mascara)), FForma(FormaDaMascara(FTexto)), FCaminho(CaminhoDe(FForma)),
          FMedida(FCaminho == TCaminho::DuasCasas || FCaminho == TCaminho::QuatroOuMaisCasas ? kCurto : kGeral) {}
    const std::string& Texto() const { return FTexto; }
    const TFormaMascara& Forma() const { return FForma; }
    TCaminho Caminho() const { return FCaminho; }
    // The room a number's field under it takes in a line written straight.
    size_t Medida() const { return FMedida; }

    // TextoMascara(Forma(), Quatro, Separador, p), the mask's form looked at once. Not for a
    // mask that goes through the engine.
    [[gnu::always_inline]] char* Escreve(int64_t Quatro, char Separador, char* p) const {
        if (FCaminho != TCaminho::Geral && Quatro > -1000000000000 && Quatro < 1000000000000) {
            const bool negativo = Quatro < 0;
            const uint64_t n = static_cast<uint64_t>(negativo ? -Quatro : Quatro);
            if (FCaminho == TCaminho::DuasCasas) return detalhe::TextoDuasCasas(n, negativo, Separador, p);
            return detalhe::TextoQuatroOuMaisCasas(FForma.Casas, n, negativo, Separador, p);
        }
        return TextoMascaraGeral(FForma, Quatro, Separador, p);
    }

private:
    static TCaminho CaminhoDe(const TFormaMascara& m) {
        if (!Formatavel(m)) return TCaminho::Motor;
        if (m.DigitosInteiros == 1 && m.Obrigatorias == m.Casas) {
            if (m.Casas == 2) return TCaminho::DuasCasas;
            if (m.Casas >= 4 && m.Casas <= 10) return TCaminho::QuatroOuMaisCasas;
        }
        return TCaminho::Geral;
    }

    std::string FTexto;
    TFormaMascara FForma;
    TCaminho FCaminho;
    size_t FMedida;
};

// The most characters each field of a line may take, added up before the line is written
// straight: one look at the room for the whole line.
class TMedidaCampos {
public:
    // With its delimiter: an amount under "#0.00" below 10^12, an integer, a number below 10^8
    // under a mask of a short form (the numbers past these fail before their text) and a
    // number under the general form.
    static constexpr size_t kValor = 16, kInteiro = 24, kCurto = TMascaraTXT::kCurto, kGeral = TMascaraTXT::kGeral;
    size_t Total() const { return FTotal; }
    [[gnu::always_inline]] void Texto(std::string_view V, int Size = 0, bool = false) {
        FTotal += V.size() + (Size > 0 ? static_cast<size_t>(Size) : 0) + 1;
    }
    [[gnu::always_inline]] void Texto(const std::string& V, int Size = 0, bool Nulo = false) {
        Texto(std::string_view(V), Size, Nulo);
    }
    [[gnu::always_inline]] void Texto(const char* V, int Size = 0, bool Nulo = false) {
        Texto(std::string_view(V), Size, Nulo);
    }
    [[gnu::always_inline]] void Valor(rtl::Currency, bool = false) { FTotal += kValor; }
    template <typename N>
    [[gnu::always_inline]] void Numero(N, const TMascaraTXT& M, bool = false) { FTotal += M.Medida(); }
    [[gnu::always_inline]] void Inteiro(int64_t) { FTotal += kInteiro; }

private:
    size_t FTotal = 0;
};

// The fields of one line written under settings the line builder has looked at once (a
// plain delimiter that cannot stand in a number, amounts under "#0.00"), in room the line's
// TMedidaCampos has found: the same text as TLinhaTXT's fields, with no look at the settings
// and no room check. A field that would need more (a text for the engine, a number of another
// form) makes the whole line fail, and the builder writes it again; the fields after it still
// write within their own room, which is left unused.
class TCamposDiretos {
public:
    TCamposDiretos(char* Inicio, char Delimitador, char Separador, bool Trim, const char (&Zero)[4])
        : FP(Inicio), FDelimitador(Delimitador), FSeparador(Separador), FTrim(Trim) {
        std::memcpy(FZero, Zero, 4);
    }
    // Whether every field went in.
    bool Completo() const { return !FFalhou; }
    // Where the fields end.
    char* Fim() const { return FP; }

    [[gnu::always_inline]] void Texto(std::string_view V, int Size = 0, bool Nulo = false) {
        const size_t n = V.size();
        const size_t largura = Size > 0 ? static_cast<size_t>(Size) : 0;
        char* p = FP;
        *p++ = FDelimitador;
        if (!(Nulo && n == 0)) {
            if (Size > 0) {
                if (n > largura) return Falha();
                for (size_t i = n; i < largura; ++i) *p++ = '0';
            }
            if (!detalhe::CopiaTexto(p, V, FDelimitador, Size > 0)) return Falha();
            p += n;
            // Trimming the field: the delimiter in front stops it on the left.
            if (FTrim && n != 0 && static_cast<unsigned char>(V.back()) <= ' ')
                while (static_cast<unsigned char>(p[-1]) <= ' ') --p;
        }
        FP = p;
    }
    [[gnu::always_inline]] void Texto(const std::string& V, int Size = 0, bool Nulo = false) {
        Texto(std::string_view(V), Size, Nulo);
    }
    [[gnu::always_inline]] void Texto(const char* V, int Size = 0, bool Nulo = false) {
        Texto(std::string_view(V), Size, Nulo);
    }
    [[gnu::always_inline]] void Valor(rtl::Currency V, bool Nulo = false) {
        *FP = FDelimitador;
        char* const fim = detalhe::ValorDuasCasas(V.Raw(), Nulo, FZero, FSeparador, FP + 1);
        if (!fim) return Falha();
        FP = fim;
    }
    [[gnu::always_inline]] void Numero(double V, const TMascaraTXT& M, bool Nulo = false) {
        if (Nulo && V == 0) return Vazio(M);
        EscreveNumero(M, QuatroCasas(V));
    }
    [[gnu::always_inline]] void Numero(rtl::Currency V, const TMascaraTXT& M, bool Nulo = false) {
        if (Nulo && V.Raw() == 0) return Vazio(M);
        EscreveNumero(M, QuatroCasas(V));
    }
    [[gnu::always_inline]] void Inteiro(int64_t V) {
        *FP = FDelimitador;
        FP = std::to_chars(FP + 1, FP + TMedidaCampos::kInteiro, V).ptr;
    }

private:
    // The line fails: no field goes in after this one.
    [[gnu::always_inline]] void Falha() { FFalhou = true; }
    // A null number's field: its delimiter alone.
    [[gnu::always_inline]] void Vazio(const TMascaraTXT& M) {
        if (M.Caminho() == TMascaraTXT::TCaminho::Motor) return Falha();
        *FP++ = FDelimitador;
    }
    [[gnu::always_inline]] void EscreveNumero(const TMascaraTXT& M, int64_t Quatro) {
        const TMascaraTXT::TCaminho c = M.Caminho();
        if (c == TMascaraTXT::TCaminho::Motor) return Falha();
        // Past the short forms' numbers the general form would take more than their room.
        if (c != TMascaraTXT::TCaminho::Geral && !(Quatro > -1000000000000 && Quatro < 1000000000000))
            return Falha();
        *FP = FDelimitador;
        FP = M.Escreve(Quatro, FSeparador, FP + 1);
    }

    char* FP;
    char FDelimitador, FSeparador;
    bool FTrim;
    char FZero[4];
    bool FFalhou = false;
};

class TLinhaTXT {
public:
    // The fields go to the end of `Linha`, which must outlive the builder.
    TLinhaTXT(const TBrioTXTClass& Txt, std::string& Linha);
    ~TLinhaTXT() { Descarrega(); }
    TLinhaTXT(const TLinhaTXT&) = delete;
    TLinhaTXT& operator=(const TLinhaTXT&) = delete;

    // AnexaLFill(Linha, V, Size, Nulo).
    [[gnu::always_inline]] void Texto(std::string_view V, int Size = 0, bool Nulo = false) {
        const char d = FDelimitador;
        if (d == '\0' || V.size() > kCampo || Size > static_cast<int>(kCampo)) return TextoPeloMotor(V, Size, Nulo);
        Espaco(V.size() + static_cast<size_t>(Size > 0 ? Size : 0) + 1);
        char* p = FP;
        *p++ = d;
        if (!(Nulo && V.empty())) {
            // A delimiter or a line break inside (or, under a width, an accent): the engine
            // blanks it and says so (and takes the other control characters as they are).
            if (Size > 0) {
                if (V.size() > static_cast<size_t>(Size)) return TextoPeloMotor(V, Size, Nulo);
                for (size_t i = V.size(); i < static_cast<size_t>(Size); ++i) *p++ = '0';
            }
            if (!detalhe::CopiaTexto(p, V, d, Size > 0)) return TextoPeloMotor(V, Size, Nulo);
            p += V.size();
            // Trimming the field: the delimiter in front stops it on the left.
            if (FTrim && !V.empty() && static_cast<unsigned char>(V.back()) <= ' ')
                while (static_cast<unsigned char>(p[-1]) <= ' ') --p;
        }
        FP = p;
    }
    [[gnu::always_inline]] void Texto(const std::string& V, int Size = 0, bool Nulo = false) { Texto(std::string_view(V), Size, Nulo); }
    void Texto(const char* V, int Size = 0, bool Nulo = false) { Texto(std::string_view(V), Size, Nulo); }
    // AnexaLFill(Linha, V, 0, 2, Nulo): under CurMascara.
    [[gnu::always_inline]] void Valor(rtl::Currency V, bool Nulo = false) {
        if (FCurDuasCasas) {
            // Under "#0.00" with a plain delimiter: the amounts of nearly every file.
            Espaco(64);
            *FP = FDelimitador;
            if (char* const fim = detalhe::ValorDuasCasas(V.Raw(), Nulo, FZero, FSeparador, FP + 1)) {
                FP = fim;
                return;
            }
        }
        if (FDelimitador == '\0' || !FCurNumero) return ValorPeloMotor(V, Nulo);
        EscreveNumero(FCur, QuatroCasas(V), Nulo && V.Raw() == 0);
    }
    // AnexaLFill(Linha, V, 0, 2, Nulo, '0', Mascara).
    void Numero(double V, const std::string& Mascara, bool Nulo = false);
    // The same under a mask read before.
    [[gnu::always_inline]] void Numero(double V, const TMascaraTXT& M, bool Nulo = false) {
        if (FDelimitador == '\0' || M.Caminho() == TMascaraTXT::TCaminho::Motor) return Numero(V, M.Texto(), Nulo);
        EscreveNumero(M, QuatroCasas(V), Nulo && V == 0);
    }
    // Numero(V.ToDouble(), M, Nulo), from the amount's own ten-thousandths.
    [[gnu::always_inline]] void Numero(rtl::Currency V, const TMascaraTXT& M, bool Nulo = false) {
        if (FDelimitador == '\0' || M.Caminho() == TMascaraTXT::TCaminho::Motor)
            return Numero(V.ToDouble(), M.Texto(), Nulo);
        EscreveNumero(M, QuatroCasas(V), Nulo && V.Raw() == 0);
    }
    // AnexaLFill(Linha, V, 0).
    [[gnu::always_inline]] void Inteiro(int64_t V) {
        const char d = FDelimitador;
        // A delimiter that may stand in the digits goes through the engine.
        if (d == '\0' || d == '-' || (d >= '0' && d <= '9')) return InteiroPeloMotor(V);
        Espaco(32);
        *FP++ = d;
        FP = std::to_chars(FP, FP + 24, V).ptr;
    }
    // The fields `Preenche(campos)` writes (with `campos` a TMedidaCampos, a TCamposDiretos or this
    // builder): written straight when the settings allow it and the line fits in the room left
    // (true), and by this builder when they do not or when one of them needs more.
    template <typename F>
    [[gnu::always_inline]] bool Campos(F&& Preenche) {
        TMedidaCampos medida;
        if (FDiretos && (Preenche(medida), medida.Total() <= static_cast<size_t>(FBuf + kTamanho - FP))) {
            TCamposDiretos c(FP, FDelimitador, FSeparador, FTrim, FZero);
            Preenche(c);
            if (c.Completo()) {
                FP = c.Fim();
                return true;
            }
        }
        Preenche(*this);
        return false;
    }
    // A field the engine made, as it stands.
    void Pronto(std::string_view Campo) {
        if (Campo.size() > kCampo) {
            Descarrega();
            FLinha += Campo;
            return;
        }
        Espaco(Campo.size());
        std::memcpy(FP, Campo.data(), Campo.size());
        FP += Campo.size();
    }
    // What was built goes into the line.
    void Descarrega();
    // The line built since the builder started or last began a line again (with what `Linha` held
    // before).
    std::string_view Linha() {
        if (FLinha.empty()) return {FBuf, static_cast<size_t>(FP - FBuf)};
        Descarrega();
        return FLinha;
    }
    // An empty line, under the engine's settings as they are now (most often the ones of the line
    // before, which are then seen to stand without a call).
    [[gnu::always_inline]] void Recomeca() {
        FLinha.clear();
        FP = FBuf;
        if (!MesmaConfiguracao()) LeConfiguracao();
    }

private:
    static constexpr size_t kTamanho = 1024;
    static constexpr size_t kCampo = kTamanho / 2 - 1;
    // Room for `n` more characters, the buffer emptied into the line when it has not.
    [[gnu::always_inline]] void Espaco(size_t n) {
        if (static_cast<size_t>(FBuf + kTamanho - FP) < n) Descarrega();
    }
    [[gnu::always_inline]] void EscreveNumero(const TFormaMascara& Forma, int64_t Quatro, bool Vazio) {
        Espaco(64);
        *FP++ = FDelimitador;
        if (!Vazio) FP = TextoMascara(Forma, Quatro, FSeparador, FP);
    }
    [[gnu::always_inline]] void EscreveNumero(const TMascaraTXT& M, int64_t Quatro, bool Vazio) {
        Espaco(64);
        *FP++ = FDelimitador;
        if (!Vazio) FP = M.Escreve(Quatro, FSeparador, FP);
    }

    // The engine's settings the fields follow, read when the line starts and again after a field
    // went through the engine (whose error event may run any code).
    void LeConfiguracao();
    // The engine's delimiter as the fields write it: 0 unless it is one character above blank.
    [[gnu::always_inline]] char DelimitadorDireto() const {
        const std::string& d = FTxt.Delimitador;
        return d.size() == 1 && static_cast<unsigned char>(d[0]) > ' ' ? d[0] : '\0';
    }
    // Whether the engine's settings are still the ones read: the delimiter's, the decimal
    // separator's, trimming's and the mask's (compared in place, as masks are).
    [[gnu::always_inline]] bool MesmaConfiguracao() const {
        if (!FMascaraLida || DelimitadorDireto() != FDelimitador || FAjustes.DecimalSeparator != FSeparador ||
            FTxt.TrimString != FTrim)
            return false;
        const std::string& a = FTxt.CurMascara;
        const std::string& b = FCurTexto;
        if (a.size() != b.size()) return false;
        if (a.size() >= 4 && a.size() <= 8) {
            uint32_t a0, a1, b0, b1;
            std::memcpy(&a0, a.data(), 4);
            std::memcpy(&a1, a.data() + a.size() - 4, 4);
            std::memcpy(&b0, b.data(), 4);
            std::memcpy(&b1, b.data() + b.size() - 4, 4);
            return a0 == b0 && a1 == b1;
        }
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    void TextoPeloMotor(std::string_view V, int Size, bool Nulo);
    void ValorPeloMotor(rtl::Currency V, bool Nulo);
    void InteiroPeloMotor(int64_t V);

    const TBrioTXTClass& FTxt;
    const rtl::TFormatSettings& FAjustes;  // the process's, read at each line's start
    std::string& FLinha;
    char FDelimitador = '\0';  // 0: the engine's delimiter is not one character above blank
    char FSeparador = ',';
    bool FTrim = false;
    bool FCurNumero = false;  // CurMascara is a plain picture
    bool FCurDuasCasas = false;  // ... of the form "#0.00", and the delimiter is plain
    char FZero[4] = {'0', ',', '0', '0'};  // zero under it
    bool FDiretos = false;  // ... and a delimiter that cannot stand in a number
    TFormaMascara FCur;
    std::string FCurTexto;  // the CurMascara FCur was read from
    bool FMascaraLida = false;
    char* FP;
    char FBuf[kTamanho];
};

}  // namespace sped
