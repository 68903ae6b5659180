#include "sped/BrioSintegra.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "platform/rtl/DecimalText.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sped/BrioBytes.h"
#include "sped/BrioMemoria.h"
#include "sped/BrioParalelo.h"
#include "sped/BrioTXTClass.h"

TRegistroSintegra::~TRegistroSintegra() = default;

void* TRegistroSintegra::operator new(std::size_t tamanho) { return sped::AlocaNoBloco(tamanho); }

void TRegistroSintegra::operator delete(void* registro, std::size_t tamanho) noexcept {
    sped::SoltaDoBloco(registro, tamanho);
}

void SintegraErroIndice(int index, int count) {
    throw rtl::EListError(rtl::Format("Índice da lista fora dos limites (%d); a lista tem %d itens",
                                      {index, count}));
}

namespace {

const int TamanhoRegistro = 126;

// ---- field forms ----------------------------------------------------------

// The punctuation that N and Xp drop, one table look-up a byte.
constexpr auto kPontuacao = [] {
    std::array<bool, 256> t{};
    for (const char c : std::string_view(" (),-./")) t[static_cast<unsigned char>(c)] = true;
    return t;
}();
bool Pontuacao(char c) { return kPontuacao[static_cast<unsigned char>(c)]; }

std::string TiraPontuacao(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (!Pontuacao(c)) r += c;
    return r;
}

[[gnu::always_inline]] inline bool SoAscii(std::string_view s) {
    // Eight bytes at a time, the last eight overlapping the ones before.
    uint64_t bits = 0;
    if (s.size() >= 8) {
        for (size_t i = 0; i + 8 < s.size(); i += 8) {
            uint64_t x;
            std::memcpy(&x, s.data() + i, 8);
            bits |= x;
        }
        uint64_t x;
        std::memcpy(&x, s.data() + s.size() - 8, 8);
        bits |= x;
    } else {
        for (const char c : s) bits |= static_cast<unsigned char>(c);
    }
    return (bits & 0x8080808080808080ull) == 0;
}

// Characters of a text: on plain ASCII, its bytes.
size_t Caracteres(std::string_view s) { return SoAscii(s) ? s.size() : rtl::Length(s); }

// Zeros on the left up to the width; a longer text stays whole.
std::string Zeros(std::string_view s, int largura) {
    const int n = static_cast<int>(Caracteres(s));
    return n >= largura ? std::string(s) : std::string(static_cast<size_t>(largura - n), '0').append(s);
}

// Blanks on the right up to the width; a longer text stays whole.
std::string Brancos(std::string_view s, int largura) {
    const int n = static_cast<int>(Caracteres(s));
    return n >= largura ? std::string(s) : std::string(s).append(static_cast<size_t>(largura - n), ' ');
}

// A text of at most 16 bytes as two words of its first and its last bytes, overlapping when it is
// shorter than 16 (the three bytes, middle one included, of one shorter than 4): two texts of one
// size are equal when their pieces are, and the pieces put back where they came from are the text.
struct TPedacos {
    uint64_t Inicio = 0, Fim = 0;
    bool operator==(const TPedacos&) const = default;
    bool Ascii() const { return ((Inicio | Fim) & 0x8080808080808080ull) == 0; }
};
[[gnu::always_inline]] inline TPedacos Pedacos(const char* s, size_t n) {
    TPedacos r;
    if (n >= 8) {
        std::memcpy(&r.Inicio, s, 8);
        std::memcpy(&r.Fim, s + n - 8, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, s, 4);
        std::memcpy(&b, s + n - 4, 4);
        r.Inicio = a, r.Fim = b;
    } else if (n > 0) {
        r.Inicio = static_cast<unsigned char>(s[0]) | static_cast<unsigned char>(s[n / 2]) << 8 |
                   static_cast<unsigned char>(s[n - 1]) << 16;
    }
    return r;
}
[[gnu::always_inline]] inline void PoePedacos(char* d, const TPedacos& p, size_t n) {
    if (n >= 8) {
        std::memcpy(d, &p.Inicio, 8);
        std::memcpy(d + n - 8, &p.Fim, 8);
    } else if (n >= 4) {
        const auto a = static_cast<uint32_t>(p.Inicio), b = static_cast<uint32_t>(p.Fim);
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else if (n > 0) {
        d[0] = static_cast<char>(p.Inicio);
        d[n / 2] = static_cast<char>(p.Inicio >> 8);
        d[n - 1] = static_cast<char>(p.Inicio >> 16);
    }
}

// No byte of the word below 0x20, from 0x80 up, or 0x7F: eight bytes of plain printable ASCII.
// (The high bit set before or after taking 0x20 away, or a zero byte once 0x7F is taken out
// with xor.)
[[gnu::always_inline]] inline bool OitoImprimiveis(uint64_t x) {
    constexpr uint64_t kUns = 0x0101010101010101ull, kAltos = 0x8080808080808080ull;
    const uint64_t y = x ^ (0x7F * kUns);
    return (((x - 0x20 * kUns) | x | ((y - kUns) & ~y)) & kAltos) == 0;
}

// Up to 16 bytes copied inline, by their pieces.
[[gnu::always_inline]] inline void CopiaCurta(char* d, const char* s, size_t n) { PoePedacos(d, Pedacos(s, n), n); }

// The line being built, in memory kept from line to line: the fields go in with inline copies,
// the room for each made sure of with one test.
class TLinha : public sped::TBytes {
public:
    explicit TLinha(size_t capacidade = 256) : TBytes(capacidade) {}

    // The short texts and runs of the fields go in with no library call.
    [[gnu::always_inline]] void append(const char* s, size_t n) {
        if (n <= 16) CopiaCurta(Livre(16), s, n);
        else std::memcpy(Livre(n), s, n);
        Avanca(n);
    }
    [[gnu::always_inline]] void append(std::string_view s) { append(s.data(), s.size()); }
    [[gnu::always_inline]] void append(size_t n, char c) {
        if (n <= 16) std::memset(Livre(16), c, 16);
        else std::memset(Livre(n), c, n);
        Avanca(n);
    }
    TLinha& operator+=(char c) {
        *Livre(1) = c;
        Avanca(1);
        return *this;
    }
    [[gnu::always_inline]] TLinha& operator+=(std::string_view s) {
        append(s);
        return *this;
    }
};

// Zeros and X appended to the line being built, for the busiest records.
void AnexaZeros(TLinha& l, std::string_view s, int largura) {
    const int n = static_cast<int>(Caracteres(s));
    if (n < largura) l.append(static_cast<size_t>(largura - n), '0');
    l += s;
}

[[gnu::always_inline]] inline void AnexaX(TLinha& l, std::string_view s, int largura) {
    const size_t w = static_cast<size_t>(std::max(largura, 0));
    if (s.size() <= w && w <= 16) {
        // The usual field: a short text that fits, blanks after it.
        const TPedacos pedacos = Pedacos(s.data(), s.size());
        if (pedacos.Ascii()) {
            char* p = l.Livre(16);
            std::memset(p, ' ', 16);
            PoePedacos(p, pedacos, s.size());
            l.Avanca(w);
            return;
        }
    }
    if (SoAscii(s)) {
        // On plain ASCII the width is a count of bytes: cut to it or blanks up to it.
        char* p = l.Livre(w);
        const size_t n = std::min(s.size(), w);
        std::memcpy(p, s.data(), n);
        std::memset(p + n, ' ', w - n);
        l.Avanca(w);
        return;
    }
    const int n = static_cast<int>(rtl::Length(s));
    if (n >= largura) {
        if (n == largura) l += s;
        else if (n == static_cast<int>(s.size())) l.append(s.data(), w);
        else l += rtl::LeftStr(s, largura);
        return;
    }
    l += s;
    l.append(static_cast<size_t>(largura - n), ' ');
}

// N and Xp of a text appended with no string of their own: on plain ASCII one character is one
// byte, so the kept characters are counted as they are copied.
void AnexaN(TLinha& l, std::string_view s, int largura) {
    if (s.size() <= 64) {
        char mantidos[64];
        size_t n = 0;
        unsigned char bits = 0;
        for (const char c : s) {
            bits |= static_cast<unsigned char>(c);
            mantidos[n] = c;
            n += !Pontuacao(c);
        }
        if (bits < 0x80) {
            if (n < static_cast<size_t>(std::max(largura, 0))) l.append(static_cast<size_t>(largura) - n, '0');
            l.append(mantidos, n);
            return;
        }
    }
    AnexaZeros(l, TiraPontuacao(s), largura);
}

void AnexaXp(TLinha& l, std::string_view s, int largura) {
    if (!SoAscii(s)) {
        AnexaX(l, TiraPontuacao(s), largura);
        return;
    }
    // The kept characters are copied in place, then cut to the width or padded up to it.
    const size_t w = static_cast<size_t>(std::max(largura, 0));
    char* inicio = l.Livre(s.size() + w);
    size_t n = 0;
    for (const char c : s) {
        inicio[n] = c;
        n += !Pontuacao(c);
    }
    if (n < w) std::memset(inicio + n, ' ', w - n);
    l.Avanca(w);
}

// Zr: the last `largura` characters, zeros on the left.
void AnexaZr(TLinha& l, std::string_view s, int largura) {
    if (!SoAscii(s)) {
        AnexaZeros(l, rtl::RightStr(s, largura), largura);
        return;
    }
    const size_t w = static_cast<size_t>(std::max(largura, 0));
    if (s.size() < w) l.append(w - s.size(), '0');
    const size_t de = s.size() > w ? s.size() - w : 0;
    l.append(s.data() + de, s.size() - de);
}

// Pairs of decimal digits, "00" to "99".
constexpr auto kPares = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();
inline void Par(char* p, uint32_t n) { std::memcpy(p, kPares.data() + 2 * n, 2); }

// I from the integer's text, for any value and width.
[[gnu::noinline]] void AnexaIPeloTexto(TLinha& l, int64_t v, int largura) {
    char buf[24];
    const size_t n = std::min<size_t>(static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf), sizeof buf);
    const size_t w = static_cast<size_t>(std::max(largura, 0));
    if (n < w) {
        l.append(w - n, '0');
        l.append(buf, n);
    } else {
        l.append(buf, w);
    }
}

// I: the integer's digits, zeros on the left, cut to the width.
[[gnu::always_inline]] inline void AnexaI(TLinha& l, int64_t v, int largura) {
    if (largura == 3 && v >= 0 && v < 1000) {
        // The item number, the usual case: three digits.
        char* p = l.Livre(3);
        p[0] = static_cast<char>('0' + v / 100);
        Par(p + 1, static_cast<uint32_t>(v % 100));
        l.Avanca(3);
        return;
    }
    AnexaIPeloTexto(l, v, largura);
}

// V2 and V3 appended: the amount's implied-decimal digits, zeros on the left.
[[gnu::noinline]] void AnexaVPeloTexto(TLinha& l, double v, int decimais, int largura) {
    std::string digitos;
    rtl::AppendImpliedDecimals(digitos, v, decimais, false, largura);
    l += digitos;
}

// The eight digits of `n` (below 1e8), zeros on the left, as the bytes of a word in the order
// they are written: the halves of four digits in its two 32-bit lanes, the pairs of each in 16-bit
// lanes, the digits of each pair in bytes, each split with a multiply and a shift that divide
// exactly in those ranges (by 100 up to 43,698; by 10 up to 178).
[[gnu::always_inline]] inline uint64_t OitoDigitos(uint32_t n) {
    const uint64_t quatro = (n / 10000) | static_cast<uint64_t>(n % 10000) << 32;
    const uint64_t centenas = ((quatro * 10486) >> 20) & 0x0000007F0000007Full;
    const uint64_t dois = centenas | (quatro - centenas * 100) << 16;
    const uint64_t dezenas = ((dois * 103) >> 10) & 0x000F000F000F000Full;
    const uint64_t um = dezenas | (dois - dezenas * 10) << 8;
    return um | 0x3030303030303030ull;
}

// The ten digits of `n` (below 1e10) at `p`, zeros on the left: no loop, no test.
[[gnu::always_inline]] inline void DezDigitos(char* p, uint64_t n) {
    if (n >= 100000000) Par(p, static_cast<uint32_t>(n / 100000000));
    else std::memcpy(p, "00", 2);
    const auto baixo = static_cast<uint32_t>(n % 100000000);
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t oito = OitoDigitos(baixo);
        std::memcpy(p + 2, &oito, 8);
    } else {
        const uint32_t a = baixo / 10000, b = baixo % 10000;
        Par(p + 2, a / 100);
        Par(p + 4, a % 100);
        Par(p + 6, b / 100);
        Par(p + 8, b % 100);
    }
}

