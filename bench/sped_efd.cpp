// The EFD ICMS/IPI file of a busy month (2,000 products, 200 suppliers, 100,000 C170 purchase
// items under 1,000 C100 notes, and the fiscal printer's days C400 to C490 of 30 days), compared
// in the same run with the same bytes written through write(2) from this process and with `dd`
// of the same size on the same disk (dd without fsync against the writer less its own fsync of the
// finished file, dd conv=fsync against the whole writer).
//
//   bench_sped_efd                      the timings and the ratios (the write alone, and the
//                                       registers filled and written)
//   bench_sped_efd --memoria 1000000    peak memory of filling and writing a month of that many items
//   bench_sped_efd --guarda N arquivo   writes the month of N items and copies the file to `arquivo`
//                                       (to compare the output of two builds byte for byte)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/BenchLimites.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sped/BrioEFDBloco_0.h"
#include "sped/BrioEFDBloco_C.h"
#include "sped/BrioSpedFiscal.h"

namespace {

constexpr int kProdutos = 2000;
constexpr int kFornecedores = 200;
constexpr int kItensPorNota = 100;
constexpr int kDias = 30;

std::filesystem::path Pasta() {
    static const std::filesystem::path pasta = benchlimites::PastaDoProcesso("sped");
    return pasta;
}

rtl::TDateTime Dia(int d) { return rtl::EncodeDate(2024, 1, d); }

void PreencheBloco0(sped::TBrioSPEDFiscal& efd) {
    using namespace sped;
    TBloco_0& b = *efd.Bloco_0();
    TRegistro0000* r = b.Registro0000New();
    r->COD_VER = TBrioCodVer::vlVersao110;
    r->NOME = "POSTO QUENDOR LTDA";
    r->CNPJ = "11222333000181";
    r->UF = "SP";
    r->IE = "110042490114";
    r->COD_MUN = 3550308;
    r->IND_PERFIL = TBrioIndPerfil::pfPerfilB;
    b.Registro0001New()->IND_MOV = TBrioIndMov::imComDados;
    TRegistro0005* r5 = b.Registro0005New();
    r5->FANTASIA = "POSTO QUENDOR";
    r5->CEP = "01310100";
    r5->FONE = "1133334444";
    TRegistro0100* c = b.Registro0100New();
    c->NOME = "MARIA CONTADORA";
    c->CPF = "11144477735";
    c->CRC = "1SP123456";
    c->COD_MUN = 3550308;
    for (int i = 0; i < kFornecedores; ++i) {
        TRegistro0150* p = b.Registro0150New();
        p->COD_PART = "F" + std::to_string(i);
        p->NOME = "DISTRIBUIDORA NÚMERO " + std::to_string(i);
        p->COD_PAIS = "01058";
        p->CNPJ = "11222333000181";
        p->COD_MUN = 3550308;
        p->ENDERECO = "AVENIDA PAULISTA";
        p->NUM = std::to_string(i);
        p->BAIRRO = "BELA VISTA";
    }
    TRegistro0190* un = b.Registro0190New();
    un->UNID = "UN";
    un->DESCR = "UNIDADE";
    for (int i = 0; i < kProdutos; ++i) {
        TRegistro0200* p = b.Registro0200New();
        p->COD_ITEM = std::to_string(1000 + i);
        p->DESCR_ITEM = "PRODUTO DE PISTA E CONVENIÊNCIA " + std::to_string(i);
        p->COD_BARRA = "7891000100103";
        p->UNID_INV = "UN";
        p->TIPO_ITEM = TBrioTipoItem::tiMercadoriaRevenda;
        p->COD_NCM = "27101259";
        p->COD_GEN = "27";
        p->ALIQ_ICMS = 18.0 + (i % 4) * 0.5;
        p->CEST = "0600200";
    }
}

// With `moeda`, each money field is worked out in the currency type as the fiscal files fill them
// (a price times a quantity, a base times a rate, the note's totals summed from its items).
void PreencheBlocoC(sped::TBrioSPEDFiscal& efd, int itens, bool moeda = false) {
    using namespace sped;
    TBloco_C& c = *efd.Bloco_C();
    c.RegistroC001New()->IND_MOV = TBrioIndMov::imComDados;
    const int notas = std::max(1, itens / kItensPorNota);
    int item = 0;
    for (int n = 0; n < notas; ++n) {
        TRegistroC100* nota = c.RegistroC100New();
        nota->IND_EMIT = TBrioIndEmit::edTerceiros;
        nota->COD_PART = "F" + std::to_string(n % kFornecedores);
        nota->COD_MOD = "55";
        nota->SER = "1";
        nota->NUM_DOC = std::to_string(10000 + n);
        nota->CHV_NFE = "352401112223330001815500100000" + std::to_string(10000 + n) + "1000045";
        nota->DT_DOC = Dia(1 + n % 28);
        nota->DT_E_S = Dia(2 + n % 28);
        nota->IND_PGTO = TBrioIndPgto::tpPrazo;
        nota->IND_FRT = TBrioIndFrt::tfPorContaDestinatario;
        double total = 0;
        rtl::Currency totalMoeda;  // with `moeda`
        const int nestaNota = n == notas - 1 ? itens - item : std::min(kItensPorNota, itens - item);
        for (int k = 0; k < nestaNota; ++k, ++item) {
            TRegistroC170* i = c.RegistroC170New();
            i->NUM_ITEM = std::to_string(k + 1);
            i->COD_ITEM = std::to_string(1000 + item % kProdutos);
            i->QTD = 1 + item % 50 + 0.125;
            i->UNID = "UN";
            const double valor = 3.75 * (1 + item % 37);
            i->CST_ICMS = "000";
            i->CFOP = "1102";
            i->ALIQ_ICMS = 18;
            i->IND_APUR = TBrioApuracaoIPI::iaNenhum;
            i->CST_PIS = "50";
            i->ALIQ_PIS_PERC = 1.65;
            i->CST_COFINS = "50";
            i->ALIQ_COFINS_PERC = 7.6;
            if (moeda) {
                const rtl::Currency vlItem = rtl::Currency(valor / i->QTD) * i->QTD;
                i->VL_ITEM = i->VL_BC_ICMS = i->VL_BC_PIS = i->VL_BC_COFINS = vlItem;
                i->VL_ICMS = vlItem * 0.18;
                i->VL_PIS = vlItem * 0.0165;
                i->VL_COFINS = vlItem * 0.076;
                totalMoeda += vlItem;
            } else {
                i->VL_ITEM = i->VL_BC_ICMS = i->VL_BC_PIS = i->VL_BC_COFINS = valor;
                i->VL_ICMS = valor * 0.18;
                i->VL_PIS = valor * 0.0165;
                i->VL_COFINS = valor * 0.076;
                total += valor;
            }
        }
        const rtl::Currency soma = moeda ? totalMoeda : rtl::Currency(total);
        const rtl::Currency icms = moeda ? totalMoeda * 0.18 : rtl::Currency(total * 0.18);
        nota->VL_DOC = soma;
        nota->VL_MERC = soma;
        nota->VL_BC_ICMS = soma;
        nota->VL_ICMS = icms;
        TRegistroC190* a = c.RegistroC190New();
        a->CST_ICMS = "000";
        a->CFOP = "1102";
        a->ALIQ_ICMS = 18;
        a->VL_OPR = soma;
        a->VL_BC_ICMS = soma;
        a->VL_ICMS = icms;
    }

    TRegistroC400* ecf = c.RegistroC400New();
    ecf->COD_MOD = "2D";
    ecf->ECF_MOD = "MP-4200 TH FI";
    ecf->ECF_FAB = "BE091210100011220123";
    ecf->ECF_CX = "1";
    for (int d = 1; d <= kDias; ++d) {
        TRegistroC405* z = c.RegistroC405New();
        z->DT_DOC = Dia(d);
        z->CRO = 1;
        z->CRZ = 100 + d;
        z->NUM_COO_FIN = 4000 + 150 * d;
        z->GT_FIN = 150000 + 1250.3 * d;
        z->VL_BRT = 1250.3;
        TRegistroC410* pis = c.RegistroC410New();
        pis->VL_PIS = 20.63;
        pis->VL_COFINS = 95.02;
        TRegistroC420* t = c.RegistroC420New();
        t->COD_TOT_PAR = "01T1800";
        t->VLR_ACUM_TOT = 1000.3;
        t->NR_TOT = 1;
        for (int p = 0; p < 20; ++p) {
            TRegistroC425* v = c.RegistroC425New();
            v->COD_ITEM = std::to_string(1000 + (d * 20 + p) % kProdutos);
            v->QTD = 2.5 + p;
            v->UNID = "UN";
            v->VL_ITEM = 50.015;
        }
        TRegistroC420* st = c.RegistroC420New();
        st->COD_TOT_PAR = "F1";
        st->VLR_ACUM_TOT = 250;
        for (const char* cst : {"000", "060"}) {
            TRegistroC490* a = c.RegistroC490New();
            a->CST_ICMS = cst;
            a->CFOP = cst[1] == '6' ? "5405" : "5102";
            a->ALIQ_ICMS = cst[1] == '6' ? 0 : 18;
            a->VL_OPR = 625.15;
            a->VL_BC_ICMS = cst[1] == '6' ? 0 : 625.15;
            a->VL_ICMS = cst[1] == '6' ? 0 : 112.53;
        }
    }
}

void Prepara(sped::TBrioSPEDFiscal& efd, int itens, bool moeda = false) {
    efd.SetPath(Pasta().string());
    efd.SetArquivo("SPED.txt");
    efd.SetLinhasBuffer(1000);
    // The period first: block C then writes its notes ahead once they pass the component's bound.
    efd.SetDT_INI(Dia(1));
    efd.SetDT_FIN(Dia(31));
    PreencheBloco0(efd);
    PreencheBlocoC(efd, itens, moeda);
}

const std::string& ArquivoGerado() {
    static const std::string arquivo = (Pasta() / "SPED.txt").string();
    return arquivo;
}

benchlimites::TMelhores gMelhores;

void BM_EFDMes(benchmark::State& state) {
    for (auto _ : state) {
        sped::TBrioSPEDFiscal efd;
        // All of block C written by SaveFileTXT: with notes written ahead while filling, part of the
        // writing would escape the timing.
        efd.Bloco_C()->SetLimiteFatia(0);
        Prepara(efd, 100000);
        // Only the writing is timed: filling the registers is the generator's work.
        state.SetIterationTime(benchlimites::MedeGeracao([&] { efd.SaveFileTXT(); }, gMelhores));
    }
    gMelhores.Bytes = static_cast<double>(rtl::FileSize(ArquivoGerado()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(gMelhores.Bytes));
}
BENCHMARK(BM_EFDMes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The registers filled and written, the generator's whole work (its fsync left out, to set it
// against dd without one).
void BM_EFDMesPreenchido(benchmark::State& state) {
    for (auto _ : state) {
        const double fsyncAntes = benchlimites::SegundosEmFsync();
        const auto t0 = std::chrono::steady_clock::now();
        {
            sped::TBrioSPEDFiscal efd;
            efd.Bloco_C()->SetLimiteFatia(0);
            Prepara(efd, 100000);
            efd.SaveFileTXT();
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchlimites::Guarda(gMelhores.PreencherEGerarSemFsync, s - (benchlimites::SegundosEmFsync() - fsyncAntes));
        state.SetIterationTime(s);
    }
}
BENCHMARK(BM_EFDMesPreenchido)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The same with the money fields worked out in the currency type (prices times quantities, bases
// times rates, sums), as the fiscal files fill them.
void BM_EFDMesPreenchidoMoeda(benchmark::State& state) {
    for (auto _ : state) {
        const double fsyncAntes = benchlimites::SegundosEmFsync();
        const auto t0 = std::chrono::steady_clock::now();
        {
            sped::TBrioSPEDFiscal efd;
            efd.Bloco_C()->SetLimiteFatia(0);
            Prepara(efd, 100000, true);
            efd.SaveFileTXT();
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchlimites::Guarda(gMelhores.PreencherMoedaEGerarSemFsync,
                             s - (benchlimites::SegundosEmFsync() - fsyncAntes));
        state.SetIterationTime(s);
    }
    gMelhores.BytesMoeda = static_cast<double>(rtl::FileSize(ArquivoGerado()));
}
BENCHMARK(BM_EFDMesPreenchidoMoeda)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int Memoria(int itens) {
    const double antes = benchlimites::PicoMemoriaMiB();
    {
        sped::TBrioSPEDFiscal efd;
        Prepara(efd, itens);
        efd.SaveFileTXT();
    }
    std::printf("itens=%d arquivo=%.1f MiB pico=%.1f MiB (antes de preencher %.1f MiB)\n", itens,
                static_cast<double>(rtl::FileSize(ArquivoGerado())) / (1 << 20), benchlimites::PicoMemoriaMiB(),
                antes);
    return 0;
}

int Guarda(int itens, const char* destino) {
    {
        sped::TBrioSPEDFiscal efd;
        Prepara(efd, itens);
        efd.SaveFileTXT();
    }
    std::filesystem::copy_file(ArquivoGerado(), destino, std::filesystem::copy_options::overwrite_existing);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--guarda") == 0) {
        const int resultado = Guarda(std::atoi(argv[2]), argv[3]);
        std::filesystem::remove_all(Pasta());
        return resultado;
    }
    benchlimites::RegistraComparacoes(ArquivoGerado, Pasta().string(), gMelhores);
    const int resultado = benchlimites::Principal(argc, argv, "EFD", gMelhores, Memoria);
    std::filesystem::remove_all(Pasta());
    return resultado;
}
