// The commerce data module and the products data module on an embedded data
// base built from db/ (with the demo till), the printer layer reading its
// settings file from a test folder and the non-fiscal stand-in printer on a
// pseudo-terminal: orders, the coupon opening, items with their taxes and
// printing, payment lines, digests, till shifts and product prices.
#include "tests/core/Comercio.h"

namespace {

// ---------------------------------------------------------------- creation, formats, company

TEST_F(Comercio, CriacaoAbreControleVazioEDadosTecnicosEFormataComAsDecimaisDoPAF) {
    EXPECT_TRUE(q->CdsControleDoc.Active());
    EXPECT_TRUE(q->CdsControleDoc.IsEmpty());
    // The printer layer keeps pointers to this module's data sets instead of copies. They must
    // point into the module now alive, so the layer has to be wired again each time the module is
    // created.
    EXPECT_EQ(Paf().sCdsControleDoc, &q->CdsControleDoc);
    EXPECT_EQ(Paf().sCdsDadosTecnico, &q->CdsDadosTecnicos);
    EXPECT_FALSE(q->CdsDadosTecnicos.IsEmpty());
    EXPECT_EQ(NomeAplicacao, NomeDaAplicacao(rtl::ApplicationExeName()));

    // The settings file has to be rewritten between destroying and creating the module, because
    // the number of decimals goes into the field formats at creation. With three decimals
    // 1234.56789 is shown as 1.234,568, while the field still holds the full value; the mask
    // changes the display and does not round the data.
    Destroi();
    EscreveINI(3);
    Cria();
    const int id = NovoPedido();
    Exec("update pedido set valor = 1234.56789 where id = " + std::to_string(id));
    ASSERT_TRUE(q->Dados_Pedido(id, 0));
    EXPECT_EQ(q->CdsPedidos.FieldByName("VALOR").DisplayText(), "1.234,568");
    EXPECT_DOUBLE_EQ(q->CdsPedidos.FieldByName("VALOR").AsFloat(), 1234.56789);
    EXPECT_EQ(q->CdsPedidos.FieldByName("DATA_PEDIDO").DisplayFormat, "dd/mm/yyyy");
    EXPECT_EQ(q->CdsPedidos.FieldByName("HORA_PEDIDO").DisplayFormat, "hh:mm");
}

// Every data set of the module shows its amounts with the printer layer's mask, its dates and
// times in the till's formats; the purchases and the chart of accounts open from their tables.
TEST_F(Comercio, FormatosDosCamposEAsComprasEContas) {
    Exec("insert into compras (id, idempresa, idfornecedor, id_classificacao, data_compra, hora_compra, valor, "
         "acrescimo, outras_despesas, valor_total) values (901, 1, 1, 1, '2026-11-03', '14:30:00', 100, 2.5, 1, "
         "103.5)");
    Exec("insert into compras_itens (id, idcompra, idproduto, quantidade, valor, acrescimo, valor_total) values "
         "(9011, 901, 3, 2, 50, 1.25, 101.25)");
    Exec("insert into planoconta (id, idcontamaster, codigo, descricao) values (901, 0, '9', 'COMPENSACAO')");
    Exec("insert into planoconta (id, idcontamaster, codigo, descricao) values (902, 901, '9.1', 'GARANTIAS')");
    Exec("insert into centrocusto (id, descricao) values (901, 'LOJA 9')");
    // Opens a data set for one key. The set is closed first so that the new pID is used when it
    // opens. A query without a pID parameter gives a null pointer here and opens as it stands,
    // which is why the chart of accounts and the cost centres can pass 0.
    const auto abre = [](db::TClientDataSet& cds, int id) {
        cds.Close();
        if (db::TParam* p = cds.Provider->DataSet->Params().FindParam("pID")) p->SetAsInteger(id);
        cds.Open();
    };
    abre(q->CdsCompras, 901);
    EXPECT_EQ(q->CdsCompras.FieldByName("OUTRAS_DESPESAS").DisplayText(), "1,00");
    EXPECT_EQ(q->CdsCompras.FieldByName("DATA_COMPRA").DisplayText(), "03/11/2026");
    EXPECT_EQ(q->CdsCompras.FieldByName("HORA_COMPRA").DisplayText(), "14:30");
    EXPECT_EQ(q->CdsCompras.FieldByName("HORA_COMPRA").EditMask, "!90:00;1;");
    EXPECT_EQ(q->CdsCompras.FieldByName("VALOR_TOTAL").EditFormat, q->PAFECF->gMascaraDec);
    abre(q->CdsComprasItens, 901);
    EXPECT_EQ(q->CdsComprasItens.FieldByName("ACRESCIMO").DisplayText(), "1,25");
    abre(q->CdsPlanoConta, 0);
    // The expected count is read from the table, so the rows that come with the demo data do not
    // matter.
    EXPECT_EQ(std::to_string(q->CdsPlanoConta.RecordCount()), Valor("select count(*) from planoconta"));
    abre(q->CdsPNMaster, 0);
    // The master set holds accounts with no parent, a null parent counting as 0. Account 901 has
    // parent 0 and belongs to it; account 902 hangs under 901 and does not. That pair guarantees
    // that the master set is smaller than the full chart.
    EXPECT_EQ(std::to_string(q->CdsPNMaster.RecordCount()),
              Valor("select count(*) from planoconta where coalesce(idcontamaster, 0) = 0"));
    EXPECT_LT(q->CdsPNMaster.RecordCount(), q->CdsPlanoConta.RecordCount());
    abre(q->CdsCentroCusto, 0);
    EXPECT_TRUE(q->CdsCentroCusto.Locate("DESCRICAO", std::string("LOJA 9")));
    // A new purchase takes its id from its generator and the item its purchase's.
    q->CdsComprasItens.Append();
    EXPECT_EQ(q->CdsComprasItens.FieldByName("IDCOMPRA").AsInteger(), 901);
    EXPECT_GT(q->CdsComprasItens.FieldByName("ID").AsInteger(), 0);
    // The appended item served to show the keys filled in on insert. Cancelling drops it, so no
    // incomplete item reaches the table.
    q->CdsComprasItens.Cancel();

    Exec("insert into mesas (id, numero_mesa, descricao) values (90, '90', 'MESA 90')");
    Exec("insert into mesas_abertas (id, id_mesa, numero_mesa, data, hora, valor, status) values (91, 90, '90', "
         "'2026-11-03', '2026-11-03 20:15:00', 1234.5, 0)");
    Exec("insert into mesas_itens (id, id_mesa, id_produto, quant, preco_unit, preco_total) values (92, 91, 3, 1.5, "
         "10, 15)");
    ASSERT_TRUE(q->Dados_MesasAbertas(0));
    abre(q->CdsMesas, 0);
    EXPECT_EQ(q->CdsMesas.FieldByName("DESCRICAO").AsString(), "MESA 90");
    EXPECT_EQ(q->CdsMesasAbertas.FieldByName("HORA").DisplayText(), "20:15");
    EXPECT_EQ(q->CdsMesasAbertas.FieldByName("VALOR").DisplayText(), "1.234,50");
    // The items are looked up by the id of the opened table, 91, and not by the id of the table
    // itself, 90. In mesas_itens the column id_mesa therefore refers to mesas_abertas.
    ASSERT_TRUE(q->Dados_MesasItens(91));
    // Quantities have a three-decimal mask of their own, so 1.5 shows as 1,500 although amounts in
    // the same module show two decimals here.
    EXPECT_EQ(q->CdsMesasItens.FieldByName("QUANT").DisplayText(), "1,500");
    EXPECT_EQ(q->CdsMesasItens.FieldByName("QUANT").EditFormat, "###,###,###0.000");
}

TEST_F(Comercio, CargaDaEmpresaCopiaAConfiguracao) {
    // These globals and module fields were filled from the company and configuration rows when the
    // module was created; the test has called no loader yet.
    EXPECT_EQ(NumPedSeq, "S");
    EXPECT_EQ(EstoqueNegativo, "S");
    EXPECT_DOUBLE_EQ(MargemLucro, 30);
    EXPECT_TRUE(q->sSalvaArq);
    EXPECT_EQ(q->sUFWS, "SP");
    EXPECT_EQ(q->sAmbiente, 1);
    EXPECT_EQ(q->sCNPJContador, "11444777000161");
    EXPECT_FALSE(q->CdsConfig.IsEmpty());  // opened with the company

    Exec("update config set nfe_salvar_arq = 'S'");
    Exec("delete from contador");
    // Both calls are needed after a change made by SQL: the first reads the rows again, the second
    // copies them into the globals and the module fields. With nfe_salvar_arq at 'S' the flag
    // sSalvaArq ends up false, so the two read in opposite senses.
    q->Dados_Empresa(1);
    q->CarregaDadosEmpresa();
    EXPECT_FALSE(q->sSalvaArq);
    EXPECT_EQ(q->sCNPJContador, "11444777000161");  // kept without a row

    // Appending a company makes it the current one at once: IdEmpresa already holds the new id
    // before the row is saved. The configuration row appended further down relies on this to get
    // its ID_EMPRESA.
    q->CdsEmpresa.Append();
    const int nova = q->CdsEmpresa.FieldByName("ID").AsInteger();
    EXPECT_EQ(IdEmpresa, nova);
    q->CdsEmpresa.FieldByName("RAZAO_SOCIAL").SetAsString("FILIAL");
    ASSERT_TRUE(GravaDataSet(q->CdsEmpresa));
    // The new company's configuration row gets a key of its own.
    q->CdsConfig.Append();
    EXPECT_EQ(q->CdsConfig.FieldByName("ID_EMPRESA").AsInteger(), nova);
    ASSERT_TRUE(GravaDataSet(q->CdsConfig));
    // The condition id > 1 shows that the new row did not reuse the key of the first company's
    // configuration. The other two conditions check defaults that the test never set itself.
    EXPECT_EQ(Valor("select count(*) from config where id > 1 and tipo_calc_perc = 1 and atualizar_preco = 'S'"), "1");
}

// ---------------------------------------------------------------- orders and the coupon

TEST_F(Comercio, NumeroDoPedidoSegueOIdComDezDigitos) {
    // The sequence is placed at a known value so that the number can be foretold. The next draw
    // adds one, so 456 gives id 457, and the order number is that id filled with zeros to ten
    // digits.
    Exec("alter sequence PEDIDO_ID restart with 456");
    // No order has id 0, so this opens the set empty and ready for an append.
    q->Dados_Pedido(0, 0);
    q->CdsPedidos.Append();
    EXPECT_EQ(q->CdsPedidos.FieldByName("ID").AsInteger(), 457);
    EXPECT_EQ(q->CdsPedidos.FieldByName("PEDIDO_NUM").AsString(), "0000000457");
    EXPECT_EQ(q->CdsPedidos.FieldByName("ID_CLASSIFICACAO").AsInteger(), 1);
    EXPECT_EQ(q->CdsPedidos.FieldByName("IDCLIENTE").AsInteger(), 1);
    ASSERT_TRUE(GravaDataSet(q->CdsPedidos));
    // The blank after 2D is part of the stored value: the model column is padded to three
    // characters.
    EXPECT_EQ(Valor("select natop || '|' || modelo || '|' || sincronizado from pedido where id = 457"),
              "VENDA DE MERCADORIA|2D |N");
}

TEST_F(Comercio, ClassificacaoDoPedidoNumeroDePreVendaENumeroDigitado) {
    TipoEmissor = 1;
    const int id = NovoPedido();
    // An unknown classification gives the default nature of the operation.
    q->CdsPedidos.Edit();
    // The default text ends in MERCADORIAS, while classification 1 gives MERCADORIA. That one
    // letter tells the fallback from a text found in the table or left over from an earlier save.
    q->CdsPedidos.FieldByName("ID_CLASSIFICACAO").SetAsInteger(99);
    ASSERT_TRUE(GravaDataSet(q->CdsPedidos));
    EXPECT_EQ(Valor("select natop from pedido"), "VENDA DE MERCADORIAS");
    // A pre-sale draws its number once and keeps it.
    q->CdsPedidoClass.Close();
    // The order is saved twice as a pre-sale. If the second save drew a number again, numpv would
    // become 0000000002.
    for (int vez = 0; vez < 2; ++vez) {
        q->CdsPedidos.Edit();
        q->CdsPedidos.FieldByName("ID_CLASSIFICACAO").SetAsInteger(2);
        ASSERT_TRUE(GravaDataSet(q->CdsPedidos));
        EXPECT_EQ(Valor("select numpv from pedido"), "0000000001");
    }
    // With the coupon stamped the number stays, whatever the classification.
    Exec("update pedido set coo = 5 where id = " + std::to_string(id));
    // The coupon number was written by SQL, so the order is loaded again. Otherwise the save would
    // still work with the values from before the coupon was stamped.
    q->Dados_Pedido(id, 0);
    q->CdsPedidos.Edit();
    q->CdsPedidos.FieldByName("ID_CLASSIFICACAO").SetAsInteger(1);
    ASSERT_TRUE(GravaDataSet(q->CdsPedidos));
    EXPECT_EQ(Valor("select numpv from pedido"), "0000000001");

    // Typed order numbers: one already used is asked again.
    NumPedSeq = "N";
    const std::string usado = Valor("select pedido_num from pedido");
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    // The first scripted answer is the number already in use, the second is free. This forces one
    // more round of the question: prompt, warning, prompt. Typed numbers are filled to six digits,
    // so 77 becomes 000077, unlike the ten digits of numbers taken from the id.
    dialogs->Input(usado).Input("77");
    q->Dados_Pedido(0, 0);
    q->CdsPedidos.Append();
    EXPECT_EQ(q->CdsPedidos.FieldByName("PEDIDO_NUM").AsString(), "000077");
    ASSERT_TRUE(GravaDataSet(q->CdsPedidos));
    EXPECT_EQ(Avisos(), (std::vector<std::string>{"Informe o Numero do Pedido",
                                                  "Pedido já cadastrado no aplicativo. verifique!!!",
                                                  "Informe o Numero do Pedido"}));
    EXPECT_EQ(Conta("pedido"), 2);
}

TEST_F(Comercio, PedidosEItensDeUmPeriodoPorTipoCaixaEConfirmacao) {
    // id, confirmed, coupon, model, till, days ago
    const struct {
        // Each order differs from the first in what a filter may look at: 2 is not confirmed, 3
        // has another model, 4 another till, 5 no coupon number and 6 an older delivery date. An
        // order missing from a result, or one too many, thus points to the filter at fault.
        int id;
        const char *confirmada, *modelo, *caixa;
        int coo, dias;
    } pedidos[] = {{1, "S", "2D", "001", 10, 0}, {2, "N", "2D", "001", 11, 0}, {3, "S", "65", "001", 12, 0},
                   {4, "S", "2D", "002", 13, 0}, {5, "S", "2D", "001", 0, 0},  {6, "S", "2D", "001", 14, 5}};
    for (const auto& p : pedidos) {
        const std::string id = std::to_string(p.id);
        Exec(
            "insert into pedido (id, pedido_num, idcliente, id_vendedor, id_classificacao, idempresa, confirmada, "
            "modelo, caixa, coo, data_entrega) values (" +
            id + ", '" + ZerosEsquerda(id, 10) + "', 1, 1, 1, 1, '" + p.confirmada + "', '" + p.modelo + "', '" +
            p.caixa + "', " + std::to_string(p.coo) + ", current_date - " + std::to_string(p.dias) + ")");
        // Each order gets one item, so the list of order ids read from the items must equal the
        // list read from the orders.
        Exec("insert into pedido_itens (id, idpedido, idproduto) values (" + id + "0, " + id + ", 4)");
    }
    // Joins the ids in the order the data set delivers them, so the comparison also fixes the
    // sorting. It stays unambiguous because the order ids have one digit.
    auto ids = [](db::TDataSet& ds, const char* campo) {
        std::string r;
        for (ds.First(); !ds.Eof(); ds.Next()) r += ds.FieldByName(campo).AsString();
        return r;
    };
    const rtl::TDateTime hoje = DataAtual();
    struct {
        // With type 0 an order needs a coupon number and model 2D, so 3 and 5 drop out; the
        // confirmed flag then also drops 2, leaving 14. Naming till 001 drops 4 and gives 12. Type
        // 1 ignores confirmation, coupon and model and returns all of today's orders, 12345, even
        // with the flag set.
        const char* caixa;
        int tipo;
        bool confirmados;
        const char* esperado;
    } casos[] = {{"", 0, true, "14"}, {"", 0, false, "124"}, {"001", 0, false, "12"}, {"", 1, true, "12345"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        q->Dados_Pedido(hoje, hoje, c.caixa, c.tipo, c.confirmados);
        EXPECT_EQ(ids(q->CdsPedidos, "ID"), c.esperado);
        // The item query has to apply the same filters as the order query; a condition changed in
        // one and not in the other shows up here.
        q->Dados_PedidoItens(hoje, hoje, c.caixa, c.tipo, c.confirmados);
        EXPECT_EQ(ids(q->CdsPedidoItens, "IDPEDIDO"), c.esperado);
    }
    // The start of the period is inclusive: order 6 was delivered exactly five days ago and now
    // joins 1 and 4.
    q->Dados_Pedido(hoje - 5, hoje, "", 0, true);
    EXPECT_EQ(ids(q->CdsPedidos, "ID"), "146");
    // With 1 as the second argument the first is a coupon number instead of an id. Coupon 12
    // belongs to order 3, which is found although its model is 65.
    ASSERT_TRUE(q->Dados_Pedido(12, 1));
    EXPECT_EQ(q->CdsPedidos.FieldByName("ID").AsInteger(), 3);
}

// A whole coupon sale: the rows it leaves and what the printer printed.
TEST_F(Comercio, VendaEmCupomDeixaAsLinhasEsperadasEOCupomNoJornal) {
    AtivaImpressora();
    Paf().gIDOperador = 7;
    q->Dados_Caixa(DataAtual(), true);
    // The sale needs an open shift of this till, because the cash movement posted later goes to
    // it. Employee 3 of this shift is the one that must turn up as IDFUNC in caixa_mov.
    q->CdsCaixa.Append();
    q->CdsCaixa.FieldByName("IDFUNC").SetAsInteger(3);
    q->CdsCaixa.FieldByName("IDOPERADOR").SetAsInteger(Paf().gIDOperador);
    q->CdsCaixa.FieldByName("CAIXA").SetAsString(Paf().gCaixa);
    q->CdsCaixa.FieldByName("NUMSERIEFAB").SetAsString(Paf().gSerial);
    ASSERT_TRUE(GravaDataSet(q->CdsCaixa));

    std::string mensagem;
    // Opening the coupon also creates the order and leaves CdsPedidos on it, already stamped with
    // the till, the printer's serial number and the coupon number. The steps below take the order
    // id from there.
    ASSERT_TRUE(q->IncluirCupomExecute(mensagem, false, false)) << mensagem;
    EXPECT_EQ(ClienteCupom.CPF, "11111111111");
    const int id = q->CdsPedidos.FieldByName("ID").AsInteger();
    const int coo = q->CdsPedidos.FieldByName("COO").AsInteger();
    EXPECT_GT(coo, 0);
    EXPECT_EQ(coo, Paf().gCOO);
    EXPECT_EQ(q->CdsPedidos.FieldByName("CAIXA").AsString(), "001");
    EXPECT_EQ(q->CdsPedidos.FieldByName("NUMSERIEECF").AsString(), brio->BrioECF1->NumSerie());
    EXPECT_EQ(Valor("select sigla from controledocecf"), "RV");

    // The checks and the item insertion work on the product loaded here, so it must come first.
    // The item is then stored before it is sent to the printer.
    ASSERT_TRUE(produtos->Dados_Produto(4));
    ASSERT_TRUE(q->VerificaDadosProduto());
    ASSERT_TRUE(q->InsereItemCupom(2, 0, 0, false));
    ASSERT_TRUE(q->RegistraItemECF("2"));
    q->Dados_PedidoFP(id, false);
    q->CdsPedidoFP.Append();
    q->CdsPedidoFP.FieldByName("ID_FORMAPAG_CUPOM").SetAsInteger(1);
    q->CdsPedidoFP.FieldByName("VALOR").SetAsFloat(5);
    q->CdsPedidoFP.FieldByName("TIPO_DOCUMENTO").SetAsInteger(0);
    q->CdsPedidoFP.FieldByName("DESCRICAO").SetAsString("DINHEIRO");
    ASSERT_TRUE(GravaDataSet(q->CdsPedidoFP));
    // The coupon is closed in three steps whose order matters: the closing is started with the
    // discount or surcharge, the payment is registered, and the final message ends the document.
    // The payment is registered under the index the printer reports for DINHEIRO, not under the id
    // in the table.
    ASSERT_TRUE(Paf().IniciaFechamentoCupom("D", "0"));
    ASSERT_TRUE(
        Paf().RegistraFormaPagtoCupom(brio->BrioECF1->AchaFPGDescricao("DINHEIRO")->Indice, q->RetornaTotalCupom(id)));
    ASSERT_TRUE(Paf().TerminaFechamentoCupom("OBRIGADO"));
    ASSERT_TRUE(q->LancaMovimentoCaixa("EMISSAO DE CUPOM FISCAL No: " + std::to_string(coo), "C", 5, id));
    // The order is loaded again before it is confirmed, so the edit starts from the row as it now
    // stands in the table.
    q->Dados_Pedido(id, 0);
    q->CdsPedidos.Edit();
    q->CdsPedidos.FieldByName("CONFIRMADA").SetAsString("S");
    q->CdsPedidos.FieldByName("VALOR_TOTAL").SetAsFloat(5);
    ASSERT_TRUE(GravaDataSet(q->CdsPedidos));
    // The digest is brought up to date last, after the confirmation and the total are stored,
    // since a later change to a covered column would make the check fail.
    q->AjustarMD5Pedido(id);

    const std::string c = std::to_string(coo);
    const std::string ccf = std::to_string(Paf().gCCF);
    const std::string serie = rtl::Trim(brio->BrioECF1->NumSerie());
    // Linhas returns one text per row with the column names and values, so comparing with a list
    // of one element also proves that the sale left a single order. The counters come from the
    // printer and are not written as constants.
    EXPECT_EQ(Linhas("select pedido_num, confirmada, cancelado, coo, ccf, caixa, numserieecf, valor_total, "
                     "cnpjcpf, natop, idcliente, id_classificacao from pedido"),
              (std::vector<std::string>{"PEDIDO_NUM=" + ZerosEsquerda(std::to_string(id), 10) +
                                        " CONFIRMADA=S CANCELADO=N COO=" + c + " CCF=" + ccf +
                                        " CAIXA=001 NUMSERIEECF=" + serie +
                                        " VALOR_TOTAL=5 CNPJCPF= NATOP=VENDA DE MERCADORIA IDCLIENTE=1 "
                                        "ID_CLASSIFICACAO=1"}));
    // Two units at 2,50 give a total and a tax base of 5,00, and 18 % of that is the ICMS of 0,90.
    // Since no discount was given, the base equals the total.
    EXPECT_EQ(Linhas("select num_item, idproduto, descricao, quantidade, valor, desconto, valor_total, cst, cfop, "
                     "base_icms, aliq_icms, valor_icms, base_pis, valor_pis, valor_cofins, coo, numserieecf "
                     "from pedido_itens"),
              (std::vector<std::string>{"NUM_ITEM=1 IDPRODUTO=4 DESCRICAO=ÁGUA MINERAL 500ML QUANTIDADE=2 VALOR=2,5 "
                                        "DESCONTO=0 VALOR_TOTAL=5 CST=000 CFOP=5102 BASE_ICMS=5 ALIQ_ICMS=18 "
                                        "VALOR_ICMS=0,9 BASE_PIS=5 VALOR_PIS=0,08 VALOR_COFINS=0,38 COO=" +
                                        c + " NUMSERIEECF=" + serie}));
    EXPECT_EQ(Linhas("select id_formapag_cupom, valor, tipo_documento, descricao, confirmado, vincular, coo, ccf "
                     "from pedido_formapag"),
              (std::vector<std::string>{"ID_FORMAPAG_CUPOM=1 VALOR=5 TIPO_DOCUMENTO=0 DESCRICAO=DINHEIRO "
                                        "CONFIRMADO=N VINCULAR=N COO=" +
                                        c + " CCF=" + ccf}));
    EXPECT_EQ(Linhas("select historico, origem, dc, valor, idfunc, idpedido from caixa_mov"),
              (std::vector<std::string>{"HISTORICO=EMISSAO DE CUPOM FISCAL No: " + c +
                                        " ORIGEM=MOVIMENTO DC=C VALOR=5 IDFUNC=3 IDPEDIDO=" + std::to_string(id)}));
    // The printed text carries the coupon number with six digits and the product name without its
    // accent, AGUA, while the stored item keeps ÁGUA. The expected strings must follow the paper,
    // not the table.
    const std::string cupom = Impresso();
    EXPECT_NE(cupom.find("COO:" + ZerosEsquerda(c, 6)), std::string::npos) << cupom;
    EXPECT_NE(cupom.find("001 7894900011517 AGUA MINERAL 500ML"), std::string::npos) << cupom;
    EXPECT_NE(cupom.find("T18,00%        5,00"), std::string::npos) << cupom;
    EXPECT_NE(cupom.find("DINHEIRO"), std::string::npos) << cupom;

    const int item = std::stoi(Valor("select id from pedido_itens"));
    const int linha = std::stoi(Valor("select id from pedido_formapag"));
    // The first argument chooses the kind of record: 0 is the order, 1 an item and 8 a payment
    // line. The last one is the id of the item or payment line and stays 0 for the order.
    EXPECT_TRUE(q->VerificaMD5Registro(0, id, 0));
    EXPECT_TRUE(q->VerificaMD5Registro(1, id, item));
    EXPECT_TRUE(q->VerificaMD5Registro(8, id, linha));
    // These updates go straight to the tables and leave the stored digests as they were. Each of
    // the three checks must then fail for its own record.
    Exec("update pedido set valor_total = 4 where id = " + std::to_string(id));
    Exec("update pedido_itens set quantidade = 1");
    Exec("update pedido_formapag set valor = 4");
    EXPECT_FALSE(q->VerificaMD5Registro(0, id, 0));
    EXPECT_FALSE(q->VerificaMD5Registro(1, id, item));
    EXPECT_FALSE(q->VerificaMD5Registro(8, id, linha));
}

TEST_F(Comercio, EmModoNFCeOPedidoRecebeContadoresZeradosEAHoraAtual) {
    // No printer is activated in this test. The order must be created all the same, with zero in
    // the three counters, classification 3 and no entry in the printer's document log.
    TipoEmissor = 1;
    std::string mensagem;
    ASSERT_TRUE(q->IncluirCupomExecute(mensagem, false, false));
    // The last column is the number of days between delivery and today; SUBTRACT is the label the
    // data base gives to an unnamed difference. Comparing dates through it leaves the time of day
    // out.
    EXPECT_EQ(Linhas("select coo, ccf, gnf, caixa, id_classificacao, cast(data_entrega as date) - current_date "
                     "from pedido"),
              (std::vector<std::string>{"COO=0 CCF=0 GNF=0 CAIXA=001 ID_CLASSIFICACAO=3 SUBTRACT=0"}));
    EXPECT_EQ(Conta("controledocecf"), 0);
}

TEST_F(Comercio, CupomRecusadoComImpressoraOcupadaOuVerificacaoQueFalha) {
    AtivaImpressora();
    // A management report left open is closed first.
    ASSERT_TRUE(Paf().Abre_RelatorioGerencial(0));
    ASSERT_EQ(brio->BrioECF1->Estado(), ecf::estRelatorio);
    std::string mensagem;
    ASSERT_TRUE(q->IncluirCupomExecute(mensagem, false, false));
    // Sorted by id, the log shows the report entry before the sale entry, so the sale was opened
    // after the report and both were recorded.
    EXPECT_EQ(Linhas("select sigla from controledocecf order by id"),
              (std::vector<std::string>{"SIGLA=RG", "SIGLA=RV"}));
    // The printer is in a sale now: a second opening is refused.
    q->Dados_Pedido(0, 0);
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    EXPECT_FALSE(q->IncluirCupomExecute(mensagem, false, false));
    EXPECT_EQ(Avisos(), (std::vector<std::string>{"Impressora já esta em estado de venda. Verifique!"}));
    // The refusal comes before an order is inserted, so the count is still that of the first sale.
    EXPECT_EQ(Conta("pedido"), 1);
    // The sale still open is cancelled so that the next refusal comes from the serial number and
    // not from the printer's state.
    Paf().CancelaCupomECF();

    DadosECF.Serial = "OUTRA";
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    // A failed printer check ends in EAbort and not in a false result. The text still reaches the
    // caller through the reference argument, so a caller has to be ready for both ways of failing.
    EXPECT_THROW(q->IncluirCupomExecute(mensagem, false, false), rtl::EAbort);
    EXPECT_EQ(mensagem, "Serial do ECF não confere. Verifique!");
    EXPECT_EQ(Paf().sControleECFAtivo, 2);
    EXPECT_EQ(Conta("pedido"), 1);
}

// ---------------------------------------------------------------- items

struct CasoItem {
    const char* nome;
    const char* produto;  // SET clause of the product
    double quant, desconto;
    // True makes desconto a percentage, false an amount in money.
    bool percentual;
    const char* esperado;  // columns of the stored item
};

TEST_F(Comercio, ItensCalculamTotalDescontoEImpostos) {
    // Ten percent of the unit price 5,00 is 0,50, taken once from 10,00, which leaves 9,50. A
    // margin of 40 raises 100 to a substitution base of 140, and 18 % of it is 25,20; CST 060 has
    // no own tax beside it, CST 010 also has 18,00. A reduction of 33,33 leaves a base of 66,67
    // and a tax of 12,0006, stored as 12.
    const CasoItem casos[] = {
        {"desconto de 10 % em 5,00 x 2", "preco_venda = 5, cst_interno = '000', aliquota_icms = 18", 2, 10, true,
         "DESCONTO=0,5 VALOR_TOTAL=9,5 BASE_ICMS=9,5 VALOR_ICMS=1,71 BASE_ICMS_ST=0 VALOR_ICMS_ST=0"},
        {"CST 060: só substituição", "preco_venda = 100, cst_interno = '060', mva = 40, aliquota_icms = 18", 1, 0,
         false, "DESCONTO=0 VALOR_TOTAL=100 BASE_ICMS=0 VALOR_ICMS=0 BASE_ICMS_ST=140 VALOR_ICMS_ST=25,2"},
        {"CST 010: próprio e substituição", "preco_venda = 100, cst_interno = '010', mva = 40, aliquota_icms = 18", 1,
         0, false, "DESCONTO=0 VALOR_TOTAL=100 BASE_ICMS=100 VALOR_ICMS=18 BASE_ICMS_ST=140 VALOR_ICMS_ST=25,2"},
        {"redução de 33,33 em 100", "preco_venda = 100, cst_interno = '020', reducao_base = 33.33, aliquota_icms = 18",
         1, 0, false, "DESCONTO=0 VALOR_TOTAL=100 BASE_ICMS=66,67 VALOR_ICMS=12 BASE_ICMS_ST=0 VALOR_ICMS_ST=0"},
    };
    TipoEmissor = 1;
    const int pedido = NovoPedido();
    for (const CasoItem& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The cases share product 4, so the margin and the reduction of the previous case are
        // cleared first. Left in place, the 40 % margin would still be on the product in the case
        // with the reduced base.
        Exec("update produtos set mva = 0, reducao_base = 0, preco_compra = 1 where id = 4");
        Exec(std::string("update produtos set ") + caso.produto + " where id = 4");
        ASSERT_TRUE(produtos->Dados_Produto(4));
        ASSERT_TRUE(q->InsereItemCupom(caso.quant, 0, caso.desconto, caso.percentual));
        const std::string id = q->CdsPedidoItens.FieldByName("ID").AsString();
        EXPECT_EQ(Linhas("select desconto, valor_total, base_icms, valor_icms, base_icms_st, valor_icms_st "
                         "from pedido_itens where id = " +
                         id),
                  (std::vector<std::string>{caso.esperado}));
    }
    EXPECT_EQ(Valor("select max(num_item) from pedido_itens"), "4");
    // The order's tax totals are the sums of its stored items.
    q->Dados_Pedido(pedido, 0);
    // Saving the order with no field changed is enough to recompute its totals. The substitution
    // bases of the items are 0, 140, 140 and 0, which gives 280.
    q->CdsPedidos.Edit();
    ASSERT_TRUE(GravaDataSet(q->CdsPedidos));
    EXPECT_EQ(Valor("select base_icms_st from pedido"), "280");
}

TEST(CodigoAliquota, PorTributacaoEModeloDaImpressora) {
    struct {
        int tributacao;
        double aliquota;
        int modelo;
        const char* codigo;
    } casos[] = {{2, 18, 0, "18,00"}, {4, 7, 0, "07,00"}, {2, 7, 1, "07,00"}, {1, 0, 0, "FF"},
                 {1, 0, 1, "F"},      {0, 0, 0, "II"},    {0, 0, 1, "I"},     {3, 0, 0, "NN"},
                 {3, 0, 1, "N"},      {5, 18, 0, ""},     {-1, 18, 0, ""}};
    for (const auto& c : casos)
        EXPECT_EQ(TDmQuendor::CodigoAliquotaECF(c.tributacao, c.aliquota, c.modelo), c.codigo)
            << c.tributacao << " " << c.modelo;
}

TEST_F(Comercio, ItensImpressosComOCodigoDoTributoEAliquotaIndefinidaRecusada) {
    AtivaImpressora();
    std::string mensagem;
    ASSERT_TRUE(q->IncluirCupomExecute(mensagem, false, false));
    struct {
        int tributacao;
        // The blanks around FF and II keep the search from matching the same letters inside a word
        // of the printed line.
        const char* impresso;
    } casos[] = {{2, "T7,00%"}, {1, "  FF  "}, {0, "  II  "}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.impresso);
        Exec("update produtos set aliquota_icms = 7, tributacao = " + std::to_string(caso.tributacao) +
             " where id = 4");
        ASSERT_TRUE(produtos->Dados_Produto(4));
        ASSERT_TRUE(q->InsereItemCupom(1, 0, 0, false));
        ASSERT_TRUE(q->RegistraItemECF("1"));
        // Impresso returns what was printed since the previous call, so each pass looks at its own
        // item. The first call also brings the coupon header.
        const std::string item = Impresso();
        EXPECT_NE(item.find(caso.impresso), std::string::npos) << item;
    }
    // Code 7 has no tax code for the printer. The item must be refused before anything is sent,
    // which the empty print check below confirms.
    Exec("update produtos set tributacao = 7 where id = 4");
    produtos->Dados_Produto(4);
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    EXPECT_FALSE(q->RegistraItemECF("1"));
    EXPECT_EQ(Avisos(), (std::vector<std::string>{"Aliquota do produto não esta definida!!!"}));
    EXPECT_EQ(Impresso(), "");
    Paf().CancelaCupomECF();
}

TEST_F(Comercio, AbastecimentoViraItemEMarcaOPedido) {
    TipoEmissor = 1;
    const int pedido = NovoPedido();
    Exec(
        "insert into abastecimentos (id, num_bico, litros, preco_unit, valor_total, encerrante, status_abastec, "
        "remanecente) values (90, '01', 20.5, 5.999, 122.98, 123477.289, 1, 'N')");
    // The item insertion takes the fuel supply from this global record. A nonzero ID makes the
    // next item belong to that supply.
    AbastecimentoAtual.ID = 90;
    AbastecimentoAtual.Num_Bico = "01";
    AbastecimentoAtual.Litros = 20.5;
    AbastecimentoAtual.Preco_Unit = 5.999;
    AbastecimentoAtual.Valor_Total = 122.98;
    AbastecimentoAtual.Encerrante = 123477.289;
    AbastecimentoAtual.ID_Bico = 1;
    AbastecimentoAtual.ID_Bomba = 1;
    AbastecimentoAtual.ID_Tanque = 1;
    ASSERT_TRUE(produtos->Dados_Produto(1));
    ASSERT_TRUE(q->InsereItemCupom(20.5, 0, 0, false));
    // The initial reading is worked out from the final one: 123477,289 less 20,5 litres gives
    // 123456,789. The price keeps its three decimals.
    EXPECT_EQ(Linhas("select id_abastecimento, ei, ef, id_bico, id_bomba, id_tanque, valor from pedido_itens"),
              (std::vector<std::string>{
                  "ID_ABASTECIMENTO=90 EI=123456,789 EF=123477,289 ID_BICO=1 ID_BOMBA=1 ID_TANQUE=1 VALOR=5,999"}));
    // A sale moves the supply from status 1 to 4 and marks the order. The ID in the global record
    // goes back to 0, so the next item is not tied to the supply just sold.
    EXPECT_EQ(Valor("select status_abastec from abastecimentos where id = 90"), "4");
    EXPECT_EQ(Valor("select abastecimento from pedido where id = " + std::to_string(pedido)), "S");
    EXPECT_EQ(AbastecimentoAtual.ID, 0);
}

// ---------------------------------------------------------------- payment lines and digests

TEST_F(Comercio, OrdemDasLinhasDePagamentoPeloTipoDeTEF) {
    TipoEmissor = 1;
    const int pedido = NovoPedido();
    q->Dados_PedidoFP(pedido, false);
    for (int tipo : {0, 1}) {
        q->CdsPedidoFP.Append();
        q->CdsPedidoFP.FieldByName("ID_FORMAPAG_CUPOM").SetAsInteger(tipo + 1);
        q->CdsPedidoFP.FieldByName("TIPO_DOCUMENTO").SetAsInteger(tipo);
        q->CdsPedidoFP.FieldByName("VALOR").SetAsFloat(10);
        ASSERT_TRUE(GravaDataSet(q->CdsPedidoFP));
    }
    // With sTipoTef 1 the line of document type 1 comes first; with 0 or 2 the line of type 0
    // does. The setting is read when the lines are opened, so it is changed before each reload.
    for (auto [tef, primeiro] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{2, 0}}) {
        Paf().sTipoTef = tef;
        ASSERT_TRUE(q->Dados_PedidoFP(pedido, false));
        EXPECT_EQ(q->CdsPedidoFP.FieldByName("TIPO_DOCUMENTO").AsInteger(), primeiro) << "sTipoTef " << tef;
    }
}

