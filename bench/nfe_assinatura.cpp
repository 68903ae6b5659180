// One NFC-e of three items and one NF-e of 50 items built, signed and checked against the
// official 4.00 schema in process, against signing the same document with the xmlsec1 program
// and checking it with xmllint, each a process of its own started directly (no shell). Each
// round measures both, the order alternating from round to round, and prints its ratio of the
// mean wall-clock times, with the ratio of the processor times beside it (this process's, and
// the programs' own), which tells the work apart from the waits of a busy machine. At the end,
// the minimum, median and maximum of the rounds' ratios and the medians of the figures.
// The component's first document, which reads the certificate and compiles the schema once for
// all that follow, is made before the rounds and its time printed apart.
//
//   bench_nfe_assinatura [RODADAS [DOCUMENTOS [PROCESSOS [nfce|nfe]]]]
//     5 rounds; in each, 100 documents in process and 10 runs of the two programs per document;
//     both documents, or the one named (for a profile of that one alone).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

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

using Relogio = std::chrono::steady_clock;

double Ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Ms(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

// Processor milliseconds of this process so far.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return Ms(u.ru_utime) + Ms(u.ru_stime);
}

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The machine's load average over the last minute.
double Carga() {
    double carga = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &carga) != 1) carga = -1;
        std::fclose(f);
    }
    return carga;
}

