#pragma once
// Memory of the records of a file, which come by the thousand and go all at once when it is
// written: they are carved one after another out of large blocks of their thread, and a block
// goes back to the heap when the last record carved from it is freed, on whatever thread (a
// record freed right after it was made gives its room back at once). A record too large for a
// block has memory of its own.
#include <cstddef>

namespace sped {

// Room for `Tamanho` bytes, aligned as the heap's (std::bad_alloc when there is none).
void* AlocaNoBloco(std::size_t Tamanho);
// The room `Registro` took, with the `Tamanho` it was asked with.
void SoltaDoBloco(void* Registro, std::size_t Tamanho) noexcept;

}  // namespace sped
