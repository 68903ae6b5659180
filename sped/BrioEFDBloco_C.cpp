#include "sped/BrioEFDBloco_C.h"

namespace sped {

TBloco_C::TBloco_C()
    : FRegistroC001(std::make_unique<TRegistroC001>()),
      FRegistroC990(std::make_unique<TRegistroC990>()),
      FContador({"C100", "C101", "C105", "C110", "C111", "C112", "C113", "C114", "C115", "C116",
                 "C120", "C130", "C140", "C141", "C160", "C165", "C170", "C171", "C172", "C173",
                 "C174", "C175", "C176", "C177", "C178", "C179", "C190", "C195", "C197", "C300",
                 "C310", "C320", "C321", "C350", "C370", "C390", "C400", "C405", "C410", "C420",
                 "C425", "C460", "C470", "C490", "C495", "C500", "C510", "C590", "C600", "C601",
                 "C610", "C690", "C700", "C790", "C791", "C800", "C850", "C860", "C890"}) {}

TBloco_C::~TBloco_C() = default;

void TBloco_C::LimpaRegistros() {
    FRegistroC001 = std::make_unique<TRegistroC001>();
    FRegistroC990 = std::make_unique<TRegistroC990>();
    FContador.Zera();
    FAberturaGravada = false;
    Conteudo().Clear();
}

void TBloco_C::WriteRegistroC001() {
    // Block C may be written in several passes; its opening line goes out once.
    if (FAberturaGravada) return;
    FAberturaGravada = true;
    Add(LFill("C001") + LFill(Ord(FRegistroC001->IND_MOV), 0));
    ++FRegistroC990->QTD_LIN_C;
}

void TBloco_C::WriteRegistroC990() {
    ++FRegistroC990->QTD_LIN_C;
    Add(LFill("C990") + LFill(static_cast<int64_t>(FRegistroC990->QTD_LIN_C), 0));
}

}  // namespace sped
