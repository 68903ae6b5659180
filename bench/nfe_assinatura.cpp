// One NFC-e of three items built, signed and checked against the official 4.00 schema in
// process, against signing the same document with the xmlsec1 program and checking it with
// xmllint, each a process of its own, side by side in one run. The ratio of the two means (of
// the measured loops, setup left out) is printed at the end.
#include <benchmark/benchmark.h>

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

// The fuel NFC-e of the NF-e tests in layout 4.00, with an ICMS 00 item on each side.
void Preencher(TNFe& nfe) {
    nfetest::PreencherNFCe(nfe);
    nfe.infNFe.SetVersao(4.00);
    nfe.Ide.dEmi = rtl::Now();
    nfe.Det[0].Prod.comb.descANP = "GASOLINA C COMUM";
    for (const char* descricao : {"AGUA MINERAL 500ML", "CHOCOLATE 90G"}) {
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
    Componente() {
        auto& cfg = nfe.Configuracoes();
        cfg.Geral().SetSSLLib(libOpenSSL);
        cfg.Geral().ModeloDF = moNFCe;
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

double gEmProcesso = 0;
double gProcessos = 0;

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
    Componente c;
    Cronometro t(gEmProcesso);
    for (auto _ : state) {
        c.nfe.NotasFiscais().Clear();
        NotaFiscal& n = c.nfe.NotasFiscais().Add();
        Preencher(n.NFe());
        n.Assinar();
        n.Validar();
        benchmark::DoNotOptimize(n.XMLAssinado());
    }
    t.Parar(state);
    state.SetLabel("gerar + assinar + validar no processo");
}

void BM_Processos(benchmark::State& state) {
    // The same document, written with the signature skeleton, signed by xmlsec1 and checked by xmllint.
    TNFe nfe;
    Preencher(nfe);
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
    Cronometro t(gProcessos);
    for (auto _ : state) {
        if (std::system(assinar.c_str()) != 0) state.SkipWithError("xmlsec1 --sign falhou");
        if (std::system(validar.c_str()) != 0) state.SkipWithError("xmllint --schema falhou");
    }
    t.Parar(state);
    state.SetLabel("xmlsec1 --sign + xmllint --schema");
}

BENCHMARK(BM_EmProcesso)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Processos)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gEmProcesso > 0 && gProcessos > 0)
        std::printf("em processo: %.3f ms; processos: %.3f ms; razão: %.1f vezes\n", gEmProcesso, gProcessos,
                    gProcessos / gEmProcesso);
    std::error_code ec;
    std::filesystem::remove_all(Pasta(), ec);
    return 0;
}
