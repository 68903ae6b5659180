// The EFD-Contribuições file of a busy month (1,500 invoices of 10 items, 1,500 fiscal coupons of
// 10 items and 100 purchases of 5 items, with PIS and COFINS, detailed accrual regime) and of a
// month 16 times as busy, from a data base made by the shipped tool, against reading the same item
// rows (with their document's columns) in one query, in the same run. Each measure runs in a
// process of its own, so that its peak memory is its own; the rounds alternate the file and its
// anchor, and the medians are printed.
//
//   bench_sped_pis_cofins [RODADAS [REGIME]]    (6 rounds, regime 2 by default; 0 is the cash
//                                               basis, whose detail goes to block F)
//   bench_sped_pis_cofins --guarda PASTA        (the files of both sizes kept in PASTA, to compare)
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

#include "bench/BenchLimites.h"
#include "bench/BenchMes.h"
#include "core/uLibrary.h"
#include "fiscal_files/uDmSPED.h"
#include "fiscal_files/uRotinas_PisCofins.h"
#include "platform/db/SqlExpr.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "sped/BrioSPEDPisCofins.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/QtApp.h"

namespace {

// Counts of the month at 1x; `Preenche` multiplies the first three by its factor, so at 16x they
// become 24,000 invoices, 24,000 coupons and 1,600 purchases. `kItens` is the number of items of
// an invoice or a coupon only: a purchase's 5 items are written straight into the SQL below.
constexpr int kNotas = 1500;
constexpr int kCupons = 1500;
constexpr int kCompras = 100;
constexpr int kItens = 10;

// November 2026, `vezes` times the busy month: invoices to 200 customers, fiscal coupons and
// purchases, spread over its 30 days, every item with its PIS and COFINS.
void Preenche(const std::string& base, int vezes) {
    db::TSQLConnection c;
    benchmes::Conecta(c, base);
    // The figures go into the SQL as text because they become literals inside the blocks. They
    // come from integers, so they need no quoting.
    const std::string notas = std::to_string(kNotas * vezes), cupons = std::to_string(kCupons * vezes),
                      compras = std::to_string(kCompras * vezes), itens = std::to_string(kItens);
    // The contacts go in first, with ids 5000 to 5199, because the orders and purchases of the
    // next block point at them: invoice p goes to customer 5000 + p mod 200, and purchase p comes
    // from supplier 5000 + p mod 20.
    c.ExecuteDirect(
        "execute block as\n"
        "declare variable k integer = 0;\n"
        "begin\n"
        "  while (k < 200) do begin\n"
        "    insert into contato (id, ativo, nome, cnpj_cpf, insc_rg, codcidade, endereco, num_end, bairro_end, uf_end)\n"
        "      values (5000 + :k, 'S', 'CLIENTE ' || :k, lpad(11222333000100 + :k * 97, 14, '0'), 'ISENTO', '3550308',\n"
        "        'RUA DAS FLORES', '' || :k, 'CENTRO', 'SP');\n"
        "    k = k + 1;\n"
        "  end\n"
        "end");
    // One loop makes both kinds of sale: p below the invoice count gives an invoice, the rest give
    // coupons. The ids are worked out from p, so their ranges must not meet: at 16x the last p is
    // 47,999, its order is 1,047,999 (purchases start at 2,000,000) and its last item is
    // 30,767,993 (purchase items start at 40,000,000). The steps of 16 and 8 per document leave
    // room for its 10 or 5 items; more than 16 items per sale would repeat ids. Day and time also
    // follow p: p = 31 falls on 2 November at 11:37.
    c.ExecuteDirect(
        "execute block as\n"
        "declare variable p integer = 0;\n"
        "declare variable k integer;\n"
        "declare variable nota integer;\n"
        "declare variable quando timestamp;\n"
        "begin\n"
        "  while (p < " + notas + " + " + cupons + ") do begin\n"
        "    nota = iif(p < " + notas + ", 1, 0);\n"
        "    quando = dateadd(minute, 480 + mod(p * 7, 720), dateadd(day, mod(p, 30), timestamp '2026-11-01 00:00:00'));\n"
        "    insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, pedido_num, data_pedido,\n"
        "      data_entrega, confirmada, cancelado, caixa, coo, ccf, numero_doc, status_nfe, chave_nfe, valor, desconto,\n"
        "      acrescimo, valor_total, base_icms, valor_icms, valor_pis, valor_cofins, base_pis, base_cofins, cliente,\n"
        "      modelo, idplanocontas)\n"
        "    values (1000000 + :p, iif(:nota = 1, 5000 + mod(:p, 200), 1), 1, iif(:nota = 1, 3, 1), 1,\n"
        "      1000000 + :p, :quando, :quando, 'S', iif(mod(:p, 97) = 0, 'S', 'N'), '001',\n"
        "      iif(:nota = 1, null, 1 + :p), iif(:nota = 1, null, 1 + :p), iif(:nota = 1, 1 + :p, null),\n"
        "      iif(:nota = 1, '100', null),\n"
        "      iif(:nota = 1, '35261111222333000181650010' || lpad(1 + :p, 9, '0') || '1' || lpad(:p, 8, '0'), null),\n"
        "      85, 0, 0, 85, 85, 15.3, 1.4, 6.46, 85, 85, 'CLIENTE', iif(:nota = 1, '65', '2D'), 1);\n"
        "    k = 0;\n"
        "    while (k < " + itens + ") do begin\n"
        "      insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, desconto, acrescimo,\n"
        "        valor_total, cancelado, num_item, ean13, cst, cfop, aliq_icms, base_icms, valor_icms, unidade,\n"
        "        cst_pis, aliq_pis, base_pis, valor_pis, cst_cofins, aliq_cofins, base_cofins, valor_cofins)\n"
        "      values (30000000 + :p * 16 + :k, 1000000 + :p, 1 + mod(:k + :p, 5), 'PRODUTO ' || :k, 1 + mod(:k, 3),\n"
        "        4.25, 0, 0, 4.25 * (1 + mod(:k, 3)), 'N', 1 + :k, '789100010' || (1000 + :k), '000', '5102', 18,\n"
        "        4.25 * (1 + mod(:k, 3)), 0.77 * (1 + mod(:k, 3)), 'UN', iif(mod(:k, 4) = 0, '04', '01'),\n"
        "        1.65, 4.25 * (1 + mod(:k, 3)), 0.07 * (1 + mod(:k, 3)), iif(mod(:k, 4) = 0, '04', '01'), 7.6,\n"
        "        4.25 * (1 + mod(:k, 3)), 0.32 * (1 + mod(:k, 3)));\n"
        "      k = k + 1;\n"
        "    end\n"
        "    p = p + 1;\n"
        "  end\n"
        "  p = 0;\n"
        "  while (p < " + compras + ") do begin\n"
        "    quando = dateadd(day, mod(p, 30), timestamp '2026-11-01 10:00:00');\n"
        "    insert into compras (id, idempresa, idfornecedor, id_classificacao, nota, serie, modelo, data_emissao,\n"
        "      data_compra, status_nfe, chave_nfe, devolucao, cancelado, valor, desconto, valor_total, base_icms,\n"
        "      valor_icms, valor_pis, valor_cofins)\n"
        "    values (2000000 + :p, 1, 5000 + mod(:p, 20), 4, '' || (70000 + :p), '1', '55', :quando, :quando, '100',\n"
        "      '35261199888777000166550010' || lpad(70000 + :p, 9, '0') || '1' || lpad(:p, 8, '0'), 'N', 'N', 500, 0,\n"
        "      500, 500, 90, 8.25, 38);\n"
        "    k = 0;\n"
        "    while (k < 5) do begin\n"
        "      insert into compras_itens (id, idcompra, idproduto, descricao, unidade, quantidade, valor, desconto,\n"
        "        valor_total, cst, cfop, aliq_icms, base_icms, valor_icms, cst_pis, aliq_pis, base_pis, valor_pis,\n"
        "        cst_cofins, aliq_cofins, base_cofins, valor_cofins)\n"
        "      values (40000000 + :p * 8 + :k, 2000000 + :p, 1 + :k, 'PRODUTO ' || :k, 'UN', 10, 10, 0, 100, '000',\n"
        "        '1102', 18, 100, 18, '50', 1.65, 100, 1.65, '50', 7.6, 100, 7.6);\n"
        "      k = k + 1;\n"
        "    end\n"
        "    p = p + 1;\n"
        "  end\n"
        "end");
    c.Close();
}

// One measure in this process: the file of the month (kept as `guarda` when given), or the
// anchor. Prints its seconds and its peak memory.
int Mede(const std::string& base, bool arquivo, int regime, const std::string& guarda) {
    db::TSQLConnection c;
    // The folder returned here receives the generated file, through `p.Path` below.
    const std::string pasta = benchmes::IniciaMedida(c, base);
    // These dates must match the ones `Preenche` writes: its mod(p, 30) adds 0 to 29 days to 1
    // November, so the rows run from the 1st to the 30th. Another period would measure an empty or
    // partial month.
    const rtl::TDateTime inicio = rtl::EncodeDate(2026, 11, 1), fim = rtl::EncodeDate(2026, 11, 30);
    auto dm = std::make_unique<TDmSPED>();
    // Without the company or accountant data the process ends with code 1 before printing any
    // measure.
    if (!dm->Dados_Empresa(1) || !dm->Dados_Contador(1)) return 1;
    dm->oSpedPC->sNotasEntrada = true;
    sped::epc::TBrioSPEDPisCofins componente;
    componente.SetOnError([](const std::string&) {});
    TParametrosPC p;
    p.Datai = inicio;
    p.Dataf = fim;
    p.CodEmp = "1";
    p.COD_VERPC = 3;
    p.EscrApur = regime;
    // The closing separator is needed because the path and the file name are joined with a plain +
    // further down.
    p.Path = rtl::IncludeTrailingPathDelimiter(pasta);
    p.Arquivo = "PISCOFINS.TXT";
    // The peak so far is taken after the data module and the component exist, for the anchor too,
    // so both kinds of measure start from the same setup and the later peak can be set against it.
    const double antes = benchlimites::PicoMemoriaMiB();
    const auto t0 = std::chrono::steady_clock::now();
    long linhas = 0;
    if (arquivo) {
        GeraArquivoPisCofins(*dm->oSpedPC, componente, dm->CdsEmpresa, dm->CdsContabil, p);
        // For the file this figure is its size in bytes; for the anchor it is what the reading of
        // the items returns. The two are not comparable with each other.
        linhas = static_cast<long>(rtl::FileSize(p.Path + p.Arquivo));
    } else {
        linhas = benchmes::LeItensDoPeriodo(c, inicio, fim);
    }
    // The clock stops before the printing and before the copy to `guarda`, so neither counts in
    // the seconds.
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmes::Imprime(s, benchlimites::PicoMemoriaMiB(), antes, linhas);
    if (arquivo && !guarda.empty()) std::filesystem::copy_file(p.Path + p.Arquivo, guarda,
                                                               std::filesystem::copy_options::overwrite_existing);
    // The order matters: the data module goes while the connection is still open, then the global
    // pointer is cleared so that nothing reaches a closed connection through it, and only then
    // does the connection close.
    dm.reset();
    ConexaoGlobal = nullptr;
    c.Close();
    testsupport::ShutdownQtApp();  // before the statics Qt's own teardown still needs
    return 0;
}

// This program again, for one measure.
benchmes::TMedida Processo(const char* programa, const std::string& base, bool arquivo, int regime,
                           const std::string& guarda = {}) {
    // The order of the arguments must match what `main` reads after --mede: base, 1 for the file
    // or 0 for the anchor, regime and, if given, the destination. That makes 5 or 6 arguments
    // counting the program, the two counts `main` accepts. The single quotes keep a path with
    // spaces in one piece.
    return benchmes::Processo(std::string("'") + programa + "' --mede '" + base + "' " + (arquivo ? "1" : "0") + " " +
                              std::to_string(regime) + (guarda.empty() ? "" : " '" + guarda + "'"));
}

}  // namespace

