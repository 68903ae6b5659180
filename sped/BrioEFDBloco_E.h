#pragma once
// Writer of block E: ICMS and IPI assessment.
#include <memory>

#include "sped/BrioEFDBloco_E_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0;

class TBloco_E : public TBrioSPED {
public:
    TBloco_E();
    ~TBloco_E() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    TWriteRegistroEvent OnBeforeWriteRegistroE990, OnWriteRegistroE990, OnAfterWriteRegistroE990;

    TRegistroE001* RegistroE001() const { return FRegistroE001.get(); }
    TRegistroE990* RegistroE990() const { return FRegistroE990.get(); }
    TRegistroE001* RegistroE001New() { return FRegistroE001.get(); }

    void WriteRegistroE001();
    void WriteRegistroE990();
    void LimpaRegistros() override;
    // 9900 rows of the registers between E001 and E990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas({"E100", "E110"}); }

private:
    std::unique_ptr<TRegistroE001> FRegistroE001;
    std::unique_ptr<TRegistroE990> FRegistroE990;
    TContadorRegistros FContador;
};

}  // namespace sped
