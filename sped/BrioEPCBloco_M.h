#pragma once
// Block M of the EFD-Contribuições file: only its opening and closing lines.
#include <memory>

#include "sped/BrioEPCBlocos.h"

namespace sped::epc {

class TRegistroM001 : public TOpenBlocoEPC {};

class TBloco_M : public TBlocoEPC {
public:
    TBloco_M() : TBlocoEPC("M001", "M990", {}) { NovosRegistros(); }

    TRegistroM001* RegistroM001() const { return FRegistroM001.get(); }
    TRegistroM001* RegistroM001New() { return FRegistroM001.get(); }

protected:
    TOpenBlocos& Abertura() override { return *FRegistroM001; }
    void WriteRegistros() override {}
    void NovosRegistros() override { FRegistroM001 = std::make_unique<TRegistroM001>(); }

private:
    std::unique_ptr<TRegistroM001> FRegistroM001;
};

}  // namespace sped::epc
