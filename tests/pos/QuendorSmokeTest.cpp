// The real program, headless, on a fresh data base and the demo till's files:
// the operator's name and passwords are typed into the real login window
// through a script file, the main window comes up and F10 ends the program;
// a second run opens the till, sells two items, pays cash and closes the coupon.
#include <gtest/gtest.h>
#include <libxml/xmlschemas.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/uDMClientes.h"
#include "core/uLibrary.h"
#include "platform/db/SqlExpr.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/StrUtils.h"
#include "platform/ui/InstanciaUnica.h"
#include "pos/uPastaDemo.h"
#include "tests/support/FbTestDb.h"
#include "tests/pos/ProgramaReal.h"
#include "tests/support/TempDir.h"

namespace {

using Resultado = testsupport::ResultadoPrograma;

// Kills the program after the limit, or (with `matarAoParar`) as soon as the script stops at a
// step it cannot run, as a power cut would.
Resultado Executa(const testsupport::TempDir& pasta, const std::string& roteiro, int limiteSegundos = 90,
                  bool matarAoParar = false) {
    return testsupport::ExecutaQuendor(pasta, roteiro, limiteSegundos, {}, {}, matarAoParar);
}

class Quendor : public testing::Test {
protected:
    void SetUp() override {
        testsupport::PrepareFirebird();  // the program inherits the lock folder
        const std::string dados = pasta.File("Dados");
        ASSERT_EQ(std::system(("mkdir -p '" + dados + "' && '" + std::string(QUENDOR_BINARY_DIR) +
                               "/db/quendor-initdb' --no-sync '" + dados + "/DADOS.GDB' > /dev/null")
                                  .c_str()),
                  0);
        pos::PreparaPastaDemo(pasta.Path());
    }
    std::string Roteiro(const std::string& texto) { return pasta.Write("roteiro.txt", texto); }
    std::string Valor(const std::string& sql) { return testsupport::ValorNoBanco(pasta.File("Dados/DADOS.GDB"), sql); }
    testsupport::TempDir pasta;
};

TEST_F(Quendor, LoginDoOperadorChegaAJanelaPrincipalETerminaLimpo) {
    const Resultado r = Executa(pasta, Roteiro("@Login\n"
                                               "admin\n"
                                               "# Enter in the password logs in; the first login with the\n"
                                               "# initial password sets a new one\n"
                                               "864\n"
                                               "<ENTER>\n"
                                               "n0v4s3nh4\n"
                                               "n0v4s3nh4\n"
                                               "# no NCM table to import\n"
                                               "<ESC>\n"
                                               "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                               "<F10>\n"));
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;
    EXPECT_EQ(Valor("select senha from usuarios where usuario = 'ADMIN'"), TDmClientes::CodificaSenha("n0v4s3nh4"));
}

// The first login on a fresh demo, the till opened and the sale screen entered.
const std::string kAteATelaDeVenda = std::string(testsupport::kPrimeiroLogin) +
    "<ESC>\n"
    "@Emissor de Cupom Fiscal - versão 1.0.0\n"
    "# the till, opened by its first employee with 100.00\n"
    "[Abrir o Caixa]\n"
    "@Abre caixa\n"
    "<DOWN>\n"
    "<TAB>\n"
    "100\n"
    "@Emissor de Cupom Fiscal - versão 1.0.0\n"
    "# the till holds less than the demo's withdrawal limit: no notice\n"
    "[Emitir Doc. Fiscal]\n"
    "@Emissão de Cupom Fiscal\n";

// The initial ADMIN has no display name: the till names the operator by the login.
TEST_F(Quendor, OperadorSemNomeEIdentificadoPeloLogin) {
    const Resultado r = Executa(pasta, Roteiro(std::string(kAteATelaDeVenda) +
                                               "?Operador: ADMIN\n"
                                               "<ESC>\n"
                                               "<ENTER>\n"
                                               "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                               "?ADMIN\n"
                                               "<F10>\n"));
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;
}

TEST_F(Quendor, AbreOCaixaVendeDoisItensEFechaOCupomEmDinheiro) {
    const Resultado r = Executa(pasta, Roteiro(std::string(kAteATelaDeVenda) +
                                               "# two waters by their id and the oil by its EAN-13: 5.00 + 29.90\n"
                                               "2X4\n"
                                               "# the buyer: the default customer\n"
                                               "@Identificação do Cliente\n"
                                               "<F2>\n"
                                               "@Emissão de Cupom Fiscal\n"
                                               "7891234567895\n"
                                               "?34,90\n"
                                               "# a label of the scale: 11,97 of the cheese at 39,90 the kilo\n"
                                               "2000060011976\n"
                                               "?46,87\n"
                                               "<F4>\n"
                                               "@Fechamento do Cupom\n"
                                               "<F1>\n"
                                               "@Valor da Forma de Pagamento\n"
                                               "50\n"
                                               "@Emissão de Cupom Fiscal\n"
                                               "?Caixa Livre\n"
                                               "<ESC>\n"
                                               "<ENTER>\n"
                                               "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                               "<F10>\n"));
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;
    EXPECT_EQ(Valor("select count(*) from pedido where confirmada = 'S'"), "1");
    EXPECT_EQ(Valor("select count(*) from pedido_itens"), "3");
    EXPECT_EQ(Valor("select quantidade from pedido_itens where idproduto = 6"), "0,3");
    EXPECT_EQ(Valor("select valor_troco from pedido"), "3,13");
    EXPECT_EQ(Valor("select quantidade from estoque where idproduto = 4"), "238");
    const std::string coo = Valor("select coo from pedido");
    EXPECT_EQ(Valor("select valor from caixa_mov where historico = 'EMISSAO DE CUPOM FISCAL No: " + coo + "'"),
              "46,87");
    std::ifstream f(pasta.File("impressora.txt"));
    std::stringstream impresso;
    impresso << f.rdbuf();
    EXPECT_NE(impresso.str().find("Obrigado! Volte sempre!!!"), std::string::npos) << impresso.str();
    // The demo's stand-in printer carries the company of the data base, and the demo's IBPT
    // table gives the tax line its values.
    EXPECT_NE(impresso.str().find("AUTO POSTO QUENDOR LTDA"), std::string::npos) << impresso.str();
    EXPECT_NE(impresso.str().find("CNPJ: 11.222.333/0001-81"), std::string::npos) << impresso.str();
    EXPECT_NE(impresso.str().find("QUEIJO MUSSARELA"), std::string::npos) << impresso.str();
    EXPECT_NE(impresso.str().find("Val Aprox trib. Fed. R$"), std::string::npos) << impresso.str();
    EXPECT_EQ(impresso.str().find("Val Aprox trib. Fed. R$0,00 Est. R$0,00"), std::string::npos) << impresso.str();
}

// The journal's lines that begin with the till's number and hold the text.
std::vector<std::string> LinhasDoCaixaCom(const std::string& arquivo, const std::string& texto) {
    std::ifstream f(arquivo);
    std::vector<std::string> linhas;
    for (std::string linha; std::getline(f, linha);) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (linha.starts_with("001") && linha.find(texto) != std::string::npos) linhas.push_back(linha);
    }
    return linhas;
}

// The NFC-e sale screen entered (F11) and left: back on the main window the till stays in NFC-e
// mode, so a withdrawal and the till's closing leave the till in the data base only, with
// nothing on the fiscal printer.
TEST_F(Quendor, SangriaEFechamentoDepoisDaTelaDaNFCeSoNoBanco) {
    const Resultado r = Executa(pasta, Roteiro(std::string(kAteATelaDeVenda) +
                                               "<ESC>\n"
                                               "<ENTER>\n"
                                               "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                               "<F11>\n"
                                               "@Emissão de Cupom Fiscal\n"
                                               "?Caixa Livre\n"
                                               "<ESC>\n"
                                               "<ENTER>\n"
                                               "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                               "[Registrar Sangria]\n"
                                               "@Movimento Caixa\n"
                                               "20\n"
                                               "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                               "[Fechar o Caixa]\n"
                                               "@Liberação\n"
                                               "admin\n"
                                               "n0v4s3nh4\n"
                                               "@Fechamento de Caixa\n"
                                               "80\n"
                                               "0,00\n"
                                               "0,00\n"
                                               "0,00\n"
                                               "?Confirma o fechamento do caixa aberto para ADMIN\n"
                                               "<ENTER>\n"
                                               "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                               "<F10>\n"));
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;
    EXPECT_EQ(Valor("select fechado from caixa"), "S");
    EXPECT_EQ(Valor("select count(*) || ' ' || cast(sum(valor) as integer) from caixa_mov "
                    "where historico = 'SANGRIA DE CAIXA'"),
              "2 100");
    EXPECT_EQ(LinhasDoCaixaCom(pasta.File("impressora.txt"), " SANGRIA ").size(), 0u) << r.erros;
    EXPECT_EQ(LinhasDoCaixaCom(pasta.File("impressora.txt"), "SANGRIA DE CAIXA").size(), 0u) << r.erros;
}

TEST_F(Quendor, SenhaErradaTresVezesTerminaSemAJanelaPrincipal) {
    const Resultado r = Executa(pasta, Roteiro("@Login\nadmin\nerrada\n<ENTER>\n"
                                               "admin\nerrada\n<ENTER>\n"
                                               "admin\nerrada\n<ENTER>\n"));
    EXPECT_EQ(r.codigo, 0) << r.erros;
    EXPECT_EQ(r.erros.find("roteiro de entrada"), std::string::npos) << r.erros;
}

TEST_F(Quendor, SegundaInstanciaAvisaETermina) {
    const std::string antes = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", pasta.Path().c_str(), 1);
    {
        ui::TInstanciaUnica primeira("Emissor de Documento Fiscal");
        ASSERT_TRUE(primeira.Adquirida());
        // The second copy shows its message (Enter closes it) and ends at once.
        const Resultado r = Executa(pasta, Roteiro("<ENTER>\n"), 30);
        EXPECT_EQ(r.codigo, 0) << r.erros;
        EXPECT_EQ(Valor("select count(*) from usuarios"), "0");  // it never reached the start-up
    }
    if (antes.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", antes.c_str(), 1);
}

// The process whose program is `programa` (as started, the first word of its command line);
// 0 when none runs.
pid_t ProcessoDe(const std::string& programa) {
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string nome = e.path().filename().string();
        if (nome.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream f(e.path() / "cmdline");
        std::string argv0;
        if (std::getline(f, argv0, '\0') && argv0 == programa) {
            // A process that ended but was not yet reaped by its new parent is no longer running.
            std::ifstream st(e.path() / "stat");
            std::string linha;
            std::getline(st, linha);
            const size_t fecha = linha.rfind(')');
            if (fecha != std::string::npos && linha.compare(fecha + 2, 1, "Z") == 0) continue;
            return static_cast<pid_t>(std::stol(nome));
        }
    }
    return 0;
}

// A card sale goes through TEF with the simulated manager, which the till starts by itself from
// Tef_Dial/ and which outlives it; the till is then killed on the sale screen. The next start
// must reach the login and the main window with the manager still running: the manager holds
// none of the till's files, so the data base is not found "already opened".
TEST_F(Quendor, MortoLogoAposUmaVendaComTEFIniciaDeNovo) {
    const std::string gerenciador = pasta.File("Tef_Dial/Tef_dial.exe");
    std::filesystem::create_directories(pasta.File("Tef_Dial/Req"));
    std::filesystem::create_directories(pasta.File("Tef_Dial/Resp"));
    std::filesystem::create_symlink(std::string(QUENDOR_BINARY_DIR) + "/sim/tef/quendor-tefsim", gerenciador);
    struct Encerra {
        const std::string& programa;
        ~Encerra() {
            if (const pid_t p = ProcessoDe(programa)) kill(p, SIGTERM);
        }
    } encerra{gerenciador};

    const Resultado venda = Executa(pasta,
                                    Roteiro(std::string(kAteATelaDeVenda) +
                                            "7891234567895\n"
                                            "@Identificação do Cliente\n"
                                            "<F2>\n"
                                            "@Emissão de Cupom Fiscal\n"
                                            "?29,90\n"
                                            "<F4>\n"
                                            "@Fechamento do Cupom\n"
                                            "<F3>\n"
                                            "@Valor da Forma de Pagamento\n"
                                            "29,90\n"
                                            "# no manager answers yet: the till starts it\n"
                                            "@Informação\n"
                                            "<ENTER>\n"
                                            "@Emissão de Cupom Fiscal\n"
                                            "?Caixa Livre\n"
                                            "# the sale is done: the till is killed here\n"
                                            "@Queda de energia\n"),
                                    240, true);
    ASSERT_EQ(venda.codigo, -1) << venda.erros;
    ASSERT_NE(venda.erros.find("parado em: @Queda de energia"), std::string::npos) << venda.erros;
    ASSERT_EQ(Valor("select confirmada from pedido"), "S");
    ASSERT_EQ(Valor("select nsu_doc from pedido_formapag"), "000101");
    ASSERT_NE(ProcessoDe(gerenciador), 0) << "o gerenciador TEF devia continuar rodando";

    const Resultado reinicio = Executa(pasta, Roteiro("@Login\n"
                                                      "admin\n"
                                                      "n0v4s3nh4\n"
                                                      "# this folder has no NF-e schemas: said at each start\n"
                                                      "@Aviso\n"
                                                      "<ENTER>\n"
                                                      "@Emissor de Cupom Fiscal - versão 1.0.0\n"
                                                      "<F10>\n"));
    EXPECT_EQ(reinicio.codigo, 0) << reinicio.erros;
    EXPECT_EQ(reinicio.erros.find("roteiro de entrada"), std::string::npos) << reinicio.erros;
    EXPECT_EQ(reinicio.erros.find("already opened"), std::string::npos) << reinicio.erros;
    // The day's state is kept: the sale and its card line.
    EXPECT_EQ(Valor("select count(*) from pedido where confirmada = 'S'"), "1");
    EXPECT_EQ(Valor("select nome_rede from pedido_formapag"), "REDECARD");
}

// The demo folder beside the program holds the layout's schemas and the
// cancellation event's, each readable with what it includes, so the demo
// till can issue and cancel an NFC-e.
// The rows the demo folder writes into its data base (the weighed product, the technical data
// of the simulated fiscal printer) carry the digest of their contents: no tamper mark in the
// PAF files.
TEST_F(Quendor, PastaDemoDeixaAsLinhasQueGravaComOSeuDigesto) {
    const auto confere = [&](const std::string& tabela) {
        db::TSQLConnection c;
        c.Params.SetValues("Database", pasta.File("Dados/DADOS.GDB"));
        c.Params.SetValues("User_Name", "SYSDBA");
        c.Open();
        db::TSQLQuery q(&c);
        q.SQL.Add("select * from " + tabela);
        q.Open();
        int linhas = 0;
        for (q.First(); !q.Eof(); q.Next(), ++linhas)
            EXPECT_EQ(rtl::Trim(q.FieldByName("MD5REGISTRO").AsString()), GeraMD5Registro(q))
                << tabela << " " << q.FieldByName("ID").AsString();
        EXPECT_GT(linhas, 0) << tabela;
    };
    EXPECT_EQ(Valor("select unidade from produtos where id = 6"), "KG");
    confere("PRODUTOS");
    confere("DADOS_TECNICOS");
    pos::PreparaPastaDemoECF(pasta.Path());
    EXPECT_EQ(Valor("select numserfab from dados_tecnicos"), pos::kSerieECFSimulada);
    confere("PRODUTOS");
    confere("DADOS_TECNICOS");
}

// The demo company sells fuel and goods: its EFD declares no industry (no IPI assessment).
TEST_F(Quendor, PastaDemoDeclaraAAtividadeDaEmpresaNoSPED) {
    ini::TMemIniFile ini(pasta.File("config.ini"));
    EXPECT_EQ(ini.ReadInteger("SPED", "INDICADOR", 0), 1);
    // A setting the user changed is kept when the folder is prepared again.
    {
        ini::TIniFile gravar(pasta.File("config.ini"));
        gravar.WriteInteger("SPED", "INDICADOR", 0);
    }
    pos::PreparaPastaDemo(pasta.Path());
    ini::TMemIniFile depois(pasta.File("config.ini"));
    EXPECT_EQ(depois.ReadInteger("SPED", "INDICADOR", 1), 0);
}

TEST(PastaDemo, SchemasDaNFCeEDoCancelamento) {
    const std::string pasta = std::string(QUENDOR_BINARY_DIR) + "/pos/Schemas/";
    for (const char* xsd : {"nfe_v3.10.xsd", "envEventoCancNFe_v1.00.xsd", "retEnvEvento_v1.00.xsd"}) {
        xmlSchemaParserCtxtPtr contexto = xmlSchemaNewParserCtxt((pasta + xsd).c_str());
        xmlSchemaPtr schema = xmlSchemaParse(contexto);
        xmlSchemaFreeParserCtxt(contexto);
        EXPECT_NE(schema, nullptr) << pasta << xsd;
        if (schema) xmlSchemaFree(schema);
    }
}

}  // namespace
