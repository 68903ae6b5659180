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
#include <fstream>
#include <sstream>
#include <thread>

#include "core/uDMClientes.h"
#include "platform/db/SqlExpr.h"
#include "platform/ui/InstanciaUnica.h"
#include "pos/uPastaDemo.h"
#include "tests/support/FbTestDb.h"
#include "tests/pos/ProgramaReal.h"
#include "tests/support/TempDir.h"

namespace {

using Resultado = testsupport::ResultadoPrograma;

Resultado Executa(const testsupport::TempDir& pasta, const std::string& roteiro, int limiteSegundos = 90) {
    return testsupport::ExecutaQuendor(pasta, roteiro, limiteSegundos);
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

TEST_F(Quendor, AbreOCaixaVendeDoisItensEFechaOCupomEmDinheiro) {
    const Resultado r = Executa(pasta, Roteiro("@Login\n"
                                               "admin\n"
                                               "864\n"
                                               "<ENTER>\n"
                                               "n0v4s3nh4\n"
                                               "n0v4s3nh4\n"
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
                                               "@Emissão de Cupom Fiscal\n"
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

// The demo folder beside the program holds the layout's schemas and the
// cancellation event's, each readable with what it includes, so the demo
// till can issue and cancel an NFC-e.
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
