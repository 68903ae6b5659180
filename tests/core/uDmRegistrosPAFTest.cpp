// The fiscal text files of the commerce module on the embedded seed data
// base: the identified-sales file of a month.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

class RegistrosPAF : public ::testing::Test {
protected:
    void SetUp() override {
        pastaAntes = rtl::ApplicationPath();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        dialogs->AcknowledgeMessages();
        q = std::make_unique<TDmQuendor>();
        DmQuendor = q.get();
    }
    void TearDown() override {
        DmQuendor = nullptr;
        q.reset();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath(pastaAntes);
    }
    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    // An order of the till: id, delivery day, buyer document, total, COO, cancelled flag, company.
    void Pedido(int id, const std::string& dia, const std::string& doc, const std::string& total, int coo,
                const std::string& cancelado = "N", int empresa = 1) {
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, cnpjcpf, "
             "valor_total, coo, cancelado) values (" +
             std::to_string(id) + ", 1, 1, 1, " + std::to_string(empresa) + ", '" + dia + " 10:00:00', " +
             (doc.empty() ? std::string("null") : "'" + doc + "'") + ", " + total + ", " +
             std::to_string(coo) + ", '" + cancelado + "')");
    }
    std::vector<std::string> Arquivo(const std::string& nome) {
        const std::string texto = rtl::ReadFileBytes(nome);
        std::vector<std::string> r;
        size_t ini = 0;
        for (size_t p; (p = texto.find("\r\n", ini)) != std::string::npos; ini = p + 2)
            r.push_back(rtl::AnsiToUtf8(texto.substr(ini, p - ini)));
        EXPECT_EQ(ini, texto.size()) << "the last line has no CR LF";
        return r;
    }

    testsupport::TempDir pasta;
    std::string pastaAntes;
    testsupport::FbTestDb base;
    testsupport::DialogsScript dialogs;
    std::unique_ptr<TDmQuendor> q;
};

// ---------------------------------------------------------------- identified sales

TEST_F(RegistrosPAF, VendasIdentificadasDeUmMes) {
    Exec("update dados_tecnicos set inscest = 'ISENTO'");
    Pedido(91001, "2028-02-01", "12345678909", "10.5", 11);
    Pedido(91002, "2028-02-29", "12345678909", "2", 12);          // leap day
    Pedido(91003, "2028-02-10", "11222333000181", "12.5", 13);
    Pedido(91004, "2028-02-10", "", "7", 14);                     // no buyer document
    Pedido(91005, "2028-02-11", "", "1", 15);
    Pedido(91006, "2028-02-12", "12345678909", "100", 16, "S");   // cancelled
    Pedido(91007, "2028-02-12", "12345678909", "100", 0);         // pre-sale, no COO
    Pedido(91008, "2028-02-12", "12345678909", "100", 17, "N", 2);  // another company
    Pedido(91009, "2028-03-01", "12345678909", "100", 18);        // next month
    const std::string arq = pasta.File("Vendas_Identifidacadas.txt");
    ASSERT_TRUE(q->VendasIdentificadas(arq, "", 2, 2028));
    const auto l = Arquivo(arq);
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "Z1" + std::string("11222333000181") + CompletaEspacos("0123456789", 1, 14) +
                        CompletaEspacos("12345", 1, 14) + CompletaEspacos("AUTO POSTO QUENDOR LTDA", 1, 50));
    EXPECT_EQ(l[1].substr(0, 30), "Z211444777000161" + std::string(14, '0'));
    EXPECT_EQ(l[1].size(), 2u + 14 + 14 + 14 + 50);
    EXPECT_EQ(l[2], "Z3" + CompletaEspacos("QND0012026", 1, 10) + CompletaEspacos("QUENDOR PDV", 1, 50) +
                        l[2].substr(62));
    EXPECT_EQ(l[2].size(), 72u);
    std::vector<std::string> z4;
    for (size_t i = 3; i < 6; ++i) {
        ASSERT_EQ(l[i].size(), 2u + 14 + 14 + 8 + 8 + 8 + 6) << l[i];
        EXPECT_EQ(l[i].substr(30, 16), "2028020120280229");
        z4.push_back(l[i].substr(0, 30));
    }
    std::sort(z4.begin(), z4.end());
    EXPECT_EQ(z4, (std::vector<std::string>{"Z40000000000000000000000000800", "Z40001234567890900000000001250",
                                            "Z41122233300018100000000001250"}));
    EXPECT_EQ(l[6], "Z911444777000161" + std::string(14, '0') + "000003");
}

TEST_F(RegistrosPAF, VendasIdentificadasDeUmComprador) {
    Pedido(91001, "2027-02-28", "12345678909", "3.25", 11);
    Pedido(91002, "2027-02-10", "11222333000181", "12.5", 13);
    const std::string arq = pasta.File("vendas.txt");
    rtl::WriteFileBytes(arq, "antigo\r\nantigo\r\nantigo\r\nantigo\r\nantigo\r\nantigo\r\nantigo\r\n");
    ASSERT_TRUE(q->VendasIdentificadas(arq, "123.456.789-09", 2, 2027));
    auto l = Arquivo(arq);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[3].substr(0, 46), "Z4000123456789090000000000032520270201" + std::string("20270228"));
    EXPECT_EQ(l[4].substr(30), "000001");
    // A buyer without sales in the month: no Z4 and a count of zero.
    ASSERT_TRUE(q->VendasIdentificadas(arq, "999.999.999-99", 2, 2027));
    l = Arquivo(arq);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3].substr(0, 2), "Z9");
    EXPECT_EQ(l[3].substr(30), "000000");
}

TEST_F(RegistrosPAF, VendasIdentificadasSemArquivoAvisaEFalha) {
    dialogs->AcknowledgeMessages();
    EXPECT_FALSE(q->VendasIdentificadas(pasta.File("nao/existe/vendas.txt"), "", 2, 2027));
    ASSERT_FALSE(dialogs->Texts().empty());
    EXPECT_NE(dialogs->Texts().back().find("Não foi possível criar o arquivo"), std::string::npos);
}

}  // namespace