TEST_F(Comercio, DigestoDosDadosTecnicosLeOConjuntoDoModulo) {
    EXPECT_TRUE(q->VerificaMD5Registro(4, 0, 0));
    EXPECT_TRUE(VerificaMD5RegistroTabela(4, 0, 0));
    // The row is changed by SQL and no data set is reopened here. Both checks must notice it, so
    // neither may trust rows loaded earlier.
    Exec("update dados_tecnicos set versao = '9.9.9'");
    EXPECT_FALSE(q->VerificaMD5Registro(4, 0, 0));
    EXPECT_FALSE(VerificaMD5RegistroTabela(4, 0, 0));
    // Without a row the check answers false instead of raising an error.
    Exec("delete from dados_tecnicos");
    EXPECT_FALSE(q->VerificaMD5Registro(4, 0, 0));
}

TEST_F(Comercio, AjusteDoDigestoGravaMesmoComValoresQueAsRegrasRecusariam) {
    TipoEmissor = 1;
    const int pedido = NovoPedido();
    // The negative discount is written by SQL because the rules applied on saving refuse it.
    // Refreshing the digest saves the same order and must get past those rules, and xAtMD5 has to
    // be false again afterwards.
    Exec("update pedido set desconto = -1 where id = " + std::to_string(pedido));
    q->AjustarMD5Pedido(pedido);
    EXPECT_FALSE(q->xAtMD5);
    EXPECT_TRUE(q->VerificaMD5Registro(0, pedido, 0));
}