// An amount (`largura` at most 24) written at `inicio`, which has room for 24 bytes, when the
// scaled value rounded in binary decides its digits; returns where it ends, or nullptr when the
// decimal text must decide them. As many digits as the value has (n is below 1e9), but at least
// one more than the decimals, and the width: zeros as far as the width could reach (24), the
// digits over them. With `zerado`, the caller has put those zeros there already.
[[gnu::always_inline]] inline char* PoeV(char* inicio, double v, int decimais, int largura, bool zerado = false) {
    uint64_t n = 0;
    if (v != 0 && !rtl::detail::ImpliedDecimalsValue(v, decimais, n)) return nullptr;
    int tamanho = std::max(decimais + 1, largura);
    if (!zerado) std::memset(inicio, '0', 24);
    if (n == 0) {
        // Zero (the most frequent amount): the zeros are the field.
    } else if (tamanho >= 4 && n < 10000) {
        // Up to four digits, two pairs at the end of the field.
        Par(inicio + tamanho - 4, static_cast<uint32_t>(n / 100));
        Par(inicio + tamanho - 2, static_cast<uint32_t>(n % 100));
    } else if (tamanho >= 6 && n < 1000000) {
        // Up to six digits (an item's usual amounts), three pairs.
        const auto seis = static_cast<uint32_t>(n), baixo = seis % 10000;
        Par(inicio + tamanho - 6, seis / 10000);
        Par(inicio + tamanho - 4, baixo / 100);
        Par(inicio + tamanho - 2, baixo % 100);
    } else if (tamanho >= 10) {
        // Ten digits end where the field does, the zeros over the ones it lacks.
        DezDigitos(inicio + tamanho - 10, n);
    } else {
        const int digitos = 1 + (n >= 10) + (n >= 100) + (n >= 1000) + (n >= 10000) + (n >= 100000) +
                            (n >= 1000000) + (n >= 10000000) + (n >= 100000000) + (n >= 1000000000);
        tamanho = std::max(tamanho, digitos);
        rtl::detail::DecimalDigitsBefore(inicio + tamanho, n);
    }
    return inicio + tamanho;
}

[[gnu::always_inline]] inline void AnexaV(TLinha& l, double v, int decimais, int largura) {
    char* inicio = l.Livre(24);
    const char* fim = largura > 24 ? nullptr : PoeV(inicio, v, decimais, largura);
    if (!fim) {
        AnexaVPeloTexto(l, v, decimais, largura);
        return;
    }
    l.Avanca(static_cast<size_t>(fim - inicio));
}

std::string Espacos(int largura) { return std::string(static_cast<size_t>(largura), ' '); }

// The string forms of the appending ones, for the records written now and then.
template <typename... A>
std::string Campo(void (*Anexa)(TLinha&, A...), A... a) {
    TLinha r(64);
    Anexa(r, a...);
    return std::string(r.Texto());
}

// Blanks on the right up to the width, cut at the width.
void AnexaXFora(TLinha& l, std::string_view s, int largura) { AnexaX(l, s, largura); }
std::string X(std::string_view s, int largura) { return Campo<std::string_view, int>(AnexaXFora, s, largura); }
std::string Xt(std::string_view s, int largura) { return X(rtl::Trim(s), largura); }
std::string Xp(std::string_view s, int largura) { return Campo<std::string_view, int>(AnexaXp, s, largura); }
std::string Xpt(std::string_view s, int largura) { return X(rtl::Trim(TiraPontuacao(s)), largura); }
std::string N(std::string_view s, int largura) { return Campo<std::string_view, int>(AnexaN, s, largura); }
std::string Nc(std::string_view s, int largura) { return rtl::LeftStr(N(s, largura), largura); }
std::string Z(std::string_view s, int largura) { return Zeros(s, largura); }
std::string Zr(std::string_view s, int largura) { return Campo<std::string_view, int>(AnexaZr, s, largura); }
std::string M(std::string_view s, int largura) { return rtl::LeftStr(Zeros(s, largura), largura); }
std::string G(std::string_view s) { return std::string(s); }

// Xt appended: the text less the blanks and control characters about it, as Trim leaves it.
[[gnu::always_inline]] inline void AnexaXt(TLinha& l, std::string_view s, int largura) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    AnexaX(l, s.substr(b, e - b), largura);
}

// Iz appended: the integer's text, zeros on the left up to the width; a longer one whole.
[[gnu::always_inline]] inline void AnexaIz(TLinha& l, int64_t v, int largura) {
    if (largura == 3 && v >= 0 && v < 1000) return AnexaI(l, v, 3);
    char buf[24];
    const char* fim = std::to_chars(buf, buf + sizeof buf, v).ptr;
    AnexaZeros(l, std::string_view(buf, static_cast<size_t>(fim - buf)), largura);
}

void AnexaIFora(TLinha& l, int64_t v, int largura) { AnexaI(l, v, largura); }
std::string I(int64_t v, int largura) { return Campo<int64_t, int>(AnexaIFora, v, largura); }
std::string Iz(int64_t v, int largura) { return Zeros(rtl::IntToStr(v), largura); }
std::string Il(int64_t v, int largura) { return rtl::RightStr(Zeros(rtl::IntToStr(v), largura), largura); }
std::string Ig(int64_t v) { return rtl::IntToStr(v); }

// Amount with implied decimals: digits of the rounded absolute value.
std::string V2(double v, int largura) { return Campo<double, int, int>(AnexaV, v, 2, largura); }
std::string V3(double v, int largura) { return Campo<double, int, int>(AnexaV, v, 3, largura); }

// The text of a date. A file has few distinct days and writes each many times: their texts are
// kept, one place for each day of a run of 64.
const std::string& TextoDoDia(rtl::TDateTime v) {
    struct TDia {
        bool Lido = false;
        rtl::TDateTime Valor = 0;
        std::string Texto;
    };
    thread_local TDia dias[64];
    const unsigned dia = v > -1e9 && v < 1e9 ? static_cast<unsigned>(static_cast<int64_t>(v)) : 0;
    TDia& d = dias[dia % 64];
    if (!d.Lido || d.Valor != v) d = {true, v, rtl::FormatDateTime("yyyymmdd", v)};
    return d.Texto;
}

std::string D(rtl::TDateTime v) { return TextoDoDia(v); }
void AnexaD(TLinha& l, rtl::TDateTime v) { l += TextoDoDia(v); }

std::string E(TTipoReceita t) { return rtl::IntToStr(static_cast<int>(t) + 1); }

std::string Ev(TVersaoEan versao, std::string_view codigoBarras) {
    switch (versao) {
        case ean8: return "08";
        case ean12: return "12";
        case ean13: return "13";
        case ean14: return "14";
        case eanIndefinido: break;
    }
    switch (rtl::Length(codigoBarras)) {
        case 8: return "08";
        case 12: return "12";
        case 14: return "14";
        default: return "13";
    }
}

// ---- the file -------------------------------------------------------------

