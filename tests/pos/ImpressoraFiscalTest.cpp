// The demo till on the simulated Bematech printer through the real program: the demo
// folders prepared as the build prepares them, the printer started by the demo's script as
// a user starts it alone, and the till on the printer's folder with a script typed into its
// windows: a coupon sold, then the Menu Fiscal's readings and files from its buttons.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "paf/BrioEAD.h"
#include "tests/pos/ProgramaReal.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Hoje;
using testsupport::LeArquivo;

const char* const kSerie = "BE091010100011200042";

class ImpressoraFiscal : public testing::Test {
protected:
    void SetUp() override {
        testsupport::PrepareFirebird();
        const std::string bin = QUENDOR_BINARY_DIR;
        const std::string shared = QUENDOR_SHARED_DIR;
        fs::create_directories(pasta.File("Dados"));
        fs::create_directories(pasta.File("ECF/Dados"));
        // The controller's library beside the program, as in the build's folder.
        fs::copy_file(bin + "/pos/COMPANYTEC.DLL", pasta.File("COMPANYTEC.DLL"));
        const std::string initdb = "'" + bin + "/db/quendor-initdb' --no-sync '";
        const std::string comando =
            initdb + pasta.File("Dados/DADOS.GDB") + "' > /dev/null && " + initdb + pasta.File("ECF/Dados/DADOS.GDB") +
            "' > /dev/null && cmake -DINITDB='" + bin + "/db/quendor-initdb' -DDEMO='" + bin +
            "/pos/quendor-demo' -DECFSIM='" + bin + "/sim/ecf/quendor-ecfsim' -DBEMAFI32='" + bin +
            "/sim/dll/Bemafi32.dll' -DPASTA='" + pasta.Path() + "' -DSCHEMAS='" + shared +
            "/schemas/nfe/PL_008i2' -DSCHEMAS_EVENTOS='" + shared + "/schemas/nfe/PL_009_V4' -P '" +
            QUENDOR_SOURCE_DIR + "/pos/demo/PreparaDemo.cmake' > /dev/null";
        ASSERT_EQ(std::system(comando.c_str()), 0);
        fs::create_directories(pasta.File("config"));
        fs::create_directories(pasta.File("trabalho"));
    }
    void TearDown() override { Para(); }

