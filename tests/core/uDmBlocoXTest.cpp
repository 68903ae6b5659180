// The Bloco X files filled from the data base: the Z reductions of a period with their
// totalisers and the products sold under each, and the stock of every product.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/uDmProdutos.h"
#include "core/uDmQuendor.h"
#include "core/uLibrary.h"
#include "fuel/uDmPosto.h"
#include "paf/BrioBlocoX.h"
#include "paf/uDmBrio.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "sim/SoapHttpsServer.h"
#include "tests/support/FbTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

namespace {

// Fills the Bloco X documents from rows put in a test data base and checks the signed XML. The
// fixture builds the data modules, publishes them in their globals and gives the component a
// certificate issued by a test authority. Each test then inserts or changes rows, calls a
// generating method of TDmQuendor with a period and a target file, and looks both at the file and
// at the component held by brio, which keeps the generated XML. Signatures are verified by the
// external xmlsec1 program against that same authority.
const char* const kSenha = "bl0c0";

// The generator is called on q but its outcome is read from brio, so both must live through the
// whole test.
class BlocoXDoBanco : public ::testing::Test {
protected:
    void SetUp() override {
        // The application folder is process-wide; the former value is kept so that TearDown can
        // give it back to later tests.
        pastaAntes = rtl::ApplicationPath();
        rtl::SetApplicationPath(pasta.Path());
        ConexaoGlobal = &base.Connection();
        IdEmpresa = 1;
        // Messages are acknowledged by the script, so that none waits for a user.
        dialogs->AcknowledgeMessages();
        ini::TIniFile ini(paf::ArquivoArqVerifica());
        ini.WriteString("PAFECF", "CAIXA", "001");
        brio = std::make_unique<paf::TDmBrio>();
        q = std::make_unique<TDmQuendor>();
        DmQuendor = q.get();
        posto = std::make_unique<TDmPosto>();
        DmPosto = posto.get();
        produtos = std::make_unique<TDmProdutos>();
        DmProdutos = produtos.get();
        // The company row is loaded before its data are taken over. A fatal failure here skips the
        // test body, but GoogleTest still runs TearDown, which copes with what was built so far.
        ASSERT_TRUE(q->Dados_Empresa(1));
        q->CarregaDadosEmpresa();
        q->sSerial.clear();  // the test certificate comes as PKCS#12 bytes
        auto ac = sim::TCertificadoTeste::GerarAC("AC TESTE");
        cert = sim::TCertificadoTeste::Gerar(ac, "AUTO POSTO QUENDOR LTDA:11222333000181", false);
        // The authority's certificate goes to disk because xmlsec1 takes its trust anchor as a
        // file.
        acPem = pasta.Write("ac.pem", ac.CertificadoPem);
        auto& cfg = brio->BrioBlocoX1->Configuracoes();
        cfg.Geral().SetSSLLib(dfe::libOpenSSL);
        cfg.Certificados().SetDadosPFX(cert.PFX(kSenha));
        // Must be the password the PKCS#12 bytes were produced with just above, or the key cannot
        // be opened.
        q->sSenha = kSenha;
    }
    // Each global is cleared before its module is destroyed, so it never points at a dead object.
    // The connection pointer goes after the modules that may use it.
    void TearDown() override {
        DmProdutos = nullptr;
        produtos.reset();
        DmPosto = nullptr;
        posto.reset();
        DmQuendor = nullptr;
        q.reset();
        brio.reset();
        ConexaoGlobal = nullptr;
        rtl::SetApplicationPath(pastaAntes);
    }
    void Exec(const std::string& sql) { base.Connection().ExecuteDirect(sql); }
    // The day of 5 March 2016: one Z with its totalisers and two coupons.
    void DiaComReducao() {
        // The coupons inserted below have the date of this Z and COO 4301 to 4303, inside its
        // range of 4300 to 4310.
        Exec("insert into registro60m (id, data_movimento, seriaecf, contador_reinicio, contador_reducao, coo_inicial, "
             "coo_final, venda_bruta, grande_total, caixa, idempresa) values (1, '2016-03-05', 'NAOFISCAL0000001', 2, "
             "125, 4300, 4310, 80, 98765.43, '001', 1)");
        const char* totais[] = {"1800", "0700", "F", "N", "I", "CANC", "DESC", "AT", "OPNF"};
        // Position decides both the id and the value: "1800" is id 1 with 10, "CANC" id 6 with 60,
        // "OPNF" id 9 with 90. The tests rely on this, so a new entry belongs at the end.
        for (int i = 0; i < 9; ++i)
            Exec("insert into registro60a (id, id_reg60m, aliquota_trib, totalizador, caixa) values (" +
                 std::to_string(i + 1) + ", 1, '" + totais[i] + "', " + std::to_string(10 * (i + 1)) + ", '001')");
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, coo) "
             "values (501, 1, 1, 1, 1, '2016-03-05', 4301)");
        // Product 4 is sold at 18 % in two coupons: 2.4 units for 6 here and 1 unit for 2.5 in
        // order 502. Together they make 3.4 units for 8.5, a unit value of 2.50.
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor_total, aliq_icms) "
             "values (601, 501, 4, 'AGUA MINERAL 500ML', 2.4, 6, 18)");
        // The 7 % item goes under the totaliser "0700": 123 / 20.5 gives the unit value 6.00.
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor_total, aliq_icms) "
             "values (602, 501, 3, 'OLEO LUBRIFICANTE', 20.5, 123, 7)");
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, coo) "
             "values (502, 1, 1, 1, 1, '2016-03-05', 4302)");
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor_total, aliq_icms) "
             "values (603, 502, 4, 'AGUA MINERAL 500ML', 1, 2.5, 18)");
        // An item cancelled in the coupon and a coupon cancelled whole: neither was sold.
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor_total, aliq_icms, "
             "cancelado) values (604, 502, 4, 'AGUA MINERAL 500ML', 4, 10, 18, 'S')");
        Exec("insert into pedido (id, idcliente, id_vendedor, id_classificacao, idempresa, data_entrega, coo, "
             "cancelado) values (503, 1, 1, 1, 1, '2016-03-05', 4303, 'S')");
        Exec("insert into pedido_itens (id, idpedido, idproduto, descricao, quantidade, valor_total, aliq_icms, "
             "cancelado) values (605, 503, 4, 'AGUA MINERAL 500ML', 2, 5, 18, 'N')");
    }
    // True when xmlsec1 exits with 0, which means the signature is valid and its certificate leads
    // to the test authority. The reference option accepts only signatures over the document
    // itself. If the program is not installed the shell returns another code, and the result is
    // false.
    bool AssinaturaConfere(const std::string& arquivo) {
        const std::string cmd = "xmlsec1 --verify --trusted-pem '" + acPem +
                                "' --enabled-reference-uris empty,same-doc '" + arquivo + "' >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }
    // base is declared first and therefore destroyed last, after whatever else the fixture still
    // holds.
    testsupport::FbTestDb base;
    testsupport::TempDir pasta;
    testsupport::DialogsScript dialogs;
    std::string pastaAntes, acPem;
    sim::TCertificadoTeste cert;
    std::unique_ptr<paf::TDmBrio> brio;
    std::unique_ptr<TDmQuendor> q;
    std::unique_ptr<TDmPosto> posto;
    std::unique_ptr<TDmProdutos> produtos;
};

