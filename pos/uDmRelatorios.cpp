/*
 * Clears the global pointer when the instance it names is destroyed.
 */
#include "pos/uDmRelatorios.h"

TDmRelatorios* DmRelatorios = nullptr;

TDmRelatorios::TDmRelatorios() = default;

TDmRelatorios::~TDmRelatorios() {
    if (DmRelatorios == this) DmRelatorios = nullptr;
}