// ---------------------------------------------------------------- bad input changes nothing

TEST_F(Comercio, EntradasRuinsSaoRecusadasSemMudarNada) {
    TipoEmissor = 1;
    const int pedido = NovoPedido();
    const std::string md5 = Valor("select md5registro from pedido");

    // An order with a negative discount.
    q->CdsPedidos.Edit();
    q->CdsPedidos.FieldByName("DESCONTO").SetAsFloat(-1);
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    // A refused save shows two messages: the one from the rule and then the text of the abort that
    // GravaDataSet caught and turned into false.
    EXPECT_FALSE(GravaDataSet(q->CdsPedidos));
    EXPECT_EQ(Avisos(), (std::vector<std::string>{"Não é permitido valores negativos!!!", "Operation aborted"}));
    // The refused row stays in edit mode with the bad value, so it has to be cancelled before the
    // set is used again.
    q->CdsPedidos.Cancel();
    EXPECT_EQ(Valor("select md5registro from pedido"), md5);
    EXPECT_EQ(Valor("select count(*) from pedido where desconto = 0"), "1");

    // A DAV for the default customer.
    Exec(
        "insert into classificacao (id, descricao, tipo, tipo_movimento, apropriar_icms_ap) "
        "values (9, 'DAV', 3, 1, 'N')");
    // The classifications are loaded again because number 9 was inserted by SQL after the order
    // had been created.
    q->Dados_PedidoClassificacao(1, 0, false);
    q->Dados_Pedido(pedido, 0);
    q->CdsPedidos.Edit();
    q->CdsPedidos.FieldByName("ID_CLASSIFICACAO").SetAsInteger(9);
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    EXPECT_FALSE(GravaDataSet(q->CdsPedidos));
    EXPECT_EQ(Avisos()[0], "Não é permitido DAV com cliente padrão!!!");
    q->CdsPedidos.Cancel();
    EXPECT_EQ(Valor("select id_classificacao from pedido"), "3");

    // Items: a discount not below price x quantity, and a zero quantity.
    ASSERT_TRUE(produtos->Dados_Produto(4));
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    // Two units at 2,50 cost 5,00, and the discount is 5,00 too. Equal is already too much: the
    // discount must be strictly less than the total.
    EXPECT_FALSE(q->InsereItemCupom(2, 0, 5, false));
    q->Dados_PedidoItens(pedido);
    q->CdsPedidoItens.Append();
    q->CdsPedidoItens.FieldByName("IDPRODUTO").SetAsInteger(4);
    q->CdsPedidoItens.FieldByName("VALOR").SetAsFloat(2.5);
    // Zero is refused by the same rule as negative values and with the same text.
    q->CdsPedidoItens.FieldByName("QUANTIDADE").SetAsFloat(0);
    EXPECT_FALSE(GravaDataSet(q->CdsPedidoItens));
    q->CdsPedidoItens.Cancel();
    q->sNumItem = 0;
    EXPECT_EQ(Avisos(), (std::vector<std::string>{"O desconto deve ser menor que o preço total!",
                                                  "Não é permitido valores negativos!!!", "Operation aborted"}));
    EXPECT_EQ(Conta("pedido_itens"), 0);
    EXPECT_TRUE(q->CdsPedidoItens.IsEmpty());
    EXPECT_EQ(q->sNumItem, 0);

    // Products without tax data or price.
    struct {
        const char* produto;
        std::vector<std::string> avisos;
    } produtosRuins[] = {
        {"tributacao = null", {"Produto sem classificação. Verifique!!!"}},
        {"tributacao = 2, aliquota_icms = 0", {"É necessário cadastrar a aliquota do produto!!!"}},
        {"tributacao = 4, aliquota_icms = -1, preco_venda = 0",
         {"É necessário cadastrar a aliquota do produto!!!", "Produto sem preço de venda. Verifique!!!"}},
    };
    for (const auto& caso : produtosRuins) {
        // The product is put back to valid values before each case, so only the columns named in
        // the case are wrong. The last case expects two messages: the check goes on after the
        // first problem and reports the missing price as well.
        Exec("update produtos set tributacao = 2, aliquota_icms = 18, preco_venda = 2.5 where id = 4");
        Exec(std::string("update produtos set ") + caso.produto + " where id = 4");
        ASSERT_TRUE(produtos->Dados_Produto(4));
        dialogs->Clear();
        dialogs->AcknowledgeMessages();
        EXPECT_FALSE(q->VerificaDadosProduto()) << caso.produto;
        EXPECT_EQ(Avisos(), caso.avisos) << caso.produto;
    }

    // A closed month: no order can be started.
    Exec("insert into fechamento_est (id, mes, ano, idempresa) values (1, '" + rtl::FormatDateTime("mm", DataAtual()) +
         "', '" + rtl::FormatDateTime("yyyy", DataAtual()) + "', 1)");
    q->Dados_Pedido(0, 0);
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    // The closed month is detected when the order is appended, not when it is saved. The exception
    // leaves the set empty, with no half-made row to cancel.
    EXPECT_THROW(q->CdsPedidos.Append(), rtl::EAbort);
    EXPECT_EQ(Avisos(), (std::vector<std::string>{"Não é permitido movimentação de pedidos para o mes fechado!!!"}));
    EXPECT_TRUE(q->CdsPedidos.IsEmpty());
    EXPECT_EQ(Conta("pedido"), 1);
}

