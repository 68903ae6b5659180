#pragma once
// Writer of block H: inventory.
#include <memory>

#include "sped/BrioEFDBloco_H_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0;

class TBloco_H : public TBrioSPED {
public:
    TBloco_H();
    ~TBloco_H() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    TRegistroH001* RegistroH001() const { return FRegistroH001.get(); }
    TRegistroH990* RegistroH990() const { return FRegistroH990.get(); }
    TRegistroH001* RegistroH001New() { return FRegistroH001.get(); }

    void WriteRegistroH001();
    void WriteRegistroH990();
    void LimpaRegistros() override;
    // 9900 rows of the registers between H001 and H990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    std::unique_ptr<TRegistroH001> FRegistroH001;
    std::unique_ptr<TRegistroH990> FRegistroH990;
    TContadorRegistros FContador;
};

}  // namespace sped