TEST_F(BlocoXDoBanco, ReducaoComTotalizadoresEProdutosAssinada) {
    DiaComReducao();
    const std::string arq = pasta.File("REDUCAO_05032016.xml");
    const rtl::TDateTime dia = rtl::EncodeDate(2016, 3, 5);
    // The same day as start and end makes a period of one day, with both ends included.
    q->GerarXMLReducao(dia, dia, arq);
    ASSERT_TRUE(rtl::FileExists(arq));
    EXPECT_TRUE(AssinaturaConfere(arq));
    paf::TBrioBlocoX_ReducaoZ& z = brio->BrioBlocoX1->ReducoesZ();
    EXPECT_EQ(brio->BrioBlocoX1->ECF().NumeroFabricacao, "NAOFISCAL0000001");
    EXPECT_EQ(brio->BrioBlocoX1->Estabelecimento().Cnpj, "11222333000181");
    EXPECT_EQ(brio->BrioBlocoX1->PafECF().NumeroCredenciamento, "QND0012026");
    const std::string xml = z.XMLOriginal();
    for (const char* trecho :
         {"<CRZ>125</CRZ><COO>4310</COO><CRO>2</CRO><VendaBrutaDiaria>80,00</VendaBrutaDiaria>",
          // 18 % at position 1 with the waters sold (3.4 units, not a whole 3, at 8,50 / 3.4 each; the
          // cancelled item and coupon left out) and 7 % at position 2 with the 20.5 of oil (not 21).
          "<Nome>01T1800</Nome><Valor>10,00</Valor><ProdutosServicos><Produto><Descricao>AGUA MINERAL 500ML"
          "</Descricao><Codigo>4</Codigo><CodigoTipo>Proprio</CodigoTipo><Quantidade>3,40</Quantidade><Unidade>UN"
          "</Unidade><ValorUnitario>2,50</ValorUnitario></Produto></ProdutosServicos>",
          "<Nome>02T0700</Nome><Valor>20,00</Valor><ProdutosServicos><Produto><Descricao>OLEO LUBRIFICANTE"
          "</Descricao><Codigo>3</Codigo><CodigoTipo>Proprio</CodigoTipo><Quantidade>20,50</Quantidade>",
          "<ValorUnitario>6,00</ValorUnitario>",
          "<Nome>F03</Nome><Valor>30,00</Valor><ProdutosServicos></ProdutosServicos>",
          "<Nome>N04</Nome>", "<Nome>I05</Nome>",
          "<Nome>Can-T</Nome><Valor>60,00</Valor><ProdutosServicos></ProdutosServicos>",
          "<Nome>DT</Nome><Valor>70,00</Valor><ProdutosServicos></ProdutosServicos>",
          "<Nome>AT</Nome><Valor>80,00</Valor><ProdutosServicos></ProdutosServicos>",
          "<Nome>OPNF</Nome><Valor>90,00</Valor><ProdutosServicos></ProdutosServicos>"})
        EXPECT_NE(xml.find(trecho), std::string::npos) << trecho << "\n" << xml;
    // The identifications keep their seven characters; the writer collapses their blanks.
    EXPECT_EQ(z.TotalizadoresParciais().Items(5).Identificacao, "Can-T  ");
    // Items counts from 0, so 8 is the ninth totaliser inserted. "OPNF" is filled with three
    // blanks to reach seven characters.
    EXPECT_EQ(z.TotalizadoresParciais().Items(8).Identificacao, "OPNF   ");
    EXPECT_EQ(z.TotalizadoresParciais().Items(2).Identificacao, "F03    ");
}