TEST_F(Comercio, ItemRecusadoNoSalvamentoNaoFicaNemVendeOAbastecimento) {
    TipoEmissor = 1;
    NovoPedido();
    Exec(
        "insert into abastecimentos (id, num_bico, litros, status_abastec, remanecente) values (91, '01', 10, 1, "
        "'N')");
    AbastecimentoAtual.ID = 91;
    AbastecimentoAtual.Preco_Unit = 5.79;
    AbastecimentoAtual.Encerrante = 100;
    AbastecimentoAtual.Litros = 10;
    // The demo configuration allows negative stock, so the rule is switched on here after the
    // module has loaded it. Selling 10 from a stock of 5 must then fail.
    EstoqueNegativo = "N";
    Exec("update produtos set estoque = 5 where id = 1");
    ASSERT_TRUE(produtos->Dados_Produto(1));
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    EXPECT_FALSE(q->InsereItemCupom(10, 0, 0, false));
    EXPECT_EQ(Avisos()[0], "O produto não pode fica com estoque negativo. Verifique!!!");
    // The refusal comes while the item is being saved, after the work on it has begun. Everything
    // must be as before: no row in the table or the data set, the item counter at 0, the supply
    // still in status 1 and the order unmarked.
    EXPECT_EQ(Conta("pedido_itens"), 0);
    EXPECT_TRUE(q->CdsPedidoItens.IsEmpty());
    EXPECT_EQ(q->sNumItem, 0);
    EXPECT_EQ(Valor("select status_abastec from abastecimentos where id = 91"), "1");
    EXPECT_EQ(Valor("select abastecimento from pedido"), "N");
}

