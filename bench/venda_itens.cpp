// Items rung up through the sale screen's item action on a fiscal printer driver and its
// simulated printer on a pseudo-terminal, with the embedded data base: each item is a row with its
// record digest, the order's tax totals saved, the driver's command to the printer with its log
// line and the reply read back, and the settings file refreshed. Two printers: the ESC/ECF one
// and a Bematech (the maker's own protocol). The time the program spends per item, everything
// from the item's code to its last reply, is set against the wire time of the bytes the printer
// got for the item at 9600 baud (10 bits a byte), which a real printer's serial line would take;
// nothing is subtracted (the simulated printer answers from its own thread, as fast as it can).
// The data base is made by the shipped tool, as a till gets it (forced writes on), and once more
// with its --no-sync (forced writes off), for comparison.
// Beside them, on the same data base in the same run, single rows of a small table each saved with a
// commit of its own: what a commit's page writes cost on this disk, the figure an item's commit is
// held to.
// The items are rung up one after the other, as the operator's queue feeds them. A second series
// lets the peer read each item's bytes before and after it, about 100 ms between items (near a
// real printer's wire time), and shows what such a pause costs on this machine: the processor's
// caches and the disk taken up again from idle.
#include <benchmark/benchmark.h>

#include <QTimer>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/uLibrary.h"
#include "ecf/BrioECF.h"
#include "ecf/BrioECFEscECF.h"
#include "ecf_drivers/BrioECFDrivers.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "pos/uFrmEmiCupom.h"
#include "sim/BematechSim.h"
#include "sim/EscECFSim.h"
#include "sim/PtyPeer.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/caixa/CaixaEmArquivo.h"
#include "tests/support/caixa/EscECFDoCaixa.h"

