// One NFC-e of three items and one NF-e of 50 items built, signed and checked against the
// official 4.00 schema in process, against signing the same document with the xmlsec1 program
// and checking it with xmllint, each a process of its own, side by side in one run. The ratio of
// the two means (of the measured loops, setup left out) is printed at the end for each document.
// The component's first document, which reads the certificate and compiles the schema once for
// all that follow, is made before the loop and its time printed apart. Beside the wall-clock
// ratio, the ratio of the processor time (this process's, and the programs' as children) tells
// the work apart from the waits of a busy machine.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dfe/pcnAuxiliar.h"
#include "nfe/component/BrioNFe.h"
#include "nfe/xml/pcnNFeW.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "sim/SoapHttpsServer.h"
#include "tests/nfe/NFeTestSupport.h"

namespace {

using namespace nfe;
using namespace dfe;

const char* const kSenha = "b3nch-Qu3nd0r";

std::string Schemas() { return std::string(QUENDOR_SHARED_DIR) + "/schemas/nfe/PL_009_V4/"; }

std::filesystem::path Pasta() {
    static const std::filesystem::path pasta = [] {
        auto p = std::filesystem::temp_directory_path() / ("quendor_bench_nfe_" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return pasta;
}

const std::string& PFX() {
    static const std::string pfx = [] {
        const auto ac = sim::TCertificadoTeste::GerarAC("AC BENCH RFB");
        return sim::TCertificadoTeste::Gerar(ac, "POSTO QUENDOR LTDA:58716523000119", false, 30, 0xBE).PFX(kSenha);
    }();
    return pfx;
}

// The documents: the NFC-e of three items, and the NF-e of 50 items to a company.
enum TDocumento { kNFCe = 0, kNFe = 1 };
const char* const kNomes[] = {"NFC-e de 3 itens", "NF-e de 50 itens"};

// The fuel NFC-e of the NF-e tests in layout 4.00, with ICMS 00 items after the fuel (two, or 49
// in the NF-e, which goes to a company in the state and is printed as a portrait DANFE).
void Preencher(TNFe& nfe, TDocumento documento = kNFCe) {
    nfetest::PreencherNFCe(nfe);
    nfe.infNFe.SetVersao(4.00);
    nfe.Ide.dEmi = rtl::Now();
    nfe.Det[0].Prod.comb.descANP = "GASOLINA C COMUM";
    const int outros = documento == kNFe ? 49 : 2;
    if (documento == kNFe) {
        nfe.Ide.modelo = 55;
        nfe.Ide.tpImp = tiRetrato;
        nfe.Ide.indFinal = cfNao;
        nfe.Dest.CNPJCPF = "11.444.777/0001-61";
        nfe.Dest.xNome = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
        nfe.Dest.EnderDest.xLgr = "AVENIDA PAULISTA";
        nfe.Dest.EnderDest.nro = "1000";
        nfe.Dest.EnderDest.xBairro = "BELA VISTA";
        nfe.Dest.EnderDest.cMun = 3550308;
        nfe.Dest.EnderDest.xMun = "SAO PAULO";
        nfe.Dest.EnderDest.UF = "SP";
        nfe.Dest.EnderDest.CEP = 1310100;
        nfe.Dest.indIEDest = inNaoContribuinte;
    }
    for (int i = 0; i < outros; ++i) {
        const char* descricao = i % 2 == 0 ? "AGUA MINERAL 500ML" : "CHOCOLATE 90G";
        TDetCollectionItem& d = nfe.Det.Add();
        d.Prod.nItem = nfe.Det.Count();
        d.Prod.cProd = std::to_string(d.Prod.nItem);
        d.Prod.xProd = descricao;
        d.Prod.NCM = "22021000";
        d.Prod.CFOP = "5102";
        d.Prod.uCom = d.Prod.uTrib = "UN";
        d.Prod.qCom = d.Prod.qTrib = 1;
        d.Prod.vUnCom = d.Prod.vUnTrib = 5;
        d.Prod.vProd = 5;
        d.Imposto.ICMS.CST = cst00;
        d.Imposto.ICMS.modBC = dbiValorOperacao;
        d.Imposto.ICMS.vBC = 5;
        d.Imposto.ICMS.pICMS = 18;
        d.Imposto.ICMS.vICMS = 0.9;
        nfe.Total.ICMSTot.vProd += d.Prod.vProd;
        nfe.Total.ICMSTot.vNF += d.Prod.vProd;
    }
}

struct Componente {
    TBrioNFe nfe;
    explicit Componente(TDocumento documento) {
        auto& cfg = nfe.Configuracoes();
        cfg.Geral().SetSSLLib(libOpenSSL);
        cfg.Geral().ModeloDF = documento == kNFe ? moNFe : moNFCe;
        cfg.Geral().VersaoDF = ve400;
        cfg.Geral().SetIdCSC("1");
        cfg.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
        cfg.Certificados().SetDadosPFX(PFX());
        cfg.Certificados().SetSenha(kSenha);
        cfg.WebServices().SetUF("SP");
        cfg.WebServices().SetAmbiente(taHomologacao);
        cfg.Arquivos().Salvar = false;
        cfg.Arquivos().SetPathSalvar(Pasta().string());
        cfg.Arquivos().SetPathSchemas(Schemas());
    }
};

double gEmProcesso[2] = {0, 0};
// Of the loop in process, the mean milliseconds of building and signing, and of the validation.
double gAssinar[2] = {0, 0};
double gValidar[2] = {0, 0};
double gProcessos[2] = {0, 0};
// The first document of a new component, and the mean processor milliseconds of each loop.
double gPrimeiro[2] = {0, 0};
double gCpuEmProcesso[2] = {0, 0};
double gCpuProcessos[2] = {0, 0};

// Processor milliseconds used so far by this process, or by its children that ended.
double CpuMs(int quem) {
    rusage u{};
    getrusage(quem, &u);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// The mean of the measured loop alone, in milliseconds.
struct Cronometro {
    explicit Cronometro(double& destino) : media(destino) {}
    void Parar(const benchmark::State& s) {
        const auto fim = std::chrono::steady_clock::now();
        media = std::chrono::duration<double, std::milli>(fim - inicio).count() / static_cast<double>(s.iterations());
    }
    double& media;
    std::chrono::steady_clock::time_point inicio = std::chrono::steady_clock::now();
};

void BM_EmProcesso(benchmark::State& state) {
    const auto documento = static_cast<TDocumento>(state.range(0));
    Componente c(documento);
    {
        const auto t0 = std::chrono::steady_clock::now();
        NotaFiscal& n = c.nfe.NotasFiscais().Add();
        Preencher(n.NFe(), documento);
        n.Assinar();
        n.Validar();
        gPrimeiro[documento] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    const double cpu0 = CpuMs(RUSAGE_SELF);
    Cronometro t(gEmProcesso[documento]);
    std::chrono::steady_clock::duration assinar{}, validar{};
    for (auto _ : state) {
        c.nfe.NotasFiscais().Clear();
        NotaFiscal& n = c.nfe.NotasFiscais().Add();
        Preencher(n.NFe(), documento);
        const auto t0 = std::chrono::steady_clock::now();
        n.Assinar();
        const auto t1 = std::chrono::steady_clock::now();
        n.Validar();
        validar += std::chrono::steady_clock::now() - t1;
        assinar += t1 - t0;
        benchmark::DoNotOptimize(n.XMLAssinado());
    }
    t.Parar(state);
    const double n = static_cast<double>(state.iterations());
    gCpuEmProcesso[documento] = (CpuMs(RUSAGE_SELF) - cpu0) / n;
    gAssinar[documento] = std::chrono::duration<double, std::milli>(assinar).count() / n;
    gValidar[documento] = std::chrono::duration<double, std::milli>(validar).count() / n;
    state.SetLabel(std::string(kNomes[documento]) + ": gerar + assinar + validar no processo");
}

void BM_Processos(benchmark::State& state) {
    // The same document, written with the signature skeleton, signed by xmlsec1 and checked by xmllint.
    const auto documento = static_cast<TDocumento>(state.range(0));
    TNFe nfe;
    Preencher(nfe, documento);
    TNFeW w(nfe);
    w.Opcoes().GerarTagAssinatura = taSempre;
    w.GerarXml();
    const std::string entrada = (Pasta() / "nfce.xml").string();
    const std::string saida = (Pasta() / "nfce-assinada.xml").string();
    const std::string p12 = (Pasta() / "certificado.p12").string();
    rtl::WriteFileBytes(entrada, w.Gerador().ArquivoFormatoXML);
    rtl::WriteFileBytes(p12, PFX());
    const std::string assinar = std::string("xmlsec1 --sign --pkcs12 ") + p12 + " --pwd " + kSenha +
                                " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe --output " + saida + " " +
                                entrada + " >/dev/null 2>&1";
    const std::string validar =
        "xmllint --noout --schema " + Schemas() + "nfe_v4.00.xsd " + saida + " >/dev/null 2>&1";
    const double cpu0 = CpuMs(RUSAGE_CHILDREN);
    Cronometro t(gProcessos[documento]);
    for (auto _ : state) {
        if (std::system(assinar.c_str()) != 0) state.SkipWithError("xmlsec1 --sign falhou");
        if (std::system(validar.c_str()) != 0) state.SkipWithError("xmllint --schema falhou");
    }
    t.Parar(state);
    gCpuProcessos[documento] = (CpuMs(RUSAGE_CHILDREN) - cpu0) / static_cast<double>(state.iterations());
    state.SetLabel(std::string(kNomes[documento]) + ": xmlsec1 --sign + xmllint --schema");
}

// Each document in process and then as processes, the NFC-e first.
BENCHMARK(BM_EmProcesso)->Arg(kNFCe)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Processos)->Arg(kNFCe)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmProcesso)->Arg(kNFe)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Processos)->Arg(kNFe)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (int d : {kNFCe, kNFe})
        if (gEmProcesso[d] > 0 && gProcessos[d] > 0)
            std::printf("%s: em processo: %.3f ms (gerar e assinar %.3f, validar %.3f; o primeiro documento %.3f); "
                        "processos: %.3f ms; razão: %.1f vezes; tempo de processador: %.3f contra %.3f ms, "
                        "razão %.1f vezes\n",
                        kNomes[d], gEmProcesso[d], gAssinar[d], gValidar[d], gPrimeiro[d], gProcessos[d],
                        gProcessos[d] / gEmProcesso[d], gCpuEmProcesso[d], gCpuProcessos[d],
                        gCpuEmProcesso[d] > 0 ? gCpuProcessos[d] / gCpuEmProcesso[d] : 0.0);
    std::error_code ec;
    std::filesystem::remove_all(Pasta(), ec);
    return 0;
}