bool Controle(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Whether the 32 bytes at `p` are plain printable ASCII.
[[gnu::always_inline]] inline bool TrintaEDoisImprimiveis(const char* p) {
#if defined(__SSE2__) || defined(_M_X64)
    // One added to each byte, the printable ones (0x20 to 0x7E) and only they are above 0x20 as
    // signed bytes.
    const __m128i um = _mm_set1_epi8(1), espaco = _mm_set1_epi8(0x20);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                  b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i dentro = _mm_and_si128(_mm_cmpgt_epi8(_mm_add_epi8(a, um), espaco),
                                         _mm_cmpgt_epi8(_mm_add_epi8(b, um), espaco));
    return _mm_movemask_epi8(dentro) == 0xFFFF;
#else
    for (size_t i = 0; i < 32; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        if (!OitoImprimiveis(x)) return false;
    }
    return true;
#endif
}

// Whether a line is plain: printable ASCII only, which goes to the file as it is. With kCopia,
// the line is copied to `destino` (room for it and 16 bytes more) as it is looked at.
template <bool kCopia>
[[gnu::always_inline]] inline bool Simples(char* destino, std::string_view s) {
    const char* p = s.data();
    const size_t n = s.size();
#if defined(__SSE2__) || defined(_M_X64)
    if (n >= 16) {
        // Sixteen bytes at a time, the last sixteen overlapping the ones before: one added to
        // each, the printable ones (0x20 to 0x7E) and only they are above 0x20 as signed bytes.
        const __m128i um = _mm_set1_epi8(1), espaco = _mm_set1_epi8(0x20);
        __m128i dentro = _mm_set1_epi8(-1);
        auto olha = [&](size_t i) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if constexpr (kCopia) _mm_storeu_si128(reinterpret_cast<__m128i*>(destino + i), x);
            dentro = _mm_and_si128(dentro, _mm_cmpgt_epi8(_mm_add_epi8(x, um), espaco));
        };
        for (size_t i = 0; i + 16 < n; i += 16) olha(i);
        olha(n - 16);
        return _mm_movemask_epi8(dentro) == 0xFFFF;
    }
#endif
    if constexpr (kCopia) std::memcpy(destino, p, n);
    constexpr uint64_t kUns = 0x0101010101010101ull, kAltos = 0x8080808080808080ull;
    uint64_t bits = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        // A byte below 0x20 or from 0x80 up (the high bit set before or after taking 0x20
        // away), or 0x7F (a zero byte once 0x7F is taken out with xor).
        const uint64_t y = x ^ (0x7F * kUns);
        bits |= ((x - 0x20 * kUns) | x | ((y - kUns) & ~y)) & kAltos;
    }
    for (; i < n; ++i) bits |= Controle(p[i]) || static_cast<unsigned char>(p[i]) >= 0x80;
    return bits == 0;
}

// Lines go to a temporary file beside the final one, which is renamed into
// place only when the whole file was written.
class TArquivoSintegra {
public:
    // A piece of the file made apart, with no file of its own: its lines gather until the file
    // takes them (Junta).
    explicit TArquivoSintegra(size_t capacidade) : FLimite(SIZE_MAX), FBytes{capacidade} {}
    explicit TArquivoSintegra(const std::string& nome) : FNome(nome) {
        // The lines reach the file in blocks of their own, with no buffer between.
        for (int n = 0; n < 100 && FArquivo < 0; ++n) {
            FTemporario = FNome + (n == 0 ? std::string() : "." + std::to_string(n)) + ".tmp";
            FArquivo = ::open(FTemporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (FArquivo < 0 && !rtl::FileExists(FTemporario)) break;
        }
        if (FArquivo < 0) throw rtl::EInOutError("Não foi possível criar o arquivo \"" + FNome + "\".");
        // An old file of the name stays, whole, until the new one takes its name.
        FAntigo.Segura(FNome);
    }
    ~TArquivoSintegra() {
        if (FArquivo >= 0) {
            ::close(FArquivo);
            rtl::DeleteFile(FTemporario);
        }
    }
    TArquivoSintegra(const TArquivoSintegra&) = delete;
    TArquivoSintegra& operator=(const TArquivoSintegra&) = delete;

    void Grava(std::string_view texto, bool semTeste) {
        char* p = FBytes.Livre(texto.size() + 16);
        if (Simples<true>(p, texto) && (semTeste || texto.size() == static_cast<size_t>(TamanhoRegistro))) {
            // Printable ASCII is its own CP1252 text, one byte per character.
            p[texto.size()] = '\r';
            p[texto.size() + 1] = '\n';
            FBytes.Avanca(texto.size() + 2);
            Conta(texto);
        } else {
            const size_t inicio = FBytes.size();
            FBytes.Avanca(texto.size());
            if (!ConverteNoLugar(inicio, semTeste)) {
                FBytes.Encurta(inicio);
                GravaConvertida(texto, semTeste);
            }
        }
    }

    // The block the lines gather in, for a line to be built in place at its end.
    TLinha& Bloco() { return FBytes; }
    // As FechaLinha, for a line its maker knows to be plain printable ASCII.
    [[gnu::always_inline]] void FechaLinhaSimples(size_t inicio) {
        const std::string_view texto(FBytes.data() + inicio, FBytes.size() - inicio);
        if (texto.size() == static_cast<size_t>(TamanhoRegistro)) Termina(texto);
        else FechaLinha(inicio);
    }
    // The line built in the block from `inicio` on is done: a plain one of the record's length
    // stays where it is, any other goes the way of Grava.
    void FechaLinha(size_t inicio) {
        const std::string_view texto(FBytes.data() + inicio, FBytes.size() - inicio);
        if (texto.size() == static_cast<size_t>(TamanhoRegistro) && Simples<false>(nullptr, texto)) {
            Termina(texto);
        } else if (!ConverteNoLugar(inicio, false)) {
            const std::string linha(texto);
            FBytes.Encurta(inicio);
            GravaConvertida(linha, false);
        }
    }

    void Conclui() {
        Descarrega();
        const int f = FArquivo;
        FArquivo = -1;
        // On disk before it takes the final name, and the name on disk too.
        const bool gravado = ::fsync(f) == 0;
        if (::close(f) != 0 || !gravado) {
            rtl::DeleteFile(FTemporario);
            throw rtl::EInOutError("Erro de gravação no arquivo \"" + FNome + "\".");
        }
        if (!rtl::RenameFile(FTemporario, FNome)) {
            rtl::DeleteFile(FTemporario);
            throw rtl::EInOutError("Não foi possível gravar o arquivo \"" + FNome + "\".");
        }
        rtl::SyncParentFolder(FNome);
        FAntigo.Solta();
    }

    // The lines of a piece made apart, after those before them, with their counts.
    void Junta(TArquivoSintegra& pedaco) {
        Descarrega();
        if (!rtl::WriteAll(FArquivo, pedaco.FBytes.Texto()))
            throw rtl::EInOutError("Erro de gravação no arquivo \"" + FNome + "\".");
        pedaco.FBytes.clear();
        for (size_t i = 0; i < FContagem.size(); ++i) FContagem[i] += pedaco.FContagem[i];
        for (const auto& [tipo, n] : pedaco.FOutrosTipos) FOutrosTipos[tipo] += n;
        FTotal += pedaco.FTotal;
    }

    // The bytes of a piece so far.
    size_t Tamanho() const { return FBytes.size(); }
    // A piece's lines go to `f` (a temporary file); the piece keeps their counts.
    void Adianta(std::FILE* f) {
        if (!FBytes.empty() && std::fwrite(FBytes.data(), 1, FBytes.size(), f) != FBytes.size())
            throw rtl::EInOutError("Erro de gravação no arquivo temporário do Sintegra.");
        FBytes.clear();
    }
    // `bytes` bytes of lines written ahead to `f`, from `de` on, after the lines before them (their
    // counts come with the piece that made them, through Junta): copied from file to file by the
    // kernel where it can.
    void Copia(std::FILE* f, size_t de, size_t bytes) {
        Descarrega();
        if (!rtl::CopyFileRange(fileno(f), static_cast<int64_t>(de), static_cast<int64_t>(bytes), FArquivo))
            throw rtl::EInOutError("Erro de gravação no arquivo \"" + FNome + "\".");
    }
    // A line written ahead, as it was made (its count comes with its piece).
    void AnexaPronta(const char* p, size_t n) {
        FBytes.append(p, n);
        if (FBytes.size() >= FLimite) Descarrega();
    }

    int Linhas(const std::string& tipo) const {
        if (const int i = TipoNumerico(tipo); i >= 0) return FContagem[static_cast<size_t>(i)];
        const auto it = FOutrosTipos.find(Tipo(tipo));
        return it == FOutrosTipos.end() ? 0 : it->second;
    }
    int Total() const { return FTotal; }

private:
    std::string FNome;
    std::string FTemporario;
    // The record type: the first two characters, packed.
    static unsigned Tipo(std::string_view linha) {
        return linha.size() < 2 ? 0u
                                : static_cast<unsigned char>(linha[0]) << 8 | static_cast<unsigned char>(linha[1]);
    }
    // The number of a type of two digits ("54"), else -1.
    static int TipoNumerico(std::string_view linha) {
        if (linha.size() < 2) return -1;
        const unsigned a = static_cast<unsigned char>(linha[0]) - '0', b = static_cast<unsigned char>(linha[1]) - '0';
        return a < 10 && b < 10 ? static_cast<int>(a * 10 + b) : -1;
    }
    static constexpr size_t kBloco = size_t{1} << 20;

    // The line in the block from `inicio` on, when its only accents are letters and signs of the
    // Latin-1 range (two bytes each in UTF-8, the code point's own byte in CP1252) and its first two
    // bytes are ASCII, converted where it lies, control characters made blanks, its end put after
    // it. False, with nothing changed, for any other line and one of a wrong length: those go the
    // way of GravaConvertida.
    bool ConverteNoLugar(size_t inicio, bool semTeste) {
        char* const p = FBytes.data() + inicio;
        const size_t n = FBytes.size() - inicio;
        if (n < 2 || static_cast<unsigned char>(p[0]) >= 0x80 || static_cast<unsigned char>(p[1]) >= 0x80) return false;
        // Runs of eight bytes of plain printable ASCII are passed over, or moved as one word.
        size_t tamanho = n;
        for (size_t i = 0; i < n;) {
            uint64_t x;
            if (i + 8 <= n && (std::memcpy(&x, p + i, 8), OitoImprimiveis(x))) {
                i += 8;
                continue;
            }
            const auto c = static_cast<unsigned char>(p[i]);
            if (c < 0x80) {
                ++i;
                continue;
            }
            const auto d = i + 1 < n ? static_cast<unsigned char>(p[i + 1]) : 0u;
            // U+00A0 to U+00BF, then U+00C0 to U+00FF.
            if (!((c == 0xC2 && d >= 0xA0 && d <= 0xBF) || (c == 0xC3 && d >= 0x80 && d <= 0xBF))) return false;
            i += 2;
            --tamanho;
        }
        if (!semTeste && tamanho != static_cast<size_t>(TamanhoRegistro)) return false;
        // Written from the start on, never past where the bytes are read.
        size_t j = 0;
        for (size_t i = 0; i < n;) {
            uint64_t x;
            if (i + 8 <= n && (std::memcpy(&x, p + i, 8), OitoImprimiveis(x))) {
                std::memcpy(p + j, &x, 8);
                i += 8;
                j += 8;
                continue;
            }
            auto c = static_cast<unsigned char>(p[i++]);
            if (c >= 0x80) c = static_cast<unsigned char>((c & 0x03) << 6 | (static_cast<unsigned char>(p[i++]) & 0x3F));
            else if (Controle(static_cast<char>(c))) c = ' ';
            p[j++] = static_cast<char>(c);
        }
        FBytes.Encurta(inicio + j);
        Termina(std::string_view(FBytes.data() + inicio, j));
        return true;
    }

    // The line at the end of the block, which is `texto`, is closed and counted.
    [[gnu::always_inline]] void Termina(std::string_view texto) {
        char* fim = FBytes.Livre(2);
        fim[0] = '\r';
        fim[1] = '\n';
        FBytes.Avanca(2);
        Conta(texto);
    }

    // A line with accents or control characters.
    void GravaConvertida(std::string_view texto, bool semTeste) {
        // A line break or other control character inside a field would split
        // the record.
        std::string linha(texto);
        for (char& t : linha)
            if (Controle(t)) t = ' ';
        std::string bytes;
        rtl::AppendFromUtf8(bytes, linha, rtl::TCodePage::CP1252);
        if (!semTeste && bytes.size() != static_cast<size_t>(TamanhoRegistro))
            throw rtl::Exception("Registro inválido!\rDeve conter 126 posições. \rRegistro: " + linha +
                                 "\rpossui " + rtl::IntToStr(static_cast<int64_t>(bytes.size())) + " posições.");
        bytes += "\r\n";
        FBytes += bytes;
        Conta(linha);
    }

    [[gnu::always_inline]] void Conta(std::string_view linha) {
        // Lines gather in one buffer that goes out a block at a time: the file is renamed into
        // place only once it is whole, so a line lost in a crash leaves no half file behind.
        if (FBytes.size() >= FLimite) [[unlikely]] Descarrega();
        if (const int i = TipoNumerico(linha); i >= 0) ++FContagem[static_cast<size_t>(i)];
        else ContaOutroTipo(linha);
        ++FTotal;
    }
    [[gnu::noinline]] void ContaOutroTipo(std::string_view linha) { ++FOutrosTipos[Tipo(linha)]; }

    [[gnu::noinline]] void Descarrega() {
        if (!rtl::WriteAll(FArquivo, FBytes.Texto()))
            throw rtl::EInOutError("Erro de gravação no arquivo \"" + FNome + "\".");
        FBytes.clear();
    }

    int FArquivo = -1;
    sped::TArquivoAntigo FAntigo;  // the file of the name, replaced when this one is whole
    size_t FLimite = kBloco;  // the block goes to the file from this size on
    TLinha FBytes{kBloco + 4096};
    // Lines by type: the types of two digits by their number, any other by the packed type.
    std::array<int, 100> FContagem{};
    std::map<unsigned, int> FOutrosTipos;
    int FTotal = 0;
};

}  // namespace