namespace {

constexpr int kItens = 1000;
constexpr int kItensPausa = 400;      // the series with the pause: one coupon
constexpr int kItensPorCupom = 400;  // the item number has three digits
constexpr int kLinhasSoltas = 100;    // the anchor of the forced writes: single rows, each with its commit
const char* const kDescricao = "MINERAL";  // in the item's command for product 4, once an item

enum TImpressora { kEscECF = 0, kBematech = 1 };
const char* const kSerie[] = {"EP0123456789", "BE091010100011200042"};

// The simulated printer of the series and the till's settings for it: the serial number the
// till's settings file names, the model and, for the ESC/ECF printer, its registers.
struct TImpressoraSimulada {
    TImpressoraSimulada(TImpressora qual, sim::TPtyPeer& peer) {
        ecf::RegistraDriverEscECF();
        ecf::RegistraDriversFabricantes();
        if (qual == kEscECF) {
            escecf = std::make_unique<sim::TEscECFSim>(peer);
            testsupport::RegistradoresDoCaixa(*escecf, kSerie[qual]);
        } else {
            bematech = std::make_unique<sim::TBematechSim>(peer);
        }
    }
    int Modelo(TImpressora qual) const { return qual == kEscECF ? ecf::ecfEscECF : ecf::ecfBematech; }
    std::unique_ptr<sim::TEscECFSim> escecf;
    std::unique_ptr<sim::TBematechSim> bematech;
};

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

// Processor time of the whole process (every thread), in seconds.
double SegundosDeProcessador() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The process's user and kernel processor seconds and its minor page faults so far.
struct TUso {
    double usuario = 0, sistema = 0, faltas = 0;
};
TUso Uso() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {static_cast<double>(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6,
            static_cast<double>(u.ru_stime.tv_sec) + u.ru_stime.tv_usec / 1e6, static_cast<double>(u.ru_minflt)};
}

// The pages the data base wrote for this connection so far, read in a transaction of its own (the
// monitoring tables hold still within one). The readings' own transactions write pages too: what two
// readings one after the other differ by is taken off each span between two readings.
double PaginasEscritas() {
    if (!ConexaoGlobal) return 0;
    db::TTransactionDesc leitura;
    leitura.TransactionID = 0x7E57;
    ConexaoGlobal->StartTransaction(leitura);
    db::TSQLQuery q(ConexaoGlobal);
    q.SQL.Add("select i.mon$page_writes from mon$io_stats i join mon$attachments a on a.mon$stat_id = i.mon$stat_id");
    q.SQL.Add("where a.mon$attachment_id = current_connection");
    q.Open();
    const double escritas = static_cast<double>(q.Fields(0).AsLargeInt());
    q.Close();
    ConexaoGlobal->Commit(leitura);
    return escritas;
}

void BM_ItensDoCupom(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const auto qual = static_cast<TImpressora>(state.range(0));
    const bool escritaForcada = state.range(1) != 0;
    const bool pausa = state.range(2) != 0;
    sim::TPtyPeer peer;
    TImpressoraSimulada impressora(qual, peer);
    testsupport::TempDir pasta;
    if (!testsupport::PreparaPastaCaixa(pasta.Path(), peer.SlavePath(), impressora.Modelo(qual), escritaForcada)) {
        state.SkipWithError("quendor-initdb falhou");
        return;
    }
    {
        // The till knows the printer by its serial number.
        ini::TIniFile verifica(pasta.File("ArqVerifica.ini"));
        verifica.WriteString("PAFECF", "Serial", CodificaTexto(kSerie[qual], paf::ChaveArqVerifica));
    }
    testsupport::CaixaEmArquivo caixa(pasta.Path(), 0, [](db::TSQLConnection& c) {
        c.ExecuteDirect("update estoque set quantidade = 100000 where idproduto = 4");
    });
    if (!caixa.Aberta()) {
        state.SkipWithError("a impressora não abriu");
        return;
    }
    caixa.brio->BrioECF1->SetArqLOG(pasta.File("briolog.txt"));  // the driver's log line of each command
    TFrmEmiCupom& tela = caixa.Tela();
    // The time spent in the printer layer's item call (the driver's command, its log and the reply).
    std::chrono::steady_clock::time_point entrouNaImpressora{};
    std::chrono::steady_clock::duration naImpressora{};
    bool medindo = false;
    caixa.brio->BrioECF1->OnAntesVendeItem = [&](auto&&...) { entrouNaImpressora = std::chrono::steady_clock::now(); };
    caixa.brio->BrioECF1->OnDepoisVendeItem = [&](auto&&...) {
        if (medindo) naImpressora += std::chrono::steady_clock::now() - entrouNaImpressora;
    };
    const int total = pausa ? kItensPausa : kItens;
    auto item = [&] {
        tela.EnfileiraCodigo("4", false);
        tela.TimerItensTimer();
        tela.TimerItens->stop();
    };

    size_t bytesItens = 0;
    int semImpressao = 0;  // items the printer got nothing of: the figures would not be those of a sale
    std::chrono::steady_clock::duration programa{};
    double processador = 0;
    TUso uso;  // summed over the items
    int itens = 0;
    // Without the pause, the bytes and the item lines are counted for the items of each coupon at its end.
    size_t inicioCupom = 0;
    int itensDoCupom = 0;
    // The data base's page writes over the items rung up in the measure (each one synchronous with
    // forced writes on).
    double escritas = 0, escritasAntes = PaginasEscritas();
    const double escritasDaLeitura = PaginasEscritas() - escritasAntes;
    auto fechaConta = [&] {
        if (pausa || itensDoCupom == 0) return;
        const size_t fim = Lidos(peer);
        const std::string recebido = peer.Received();
        bytesItens += fim - inicioCupom;
        int linhas = 0;
        for (size_t p = recebido.find(kDescricao, inicioCupom); p != std::string::npos && p < fim;
             p = recebido.find(kDescricao, p + 1))
            ++linhas;
        if (linhas < itensDoCupom) semImpressao += itensDoCupom - linhas;
        itensDoCupom = 0;
    };
    for (auto _ : state) {
        if (itens >= total) {
            state.SkipWithError("mais itens que a série");
            break;
        }
        if (itens % kItensPorCupom == 0) {
            // A new coupon, outside the measure: cancel the full one and open the next with its first item.
            state.PauseTiming();
            if (itens > 0) escritas += PaginasEscritas() - escritasAntes - escritasDaLeitura;
            fechaConta();
            if (itens > 0) tela.CancelaDocumento(true, 0);
            item();
            inicioCupom = Lidos(peer);
            escritasAntes = PaginasEscritas();
            state.ResumeTiming();
        }
        size_t antes = 0;
        if (pausa) {
            state.PauseTiming();
            antes = Lidos(peer);
            state.ResumeTiming();
        }
        const TUso u0 = Uso();
        const double c0 = SegundosDeProcessador();
        const auto t0 = std::chrono::steady_clock::now();
        medindo = true;
        item();
        medindo = false;
        programa += std::chrono::steady_clock::now() - t0;
        processador += SegundosDeProcessador() - c0;
        const TUso u1 = Uso();
        uso.usuario += u1.usuario - u0.usuario;
        uso.sistema += u1.sistema - u0.sistema;
        uso.faltas += u1.faltas - u0.faltas;
        if (pausa) {
            state.PauseTiming();
            const size_t doItem = Lidos(peer) - antes;
            bytesItens += doItem;
            if (doItem == 0) ++semImpressao;
            state.ResumeTiming();
        }
        ++itensDoCupom;
        ++itens;
    }
    escritas += PaginasEscritas() - escritasAntes - escritasDaLeitura;
    fechaConta();
    tela.CancelaDocumento(true, 0);
    double linhaSolta = 0;  // seconds per single row with its own commit
    double escritasLinhas = 0;
    if (ConexaoGlobal) {
        ConexaoGlobal->ExecuteDirect("create table bench_linha (id integer not null primary key, texto varchar(50))");
        const double antes = PaginasEscritas();
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 1; i <= kLinhasSoltas; ++i)
            ConexaoGlobal->ExecuteDirect("insert into bench_linha (id, texto) values (" + std::to_string(i) +
                                         ", 'MINERAL')");
        linhaSolta = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kLinhasSoltas;
        escritasLinhas = PaginasEscritas() - antes - escritasDaLeitura;
    }
    if (semImpressao > 0) {
        state.SkipWithError((std::to_string(semImpressao) + " itens não chegaram à impressora").c_str());
        return;
    }
    const double bytesPorItem = static_cast<double>(bytesItens) / itens;
    const double fio = bytesPorItem * 10.0 / 9600.0;  // seconds per item on the wire
    state.counters["bytes_por_item"] = bytesPorItem;
    state.counters["fio_ms_por_item"] = fio * 1000;
    state.counters["itens_por_s"] = benchmark::Counter(itens, benchmark::Counter::kIsRate);
    // The item action's whole time per item, and its share of the item's wire time: the figure the goal
    // keeps under 2 %.
    const double proprio = std::chrono::duration<double>(programa).count() / itens;
    state.counters["programa_ms_por_item"] = proprio * 1000;
    state.counters["programa_sobre_fio_pct"] = proprio / fio * 100;
    // Of which in the printer layer's item call (driver, log, the reply's round trip), for where the time goes.
    state.counters["driver_ms_por_item"] = std::chrono::duration<double>(naImpressora).count() / itens * 1000;
    // The processor time of all the process's threads over the same items (the wall time above also holds
    // the waits for the disk).
    state.counters["processador_ms_por_item"] = processador / itens * 1000;
    // Of which in user space and in the kernel (the same clock in coarser steps), and the page faults.
    state.counters["usuario_ms_por_item"] = uso.usuario / itens * 1000;
    state.counters["sistema_ms_por_item"] = uso.sistema / itens * 1000;
    state.counters["faltas_por_item"] = uso.faltas / itens;
    // One row saved with its own commit, on the same data base after the items.
    state.counters["linha_com_commit_ms"] = linhaSolta * 1000;
    // The page writes of an item and of such a row: what a commit costs on the disk is about
    // one synchronous write per page.
    state.counters["paginas_por_item"] = escritas / itens;
    state.counters["paginas_por_linha"] = escritasLinhas / kLinhasSoltas;
}
// Each printer back to back, with forced writes on and off, then with the pause, on and off (without
// the disk's waits, what the pause costs the processor alone).
BENCHMARK(BM_ItensDoCupom)
    ->ArgNames({"impressora", "escrita_forcada", "pausa"})
    ->Args({kEscECF, 1, 0})
    ->Args({kEscECF, 0, 0})
    ->Args({kBematech, 1, 0})
    ->Args({kBematech, 0, 0})
    ->Iterations(kItens)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ItensDoCupom)
    ->ArgNames({"impressora", "escrita_forcada", "pausa"})
    ->Args({kEscECF, 1, 1})
    ->Args({kBematech, 1, 1})
    ->Args({kEscECF, 0, 1})
    ->Args({kBematech, 0, 1})
    ->Iterations(kItensPausa)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// As the tests' main: the application goes before the statics that Qt's own teardown still needs.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    testsupport::ShutdownQtApp();
    return 0;
}