// Two ways to end without a file: a day with no Z, where the call returns quietly, and a rate that
// cannot be read, where it throws.
TEST_F(BlocoXDoBanco, PeriodoSemReducaoEAliquotaInvalida) {
    const std::string arq = pasta.File("REDUCAO_06032016.xml");
    const rtl::TDateTime dia = rtl::EncodeDate(2016, 3, 6);
    q->GerarXMLReducao(dia, dia, arq);
    EXPECT_FALSE(rtl::FileExists(arq));

    DiaComReducao();
    // Row 2 is the totaliser "0700". "XX" is neither a number nor one of the known letter codes,
    // so its conversion to a rate fails.
    Exec("update registro60a set aliquota_trib = 'XX' where id = 2");
    const std::string z = pasta.File("REDUCAO_05032016.xml");
    const rtl::TDateTime cinco = rtl::EncodeDate(2016, 3, 5);
    EXPECT_THROW(q->GerarXMLReducao(cinco, cinco, z), rtl::EConvertError);
    // The error must leave no half-written file behind.
    EXPECT_FALSE(rtl::FileExists(z));
}

TEST_F(BlocoXDoBanco, EstoqueDeCadaProdutoArredondado) {
    // Quantities are rounded to whole units: 2.6 becomes 3,00.
    Exec("update estoque set estoque_dia = 2.6 where idproduto = 4");
    // A negative stock is written without its sign: -3.5 becomes 4,00, and SituacaoEstoque says
    // Negativo.
    Exec("update estoque set estoque_dia = -3.5 where idproduto = 3");
    // Without a row in estoque, product 1 falls back on the quantity kept in produtos, set to 7 in
    // the next statement.
    Exec("delete from estoque where idproduto = 1");
    Exec("update produtos set estoque = 7 where id = 1");
    const std::string arq = pasta.File("ESTOQUE_31032016.xml");
    q->GerarXMLEstoque(rtl::EncodeDate(2016, 3, 1), rtl::EncodeDate(2016, 3, 31), arq);
    ASSERT_TRUE(rtl::FileExists(arq));
    EXPECT_TRUE(AssinaturaConfere(arq));
    const std::string xml = brio->BrioBlocoX1->Estoque().XMLOriginal();
    // Fragments are searched one by one, so the order of the products in the XML does not matter.
    // Each joins neighbouring elements, which ties a quantity to its product code or to its sign.
    for (const char* trecho :
         {"<DataReferenciaInicial>2016-03-01</DataReferenciaInicial><DataReferenciaFinal>2016-03-31",
          "<Codigo>4</Codigo><CodigoTipo>Proprio</CodigoTipo><Quantidade>3,00</Quantidade>",
          "<Descricao>AGUA MINERAL 500ML</Descricao>",
          "<Codigo>1</Codigo><CodigoTipo>Proprio</CodigoTipo><Quantidade>7,00</Quantidade>",
          "<Quantidade>4,00</Quantidade><Unidade>UN</Unidade><ValorUnitario>29,90</ValorUnitario><SituacaoTributaria>"
          "Tributado pelo ICMS</SituacaoTributaria><Aliquota>18,00</Aliquota><IsArredondado>false</IsArredondado>"
          "<Ippt>Terceiros</Ippt><SituacaoEstoque>Negativo</SituacaoEstoque>"})
        EXPECT_NE(xml.find(trecho), std::string::npos) << trecho << "\n" << xml;
}

}  // namespace