// ---------------------------------------------------------------- till shifts

TEST_F(Comercio, MovimentoVaiParaOTurnoAbertoDesteCaixa) {
    // The closed shift is created first, so it has the lower position when both are listed. That
    // makes it the current row later, when a movement is posted.
    for (const char* fechado : {"S", "N"}) {
        q->Dados_Caixa(DataAtual(), false);
        q->CdsCaixa.Append();
        q->CdsCaixa.FieldByName("IDFUNC").SetAsInteger(3);
        q->CdsCaixa.FieldByName("IDOPERADOR").SetAsInteger(1);
        q->CdsCaixa.FieldByName("CAIXA").SetAsString("001");
        q->CdsCaixa.FieldByName("FECHADO").SetAsString(fechado);
        ASSERT_TRUE(GravaDataSet(q->CdsCaixa));
    }
    // Another till's open shift of the same day.
    Exec(
        "insert into caixa (id, data_abertura, idfunc, fechado, idempresa, caixa, idoperador) "
        "values (50, current_date, 4, 'N', 1, '002', 2)");
    const std::string aberto = Valor("select id from caixa where fechado = 'N' and caixa = '001'");
    const std::string fechado = Valor("select id from caixa where fechado = 'S'");

    // With true the set holds the open shift of this till; with false it also holds the closed
    // one. The shift of till 002 appears in neither count.
    ASSERT_TRUE(q->Dados_Caixa(DataAtual(), true));
    EXPECT_EQ(q->CdsCaixa.RecordCount(), 1);
    ASSERT_TRUE(q->Dados_Caixa(DataAtual(), false));
    EXPECT_EQ(q->CdsCaixa.RecordCount(), 2);
    EXPECT_EQ(q->CdsCaixa.FieldByName("ID").AsString(), fechado);

    // CdsCaixa now stands on the closed shift. Both movements must still land in the open one, so
    // the method has to look for it and cannot use the current row.
    ASSERT_TRUE(q->LancaMovimentoCaixa("SUPRIMENTO DE CAIXA", "C", 50, 0));
    ASSERT_TRUE(q->LancaMovimentoCaixa("SANGRIA DE CAIXA", "D", 20, 0));
    EXPECT_EQ(Valor("select count(*) from caixa_mov where id_caixa = " + aberto), "2");
    Exec("insert into caixa_mov (id, id_caixa, data_mov, dc, valor, idfunc) values (90, 50, current_date, 'C', 7, 4)");

    // Given a shift, the totals cover its movements: 50 in and 20 out. Without one they cover the
    // whole day on every till, so the 7 of shift 50 is added and the credit becomes 57.
    TotalizaCaixaDia(DataAtual(), std::stoi(aberto));
    EXPECT_DOUBLE_EQ(TotalCreditoCaixa.ToDouble(), 50);
    EXPECT_DOUBLE_EQ(TotalDebitoCaixa.ToDouble(), 20);
    TotalizaCaixaDia(DataAtual());
    EXPECT_DOUBLE_EQ(TotalCreditoCaixa.ToDouble(), 57);

    Exec("update caixa set fechado = 'S'");
    // With every shift closed the movement is refused and nothing is written; the table keeps the
    // two movements of this till and the one inserted for the other.
    EXPECT_FALSE(q->LancaMovimentoCaixa("SUPRIMENTO DE CAIXA", "C", 1, 0));
    EXPECT_EQ(Conta("caixa_mov"), 3);
}

