#pragma once
// Writer of block K: production and stock control.
#include <memory>

#include "sped/BrioEFDBloco_K_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0;

class TBloco_K : public TBrioSPED {
public:
    TBloco_K();
    ~TBloco_K() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    TRegistroK001* RegistroK001() const { return FRegistroK001.get(); }
    TRegistroK990* RegistroK990() const { return FRegistroK990.get(); }
    TRegistroK001* RegistroK001New() { return FRegistroK001.get(); }

    void WriteRegistroK001();
    void WriteRegistroK990();
    void LimpaRegistros() override;
    // 9900 rows of the registers between K001 and K990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    std::unique_ptr<TRegistroK001> FRegistroK001;
    std::unique_ptr<TRegistroK990> FRegistroK990;
    TContadorRegistros FContador;
};

}  // namespace sped
