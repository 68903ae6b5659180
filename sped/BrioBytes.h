#pragma once
// Bytes gathered at the end of a buffer whose room is never filled before it is written: the
// room for the next bytes is made sure of with one test, written by the caller and taken with
// Avanca; growing copies only the bytes kept.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace sped {

class TBytes {
public:
    explicit TBytes(size_t capacidade = 0)
        : FMemoria(capacidade > 0 ? std::make_unique_for_overwrite<char[]>(capacidade) : nullptr),
          FCapacidade(capacidade) {}
    // Moved, the memory goes with its room and what it holds: the one left is empty.
    TBytes(TBytes&& o) noexcept
        : FMemoria(std::move(o.FMemoria)), FCapacidade(std::exchange(o.FCapacidade, 0)),
          FTamanho(std::exchange(o.FTamanho, 0)) {}
    TBytes& operator=(TBytes&& o) noexcept {
        FMemoria = std::move(o.FMemoria);
        FCapacidade = std::exchange(o.FCapacidade, 0);
        FTamanho = std::exchange(o.FTamanho, 0);
        return *this;
    }
    size_t capacity() const { return FCapacidade; }
    void clear() { FTamanho = 0; }
    // Drops what lies from `n` on.
    void Encurta(size_t n) { FTamanho = std::min(n, FTamanho); }
    size_t size() const { return FTamanho; }
    bool empty() const { return FTamanho == 0; }
    const char* data() const { return FMemoria.get(); }
    char* data() { return FMemoria.get(); }
    std::string_view Texto() const { return {FMemoria.get(), FTamanho}; }
    // Room for `n` more bytes, written by the caller before Avanca.
    [[gnu::always_inline]] char* Livre(size_t n) {
        if (FCapacidade - FTamanho < n) [[unlikely]] Cresce(n);
        return FMemoria.get() + FTamanho;
    }
    [[gnu::always_inline]] void Avanca(size_t n) { FTamanho += n; }

private:
    // Doubling, as a string grows.
    [[gnu::noinline]] void Cresce(size_t n) {
        const size_t capacidade = std::max(FTamanho + n, std::max(2 * FCapacidade, size_t{4096}));
        auto memoria = std::make_unique_for_overwrite<char[]>(capacidade);
        if (FTamanho > 0) std::memcpy(memoria.get(), FMemoria.get(), FTamanho);
        FMemoria = std::move(memoria);
        FCapacidade = capacidade;
    }
    std::unique_ptr<char[]> FMemoria;
    size_t FCapacidade;
    size_t FTamanho = 0;
};

}  // namespace sped
