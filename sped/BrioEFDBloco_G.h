/*
 * Keeps the block G records in memory and offers the calls that turn them into lines of text. A
 * caller fills the tree through the New methods, parents before children, and then has the block
 * written between its opening G001 and closing G990. The records and the per-register counter live
 * in the same object, so one instance serves one block at a time.
 */
#pragma once
// Writer of block G: ICMS credit on fixed assets (CIAP).
#include <memory>
#include <string>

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

    // The block keeps ownership through its unique_ptr, so callers must not delete this pointer.
    TRegistroG001* RegistroG001() const { return FRegistroG001.get(); }
    TRegistroG990* RegistroG990() const { return FRegistroG990.get(); }

    // Creates nothing: the block has a single G001, and this hands back the same object as
    // RegistroG001().
    TRegistroG001* RegistroG001New() { return FRegistroG001.get(); }
    TRegistroG110* RegistroG110New() { return FRegistroG001->RegistroG110.New(); }
    TRegistroG125* RegistroG125New();
    TRegistroG126* RegistroG126New();
    TRegistroG130* RegistroG130New();
    TRegistroG140* RegistroG140New();

    void WriteRegistroG001();
    void WriteRegistroG990();
    void LimpaRegistros() override;

    // Valor answers 0 for a code the counter does not list, so these getters do not throw.
    int RegistroG110Count() const { return FContador.Valor("G110"); }
    int RegistroG125Count() const { return FContador.Valor("G125"); }
    int RegistroG126Count() const { return FContador.Valor("G126"); }
    int RegistroG130Count() const { return FContador.Valor("G130"); }
    int RegistroG140Count() const { return FContador.Valor("G140"); }
    // 9900 rows of the registers between G001 and G990, in the file's order.
    TContagemRegistros Contagem9900() const { return FContador.Linhas(); }

private:
    std::string Data(rtl::TDateTime Valor) const { return LFill(Valor, "ddmmyyyy", true); }
    std::string Valor(Currency Valor) const { return LFill(Valor.ToDouble(), 0, 2); }
    void AddLinha(const std::string& Linha, const char* Registro);
    void WriteRegistroG110();
    // Child writers take the parent record because the lists of children live inside it; G126 and
    // G130 both hang from G125.
    void WriteRegistroG125(const TRegistroG110& Pai);
    void WriteRegistroG126(const TRegistroG125& Pai);
    void WriteRegistroG130(const TRegistroG125& Pai);
    void WriteRegistroG140(const TRegistroG130& Pai);

    std::unique_ptr<TRegistroG001> FRegistroG001;
    std::unique_ptr<TRegistroG990> FRegistroG990;
    TContadorRegistros FContador;
};

}  // namespace sped
