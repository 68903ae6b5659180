#pragma once
// Writer of block D: transport and communication services.
#include <memory>

#include "sped/BrioEFDBloco_D_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0;

class TBloco_D : public TBrioSPED {
public:
    TBloco_D();
    ~TBloco_D() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    TWriteRegistroEvent OnBeforeWriteRegistroD100, OnBeforeWriteRegistroD110, OnBeforeWriteRegistroD510, OnWriteRegistroD100, OnWriteRegistroD110, OnWriteRegistroD510, OnAfterWriteRegistroD100, OnAfterWriteRegistroD110, OnAfterWriteRegistroD510;

    TRegistroD001* RegistroD001() const { return FRegistroD001.get(); }
    TRegistroD990* RegistroD990() const { return FRegistroD990.get(); }
    TRegistroD001* RegistroD001New() { return FRegistroD001.get(); }

    void WriteRegistroD001();
    void WriteRegistroD990();
    void LimpaRegistros() override;
    // 9900 rows of the registers between D001 and D990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    std::unique_ptr<TRegistroD001> FRegistroD001;
    std::unique_ptr<TRegistroD990> FRegistroD990;
    TContadorRegistros FContador;
};

}  // namespace sped
