// Items rung up through the sale screen's item action against the non-fiscal
// stand-in printer on a pseudo-terminal, with the embedded data base: each
// item is a row with its record digest, the order's tax totals saved, the
// printer's command and the settings file refreshed. The time the program
// spends per item is set against the wire time of the item's bytes at 9600
// baud (10 bits a byte), which a real printer's serial line would take.
#include <benchmark/benchmark.h>

#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ecf/BrioECF.h"
#include "pos/uFrmEmiCupom.h"
#include "sim/PtyPeer.h"
#include "tests/pos/PosTeste.h"

namespace {

constexpr int kItens = 1000;
constexpr int kItensPorCupom = 400;  // the item number has three digits

// Waits until the peer has read everything written so far.
size_t Lidos(sim::TPtyPeer& peer) {
    size_t tamanho = peer.Received().size();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const size_t agora = peer.Received().size();
        if (agora == tamanho && i > 3) break;
        tamanho = agora;
    }
    return tamanho;
}

void BM_ItensDoCupom(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    sim::TPtyPeer peer;
    postest::Modulos m;
    m.dialogs->AcknowledgeMessages();
    m.dialogs.AllowLeftovers();
    ini::TIniFile impressora(m.pasta.File("BrioECF001.INI"));
    impressora.WriteString("Variaveis", "Aviso_Legal", "NAO");
    impressora.WriteString("Variaveis", "NumSerie", "NAOFISCAL0000001");
    {
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("PAFECF", "CAIXA", "001");
        ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
        ini.WriteString("PAFECF", "Porta", peer.SlavePath());
        ini.WriteString("PAFECF", "Serial", CodificaTexto("NAOFISCAL0000001", paf::ChaveArqVerifica));
        ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
    }
    m.Exec("update estoque set quantidade = 100000 where idproduto = 4");
    m.quendor->Dados_Empresa(1);
    m.quendor->CarregaDadosEmpresa();
    paf::TFuncoesPAF& paf = *m.quendor->PAFECF;
    paf.LeArquivoINI();
    if (!paf.AbrePortaSerial()) {
        state.SkipWithError("a impressora não abriu");
        return;
    }
    m.brio->BrioECF1->SetIntervaloAposComando(0);
    paf.CapturaDadosECF();
    m.brio->BrioECF1->ProgramaAliquota(18, 'T');
    DataDocumentoECF = DataAtual();
    HoraDocumentoECF = rtl::Now();
    TFrmEmiCupom tela;
    tela.PausaEntreItens = 0;
    tela.FormShow(nullptr);
    tela.TimerItens->stop();
    auto item = [&] {
        tela.EnfileiraCodigo("4", false);
        tela.TimerItensTimer();
        tela.TimerItens->stop();
    };

    size_t bytesItens = 0;
    std::chrono::steady_clock::duration programa{};
    int itens = 0;
    for (auto _ : state) {
        if (itens % kItensPorCupom == 0) {
            // A new coupon, outside the measure: cancel the full one and open the next with its first item.
            state.PauseTiming();
            if (itens > 0) tela.CancelaDocumento(true, 0);
            item();
            Lidos(peer);
            state.ResumeTiming();
        }
        state.PauseTiming();
        const size_t antes = Lidos(peer);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        item();
        programa += std::chrono::steady_clock::now() - t0;
        state.PauseTiming();
        bytesItens += Lidos(peer) - antes;
        state.ResumeTiming();
        ++itens;
    }
    tela.CancelaDocumento(true, 0);
    const double bytesPorItem = static_cast<double>(bytesItens) / itens;
    const double fio = bytesPorItem * 10.0 / 9600.0;  // seconds per item on the wire
    state.counters["bytes_por_item"] = bytesPorItem;
    state.counters["fio_ms_por_item"] = fio * 1000;
    state.counters["itens_por_s"] = benchmark::Counter(itens, benchmark::Counter::kIsRate);
    // The program's own time per item, and its share of the item's wire time (the goal is under 2 %).
    const double proprio = std::chrono::duration<double>(programa).count() / itens;
    state.counters["programa_ms_por_item"] = proprio * 1000;
    state.counters["programa_sobre_fio_pct"] = proprio / fio * 100;
}
BENCHMARK(BM_ItensDoCupom)->Iterations(kItens)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
