/*
 * Tells whether a printer with the given serial number is in the list.
 */
#include "sped/BrioEFDBloco_C_Class.h"

namespace sped {

bool TRegistroC400List::LocalizaRegistro(const std::string& pECF_FAB) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->ECF_FAB == pECF_FAB) return true;
    return false;
}

}  // namespace sped
