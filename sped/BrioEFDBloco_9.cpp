/*
 * Writes the closing block from counts that the caller puts in its records. The opening line
 * counts itself in QTD_LIN_9; the other writers just print the totals they find, so these must be
 * complete before 9990 and 9999 are written. LimpaRegistros also builds the records, from the
 * constructor.
 */
#include "sped/BrioEFDBloco_9.h"

namespace sped {

TBloco_9::TBloco_9() { LimpaRegistros(); }
TBloco_9::~TBloco_9() = default;

void TBloco_9::LimpaRegistros() {
    FRegistro9001 = std::make_unique<TRegistro9001>();
    FRegistro9900 = std::make_unique<TRegistro9900List>();
    FRegistro9990 = std::make_unique<TRegistro9990>();
    FRegistro9999 = std::make_unique<TRegistro9999>();
    LimpaConteudo();
}

void TBloco_9::WriteRegistro9001() {
    Add(LFill("9001") + LFill(Ord(FRegistro9001->IND_MOV), 0));
    ++FRegistro9990->QTD_LIN_9;
}

void TBloco_9::WriteRegistro9900() {
    for (int i = 0; i < FRegistro9900->Count(); ++i) {
        const TRegistro9900& r = *FRegistro9900->Items(i);
        Add(LFill("9900") + LFill(r.REG_BLC) + LFill(static_cast<int64_t>(r.QTD_REG_BLC), 0));
    }
}

void TBloco_9::WriteRegistro9990() {
    Add(LFill("9990") + LFill(static_cast<int64_t>(FRegistro9990->QTD_LIN_9), 0));
}

void TBloco_9::WriteRegistro9999() {
    Add(LFill("9999") + LFill(static_cast<int64_t>(FRegistro9999->QTD_LIN), 0));
}

}  // namespace sped
