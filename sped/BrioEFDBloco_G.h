#pragma once
// Writer of block G: ICMS credit on fixed assets (CIAP).
#include <memory>

#include "sped/BrioEFDBloco_G_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0;

class TBloco_G : public TBrioSPED {
public:
    TBloco_G();
    ~TBloco_G() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    TRegistroG001* RegistroG001() const { return FRegistroG001.get(); }
    TRegistroG990* RegistroG990() const { return FRegistroG990.get(); }
    TRegistroG001* RegistroG001New() { return FRegistroG001.get(); }

    void WriteRegistroG001();
    void WriteRegistroG990();
    void LimpaRegistros() override;
    // 9900 rows of the registers between G001 and G990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    std::unique_ptr<TRegistroG001> FRegistroG001;
    std::unique_ptr<TRegistroG990> FRegistroG990;
    TContadorRegistros FContador;
};

}  // namespace sped
