#pragma once
// Small rules shared by the group writers of the NF-e.
#include <string>

namespace nfe::escrita {

// Empty after trimming.
bool Vazio(const std::string& s);
// The alert of a repeated group with more items than the layout allows.
std::string MaximoOcorrencias(int maximo);

}  // namespace nfe::escrita