// ---------------------------------------------------------------- products

TEST_F(Comercio, PrecoDeVendaPelaMargemEEANPeloId) {
    // Type 0 adds the margin to the cost: 10 plus 30 % is 13. Type 1 takes the margin as a share
    // of the sale price: 10 / (1 - 0,30) is 14,2857, cut to 14,28 and not rounded up to 14,29.
    struct {
        int tipo;
        double margem;
        const char* preco;
    } casos[] = {{0, 30, "13"}, {1, 30, "14,28"}};
    GerarGTIN = "S";
    for (const auto& caso : casos) {
        TipoCalcPerc = caso.tipo;
        // ReabreDataSet returns false when the query finds no row. Id 0 matches no product, so
        // false is the expected answer and the set is open and empty for the append.
        ASSERT_TRUE(ReabreDataSet(produtos->CdsProdutos, {"select * from produtos where id = 0"}) == false);
        produtos->CdsProdutos.Append();
        produtos->CdsProdutos.FieldByName("DESCRICAO").SetAsString("PRODUTO NOVO");
        produtos->CdsProdutos.FieldByName("CODIGO_NCM").SetAsString("22011000");
        produtos->CdsProdutos.FieldByName("PRECO_COMPRA").SetAsFloat(10);
        produtos->CdsProdutos.FieldByName("MARGEM_LUCRO").SetAsFloat(caso.margem);
        ASSERT_TRUE(GravaDataSet(produtos->CdsProdutos));
        const int id = produtos->CdsProdutos.FieldByName("ID").AsInteger();
        EXPECT_EQ(Valor("select preco_venda from produtos where id = " + std::to_string(id)), caso.preco);
        const std::string ean = ZerosEsquerda(std::to_string(id), 13);
        EXPECT_EQ(Valor("select ean13 from produtos where id = " + std::to_string(id)), ean);
        // The text version of Dados_Produto searches by bar code, which here is the product id
        // filled with zeros to 13 digits.
        ASSERT_TRUE(produtos->Dados_Produto(ean));
        EXPECT_EQ(produtos->CdsProdutos.FieldByName("ID").AsInteger(), id);
        EXPECT_TRUE(VerificaMD5RegistroTabela(2, id, 0));
    }
    // A typed price stays; a margin of 100 on the sale price is refused.
    produtos->CdsProdutos.Append();
    produtos->CdsProdutos.FieldByName("DESCRICAO").SetAsString("PRODUTO MARGEM");
    produtos->CdsProdutos.FieldByName("CODIGO_NCM").SetAsString("22011000");
    produtos->CdsProdutos.FieldByName("PRECO_COMPRA").SetAsFloat(10);
    // TipoCalcPerc is still 1 from the last pass of the loop. A margin of 100 would divide the
    // cost by 1 - 1, so no price can be worked out.
    produtos->CdsProdutos.FieldByName("MARGEM_LUCRO").SetAsFloat(100);
    dialogs->Clear();
    dialogs->AcknowledgeMessages();
    const int antes = Conta("produtos");
    EXPECT_FALSE(GravaDataSet(produtos->CdsProdutos));
    EXPECT_EQ(Conta("produtos"), antes);
    // After the refusal the new row is still being inserted, so the same row can be corrected and
    // saved. A price given by hand is kept and the margin is not used to replace it.
    produtos->CdsProdutos.FieldByName("PRECO_VENDA").SetAsFloat(25);
    ASSERT_TRUE(GravaDataSet(produtos->CdsProdutos));
    EXPECT_EQ(Valor("select preco_venda from produtos where descricao = 'PRODUTO MARGEM'"), "25");
}

