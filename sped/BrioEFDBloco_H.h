/*
 * Declares the inventory block, which owns its record tree, its closing total and its counter.
 * Records are added from H005 downwards, then WriteRegistroH001 writes the opening line and the
 * tree, and WriteRegistroH990 closes the block. LimpaRegistros returns the object to its empty
 * state for another run.
 */
#pragma once
// Writer of block H: inventory.
#include <memory>
#include <string>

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

    // Hands back the existing H001; only the registers below it can repeat.
    TRegistroH001* RegistroH001New() { return FRegistroH001.get(); }
    TRegistroH005* RegistroH005New() { return FRegistroH001->RegistroH005.New(); }
    TRegistroH010* RegistroH010New();
    TRegistroH020* RegistroH020New();

    void WriteRegistroH001();
    void WriteRegistroH990();
    void LimpaRegistros() override;

    // These count lines written, not records held: they stay at 0 until WriteRegistroH001 has run.
    int RegistroH005Count() const { return FContador.Valor("H005"); }
    int RegistroH010Count() const { return FContador.Valor("H010"); }
    int RegistroH020Count() const { return FContador.Valor("H020"); }
    // 9900 rows of the registers between H001 and H990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    std::string Valor(Currency Valor) const { return LFill(Valor.ToDouble(), 0, 2); }
    // Registro may be nullptr for a line that belongs to the block total only.
    void AddLinha(const std::string& Linha, const char* Registro);
    void WriteRegistroH005();
    void WriteRegistroH010(const TRegistroH005& Pai);
    void WriteRegistroH020(const TRegistroH010& Pai);

    std::unique_ptr<TRegistroH001> FRegistroH001;
    std::unique_ptr<TRegistroH990> FRegistroH990;
    TContadorRegistros FContador;
};

}  // namespace sped