// Lines written ahead of GeraArquivo, by list: each in a temporary file, with a piece that keeps
// their counts for the 90 lines.
struct TBrioSintegra::TAdiantadas {
    struct TArquivo {
        std::FILE* f = nullptr;
        size_t bytes = 0;
        std::unique_ptr<TArquivoSintegra> contas;  // a piece: the lines are made in it, then go to `f`
        TArquivo() = default;
        TArquivo(const TArquivo&) = delete;
        TArquivo& operator=(const TArquivo&) = delete;
        ~TArquivo() {
            if (f) std::fclose(f);
        }
        TArquivoSintegra& Peca(size_t registros) {
            if (!f) {
                f = std::tmpfile();
                if (!f) throw rtl::EInOutError("Não foi possível criar um arquivo temporário para o Sintegra.");
                contas = std::make_unique<TArquivoSintegra>(registros * (TamanhoRegistro + 2) * 5 / 4);
            }
            return *contas;
        }
        // The piece's lines go to the file.
        void Adianta() {
            bytes += contas->Tamanho();
            contas->Adianta(f);
        }
        // Ready to be read back.
        void Fecha() {
            if (f && std::fflush(f) != 0)
                throw rtl::EInOutError("Erro de gravação no arquivo temporário do Sintegra.");
        }
    };
    // The lines of one day's printer that came one after another.
    struct TCorrida {
        rtl::TDateTime Emissao = 0;
        TTextoSintegra NumSerie;
        size_t de = 0, bytes = 0;
    };
    TArquivo r50, r54, r60D, r60I;
    // The fields of each 54 written ahead that find its 56 records.
    TArquivo chaves54;
    std::vector<TCorrida> corridas60D, corridas60I;
    // A record that could not be written ahead: GeraArquivo reports it, as it would have.
    std::exception_ptr erro;
};

namespace {

// ---- the registers ----------------------------------------------------------

class TGeradorSintegra {
public:
    TGeradorSintegra(TBrioSintegra& s, TArquivoSintegra& arq, TBrioSintegra::TAdiantadas* adiantadas = nullptr)
        : S(s), A(arq), FAd(adiantadas) {}

    // The lines of the first `n` records of a list, for writing them ahead.
    void Linhas50(size_t n) {
        for (size_t i = 0; i < n; ++i) Gera50(*S.Registros50()[static_cast<int>(i)]);
    }
    void Linhas54(size_t n) { Gera54e56(TVeiculos{}, 0, n); }
    void Linha60D(const TRegistro60D& r) { Gera60D(r); }
    void Linha60I(const TRegistro60I& r) { Gera60I(r); }

    // The fields of a 54 that find its 56 records, as written ahead.
    static void GuardaChave54(std::string& destino, const TRegistro54& r) {
        for (const std::string_view c : {r.CFOP.Vista(), r.Modelo.Vista(), r.Serie.Vista(), r.Numero.Vista()}) {
            const auto n = static_cast<uint32_t>(c.size());
            destino.append(reinterpret_cast<const char*>(&n), sizeof n).append(c);
        }
        const auto item = static_cast<int32_t>(r.NumeroItem);
        destino.append(reinterpret_cast<const char*>(&item), sizeof item);
    }

    void Executa() {
        Gera10();
        Gera11();
        if (FAd) Adiantadas(FAd->r50);
        EmPedacos(S.Registros50().Count(), [&](TGeradorSintegra& g, size_t de, size_t ate) {
            for (size_t i = de; i < ate; ++i) g.Gera50(*S.Registros50()[static_cast<int>(i)]);
        });
        S.Registros51().Ordenar([](const TRegistro51& a, const TRegistro51& b) {
            return a.DataDocumento < b.DataDocumento;
        });
        for (const auto& r : S.Registros51()) Gera51(r);
        for (const auto& r : S.Registros53()) Gera53(r);
        Gera54e56();
        for (const auto& r : S.Registros55()) Gera55(r);
        Gera60();
        for (const auto& r : S.Registros60R()) Gera60R(r);
        for (const auto& r : S.Registros61()) Gera61(r);
        for (const auto& r : S.Registros61R()) Gera61R(r);
        S.Registros70().Ordenar([](const TRegistro70& a, const TRegistro70& b) {
            return a.DataDocumento < b.DataDocumento;
        });
        for (const auto& r : S.Registros70()) Gera70(r);
        S.Registros71().Ordenar([](const TRegistro71& a, const TRegistro71& b) {
            return a.DataDocumento < b.DataDocumento;
        });
        for (const auto& r : S.Registros71()) Gera71(r);
        for (const auto& r : S.Registros74()) Gera74(r);
        S.Registros75().Ordenar([](const TRegistro75& a, const TRegistro75& b) { return a.Codigo < b.Codigo; });
        for (const auto& r : S.Registros75()) Gera75(r);
        for (const auto& r : S.Registros76()) Gera76(r);
        for (const auto& r : S.Registros77()) Gera77(r);
        for (const auto& r : S.Registros85()) Gera85(r);
        S.Registros86().Ordenar([](const TRegistro86& a, const TRegistro86& b) {
            return a.DataRegistro < b.DataRegistro;
        });
        for (const auto& r : S.Registros86()) Gera86(r);
        if (S.Informa88EAN)
            for (const auto& r : S.Registros88Ean()) Gera88EAN(r);
        if (!rtl::Trim(S.Registro88EC().NomeContabilista).empty()) Gera88EC(S.Registro88EC());
        if (!rtl::Trim(S.Registro88SF().NomeEmpresa).empty()) Gera88SF(S.Registro88SF());
        if (S.Informa88SME) Gera88SM("88SME", "Sem Movimento de Entradas");
        if (S.Informa88SMS) Gera88SM("88SMS", "Sem Movimento de Saídas");
        if (S.Informa88C) {
            for (const auto& r : S.Registros88C()) Gera88C(r);
            for (const auto& r : S.Registros88D()) Gera88D(r);
            for (const auto& r : S.Registros88E()) Gera88E(r);
            for (const auto& r : S.Registros88T()) Gera88T(r);
        }
        if (S.InformaSapiMG) {
            for (const auto& r : S.Registros88SP02()) Gera88SP02(r);
            for (const auto& r : S.Registros88SP03()) Gera88SP03(r);
        }
        for (const auto& r : S.Registros88STES()) Gera88STES(r);
        for (const auto& r : S.Registros88STITNF()) Gera88STITNF(r);
        Gera90();
    }

private:
    TBrioSintegra& S;
    TArquivoSintegra& A;
    TBrioSintegra::TAdiantadas* FAd;
    // Where the line being built starts in the file's block.
    size_t FInicio = 0;

