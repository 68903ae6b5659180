#pragma once
// Block D of the EFD-Contribuições file: only its opening and closing lines.
#include <memory>

#include "sped/BrioEPCBlocos.h"

namespace sped::epc {

class TRegistroD001 : public TOpenBlocoEPC {};

class TBloco_D : public TBlocoEPC {
public:
    TBloco_D() : TBlocoEPC("D001", "D990", {}) { NovosRegistros(); }

    TRegistroD001* RegistroD001() const { return FRegistroD001.get(); }
    TRegistroD001* RegistroD001New() { return FRegistroD001.get(); }

protected:
    TOpenBlocos& Abertura() override { return *FRegistroD001; }
    void WriteRegistros() override {}
    void NovosRegistros() override { FRegistroD001 = std::make_unique<TRegistroD001>(); }

private:
    std::unique_ptr<TRegistroD001> FRegistroD001;
};

}  // namespace sped::epc
