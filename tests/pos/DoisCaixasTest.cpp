// Two tills of one station on one data base, served by a Firebird server of the test's own:
// two demo folders prepared as the build prepares one, each with its own printer (the
// stand-in, on a file of its folder) and its own till number, both bound to the same data
// base through the server. They sell the same products at the same time through the real
// program, then each closes its till and makes its Z. Each till's records and files are its
// own printer's documents only, and the stock and the tills' rows are exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/uLibrary.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/db/SqlExpr.h"
#include "platform/ini/IniFiles.h"
#include "tests/pos/ProgramaReal.h"
#include "tests/support/FbServer.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Hoje;
using testsupport::LeArquivo;

const char* const kSeries[] = {"NAOFISCAL0000001", "NAOFISCAL0000002"};

// The register lines of one kind (R04, ...) in the file's text.
std::vector<std::string> Registros(const std::string& texto, const std::string& tipo) {
    std::vector<std::string> r;
    size_t p = 0;
    while (p < texto.size()) {
        const size_t fim = texto.find("\r\n", p);
        const std::string linha = texto.substr(p, fim == std::string::npos ? std::string::npos : fim - p);
        if (linha.rfind(tipo, 0) == 0) r.push_back(linha);
        if (fim == std::string::npos) break;
        p = fim + 2;
    }
    return r;
}

class DoisCaixas : public testing::Test {
protected:
    void SetUp() override {
        testsupport::PrepareFirebird();
        const std::string bin = QUENDOR_BINARY_DIR;
        const std::string shared = QUENDOR_SHARED_DIR;
        for (int i = 0; i < 2; ++i) {
            const std::string p = Pasta(i);
            fs::create_directories(p + "Dados");
            fs::create_directories(p + "config");
            const std::string comando =
                "'" + bin + "/db/quendor-initdb' --no-sync '" + p + "Dados/DADOS.GDB' > /dev/null && cmake -DINITDB='" +
                bin + "/db/quendor-initdb' -DDEMO='" + bin + "/pos/quendor-demo' -DPASTA='" + p + "' -DSCHEMAS='" +
                shared + "/schemas/nfe/PL_008i2' -P '" + QUENDOR_SOURCE_DIR + "/pos/demo/PreparaDemo.cmake' > /dev/null";
            ASSERT_EQ(std::system(comando.c_str()), 0);
            fs::copy_file(bin + "/pos/COMPANYTEC.DLL", p + "COMPANYTEC.DLL");
        }
        // The second till: its number and its own printer's serial; its row in the data base of
        // the first folder, which both share.
        {
            ini::TIniFile ini(Pasta(1) + "ArqVerifica.ini");
            ini.WriteString("PAFECF", "CAIXA", "002");
            ini.WriteString("PAFECF", "Serial", CodificaTexto(kSeries[1], paf::ChaveArqVerifica));
        }
        {
            ini::TIniFile ini(Pasta(1) + "BrioECF001.INI");
            ini.WriteString("Variaveis", "NumSerie", kSeries[1]);
        }
        {
            db::TSQLConnection c;
            c.Params.SetValues("Database", Banco());
            c.Params.SetValues("User_Name", "SYSDBA");
            c.Open();
            c.ExecuteDirect(std::string("insert into dados_pdv (caixa, descricao, serial_ecf, ativo, sincronizado, "
                                        "letra_add, modelo_ecf, tipo_ecf, marca_ecf, versao_ecf, data_sb, hora_sb, "
                                        "idempresa) select '002', 'CAIXA 02', '") +
                            kSeries[1] +
                            "', ativo, sincronizado, letra_add, modelo_ecf, tipo_ecf, marca_ecf, versao_ecf, data_sb, "
                            "hora_sb, idempresa from dados_pdv where caixa = '001'");
            c.Close();
        }
        try {
            servidor = std::make_unique<testsupport::FbServer>();
        } catch (const std::exception& e) {
            FAIL() << "the Firebird server could not be started: " << e.what();
        }
        for (int i = 0; i < 2; ++i) {
            ini::TIniFile ini(Pasta(i) + "config.ini");
            ini.WriteString("DADOS", "PATH", servidor->Database(Banco()));
            ini.WriteString("DADOS", "USUARIO", servidor->User());
            ini.WriteString("DADOS", "SENHA", servidor->Password());
        }
    }

