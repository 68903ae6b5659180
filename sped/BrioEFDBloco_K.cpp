#include "sped/BrioEFDBloco_K.h"

namespace sped {

TBloco_K::TBloco_K()
    : FRegistroK001(std::make_unique<TRegistroK001>()),
      FRegistroK990(std::make_unique<TRegistroK990>()),
      FContador({"K100", "K200", "K210", "K215", "K220", "K230", "K235", "K250", "K255", "K260",
                 "K265", "K270", "K275", "K280"}) {}

TBloco_K::~TBloco_K() = default;

void TBloco_K::LimpaRegistros() {
    FRegistroK001 = std::make_unique<TRegistroK001>();
    FRegistroK990 = std::make_unique<TRegistroK990>();
    FContador.Zera();
    Conteudo().Clear();
}

void TBloco_K::WriteRegistroK001() {
    Add(LFill("K001") + LFill(Ord(FRegistroK001->IND_MOV), 0));
    ++FRegistroK990->QTD_LIN_K;
}

void TBloco_K::WriteRegistroK990() {
    ++FRegistroK990->QTD_LIN_K;
    Add(LFill("K990") + LFill(static_cast<int64_t>(FRegistroK990->QTD_LIN_K), 0));
}

}  // namespace sped
