#include "sped/BrioEFDBloco_G.h"

namespace sped {

TBloco_G::TBloco_G()
    : FRegistroG001(std::make_unique<TRegistroG001>()),
      FRegistroG990(std::make_unique<TRegistroG990>()),
      FContador({"G110", "G125", "G126", "G130", "G140"}) {}

TBloco_G::~TBloco_G() = default;

void TBloco_G::LimpaRegistros() {
    FRegistroG001 = std::make_unique<TRegistroG001>();
    FRegistroG990 = std::make_unique<TRegistroG990>();
    FContador.Zera();
    Conteudo().Clear();
}

void TBloco_G::WriteRegistroG001() {
    Add(LFill("G001") + LFill(Ord(FRegistroG001->IND_MOV), 0));
    ++FRegistroG990->QTD_LIN_G;
}

void TBloco_G::WriteRegistroG990() {
    ++FRegistroG990->QTD_LIN_G;
    Add(LFill("G990") + LFill(static_cast<int64_t>(FRegistroG990->QTD_LIN_G), 0));
}

}  // namespace sped
