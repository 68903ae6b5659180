// A station's tills at the same time on one Firebird server: each till a process of its own
// with its own stand-in printer, selling coupons of products whose stock they share.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/SqlExpr.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/FbServer.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::SpawnProcess;
using testsupport::WaitProcess;

// The till program (QUENDOR_CARGA_PROGRAMA points at another build of it).
const std::string kCaixa = std::getenv("QUENDOR_CARGA_PROGRAMA") ? std::getenv("QUENDOR_CARGA_PROGRAMA")
                                                                 : std::string(QUENDOR_BINARY_DIR) +
                                                                       "/tests/core/core_caixa_carga";

// Tills and coupons per till: a short run by default, QUENDOR_CARGA_CAIXAS and
// QUENDOR_CARGA_CUPONS for the full one (16 x 250).
int Ambiente(const char* nome, int padrao) {
    const char* n = std::getenv(nome);
    return n && std::atoi(n) > 0 ? std::atoi(n) : padrao;
}

class CargaServidor : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::PrepareFirebird();
        try {
            server = std::make_unique<testsupport::FbServer>();
        } catch (const std::exception& e) {
            FAIL() << "the Firebird server could not be started: " << e.what();
        }
        database = server->Database(base.Path());
        env = {"ISC_USER=" + server->User(), "ISC_PASSWORD=" + server->Password(), "QT_QPA_PLATFORM=offscreen"};
        conn.Params.SetValues("Database", database);
        conn.Params.SetValues("User_Name", server->User());
        conn.Params.SetValues("Password", server->Password());
        conn.Open();
    }
    void TearDown() override {
        if (conn.Connected()) conn.Close();
    }
    std::vector<std::vector<std::string>> Linhas(const std::string& sql) {
        db::TSQLQuery q(&conn);
        q.SQL.Add(sql);
        q.Open();
        std::vector<std::vector<std::string>> r;
        for (; !q.Eof(); q.Next()) {
            std::vector<std::string> linha;
            for (int i = 0; i < q.FieldCount(); ++i) linha.push_back(q.Fields(i).AsString());
            r.push_back(linha);
        }
        return r;
    }
    // The first value as a number (the text has the process's decimal comma).
    double Numero(const std::string& sql) {
        return std::stod(rtl::StringReplace(Linhas(sql).at(0).at(0), ",", ".", rtl::rfReplaceAll));
    }

    testsupport::FbTestDb base;  // the server opens this file
    std::unique_ptr<testsupport::FbServer> server;
    std::string database;
    std::vector<std::string> env;
    db::TSQLConnection conn;
    testsupport::TempDir pastas;
};