    // All the lines of a list written ahead, in their place, with their counts.
    void Adiantadas(TBrioSintegra::TAdiantadas::TArquivo& a) {
        if (!a.f) return;
        a.Fecha();
        A.Copia(a.f, 0, a.bytes);
        A.Junta(*a.contas);
    }
    // The lines of the runs `corridas` (of a list written ahead to `a`) in their order.
    void Corridas(TBrioSintegra::TAdiantadas::TArquivo& a, const std::vector<TBrioSintegra::TAdiantadas::TCorrida>& todas,
                  const std::vector<size_t>& corridas) {
        for (size_t i : corridas) A.Copia(a.f, todas[i].de, todas[i].bytes);
    }

    // The lines of `registros` records, made by `gera(gerador, de, ate)` for the records from `de`
    // to before `ate`: a long list in pieces on the worker threads, each piece into a block of its
    // own, the blocks joined to the file in their order; a short one here.
    template <class F>
    void EmPedacos(size_t registros, F gera) {
        const size_t porPedaco = sped::RegistrosPorPedaco();
        if (registros <= porPedaco || sped::Trabalhadores() < 2) {
            gera(*this, 0, registros);
            return;
        }
        const size_t pedacos = (registros + porPedaco - 1) / porPedaco;
        std::vector<std::unique_ptr<TArquivoSintegra>> feitos(pedacos);
        sped::EmOrdem(
            pedacos,
            [&](size_t i) {
                auto pedaco = std::make_unique<TArquivoSintegra>(porPedaco * (TamanhoRegistro + 2) * 5 / 4);
                TGeradorSintegra gerador(S, *pedaco);
                gera(gerador, i * porPedaco, std::min(registros, (i + 1) * porPedaco));
                feitos[i] = std::move(pedaco);
            },
            [&](size_t i) {
                A.Junta(*feitos[i]);
                feitos[i].reset();
            });
    }

    // The busiest records' lines are built in place in the file's block.
    [[gnu::always_inline]] TLinha& NovaLinha(const char* tipo) {
        TLinha& l = A.Bloco();
        FInicio = l.size();
        l += tipo;
        return l;
    }
    void FechaLinha() { A.FechaLinha(FInicio); }

    void Linha(const std::string& l) { A.Grava(l, false); }
    void LinhaSemTeste(const std::string& l) { A.Grava(l, true); }

    void Gera10() {
        const TRegistro10& r = S.Registro10();
        Linha("10" + N(r.CNPJ, 14) + Xpt(r.Inscricao, 14) + X(r.RazaoSocial, 35) + X(r.Cidade, 30) +
              X(r.Estado, 2) + Nc(r.Telefone, 10) + D(r.DataInicial) + D(r.DataFinal) + X(r.CodigoConvenio, 1) +
              X(r.NaturezaInformacoes, 1) + X(r.FinalidadeArquivo, 1));
    }

    void Gera11() {
        const TRegistro11& r = S.Registro11();
        Linha("11" + X(r.Endereco, 34) + N(r.Numero, 5) + X(r.Complemento, 22) + X(r.Bairro, 15) + N(r.Cep, 8) +
              X(r.Responsavel, 28) + N(r.Telefone, 12));
    }

    void Gera50(const TRegistro50& r) {
        // Nearly one note in ten lines: its fields go straight into the line.
        TLinha& l = NovaLinha("50");
        AnexaN(l, r.CPFCNPJ, 14);
        AnexaXp(l, r.Inscricao, 14);
        AnexaD(l, r.DataDocumento);
        AnexaX(l, r.UF, 2);
        AnexaZeros(l, r.Modelo, 2);
        AnexaX(l, r.Serie, 3);
        AnexaZr(l, r.Numero, 6);
        AnexaXp(l, r.Cfop, 4);
        AnexaX(l, r.EmissorDocumento, 1);
        for (double v : {r.ValorContabil, r.BasedeCalculo, r.Icms, r.Isentas, r.Outras}) AnexaV(l, v, 2, 13);
        AnexaV(l, r.Aliquota, 2, 4);
        AnexaX(l, r.Situacao, 1);
        FechaLinha();
    }

    void Gera51(const TRegistro51& r) {
        Linha("51" + N(r.CPFCNPJ, 14) + Xp(r.Inscricao, 14) + D(r.DataDocumento) + X(r.Estado, 2) + X(r.Serie, 3) +
              Zr(r.Numero, 6) + Xp(r.CFOP, 4) + V2(r.ValorContabil, 13) + V2(r.ValorIpi, 13) +
              V2(r.ValorIsentas, 13) + V2(r.ValorOutras, 13) + Espacos(20) + X(r.Situacao, 1));
    }

    void Gera53(const TRegistro53& r) {
        Linha("53" + N(r.CPFCNPJ, 14) + Xp(r.Inscricao, 14) + D(r.DataDocumento) + X(r.Estado, 2) +
              Z(r.Modelo, 2) + Xt(r.Serie, 3) + Zr(r.Numero, 6) + Xp(r.CFOP, 4) + X(r.Emitente, 1) +
              V2(r.BaseST, 13) + V2(r.IcmsRetido, 13) + V2(r.Despesas, 13) + X(r.Situacao, 1) +
              X(r.CodigoAntecipacao, 1) + Espacos(29));
    }

    // The amounts that end a 54 line, apart from the rest of it for the compiler to make the most
    // of both.
    [[gnu::noinline]] static void AnexaValores54(TLinha& l, const TRegistro54& r) {
        // Room for the seven at once, one after the other, all of it zeros first: an amount writes
        // its digits only before where it ends, so the zeros past the end of one are there for the
        // next. Should the decimal text have to decide any, they are all written again one by one.
        char* const inicio = l.Livre(7 * 24);
        std::memset(inicio, '0', 7 * 24);
        char* p = PoeV(inicio, r.Quantidade, 3, 11, true);
        if (p) p = PoeV(p, r.Valor, 2, 12, true);
        if (p) p = PoeV(p, r.ValorDescontoDespesa, 2, 12, true);
        if (p) p = PoeV(p, r.BasedeCalculo, 2, 12, true);
        if (p) p = PoeV(p, r.BaseST, 2, 12, true);
        if (p) p = PoeV(p, r.ValorIpi, 2, 12, true);
        if (p) p = PoeV(p, r.Aliquota, 2, 4, true);
        if (p) l.Avanca(static_cast<size_t>(p - inicio));
        else AnexaValores54UmAUm(l, r);
    }
    [[gnu::noinline]] static void AnexaValores54UmAUm(TLinha& l, const TRegistro54& r) {
        AnexaV(l, r.Quantidade, 3, 11);
        for (double v : {r.Valor, r.ValorDescontoDespesa, r.BasedeCalculo, r.BaseST, r.ValorIpi}) AnexaV(l, v, 2, 12);
        AnexaV(l, r.Aliquota, 2, 4);
    }

    // The key of an item's 56 lines.
    static std::string ChaveVeiculo(std::string_view cfop, std::string_view modelo, std::string_view serie,
                                    std::string_view numero, int item) {
        std::string k = std::to_string(item);
        for (const std::string_view c : {cfop, modelo, serie, numero}) (k += '|' + std::to_string(c.size()) + ':') += c;
        return k;
    }
    using TVeiculos = std::unordered_map<std::string, std::vector<const TRegistro56*>>;

    // Each 54 line is followed by the 56 lines of the same item.
    void Gera54e56() {
        // The 56 lines of each item, in their list order, found by the item's key.
        TVeiculos veiculos;
        for (const auto& v : S.Registros56())
            veiculos[ChaveVeiculo(v.Cfop, v.Modelo, v.Serie, v.Numero, v.NumeroItem)].push_back(&v);
        if (FAd && FAd->r54.f) {
            if (veiculos.empty()) Adiantadas(FAd->r54);
            else Adiantadas54(veiculos);
        }
        try {
            EmPedacos(S.Registros54().Count(), [&](TGeradorSintegra& g, size_t de, size_t ate) {
                g.Gera54e56(veiculos, de, ate);
            });
        } catch (...) {
            S.Registros54().Clear();
            throw;
        }
        S.Registros54().Clear();
    }

    // The 54 lines written ahead, one by one, each followed by the 56 lines of its item.
    void Adiantadas54(const TVeiculos& veiculos) {
        TBrioSintegra::TAdiantadas::TArquivo& a = FAd->r54;
        TBrioSintegra::TAdiantadas::TArquivo& c = FAd->chaves54;
        a.Fecha();
        c.Fecha();
        constexpr size_t kLinha = TamanhoRegistro + 2;
        char linha[kLinha];
        size_t chave = 0;
        const auto le = [&](void* destino, size_t n, std::FILE* f, size_t de) {
            if (::pread(fileno(f), destino, n, static_cast<off_t>(de)) != static_cast<ssize_t>(n))
                throw rtl::EInOutError("Erro de leitura do arquivo temporário do Sintegra.");
        };
        for (size_t de = 0; de < a.bytes; de += kLinha) {
            le(linha, kLinha, a.f, de);
            std::string campos[4];
            for (std::string& campo : campos) {
                uint32_t n = 0;
                le(&n, sizeof n, c.f, chave);
                campo.resize(n);
                if (n > 0) le(campo.data(), n, c.f, chave + sizeof n);
                chave += sizeof n + n;
            }
            int32_t item = 0;
            le(&item, sizeof item, c.f, chave);
            chave += sizeof item;
            A.AnexaPronta(linha, kLinha);
            const auto it = veiculos.find(ChaveVeiculo(campos[0], campos[1], campos[2], campos[3], item));
            if (it != veiculos.end())
                for (const TRegistro56* v : it->second) Gera56(*v);
        }
        A.Junta(*a.contas);
    }

