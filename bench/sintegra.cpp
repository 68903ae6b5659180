// A Sintegra file of a fuel station's month: 100,000 records, of which 45,750 coupon items of
// the fiscal printer in register 60I under the 30 days' 60M and 60A, 2,000 products in register
// 75, and notes of register 50 with 9 items each in register 54. Compared in the same run with
// the same bytes written through write(2) from this process and with `dd` of the same size on the
// same disk (dd without fsync against the writer less its own fsync of the finished file, dd
// conv=fsync against the whole writer).
//
//   bench_sintegra                      the four timings and the ratios
//   bench_sintegra --memoria 1000000    peak memory of filling and writing that many records
//   bench_sintegra --arquivo 10000 X    writes the file of that many records as X (to compare
//                                       the bytes of two builds)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchLimites.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "sped/BrioSintegra.h"
#include "tests/sped/BrioSintegraTestSupport.h"

namespace {

constexpr int kProdutos = 2000;
constexpr int kItensPorNota = 9;
constexpr int kDias = 30;

std::filesystem::path Pasta() {
    static const std::filesystem::path pasta = benchlimites::PastaDoProcesso("sintegra");
    return pasta;
}

const std::string& ArquivoGerado() {
    static const std::string arquivo = (Pasta() / "SINTEGRA.txt").string();
    return arquivo;
}

rtl::TDateTime Dia(int d) { return rtl::EncodeDate(2024, 3, d); }

// About `registros` records in all.
void Preenche(TBrioSintegra& s, int registros) {
    s.FileName = ArquivoGerado();
    sintegra_teste::PreencheCabecalho(s);

    for (int p = 0; p < kProdutos; ++p) {
        auto r = std::make_unique<TRegistro75>();
        r->DataInicial = Dia(1);
        r->DataFinal = Dia(31);
        r->Codigo = "789100010" + std::to_string(1000 + p);
        r->NCM = "27101259";
        r->Descricao = "Produto de pista e conveniência " + std::to_string(p);
        r->Unidade = "UN";
        r->AliquotaICMS = 18;
        s.Registros75().Add(std::move(r));
    }
    // The coupon items, 45.75 % of the records, day by day as the till's reductions give them.
    const int itensDia = static_cast<int>(static_cast<long long>(registros) * 4575 / 10000 / kDias);
    for (int d = 1; d <= kDias; ++d) {
        auto m = std::make_unique<TRegistro60M>();
        m->Emissao = Dia(d);
        m->NumSerie = "BE091010100011223344";
        m->NumOrdem = 1;
        m->ModeloDoc = "2D";
        m->CooInicial = 100 * d;
        m->CooFinal = 100 * d + 99;
        m->CRZ = 40 + d;
        m->CRO = 2;
        m->VendaBruta = 12345.67;
        m->ValorGT = 975308.65 + 12345.67 * d;
        s.Registros60M().Add(std::move(m));
        for (const char* st : {"1800", "F", "I"}) {
            auto a = std::make_unique<TRegistro60A>();
            a->Emissao = Dia(d);
            a->NumSerie = "BE091010100011223344";
            a->StAliquota = st;
            a->Valor = 4115.22;
            s.Registros60A().Add(std::move(a));
        }
        for (int k = 0; k < itensDia; ++k) {
            auto i = std::make_unique<TRegistro60I>();
            i->Emissao = Dia(d);
            i->NumSerie = "BE091010100011223344";
            i->ModeloDoc = "2D";
            i->Cupom = std::to_string(100 * d + k / 15);
            i->Item = 1 + k % 15;
            i->Codigo = k % 3 == 0 ? std::string("1") : "789100010" + std::to_string(1000 + k % kProdutos);
            i->Quantidade = k % 3 == 0 ? 31.127 : 1 + k % 4;
            i->Valor = k % 3 == 0 ? 182.26 : 7.5;
            i->BaseDeCalculo = k % 3 == 0 ? 0 : i->Valor;
            i->StAliquota = k % 3 == 0 ? "F" : "1800";
            i->ValorIcms = k % 3 == 0 ? 0 : 1.35;
            s.Registros60I().Add(std::move(i));
        }
    }
    const int notas = (registros - kProdutos - 4 * kDias - itensDia * kDias) / (kItensPorNota + 1);
    for (int n = 0; n < notas; ++n) {
        const std::string numero = std::to_string(100000 + n);
        auto r = std::make_unique<TRegistro50>();
        r->CPFCNPJ = "98.765.432/0001-10";
        r->Inscricao = "ISENTO";
        r->DataDocumento = Dia(1 + n % 31);
        r->UF = "MG";
        r->Modelo = "55";
        r->Serie = "1";
        r->Numero = numero;
        r->Cfop = "1.102";
        r->EmissorDocumento = "T";
        r->ValorContabil = 1500.5;
        r->BasedeCalculo = 1500.5;
        r->Icms = 270.09;
        r->Aliquota = 18;
        r->Situacao = "N";
        s.Registros50().Add(std::move(r));
        for (int k = 0; k < kItensPorNota; ++k) {
            auto i = std::make_unique<TRegistro54>();
            i->CPFCNPJ = "98.765.432/0001-10";
            i->Modelo = "55";
            i->Serie = "1";
            i->Numero = numero;
            i->CFOP = "1102";
            i->CST = "000";
            i->NumeroItem = k + 1;
            i->Codigo = "789100010" + std::to_string(1000 + (n * kItensPorNota + k) % kProdutos);
            i->Quantidade = 10.5 + k;
            i->Valor = 166.72;
            i->BasedeCalculo = 166.72;
            i->Aliquota = 18;
            s.Registros54().Add(std::move(i));
        }
    }
}

benchlimites::TMelhores gMelhores;

void BM_SintegraMes(benchmark::State& state) {
    for (auto _ : state) {
        TBrioSintegra s;
        Preenche(s, 100000);
        // Only the writing is timed: filling the records is the generator's work.
        state.SetIterationTime(benchlimites::MedeGeracao([&] { s.GeraArquivo(); }, gMelhores));
    }
    gMelhores.Bytes = static_cast<double>(rtl::FileSize(ArquivoGerado()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(gMelhores.Bytes));
}
BENCHMARK(BM_SintegraMes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int Memoria(int registros) {
    const double antes = benchlimites::PicoMemoriaMiB();
    {
        TBrioSintegra s;
        Preenche(s, registros);
        s.GeraArquivo();
    }
    std::printf("registros=%d arquivo=%.1f MiB pico=%.1f MiB (antes de preencher %.1f MiB)\n", registros,
                static_cast<double>(rtl::FileSize(ArquivoGerado())) / (1 << 20), benchlimites::PicoMemoriaMiB(),
                antes);
    return 0;
}

// The file of `registros` records, kept as `destino`.
int Arquivo(int registros, const std::string& destino) {
    {
        TBrioSintegra s;
        Preenche(s, registros);
        s.GeraArquivo();
    }
    std::error_code erro;
    std::filesystem::copy_file(ArquivoGerado(), destino, std::filesystem::copy_options::overwrite_existing, erro);
    if (erro) {
        std::fprintf(stderr, "%s: %s\n", destino.c_str(), erro.message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--arquivo") == 0) {
        const int resultado = Arquivo(std::atoi(argv[2]), argv[3]);
        std::filesystem::remove_all(Pasta());
        return resultado;
    }
    benchlimites::RegistraComparacoes(ArquivoGerado, Pasta().string(), gMelhores);
    const int resultado = benchlimites::Principal(argc, argv, "Sintegra", gMelhores, Memoria);
    std::filesystem::remove_all(Pasta());
    return resultado;
}
