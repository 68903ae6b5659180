#pragma once
// Writer of block C: goods and services documents (ICMS/IPI).
#include <memory>

#include "sped/BrioEFDBloco_C_Class.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSped.h"

namespace sped {

class TBloco_0;
class TBrioSPEDFiscal;

class TBloco_C : public TBrioSPED {
public:
    TBloco_C();
    ~TBloco_C() override;

    // Register 0000 and the shared lists (not owned).
    TBloco_0* Bloco_0 = nullptr;
    // The component, through which the writer reaches EventsBloco_C and ChecksBloco_C.
    TBrioSPEDFiscal* Owner = nullptr;

    TRegistroC001* RegistroC001() const { return FRegistroC001.get(); }
    TRegistroC990* RegistroC990() const { return FRegistroC990.get(); }
    TRegistroC001* RegistroC001New() { return FRegistroC001.get(); }

    void WriteRegistroC001();
    void WriteRegistroC990();
    void LimpaRegistros() override;
    // 9900 rows of the registers between C001 and C990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    std::unique_ptr<TRegistroC001> FRegistroC001;
    std::unique_ptr<TRegistroC990> FRegistroC990;
    TContadorRegistros FContador;
    bool FAberturaGravada = false;
};

}  // namespace sped
