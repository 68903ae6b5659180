#include "sped/BrioEFDBloco_E.h"

namespace sped {

TBloco_E::TBloco_E()
    : FRegistroE001(std::make_unique<TRegistroE001>()),
      FRegistroE990(std::make_unique<TRegistroE990>()),
      FContador({"E100", "E110", "E111", "E112", "E113", "E115", "E116", "E200", "E210", "E220",
                 "E230", "E240", "E250", "E300", "E310", "E311", "E312", "E313", "E316", "E500",
                 "E510", "E520", "E530"}) {}

TBloco_E::~TBloco_E() = default;

void TBloco_E::LimpaRegistros() {
    FRegistroE001 = std::make_unique<TRegistroE001>();
    FRegistroE990 = std::make_unique<TRegistroE990>();
    FContador.Zera();
    Conteudo().Clear();
}

void TBloco_E::WriteRegistroE001() {
    Add(LFill("E001") + LFill(Ord(FRegistroE001->IND_MOV), 0));
    ++FRegistroE990->QTD_LIN_E;
}

void TBloco_E::WriteRegistroE990() {
    auto adicional = [this](const TWriteRegistroEvent& evento) {
        if (!evento) return;
        std::string texto;
        evento(texto);
        if (!texto.empty()) Add(texto);
    };
    adicional(OnBeforeWriteRegistroE990);
    ++FRegistroE990->QTD_LIN_E;
    std::string linha = LFill("E990") + LFill(static_cast<int64_t>(FRegistroE990->QTD_LIN_E), 0);
    if (OnWriteRegistroE990) OnWriteRegistroE990(linha);
    Add(linha);
    adicional(OnAfterWriteRegistroE990);
}

}  // namespace sped
