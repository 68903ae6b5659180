#include "sped/BrioEFDBloco_D.h"

namespace sped {

TBloco_D::TBloco_D()
    : FRegistroD001(std::make_unique<TRegistroD001>()),
      FRegistroD990(std::make_unique<TRegistroD990>()),
      FContador({"D100", "D101", "D110", "D120", "D130", "D140", "D150", "D160", "D161", "D162",
                 "D170", "D180", "D190", "D195", "D197", "D300", "D301", "D310", "D350", "D355",
                 "D360", "D365", "D370", "D390", "D400", "D410", "D411", "D420", "D500", "D510",
                 "D530", "D590", "D600", "D610", "D690", "D695", "D696", "D697"}) {}

TBloco_D::~TBloco_D() = default;

void TBloco_D::LimpaRegistros() {
    FRegistroD001 = std::make_unique<TRegistroD001>();
    FRegistroD990 = std::make_unique<TRegistroD990>();
    FContador.Zera();
    Conteudo().Clear();
}

void TBloco_D::WriteRegistroD001() {
    Add(LFill("D001") + LFill(Ord(FRegistroD001->IND_MOV), 0));
    ++FRegistroD990->QTD_LIN_D;
}

void TBloco_D::WriteRegistroD990() {
    ++FRegistroD990->QTD_LIN_D;
    Add(LFill("D990") + LFill(static_cast<int64_t>(FRegistroD990->QTD_LIN_D), 0));
}

}  // namespace sped