    std::string Pasta(int i) const { return pastas[i].Path(); }
    std::string Banco() const { return Pasta(0) + "Dados/DADOS.GDB"; }

    // One session of till i; the script's lines are typed in.
    testsupport::ResultadoPrograma Sessao(int i, const std::string& nome, const std::string& roteiro) {
        return testsupport::ExecutaQuendor(Pasta(i), pastas[i].Write(nome + ".txt", roteiro), 240,
                                           {{"XDG_CONFIG_HOME", Pasta(i) + "config"}, {"QUENDOR_ENTRADA_ESPERA", "90"}},
                                           {}, true);
    }

    // The first field of the query's first row, through the server.
    std::string Valor(const std::string& sql) {
        db::TSQLConnection c;
        c.Params.SetValues("Database", servidor->Database(Banco()));
        c.Params.SetValues("User_Name", servidor->User());
        c.Params.SetValues("Password", servidor->Password());
        c.Open();
        db::TSQLQuery q(&c);
        q.SQL.Add(sql);
        q.Open();
        return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
    }

    testsupport::TempDir pastas[2];
    std::unique_ptr<testsupport::FbServer> servidor;
};

void SemErro(const testsupport::ResultadoPrograma& r) {
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;
}

const std::string kPrincipal = "@Emissor de Cupom Fiscal - versão 1.0.0\n";
const std::string kLiberacao = "@Liberação\nadmin\nn0v4s3nh4\n";

