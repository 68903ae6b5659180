#include "sped/BrioMemoria.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sped {

namespace {

// A block the records of one thread are carved from. Before each record, 8 bytes: its block, or
// none for a record too large for one, which has memory of its own. The records are aligned to
// 16 bytes, as the heap's are, and take as much room as the heap gives them.
struct TBlocoRegistros {
    // The records alive in the block, and one while it is the block its thread carves from.
    std::atomic<size_t> Vivos{1};
};
constexpr size_t kCabecalhoRegistro = sizeof(TBlocoRegistros*);
constexpr size_t kBlocoRegistros = size_t{64} << 10;
constexpr size_t kInicioRegistros = 16 - kCabecalhoRegistro;  // past the block's own header
static_assert(sizeof(TBlocoRegistros) <= kInicioRegistros);
// The room of a record, its header included.
constexpr size_t Lugar(size_t tamanho) { return (tamanho + kCabecalhoRegistro + 15) & ~size_t{15}; }
#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer each record has memory of its own, for the sanitizer to watch.
constexpr size_t kMaiorNoBloco = 0;
#else
constexpr size_t kMaiorNoBloco = kBlocoRegistros / 8;
#endif

void SoltaBloco(TBlocoRegistros* b) noexcept {
    if (b->Vivos.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        b->~TBlocoRegistros();
        std::free(b);
    }
}

// The block the thread carves from, and what of it is left.
struct TBlocoCorrente {
    TBlocoRegistros* Bloco = nullptr;
    char* Livre = nullptr;
    char* Fim = nullptr;
    ~TBlocoCorrente() {
        if (Bloco) SoltaBloco(Bloco);
        Bloco = nullptr;
        Livre = Fim = nullptr;
    }
};
thread_local TBlocoCorrente tBlocoCorrente;

[[gnu::noinline]] void NovoBloco(TBlocoCorrente& c) {
    void* m = std::malloc(kBlocoRegistros);
    if (!m) throw std::bad_alloc();
    auto* b = new (m) TBlocoRegistros;
    if (c.Bloco) SoltaBloco(c.Bloco);
    c.Bloco = b;
    c.Livre = static_cast<char*>(m) + kInicioRegistros;
    c.Fim = static_cast<char*>(m) + kBlocoRegistros;
}

}  // namespace

void* AlocaNoBloco(std::size_t tamanho) {
    const size_t n = Lugar(tamanho);
    char* p;
    TBlocoRegistros* bloco = nullptr;
    if (n > kMaiorNoBloco) {
        // Its header at the end of 16 bytes of its own, for it to be aligned as the heap's records.
        p = static_cast<char*>(::operator new(tamanho + 16)) + (16 - kCabecalhoRegistro);
    } else {
        TBlocoCorrente& c = tBlocoCorrente;
        if (static_cast<size_t>(c.Fim - c.Livre) < n) NovoBloco(c);
        p = c.Livre;
        c.Livre += n;
        bloco = c.Bloco;
        bloco->Vivos.fetch_add(1, std::memory_order_relaxed);
    }
    std::memcpy(p, &bloco, kCabecalhoRegistro);
    return p + kCabecalhoRegistro;
}

void SoltaDoBloco(void* registro, std::size_t tamanho) noexcept {
    if (!registro) return;
    char* p = static_cast<char*>(registro) - kCabecalhoRegistro;
    TBlocoRegistros* bloco;
    std::memcpy(&bloco, p, kCabecalhoRegistro);
    if (!bloco) {
        ::operator delete(p - (16 - kCabecalhoRegistro));
        return;
    }
    // The last record carved on this thread gives its room back.
    TBlocoCorrente& c = tBlocoCorrente;
    if (bloco == c.Bloco && p + Lugar(tamanho) == c.Livre) c.Livre = p;
    SoltaBloco(bloco);
}

}  // namespace sped
