#include "sped/BrioTXTClass.h"
#include "sped/BrioTXTLinha.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/DecimalText.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace sped {

namespace {

// The first and the last four characters of a text of four to eight: together they are all of
// it, read in two loads.
struct TPontas {
    uint32_t Inicio = 0, Fim = 0;
};

TPontas Pontas(const std::string& s) {
    TPontas p;
    std::memcpy(&p.Inicio, s.data(), 4);
    std::memcpy(&p.Fim, s.data() + s.size() - 4, 4);
    return p;
}

// A picture mask of "0", "#" and "." read once: the writers use a handful of masks for
// millions of values.
struct TMascara {
    std::string Texto;
    TPontas Chave;  // of Texto, when it has four to eight characters
    TFormaMascara Forma;
};

TMascara LeMascara(const std::string& mask) {
    TMascara r;
    r.Texto = mask;
    if (mask.size() >= 4 && mask.size() <= 8) r.Chave = Pontas(mask);
    TFormaMascara& m = r.Forma;
    m.Simples = !mask.empty();
    for (char c : mask)
        if (c != '0' && c != '#' && c != '.') m.Simples = false;
    if (!m.Simples) return r;
    const size_t ponto = mask.find('.');
    for (size_t i = 0; i < mask.size() && i < ponto; ++i)
        if (mask[i] == '0') ++m.DigitosInteiros;
    if (ponto != std::string::npos)
        for (size_t i = ponto + 1; i < mask.size(); ++i) {
            if (mask[i] == '.') continue;
            ++m.Casas;
            if (mask[i] == '0') m.Obrigatorias = m.Casas;
        }
    return r;
}

// Masks are a few characters long: compared in place, without a library call (the usual ones,
// of four to eight characters, in two comparisons).
bool MesmaMascara(const TMascara& m, const std::string& b, const TPontas& pontas) {
    const std::string& a = m.Texto;
    if (a.size() != b.size()) return false;
    if (a.size() >= 4 && a.size() <= 8) return m.Chave.Inicio == pontas.Inicio && m.Chave.Fim == pontas.Fim;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

const TFormaMascara& FormaDaMascara(const std::string& mask) {
    thread_local std::vector<TMascara> lidas;
    const TPontas pontas = mask.size() >= 4 && mask.size() <= 8 ? Pontas(mask) : TPontas{};
    for (const TMascara& m : lidas)
        if (MesmaMascara(m, mask, pontas)) return m.Forma;
    if (lidas.size() >= 16) lidas.erase(lidas.begin());
    lidas.push_back(LeMascara(mask));
    return lidas.back().Forma;
}

namespace detalhe {
namespace {

// Exactly `Casas` digits of `v` (below 10^Casas), zeros in front, ending at `fim`.
template <int Casas>
inline void FracaoAte(char* fim, uint64_t v) {
    for (int k = Casas; k >= 2; k -= 2) {
        const unsigned par = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        fim -= 2;
        std::memcpy(fim, kPares + par, 2);
    }
    if constexpr ((Casas & 1) != 0) *--fim = static_cast<char>('0' + v);
}

// The decimals written after `p` up to `ultimo` kept less the trailing zeros the mask does not
// require, behind the separator at `p` (nothing at all when none is left); the text's end.
[[gnu::always_inline]] inline char* FechaDecimais(const TFormaMascara& m, char* p, char* ultimo, char separador) {
    char* const ini = p + 1;
    while (ultimo - ini > m.Obrigatorias && ultimo[-1] == '0') --ultimo;
    if (ultimo == ini) return p;
    *p = separador;
    return ultimo;
}

// The number's text written forward from `p`: the sign, the integer part, the separator and the
// decimals the mask keeps; returns its end. `n` is the absolute value in ten-thousandths, taken to
// the mask's decimals with ties to the even neighbour. The count of decimals is a constant, so
// that no division instruction is left.
template <int Casas>
inline char* TextoCasas(const TFormaMascara& m, uint64_t n, bool negativo, char separador, char* p) {
    if constexpr (Casas < 4) {
        constexpr uint64_t div = kPotencias10[4 - Casas];
        uint64_t q = n / div;
        const uint64_t r = n - q * div;
        if (r * 2 > div || (r * 2 == div && (q & 1))) ++q;
        n = q;
    }
    // Past the fourth decimal the digits are zeros: the integer part is taken
    // before they are added, so that a large value cannot overflow.
    constexpr uint64_t escala = kPotencias10[Casas < 4 ? Casas : 4];
    const uint64_t inteira = n / escala;
    const uint64_t fracao = (n - inteira * escala) * kPotencias10[Casas > 4 ? Casas - 4 : 0];
    if (negativo && n != 0) *p++ = '-';
    if (inteira != 0 || m.DigitosInteiros > 0) p = InteiroAdiante(p, inteira, m.DigitosInteiros);
    if constexpr (Casas > 0) {
        FracaoAte<Casas>(p + 1 + Casas, fracao);
        p = FechaDecimais(m, p, p + 1 + Casas, separador);
    }
    return p;
}

}  // namespace

// TextoCasas for a mask of more than six decimals (the ones past the fourth are zeros).
char* TextoMuitasCasas(const TFormaMascara& m, uint64_t n, bool negativo, char separador, char* p) {
    const int casas = m.Casas;
    const uint64_t parteInteira = n / 10000;
    const uint64_t fracao = (n - parteInteira * 10000) * kPotencias10[casas - 4];
    if (negativo && n != 0) *p++ = '-';
    if (parteInteira != 0 || m.DigitosInteiros > 0) p = InteiroAdiante(p, parteInteira, m.DigitosInteiros);
    rtl::detail::DecimalDigitsBefore(p + 1 + casas, fracao, casas);
    return FechaDecimais(m, p, p + 1 + casas, separador);
}

}  // namespace detalhe

char* TextoMascaraGeral(const TFormaMascara& m, int64_t quatro, char separador, char* p) {
    const bool negativo = quatro < 0;
    const uint64_t n = negativo ? static_cast<uint64_t>(-(quatro + 1)) + 1 : static_cast<uint64_t>(quatro);
    switch (m.Casas) {
        case 0: return detalhe::TextoCasas<0>(m, n, negativo, separador, p);
        case 1: return detalhe::TextoCasas<1>(m, n, negativo, separador, p);
        case 2: return detalhe::TextoCasas<2>(m, n, negativo, separador, p);
        case 3: return detalhe::TextoCasas<3>(m, n, negativo, separador, p);
        case 4: return detalhe::TextoCasas<4>(m, n, negativo, separador, p);
        case 5: return detalhe::TextoCasas<5>(m, n, negativo, separador, p);
        case 6: return detalhe::TextoCasas<6>(m, n, negativo, separador, p);
        default: return detalhe::TextoMuitasCasas(m, n, negativo, separador, p);
    }
}

namespace {

// The same appended to `out`, after `Prefixo` (the field's delimiter), in one append.
void AppendQuatroCasas(std::string& out, const std::string& Mascara_, int64_t quatro,
                       std::string_view Prefixo = {}) {
    const TFormaMascara& m = FormaDaMascara(Mascara_);
    if (!Formatavel(m) || Prefixo.size() > 16) {
        out += Prefixo;
        out += rtl::FormatFloat(Mascara_, static_cast<double>(quatro) / 10000.0);
        return;
    }
    char buf[96];
    if (!Prefixo.empty()) std::memcpy(buf, Prefixo.data(), Prefixo.size());
    const char* fim = TextoMascara(m, quatro, rtl::FormatSettings().DecimalSeparator, buf + Prefixo.size());
    out.append(buf, static_cast<size_t>(fim - buf));
}

void AppendMascara(std::string& out, const std::string& Mascara_, double Value) {
    AppendQuatroCasas(out, Mascara_, QuatroCasas(Value));
}

}  // namespace

std::string FormatMascara(const std::string& Mascara_, double Value) {
    std::string out;
    AppendMascara(out, Mascara_, Value);
    return out;
}

std::string FormatDecimaisImplicitos(double Value, int Decimal) { return rtl::ImpliedDecimals(Value, Decimal); }

namespace {

constexpr size_t kBloco = size_t{1} << 20;

// `Arquivo` opened for appending (created when missing) and locked: nobody else writes the file
// while lines are appended.
int AbreParaAcrescentar(const std::string& Arquivo) {
    const int fd = ::open(Arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        throw rtl::EInOutError("Não foi possível abrir o arquivo \"" + Arquivo + "\": " + std::strerror(errno));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int erro = errno;
        ::close(fd);
        throw rtl::EInOutError("O arquivo \"" + Arquivo + "\" está em uso por outro processo: " + std::strerror(erro));
    }
    return fd;
}

[[noreturn]] void ErroDeGravacao(const std::string& Arquivo, int Erro) {
    throw rtl::EInOutError("Não foi possível gravar o arquivo \"" + Arquivo + "\": " + std::strerror(Erro));
}

// Appends to `Arquivo` what `Converte` puts in the buffer it is given, a block at a time (the
// function is called with the buffer until it returns false).
template <typename FConverte>
void AcrescentaAnsi(const std::string& Arquivo, FConverte Converte) {
    const int fd = AbreParaAcrescentar(Arquivo);
    // The lines go out through one buffer of the thread, kept between calls: its memory is warm
    // and no allocation follows the size of the slice.
    thread_local std::string bytes;
    bytes.clear();
    bytes.reserve(kBloco + 4096);
    bool ok = true;
    for (bool mais = true; mais && ok;) {
        mais = Converte(bytes);
        if (bytes.size() >= kBloco || !mais) {
            ok = rtl::WriteAll(fd, bytes);
            bytes.clear();
        }
    }
    const int erroGravacao = ok ? 0 : errno;
    // A slice of a huge line does not keep its memory.
    if (bytes.capacity() > 4 * kBloco) std::string().swap(bytes);
    bytes.clear();
    const bool fechou = ::close(fd) == 0;
    if (!ok || !fechou) ErroDeGravacao(Arquivo, erroGravacao ? erroGravacao : errno);
}

}  // namespace

void AppendLinhasAnsi(const std::string& Arquivo, const rtl::TStringList& Linhas) {
    const std::vector<std::string>& itens = Linhas.Items();
    size_t i = 0;
    AcrescentaAnsi(Arquivo, [&](std::string& bytes) {
        for (; i < itens.size() && bytes.size() < kBloco; ++i) {
            rtl::AppendFromUtf8(bytes, itens[i], rtl::TCodePage::CP1252);
            bytes += "\r\n";
        }
        return i < itens.size();
    });
}

void AppendTextoAnsi(const std::string& Arquivo, std::string_view Utf8) {
    AcrescentaAnsi(Arquivo, [&](std::string& bytes) {
        // Cut at a line break, so that no character is split between two blocks.
        size_t n = std::min(Utf8.size(), kBloco);
        if (n < Utf8.size()) {
            const size_t quebra = Utf8.rfind('\n', n);
            if (quebra != std::string_view::npos && quebra > 0) n = quebra + 1;
            else n = Utf8.size();
        }
        rtl::AppendFromUtf8(bytes, Utf8.substr(0, n), rtl::TCodePage::CP1252);
        Utf8.remove_prefix(n);
        return !Utf8.empty();
    });
}

bool TArquivoAdiantado::Abre() {
    if (Aberto()) return true;
    const int fd = rtl::OpenUnnamedTempFile("quendor_adiantado");
    if (fd < 0) return false;
    FFd = fd;
    FNome = "/proc/self/fd/" + std::to_string(fd);
    return true;
}

int64_t TArquivoAdiantado::Tamanho() const {
    struct stat st {};
    if (FFd < 0 || ::fstat(FFd, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

void TArquivoAdiantado::CopiaPara(const std::string& Destino, int64_t De, int64_t Ate) const {
    if (De >= Ate) return;
    const int para = ::open(Destino.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (para < 0) ErroDeGravacao(Destino, errno);
    std::vector<char> bloco(std::min<int64_t>(Ate - De, static_cast<int64_t>(kBloco)));
    int erro = 0;
    for (int64_t pos = De; pos < Ate && erro == 0;) {
        const size_t quer = static_cast<size_t>(std::min<int64_t>(Ate - pos, static_cast<int64_t>(bloco.size())));
        const ssize_t n = ::pread(FFd, bloco.data(), quer, pos);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            erro = n < 0 ? errno : EIO;
            break;
        }
        if (!rtl::WriteAll(para, std::string_view(bloco.data(), static_cast<size_t>(n)))) erro = errno;
        pos += n;
    }
    if (::close(para) != 0 && erro == 0) erro = errno;
    if (erro != 0) ErroDeGravacao(Destino, erro);
}

void TArquivoAdiantado::Fecha() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    FNome.clear();
}

void TArquivoTXT::Abre() {
    if (FFd < 0) FFd = AbreParaAcrescentar(FNome);
}

namespace {

// Whether a text is plain ASCII (the same in UTF-8 and in the ANSI code page), read 64 bytes at a
// time where the processor has 16-byte registers, then 32.
bool SoAscii(std::string_view s) {
    uint64_t alto = 0;
    size_t i = 0;
#if defined(__SSE2__)
    __m128i v = _mm_setzero_si128();
    for (; i + 64 <= s.size(); i += 64) {
        const char* p = s.data() + i;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
        v = _mm_or_si128(v, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
    }
    if (_mm_movemask_epi8(v) != 0) return false;
#endif
    for (; i + 32 <= s.size(); i += 32) {
        uint64_t a, b, c, d;
        std::memcpy(&a, s.data() + i, 8);
        std::memcpy(&b, s.data() + i + 8, 8);
        std::memcpy(&c, s.data() + i + 16, 8);
        std::memcpy(&d, s.data() + i + 24, 8);
        alto |= a | b | c | d;
    }
    for (; i < s.size(); ++i) alto |= static_cast<unsigned char>(s[i]);
    return (alto & 0x8080808080808080ull) == 0;
}

}  // namespace

namespace {

// A slice of plain text from this size goes to the file as it stands, through the file's writer,
// which starts with the first one.
constexpr size_t kGrande = kBloco / 16;
// Buffers handed to the writer and not written yet, at most.
constexpr size_t kEmVoo = 2;
// An old file from this size has its data dropped off the caller's thread.
constexpr int64_t kAntigoGrande = int64_t{1} << 20;

}  // namespace

// The file's writer: buffers handed over are written in their order on a thread of its own.
struct TArquivoTXT::TGravador {
    // Bytes handed over: copied into a buffer of the writer's, or a caller's own buffer taken
    // whole (its UTF-8 text converted here when it is not plain ASCII).
    struct TPedaco {
        TBytes Bytes;
        bool Converte = false;
    };

    int Fd = -1;
    std::mutex M;
    std::condition_variable Trabalho, Feito;
    std::deque<TPedaco> Fila;
    size_t EmVoo = 0;  // in the queue or being written
    std::vector<TPedaco> Livres;  // written, for the next ones
    std::atomic<int> Erro{0};  // errno of the first write that failed
    bool Fim = false;
    std::thread Linha;

    bool Rodando() const { return Linha.joinable(); }

    void Inicia(int fd) {
        if (Rodando()) return;
        Fd = fd;
        Fim = false;
        Linha = std::thread([this] { Corre(); });
    }

    void Corre() {
        std::unique_lock<std::mutex> l(M);
        for (;;) {
            Trabalho.wait(l, [&] { return Fim || !Fila.empty(); });
            if (Fila.empty()) return;
            TPedaco p = std::move(Fila.front());
            Fila.pop_front();
            // After a failure nothing more is written: the file is not complete any more.
            const bool grava = Erro.load(std::memory_order_relaxed) == 0;
            l.unlock();
            int erro = 0;
            if (grava) {
                try {
                    erro = Grava(p) ? 0 : errno;
                } catch (const std::bad_alloc&) {
                    erro = ENOMEM;
                }
            }
            l.lock();
            if (erro != 0 && Erro.load(std::memory_order_relaxed) == 0) Erro.store(erro, std::memory_order_release);
            --EmVoo;
            if (Livres.size() < kEmVoo) Livres.push_back(std::move(p));
            Feito.notify_all();
        }
    }

    // A piece written; false, with errno set, when the disk refused it.
    bool Grava(TPedaco& p) {
        if (!p.Converte || SoAscii(p.Bytes.Texto())) return rtl::WriteAll(Fd, p.Bytes.Texto());
        thread_local std::string convertidos;
        convertidos.clear();
        rtl::AppendFromUtf8(convertidos, p.Bytes.Texto(), rtl::TCodePage::CP1252);
        const bool ok = rtl::WriteAll(Fd, convertidos);
        if (convertidos.capacity() > 4 * kBloco) std::string().swap(convertidos);
        return ok;
    }

    // The writer's lock, once there is room in flight; its error, if it had one, as the file's.
    std::unique_lock<std::mutex> Vaga(const std::string& Nome) {
        std::unique_lock<std::mutex> l(M);
        Feito.wait(l, [&] { return EmVoo < kEmVoo || Erro.load(std::memory_order_relaxed) != 0; });
        if (const int erro = Erro.load(std::memory_order_relaxed)) {
            l.unlock();
            ErroDeGravacao(Nome, erro);
        }
        return l;
    }

    void Poe(std::unique_lock<std::mutex>& l, TPedaco p) {
        Fila.push_back(std::move(p));
        ++EmVoo;
        l.unlock();
        Trabalho.notify_one();
    }

    // Every buffer handed over written (or dropped after a failure).
    void Espera() {
        std::unique_lock<std::mutex> l(M);
        Feito.wait(l, [&] { return EmVoo == 0; });
    }

    // The queue written, then the threads ended.
    void Para() {
        if (Rodando()) {
            {
                std::lock_guard<std::mutex> l(M);
                Fim = true;
            }
            Trabalho.notify_all();
            Linha.join();
        }
    }
};

TArquivoTXT::TArquivoTXT(std::string Nome) : FNome(std::move(Nome)) {}

TArquivoTXT::~TArquivoTXT() {
    if (FGravador) FGravador->Para();
    if (FFd >= 0) ::close(FFd);
}

void TArquivoTXT::ChecaGravador() {
    if (!FGravador) return;
    const int erro = FGravador->Erro.load(std::memory_order_acquire);
    if (erro != 0) ErroDeGravacao(FNome, erro);
}

TArquivoTXT::TGravador& TArquivoTXT::Gravador() {
    if (!FGravador) FGravador = std::make_unique<TGravador>();
    FGravador->Inicia(FFd);
    return *FGravador;
}

void TArquivoTXT::PassaAoGravador(std::string_view Bytes) {
    TGravador& g = Gravador();
    while (!Bytes.empty()) {
        const size_t n = std::min(Bytes.size(), kBloco);
        std::unique_lock<std::mutex> l = g.Vaga(FNome);
        TGravador::TPedaco p;
        if (!g.Livres.empty()) {
            p = std::move(g.Livres.back());
            g.Livres.pop_back();
        }
        l.unlock();
        p.Bytes.clear();
        p.Converte = false;
        std::memcpy(p.Bytes.Livre(n), Bytes.data(), n);
        p.Bytes.Avanca(n);
        l.lock();
        g.Poe(l, std::move(p));
        Bytes.remove_prefix(n);
    }
}

void TArquivoTXT::Acrescenta(std::string_view Utf8) {
    Abre();
    ChecaGravador();
    // A large slice of plain text goes to the writer as it stands, after everything before it.
    if (Utf8.size() >= kGrande && SoAscii(Utf8)) {
        PassaAoGravador(FBytes);
        FBytes.clear();
        PassaAoGravador(Utf8);
        return;
    }
    if (FBytes.capacity() < kBloco + 4096) FBytes.reserve(kBloco + 4096);
    rtl::AppendFromUtf8(FBytes, Utf8, rtl::TCodePage::CP1252);
    if (FBytes.size() >= kBloco) {
        PassaAoGravador(FBytes);
        FBytes.clear();
    }
}

void TArquivoTXT::Entrega(TBytes& Utf8) {
    if (Utf8.size() < kGrande) {
        Acrescenta(Utf8.Texto());
        Utf8.clear();
        return;
    }
    Abre();
    ChecaGravador();
    // After everything before it.
    PassaAoGravador(FBytes);
    FBytes.clear();
    TGravador& g = Gravador();
    std::unique_lock<std::mutex> l = g.Vaga(FNome);
    TGravador::TPedaco p;
    if (!g.Livres.empty()) {
        p = std::move(g.Livres.back());
        g.Livres.pop_back();
    }
    // The caller goes on in a buffer the writer is done with.
    std::swap(p.Bytes, Utf8);
    Utf8.clear();
    p.Converte = true;
    g.Poe(l, std::move(p));
}

void TArquivoTXT::Descarrega() {
    Abre();
    ChecaGravador();
    const bool rodando = FGravador && FGravador->Rodando();
    if (!FBytes.empty()) {
        if (rodando) PassaAoGravador(FBytes);
        else if (!rtl::WriteAll(FFd, FBytes)) ErroDeGravacao(FNome, errno);
        FBytes.clear();
    }
    if (rodando) {
        FGravador->Espera();
        ChecaGravador();
    }
}

bool TArquivoTXT::Fecha(bool Sincroniza) {
    try {
        Descarrega();
    } catch (...) {
        // The old file's data gone too before the failure is known.
        if (FGravador) FGravador->Para();
        throw;
    }
    if (FGravador) FGravador->Para();
    const int fd = FFd;
    FFd = -1;
    const bool sincronizou = !Sincroniza || ::fsync(fd) == 0;
    return ::close(fd) == 0 && sincronizou;
}

TArquivoAntigo::~TArquivoAntigo() {
    if (FFd >= 0) ::close(FFd);  // the old file kept its name: nothing to free
}

void TArquivoAntigo::Segura(const std::string& Nome) {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (rtl::FileExists(Nome) && rtl::FileSize(Nome) >= kAntigoGrande) FFd = ::open(Nome.c_str(), O_RDONLY | O_CLOEXEC);
}

void TArquivoAntigo::Solta() {
    const int fd = FFd;
    FFd = -1;
    if (fd < 0) return;
    // The last handle of a file that lost its name: its close frees the data, off the caller's
    // thread (a crash before it leaves nothing behind either).
    try {
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

void TArquivoTXT::SeguraAntigo(const std::string& Antigo) { FAntigo.Segura(Antigo); }

void TArquivoTXT::SoltaAntigo() { FAntigo.Solta(); }

std::string NomeTemporario(const std::string& Arquivo) { return Arquivo + ".parcial"; }

TBrioTXTClass::TBrioTXTClass() = default;
TBrioTXTClass::~TBrioTXTClass() = default;

std::string TBrioTXTClass::Trimmed(std::string s) const {
    if (!TrimString || s.empty()) return s;
    // Most fields and lines have nothing to trim: keep the string as it is.
    if (static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ') return s;
    return rtl::Trim(s);
}

int TBrioTXTClass::Add(std::string&& AString, bool AddDelimiter) {
    if (!FLista) return Add(std::string_view(AString), AddDelimiter);
    std::string linha = Trimmed(std::move(AString));
    if (linha.empty()) return -1;
    if (AddDelimiter) linha += Delimitador;
    const int indice = FConteudo.Add(std::move(linha));
    if (FLinhasBuffer > 0 && FConteudo.Count() >= FLinhasBuffer) WriteBuffer();
    return indice;
}

int TBrioTXTClass::Add(std::string_view AString, bool AddDelimiter) {
    if (FLista) return Add(std::string(AString), AddDelimiter);
    if (TrimString) {
        while (!AString.empty() && static_cast<unsigned char>(AString.back()) <= ' ') AString.remove_suffix(1);
        while (!AString.empty() && static_cast<unsigned char>(AString.front()) <= ' ') AString.remove_prefix(1);
    }
    if (AString.empty()) return -1;
    // The line, its delimiter and its CR LF written in place, in room looked at once.
    const size_t n = AString.size(), nd = AddDelimiter ? Delimitador.size() : 0;
    char* const inicio = FBytes.Livre(n + nd + 2);
    char* p = inicio;
    std::memcpy(p, AString.data(), n);
    p += n;
    if (nd == 1) *p++ = Delimitador[0];
    else if (nd > 1) p = std::copy(Delimitador.begin(), Delimitador.end(), p);
    const auto linha = static_cast<size_t>(p - inicio);
    FFins.push_back(FBytes.size() + linha);
    p[0] = '\r';
    p[1] = '\n';
    FBytes.Avanca(linha + 2);
    const int indice = static_cast<int>(FFins.size()) - 1;
    if (FLinhasBuffer > 0 && static_cast<int>(FFins.size()) >= FLinhasBuffer) WriteBuffer();
    return indice;
}

void TBrioTXTClass::AcrescentaLinhas(TBrioTXTClass& De) {
    if (FLista || De.FLista) {
        // Either kept in the list: the lines go over one by one.
        MontaLista();
        for (const std::string& linha : De.Conteudo().Items()) FConteudo.Add(linha);
        De.LimpaConteudo();
        if (FLinhasBuffer > 0 && FConteudo.Count() >= FLinhasBuffer) WriteBuffer();
        return;
    }
    if (De.FFins.empty()) return;
    if (FLinhasBuffer > 0 && static_cast<int>(De.FFins.size()) >= FLinhasBuffer) {
        // Enough lines to go to the file at once: the pending ones first, then the others
        // written from their own buffer, which each writer keeps (emptied).
        if (!FFins.empty()) WriteBuffer();
        std::swap(FBytes, De.FBytes);
        std::swap(FFins, De.FFins);
        try {
            WriteBuffer();
        } catch (...) {
            std::swap(FBytes, De.FBytes);
            std::swap(FFins, De.FFins);
            De.LimpaConteudo();
            throw;
        }
        std::swap(FBytes, De.FBytes);
        std::swap(FFins, De.FFins);
        return;
    }
    const size_t base = FBytes.size();
    std::memcpy(FBytes.Livre(De.FBytes.size()), De.FBytes.data(), De.FBytes.size());
    FBytes.Avanca(De.FBytes.size());
    FFins.reserve(FFins.size() + De.FFins.size());
    for (const size_t fim : De.FFins) FFins.push_back(base + fim);
    De.LimpaConteudo();
    if (FLinhasBuffer > 0 && static_cast<int>(FFins.size()) >= FLinhasBuffer) WriteBuffer();
}

void TBrioTXTClass::MontaLista() const {
    if (FLista) return;
    size_t inicio = 0;
    for (size_t fim : FFins) {
        FConteudo.Add(std::string(FBytes.data() + inicio, fim - inicio));
        inicio = fim + 2;
    }
    FBytes.clear();
    FFins.clear();
    FLista = true;
}

rtl::TStringList& TBrioTXTClass::Conteudo() {
    MontaLista();
    return FConteudo;
}

const rtl::TStringList& TBrioTXTClass::Conteudo() const {
    MontaLista();
    return FConteudo;
}

void TBrioTXTClass::LimpaConteudo() {
    FConteudo.Clear();
    FBytes.clear();
    FFins.clear();
}

int TBrioTXTClass::LinhasPendentes() const { return FConteudo.Count() + static_cast<int>(FFins.size()); }

void TBrioTXTClass::WriteBuffer() {
    if (NomeArquivo.empty()) throw EBrioTXTClassErro("\"NomeArquivo\" não especificado");
    if (FArquivo && FArquivo->Nome() == NomeArquivo) {
        if (FLista) {
            for (const std::string& linha : FConteudo.Items()) {
                FArquivo->Acrescenta(linha);
                FArquivo->Acrescenta("\r\n");
            }
        } else if (FLinhasBuffer > 0) {
            // The lines are dropped once written: their buffer goes to the file as it is.
            FArquivo->Entrega(FBytes);
        } else {
            FArquivo->Acrescenta(FBytes.Texto());
        }
    } else if (FLista) {
        AppendLinhasAnsi(NomeArquivo, FConteudo);
    } else {
        AppendTextoAnsi(NomeArquivo, FBytes.Texto());
    }
    if (FLinhasBuffer > 0) LimpaConteudo();
}

void TBrioTXTClass::DescarregaArquivo() {
    if (FArquivo && FArquivo->Nome() == NomeArquivo) FArquivo->Descarrega();
}

void TBrioTXTClass::LoadFromFile() {
    if (NomeArquivo.empty()) throw EBrioTXTClassErro("\"Nome do Arquivo\" não especificado");
    MontaLista();
    FConteudo.LoadFromFile(NomeArquivo, rtl::TCodePage::CP1252);
}

void TBrioTXTClass::Reset() {
    LimpaConteudo();
    if (!NomeArquivo.empty() && rtl::FileExists(NomeArquivo)) rtl::DeleteFile(NomeArquivo);
}

void TBrioTXTClass::Check(bool Condicao, const std::string& Msg) const {
    if (!Condicao && OnError) OnError(Msg);
}

void TBrioTXTClass::Check(bool Condicao, const std::string& Msg,
                          std::initializer_list<rtl::FormatArg> Fmt) const {
    if (!Condicao && OnError) OnError(rtl::Format(Msg, Fmt));
}

// A delimiter or a line break inside a text would add a field or split the record: each becomes
// a blank, and the writer's error event says which text was changed.
const std::string& TBrioTXTClass::TextoDoCampo(const std::string& Value, std::string& Troca) const {
    const bool temQuebra = Value.find_first_of("\r\n") != std::string::npos;
    const bool temDelimitador = !Delimitador.empty() && Value.find(Delimitador) != std::string::npos;
    if (!temQuebra && !temDelimitador) return Value;
    std::string& texto = Troca;
    texto = temDelimitador
                            ? rtl::StringReplace(Value, Delimitador, std::string(Delimitador.size(), ' '), rtl::rfReplaceAll)
                            : Value;
    for (char& c : texto)
        if (c == '\r' || c == '\n') c = ' ';
    if (OnError)
        OnError("O conteúdo \"" + texto + "\" tinha separador de campo ou quebra de linha, trocados por espaço");
    return texto;
}

std::string TBrioTXTClass::LFill(const std::string& AValue, int Size, bool Nulo, char Caracter) const {
    if (Nulo && AValue.empty()) return Delimitador;
    std::string troca;
    const std::string& Value = TextoDoCampo(AValue, troca);
    std::string campo;
    campo.reserve(Delimitador.size() + std::max(Value.size(), static_cast<size_t>(std::max(Size, 0))));
    campo += Delimitador;
    if (Size > 0) {
        const int tamanho = static_cast<int>(rtl::Length(Value));
        if (tamanho > Size) {
            campo += rtl::LeftStr(Value, Size);
        } else {
            campo.append(static_cast<size_t>(Size - tamanho), Caracter);
            campo += Value;
        }
    } else {
        campo += Value;
    }
    return Trimmed(std::move(campo));
}

std::string TBrioTXTClass::LFill(double Value, int Size, int Decimal, bool Nulo, char Caracter,
                                 const std::string& Mascara) const {
    const std::string& mascara = Mascara.empty() ? CurMascara : Mascara;
    if (Nulo && Value == 0) return Delimitador;
    if (!mascara.empty() && mascara != "#") {
        std::string campo;
        campo.reserve(Delimitador.size() + 24);
        campo += Delimitador;
        AppendMascara(campo, mascara, Value);
        return campo;
    }
    const std::string digitos = FormatDecimaisImplicitos(Value, Decimal);
    if (Nulo) return LFill(rtl::StrToInt64(digitos), Size, Nulo, Caracter);
    return LFill(digitos, Size, false, Caracter);
}

std::string TBrioTXTClass::LFill(int64_t Value, int Size, bool Nulo, char Caracter) const {
    if (Nulo && Value == 0) return Delimitador;
    return LFill(std::to_string(Value), Size, false, Caracter);
}

std::string TBrioTXTClass::LFill(rtl::TDateTime Value, const std::string& Mask, bool Nulo) const {
    if (Nulo && Value == 0) return Delimitador;
    return Delimitador + rtl::FormatDateTime(Mask, Value);
}

bool TBrioTXTClass::CampoDireto(const std::string& Value) const {
    if (Delimitador.size() == 1) {
        const char d = Delimitador[0];
        if (static_cast<unsigned char>(d) <= ' ') return false;
        for (char c : Value)
            if (c == d || c == '\r' || c == '\n') return false;
        return true;
    }
    if (Delimitador.empty()) return false;
    for (char c : Delimitador)
        if (static_cast<unsigned char>(c) <= ' ') return false;
    return Value.find_first_of("\r\n") == std::string::npos && Value.find(Delimitador) == std::string::npos;
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, const std::string& Value, int Size, bool Nulo,
                               char Caracter) const {
    if (Nulo && Value.empty()) {
        Linha += Delimitador;
        return;
    }
    const size_t tamanho = Size > 0 ? rtl::Length(Value) : 0;
    if (!CampoDireto(Value) || tamanho > static_cast<size_t>(std::max(Size, 0))) {
        Linha += LFill(Value, Size, Nulo, Caracter);
        return;
    }
    const size_t inicio = Linha.size();
    if (Delimitador.size() == 1) Linha.push_back(Delimitador[0]);
    else Linha += Delimitador;
    if (Size > 0) Linha.append(static_cast<size_t>(Size) - tamanho, Caracter);
    Linha += Value;
    // Trimming the field: the delimiter in front stops it on the left.
    if (TrimString && static_cast<unsigned char>(Linha.back()) <= ' ')
        while (Linha.size() > inicio && static_cast<unsigned char>(Linha.back()) <= ' ') Linha.pop_back();
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, double Value, int Size, int Decimal, bool Nulo, char Caracter,
                               const std::string& Mascara) const {
    const std::string& mascara = Mascara.empty() ? CurMascara : Mascara;
    if (Nulo && Value == 0) {
        Linha += Delimitador;
        return;
    }
    if (!mascara.empty() && !(mascara.size() == 1 && mascara[0] == '#')) {
        AppendQuatroCasas(Linha, mascara, QuatroCasas(Value), Delimitador);
        return;
    }
    Linha += LFill(Value, Size, Decimal, Nulo, Caracter, Mascara);
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, rtl::Currency Value, int Size, int Decimal, bool Nulo,
                               char Caracter, const std::string& Mascara) const {
    const std::string& mascara = Mascara.empty() ? CurMascara : Mascara;
    if (Nulo && Value.Raw() == 0) {
        Linha += Delimitador;
        return;
    }
    if (!mascara.empty() && !(mascara.size() == 1 && mascara[0] == '#')) {
        AppendQuatroCasas(Linha, mascara, QuatroCasas(Value), Delimitador);
        return;
    }
    Linha += LFill(Value.ToDouble(), Size, Decimal, Nulo, Caracter, Mascara);
}

void TBrioTXTClass::AnexaLFill(std::string& Linha, int64_t Value, int Size, bool Nulo, char Caracter) const {
    if (Nulo && Value == 0) {
        Linha += Delimitador;
        return;
    }
    // The delimiter and the digits in one append.
    char buf[40];
    char* const digitos = buf + 16;
    char* const fim = std::to_chars(digitos, buf + sizeof buf, Value).ptr;
    const bool delimitadorSimples = Delimitador.size() == 1 && static_cast<unsigned char>(Delimitador[0]) > ' ' &&
                                    Delimitador[0] != '-' && (Delimitador[0] < '0' || Delimitador[0] > '9');
    if (Size == 0 && delimitadorSimples) {
        digitos[-1] = Delimitador[0];
        Linha.append(digitos - 1, static_cast<size_t>(fim - digitos + 1));
        return;
    }
    const std::string texto(digitos, fim);
    if (Size > 0 || !CampoDireto(texto)) {
        Linha += LFill(texto, Size, false, Caracter);
        return;
    }
    Linha += Delimitador;
    Linha += texto;
}

std::string TBrioTXTClass::RFill(const std::string& AValue, int Size, char Caracter) const {
    std::string troca;
    const std::string& Value = TextoDoCampo(AValue, troca);
    std::string valor;
    const int tamanho = static_cast<int>(rtl::Length(Value));
    if (Size > 0 && tamanho > Size) {
        valor = rtl::LeftStr(Value, Size);
    } else {
        valor = Value;
        if (Size > tamanho) valor.append(static_cast<size_t>(Size - tamanho), Caracter);
    }
    if (Caracter == '?')
        for (char& c : valor)
            if (c == ' ') c = '?';
    return Trimmed(Delimitador + valor);
}

std::string TBrioTXTClass::DFill(double Value, int Decimal, bool Nulo) const {
    if (Nulo && Value == 0) return Delimitador;
    const std::string mascara = Decimal > 0 ? "#0." + std::string(Decimal, '0') : "#0";
    return Delimitador + rtl::FormatFloat(mascara, Value);
}

std::string TBrioTXTClass::VDFill(const TVariant& Value, int Decimal) const {
    if (Value.IsNullOrEmpty()) return Delimitador;
    if (!Value.IsNumeric()) throw EBrioTXTClassErro("Parâmetro \"Value\" não possui um valor numérico.");
    return DFill(Value.AsNumber(), Decimal, false);
}

std::string TBrioTXTClass::VLFill(const TVariant& Value, int Size, int Decimal, char Caracter,
                                  const std::string& Mascara) const {
    if (Value.IsNullOrEmpty()) return Delimitador;
    if (!Value.IsNumeric()) throw EBrioTXTClassErro("Parâmetro \"Value\" não possui um valor numérico.");
    return LFill(Value.AsNumber(), Size, Decimal, false, Caracter, Mascara);
}

// --- Line builder -----------------------------------------------------------

namespace {

bool MascaraDeNumero(const std::string& m) { return !m.empty() && !(m.size() == 1 && m[0] == '#'); }

}  // namespace

TLinhaTXT::TLinhaTXT(const TBrioTXTClass& Txt, std::string& Linha)
    : FTxt(Txt), FAjustes(rtl::FormatSettings()), FLinha(Linha), FP(FBuf) {
    LeConfiguracao();
}

void TLinhaTXT::LeConfiguracao() {
    FDelimitador = DelimitadorDireto();
    FSeparador = FAjustes.DecimalSeparator;
    FTrim = FTxt.TrimString;
    if (!FMascaraLida || FTxt.CurMascara != FCurTexto) {
        FCurTexto = FTxt.CurMascara;
        FMascaraLida = true;
        FCurNumero = MascaraDeNumero(FCurTexto);
        if (FCurNumero) {
            FCur = FormaDaMascara(FCurTexto);
            FCurNumero = Formatavel(FCur);
        }
    }
    FCurDuasCasas = FCurNumero && FDelimitador != '\0' && FCur.Casas == 2 && FCur.Obrigatorias == 2 &&
                    FCur.DigitosInteiros == 1;
    FZero[1] = FSeparador;
    FDiretos = FCurDuasCasas && FDelimitador != '-' && (FDelimitador < '0' || FDelimitador > '9');
}

void TLinhaTXT::Descarrega() {
    if (FP == FBuf) return;
    FLinha.append(FBuf, static_cast<size_t>(FP - FBuf));
    FP = FBuf;
}

void TLinhaTXT::TextoPeloMotor(std::string_view V, int Size, bool Nulo) {
    Descarrega();
    FTxt.AnexaLFill(FLinha, std::string(V), Size, Nulo);
    LeConfiguracao();
}

void TLinhaTXT::ValorPeloMotor(rtl::Currency V, bool Nulo) {
    Descarrega();
    FTxt.AnexaLFill(FLinha, V, 0, 2, Nulo);
    LeConfiguracao();
}

void TLinhaTXT::InteiroPeloMotor(int64_t V) {
    Descarrega();
    FTxt.AnexaLFill(FLinha, V, 0);
    LeConfiguracao();
}

void TLinhaTXT::Numero(double V, const std::string& Mascara_, bool Nulo) {
    const std::string& mascara = Mascara_.empty() ? FTxt.CurMascara : Mascara_;
    if (FDelimitador != '\0' && MascaraDeNumero(mascara)) {
        const TFormaMascara& forma = FormaDaMascara(mascara);
        if (Formatavel(forma)) {
            EscreveNumero(forma, QuatroCasas(V), Nulo && V == 0);
            return;
        }
    }
    Descarrega();
    FTxt.AnexaLFill(FLinha, V, 0, 2, Nulo, '0', Mascara_);
    LeConfiguracao();
}

}  // namespace sped