TEST_F(Comercio, ProdutosComMovimentoVemUmaVezCada) {
    // Two orders with two items each give four item rows for product 4. The query must reduce them
    // to one product, where a plain join would repeat it four times.
    for (int pedido : {1, 2}) {
        Exec(
            "insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, confirmada, data_entrega) "
            "values (" +
            std::to_string(pedido) + ", 1, 1, 1, 1, 'S', current_date)");
        for (int item : {1, 2})
            Exec("insert into pedido_itens (id, idpedido, idproduto) values (" + std::to_string(pedido * 10 + item) +
                 ", " + std::to_string(pedido) + ", 4)");
    }
    ASSERT_TRUE(produtos->Dados_Produto2(DataAtual(), DataAtual(), true));
    EXPECT_EQ(produtos->CdsProdutos2.RecordCount(), 1);
    EXPECT_FALSE(produtos->Dados_Produto2(DataAtual() + 1, DataAtual() + 2, true));
    // With the last argument false the period is not applied and the five demo products come back,
    // moved or not.
    ASSERT_TRUE(produtos->Dados_Produto2(0, 0, false));
    EXPECT_EQ(produtos->CdsProdutos2.RecordCount(), 5);

    Exec("insert into produto_aliquota (id, idproduto, uf, aliquota) values (1, 4, 'RJ', 20)");
    Exec("insert into produto_aliquota (id, idproduto, uf, aliquota) values (2, 4, 'MG', 18)");
    EXPECT_TRUE(produtos->Dados_Produto_Aliquota(4, ""));
    EXPECT_EQ(produtos->CdsProduto_Aliquota.RecordCount(), 2);
    EXPECT_TRUE(produtos->Dados_Produto_Aliquota(4, "MG"));
    EXPECT_EQ(produtos->CdsProduto_Aliquota.RecordCount(), 1);
    Exec("insert into tab_cest (cest, ncm) values ('1700100', '21069010')");
    Exec("insert into tab_cest (cest, ncm) values ('1700200', '22011000')");
    // The search takes the beginning of the NCM: 2106 finds 21069010 and leaves out 22011000.
    EXPECT_TRUE(produtos->Dados_Cest("2106"));
    EXPECT_EQ(produtos->CdsCest.RecordCount(), 1);

    // Groups open their subgroups; NCM by code and exception.
    Exec("insert into subgrupo (id, idgrupo, descricao, ativo) values (1, 2, 'BEBIDAS', 'T')");
    ASSERT_TRUE(produtos->Dados_Grupo());
    EXPECT_EQ(produtos->CdsGrupo.FieldByName("DESCRICAO").AsString(), "COMBUSTIVEIS");
    EXPECT_TRUE(produtos->CdsSubGrupo.IsEmpty());
    // Moving to the next group is enough to load its subgroups; nothing opens CdsSubGrupo by hand.
    // The first group has none, so a detail set that failed to follow would stay empty.
    produtos->CdsGrupo.Next();
    EXPECT_EQ(produtos->CdsSubGrupo.FieldByName("DESCRICAO").AsString(), "BEBIDAS");
    Exec("insert into ncm (codigo, excecao, aliq_nacional) values ('22011000', 0, 13.45)");
    Exec("insert into ncm (codigo, excecao, aliq_nacional) values ('22011000', 1, 20)");
    ASSERT_TRUE(produtos->Dados_NCM("22011000", 1));
    EXPECT_DOUBLE_EQ(produtos->CdsNCM.FieldByName("ALIQ_NACIONAL").AsFloat(), 20);
    // The exception number is part of the search. Exceptions 0 and 1 exist for this code, so
    // asking for 2 finds nothing and does not fall back to another rate.
    EXPECT_FALSE(produtos->Dados_NCM("22011000", 2));

    // The clone takes the description of product 4 with the colour and size given, under a new id
    // above the five demo products. An unknown source product returns 0, so a caller must test for
    // it before using the id.
    const int clone = q->ClonarProdutoCodTamanho(4, 2, 3);
    ASSERT_GT(clone, 5);
    EXPECT_EQ(Valor("select descricao || '|' || id_cor || '|' || id_tamanho from produtos where id = " +
                    std::to_string(clone)),
              "ÁGUA MINERAL 500ML|2|3");
    EXPECT_EQ(q->ClonarProdutoCodTamanho(999, 1, 1), 0);
}

}  // namespace