// The same program plays parent and child. The child modes, --mede and --preenche, are tested
// first and return at once; otherwise their words would be read as the number of rounds and the
// regime.
int main(int argc, char** argv) {
    // The last argument 0 keeps a platform the caller has already set. The child processes inherit
    // the variable.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--mede") == 0)
        return Mede(argv[2], std::strcmp(argv[3], "1") == 0, std::atoi(argv[4]), argc == 6 ? argv[5] : "");
    if (argc == 4 && std::strcmp(argv[1], "--preenche") == 0) {
        testsupport::PrepareFirebird();
        Preenche(argv[2], std::atoi(argv[3]));
        return 0;
    }
    const bool guardar = argc == 3 && std::strcmp(argv[1], "--guarda") == 0;
    // At least one round is run: 0, or a text that is not a number, becomes 1.
    const int rodadas = guardar ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
    // With --guarda the second argument is the folder, so it is not read as a regime.
    const int regime = !guardar && argc > 2 ? std::atoi(argv[2]) : 2;
    testsupport::PrepareFirebird();  // the children share the lock folder
    // The process number in the name keeps two runs at the same time from sharing data bases.
    const std::filesystem::path pasta =
        std::filesystem::temp_directory_path() / ("quendor_bench_pis_cofins_" + std::to_string(::getpid()));
    int resultado = 0;
    std::vector<double> picoArquivo, picoConsulta;  // medians, by size
    // The order of the sizes is relied on at the end, where index 0 of the peak vectors is 1x and
    // index 1 is 16x.
    for (int vezes : {1, 16}) {
        const std::filesystem::path dir = pasta / std::to_string(vezes);
        std::filesystem::create_directories(dir);
        const std::string base = (dir / "DADOS.FDB").string();
        // A base that could not be made costs only its own size: the other one is still measured,
        // and the exit code becomes 1.
        if (!benchmes::FazBase(argv[0], base, vezes)) {
            std::fprintf(stderr, "a base de %dx não foi feita\n", vezes);
            resultado = 1;
            continue;
        }
        if (guardar) {
            // Keeping the files takes one run per regime and no anchor, under names such as
            // piscofins_16x_regime0.txt.
            for (int r : {2, 0}) {
                const std::string destino =
                    std::string(argv[2]) + "/piscofins_" + std::to_string(vezes) + "x_regime" + std::to_string(r) + ".txt";
                const benchmes::TMedida a = Processo(argv[0], base, true, r, destino);
                std::printf("%2dx regime %d: %s, %.3f s, pico %.0f MiB\n", vezes, r, destino.c_str(), a.segundos,
                            a.picoMiB);
                if (a.segundos < 0) resultado = 1;
            }
            continue;
        }
        std::vector<double> arquivo, leitura, memArquivo, memLeitura;
        for (int r = 0; r < rodadas; ++r) {
            const benchmes::TMedida l = Processo(argv[0], base, false, regime);
            const benchmes::TMedida a = Processo(argv[0], base, true, regime);
            // Negative seconds mark a measure that failed. The whole round is then dropped, even
            // if its other half worked, so that the four vectors stay the same length and the
            // medians compare the same rounds.
            if (l.segundos < 0 || a.segundos < 0) {
                resultado = 1;
                continue;
            }
            leitura.push_back(l.segundos);
            arquivo.push_back(a.segundos);
            memLeitura.push_back(l.picoMiB);
            memArquivo.push_back(a.picoMiB);
            std::printf("%2dx rodada %d: arquivo %.3f s (pico %.0f MiB) | uma consulta das linhas %.3f s (pico %.0f MiB)"
                        " | carga %.1f\n",
                        vezes, r + 1, a.segundos, a.picoMiB, l.segundos, l.picoMiB, benchlimites::CargaDaMaquina());
            std::fflush(stdout);
        }
        // With every round failed there is nothing to take a median of, and this size is left out
        // of the final comparison.
        if (!arquivo.empty()) {
            picoArquivo.push_back(benchmes::Mediana(memArquivo));
            picoConsulta.push_back(benchmes::Mediana(memLeitura));
        }
        // The item count printed covers the sales only: (1,500 + 1,500) x 10 = 30,000 at 1x and
        // 480,000 at 16x. The minimum and maximum are dereferenced directly, which needs the
        // vectors not to be empty.
        if (!arquivo.empty())
            std::printf("%2dx (%d notas, %d cupons, %d itens, regime %d): medianas de %zu rodadas: arquivo %.3f s "
                        "(%.3f-%.3f), pico %.0f MiB (%.0f-%.0f) | uma consulta das linhas %.3f s, pico %.0f MiB | "
                        "arquivo/consulta %.2f\n",
                        vezes, kNotas * vezes, kCupons * vezes, (kNotas + kCupons) * vezes * kItens, regime,
                        arquivo.size(), benchmes::Mediana(arquivo), *std::min_element(arquivo.begin(), arquivo.end()),
                        *std::max_element(arquivo.begin(), arquivo.end()), benchmes::Mediana(memArquivo),
                        *std::min_element(memArquivo.begin(), memArquivo.end()),
                        *std::max_element(memArquivo.begin(), memArquivo.end()), benchmes::Mediana(leitura),
                        benchmes::Mediana(memLeitura), benchmes::Mediana(arquivo) / benchmes::Mediana(leitura));
        std::fflush(stdout);
    }
    // Growth is shown only when both sizes gave medians; with --guarda the vectors stay empty and
    // nothing is printed. A ratio near 1 means the peak hardly depends on the size of the month,
    // one near 16 that it grows with the rows.
    if (picoArquivo.size() == 2)
        std::printf("1x -> 16x, regime %d: arquivo %.0f -> %.0f MiB (%.2f x) | uma consulta das linhas %.0f -> %.0f MiB "
                    "(%.2f x)\n",
                    regime, picoArquivo[0], picoArquivo[1], picoArquivo[1] / picoArquivo[0], picoConsulta[0],
                    picoConsulta[1], picoConsulta[1] / picoConsulta[0]);
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // change the result returned.
    std::error_code erro;
    std::filesystem::remove_all(pasta, erro);
    return resultado;
}
