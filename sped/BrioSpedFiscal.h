/*
 * Declares the object that owns the nine blocks of the fiscal file and drives their writing.
 * Callers reach the blocks through the accessors, then either call SaveFileTXT for the whole file
 * or IniciaGeracao followed by the WriteBloco methods. These share the tally kept in block 9, and
 * each writer first runs the ones before it that are still pending.
 */
#pragma once
// The SPED EFD ICMS/IPI file: blocks 0, C, D, E, G, H, K, 1 and 9 written in
// turn to one file, with the 9900 tally of block 9.
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBlocos.h"
#include "sped/BrioSPEDArquivo.h"
#include "sped/BrioTXTClass.h"

namespace sped {

// Forward declarations are enough here because the constructor and destructor are defined in the
// .cpp, where the types are complete for unique_ptr to delete.
class TBloco_0;
class TBloco_1;
class TBloco_9;
class TBloco_C;
class TBloco_D;
class TBloco_E;
class TBloco_G;
class TBloco_H;
class TBloco_K;
class TChecksBloco_C;
class TEventsBloco_0;
class TEventsBloco_C;
class TEventsBloco_D;
class TEventsBloco_E;

class TBrioSPEDFiscal : public TBrioSPEDArquivo {
public:
    TBrioSPEDFiscal();
    ~TBrioSPEDFiscal() override;
    // Block C holds a pointer back to this object, which in a copy would still aim at the old one.
    TBrioSPEDFiscal(const TBrioSPEDFiscal&) = delete;
    TBrioSPEDFiscal& operator=(const TBrioSPEDFiscal&) = delete;

    std::string About() const { return "BrioSpedFiscal Ver: 1.02"; }

    TChecksBloco_C* ChecksBloco_C() const { return FChecksBloco_C.get(); }
    TEventsBloco_0* EventsBloco_0() const { return FEventsBloco_0.get(); }
    TEventsBloco_C* EventsBloco_C() const { return FEventsBloco_C.get(); }
    TEventsBloco_D* EventsBloco_D() const { return FEventsBloco_D.get(); }
    TEventsBloco_E* EventsBloco_E() const { return FEventsBloco_E.get(); }

    const rtl::TStringList& Conteudo() const;

    // The blocks stay owned by this object, so these pointers are valid only while it lives.
    TBloco_0* Bloco_0() const { return FBloco_0.get(); }
    TBloco_1* Bloco_1() const { return FBloco_1.get(); }
    TBloco_9* Bloco_9() const { return FBloco_9.get(); }
    TBloco_C* Bloco_C() const { return FBloco_C.get(); }
    TBloco_D* Bloco_D() const { return FBloco_D.get(); }
    TBloco_E* Bloco_E() const { return FBloco_E.get(); }
    TBloco_G* Bloco_G() const { return FBloco_G.get(); }
    TBloco_H* Bloco_H() const { return FBloco_H.get(); }
    TBloco_K* Bloco_K() const { return FBloco_K.get(); }

    void IniciaGeracao();
    void SaveFileTXT();
    void WriteBloco_0();
    // Pass true to close the block, false for a slice with more to follow.
    void WriteBloco_C(bool FechaBloco);
    void WriteBloco_D();
    void WriteBloco_E();
    void WriteBloco_G();
    void WriteBloco_H();
    void WriteBloco_K();
    void WriteBloco_1();
    void WriteBloco_9();

private:
    struct TQuadroBloco;
    void EscreveBloco(const TQuadroBloco& Quadro);
    void Add9900(const std::string& REG_BLC, int QTD_REG_BLC);
    void Add9900(const TContagemRegistros& Linhas);
    void ParaCadaBloco(const std::function<void(TBrioSPED&)>& Acao) const override;
    [[noreturn]] void Erro(const std::string& Mensagem) const override;
    void PeriodoAlterado(bool Inicio) override;

    // Declared first and so destroyed last: the other blocks keep plain pointers to it.
    std::unique_ptr<TBloco_0> FBloco_0;
    std::unique_ptr<TBloco_1> FBloco_1;
    std::unique_ptr<TBloco_9> FBloco_9;
    std::unique_ptr<TBloco_C> FBloco_C;
    std::unique_ptr<TBloco_D> FBloco_D;
    std::unique_ptr<TBloco_E> FBloco_E;
    std::unique_ptr<TBloco_G> FBloco_G;
    std::unique_ptr<TBloco_H> FBloco_H;
    std::unique_ptr<TBloco_K> FBloco_K;
    std::unique_ptr<TChecksBloco_C> FChecksBloco_C;
    std::unique_ptr<TEventsBloco_0> FEventsBloco_0;
    std::unique_ptr<TEventsBloco_C> FEventsBloco_C;
    std::unique_ptr<TEventsBloco_D> FEventsBloco_D;
    std::unique_ptr<TEventsBloco_E> FEventsBloco_E;
};

}  // namespace sped
