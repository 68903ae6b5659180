// The pharmacy-benefit client against the simulated programme on its two
// folders, the orders of an authorisation, and the minor registers of the
// commerce module (top-ups, commission bands, service orders).
#include <algorithm>
#include <fstream>

#include "core/uDMClientes.h"
#include "core/unitVidaLink.h"
#include "sim/VidaLinkSim.h"
#include "tests/core/Comercio.h"

namespace {

// ---------------------------------------------------------------- fixed-width texts

TEST(AlinhaStringTest, SeparadoresLarguraEAlinhamento) {
    // A plain TEST has no Comercio fixture behind it, so the dialog script is created here and
    // message boxes are acknowledged before the first call.
    testsupport::DialogsScript dialogs;
    dialogs->AcknowledgeMessages();
    // With remove "S" the dots, commas and blanks go before the width is applied, while "N" keeps
    // them: "1.2" at width 5 becomes "001.2". "D" in either case fills on the left and "E" on the
    // right. Text that is too long keeps its first characters, so sixteen digits at width 12 end
    // at "123456789012".
    struct Caso {
        const char* texto;
        int largura;
        const char* remove;
        char enche;
        const char* alinha;
        const char* esperado;
    } casos[] = {
        {"1.234,5", 12, "S", '0', "D", "000000012345"},  // five digits, seven zeros
        {" 12345 ", 12, "S", '0', "d", "000000012345"},
        {"1234567890123456", 12, "S", '0', "D", "123456789012"},
        {"abcdefghijklmno", 12, "N", '0', "D", "ABCDEFGHIJKL"},  // cut and upper-cased
        {"1.2", 5, "N", '0', "D", "001.2"},
        {"ab", 4, "N", ' ', "E", "ab  "},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(AlinhaString(c.texto, c.largura, c.remove, c.enche, c.alinha), c.esperado) << c.texto;
    // Checked before the bad call below, so the single message expected there can only come from
    // the unknown alignment "X".
    EXPECT_TRUE(dialogs->Texts().empty());
    AlinhaString("1", 4, "N", '0', "X");
    EXPECT_EQ(dialogs->Texts(), std::vector<std::string>{"Problemas na funcao AlinhaString"});
}

TEST(AlinhaStringTest, CentavosEPastasDoWindows) {
    // The last two digits are cents: "0002990" is 2990 / 100 = 29.90. A letter among the digits or
    // an all-blank field gives zero instead of an exception.
    EXPECT_DOUBLE_EQ(ValorCentavos("0002990"), 29.90);
    EXPECT_DOUBLE_EQ(ValorCentavos("12a"), 0);
    EXPECT_DOUBLE_EQ(ValorCentavos("       "), 0);
    // A drive path loses its letter, turns its backslashes into slashes and hangs under the
    // program's folder. A path already rooted at "/" stays where it is and only gains the closing
    // slash.
    EXPECT_EQ(PastaLocal("C:\\PDV01\\ENVIO"), rtl::ApplicationPath() + "PDV01/ENVIO/");
    EXPECT_EQ(PastaLocal("/var/vidalink/resp"), "/var/vidalink/resp/");
}

// ---------------------------------------------------------------- the exchange

const char* const kAut = "000000012345";

// Client and simulator talk only through the two folders, so each test scripts the simulator
// first, then calls the client and checks what was left in Solicitacao, the requests and the
// warnings.
class VidaLink : public Comercio {
protected:
    void SetUp() override {
        Comercio::SetUp();
        vl = &*q->PBMVidaLink1;
        vl->IntervaloMs = 20;
        vl->TempoLimiteMs = 2000;
        // The folders are asked of the client rather than written out again, which keeps both ends
        // on the same pair.
        programa = std::make_unique<sim::TVidaLinkSim>(vl->PastaEnvio(), vl->PastaResposta());
        // After the EAN and the quantity come four amounts in cents: sale price, subsidy,
        // reimbursement and amount to receive. For the first medicine 2990, 300, 500 and 100 are
        // read back as 29.90, 3.00, 5.00 and 1.00.
        programa->Autoriza(kAut, {"MARIA DE SOUZA",
                                  {{"7891234567895", 2, 2990, 300, 500, 100}, {"7894900011517", 1, 250, 0, 50, 0}}});
    }
    // Borrowed from the module q, which keeps ownership; it must not be deleted here.
    TPBMVidaLink* vl = nullptr;
    std::unique_ptr<sim::TVidaLinkSim> programa;
};

TEST_F(VidaLink, PastasPadraoFicamAoLadoDoProgramaEConsultaLeAAutorizacao) {
    EXPECT_EQ(vl->PastaEnvio(), pasta.Path() + "PDV01/ENVIO/");
    EXPECT_EQ(vl->PastaResposta(), pasta.Path() + "PDV01/RESPOSTA/");
    programa->SetBrancosNasLinhas(true);
    // The typed number is normalised as in the AlinhaString cases, so "1.234,5" reaches the
    // programme as 000000012345.
    ASSERT_TRUE(vl->VerificaAutorizacao("1.234,5"));
    const auto pedidos = programa->Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    // One query takes two requests, first a bare "11" and then "12" with the authorisation. Both
    // are compared with the number the client holds after the call, so the sequence must not
    // advance between them.
    EXPECT_EQ(pedidos[0], vl->Sequencia() + "11\r\n");
    EXPECT_EQ(pedidos[1], vl->Sequencia() + "12" + kAut + "\r\n");
    const TSolicitacao& s = vl->Solicitacao;
    EXPECT_EQ(s.Autorizacao, kAut);
    EXPECT_EQ(s.Nome_Conveniado, "MARIA DE SOUZA");
    EXPECT_EQ(s.Cod_Rdsposta, "OK");
    EXPECT_EQ(s.Tipo_Autorizacao, "1");
    ASSERT_EQ(s.Count(), 2);
    // Read after trimming: the blanks around the line do not shift its columns.
    EXPECT_EQ(s.Items(0).Ean, "7891234567895");
    EXPECT_EQ(s.Items(0).Qtd_Autorizada, 2);
    EXPECT_DOUBLE_EQ(s.Items(0).Preco_Venda.ToDouble(), 29.90);
    EXPECT_DOUBLE_EQ(s.Items(0).Valor_Subsidio.ToDouble(), 3.00);
    EXPECT_DOUBLE_EQ(s.Items(0).Valor_Reembolso.ToDouble(), 5.00);
    EXPECT_DOUBLE_EQ(s.Items(0).Preco_AReceber.ToDouble(), 1.00);
    EXPECT_DOUBLE_EQ(s.Items(0).Percentual_VidaLink, 75.00);
    EXPECT_TRUE(Avisos().empty());
}

TEST_F(VidaLink, RespostasRecusadas) {
    programa->SetSequenciaErrada(true);
    EXPECT_FALSE(vl->VerificaAutorizacao(kAut));
    // The whole list is compared because nothing has warned yet. A reply with the wrong sequence
    // number is refused and then reported as an inactive server, giving two messages for one call.
    EXPECT_EQ(Avisos(), (std::vector<std::string>{"Numero de seqüência da consulta inválida !",
                                                  "Servidor VIDALINK INATIVO !"}));
    programa->SetSequenciaErrada(false);

    const size_t antes = Avisos().size();
    EXPECT_FALSE(vl->VerificaAutorizacao("999999999999"));
    EXPECT_EQ(Avisos().back(), "Erro no retorno da consulta: \r\rAUTORIZACAO NAO ENCONTRADA");

    EXPECT_FALSE(vl->VerificaAutorizacao("12a45"));
    EXPECT_EQ(Avisos().back(), "Número inválido !");
    // An empty number makes the client ask for one; cancelling that prompt leaves it blank, which
    // ends in its own message instead of a query.
    dialogs->CancelInput();
    EXPECT_FALSE(vl->VerificaAutorizacao(""));
    EXPECT_EQ(Avisos().back(), "Numero da autorização em branco...");

    programa->SetMudo(true);
    EXPECT_FALSE(vl->VerificaAutorizacao(kAut));
    const auto avisos = Avisos();
    // Warnings pile up over the whole test, so only the last two belong to the silent programme.
    EXPECT_EQ(std::vector<std::string>(avisos.end() - 2, avisos.end()),
              (std::vector<std::string>{"O programa VIDALINK não respondeu.", "Servidor VIDALINK INATIVO !"}));
    EXPECT_GT(avisos.size(), antes);
}

TEST_F(VidaLink, VendaAutorizadaViraPedidoConfirmaEImprimeOComprovante) {
    // The default customer delivers elsewhere than where it lives: the order takes the delivery address.
    Exec("update contato set end_entrega = 'RUA DA ENTREGA', num_end_entrega = '7', compl_ent = 'FUNDOS', "
         "bairro_end_entrega = 'VILA NOVA', cid_end_entrega = 'SANTOS', uf_end_ent = 'SP', "
         "cep_end_entrega = '11010000' where id = 1");
    TDmClientes clientes;
    DmClientes = &clientes;
    // DmClientes is a global pointing at a local object. The guard is declared after clientes and
    // is therefore destroyed first, clearing the pointer even when an ASSERT leaves the test
    // early.
    struct Solta {
        ~Solta() { DmClientes = nullptr; }
    } solta;
    ASSERT_TRUE(vl->VerificaAutorizacao(kAut));
    // Unlike the client's method of the same name, this one looks for an order already holding the
    // authorisation: false before the order is registered, true afterwards.
    EXPECT_FALSE(q->VerificaAutorizacao(kAut));
    // The order is built from the Solicitacao filled by the client's query above, so that query
    // has to succeed first.
    const int id = q->RegistraCupomAutorizaaco();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Valor("select cliente || '|' || end_entrega || '|' || num_end_entrega || '|' || compl_end_entrega || '|' || "
                    "bairro_end_entrega || '|' || cid_end_entrega || '|' || uf_end_entrega || '|' || cep_end_entrega "
                    "from pedido where id = " + std::to_string(id)),
              "CONSUMIDOR FINAL|RUA DA ENTREGA|7|FUNDOS|VILA NOVA|SANTOS|SP|11010000");
    EXPECT_TRUE(q->VerificaAutorizacao(kAut));
    // 2 × 29.90 + 1 × 2.50 = 62.30; subsidy and reimbursement do not reduce the order's total.
    EXPECT_EQ(Valor("select valor_total from pedido where id = " + std::to_string(id)), "62,3");
    // The item's VALOR_SUBSIDIO joins two amounts of the authorisation, the subsidy and the amount
    // to receive: 3.00 + 1.00 = 4. Both it and the reimbursement are stored per unit, not
    // multiplied by the quantity of 2.
    EXPECT_EQ(Linhas("select idproduto, quantidade, valor, valor_total, valor_reenbolso, valor_subsidio, cancelado "
                     "from pedido_itens where idpedido = " + std::to_string(id) + " order by num_item"),
              (std::vector<std::string>{
                  "IDPRODUTO=3 QUANTIDADE=2 VALOR=29,9 VALOR_TOTAL=59,8 VALOR_REENBOLSO=5 VALOR_SUBSIDIO=4 CANCELADO=N",
                  "IDPRODUTO=4 QUANTIDADE=1 VALOR=2,5 VALOR_TOTAL=2,5 VALOR_REENBOLSO=0,5 VALOR_SUBSIDIO=0 CANCELADO=N"}));
    // (5 + 4) × 2 + 0.5 × 1
    EXPECT_DOUBLE_EQ(q->RetornaReembolsoVidaLink(id), 18.5);

    programa->SetComprovante({"VIDALINK", "CONVENIADO: MARIA DE SOUZA", "REEMBOLSO R$ 18,50"});
    ASSERT_TRUE(vl->ConfirmaVenda("1", "123", kAut));
    // The literals are split at field borders. "1" is widened to 0001 and "123" to 000123, then
    // comes the authorisation, and each medicine follows on its own line as the EAN with a
    // two-digit quantity.
    EXPECT_EQ(programa->Pedidos().back(),
              "000113" "0001" "000123" + std::string(kAut) + "\r\n7891234567895" "02\r\n7894900011517" "01\r\n");
    const rtl::TStringList& comp = vl->Solicitacao.ComprovanteVinculado;
    ASSERT_EQ(comp.Count(), 3);
    EXPECT_EQ(comp[1], "CONVENIADO: MARIA DE SOUZA");
    // The receipt now lives in ComprovanteVinculado, and the exchange must leave none of its
    // working files behind, neither beside the program nor in the reply folder.
    EXPECT_FALSE(rtl::FileExists(pasta.File("VDLinkCupom.txt")));
    EXPECT_FALSE(rtl::FileExists(pasta.File("VDLinkCupom2.txt")));
    EXPECT_FALSE(rtl::FileExists(vl->PastaResposta() + "Venda.txt"));

    AtivaImpressora();
    Paf().EmiteGerencialVidaLink(comp.Text(), "1", "DINHEIRO", 62.30);
    const std::string impresso = Impresso();
    EXPECT_NE(impresso.find("CONVENIADO: MARIA DE SOUZA"), std::string::npos) << impresso;
    EXPECT_NE(impresso.find("REEMBOLSO R$ 18,50"), std::string::npos);
}

TEST_F(VidaLink, VendaSemMedicamentosOuRecusada) {
    // No authorisation has been read in this test yet, so there are no medicines to confirm and
    // the sale stops with a warning.
    EXPECT_FALSE(vl->ConfirmaVenda("1", "1", kAut));
    EXPECT_EQ(Avisos().back(), "Nenhum produto vendido !");
    ASSERT_TRUE(vl->VerificaAutorizacao(kAut));
    programa->SetRecusa("CUPOM JA CONFIRMADO");
    EXPECT_FALSE(vl->ConfirmaVenda("1", "1", kAut));
    EXPECT_EQ(Avisos().back(), "Problemas no retorno da venda !\r\rCUPOM JA CONFIRMADO");
    EXPECT_EQ(q->RetornaReembolsoVidaLink(NovoPedido()), 0);
}

// ---------------------------------------------------------------- minor registers

class Registros : public Comercio {};

TEST_F(Registros, RecargaGravaOValorEONSUDoTEFEOTipoPeloBIN) {
    Paf().gVrOriginalTEF = 20;
    Paf().gNSU = "123456";
    Paf().gNomeRede = "VIVO";
    // The card prefix picks the document type: empty is saved as 0, and " 401234 ", blanks
    // included, as 2. Ordering by id below keeps the rows in the order of this loop.
    for (const char* bin : {"", " 401234 "}) {
        Paf().gBinCartao = bin;
        q->GravaDadosRecarga("11", "987654321");
    }
    EXPECT_EQ(Linhas("select ddd, celular, valor, nsu, nome_rede, caixa, tipo_documento from recargas order by id"),
              (std::vector<std::string>{
                  "DDD=11 CELULAR=987654321 VALOR=20 NSU=123456 NOME_REDE=VIVO CAIXA=001 TIPO_DOCUMENTO=0",
                  "DDD=11 CELULAR=987654321 VALOR=20 NSU=123456 NOME_REDE=VIVO CAIXA=001 TIPO_DOCUMENTO=2"}));
    EXPECT_TRUE(q->Dados_Recargas(DataAtual()));
    EXPECT_FALSE(q->Dados_Recargas(DataAtual() - 1));
}

TEST_F(Registros, FaixasDeComissaoDoProdutoAtual) {
    // Makes product 3 the current one. The band appended below never names its product, yet it is
    // later found under 3 and not under 4.
    ASSERT_TRUE(produtos->Dados_Produto(3));
    EXPECT_FALSE(q->Dados_TabelaComissao(3));
    q->CdsTabelaComissao.Append();
    q->CdsTabelaComissao.FieldByName("FAIXA_INI").SetAsFloat(0);
    q->CdsTabelaComissao.FieldByName("FAIXA_FIM").SetAsFloat(1000);
    q->CdsTabelaComissao.FieldByName("COMISSAO").SetAsFloat(2.5);
    ASSERT_TRUE(GravaDataSet(q->CdsTabelaComissao));
    EXPECT_TRUE(q->Dados_TabelaComissao(3));
    EXPECT_FALSE(q->Dados_TabelaComissao(4));
}

TEST_F(Registros, OrdemDeServicoSomaAsHorasSoAoConcluir) {
    // No order has id 0, so this opens an empty dataset ready for Append, which fills in the
    // company and the status 0.
    q->Dados_OS(0);
    q->CdsOS.Append();
    EXPECT_EQ(q->CdsOS.FieldByName("IDEMPRESA").AsInteger(), 1);
    EXPECT_EQ(q->CdsOS.FieldByName("STATUS").AsInteger(), 0);
    ASSERT_TRUE(GravaDataSet(q->CdsOS));
    const int id = q->CdsOS.FieldByName("ID").AsInteger();
    // Opening the hours for this order is what lets each appended row receive its ID_OS.
    q->Dados_OSHoras(id);
    // Times are fractions of a day. The second span crosses midnight: 0:30 minus 23:00 is
    // negative, and a day has to be added to reach 1:30.
    const std::pair<double, double> horas[] = {{8.0 / 24, 10.5 / 24}, {23.0 / 24, 0.5 / 24}};  // 2:30 and 1:30
    for (const auto& [ini, fim] : horas) {
        q->CdsOSHoras.Append();
        EXPECT_EQ(q->CdsOSHoras.FieldByName("ID_OS").AsInteger(), id);
        q->CdsOSHoras.FieldByName("HORA_INICIO").SetAsDateTime(ini);
        q->CdsOSHoras.FieldByName("HORA_FIM").SetAsDateTime(fim);
        q->CdsOSHoras.FieldByName("REALIZADO").SetAsString(ini < 0.5 ? "TROCA DE OLEO. " : "REVISAO.");
        ASSERT_TRUE(GravaDataSet(q->CdsOSHoras));
    }
    // The smaller of 02:30:00 and 01:30:00 is the span across midnight, so this proves the wrap.
    EXPECT_EQ(Valor("select min(tempo_gasto) from os_horas where id_os = " + std::to_string(id)), "01:30:00");

    q->CdsOS.Edit();
    q->CdsOS.FieldByName("DESCRICAO").SetAsString("EM ANDAMENTO");
    ASSERT_TRUE(GravaDataSet(q->CdsOS));
    // Saving while the status is still 0 must leave the total empty, although both spans are
    // already stored.
    EXPECT_TRUE(q->CdsOS.FieldByName("TEMPO_GASTO").IsNull());
    q->CdsOS.Edit();
    // Status 5 triggers the sum on saving: 2:30 + 1:30 = 4:00, or 4/24 of a day. The work texts
    // are joined in the same step, and the blank ending the first one separates them.
    q->CdsOS.FieldByName("STATUS").SetAsInteger(5);
    ASSERT_TRUE(GravaDataSet(q->CdsOS));
    ASSERT_TRUE(q->Dados_OS(id));
    EXPECT_NEAR(q->CdsOS.FieldByName("TEMPO_GASTO").AsDateTime(), 4.0 / 24, 1e-6);
    EXPECT_EQ(q->CdsOS.FieldByName("REALIZADO").AsString(), "TROCA DE OLEO. REVISAO.");
}

}  // namespace

namespace {

TEST_F(VidaLink, MedicamentoForaDoCadastroNaoViraItem) {
    // The first EAN is not in the product register, the second is product 4. The order is still
    // created, with one item and a total of 2 × 2.50 = 5, leaving out the 10.00 of the unknown
    // medicine.
    programa->Autoriza("000000000055", {"ANA", {{"7890000000000", 1, 1000, 0, 0, 0}, {"7894900011517", 2, 250, 0, 0, 0}}});
    ASSERT_TRUE(vl->VerificaAutorizacao("55"));
    const int id = q->RegistraCupomAutorizaaco();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Linhas("select idproduto, quantidade from pedido_itens where idpedido = " + std::to_string(id)),
              std::vector<std::string>{"IDPRODUTO=4 QUANTIDADE=2"});
    EXPECT_EQ(Valor("select valor_total from pedido where id = " + std::to_string(id)), "5");
}

}  // namespace
