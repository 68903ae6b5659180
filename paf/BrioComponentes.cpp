/*
 * Checks the form of an NCM code before searching the loaded list, which is skipped while empty.
 */
#include "paf/BrioComponentes.h"

#include <algorithm>

namespace paf {

bool TBrioNCMs::Validar(const std::string& NCM) const {
    if (NCM.size() != 8 || !std::all_of(NCM.begin(), NCM.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return NCMs.empty() || std::find(NCMs.begin(), NCMs.end(), NCM) != NCMs.end();
}

}  // namespace paf
