/*
 * Generates the fiscal file block by block and collects the record counts that block 9 reports.
 * Each block writer first runs the one before it if that is still pending, so a call may enter at
 * any block and the output still comes out as 0, C, D, E, G, H, K, 1, 9. IniciaGeracao must run
 * first, or block 0 refuses to start. The Gravado flag of a block stops a second write, and
 * WriteBloco_9 turns the gathered 9900 rows into totals and closes the file.
 */
#include "sped/BrioSpedFiscal.h"

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_0_Events.h"
#include "sped/BrioEFDBloco_1.h"
#include "sped/BrioEFDBloco_9.h"
#include "sped/BrioEFDBloco_C.h"
#include "sped/BrioEFDBloco_C_Events.h"
#include "sped/BrioEFDBloco_D.h"
#include "sped/BrioEFDBloco_D_Events.h"
#include "sped/BrioEFDBloco_E.h"
#include "sped/BrioEFDBloco_E_Events.h"
#include "sped/BrioEFDBloco_G.h"
#include "sped/BrioEFDBloco_H.h"
#include "sped/BrioEFDBloco_K.h"

namespace sped {

namespace {
// Notes of block C in memory at most, counted as C100 and C170 records (about 0.8 kB each).
constexpr int kLimiteFatiaBlocoC = 20000;
}  // namespace

// The common frame of a block between 0 and 9.
struct TBrioSPEDFiscal::TQuadroBloco {
    TBrioSPED& Bloco;
    const char* Abertura;
    const char* Fechamento;
    std::function<bool()> ComDados;
    std::function<void()> EscreveAbertura;
    std::function<void()> EscreveFechamento;
    std::function<TContagemRegistros()> Contagem;
};

TBrioSPEDFiscal::TBrioSPEDFiscal()
    : FBloco_0(std::make_unique<TBloco_0>()),
      FBloco_1(std::make_unique<TBloco_1>()),
      FBloco_9(std::make_unique<TBloco_9>()),
      FBloco_C(std::make_unique<TBloco_C>()),
      FBloco_D(std::make_unique<TBloco_D>()),
      FBloco_E(std::make_unique<TBloco_E>()),
      FBloco_G(std::make_unique<TBloco_G>()),
      FBloco_H(std::make_unique<TBloco_H>()),
      FBloco_K(std::make_unique<TBloco_K>()),
      FChecksBloco_C(std::make_unique<TChecksBloco_C>(this)),
      FEventsBloco_0(std::make_unique<TEventsBloco_0>(this)),
      FEventsBloco_C(std::make_unique<TEventsBloco_C>(this)),
      FEventsBloco_D(std::make_unique<TEventsBloco_D>(this)),
      FEventsBloco_E(std::make_unique<TEventsBloco_E>(this)) {
    // These links are plain pointers into a block this object owns; block 9 takes none.
    FBloco_1->Bloco_0 = FBloco_0.get();
    FBloco_C->Bloco_0 = FBloco_0.get();
    FBloco_C->Owner = this;
    FBloco_C->SetLimiteFatia(kLimiteFatiaBlocoC);
    FBloco_D->Bloco_0 = FBloco_0.get();
    FBloco_E->Bloco_0 = FBloco_0.get();
    FBloco_G->Bloco_0 = FBloco_0.get();
    FBloco_H->Bloco_0 = FBloco_0.get();
    FBloco_K->Bloco_0 = FBloco_0.get();
    // Runs last, when the blocks exist and are linked. During the base constructor a virtual call
    // could not yet reach this class's ParaCadaBloco.
    AplicaConfiguracao();
}

TBrioSPEDFiscal::~TBrioSPEDFiscal() = default;

void TBrioSPEDFiscal::ParaCadaBloco(const std::function<void(TBrioSPED&)>& Acao) const {
    // File order.
    Acao(*FBloco_0);
    Acao(*FBloco_C);
    Acao(*FBloco_D);
    Acao(*FBloco_E);
    Acao(*FBloco_G);
    Acao(*FBloco_H);
    Acao(*FBloco_K);
    Acao(*FBloco_1);
    Acao(*FBloco_9);
}

void TBrioSPEDFiscal::Erro(const std::string& Mensagem) const { throw EBrioSPEDFiscalException(Mensagem); }

// Reads the base's date field, so the new date must be stored there before this runs; only the
// changed end of the period is copied into record 0000.
void TBrioSPEDFiscal::PeriodoAlterado(bool Inicio) {
    if (Inicio) FBloco_0->Registro0000()->DT_INI = FDT_INI;
    else FBloco_0->Registro0000()->DT_FIN = FDT_FIN;
}

const rtl::TStringList& TBrioSPEDFiscal::Conteudo() const { return FTXT->Conteudo(); }

// A repeated call during a generation does nothing, so SaveFileTXT can finish one begun by hand.
// If PreparaArquivo throws, FInicializado stays false and the next call starts over.
void TBrioSPEDFiscal::IniciaGeracao() {
    if (FInicializado) return;
    PreparaArquivo();

    // The closing totals build on these counters, in block 9 with +=, so a value left from an
    // earlier run would inflate them.
    FBloco_0->Registro0990()->QTD_LIN_0 = 0;
    FBloco_1->Registro1990()->QTD_LIN_1 = 0;
    FBloco_C->RegistroC990()->QTD_LIN_C = 0;
    FBloco_D->RegistroD990()->QTD_LIN_D = 0;
    FBloco_E->RegistroE990()->QTD_LIN_E = 0;
    FBloco_G->RegistroG990()->QTD_LIN_G = 0;
    FBloco_K->RegistroK990()->QTD_LIN_K = 0;
    FBloco_H->RegistroH990()->QTD_LIN_H = 0;
    FBloco_9->Registro9990()->QTD_LIN_9 = 0;
    FBloco_9->Registro9999()->QTD_LIN = 0;
    FBloco_9->Registro9900()->Clear();
    FInicializado = true;
}

// Blocks already written are skipped by their own flag. Both exits empty the blocks and clear
// FInicializado, so the next save begins a new generation; a failure also discards the temporary
// file.
void TBrioSPEDFiscal::SaveFileTXT() {
    try {
        IniciaGeracao();
        WriteBloco_0();
        WriteBloco_C(true);
        WriteBloco_D();
        WriteBloco_E();
        WriteBloco_G();
        WriteBloco_H();
        WriteBloco_K();
        WriteBloco_1();
        WriteBloco_9();
    } catch (...) {
        LimpaBlocos();
        FTXT->LimpaConteudo();
        DescartaTemporario();
        FInicializado = false;
        throw;
    }
    LimpaBlocos();
    FTXT->LimpaConteudo();
    FInicializado = false;
}

void TBrioSPEDFiscal::Add9900(const std::string& REG_BLC, int QTD_REG_BLC) {
    TRegistro9900* r = FBloco_9->Registro9900()->New();
    r->REG_BLC = REG_BLC;
    r->QTD_REG_BLC = QTD_REG_BLC;
}

void TBrioSPEDFiscal::Add9900(const TContagemRegistros& Linhas) {
    for (const TContagemRegistro& c : Linhas) Add9900(c.REG_BLC, c.QTD_REG_BLC);
}

// Rows go in as opening, details, closing, e.g. D001, the D details, D990. A block without data
// gets just the first and last, each with 1.
void TBrioSPEDFiscal::EscreveBloco(const TQuadroBloco& Quadro) {
    Quadro.EscreveAbertura();
    Add9900(Quadro.Abertura, 1);
    if (Quadro.ComDados()) Add9900(Quadro.Contagem());
    Add9900(Quadro.Fechamento, 1);
    Quadro.EscreveFechamento();
    Quadro.Bloco.WriteBuffer();
    // WriteBuffer drops the lines itself only when a line limit is set, so they are cleared here
    // in either case.
    Quadro.Bloco.LimpaConteudo();
    Quadro.Bloco.Gravado = true;
}

// Does not go through EscreveBloco because 0000 stands before the opening 0001. The other writers
// lead back here while block 0 is pending, so this check covers them too.
void TBrioSPEDFiscal::WriteBloco_0() {
    TBloco_0& b = *FBloco_0;
    if (b.Gravado) return;
    if (!FInicializado) throw EBrioSPEDFiscalException("Métodos \"IniciaGeracao\" não foi executado");
    Add9900("0000", 1);
    b.WriteRegistro0000();
    b.WriteRegistro0001();
    Add9900("0001", 1);
    if (b.Registro0001()->IND_MOV == TBrioIndMov::imComDados) Add9900(b.Contagem9900());
    Add9900("0990", 1);
    b.WriteRegistro0990();
    b.WriteBuffer();
    b.LimpaConteudo();
    b.Gravado = true;
}

// With FechaBloco false it writes one slice: the pending lines go out, but no C990, 9900 rows or
// Gravado flag, so further calls can follow until one closes the block.
void TBrioSPEDFiscal::WriteBloco_C(bool FechaBloco) {
    TBloco_C& b = *FBloco_C;
    if (b.Gravado) return;
    if (!FBloco_0->Gravado) WriteBloco_0();
    b.WriteRegistroC001();
    // A block without data has no further slices to wait for, so it is closed at once.
    if (b.RegistroC001()->IND_MOV == TBrioIndMov::imSemDados) FechaBloco = true;
    if (FechaBloco) {
        Add9900("C001", 1);
        if (b.RegistroC001()->IND_MOV == TBrioIndMov::imComDados) Add9900(b.Contagem9900());
        Add9900("C990", 1);
        b.WriteRegistroC990();
    }
    b.WriteBuffer();
    b.LimpaConteudo();
    if (FechaBloco) b.Gravado = true;
}

void TBrioSPEDFiscal::WriteBloco_D() {
    TBloco_D& b = *FBloco_D;
    if (b.Gravado) return;
    // Closes a block C that slices left open before D begins.
    if (!FBloco_C->Gravado) WriteBloco_C(true);
    EscreveBloco({b, "D001", "D990", [&] { return b.RegistroD001()->IND_MOV == TBrioIndMov::imComDados; },
                  [&] { b.WriteRegistroD001(); }, [&] { b.WriteRegistroD990(); }, [&] { return b.Contagem9900(); }});
}

void TBrioSPEDFiscal::WriteBloco_E() {
    TBloco_E& b = *FBloco_E;
    if (b.Gravado) return;
    if (!FBloco_D->Gravado) WriteBloco_D();
    EscreveBloco({b, "E001", "E990", [&] { return b.RegistroE001()->IND_MOV == TBrioIndMov::imComDados; },
                  [&] { b.WriteRegistroE001(); }, [&] { b.WriteRegistroE990(); }, [&] { return b.Contagem9900(); }});
}

void TBrioSPEDFiscal::WriteBloco_G() {
    TBloco_G& b = *FBloco_G;
    if (b.Gravado) return;
    if (!FBloco_E->Gravado) WriteBloco_E();
    // A period starting on 31/12/2010 skips block G, one starting on 01/01/2011 writes it. The
    // skipped block is flagged so the chain goes on, and it adds neither lines nor 9900 rows.
    if (FDT_INI < rtl::EncodeDate(2011, 1, 1)) {
        b.LimpaConteudo();
        b.Gravado = true;
        return;
    }
    EscreveBloco({b, "G001", "G990", [&] { return b.RegistroG001()->IND_MOV == TBrioIndMov::imComDados; },
                  [&] { b.WriteRegistroG001(); }, [&] { b.WriteRegistroG990(); }, [&] { return b.Contagem9900(); }});
}

void TBrioSPEDFiscal::WriteBloco_H() {
    TBloco_H& b = *FBloco_H;
    if (b.Gravado) return;
    if (!FBloco_G->Gravado) WriteBloco_G();
    EscreveBloco({b, "H001", "H990", [&] { return b.RegistroH001()->IND_MOV == TBrioIndMov::imComDados; },
                  [&] { b.WriteRegistroH001(); }, [&] { b.WriteRegistroH990(); }, [&] { return b.Contagem9900(); }});
}

void TBrioSPEDFiscal::WriteBloco_K() {
    TBloco_K& b = *FBloco_K;
    if (b.Gravado) return;
    if (!FBloco_H->Gravado) WriteBloco_H();
    // Same rule as for block G, with 2016 as the first year.
    if (FDT_INI < rtl::EncodeDate(2016, 1, 1)) {
        b.LimpaConteudo();
        b.Gravado = true;
        return;
    }
    EscreveBloco({b, "K001", "K990", [&] { return b.RegistroK001()->IND_MOV == TBrioIndMov::imComDados; },
                  [&] { b.WriteRegistroK001(); }, [&] { b.WriteRegistroK990(); }, [&] { return b.Contagem9900(); }});
}

void TBrioSPEDFiscal::WriteBloco_1() {
    TBloco_1& b = *FBloco_1;
    if (b.Gravado) return;
    if (!FBloco_K->Gravado) WriteBloco_K();
    EscreveBloco({b, "1001", "1990", [&] { return b.Registro1001()->IND_MOV == TBrioIndMov::imComDados; },
                  [&] { b.WriteRegistro1001(); }, [&] { b.WriteRegistro1990(); }, [&] { return b.Contagem9900(); }});
}

void TBrioSPEDFiscal::WriteBloco_9() {
    TBloco_9& b = *FBloco_9;
    if (b.Gravado) return;
    if (!FBloco_1->Gravado) WriteBloco_1();
    Add9900("9001", 1);
    b.WriteRegistro9001();
    TRegistro9900List& linhas = *b.Registro9900();
    // Counts the rows so far, this one, and the two for 9990 and 9999. With 40 rows present it
    // records 43, the length of the list after these three calls.
    Add9900("9900", linhas.Count() + 1 + 2);
    Add9900("9990", 1);
    Add9900("9999", 1);
    b.WriteRegistro9900();
    // With those 43 rows this adds 45 to whatever the counter already holds.
    b.Registro9990()->QTD_LIN_9 += linhas.Count() + 2;
    b.WriteRegistro9990();
    // Needs the 9990 count to be final. The other blocks still hold their counters, since only
    // their text has been cleared; a skipped G or K adds the 0 set by IniciaGeracao.
    b.Registro9999()->QTD_LIN += FBloco_0->Registro0990()->QTD_LIN_0 + FBloco_1->Registro1990()->QTD_LIN_1 +
                                 FBloco_C->RegistroC990()->QTD_LIN_C + FBloco_D->RegistroD990()->QTD_LIN_D +
                                 FBloco_E->RegistroE990()->QTD_LIN_E + FBloco_G->RegistroG990()->QTD_LIN_G +
                                 FBloco_K->RegistroK990()->QTD_LIN_K + FBloco_H->RegistroH990()->QTD_LIN_H +
                                 b.Registro9990()->QTD_LIN_9;
    b.WriteRegistro9999();
    b.WriteBuffer();
    b.LimpaConteudo();
    b.Gravado = true;
    FechaArquivo();
}

}  // namespace sped
