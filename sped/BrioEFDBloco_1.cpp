#include "sped/BrioEFDBloco_1.h"

namespace sped {

TBloco_1::TBloco_1()
    : FRegistro1001(std::make_unique<TRegistro1001>()),
      FRegistro1990(std::make_unique<TRegistro1990>()),
      FContador({"1010", "1100", "1105", "1110", "1200", "1210", "1300", "1310", "1320", "1350",
                 "1360", "1370", "1390", "1391", "1400", "1500", "1510", "1600", "1700", "1710",
                 "1800", "1900", "1910", "1920", "1921", "1922", "1923", "1925", "1926"}) {}

TBloco_1::~TBloco_1() = default;

void TBloco_1::LimpaRegistros() {
    FRegistro1001 = std::make_unique<TRegistro1001>();
    FRegistro1990 = std::make_unique<TRegistro1990>();
    FContador.Zera();
    Conteudo().Clear();
}

void TBloco_1::WriteRegistro1001() {
    Add(LFill("1001") + LFill(Ord(FRegistro1001->IND_MOV), 0));
    ++FRegistro1990->QTD_LIN_1;
}

void TBloco_1::WriteRegistro1990() {
    ++FRegistro1990->QTD_LIN_1;
    Add(LFill("1990") + LFill(static_cast<int64_t>(FRegistro1990->QTD_LIN_1), 0));
}

}  // namespace sped
