#include "sped/BrioEFDBloco_H.h"

namespace sped {

TBloco_H::TBloco_H()
    : FRegistroH001(std::make_unique<TRegistroH001>()),
      FRegistroH990(std::make_unique<TRegistroH990>()),
      FContador({"H005", "H010", "H020"}) {}

TBloco_H::~TBloco_H() = default;

void TBloco_H::LimpaRegistros() {
    FRegistroH001 = std::make_unique<TRegistroH001>();
    FRegistroH990 = std::make_unique<TRegistroH990>();
    FContador.Zera();
    Conteudo().Clear();
}

void TBloco_H::WriteRegistroH001() {
    Add(LFill("H001") + LFill(Ord(FRegistroH001->IND_MOV), 0));
    ++FRegistroH990->QTD_LIN_H;
}

void TBloco_H::WriteRegistroH990() {
    ++FRegistroH990->QTD_LIN_H;
    Add(LFill("H990") + LFill(static_cast<int64_t>(FRegistroH990->QTD_LIN_H), 0));
}

}  // namespace sped
