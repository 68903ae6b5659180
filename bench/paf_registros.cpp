// The PAF-ECF registers file of a busy month (1,500 coupons of 10 items and 2 payment lines each,
// on till 001) and of a month 16 times as busy, from a data base made by the shipped tool, against
// reading the same item rows (with their coupon's columns) in one query, in the same run. Each
// measure runs in a process of its own, so that its peak memory is its own; the rounds alternate
// the file and its anchor, and the medians are printed. With "nfce" the month's sales are NFC-e
// instead of coupons (their items go to D3 instead of R05).
//
//   bench_paf_registros [RODADAS] [nfce]    (6 rounds by default)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMes.h"
#include "core/uDmAuxiliar.h"
#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

constexpr int kCupons = 1500;
constexpr int kItens = 10;

double PicoMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

using benchmes::Conecta;
using benchmes::Mediana;
using benchmes::TMedida;

// November 2026: `cupons` coupons spread over its 30 days, each with its items and two payment lines.
void Preenche(const std::string& base, int cupons, bool nfce) {
    db::TSQLConnection c;
    Conecta(c, base);
    const std::string n = std::to_string(cupons);
    c.ExecuteDirect(
        "execute block as\n"
        "declare variable p integer = 0;\n"
        "declare variable k integer;\n"
        "declare variable quando timestamp;\n"
        "begin\n"
        "  while (p < " + n + ") do begin\n"
        "    quando = dateadd(minute, 480 + mod(p * 7, 720), dateadd(day, p * 30 / " + n + ", timestamp '2026-11-01 00:00:00'));\n"
        "    insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido,\n"
        "      data_entrega, confirmada, cancelado, caixa, coo, ccf, valor, desconto, acrescimo, valor_total, cliente,\n"
        "      cnpjcpf, modelo)\n"
        "    values (1000000 + :p, 1, 1, 1, 1, lpad(1000000 + :p, 10, '0'), cast(:quando as date), :quando, 'S',\n"
        "      iif(mod(:p, 50) = 0, 'S', 'N'), '001', 1 + :p, 1 + :p, 42.5, 0, 0, 42.5, 'CONSUMIDOR', '11111111111', '2D');\n"
        "    k = 0;\n"
        "    while (k < " + std::to_string(kItens) + ") do begin\n"
        "      insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo,\n"
        "        valor_total, cancelado, num_item, ean13)\n"
        "      values (20000000 + :p * 16 + :k, 1000000 + :p, 1 + mod(:k, 5), 'PRODUTO DA PISTA ' || :k, 1 + mod(:k, 3),\n"
        "        4.25, 0, 0, 4.25 * (1 + mod(:k, 3)), 'N', 1 + :k, '789100010' || (1000 + :k));\n"
        "      k = k + 1;\n"
        "    end\n"
        "    insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular, tipo_documento)\n"
        "      values (40000000 + :p * 2, 1000000 + :p, 1, 20, 0, 'CARTAO', 'N', 2);\n"
        "    insert into pedido_formapag (id, idpedido, id_formapag_cupom, valor, troco, descricao, vincular, tipo_documento)\n"
        "      values (40000001 + :p * 2, 1000000 + :p, 1, 25, 2.5, 'DINHEIRO', 'N', 0);\n"
        "    p = p + 1;\n"
        "  end\n"
        "end");
    if (nfce)
        c.ExecuteDirect("update pedido set modelo = '65', numero_doc = coo, data_pedido = cast(data_entrega as date), "
                        "cancelado = 'N'");
    c.Close();
}