// One program run to its end with its output dropped; false when it did not end well. Its
// processor milliseconds are added to cpu.
bool Executar(const std::vector<std::string>& argumentos, double& cpu) {
    std::vector<char*> argv;
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (r != 0) return false;
    int estado = 0;
    rusage uso{};
    if (wait4(pid, &estado, 0, &uso) != pid) return false;
    cpu += Ms(uso.ru_utime) + Ms(uso.ru_stime);
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// The figures of one side of a round: mean wall-clock and processor milliseconds per document.
struct TMedida {
    double Parede = 0, Cpu = 0;
    double Assinar = 0, Validar = 0;  // in process: of the wall-clock mean, building with signing, and the validation
};

// The document built, signed and validated in process, `documentos` times.
TMedida EmProcesso(Componente& c, TDocumento documento, int documentos) {
    Relogio::duration assinar{}, validar{};
    const double cpu0 = CpuMs();
    const auto inicio = Relogio::now();
    for (int i = 0; i < documentos; ++i) {
        c.nfe.NotasFiscais().Clear();
        NotaFiscal& n = c.nfe.NotasFiscais().Add();
        Preencher(n.NFe(), documento);
        const auto t0 = Relogio::now();
        n.Assinar();
        const auto t1 = Relogio::now();
        n.Validar();
        validar += Relogio::now() - t1;
        assinar += t1 - t0;
        benchmark::DoNotOptimize(n.XMLAssinado());
    }
    const double total = static_cast<double>(documentos);
    return {Ms(Relogio::now() - inicio) / total, (CpuMs() - cpu0) / total, Ms(assinar) / total, Ms(validar) / total};
}

// The same document, written with the signature skeleton, signed by xmlsec1 and checked by
// xmllint, each a process of its own.
struct TProcessos {
    std::vector<std::string> Assinar, Validar;

    explicit TProcessos(TDocumento documento) {
        TNFe nfe;
        Preencher(nfe, documento);
        TNFeW w(nfe);
        w.Opcoes().GerarTagAssinatura = taSempre;
        w.GerarXml();
        const std::string nome = documento == kNFe ? "nfe" : "nfce";
        const std::string entrada = (Pasta() / (nome + ".xml")).string();
        const std::string saida = (Pasta() / (nome + "-assinada.xml")).string();
        const std::string p12 = (Pasta() / "certificado.p12").string();
        rtl::WriteFileBytes(entrada, w.Gerador().ArquivoFormatoXML);
        rtl::WriteFileBytes(p12, PFX());
        Assinar = {"xmlsec1", "--sign", "--pkcs12", p12, "--pwd", kSenha, "--id-attr:Id",
                   "http://www.portalfiscal.inf.br/nfe:infNFe", "--output", saida, entrada};
        Validar = {"xmllint", "--noout", "--schema", Schemas() + "nfe_v4.00.xsd", saida};
    }

    TMedida Medir(int vezes) const {
        double cpu = 0;
        const auto inicio = Relogio::now();
        for (int i = 0; i < vezes; ++i)
            if (!Executar(Assinar, cpu) || !Executar(Validar, cpu))
                throw std::runtime_error("xmlsec1 --sign ou xmllint --schema falhou");
        const double total = static_cast<double>(vezes);
        return {Ms(Relogio::now() - inicio) / total, cpu / total};
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int documentos = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    const int vezes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    std::vector<int> medidos = {kNFCe, kNFe};
    if (argc > 4) medidos = {std::string(argv[4]) == "nfce" ? kNFCe : kNFe};
    int rc = 0;
    try {
        Componente componentes[2] = {Componente(kNFCe), Componente(kNFe)};
        const TProcessos processos[2] = {TProcessos(kNFCe), TProcessos(kNFe)};
        for (int d : {kNFCe, kNFe}) {
            const auto t0 = Relogio::now();
            NotaFiscal& n = componentes[d].nfe.NotasFiscais().Add();
            Preencher(n.NFe(), static_cast<TDocumento>(d));
            n.Assinar();
            n.Validar();
            std::printf("%s: o primeiro documento do componente %.3f ms\n", kNomes[d], Ms(Relogio::now() - t0));
        }
        std::printf("carga da máquina %.1f; por rodada %d documentos no processo e %d vezes os dois programas\n",
                    Carga(), documentos, vezes);
        std::vector<double> razao[2], razaoCpu[2], parede[2], cpu[2], assinar[2], validar[2], paredeP[2], cpuP[2];
        for (int r = 0; r < rodadas; ++r)
            for (int d : medidos) {
                TMedida m, p;
                // The side measured first alternates, so that neither always has the warmer machine.
                if (r % 2 == 0) {
                    m = EmProcesso(componentes[d], static_cast<TDocumento>(d), documentos);
                    p = processos[d].Medir(vezes);
                } else {
                    p = processos[d].Medir(vezes);
                    m = EmProcesso(componentes[d], static_cast<TDocumento>(d), documentos);
                }
                razao[d].push_back(p.Parede / m.Parede);
                razaoCpu[d].push_back(p.Cpu / m.Cpu);
                parede[d].push_back(m.Parede);
                cpu[d].push_back(m.Cpu);
                assinar[d].push_back(m.Assinar);
                validar[d].push_back(m.Validar);
                paredeP[d].push_back(p.Parede);
                cpuP[d].push_back(p.Cpu);
                std::printf("rodada %d, %s: em processo %.3f ms (gerar e assinar %.3f, validar %.3f; processador "
                            "%.3f) | processos %.3f ms (processador %.3f) | razão %.1f vezes (processador %.1f)\n",
                            r + 1, kNomes[d], m.Parede, m.Assinar, m.Validar, m.Cpu, p.Parede, p.Cpu,
                            razao[d].back(), razaoCpu[d].back());
            }
        for (int d : medidos) {
            const auto [menor, maior] = std::minmax_element(razao[d].begin(), razao[d].end());
            const auto [menorCpu, maiorCpu] = std::minmax_element(razaoCpu[d].begin(), razaoCpu[d].end());
            std::printf("%s, %d rodadas: razão %.1f / %.1f / %.1f vezes (mín / mediana / máx), processador "
                        "%.1f / %.1f / %.1f; medianas: em processo %.3f ms (gerar e assinar %.3f, validar %.3f; "
                        "processador %.3f), processos %.3f ms (processador %.3f)\n",
                        kNomes[d], rodadas, *menor, Mediana(razao[d]), *maior, *menorCpu, Mediana(razaoCpu[d]),
                        *maiorCpu, Mediana(parede[d]), Mediana(assinar[d]), Mediana(validar[d]), Mediana(cpu[d]),
                        Mediana(paredeP[d]), Mediana(cpuP[d]));
        }
        std::printf("carga da máquina ao fim %.1f\n", Carga());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    std::error_code ec;
    std::filesystem::remove_all(Pasta(), ec);
    return rc;
}
