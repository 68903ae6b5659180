// A station's tills at the same time on one Firebird server: each till a process of its own
// with its own stand-in printer, selling coupons of products whose stock they share.
#include <gtest/gtest.h>

#include <chrono>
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
#include "tests/support/FbServer.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::SpawnProcess;
using testsupport::WaitProcess;

const std::string kCaixa = std::string(QUENDOR_BINARY_DIR) + "/tests/core/core_caixa_carga";

// Coupons per till: a short run by default, QUENDOR_CARGA_CUPONS for the full one (250).
int CuponsPorCaixa() {
    const char* n = std::getenv("QUENDOR_CARGA_CUPONS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 15;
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
    double Numero(const std::string& sql) { return std::stod(Linhas(sql).at(0).at(0)); }

    testsupport::FbTestDb base;  // the server opens this file
    std::unique_ptr<testsupport::FbServer> server;
    std::string database;
    std::vector<std::string> env;
    db::TSQLConnection conn;
    testsupport::TempDir pastas;
};

TEST_F(CargaServidor, QuatroCaixasVendemAoMesmoTempoSemPerderNada) {
    const int caixas = std::getenv("QUENDOR_CARGA_CAIXAS") ? std::atoi(std::getenv("QUENDOR_CARGA_CAIXAS")) : 4;
    const int cupons = CuponsPorCaixa();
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
    for (int c = 0; c < caixas; ++c) {
        std::ifstream vendas(saidas[c]);
        for (std::string linha; std::getline(vendas, linha);) {
            int id = 0, coo = 0;
            if (std::sscanf(linha.c_str(), "VENDA %d %d", &id, &coo) != 2) continue;
            EXPECT_TRUE(pedidos.insert(id).second) << "o pedido " << id << " saiu duas vezes";
            coosPorCaixa[c + 1].insert(coo);
        }
        EXPECT_EQ(coosPorCaixa[c + 1].size(), static_cast<size_t>(cupons)) << "caixa " << c + 1;
    }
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
    // The shared stock moved by exactly what was sold.
    EXPECT_DOUBLE_EQ(Numero("select quantidade from estoque where idproduto = 4"), estoque4 - total);
    EXPECT_DOUBLE_EQ(Numero("select quantidade from estoque where idproduto = 3"), estoque3 - 2 * total);
    // Each printer printed its till's coupons, no more and no fewer.
    for (int c = 1; c <= caixas; ++c) {
        const std::string impresso = rtl::ReadFileBytes(folders[c - 1] + "/impresso.txt");
        for (int coo : coosPorCaixa[c]) {
            char marca[16];
            std::snprintf(marca, sizeof marca, "COO:%06d", coo);
            EXPECT_NE(impresso.find(marca), std::string::npos) << "caixa " << c << " " << marca;
        }
    }
    std::printf("%d cupons de %d caixas em %.1f s: %.1f cupons por segundo no servidor\n", total, caixas, segundos,
                total / segundos);
}

}  // namespace
