/*
 * Takes each block through one cycle: make its lines, add its register counts to the 9900 list,
 * flush, empty, and mark it `Gravado`. Each WriteBloco method first calls the one before it, so
 * asking for block 9 runs the whole chain, and blocks already marked return at once. IniciaGeracao
 * must come before the first of them; SaveFileTXT calls it itself. Block 9 comes last because its
 * totals depend on the counts of the others.
 */
#include "sped/BrioSPEDPisCofins.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sped/BrioEFDBloco_9.h"
#include "sped/BrioEPCBloco_0.h"
#include "sped/BrioEPCBloco_1.h"
#include "sped/BrioEPCBloco_A.h"
#include "sped/BrioEPCBloco_C.h"
#include "sped/BrioEPCBloco_D.h"
#include "sped/BrioEPCBloco_F.h"
#include "sped/BrioEPCBloco_M.h"

namespace sped::epc {

namespace {

// Documents and items of a block kept in memory at most while the file is written.
constexpr int kLimiteAdiantamento = 2000;

}  // namespace

TBrioSPEDPisCofins::TBrioSPEDPisCofins()
    : FBloco_0(std::make_unique<TBloco_0>()),
      FBloco_A(std::make_unique<TBloco_A>()),
      FBloco_C(std::make_unique<TBloco_C>()),
      FBloco_D(std::make_unique<TBloco_D>()),
      FBloco_F(std::make_unique<TBloco_F>()),
      FBloco_M(std::make_unique<TBloco_M>()),
      FBloco_1(std::make_unique<TBloco_1>()),
      FBloco_9(std::make_unique<sped::TBloco_9>()) {
    AplicaConfiguracao();
    // The blocks whose documents grow with the month write them ahead.
    FBloco_A->SetLimiteAdiantamento(kLimiteAdiantamento);
    FBloco_C->SetLimiteAdiantamento(kLimiteAdiantamento);
    FBloco_F->SetLimiteAdiantamento(kLimiteAdiantamento);
}

void TBrioSPEDPisCofins::LiberaProximo() {
    // The first block not written may write ahead: its checks still report in the file's order.
    bool livre = FInicializado;
    // With blocks 0 and A written, C is allowed to write ahead and clears `livre`, so D, F, M and
    // 1 are not. Block 9 fails the cast and is passed over.
    ParaCadaBloco([&](TBrioSPED& x) {
        auto* bloco = dynamic_cast<TBlocoEPC*>(&x);
        if (!bloco) return;
        bloco->SetAdiantavel(livre && !bloco->Gravado);
        if (!bloco->Gravado) livre = false;
    });
}

TBrioSPEDPisCofins::~TBrioSPEDPisCofins() = default;

void TBrioSPEDPisCofins::ParaCadaBloco(const std::function<void(TBrioSPED&)>& Acao) const {
    // File order.
    Acao(*FBloco_0);
    Acao(*FBloco_A);
    Acao(*FBloco_C);
    Acao(*FBloco_D);
    Acao(*FBloco_F);
    Acao(*FBloco_M);
    Acao(*FBloco_1);
    Acao(*FBloco_9);
}

void TBrioSPEDPisCofins::Erro(const std::string& Mensagem) const { throw EBrioSPEDPisCofinsException(Mensagem); }

void TBrioSPEDPisCofins::IniciaGeracao() {
    // A call while a file is in progress changes nothing, so lines already written are kept.
    if (FInicializado) return;
    PreparaArquivo();
    // These totals and the 9900 list build up while the blocks are written, so what an earlier
    // file left must not carry over.
    FBloco_9->Registro9990()->QTD_LIN_9 = 0;
    FBloco_9->Registro9999()->QTD_LIN = 0;
    FBloco_9->Registro9900()->Clear();
    FInicializado = true;
    // Must follow the flag above, which LiberaProximo reads.
    LiberaProximo();
}

template <typename F>
void TBrioSPEDPisCofins::Protegido(F Acao) {
    // The bare `throw` hands the caller the original exception, whatever its type. The cancel also
    // clears `FInicializado`, so writing needs a new IniciaGeracao.
    try {
        Acao();
    } catch (...) {
        CancelaGeracao();
        throw;
    }
}

void TBrioSPEDPisCofins::SaveFileTXT() {
    Protegido([this] { IniciaGeracao(); });
    WriteBloco_9();
}

void TBrioSPEDPisCofins::Add9900(const std::string& REG_BLC, int QTD_REG_BLC) {
    sped::TRegistro9900* r = FBloco_9->Registro9900()->New();
    r->REG_BLC = REG_BLC;
    r->QTD_REG_BLC = QTD_REG_BLC;
}

void TBrioSPEDPisCofins::EscreveBloco(TBlocoEPC& Bloco) {
    if (Bloco.Gravado) return;
    // Thrown outside Protegido: a call made too early leaves the filled registers in place.
    if (!FInicializado) throw EBrioSPEDPisCofinsException("Métodos \"IniciaGeracao\" não foi executado");
    Protegido([&] {
        Bloco.WriteBloco();
        for (const TContagemRegistro& c : Bloco.Contagem9900()) Add9900(c.REG_BLC, c.QTD_REG_BLC);
        Bloco.WriteBuffer();
        Bloco.LimpaConteudo();
        // Set last, so a block whose flush failed is never taken as written.
        Bloco.Gravado = true;
    });
    LiberaProximo();
}

void TBrioSPEDPisCofins::WriteBloco_0() { EscreveBloco(*FBloco_0); }
void TBrioSPEDPisCofins::WriteBloco_A() {
    WriteBloco_0();
    EscreveBloco(*FBloco_A);
}
void TBrioSPEDPisCofins::WriteBloco_C() {
    WriteBloco_A();
    EscreveBloco(*FBloco_C);
}
void TBrioSPEDPisCofins::WriteBloco_D() {
    WriteBloco_C();
    EscreveBloco(*FBloco_D);
}
void TBrioSPEDPisCofins::WriteBloco_F() {
    WriteBloco_D();
    EscreveBloco(*FBloco_F);
}
void TBrioSPEDPisCofins::WriteBloco_M() {
    WriteBloco_F();
    EscreveBloco(*FBloco_M);
}
void TBrioSPEDPisCofins::WriteBloco_1() {
    WriteBloco_M();
    EscreveBloco(*FBloco_1);
}

void TBrioSPEDPisCofins::WriteBloco_9() {
    sped::TBloco_9& b = *FBloco_9;
    if (b.Gravado) return;
    // If no file was started, the chain throws here, before block 9 adds anything to the list.
    WriteBloco_1();
    Protegido([&] {
        Add9900("9001", 1);
        b.WriteRegistro9001();
        sped::TRegistro9900List& linhas = *b.Registro9900();
        // The count is read before this entry is added: with 20 entries it gives 23, the 20 plus
        // those for 9900, 9990 and 9999.
        Add9900("9900", linhas.Count() + 1 + 2);
        Add9900("9990", 1);
        Add9900("9999", 1);
        b.WriteRegistro9900();
        // The list is complete by now, so with 23 entries this adds 25 to what the counter already
        // holds.
        b.Registro9990()->QTD_LIN_9 += linhas.Count() + 2;
        b.WriteRegistro9990();
        int total = b.Registro9990()->QTD_LIN_9;
        ParaCadaBloco([&](TBrioSPED& x) {
            // The cast leaves block 9 out, as its lines are already the starting value of `total`.
            if (auto* bloco = dynamic_cast<TBlocoEPC*>(&x)) total += bloco->QTD_LIN();
        });
        b.Registro9999()->QTD_LIN = total;
        b.WriteRegistro9999();
        b.WriteBuffer();
        b.LimpaConteudo();
        b.Gravado = true;
        // Inside Protegido, so a failed sync or rename also drops the registers and the temporary
        // file.
        FechaArquivo();
    });
    LimpaBlocos();
    FInicializado = false;
}

}  // namespace sped::epc