// One measure in this process: the registers file of the month, or the anchor. Prints its seconds
// and its peak memory.
int Mede(const std::string& base, bool arquivo) {
    testsupport::QtApp();
    testsupport::PrepareFirebird();
    const std::string pasta = rtl::ExtractFilePath(base);
    rtl::SetApplicationPath(pasta);
    db::TSQLConnection c;
    Conecta(c, base);
    ConexaoGlobal = &c;
    IdEmpresa = 1;
    testsupport::DialogsScript dialogs;
    dialogs->AcknowledgeMessages();
    auto brio = std::make_unique<paf::TDmBrio>();
    auto aux = std::make_unique<TDmAuxiliar>();
    DmAuxiliar = aux.get();
    auto q = std::make_unique<TDmQuendor>();
    DmQuendor = q.get();
    auto produtos = std::make_unique<TDmProdutos>();
    DmProdutos = produtos.get();
    q->Dados_Empresa(1);
    q->PAFECF->gCaixa = "001";
    q->PAFECF->sControleECFAtivo = 1;  // no printer: the rates come from the data base's table
    const rtl::TDateTime inicio = rtl::EncodeDate(2026, 11, 1), fim = rtl::EncodeDate(2026, 11, 30);
    const double antes = PicoMiB();
    const auto t0 = std::chrono::steady_clock::now();
    long linhas = 0;
    if (arquivo) {
        q->RegistrosECF(pasta + "registros.txt", inicio, fim, false);
        linhas = static_cast<long>(rtl::FileSize(pasta + "registros.txt"));
    } else {
        db::TSQLQuery r(&c);
        r.SQL.Add("select pedido_itens.*, pedido.* from pedido inner join pedido_itens on pedido_itens.idpedido = pedido.id");
        r.SQL.Add("where pedido.data_entrega >= :pDatai and pedido.data_entrega < :pDepois");
        r.ParamByName("pDatai").SetAsDateTime(inicio);
        r.ParamByName("pDepois").SetAsDateTime(fim + 1);
        r.ForEachRow([&](db::TSQLQuery& l) { linhas += static_cast<long>(l.FieldByName("DESCRICAO").AsString().size()); });
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.4f %.1f %.1f %ld\n", s, PicoMiB(), antes, linhas);
    DmProdutos = nullptr;
    produtos.reset();
    DmQuendor = nullptr;
    q.reset();
    DmAuxiliar = nullptr;
    aux.reset();
    brio.reset();
    ConexaoGlobal = nullptr;
    c.Close();
    testsupport::ShutdownQtApp();  // before the statics Qt's own teardown still needs
    return 0;
}

// Runs this program again for one measure and reads what it prints.
TMedida Processo(const char* programa, const std::string& base, bool arquivo) {
    return benchmes::Processo(std::string("'") + programa + "' --mede '" + base + "' " + (arquivo ? "1" : "0"));
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 4 && std::strcmp(argv[1], "--mede") == 0) return Mede(argv[2], std::strcmp(argv[3], "1") == 0);
    if (argc == 5 && std::strcmp(argv[1], "--preenche") == 0) {
        testsupport::PrepareFirebird();
        Preenche(argv[2], std::atoi(argv[3]), std::strcmp(argv[4], "1") == 0);
        return 0;
    }
    const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    const bool nfce = argc > 2 && std::strcmp(argv[2], "nfce") == 0;
    testsupport::PrepareFirebird();  // the children share the lock folder
    const std::filesystem::path pasta =
        std::filesystem::temp_directory_path() / ("quendor_bench_paf_" + std::to_string(::getpid()));
    int resultado = 0;
    double picoArquivo[2] = {0, 0}, picoLeitura[2] = {0, 0};  // medians at 1x and 16x
    for (int vezes : {1, 16}) {
        const std::filesystem::path dir = pasta / std::to_string(vezes);
        std::filesystem::create_directories(dir);
        const std::string base = (dir / "DADOS.FDB").string();
        const std::string initdb = std::string(QUENDOR_BINARY_DIR) + "/db/quendor-initdb --no-sync '" + base + "' > /dev/null";
        const std::string preenche = std::string("'") + argv[0] + "' --preenche '" + base + "' " +
                                     std::to_string(kCupons * vezes) + (nfce ? " 1" : " 0");
        if (std::system(initdb.c_str()) != 0 || std::system(preenche.c_str()) != 0) {
            std::fprintf(stderr, "a base de %dx não foi feita\n", vezes);
            resultado = 1;
            continue;
        }
        std::vector<double> arquivo, leitura, memArquivo, memLeitura;
        for (int r = 0; r < rodadas; ++r) {
            const TMedida l = Processo(argv[0], base, false);
            const TMedida a = Processo(argv[0], base, true);
            if (l.segundos < 0 || a.segundos < 0) {
                resultado = 1;
                continue;
            }
            leitura.push_back(l.segundos);
            arquivo.push_back(a.segundos);
            memLeitura.push_back(l.picoMiB);
            memArquivo.push_back(a.picoMiB);
            std::printf("%2dx rodada %d: arquivo %.3f s (pico %.0f MiB) | uma consulta das linhas %.3f s (pico %.0f MiB)\n",
                        vezes, r + 1, a.segundos, a.picoMiB, l.segundos, l.picoMiB);
            std::fflush(stdout);
        }
        if (!arquivo.empty()) {
            picoArquivo[vezes == 16] = Mediana(memArquivo);
            picoLeitura[vezes == 16] = Mediana(memLeitura);
        }
        if (!arquivo.empty())
            std::printf("%2dx (%d %s, %d itens): medianas de %zu rodadas: arquivo %.3f s, pico %.0f MiB | "
                        "uma consulta das linhas %.3f s, pico %.0f MiB | arquivo/consulta %.2f\n",
                        vezes, kCupons * vezes, nfce ? "NFC-e" : "cupons", kCupons * vezes * kItens, arquivo.size(),
                        Mediana(arquivo),
                        Mediana(memArquivo), Mediana(leitura), Mediana(memLeitura),
                        Mediana(arquivo) / Mediana(leitura));
        std::fflush(stdout);
    }
    if (picoArquivo[0] > 0 && picoArquivo[1] > 0)
        std::printf("memória de 1x a 16x (medianas): arquivo %.0f -> %.0f MiB (%.2f x) | uma consulta das linhas "
                    "%.0f -> %.0f MiB (%.2f x)\n",
                    picoArquivo[0], picoArquivo[1], picoArquivo[1] / picoArquivo[0], picoLeitura[0], picoLeitura[1],
                    picoLeitura[1] / picoLeitura[0]);
    std::error_code erro;
    std::filesystem::remove_all(pasta, erro);
    return resultado;
}
