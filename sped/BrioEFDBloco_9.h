/*
 * Declares the writer of block 9 and the four records it owns. The caller fills the counts through
 * the getters, then writes 9001, 9900, 9990 and 9999 in that order. LimpaRegistros replaces the
 * records, which ends the life of pointers taken from the getters.
 */
#pragma once
// Writer of block 9: one 9900 row per register type written, and the totals.
#include <memory>

#include "sped/BrioEFDBloco_9_Class.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_9 : public TBrioSPED {
public:
    TBloco_9();
    ~TBloco_9() override;

    TRegistro9001* Registro9001() const { return FRegistro9001.get(); }
    TRegistro9900List* Registro9900() const { return FRegistro9900.get(); }
    TRegistro9990* Registro9990() const { return FRegistro9990.get(); }
    TRegistro9999* Registro9999() const { return FRegistro9999.get(); }

    void WriteRegistro9001();
    void WriteRegistro9900();
    void WriteRegistro9990();
    void WriteRegistro9999();
    void LimpaRegistros() override;

private:
    std::unique_ptr<TRegistro9001> FRegistro9001;
    std::unique_ptr<TRegistro9900List> FRegistro9900;
    std::unique_ptr<TRegistro9990> FRegistro9990;
    std::unique_ptr<TRegistro9999> FRegistro9999;
};

}  // namespace sped
