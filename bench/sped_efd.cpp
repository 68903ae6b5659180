// Block 0 of an EFD file with 10,000 items and 10,000 participants, against
// `cat` of a file of the same size on the same machine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioSpedFiscal.h"

namespace {

constexpr int kCadastros = 10000;

std::filesystem::path Pasta() {
    static const std::filesystem::path pasta = [] {
        auto p = std::filesystem::temp_directory_path() / ("quendor_bench_sped_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return pasta;
}

void Preenche(sped::TBrioSPEDFiscal& efd) {
    using namespace sped;
    efd.SetDT_INI(rtl::EncodeDate(2024, 1, 1));
    efd.SetDT_FIN(rtl::EncodeDate(2024, 1, 31));
    TBloco_0& b = *efd.Bloco_0();
    TRegistro0000* r = b.Registro0000New();
    r->NOME = "POSTO QUENDOR LTDA";
    r->CNPJ = "11222333000181";
    r->UF = "SP";
    r->IE = "110042490114";
    r->COD_MUN = 3550308;
    b.Registro0001New()->IND_MOV = TBrioIndMov::imComDados;
    b.Registro0005New()->CEP = "01310100";
    b.Registro0100New()->NOME = "MARIA CONTADORA";
    b.Registro0100New()->COD_MUN = 3550308;
    for (int i = 0; i < kCadastros; ++i) {
        TRegistro0150* p = b.Registro0150New();
        p->COD_PART = "P" + std::to_string(i);
        p->NOME = "PARTICIPANTE NÚMERO " + std::to_string(i);
        p->COD_PAIS = "01058";
        p->CNPJ = "11222333000181";
        p->COD_MUN = 3550308;
        p->ENDERECO = "AVENIDA PAULISTA";
        p->NUM = std::to_string(i);
        p->BAIRRO = "BELA VISTA";
    }
    b.Registro0190New()->UNID = "UN";
    for (int i = 0; i < kCadastros; ++i) {
        TRegistro0200* p = b.Registro0200New();
        p->COD_ITEM = std::to_string(i);
        p->DESCR_ITEM = "PRODUTO DE PISTA E CONVENIÊNCIA " + std::to_string(i);
        p->COD_BARRA = "7891000100103";
        p->UNID_INV = "UN";
        p->COD_NCM = "27101259";
        p->COD_GEN = "27";
        p->ALIQ_ICMS = 18.0 + (i % 4) * 0.5;
        p->CEST = "0600200";
    }
}

int64_t LinhasDe(const std::string& arquivo) {
    const std::string bytes = rtl::ReadFileBytes(arquivo);
    int64_t n = 0;
    for (char c : bytes) n += c == '\n';
    return n;
}

const std::string& ArquivoGerado() {
    static const std::string arquivo = (Pasta() / "SPED.txt").string();
    return arquivo;
}

void BM_Bloco0(benchmark::State& state) {
    sped::TBrioSPEDFiscal efd;
    efd.SetPath(Pasta().string());
    efd.SetArquivo("SPED.txt");
    for (auto _ : state) {
        state.PauseTiming();
        Preenche(efd);
        state.ResumeTiming();
        efd.SaveFileTXT();
    }
    const int64_t linhas = LinhasDe(ArquivoGerado());
    state.counters["linhas"] = static_cast<double>(linhas);
    state.counters["linhas/s"] =
        benchmark::Counter(static_cast<double>(linhas), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * rtl::FileSize(ArquivoGerado()));
}
BENCHMARK(BM_Bloco0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes through `cat`: the floor of writing that many lines.
void BM_CatMesmoTamanho(benchmark::State& state) {
    const std::string origem = ArquivoGerado();
    if (!rtl::FileExists(origem)) {
        state.SkipWithError("rode BM_Bloco0 antes");
        return;
    }
    const std::string destino = (Pasta() / "copia.txt").string();
    const std::string comando = "cat '" + origem + "' > '" + destino + "'";
    const int64_t linhas = LinhasDe(origem);
    for (auto _ : state)
        if (std::system(comando.c_str()) != 0) state.SkipWithError("cat falhou");
    state.counters["linhas/s"] =
        benchmark::Counter(static_cast<double>(linhas), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * rtl::FileSize(origem));
}
BENCHMARK(BM_CatMesmoTamanho)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Pasta());
    return 0;
}
