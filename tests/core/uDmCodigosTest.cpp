// The code lists of the shared data base, the settling of receivables at the
// till and the quotation slip of an order.
#include <fstream>
#include <sstream>

#include "platform/rtl/Encoding.h"
#include "tests/core/Comercio.h"

namespace {

// Each test drives the data module q, which the fixture inherits from Comercio, and then checks
// the result from outside that call. Lists are read through the module's own data sets, where
// Locate moves the cursor that the following field reads depend on. Edits and settlements are read
// back from the tables by SQL, so a change held only in memory would fail. The slip is captured by
// pointing the receipt printer at a file in the test folder and reading its bytes.
class Codigos : public Comercio {};

TEST_F(Codigos, ListasAbertasInteirasEmOrdemComAsColunasDoCadastro) {
    ASSERT_TRUE(q->Dados_CFOP());
    EXPECT_EQ(q->CdsCFOP.FieldByName("CFCOD").AsString(), "1102");  // ordered by code
    // Locate leaves the cursor on the row found, and the next two checks read that row; a miss
    // therefore has to stop the test.
    ASSERT_TRUE(q->CdsCFOP.Locate("CFCOD", db::TValue{std::string("5929")}));
    EXPECT_NE(q->CdsCFOP.FieldByName("CFNOME").AsString().find("Emissor de Cupom Fiscal - ECF"), std::string::npos);
    EXPECT_TRUE(q->CdsCFOP.FieldByName("CFNOTA").IsNull());

    ASSERT_TRUE(q->Dados_CST());
    EXPECT_EQ(q->CdsCST.FieldByName("CODIGO").AsString(), "000");
    EXPECT_EQ(q->CdsCST.FieldByName("DESCRICAO").AsString(), "Tributada integralmente");
    // Codes are matched as text, so the leading zero is part of the key.
    ASSERT_TRUE(q->CdsCST.Locate("CODIGO", db::TValue{std::string("060")}));
    ASSERT_TRUE(q->Dados_CSOSN());
    EXPECT_EQ(q->CdsCSOSN.RecordCount(), 10);
    ASSERT_TRUE(q->CdsCSOSN.Locate("CODIGO", db::TValue{std::string("500")}));

    // Every code the demo products carry is in its list.
    for (const auto& [coluna, cds] : {std::pair{"cst_interno", &q->CdsCST}, std::pair{"csosn_interno", &q->CdsCSOSN}}) {
        // The column name is joined into the SQL because an identifier cannot be a bound
        // parameter; the loop supplies only its two fixed names.
        db::TSQLQuery c(ConexaoGlobal);
        c.SQL.Add(std::string("select distinct ") + coluna + " from produtos");
        c.Open();
        // Codes are trimmed before the lookup, so padding in the product column cannot cause a
        // false miss.
        for (; !c.Eof(); c.Next())
            EXPECT_TRUE(cds->Locate("CODIGO", db::TValue{rtl::Trim(c.Fields(0).AsString())})) << coluna;
    }
    EXPECT_TRUE(q->CdsCFOP.Locate("CFCOD", db::TValue{std::string("5656")}));

    // Without an opener: the countries by name, a CNAE by its subclass; the sizes of the register.
    q->CdsPais.Open();
    EXPECT_EQ(q->CdsPais.FieldByName("PAIS").AsString(), "ALEMANHA");
    ASSERT_TRUE(q->CdsPais.Locate("COD_PAIS", db::TValue{std::string("1058")}));
    EXPECT_EQ(q->CdsPais.FieldByName("DDI").AsString(), "55");
    // The parameter has to be set before CdsCNAE opens, since QryCNAE selects its rows; one
    // subclass code must give exactly one row.
    q->QryCNAE.ParamByName("pCNAE").SetAsString("4731-8/00");
    q->CdsCNAE.Open();
    ASSERT_EQ(q->CdsCNAE.RecordCount(), 1);
    EXPECT_EQ(q->CdsCNAE.FieldByName("CLASSE").AsString(), "47.31-8");
    EXPECT_EQ(q->CdsCNAE.FieldByName("DENOMINACAO").AsString(),
              "Comércio varejista de combustíveis para veículos automotores");
    EXPECT_EQ(q->CdsCFOP.FieldByName("CFCOD").Size(), 4);
    EXPECT_EQ(q->CdsCFOP.FieldByName("CFNOME").Size(), 250);
    // Nine characters is just enough for a formatted subclass such as 4731-8/00.
    EXPECT_EQ(q->CdsCNAE.FieldByName("SUBCLASSE").Size(), 9);
    EXPECT_EQ(q->CdsPais.FieldByName("PAIS").Size(), 30);
}

TEST_F(Codigos, ListaEditadaGravaNaTabelaPeloCodigo) {
    ASSERT_TRUE(q->Dados_CSOSN());
    ASSERT_TRUE(q->CdsCSOSN.Locate("CODIGO", db::TValue{std::string("900")}));
    q->CdsCSOSN.Edit();
    q->CdsCSOSN.FieldByName("DESCRICAO").SetAsString("Outros (revisado)");
    // Until this call the edit lives only in the data set; the separate query below proves that it
    // reached the table.
    ASSERT_TRUE(GravaDataSet(q->CdsCSOSN));
    EXPECT_EQ(Valor("select descricao from csosn where codigo = '900'"), "Outros (revisado)");
    // The count staying at 10 shows that the row was updated in place, not inserted again.
    EXPECT_EQ(Conta("csosn"), 10);
}

// ---------------------------------------------------------------- receivables

class Contas : public Comercio {
protected:
    // Inserts an account of order 7 with nothing paid yet; a status of 1 makes it already settled.
    // The amount is formatted with a point because a decimal comma in the SQL would split it into
    // two values.
    void NovaConta(int id, double valor, int status = 0) {
        Exec("insert into contas (id, idcontato, idempresa, idpedido, tipo, numconta, data_venc, valor_conta, "
             "valor_quitato, status, contato) values (" +
             std::to_string(id) + ", 1, 1, 7, 0, '0007/1', '2026-01-30', " + rtl::FloatToStr(valor, fsPonto()) +
             ", 0, " + std::to_string(status) + ", 'MARIA')");
    }
    // Builds its settings once and keeps them apart from the global ones, so the SQL stays valid
    // whichever separator the program is using.
    static const rtl::TFormatSettings& fsPonto() {
        static const rtl::TFormatSettings fs = [] {
            rtl::TFormatSettings f;
            f.DecimalSeparator = '.';
            return f;
        }();
        return fs;
    }
};

TEST_F(Contas, PagamentoParcialQuitaAContaEDeixaORestoNumaContaVinculada) {
    NovaConta(900, 100);
    // Paying 30.5 of 100 leaves 69.5, which must become a new open account.
    ASSERT_TRUE(q->GravaContaAdicionalPagtoParcial(900, 30.5));
    // The original keeps its face value of 100 and records only what was received.
    EXPECT_EQ(Linhas("select status, valor_quitato, valor_conta from contas where id = 900"),
              std::vector<std::string>{"STATUS=1 VALOR_QUITATO=30,5 VALOR_CONTA=100"});
    // The data base compares its own dates, so the test needs no fixed day.
    EXPECT_EQ(Valor("select count(*) from contas where id = 900 and data_quit = current_date"), "1");
    // The remainder is found by its link to 900 and must carry over the order, number, contact and
    // due day.
    EXPECT_EQ(Linhas("select status, valor_conta, valor_quitato, idpedido, numconta, contato, "
                     "extract(day from data_venc) dia from contas where idctavinculada = 900"),
              std::vector<std::string>{"STATUS=0 VALOR_CONTA=69,5 VALOR_QUITATO=0 IDPEDIDO=7 NUMCONTA=0007/1 "
                                       "CONTATO=MARIA DIA=30"});
}

TEST_F(Contas, PagamentoParcialRecusadoNaoMudaNadaERespondeFalso) {
    NovaConta(901, 50);
    NovaConta(902, 50, 1);
    dialogs->AcknowledgeMessages();
    // The refused cases are the full value, which leaves no remainder, then zero, a negative
    // amount, an account already settled and an id that was not created.
    for (auto [id, valor] : {std::pair{901, 50.0}, std::pair{901, 0.0}, std::pair{901, -1.0}, std::pair{902, 10.0},
                             std::pair{999, 10.0}})
        EXPECT_FALSE(q->GravaContaAdicionalPagtoParcial(id, valor)) << id << " " << valor;
    EXPECT_EQ(Valor("select count(*) from contas where idctavinculada is not null"), "0");
    EXPECT_EQ(Valor("select status from contas where id = 901"), "0");
    // Refusal is told by the return value alone, with no message box.
    EXPECT_TRUE(dialogs->Texts().empty());
}

TEST_F(Contas, QuitacaoGravaValorComDuasCasasEDeixaOSeparadorDecimalVirgula) {
    NovaConta(903, 80);
    // Starting from a point means the comma checked below can only have been set by the call.
    rtl::FormatSettings().DecimalSeparator = '.';
    // 79.996 has to round to 80.00; cutting it to two places would store 79.99.
    q->GravaQuitacaoDocumento(903, 79.996);
    EXPECT_EQ(rtl::FormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(Linhas("select valor_quitato from contas where id = 903"),
              std::vector<std::string>{"VALOR_QUITATO=80"});
    EXPECT_EQ(Valor("select count(*) from contas where id = 903 and data_quit = current_date"), "1");
}

// ---------------------------------------------------------------- quotation slip

TEST_F(Codigos, ComprovanteDeOrcamentoSaiNaImpressoraDeRecibosSemItensCancelados) {
    const int id = NovoPedido();
    // The total is written by hand and matches the two live items: 59.80 + 2.50 = 62.30.
    Exec("update pedido set pedido_num = '123', cliente = 'JOÃO', valor_total = 62.30, desconto = 0 where id = " +
         std::to_string(id));
    Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, cancelado) "
         "values (9001, " + std::to_string(id) + ", 3, 'ÓLEO LUBRIFICANTE 20W50 1L', 2, 29.90, 59.80, 'N')");
    // This cancelled row sits between the live ones and repeats the product of the last, so
    // printing it would shift the numbering.
    Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, cancelado) "
         "values (9002, " + std::to_string(id) + ", 4, 'ÁGUA MINERAL 500ML', 1, 2.50, 2.50, 'S')");
    Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor, valor_total, cancelado) "
         "values (9003, " + std::to_string(id) + ", 4, 'ÁGUA MINERAL 500ML', 1, 2.50, 2.50, 'N')");
    Paf().gImpressoraNFCe = pasta.File("orcamento.prn");
    ASSERT_TRUE(q->ImprimirComprovanteNDorvel(id));
    std::ifstream f(pasta.File("orcamento.prn"), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    const std::string bruto = ss.str();
    // Guards the checks below: back() on an empty string is undefined, and two opening bytes plus
    // a final one need at least three.
    ASSERT_GE(bruto.size(), 3u);
    // The slip must open with ESC @, the printer reset, and close with a form feed.
    EXPECT_EQ(bruto.substr(0, 2), "\x1b@");
    EXPECT_EQ(bruto.back(), '\x0c');
    // The printer bytes are in the ANSI code page; converting them lets the accented UTF-8
    // literals match.
    const std::string texto = rtl::AnsiToUtf8(bruto);
    for (const char* esperado : {"AUTO POSTO QUENDOR LTDA\r\n", "ORÇAMENTO\r\n", "NÃO É DOCUMENTO FISCAL\r\n",
                                 "Pedido: 123\r\n", "Cliente: JOÃO\r\n", "001 ÓLEO LUBRIFICANTE 20W50 1L\r\n",
                                 "2,000 x 29,90", "59,80\r\n", "002 ÁGUA MINERAL 500ML\r\n", "TOTAL R$ 62,30\r\n"})
        EXPECT_NE(texto.find(esperado), std::string::npos) << esperado << "\n" << texto;
    // Numbers count printed items only, so with one of three cancelled the last is 002.
    EXPECT_EQ(texto.find("003 "), std::string::npos);
    // An order that does not exist is answered with false.
    EXPECT_FALSE(q->ImprimirComprovanteNDorvel(987654));
}

}  // namespace