    // The 54 lines of the records from `de` to before `ate`, each followed by its 56 lines; each
    // record goes once its lines are made.
    void Gera54e56(const TVeiculos& veiculos, size_t de, size_t ate) {
        // The items of a note follow each other and repeat its fields: the start of the line that
        // they make is kept, with the fields it came from.
        TTextoSintegra cnpj, modelo, serie, numero, cfop;
        TLinha inicio(64);
        std::memset(inicio.Livre(64), ' ', 64);  // all of it read as it is copied
        bool temInicio = false, inicioSimples = false;
        // Each item goes once its lines are written.
        // The 56 lines that follow an item's.
        auto veiculosDoItem = [&](const TRegistro54& r) {
            if (veiculos.empty()) return;
            const auto it = veiculos.find(ChaveVeiculo(r.CFOP, r.Modelo, r.Serie, r.Numero, r.NumeroItem));
            if (it != veiculos.end())
                for (const TRegistro56* v : it->second) Gera56(*v);
        };
        S.Registros54().ConsomeFaixa(de, ate, [&](const TRegistro54& r) {
            // The most numerous record: its fields go straight into the line.
            const bool mesmaNota = temInicio && r.Numero == numero && r.CPFCNPJ == cnpj && r.Serie == serie &&
                                   r.Modelo == modelo && r.CFOP == cfop;
            const size_t nCst = r.CST.size(), nCodigo = r.Codigo.size();
            if (mesmaNota && inicio.size() <= 32 && nCst <= 3 && nCodigo <= 14 &&
                static_cast<unsigned>(r.NumeroItem) <= 990u) {
                const TPedacos cst = Pedacos(r.CST.data(), nCst), codigo = Pedacos(r.Codigo.data(), nCodigo);
                if (cst.Ascii() && codigo.Ascii()) {
                    // The usual item of a note after its first: the type, the note's kept start (in
                    // one piece of 32 bytes, the kept start having room for 64), the CST, the
                    // item's number and its code, in room made once.
                    TLinha& l = A.Bloco();
                    FInicio = l.size();
                    const size_t n = inicio.size();
                    char* const p = l.Livre(2 + 32 + 32);
                    std::memcpy(p, "54", 2);
                    std::memcpy(p + 2, inicio.data(), 32);
                    char* const q = p + 2 + n;
                    std::memset(q, ' ', 32);
                    PoePedacos(q, cst, nCst);
                    const auto item = static_cast<uint32_t>(r.NumeroItem);
                    q[3] = static_cast<char>('0' + item / 100);
                    Par(q + 4, item % 100);
                    PoePedacos(q + 6, codigo, nCodigo);
                    // The CST and the code, blanks about them, looked at where they lie.
                    const bool simples = inicioSimples && TrintaEDoisImprimiveis(q);
                    l.Avanca(2 + n + 3 + 3 + 14);
                    AnexaValores54(l, r);
                    // The amounts are digits alone.
                    if (simples) A.FechaLinhaSimples(FInicio);
                    else FechaLinha();
                    veiculosDoItem(r);
                    return;
                }
            }
            TLinha& l = NovaLinha("54");
            if (mesmaNota) {
                l += inicio.Texto();
            } else {
                AnexaN(l, r.CPFCNPJ, 14);
                AnexaZeros(l, r.Modelo, 2);
                AnexaX(l, r.Serie, 3);
                AnexaZr(l, r.Numero, 6);
                AnexaXp(l, r.CFOP, 4);
                inicio.clear();
                inicio.append(l.data() + FInicio + 2, l.size() - FInicio - 2);
                inicioSimples = Simples<false>(nullptr, inicio.Texto());
                cnpj = r.CPFCNPJ, modelo = r.Modelo, serie = r.Serie, numero = r.Numero, cfop = r.CFOP;
                temInicio = true;
            }
            AnexaX(l, r.CST, 3);
            AnexaI(l, r.NumeroItem, 3);
            if (r.NumeroItem > 990)
                l.append(14, ' ');
            else
                AnexaX(l, r.Codigo, 14);
            AnexaValores54(l, r);
            FechaLinha();
            veiculosDoItem(r);
        });
    }

    void Gera55(const TRegistro55& r) {
        Linha("55" + N(r.CNPJ, 14) + Xp(r.Inscricao, 14) + D(r.DataPagamento) + X(r.UF, 2) +
              X(r.UFFavorecida, 2) + Iz(r.Banco, 3) + Iz(r.Agencia, 4) + X(r.Numero, 20) + V2(r.Valor, 13) +
              D(r.Vencimento) + M(r.MesAno, 6) + X(r.NumeroConvenio, 30));
    }

    void Gera56(const TRegistro56& r) {
        Linha("56" + N(r.Cnpj, 14) + Z(r.Modelo, 2) + X(r.Serie, 3) + Z(r.Numero, 6) + Xp(r.Cfop, 4) +
              X(r.Cst, 3) + I(r.NumeroItem, 3) + X(r.Codigo, 14) + X(r.TipoOperacao, 1) +
              N(r.CnpjConcessionaria, 14) + V2(r.Ipi, 4) + N(r.Chassi, 17) + Espacos(39));
    }

    template <class L, class R>
    void Anexa(L& origem, L TRegistro60M::*destino, const char* tipo) {
        for (int i = 0; i < origem.Count(); ++i) {
            const R* r = origem[i];
            TRegistro60M* mestre = nullptr;
            for (auto& m : S.Registros60M())
                if (m.Emissao == r->Emissao && m.NumSerie == r->NumSerie) {
                    mestre = &m;
                    break;
                }
            if (!mestre)
                throw rtl::Exception(std::string("Registro ") + tipo + " sem registro 60M correspondente!\r" +
                                     rtl::DateToStr(r->Emissao) + " - " + r->NumSerie);
            (mestre->*destino).Add(origem.Entregar(i));
        }
    }

    // The runs of lines written ahead by the 60M each goes under (the first of its day and
    // printer, as for the records in memory).
    using TPorMestre = std::unordered_map<const TRegistro60M*, std::vector<size_t>>;
    TPorMestre Mestres(const std::vector<TBrioSintegra::TAdiantadas::TCorrida>& corridas, const char* tipo) {
        TPorMestre r;
        for (size_t i = 0; i < corridas.size(); ++i) {
            const TBrioSintegra::TAdiantadas::TCorrida& c = corridas[i];
            const TRegistro60M* mestre = nullptr;
            for (const auto& m : S.Registros60M())
                if (m.Emissao == c.Emissao && m.NumSerie == c.NumSerie) {
                    mestre = &m;
                    break;
                }
            if (!mestre)
                throw rtl::Exception(std::string("Registro ") + tipo + " sem registro 60M correspondente!\r" +
                                     rtl::DateToStr(c.Emissao) + " - " + c.NumSerie);
            r[mestre].push_back(i);
        }
        return r;
    }

    void Gera60() {
        const bool adiantadas = FAd && (FAd->r60D.f || FAd->r60I.f);
        TPorMestre adiantadas60D, adiantadas60I;
        if (S.VersaoValidador == vv524) {
            Anexa<TRegistros60A, TRegistro60A>(S.Registros60A(), &TRegistro60M::Regs60A, "60A");
            if (adiantadas) adiantadas60D = Mestres(FAd->corridas60D, "60D");
            Anexa<TRegistros60D, TRegistro60D>(S.Registros60D(), &TRegistro60M::Regs60D, "60D");
            if (adiantadas) adiantadas60I = Mestres(FAd->corridas60I, "60I");
            Anexa<TRegistros60I, TRegistro60I>(S.Registros60I(), &TRegistro60M::Regs60I, "60I");
        }
        if (adiantadas) {
            FAd->r60D.Fecha();
            FAd->r60I.Fecha();
        }
        S.Registros60M().Ordenar([](const TRegistro60M& a, const TRegistro60M& b) {
            return a.Emissao < b.Emissao || (a.Emissao == b.Emissao && a.CRZ < b.CRZ);
        });
        if (S.VersaoValidador == vv524) {
            for (const auto& m : S.Registros60M()) {
                Gera60M(m);
                for (const auto& r : m.Regs60A) Gera60A(r);
                if (const auto it = adiantadas60D.find(&m); it != adiantadas60D.end())
                    Corridas(FAd->r60D, FAd->corridas60D, it->second);
                for (const auto& r : m.Regs60D) Gera60D(r);
                if (const auto it = adiantadas60I.find(&m); it != adiantadas60I.end())
                    Corridas(FAd->r60I, FAd->corridas60I, it->second);
                for (const auto& r : m.Regs60I) Gera60I(r);
            }
            if (FAd && FAd->r60D.f) A.Junta(*FAd->r60D.contas);
            if (FAd && FAd->r60I.f) A.Junta(*FAd->r60I.contas);
        } else {
            for (const auto& m : S.Registros60M()) Gera60M(m);
            for (const auto& r : S.Registros60A()) Gera60A(r);
            if (FAd) Adiantadas(FAd->r60D);
            for (const auto& r : S.Registros60D()) Gera60D(r);
            if (FAd) Adiantadas(FAd->r60I);
            for (const auto& r : S.Registros60I()) Gera60I(r);
        }
    }

    void Gera60M(const TRegistro60M& r) {
        Linha("60M" + D(r.Emissao) + Xt(r.NumSerie, 20) + Iz(r.NumOrdem, 3) + G(r.ModeloDoc) +
              Iz(r.CooInicial, 6) + Iz(r.CooFinal, 6) + Iz(r.CRZ, 6) + Iz(r.CRO, 3) + V2(r.VendaBruta, 16) +
              V2(r.ValorGT, 16) + Espacos(37));
    }

    void Gera60A(const TRegistro60A& r) {
        Linha("60A" + D(r.Emissao) + Xt(r.NumSerie, 20) + Xp(r.StAliquota, 4) + V2(r.Valor, 12) + Espacos(79));
    }

    void Gera60D(const TRegistro60D& r) {
        // One line per product and day of each printer: its fields go straight into the line.
        TLinha& l = NovaLinha("60D");
        AnexaD(l, r.Emissao);
        AnexaXt(l, r.NumSerie, 20);
        AnexaX(l, r.Codigo, 14);
        AnexaV(l, r.Quantidade, 3, 13);
        AnexaV(l, r.Valor, 2, 16);
        AnexaV(l, r.BaseDeCalculo, 2, 16);
        AnexaXp(l, r.StAliquota, 4);
        AnexaV(l, r.ValorIcms, 2, 13);
        l.append(19, ' ');
        FechaLinha();
    }

