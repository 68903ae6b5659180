#pragma once
// One test of the running test program in a child process: the same
// executable started again with a test filter and its own environment, for
// tests that kill the child mid-way and look at what it left behind.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Runs the test (a gtest filter) in a child and waits for it; returns its wait status.
int RodaTesteFilho(const std::string& filtro, const std::vector<std::pair<std::string, std::string>>& ambiente);

// The same, killed with SIGKILL `msAteMatar` milliseconds after its start unless it ended
// before (a negative time waits for it to end).
int RodaTesteFilhoMorto(const std::string& filtro, const std::vector<std::pair<std::string, std::string>>& ambiente,
                        int msAteMatar);

// The same, stopped (SIGSTOP) as soon as `pronto` holds (polled every fraction of a
// millisecond while the child runs) and killed once stopped. `NoPonto` is what `noPonto` said of
// the stopped child, so that a test knows where the kill landed, not only when it was sent;
// false when the child ended before `pronto` held.
struct TMorteNoPonto {
    int Estado = -1;
    bool NoPonto = false;
};
TMorteNoPonto RodaTesteFilhoMortoNoPonto(const std::string& filtro,
                                         const std::vector<std::pair<std::string, std::string>>& ambiente,
                                         const std::function<bool()>& pronto, const std::function<bool()>& noPonto);

// A child given QUENDOR_MORTE_AO_RENOMEAR (a path, or a file name in any folder) kills itself
// (SIGKILL) at the rename that would give a file that name, when the file is still under its
// temporary name: it first writes into QUENDOR_MORTE_REGISTRO that name and its size then
// ("<name>\n<bytes>\n").
struct TMorteAoRenomear {
    std::string Temporario;  // empty: the child was not killed at a rename
    long long Tamanho = -1;  // of the temporary file at the kill; -1 when it was not there
};
std::vector<std::pair<std::string, std::string>> MorteAoRenomear(const std::string& arquivo,
                                                                 const std::string& registro);
TMorteAoRenomear LeMorteAoRenomear(const std::string& registro);

// A child test that writes a file under a temporary name and renames it into its final one,
// killed inside that window: stopped and killed as the temporary file reaches each of `pontos`
// sizes (from just made to 7/8 of the whole file's `tamanho` bytes), then at the rename itself,
// the temporary file complete. Before each run `prepara` puts the older file in place; after
// each kill `confere` checks what was left (`onde` says where the kill landed). Each kill is
// asserted to have landed while the temporary file stood; a point the child ran past before it
// was stopped is tried again, at most twice, and said in the output.
void MataNaJanelaDoTemporario(const std::string& filtro,
                              const std::vector<std::pair<std::string, std::string>>& ambiente,
                              const std::string& temporario, const std::string& final, size_t tamanho, int pontos,
                              const std::function<void()>& prepara,
                              const std::function<void(const std::string& onde)>& confere);

// The status of a child killed with SIGKILL.
bool MortoPorSIGKILL(int estado);

}  // namespace testsupport