TEST_F(CargaServidor, DezesseisCaixasVendemAoMesmoTempoSemPerderNada) {
    const int caixas = Ambiente("QUENDOR_CARGA_CAIXAS", 16);
    const int cupons = Ambiente("QUENDOR_CARGA_CUPONS", 6);
    const double estoque3 = Numero("select quantidade from estoque where idproduto = 3");
    const double estoque4 = Numero("select quantidade from estoque where idproduto = 4");
    conn.Close();

    std::vector<pid_t> processos;
    std::vector<std::string> saidas, folders;
    const auto inicio = std::chrono::steady_clock::now();
    for (int c = 1; c <= caixas; ++c) {
        const std::string pasta = pastas.Path() + "caixa" + std::to_string(c);
        rtl::ForceDirectories(pasta);
        folders.push_back(pasta);
        saidas.push_back(pasta + "/vendas.txt");
        processos.push_back(SpawnProcess({kCaixa, database, pasta, std::to_string(c), std::to_string(cupons)}, env,
                                         saidas.back()));
    }
    for (size_t i = 0; i < processos.size(); ++i) {
        const int rc = WaitProcess(processos[i], 600000);
        std::ifstream erros(saidas[i]);
        EXPECT_EQ(rc, 0) << "caixa " << i + 1 << ": " << erros.rdbuf();
    }
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    conn.Open();

    // Every coupon of every till: its order, two items, a payment and a till movement, once.
    std::map<int, std::set<int>> coosPorCaixa;
    std::set<int> pedidos;
    int adiadosTodos = 0, pendentesTodos = 0;
    for (int c = 0; c < caixas; ++c) {
        std::ifstream vendas(saidas[c]);
        bool contouPendentes = false;
        for (std::string linha; std::getline(vendas, linha);) {
            int id = 0, coo = 0, adiados = 0, pendentes = 0;
            if (std::sscanf(linha.c_str(), "ADIADOS %d", &adiados) == 1) adiadosTodos += adiados;
            if (std::sscanf(linha.c_str(), "PENDENTES %d", &pendentes) == 1) {
                pendentesTodos += pendentes;
                contouPendentes = true;
            }
            // A box the screen showed (written by the till as "[caption] text") is no part of a
            // plain cash sale.
            EXPECT_NE(linha.rfind("[", 0), 0u) << "caixa " << c + 1 << ": " << linha;
            if (std::sscanf(linha.c_str(), "VENDA %d %d", &id, &coo) != 2) continue;
            EXPECT_TRUE(pedidos.insert(id).second) << "o pedido " << id << " saiu duas vezes";
            coosPorCaixa[c + 1].insert(coo);
        }
        EXPECT_EQ(coosPorCaixa[c + 1].size(), static_cast<size_t>(cupons)) << "caixa " << c + 1;
        EXPECT_TRUE(contouPendentes) << "caixa " << c + 1;
    }
    // No walk was left deferred when the tills ended.
    EXPECT_EQ(pendentesTodos, 0);
    const int total = caixas * cupons;
    EXPECT_EQ(pedidos.size(), static_cast<size_t>(total));
    EXPECT_EQ(Numero("select count(*) from pedido where confirmada = 'S'"), total);
    EXPECT_EQ(Numero("select count(*) from pedido_itens"), 2 * total);
    EXPECT_EQ(Numero("select count(*) from pedido_formapag"), total);
    EXPECT_EQ(Numero("select count(*) from caixa_mov where historico starting with 'EMISSAO DE CUPOM FISCAL No: '"),
              total);
    EXPECT_EQ(Numero("select count(distinct idpedido) from caixa_mov"), total);
    for (const auto& linha : Linhas("select caixa, count(*) from pedido group by caixa"))
        EXPECT_EQ(std::stoi(linha[1]), cupons) << "caixa " << linha[0];
    // Each coupon on its own: its two items (product 4 once, product 3 twice) and their total as
    // the order's, one payment row and one till movement of that total, and its own stock
    // movements, each once.
    int conferidos = 0, errados = 0;
    for (const auto& l : Linhas(
             "select p.id, p.confirmada, p.valor_total,"
             " (select count(*) from pedido_itens i where i.idpedido = p.id),"
             " (select count(*) from pedido_itens i where i.idpedido = p.id and i.idproduto = 4 and i.quantidade = 1),"
             " (select count(*) from pedido_itens i where i.idpedido = p.id and i.idproduto = 3 and i.quantidade = 2),"
             " (select coalesce(sum(i.valor_total), 0) from pedido_itens i where i.idpedido = p.id),"
             " (select count(*) from pedido_formapag f where f.idpedido = p.id),"
             " (select coalesce(sum(f.valor - coalesce(f.troco, 0)), 0) from pedido_formapag f where f.idpedido = p.id),"
             " (select count(*) from caixa_mov m where m.idpedido = p.id),"
             " (select coalesce(sum(m.valor), 0) from caixa_mov m where m.idpedido = p.id),"
             " (select count(*) from movimento_est e where e.idpedido = p.id and e.idproduto = 4 and e.quantidade = -1),"
             " (select count(*) from movimento_est e where e.idpedido = p.id and e.idproduto = 3 and e.quantidade = -2),"
             " (select count(*) from movimento_est e where e.idpedido = p.id)"
             " from pedido p order by p.id")) {
        const int id = std::stoi(l[0]);
        ++conferidos;
        const auto num = [&l](size_t i) { return std::stod(rtl::StringReplace(l[i], ",", ".", rtl::rfReplaceAll)); };
        const double total = num(2);
        const bool certo = pedidos.count(id) == 1 && l[1] == "S" && l[3] == "2" && l[4] == "1" && l[5] == "1" &&
                           std::abs(num(6) - total) < 0.005 && l[7] == "1" && std::abs(num(8) - total) < 0.005 &&
                           l[9] == "1" && std::abs(num(10) - total) < 0.005 && l[11] == "1" && l[12] == "1" &&
                           l[13] == "2" && total > 0;
        if (!certo && ++errados <= 20) ADD_FAILURE() << "cupom do pedido " << id << ": " << testing::PrintToString(l);
    }
    EXPECT_EQ(conferidos, total);
    EXPECT_EQ(errados, 0);
    // The day's total of the means of payment, one row shared by every till, holds every coupon.
    EXPECT_EQ(Linhas("select count(*) from paf_registro_a2 where cod_tipo = 1").at(0).at(0), "1");
    EXPECT_NEAR(Numero("select sum(valor) from paf_registro_a2 where cod_tipo = 1"),
                Numero("select sum(valor_total) from pedido where confirmada = 'S'"), 0.005);
    // The shared stock moved by exactly what was sold, each coupon's movement logged once and
    // nothing left noted for later.
    EXPECT_DOUBLE_EQ(Numero("select quantidade from estoque where idproduto = 4"), estoque4 - total);
    EXPECT_DOUBLE_EQ(Numero("select quantidade from estoque where idproduto = 3"), estoque3 - 2 * total);
    EXPECT_DOUBLE_EQ(Numero("select estoque from produtos where id = 4"), estoque4 - total);
    EXPECT_DOUBLE_EQ(Numero("select estoque from produtos where id = 3"), estoque3 - 2 * total);
    EXPECT_EQ(Numero("select count(*) from movimento_est where idproduto = 4 and quantidade = -1"), total);
    EXPECT_EQ(Numero("select count(*) from movimento_est where idproduto = 3 and quantidade = -2"), total);
    EXPECT_EQ(Numero("select count(*) from movimento_est"), 2 * total);
    EXPECT_EQ(Numero("select count(*) from estoque_pendente"), 0);
    // Each printer's journal holds its till's confirmed orders, by COO, each once, and no other
    // document.
    for (int c = 1; c <= caixas; ++c) {
        const std::string impresso = rtl::ReadFileBytes(folders[c - 1] + "/impresso.txt");
        std::multiset<int> noDiario;
        for (size_t p = impresso.find("COO:"); p != std::string::npos; p = impresso.find("COO:", p + 4))
            noDiario.insert(std::atoi(impresso.substr(p + 4, 6).c_str()));
        std::multiset<int> noBanco;
        char caixa[8];
        std::snprintf(caixa, sizeof caixa, "%03d", c);
        for (const auto& linha :
             Linhas("select coo from pedido where confirmada = 'S' and caixa = '" + std::string(caixa) + "'"))
            noBanco.insert(std::stoi(linha[0]));
        EXPECT_EQ(noDiario, noBanco) << "caixa " << c;
        EXPECT_EQ(noDiario, std::multiset<int>(coosPorCaixa[c].begin(), coosPorCaixa[c].end())) << "caixa " << c;
    }
    std::printf("%d cupons de %d caixas em %.1f s: %.1f cupons por segundo no servidor; %d com o estoque deixado para "
                "depois no fechamento, %d ainda anotados no fim; %d cupons conferidos um a um\n",
                total, caixas, segundos, total / segundos, adiadosTodos, pendentesTodos, conferidos);
}

}  // namespace