    void Gera60I(const TRegistro60I& r) {
        // One line per coupon item, the most numerous record of a station's file: its fields go
        // straight into the line.
        TLinha& l = NovaLinha("60I");
        AnexaD(l, r.Emissao);
        AnexaXt(l, r.NumSerie, 20);
        AnexaXt(l, r.ModeloDoc, 2);
        AnexaZeros(l, r.Cupom, 6);
        AnexaIz(l, r.Item, 3);
        AnexaX(l, r.Codigo, 14);
        AnexaV(l, r.Quantidade, 3, 13);
        AnexaV(l, r.Valor, 2, 13);
        AnexaV(l, r.BaseDeCalculo, 2, 12);
        AnexaXp(l, r.StAliquota, 4);
        AnexaV(l, r.ValorIcms, 2, 12);
        l.append(16, ' ');
        FechaLinha();
    }

    void Gera60R(const TRegistro60R& r) {
        Linha("60R" + M(r.MesAno, 6) + X(r.Codigo, 14) + V3(r.Qtd, 13) + V2(r.Valor, 16) +
              V2(r.BaseDeCalculo, 16) + Xp(r.Aliquota, 4) + Espacos(54));
    }

    void Gera61(const TRegistro61& r) {
        Linha("61" + Espacos(28) + D(r.Emissao) + Z(r.Modelo, 2) + X(r.Serie, 3) + X(r.SubSerie, 2) +
              Il(r.NumOrdemInicial, 6) + Il(r.NumOrdemFinal, 6) + V2(r.Valor, 13) + V2(r.BaseDeCalculo, 13) +
              V2(r.ValorIcms, 12) + V2(r.Isentas, 13) + V2(r.Outras, 13) + V2(r.Aliquota, 4) + Espacos(1));
    }

    void Gera61R(const TRegistro61R& r) {
        Linha("61R" + M(r.MesAno, 6) + X(r.Codigo, 14) + V3(r.Qtd, 13) + V2(r.Valor, 16) +
              V2(r.BaseDeCalculo, 16) + V2(r.Aliquota, 4) + Espacos(54));
    }

    void Gera70(const TRegistro70& r) {
        Linha("70" + N(r.CPFCNPJ, 14) + Xp(r.Inscricao, 14) + D(r.DataDocumento) + X(r.UF, 2) + Z(r.Modelo, 2) +
              X(r.Serie, 1) + X(r.SubSerie, 2) + Zr(r.Numero, 6) + Xp(r.Cfop, 4) + V2(r.ValorContabil, 13) +
              V2(r.BasedeCalculo, 14) + V2(r.Icms, 14) + V2(r.Isentas, 14) + V2(r.Outras, 14) +
              Z(r.CifFobOutros, 1) + X(r.Situacao, 1));
    }

    void Gera71(const TRegistro71& r) {
        Linha("71" + N(r.CPFCNPJ, 14) + Xp(r.Inscricao, 14) + D(r.DataDocumento) + X(r.UF, 2) + Z(r.Modelo, 2) +
              X(r.Serie, 1) + X(r.SubSerie, 2) + Zr(r.Numero, 6) + X(r.UFNF, 2) + N(r.CPFCNPJNF, 14) +
              Xp(r.InscricaoNF, 14) + D(r.DataNF) + Z(r.ModeloNF, 2) + X(r.SerieNF, 3) + Z(r.NumeroNF, 6) +
              V2(r.ValorNF, 14) + Espacos(12));
    }

    void Gera74(const TRegistro74& r) {
        Linha("74" + D(r.Data) + X(r.Codigo, 14) + V3(r.Quantidade, 13) + V2(r.ValorProduto, 13) +
              G(r.CodigoPosse) + Z(r.CNPJPossuidor, 14) + X(r.InscricaoPossuidor, 14) + X(r.UFPossuidor, 2) +
              Espacos(45));
    }

    void Gera75(const TRegistro75& r) {
        // One line per product: its fields go straight into the line.
        TLinha& l = NovaLinha("75");
        AnexaD(l, r.DataInicial);
        AnexaD(l, r.DataFinal);
        AnexaX(l, r.Codigo, 14);
        AnexaX(l, r.NCM, 8);
        AnexaX(l, rtl::Trim(r.Descricao), 53);
        AnexaX(l, r.Unidade, 6);
        AnexaV(l, r.AliquotaIpi, 2, 5);
        AnexaV(l, r.AliquotaICMS, 2, 4);
        AnexaV(l, r.Reducao, 2, 5);
        AnexaV(l, r.BaseST, 2, 13);
        FechaLinha();
    }

    void Gera76(const TRegistro76& r) {
        Linha("76" + N(r.CPFCNPJ, 14) + Xp(r.Inscricao, 14) + I(r.Modelo, 2) + X(r.Serie, 2) + X(r.SubSerie, 2) +
              I(r.Numero, 10) + Xp(r.Cfop, 4) + E(r.TipoReceita) + D(r.DataDocumento) + X(r.Uf, 2) +
              V2(r.ValorTotal, 13) + V2(r.BasedeCalculo, 13) + V2(r.Icms, 12) + V2(r.Isentas, 12) +
              V2(r.Outras, 12) + I(r.Aliquota, 2) + X(r.Situacao, 1));
    }

    void Gera77(const TRegistro77& r) {
        Linha("77" + N(r.CPFCNPJ, 14) + I(r.Modelo, 2) + X(r.Serie, 2) + X(r.SubSerie, 2) + I(r.Numero, 10) +
              Xp(r.Cfop, 4) + E(r.TipoReceita) + I(r.NumeroItem, 3) + X(r.Codigo, 11) + V3(r.Quantidade, 13) +
              V2(r.ValorServico, 12) + V2(r.ValorDesconto, 12) + V2(r.BaseDeCalculo, 12) + I(r.Aliquota, 2) +
              N(r.CNPJMF, 14) + I(r.NumeroTerminal, 10));
    }

    void Gera85(const TRegistro85& r) {
        Linha("85" + N(r.Declaracao, 11) + D(r.DataDeclaracao) + X(r.NaturezaExportacao, 1) +
              X(r.RegistroExportacao, 12) + D(r.DataRegistro) + X(r.Conhecimento, 16) + D(r.DataConhecimento) +
              N(r.TipoConhecimento, 2) + N(r.Pais, 4) + "00000000" + D(r.DataAverbacao) +
              Z(r.NumeroNotaFiscal, 6) + D(r.DataNotaFiscal) + Z(r.Modelo, 2) + X(r.Serie, 3) + Espacos(19));
    }

    void Gera86(const TRegistro86& r) {
        Linha("86" + X(r.RegistroExportacao, 12) + D(r.DataRegistro) + N(r.CPFCNPJ, 14) + Xp(r.Inscricao, 14) +
              X(r.UF, 2) + Z(r.NumeroNotaFiscal, 6) + D(r.DataDocumento) + Z(r.Modelo, 2) + X(r.Serie, 3) +
              X(r.Codigo, 14) + V3(r.Quantidade, 11) + V2(r.ValorUnitario, 12) + V2(r.ValorTotalProduto, 12) +
              X(r.Relacionamento, 1) + Espacos(5));
    }

    void Gera88EAN(const TRegistro88Ean& r) {
        Linha("88EAN" + Ev(r.VersaoEan, r.CodigoBarras) + Iz(r.Codigo, 14) + X(r.Descricao, 53) +
              X(r.Unidade, 6) + X(r.CodigoBarras, 14) + Espacos(32));
    }

    void Gera88EC(const TRegistro88EC& r) {
        Linha("88EC" + X(r.NomeContabilista, 39) + Xpt(r.CPFContabilista, 11) + X(r.CRCContabilista, 10) +
              X(r.TelefoneContabilista, 11) + X(r.EmailContabilista, 50) + Ig(r.AlteraContabilista));
    }

    void Gera88SF(const TRegistro88SF& r) {
        Linha("88SF" + X(r.NomeEmpresa, 35) + Xpt(r.CNPJEmpresa, 14) + Xpt(r.CPFTecnico, 11) +
              X(r.TelefoneEmpresa, 11) + X(r.EmailEmpresa, 50) + Ig(r.AlteraEmpresa));
    }

    void Gera88SM(const char* tipo, const char* texto) {
        Linha(tipo + N(S.Registro10().CNPJ, 14) + X(texto, 34) + Espacos(73));
    }

    void Gera88C(const TRegistro88C& r) {
        Linha("88C" + N(r.CPFCNPJ, 14) + Z(r.Modelo, 2) + X(r.Serie, 3) + Zr(r.Numero, 6) + Xp(r.CFOP, 4) +
              I(r.NumeroItem, 3) + X(r.Codigo, 14) + V3(r.Quantidade, 11) + V2(r.BaseST, 12) +
              V2(r.ValorIcmsSTRepassar, 12) + V2(r.ValorIcmsSTComplementar, 12) +
              V2(r.BasedeCalculoRetencao, 12) + V2(r.ValorParcelaImpostoRetido, 12) + Espacos(6));
    }

    void Gera88D(const TRegistro88D& r) {
        Linha("88D" + N(r.CPFCNPJ, 14) + Xp(r.Inscricao, 14) + X(r.UF, 2) + Z(r.Modelo, 2) + X(r.Serie, 3) +
              Zr(r.Numero, 6) + X(r.EmissorDocumento, 1) + D(r.DataDocumento) + D(r.DataSaidaEntrada) +
              N(r.CNPJLocalSaida, 14) + X(r.UFLocalSaida, 2) + Xp(r.IeLocalSaida, 14) +
              N(r.CNPJLocalEntrega, 14) + X(r.UFLocalEntrega, 2) + Xp(r.IeLocalEntrega, 14) + Espacos(5));
    }

    void Gera88E(const TRegistro88E& r) {
        Linha("88E" + N(r.CPFCNPJ, 14) + Xp(r.Inscricao, 14) + X(r.CodigoInformate, 14) + X(r.CodigoSefaz, 14) +
              Espacos(67));
    }