    // The printer alone, started by the demo's script as its README says.
    void Inicia() {
        impressora = fork();
        if (impressora == 0) {
            if (!freopen(pasta.File("impressora.txt").c_str(), "w", stdout)) _exit(126);
            execl("/bin/sh", "sh", pasta.File("impressora-fiscal.sh").c_str(), "--so-impressora",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up to a minute: on a loaded machine the script and the printer may start slowly.
        for (int i = 0; i < 1200 && !fs::exists(Ecf("ECF-BEMATECH")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(fs::exists(Ecf("ECF-BEMATECH")));
    }
    void Para() {
        if (impressora <= 0) return;
        kill(impressora, SIGTERM);
        waitpid(impressora, nullptr, 0);
        impressora = 0;
    }

    std::string Ecf(const std::string& nome) const { return pasta.File("ECF/" + nome); }
    // The one file of the printer's folder whose name starts and ends so; empty when none.
    std::string ArquivoDaPasta(const std::string& inicio, const std::string& fim) const {
        std::string achado;
        for (const auto& f : fs::directory_iterator(pasta.File("ECF"))) {
            const std::string nome = f.path().filename().string();
            if (nome.starts_with(inicio) && nome.ends_with(fim)) {
                EXPECT_TRUE(achado.empty()) << nome;
                achado = f.path().string();
            }
        }
        return achado;
    }
    // Whether the file ends with the signature of the till's key.
    bool Assinado(const std::string& arquivo) {
        paf::TBrioEAD ead;
        ead.ArquivoChavePrivada = Ecf("BrioEAD.pem");
        const std::string publica = ead.CalcularChavePublica();
        ead.OnGetChavePublica = [&publica](std::string& c) { c = publica; };
        return ead.VerificarEADArquivo(arquivo);
    }

    testsupport::TempDir pasta;
    pid_t impressora = 0;
};

TEST_F(ImpressoraFiscal, CupomEMenuFiscalPeloPrograma) {
    ASSERT_NO_FATAL_FAILURE(Inicia());
    const std::string roteiro =
        std::string(testsupport::kPrimeiroLogin) +
        "@Emissor de Cupom Fiscal - versão 1.0.0\n"
        "# the first start opened the printer's day and the till by itself\n"
        "[Abrir o Caixa]\n"
        "@Informação\n"
        "<ENTER>\n"
        "@Emissor de Cupom Fiscal - versão 1.0.0\n"
        "[Emitir Doc. Fiscal]\n"
        "@Emissão de Cupom Fiscal\n"
        "# two waters, paid with 10,00\n"
        "2X4\n"
        "@Identificação do Cliente\n"
        "<F2>\n"
        "@Emissão de Cupom Fiscal\n"
        "?5,00\n"
        "<F4>\n"
        "@Fechamento do Cupom\n"
        "<F1>\n"
        "@Valor da Forma de Pagamento\n"
        "10\n"
        "@Emissão de Cupom Fiscal\n"
        "?Caixa Livre\n"
        "<ESC>\n"
        "<ENTER>\n"
        "@Emissor de Cupom Fiscal - versão 1.0.0\n"
        "{Menu PAF-ECF>Opções do ECF>Menu Fiscal}\n"
        "@Menu Fiscal\n"
        "[LX]\n"
        "@Menu Fiscal\n"
        "[LMF]\n"
        "@Menu Fiscal\n"
        "[Arq. MF]\n"
        "@Aviso\n"
        "<ENTER>\n"
        "@Menu Fiscal\n"
        "[Arq. MFD]\n"
        "@Aviso\n"
        "<ENTER>\n"
        "@Menu Fiscal\n"
        "[Espelho MFD]\n"
        "@Aviso\n"
        "<ENTER>\n"
        "@Menu Fiscal\n"
        "[Registros do PAF-ECF]\n"
        "@Informação\n"
        "<ENTER>\n"
        "@Menu Fiscal\n"
        "<ESC>\n"
        "@Emissor de Cupom Fiscal - versão 1.0.0\n"
        "<F10>\n";
    const auto r = testsupport::ExecutaQuendor(Ecf(""), pasta.Write("roteiro.txt", roteiro), 100,
                                               {{"XDG_CONFIG_HOME", pasta.File("config")}},
                                               pasta.File("trabalho"), true);
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;

    // The printer's journal: the day opened with its reading and the supply of the till,
    // the coupon, then the Menu Fiscal's X (and the totalizer report that follows it at a
    // fuel station) and the fiscal memory of today.
    const std::string diario = LeArquivo(Ecf("MemoriaSimulada.txt"));
    const std::string dia = Hoje("%d%m%Y"), curto = Hoje("%d%m%y");
    size_t pos = 0;
    for (const auto& [coo, resto] : std::vector<std::pair<std::string, std::string>>{
             {"101", "|1|4|COO:000101 LEITURA X GT R$ 0,00"},
             {"102", "|1|8|COO:000102 COMPROVANTE NAO FISCAL TOTAL R$ 0,01"},
             {"103", "|1|8|COO:000103 RELATORIO GERENCIAL"},
             {"104", "|1|1|COO:000104 CUPOM FISCAL ITENS:1 TOTAL R$ 5,00 PAGO R$ 10,00"},
             {"105", "|1|4|COO:000105 LEITURA X GT R$ 5,00"},
             {"106", "|1|8|COO:000106 RELATORIO GERENCIAL"},
             {"107", "|1|8|COO:000107 LEITURA DA MEMORIA FISCAL " + curto + curto}}) {
        const std::string linha = coo + "|" + dia + resto + "\n";
        pos = diario.find(linha, pos);
        EXPECT_NE(pos, std::string::npos) << linha << diario;
        if (pos == std::string::npos) break;
    }

    // The memory files through the maker's library: the whole memory in the binary dumps (the
    // journal's documents), each with its signature file beside it.
    for (const char* extensao : {".MF", ".MFD"}) {
        const std::string binario = ArquivoDaPasta(std::string(kSerie) + "_" + dia + "_", extensao);
        ASSERT_FALSE(binario.empty()) << extensao;
        const std::string conteudo = LeArquivo(binario);
        EXPECT_EQ(conteudo.rfind("BEMAMFD", 0), 0u) << conteudo;
        EXPECT_NE(conteudo.find("COO:000104 CUPOM FISCAL ITENS:1"), std::string::npos) << conteudo;
        const std::string assinatura = LeArquivo(binario.substr(0, binario.rfind('.')) + ".TXT");
        EXPECT_EQ(assinatura.rfind("EAD", 0), 0u) << assinatura;
    }
    // The mirror of today's documents, signed.
    const std::string espelho = Ecf("ESPELHO_MFD_DATA.TXT");
    EXPECT_EQ(LeArquivo(espelho).rfind("ESPELHO MFD BEMATECH\r\n", 0), 0u) << LeArquivo(espelho);
    EXPECT_NE(LeArquivo(espelho).find("COO:000104 CUPOM FISCAL ITENS:1 TOTAL R$ 5,00"), std::string::npos);
    EXPECT_TRUE(Assinado(espelho));

    // The PAF-ECF registers of today, named by the simulated printer's serial, signed: the
    // printer, the coupon with its item and its payment in cash.
    const std::string registros = Ecf("000000" + std::string(kSerie).substr(6) + dia + ".TXT");
    const std::string texto = LeArquivo(registros);
    ASSERT_FALSE(texto.empty()) << registros;
    EXPECT_TRUE(Assinado(registros));
    const std::string impressora = std::string(kSerie) + " MP-4000 TH FI       01";
    EXPECT_NE(texto.find("\r\nR01" + std::string(kSerie) + " ECF-IF BEMATECH            MP-4000 TH FI       "),
              std::string::npos)
        << texto;
    EXPECT_NE(texto.find("\r\nR04" + impressora + "000000001000000104" + Hoje("%Y%m%d") +
                         "000000000005000000000000000 0000000000000 00000000000500N"),
              std::string::npos)
        << texto;
    EXPECT_NE(texto.find("\r\nR05" + impressora + "000000104000000001001"), std::string::npos) << texto;
    EXPECT_NE(texto.find("\r\nR07" + impressora + "000000104000000001000000Dinheiro       0000000000500N"),
              std::string::npos)
        << texto;
    // No Z yet today: no reduction's register.
    EXPECT_EQ(texto.find("\r\nR02"), std::string::npos) << texto;
}


// The demo as its README gives it, run twice through its script (which starts the printer
// each time, so the printer is restarted between the runs): a coupon in the first run; another,
// the till closed and the day's Z in the second. The printer's memory goes on across its
// restart, the Z is the day's as sold, every document is recorded under its own date and
// time, and the Z signs its Bloco X file with the certificate the demo puts in place itself.
TEST_F(ImpressoraFiscal, DiaEmDuasExecucoesDoScriptComAReducaoZ) {
    // The program beside the script, as in the build's folder.
    fs::create_symlink(std::string(QUENDOR_BINARY_DIR) + "/pos/quendor", pasta.File("quendor"));
    const auto executa = [this](const std::string& nome, const std::string& roteiro) {
        return testsupport::ExecutaQuendor(Ecf(""), pasta.Write(nome, roteiro), 150,
                                           {{"XDG_CONFIG_HOME", pasta.File("config")},
                                            {"QUENDOR_ENTRADA_ESPERA", "60"}},
                                           pasta.File("trabalho"), true, {}, pasta.File("impressora-fiscal.sh"));
    };
    const auto semErro = [](const testsupport::ResultadoPrograma& r) {
        EXPECT_EQ(r.codigo, 0) << r.erros;
        EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;
    };
    const std::string saiDaVenda = "@Emissão de Cupom Fiscal\n"
                                   "?Caixa Livre\n"
                                   "<ESC>\n"
                                   "<ENTER>\n"
                                   "@Emissor de Cupom Fiscal - versão 1.0.0\n";
    // Two waters and an oil, 34,90, paid with 50,00; the day and the till opened by the start.
    semErro(executa("manha.txt", std::string(testsupport::kPrimeiroLogin) +
                                     "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                     "[Emitir Doc. Fiscal]\n"
                                     "@Emissão de Cupom Fiscal\n"
                                     "2X4\n"
                                     "@Identificação do Cliente\n"
                                     "<F2>\n"
                                     "@Emissão de Cupom Fiscal\n"
                                     "?5,00\n"
                                     "3\n"
                                     "?34,90\n"
                                     "<F4>\n"
                                     "@Fechamento do Cupom\n"
                                     "<F1>\n"
                                     "@Valor da Forma de Pagamento\n"
                                     "50\n" +
                                     saiDaVenda + "<F10>\n"));
    // The printer restarted: a water, 2,50; the till closed with its cash (0,01 + 34,90 + 2,50)
    // and the day closed straight after, while the printer still prints the withdrawal.
    const std::time_t antesDaZ = std::time(nullptr);
    semErro(executa("noite.txt", std::string(testsupport::kLogin) +
                                     "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                     "[Emitir Doc. Fiscal]\n"
                                     "@Emissão de Cupom Fiscal\n"
                                     "4\n"
                                     "@Identificação do Cliente\n"
                                     "<F2>\n"
                                     "@Emissão de Cupom Fiscal\n"
                                     "?2,50\n"
                                     "<F4>\n"
                                     "@Fechamento do Cupom\n"
                                     "<F1>\n"
                                     "@Valor da Forma de Pagamento\n"
                                     "2,50\n" +
                                     saiDaVenda +
                                     "[Fechar o Caixa]\n"
                                     "@Liberação\n"
                                     "admin\n"
                                     "n0v4s3nh4\n"
                                     "@Fechamento de Caixa\n"
                                     "37,41\n"
                                     "0,00\n"
                                     "0,00\n"
                                     "0,00\n"
                                     "?Confirma o fechamento do caixa aberto para ADMIN\n"
                                     "<ENTER>\n"
                                     "{Menu PAF-ECF>Movimentação de Caixa>Fechar Jornada}\n"
                                     "@Confirmação\n"
                                     "<ENTER>\n"
                                     "@Liberação\n"
                                     "admin\n"
                                     "n0v4s3nh4\n"
                                     "# the Z's Bloco X file, signed, and the movement file\n"
                                     "@Informação\n"
                                     "<ENTER>\n"
                                     "@Aviso\n"
                                     "<ENTER>\n"
                                     "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                     "<F10>\n"));
    const std::time_t depoisDaZ = std::time(nullptr);
    const std::string banco = Ecf("Dados/DADOS.GDB");
    const auto valor = [&banco](const std::string& sql) { return testsupport::ValorNoBanco(banco, sql); };

    // The second run's coupon goes on with the printer's counters.
    EXPECT_EQ(valor("select list(coo || '/' || ccf, ' ') from (select coo, ccf from pedido order by coo)"),
              "104/1 105/2");
    // The till closed with its withdrawal, the withdrawal recorded.
    EXPECT_EQ(valor("select fechado from caixa"), "S");
    EXPECT_EQ(valor("select count(*) from caixa_mov where historico starting with 'SANGRIA'"), "1");

    // The Z as the printer made it, recorded: the day's first COO, the day's sales by rate, its
    // non-fiscal total (the supply and the withdrawal), its own time.
    const std::string diario = LeArquivo(Ecf("MemoriaSimulada.txt"));
    const size_t z = diario.find("REDUCAO Z CRZ:0001 GT R$ 37,40");
    ASSERT_NE(z, std::string::npos) << diario;
    const std::string cooZ = diario.substr(diario.rfind('\n', z) + 1, 3);
    EXPECT_EQ(valor("select coo_inicial || ' ' || coo_final from registro60m"), "101 " + cooZ);
    EXPECT_EQ(valor("select venda_bruta from registro60m"), "37,4");
    EXPECT_EQ(valor("select grande_total from registro60m"), "37,4");
    EXPECT_EQ(valor("select list(aliquota_trib, ' ') from "
                    "(select aliquota_trib from registro60a where totalizador <> 0 order by id)"),
              "1800 OPNF");
    EXPECT_EQ(valor("select totalizador from registro60a where aliquota_trib = '1800'"), "37,4");
    EXPECT_EQ(valor("select totalizador from registro60a where aliquota_trib = 'OPNF'"), "37,42");
    const int segundos = std::stoi(valor("select extract(hour from hora_emissao) * 3600 + extract(minute from "
                                         "hora_emissao) * 60 + extract(second from hora_emissao) from registro60m"));
    std::tm a{}, d{};
    localtime_r(&antesDaZ, &a);
    localtime_r(&depoisDaZ, &d);
    EXPECT_GE(segundos, a.tm_hour * 3600 + a.tm_min * 60 + a.tm_sec - 1);
    EXPECT_LE(segundos, d.tm_hour * 3600 + d.tm_min * 60 + d.tm_sec + 1);

    // Every non-fiscal document under its own date: the day's supply and the closing withdrawal
    // are in the day's documents and in the movement file.
    EXPECT_EQ(valor("select count(*) from controledocecf where sigla = 'CN' and data = current_date"), "2");
    EXPECT_EQ(valor("select count(*) from controledocecf where data <> current_date"), "0");
    const std::string movimento = LeArquivo(Ecf("000000" + std::string(kSerie).substr(6) + Hoje("%d%m%Y") + ".TXT"));
    ASSERT_FALSE(movimento.empty());
    size_t cn = 0;
    for (size_t p = movimento.find("\r\nR06"); p != std::string::npos; p = movimento.find("\r\nR06", p + 1))
        if (movimento.substr(p, movimento.find("\r\n", p + 2) - p).find("CN" + Hoje("%Y%m%d")) != std::string::npos) ++cn;
    EXPECT_EQ(cn, 2u) << movimento;

    // The Bloco X file of the Z, signed with the demo's certificate.
    const std::string reducao = LeArquivo(Ecf("REDUCAO_" + Hoje("%d%m%Y") + ".xml"));
    EXPECT_NE(reducao.find("<VendaBrutaDiaria>37,40</VendaBrutaDiaria>"), std::string::npos) << reducao;
    EXPECT_NE(reducao.find("<SignatureValue>"), std::string::npos) << reducao;
}

}  // namespace
