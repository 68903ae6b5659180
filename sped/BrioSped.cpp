/*
 * Clears a block by freeing its records, dropping its text, then creating records through virtual
 * hooks.
 */
#include "sped/BrioSped.h"

namespace sped {

TBrioSPED::TBrioSPED() = default;
TBrioSPED::~TBrioSPED() = default;

void TBrioSPED::CriaRegistros() {}
void TBrioSPED::LiberaRegistros() {}

void TBrioSPED::LimpaRegistros() {
    LiberaRegistros();
    LimpaConteudo();
    CriaRegistros();
}

}  // namespace sped