TEST_F(DoisCaixas, VendemAoMesmoTempoECadaZTemSoOsDocumentosDaSuaImpressora) {
    const std::string oleo = Valor("select quantidade from estoque where idproduto = 3");
    const std::string agua = Valor("select quantidade from estoque where idproduto = 4");
    // The first login sets the password.
    SemErro(Sessao(0, "login", std::string(testsupport::kPrimeiroLogin) + kPrincipal + "<F10>\n"));
    // Both tills at once: each opened with 100,00; two waters and an oil (34,90), then a water
    // (2,50), each paid in cash.
    const auto venda = [](const std::string& itens, const std::string& total, const std::string& pago) {
        return "[Emitir Doc. Fiscal]\n"
               "@Emissão de Cupom Fiscal\n" +
               itens +
               "<F4>\n"
               "@Fechamento do Cupom\n"
               "<F1>\n"
               "@Valor da Forma de Pagamento\n" +
               pago +
               "\n"
               "@Emissão de Cupom Fiscal\n"
               "?Caixa Livre\n"
               "<ESC>\n"
               "<ENTER>\n" +
               kPrincipal + "# " + total + "\n";
    };
    const std::string vendas = std::string(testsupport::kLogin) + kPrincipal +
                               "[Abrir o Caixa]\n"
                               "@Abre caixa\n"
                               "<DOWN>\n"
                               "<TAB>\n"
                               "100\n" +
                               kPrincipal +
                               venda("2X4\n@Identificação do Cliente\n<F2>\n@Emissão de Cupom Fiscal\n?5,00\n3\n?34,90\n",
                                     "34,90", "50") +
                               venda("4\n@Identificação do Cliente\n<F2>\n@Emissão de Cupom Fiscal\n?2,50\n", "2,50",
                                     "2,50") +
                               "<F10>\n";
    testsupport::ResultadoPrograma resultados[2];
    {
        std::thread segundo([&] { resultados[1] = Sessao(1, "vendas", vendas); });
        resultados[0] = Sessao(0, "vendas", vendas);
        segundo.join();
    }
    SemErro(resultados[0]);
    SemErro(resultados[1]);
    // Then each till closes with its cash (100,00 + 34,90 + 2,50) and makes its Z, one after the other.
    for (int i = 0; i < 2; ++i)
        SemErro(Sessao(i, "noite", std::string(testsupport::kLogin) + kPrincipal + "[Fechar o Caixa]\n" + kLiberacao +
                                       "@Fechamento de Caixa\n"
                                       "137,40\n"
                                       "0,00\n"
                                       "0,00\n"
                                       "0,00\n"
                                       "?Confirma o fechamento do caixa aberto para ADMIN\n"
                                       "<ENTER>\n" +
                                       kPrincipal +
                                       "{Menu PAF-ECF>Movimentação de Caixa>Fechar Jornada}\n"
                                       "@Confirmação\n"
                                       "<ENTER>\n" +
                                       kLiberacao +
                                       "# no certificate in the user's store: no Bloco X file, the movement file\n"
                                       "?Certificado Digital não encontrado!\n"
                                       "<ENTER>\n"
                                       "@Aviso\n"
                                       "<ENTER>\n" +
                                       kPrincipal + "<F10>\n"));

    // Stock and tills exact: two oils and six waters sold, each coupon's cash once under its till.
    EXPECT_EQ(Valor("select quantidade from estoque where idproduto = 3"), std::to_string(std::stoi(oleo) - 2));
    EXPECT_EQ(Valor("select quantidade from estoque where idproduto = 4"), std::to_string(std::stoi(agua) - 6));
    EXPECT_EQ(Valor("select estoque from produtos where id = 4"), std::to_string(std::stoi(agua) - 6));
    EXPECT_EQ(Valor("select count(*) from caixa where fechado = 'S'"), "2");
    for (int i = 0; i < 2; ++i) {
        const std::string caixa = "'00" + std::to_string(i + 1) + "'";
        EXPECT_EQ(Valor("select valor_dinheiro from caixa where caixa = " + caixa), "137,4") << caixa;
        EXPECT_EQ(Valor("select count(*) from caixa_mov m join caixa c on c.id = m.id_caixa where c.caixa = " + caixa +
                        " and m.historico starting with 'EMISSAO DE CUPOM FISCAL'"),
                  "2")
            << caixa;
        EXPECT_EQ(Valor("select list(ccf || '/' || numserieecf, ' ') from "
                        "(select ccf, numserieecf from pedido where caixa = " + caixa + " order by coo)"),
                  std::string("1/") + kSeries[i] + " 2/" + kSeries[i])
            << caixa;
    }

    for (int i = 0; i < 2; ++i) {
        const std::string serie = kSeries[i];
        // The Z as this printer printed it: its own first COO.
        const std::string diario = LeArquivo(Pasta(i) + "impressora.txt");
        const size_t z = diario.rfind("REDUCAO Z");
        ASSERT_NE(z, std::string::npos) << serie;
        const size_t primeiro = diario.find("COO do Primeiro Cupom:", z);
        ASSERT_NE(primeiro, std::string::npos) << diario.substr(z);
        const std::string linha = diario.substr(primeiro, diario.find('\n', primeiro) - primeiro);
        const std::string cooInicial = std::to_string(std::stoi(linha.substr(linha.find_last_of(' ') + 1)));
        EXPECT_EQ(Valor("select coo_inicial || ' ' || caixa from registro60m where seriaecf = '" + serie + "'"),
                  cooInicial + " 00" + std::to_string(i + 1))
            << serie;

        // Its movement file: its printer's registers only.
        std::string movimento;
        for (const auto& f : fs::directory_iterator(Pasta(i))) {
            const std::string nome = f.path().filename().string();
            if (nome.rfind("000000", 0) == 0 && nome.ends_with(Hoje("%d%m%Y") + ".TXT")) {
                EXPECT_TRUE(movimento.empty()) << nome;
                EXPECT_NE(nome.find(serie.substr(2)), std::string::npos) << nome;
                movimento = LeArquivo(f.path().string());
            }
        }
        ASSERT_FALSE(movimento.empty()) << serie;
        const auto r01 = Registros(movimento, "R01");
        ASSERT_EQ(r01.size(), 1u) << movimento;
        EXPECT_EQ(r01[0].substr(3, 20), serie + "    ");
        const std::pair<const char*, size_t> tipos[] = {{"R02", 1}, {"R04", 2}, {"R05", 3}, {"R07", 2}};
        for (const auto& [tipo, quantos] : tipos) {
            const auto linhas = Registros(movimento, tipo);
            EXPECT_EQ(linhas.size(), quantos) << tipo << "\n" << movimento;
            for (const auto& l : linhas) EXPECT_EQ(l.substr(3, 20), serie + "    ") << l;
        }
        // Its documents (the day's opening supply, the closing withdrawal, its reports), each
        // under its own serial, none of the other printer's.
        const auto r06 = Registros(movimento, "R06");
        EXPECT_GE(r06.size(), 2u) << movimento;
        for (const auto& l : r06) EXPECT_EQ(l.substr(3, 20), serie + "    ") << l;
        EXPECT_EQ(r06.size(), std::stoul(Valor("select count(*) from controledocecf where sigla <> 'RV' and caixa = '00" +
                                               std::to_string(i + 1) + "'")))
            << movimento;
    }
}

}  // namespace
