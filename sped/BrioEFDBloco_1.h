#pragma once
// Writer of block 1: other information.
#include <memory>

#include "sped/BrioEFDBloco_1_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0;

class TBloco_1 : public TBrioSPED {
public:
    TBloco_1();
    ~TBloco_1() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;

    TRegistro1001* Registro1001() const { return FRegistro1001.get(); }
    TRegistro1990* Registro1990() const { return FRegistro1990.get(); }
    TRegistro1001* Registro1001New() { return FRegistro1001.get(); }

    void WriteRegistro1001();
    void WriteRegistro1990();
    void LimpaRegistros() override;
    // 9900 rows of the registers between 1001 and 1990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    std::unique_ptr<TRegistro1001> FRegistro1001;
    std::unique_ptr<TRegistro1990> FRegistro1990;
    TContadorRegistros FContador;
};

}  // namespace sped