    void Gera88T(const TRegistro88T& r) {
        Linha("88T" + N(r.CPFCNPJ, 14) + D(r.DataDocumento) + X(r.UF, 2) + Z(r.Modelo, 2) + X(r.Serie, 3) +
              Zr(r.Numero, 6) + X(r.EmissorDocumento, 1) + X(r.CifFob, 1) + N(r.CPFCNPJFrete, 14) +
              X(r.UFFrete, 2) + Xp(r.IeFrete, 14) + I(r.Modal, 1) + X(r.Placa1, 7) + X(r.UFPlaca1, 2) +
              X(r.Placa2, 7) + X(r.UFPlaca2, 2) + X(r.Placa3, 7) + X(r.UFPlaca3, 2) + Espacos(28));
    }

    void Gera88SP02(const TRegistro88SP02& r) {
        LinhaSemTeste("88SP02" + D(r.DataEstoque) + X(r.CodProduto, 14) + X(r.Descricao, 53) +
                      X(r.UnidadeMedida, 6) + V3(r.Quantidade, 13) + V2(r.ValorUnitario, 13) +
                      V2(r.ValorTotal, 13) + X(r.CodigoPosse, 1) + N(r.Cnpj, 14) + Xp(r.Ie, 14) + X(r.Uf, 2));
    }

    void Gera88SP03(const TRegistro88SP03& r) {
        LinhaSemTeste("88SP03" + N(r.Cnpj, 14) + Xp(r.Ie, 14) + D(r.DataRecebimento) + X(r.Uf, 2) +
                      X(r.Modelo, 2) + X(r.Serie, 3) + Z(r.Numero, 6) + X(r.Cfop, 4) + X(r.Emitente, 1) +
                      V2(r.ValorTotal, 13) + V2(r.BaseCalculo, 13) + V2(r.ValorIcms, 13) + V2(r.Isentas, 13) +
                      V2(r.Outras, 13) + V2(r.Aliquota, 4) + X(r.Situacao, 1) + X(r.BeneficioFiscal, 1) +
                      V2(r.AliquotaInterna, 4) + D(r.DataEmissao) + X(r.MicroEmpresa, 1));
    }

    void Gera88STES(const TRegistro88STES& r) {
        LinhaSemTeste("88STES" + N(r.CNPJ, 14) + D(r.DataInventario) + Z(r.CodigoProduto, 14) +
                      V2(r.Quantidade, 13) + V2(r.VlrICMSST, 12) + V2(r.VlrICMSOP, 12));
    }

    void Gera88STITNF(const TRegistro88STITNF& r) {
        LinhaSemTeste("88STITNF" + N(r.CNPJ, 14) + X(r.Modelo, 2) + X(r.Serie, 3) + Z(r.Numero, 6) +
                      X(r.CFOP, 4) + X(r.CST, 3) + Iz(r.NumeroItem, 3) + D(r.DataEntrada) +
                      Z(r.CodigoProduto, 14) + V2(r.Quantidade, 11) + V2(r.VlrProduto, 12) +
                      V2(r.ValorDesconto, 12) + V2(r.BaseICMSOP, 12) + V2(r.BaseICMSST, 12) +
                      V2(r.AliquotaICMSOP, 4) + V2(r.AliquotaICMSST, 4) + V2(r.VlrIPI, 12));
    }

    // Totals of the lines actually written, nine type totals per line, and
    // the grand total on the last 90 line.
    void Gera90() {
        static const char* const tipos[] = {"50", "51", "53", "54", "55", "56", "60", "61", "70",
                                            "71", "74", "75", "76", "77", "85", "86", "88"};
        std::vector<std::string> totais;
        for (const char* t : tipos)
            if (int n = A.Linhas(t); n > 0) totais.push_back(t + Iz(n, 8));
        const std::string inicio = "90" + N(S.Registro10().CNPJ, 14) + Xp(S.Registro10().Inscricao, 14);
        const size_t porLinha = 9;
        const size_t linhas90 = (totais.size() + porLinha - 1) / porLinha + 1;
        const std::string quantidade = rtl::IntToStr(static_cast<int64_t>(linhas90));
        for (size_t i = 0; i < totais.size(); i += porLinha) {
            std::string l = inicio;
            for (size_t j = i; j < totais.size() && j < i + porLinha; ++j) l += totais[j];
            Linha(Brancos(l, TamanhoRegistro - 1) + quantidade);
        }
        Linha(Brancos(inicio + "99" + Iz(A.Total() + 1, 8), TamanhoRegistro - 1) + quantidade);
    }
};

}  // namespace

TBrioSintegra::TBrioSintegra() {
    FAtivo = true;
    SetRegistrosEmMemoria(FEmMemoria);
}

TBrioSintegra::~TBrioSintegra() {
    LimparRegistros();
    FAtivo = false;
}

void TBrioSintegra::SetRegistrosEmMemoria(size_t registros) {
    FEmMemoria = std::max<size_t>(registros, 1);
    FRegistros50.AoEncher(FEmMemoria, [this] { Adianta50(); });
    FRegistros54.AoEncher(FEmMemoria, [this] { Adianta54(); });
    FRegistros60D.AoEncher(FEmMemoria, [this] { Adianta60D(); });
    FRegistros60I.AoEncher(FEmMemoria, [this] { Adianta60I(); });
}

namespace {

// Runs `escreve` over the lines ahead; a failure is kept for GeraArquivo, and the records go.
template <class F>
void Adiantando(std::unique_ptr<TBrioSintegra::TAdiantadas>& a, F escreve) {
    if (!a) a = std::make_unique<TBrioSintegra::TAdiantadas>();
    if (a->erro) return;
    try {
        escreve(*a);
    } catch (...) {
        a->erro = std::current_exception();
    }
}

// The lines of a day's printer records (60D, 60I) ahead, each run of one day and printer noted.
template <class L, class R>
void AdiantaDoDia(TBrioSintegra& s, L& lista, TBrioSintegra::TAdiantadas::TArquivo& a,
                  std::vector<TBrioSintegra::TAdiantadas::TCorrida>& corridas, void (TGeradorSintegra::*linha)(const R&)) {
    TArquivoSintegra& peca = a.Peca(static_cast<size_t>(lista.Count()));
    TGeradorSintegra g(s, peca);
    for (const R& r : lista) {
        const size_t de = a.bytes + peca.Tamanho();
        (g.*linha)(r);
        if (corridas.empty() || corridas.back().Emissao != r.Emissao || corridas.back().NumSerie != r.NumSerie ||
            corridas.back().de + corridas.back().bytes != de)
            corridas.push_back({r.Emissao, r.NumSerie, de, 0});
        corridas.back().bytes += a.bytes + peca.Tamanho() - de;
    }
    a.Adianta();
}

}  // namespace

void TBrioSintegra::Adianta50() {
    Adiantando(FAdiantadas, [&](TAdiantadas& a) {
        const auto n = static_cast<size_t>(FRegistros50.Count());
        TGeradorSintegra(*this, a.r50.Peca(n)).Linhas50(n);
        a.r50.Adianta();
    });
    FRegistros50.Clear();
}

void TBrioSintegra::Adianta54() {
    Adiantando(FAdiantadas, [&](TAdiantadas& a) {
        const auto n = static_cast<size_t>(FRegistros54.Count());
        std::string chaves;
        for (const TRegistro54& r : FRegistros54) TGeradorSintegra::GuardaChave54(chaves, r);
        a.chaves54.Peca(0);
        if (!chaves.empty() && std::fwrite(chaves.data(), 1, chaves.size(), a.chaves54.f) != chaves.size())
            throw rtl::EInOutError("Erro de gravação no arquivo temporário do Sintegra.");
        a.chaves54.bytes += chaves.size();
        TGeradorSintegra(*this, a.r54.Peca(n)).Linhas54(n);
        a.r54.Adianta();
    });
    FRegistros54.Clear();
}

void TBrioSintegra::Adianta60D() {
    Adiantando(FAdiantadas, [&](TAdiantadas& a) {
        AdiantaDoDia<TRegistros60D, TRegistro60D>(*this, FRegistros60D, a.r60D, a.corridas60D,
                                                  &TGeradorSintegra::Linha60D);
    });
    FRegistros60D.Clear();
}

void TBrioSintegra::Adianta60I() {
    Adiantando(FAdiantadas, [&](TAdiantadas& a) {
        AdiantaDoDia<TRegistros60I, TRegistro60I>(*this, FRegistros60I, a.r60I, a.corridas60I,
                                                  &TGeradorSintegra::Linha60I);
    });
    FRegistros60I.Clear();
}

void TBrioSintegra::GeraArquivo() {
    if (rtl::Trim(FileName).empty()) throw rtl::Exception("Informe um nome de arquivo!");
    if (FAdiantadas && FAdiantadas->erro) {
        const std::exception_ptr erro = FAdiantadas->erro;
        LimparRegistros();
        std::rethrow_exception(erro);
    }
    TArquivoSintegra arquivo(FileName);
    try {
        TGeradorSintegra(*this, arquivo, FAdiantadas.get()).Executa();
        arquivo.Conclui();
    } catch (...) {
        LimparRegistros();
        throw;
    }
    LimparRegistros();
}

void TBrioSintegra::LimparRegistros() {
    FAdiantadas.reset();
    FRegistros50.Clear();
    FRegistros51.Clear();
    FRegistros53.Clear();
    FRegistros54.Clear();
    FRegistros55.Clear();
    FRegistros56.Clear();
    FRegistros60M.Clear();
    FRegistros60A.Clear();
    FRegistros60D.Clear();
    FRegistros60I.Clear();
    FRegistros60R.Clear();
    FRegistros61.Clear();
    FRegistros61R.Clear();
    FRegistros70.Clear();
    FRegistros71.Clear();
    FRegistros74.Clear();
    FRegistros75.Clear();
    FRegistros76.Clear();
    FRegistros77.Clear();
    FRegistros85.Clear();
    FRegistros86.Clear();
    FRegistros88Ean.Clear();
    FRegistros88C.Clear();
    FRegistros88D.Clear();
    FRegistros88E.Clear();
    FRegistros88T.Clear();
    FRegistros88SP02.Clear();
    FRegistros88SP03.Clear();
    FRegistros88STES.Clear();
    FRegistros88STITNF.Clear();
}
