#pragma once
// Pieces of a long list of lines made on worker threads and taken, in their order, on the
// caller's thread: the file gets the same bytes as when one thread makes them all, while the
// caller writes one piece the others make the next ones.
#include <cstddef>
#include <functional>

namespace sped {

// How many threads make pieces at most (the caller's own not counted); 0: the processors this
// process may run on, less the caller's, at most six. The file writers make a list in pieces only
// with two or more.
void DefineTrabalhadores(int Quantos);
int Trabalhadores();
// How many records a piece holds; a list no longer than that is made on the caller's thread.
// 0: the default, 2048.
void DefineRegistrosPorPedaco(size_t Quantos);
size_t RegistrosPorPedaco();

// `Faz(i)` for each piece from 0 to `Pedacos` - 1, on the workers (or on the caller's thread when
// there is no processor to spare), a few pieces ahead of the one being taken; `Toma(i)` on the
// caller's thread, in order, once piece i is made. An exception of `Faz(i)` is the caller's when
// piece i's turn comes, after every piece before it was taken, as it would have been had one
// thread made them all; one of `Toma` stops everything too. Nothing runs on the workers once
// EmOrdem has returned or thrown.
void EmOrdem(size_t Pedacos, const std::function<void(size_t)>& Faz, const std::function<void(size_t)>& Toma);

}  // namespace sped
