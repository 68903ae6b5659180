#pragma once
// One test of the running test program in a child process: the same
// executable started again with a test filter and its own environment, for
// tests that kill the child mid-way and look at what it left behind.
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

// The status of a child killed with SIGKILL.
bool MortoPorSIGKILL(int estado);

}  // namespace testsupport
