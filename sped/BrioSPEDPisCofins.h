#pragma once
// The EFD-Contribuições (PIS/COFINS) file: blocks 0, A, C, D, F, M, 1 and 9
// written in turn to one file, block 9 tallying the lines of every register.
// The file is built under a temporary name and takes its own name when
// block 9 is complete.
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSPEDArquivo.h"
#include "sped/BrioTXTClass.h"

namespace sped {
class TBloco_9;
}

namespace sped::epc {

class TBlocoEPC;
class TBloco_0;
class TBloco_1;
class TBloco_A;
class TBloco_C;
class TBloco_D;
class TBloco_F;
class TBloco_M;

class TBrioSPEDPisCofins : public sped::TBrioSPEDArquivo {
public:
    TBrioSPEDPisCofins();
    ~TBrioSPEDPisCofins() override;
    TBrioSPEDPisCofins(const TBrioSPEDPisCofins&) = delete;
    TBrioSPEDPisCofins& operator=(const TBrioSPEDPisCofins&) = delete;

    TBloco_0* Bloco_0() const { return FBloco_0.get(); }
    TBloco_A* Bloco_A() const { return FBloco_A.get(); }
    TBloco_C* Bloco_C() const { return FBloco_C.get(); }
    TBloco_D* Bloco_D() const { return FBloco_D.get(); }
    TBloco_F* Bloco_F() const { return FBloco_F.get(); }
    TBloco_M* Bloco_M() const { return FBloco_M.get(); }
    TBloco_1* Bloco_1() const { return FBloco_1.get(); }
    sped::TBloco_9* Bloco_9() const { return FBloco_9.get(); }

    // Starts a file: the period, folder and name set; an old file of that
    // name is deleted.
    void IniciaGeracao();
    // The whole file in one call.
    void SaveFileTXT();
    // Each block writes the blocks before it that are not written yet; a
    // failure drops the file and every register.
    void WriteBloco_0();
    void WriteBloco_A();
    void WriteBloco_C();
    void WriteBloco_D();
    void WriteBloco_F();
    void WriteBloco_M();
    void WriteBloco_1();
    void WriteBloco_9();

private:
    void ParaCadaBloco(const std::function<void(sped::TBrioSPED&)>& Acao) const override;
    [[noreturn]] void Erro(const std::string& Mensagem) const override;
    template <typename F>
    void Protegido(F Acao);
    void EscreveBloco(TBlocoEPC& Bloco);
    void Add9900(const std::string& REG_BLC, int QTD_REG_BLC);
    // The first block not written yet may write its documents ahead; the others not.
    void LiberaProximo();

    std::unique_ptr<TBloco_0> FBloco_0;
    std::unique_ptr<TBloco_A> FBloco_A;
    std::unique_ptr<TBloco_C> FBloco_C;
    std::unique_ptr<TBloco_D> FBloco_D;
    std::unique_ptr<TBloco_F> FBloco_F;
    std::unique_ptr<TBloco_M> FBloco_M;
    std::unique_ptr<TBloco_1> FBloco_1;
    std::unique_ptr<sped::TBloco_9> FBloco_9;
};

}  // namespace sped::epc
