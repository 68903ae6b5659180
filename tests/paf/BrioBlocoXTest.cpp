// Bloco X: the Z-reduction and stock documents as they are written and signed, and the reception
// services against the simulated authority.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "dfe/BrioDFeSSL.h"
#include "paf/BrioBlocoX.h"
#include "paf/BrioBlocoX_WebServices.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "sim/BlocoXSimulado.h"
#include "tests/paf/PafTeste.h"
#include "tests/support/TempDir.h"

using namespace paf;

namespace {

const char* const kSenha = "bl0c0-x";

struct Credenciais {
    sim::TCertificadoTeste ac = sim::TCertificadoTeste::GerarAC("AC BLOCO X TESTE");
    sim::TCertificadoTeste servidor = sim::TCertificadoTeste::Gerar(ac, "localhost", true);
    sim::TCertificadoTeste cliente =
        sim::TCertificadoTeste::Gerar(ac, "AUTO POSTO QUENDOR LTDA:11222333000181", false, 30, 0x8B1);
};
const Credenciais& Cred() {
    static const Credenciais c;
    return c;
}

const std::string kCabecalho =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kComum =
    "<Estabelecimento><Ie>0123456789</Ie><Cnpj>11222333000181</Cnpj><NomeEmpresarial>AUTO POSTO QUENDOR LTDA"
    "</NomeEmpresarial></Estabelecimento><PafEcf><NumeroCredenciamento>123456</NumeroCredenciamento>"
    "<NomeComercial>QUENDOR</NomeComercial><Versao>1.0.0</Versao><CnpjDesenvolvedor>11444777000161"
    "</CnpjDesenvolvedor><NomeEmpresarialDesenvolvedor>QUENDOR SISTEMAS</NomeEmpresarialDesenvolvedor></PafEcf>";

class BlocoX : public ::testing::Test {
protected:
    void SetUp() override {
        auto& cfg = bx.Configuracoes();
        cfg.Geral().SetSSLLib(dfe::libOpenSSL);  // the certificate comes as PKCS#12 bytes
        cfg.Certificados().SetDadosPFX(Cred().cliente.PFX(kSenha));
        cfg.Certificados().SetSenha(kSenha);
        cfg.WebServices().SetTimeOut(3000);
        cfg.Geral().Salvar = false;
        bx.SSL().ArquivoCA = tmp.Write("ac.pem", Cred().ac.CertificadoPem);
        bx.Estabelecimento().Ie = "0123456789";
        bx.Estabelecimento().Cnpj = "11.222.333/0001-81";
        bx.Estabelecimento().NomeEmpresarial = "AUTO POSTO QUENDOR LTDA";
        bx.PafECF().NumeroCredenciamento = "123456";
        bx.PafECF().NomeComercial = "QUENDOR";
        bx.PafECF().Versao = "1.0.0";
        bx.PafECF().CnpjDesenvolvedor = "11.444.777/0001-61";
        bx.PafECF().NomeEmpresarialDesenvolvedor = "QUENDOR SISTEMAS";
        TBrioBlocoX_ECF& e = bx.ECF();
        e.NumeroCredenciamento = "9876";
        e.NumeroFabricacao = "BE091210100011204416";
        e.Tipo = "ECF-IF";
        e.Marca = "BEMATECH";
        e.Modelo = "MP-4000 TH FI";
        e.Versao = "01.00.01";
        e.Caixa = "";
    }
    void Reducao() {
        TBrioBlocoX_ReducaoZ& z = bx.ReducoesZ();
        z.DataReferencia = rtl::EncodeDate(2016, 3, 5);
        z.CRZ = 125;
        z.COO = 4310;
        z.CRO = 2;
        z.VendaBrutaDiaria = 1234.5;
        z.GT = 98765.43;
        TBrioBlocoX_Totalizador& t = z.TotalizadoresParciais().Add();
        t.Identificacao = "03T0007";
        t.Valor = 30;
        TBrioBlocoX_Produto& p = t.Produtos().Add();
        p.Descricao = "AÇÚCAR  REFINADO";
        p.Codigo().Tipo = tpcEAN;
        p.Codigo().Numero = "7891234567895";
        p.Quantidade = 2;
        p.Unidade = "UN";
        p.ValorUnitario = 4.5;
        TBrioBlocoX_Servico& s = t.Servicos().Add();
        s.Descricao = "LAVAGEM";
        s.Codigo().Tipo = tpcProprio;
        s.Codigo().Numero = "99";
        s.Quantidade = 1;
        s.Unidade = "UN";
        s.ValorUnitario = 21;
        z.TotalizadoresParciais().Add().Identificacao = "OPNF   ";
    }
    testsupport::TempDir tmp;
    TBrioBlocoX bx;
};

TEST_F(BlocoX, ReducaoZComTotalizadoresProdutosEServicos) {
    Reducao();
    bx.ReducoesZ().GerarXML(false);
    EXPECT_EQ(bx.ReducoesZ().XMLOriginal(),
              kCabecalho + "<ReducaoZ Versao=\"1.0\"><Mensagem>" + kComum +
                  "<Ecf><NumeroCredenciamento>9876</NumeroCredenciamento><NumeroFabricacao>BE091210100011204416"
                  "</NumeroFabricacao><Tipo>ECF-IF</Tipo><Marca>BEMATECH</Marca><Modelo>MP-4000 TH FI</Modelo>"
                  "<Versao>01.00.01</Versao><Caixa/><DadosReducaoZ><DataReferencia>2016-03-05</DataReferencia>"
                  "<CRZ>125</CRZ><COO>4310</COO><CRO>2</CRO><VendaBrutaDiaria>1234,50</VendaBrutaDiaria>"
                  "<GT>98765,43</GT><TotalizadoresParciais><TotalizadorParcial><Nome>03T0007</Nome>"
                  "<Valor>30,00</Valor><ProdutosServicos><Produto><Descricao>ACUCAR REFINADO</Descricao>"
                  "<Codigo>7891234567895</Codigo><CodigoTipo>EAN</CodigoTipo><Quantidade>2,00</Quantidade>"
                  "<Unidade>UN</Unidade><ValorUnitario>4,50</ValorUnitario></Produto><Servico><Descricao>LAVAGEM"
                  "</Descricao><Codigo>99</Codigo><CodigoTipo>Proprio</CodigoTipo><Quantidade>1,00</Quantidade>"
                  "<Unidade>UN</Unidade><ValorUnitario>21,00</ValorUnitario></Servico></ProdutosServicos>"
                  "</TotalizadorParcial><TotalizadorParcial><Nome>OPNF</Nome><Valor>0,00</Valor>"
                  "<ProdutosServicos></ProdutosServicos></TotalizadorParcial></TotalizadoresParciais>"
                  "</DadosReducaoZ></Ecf></Mensagem></ReducaoZ>");
    EXPECT_EQ(bx.ReducoesZ().XMLAssinado(), "");

    // Without totalisers the data end at GT.
    bx.ReducoesZ().TotalizadoresParciais().Clear();
    bx.ReducoesZ().GerarXML(false);
    EXPECT_NE(bx.ReducoesZ().XMLOriginal().find("<GT>98765,43</GT></DadosReducaoZ>"), std::string::npos);
}

TEST_F(BlocoX, EstoqueComQuantidadesNegativasEZero) {
    TBrioBlocoX_Estoque& e = bx.Estoque();
    e.DataReferenciaInicial = rtl::EncodeDate(2016, 3, 1);
    e.DataReferenciaFinal = rtl::EncodeDate(2016, 3, 31);
    TBrioBlocoX_Produto& a = e.Produtos().Add();
    a.Descricao = "ÓLEO";
    a.Codigo().Numero = "12";
    a.Codigo().Tipo = tpcProprio;
    a.Quantidade = -3.5;
    a.Unidade = "L";
    a.ValorUnitario = 20;
    a.SituacaoTributaria = stSubstTributaria;
    a.Aliquota = 0;
    a.Ippt = ipptTerceiros;
    TBrioBlocoX_Produto& b = e.Produtos().Add();
    b.Descricao = "AGUA";
    b.Codigo().Numero = "7894900011517";
    b.Quantidade = 0;
    b.Unidade = "UN";
    b.ValorUnitario = 2.5;
    b.SituacaoTributaria = stTributado;
    b.Aliquota = 18;
    b.IndicadorArredondamento = true;
    e.GerarXML(false);
    EXPECT_EQ(e.XMLOriginal(),
              kCabecalho + "<Estoque Versao=\"1.0\"><Mensagem>" + kComum +
                  "<DadosEstoque><DataReferenciaInicial>2016-03-01</DataReferenciaInicial><DataReferenciaFinal>"
                  "2016-03-31</DataReferenciaFinal><Produtos><Produto><Descricao>OLEO</Descricao><Codigo>12</Codigo>"
                  "<CodigoTipo>Proprio</CodigoTipo><Quantidade>3,50</Quantidade><Unidade>L</Unidade>"
                  "<ValorUnitario>20,00</ValorUnitario><SituacaoTributaria>Substituicao tributaria"
                  "</SituacaoTributaria><Aliquota>0,00</Aliquota><IsArredondado>false</IsArredondado>"
                  "<Ippt>Terceiros</Ippt><SituacaoEstoque>Negativo</SituacaoEstoque></Produto><Produto><Descricao>"
                  "AGUA</Descricao><Codigo>7894900011517</Codigo><CodigoTipo>GTIN</CodigoTipo><Quantidade>0,00"
                  "</Quantidade><Unidade>UN</Unidade><ValorUnitario>2,50</ValorUnitario><SituacaoTributaria>"
                  "Tributado pelo ICMS</SituacaoTributaria><Aliquota>18,00</Aliquota><IsArredondado>true"
                  "</IsArredondado><Ippt>Proprio</Ippt><SituacaoEstoque>Positivo</SituacaoEstoque></Produto>"
                  "</Produtos></DadosEstoque></Mensagem></Estoque>");
}

TEST_F(BlocoX, ArquivoAssinadoOuNaoEFalhaDeAssinatura) {
    Reducao();
    const std::string simples = tmp.File("REDUCAO_05032016.xml");
    bx.ReducoesZ().SaveToFile(simples, false);
    EXPECT_EQ(rtl::ReadFileBytes(simples), rtl::Utf8ToAnsi(bx.ReducoesZ().XMLOriginal()) + "\r\n");

    const std::string assinado = tmp.File("assinado.xml");
    bx.ReducoesZ().SaveToFile(assinado, true);
    ASSERT_FALSE(bx.ReducoesZ().XMLAssinado().empty());
    const std::string cmd = "xmlsec1 --verify --trusted-pem '" + tmp.File("ac.pem") +
                            "' --enabled-reference-uris empty,same-doc '" + assinado + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);

    // A signature that cannot be made writes no file.
    TBrioBlocoX sem;
    sem.Configuracoes().Geral().SetSSLLib(dfe::libOpenSSL);
    const std::string nada = tmp.File("nada.xml");
    EXPECT_NE(paftest::Erro([&] { sem.ReducoesZ().SaveToFile(nada, true); }), "(sem erro)");
    EXPECT_FALSE(rtl::FileExists(nada));
    TBrioBlocoX_BaseFile base(&bx);
    EXPECT_EQ(paftest::Erro([&] { base.GerarXML(false); }), "Método não implementado \"GerarXML\"");
    EXPECT_EQ(paftest::Erro([&] { base.SaveToFile(nada, false); }), "Método não implementado \"SaveToFileName\"");
}

class BlocoXServicos : public BlocoX {
protected:
    void SetUp() override {
        BlocoX::SetUp();
        sefaz.Iniciar();
        bx.WebServices().URLRecepcao = sefaz.Url();
        bx.WebServices().NameSpace = sim::TBlocoXSimulado::NameSpace;
        pastaAntes = std::filesystem::current_path();
        std::filesystem::current_path(tmp.Path());
    }
    void TearDown() override { std::filesystem::current_path(pastaAntes); }
    sim::TBlocoXSimulado sefaz{Cred().servidor, Cred().ac.CertificadoPem, Cred().ac.CertificadoPem};
    std::filesystem::path pastaAntes;
};

TEST_F(BlocoXServicos, EnviaAReducaoConsultaORecibo) {
    Reducao();
    bx.ReducoesZ().GerarXML(true);
    TEnviarReducaoZ& envio = bx.WebServices().EnviarReducaoZ();
    envio.SetXML(bx.ReducoesZ().XMLAssinado());
    ASSERT_TRUE(envio.Executar());
    EXPECT_EQ(envio.EstadoProcCod, 0);
    EXPECT_EQ(envio.EstadoProcStr, "Aguardando processamento");
    EXPECT_EQ(envio.Tipo, "ReducaoZ");
    EXPECT_EQ(envio.Versao, "1.0");
    ASSERT_FALSE(envio.Recibo.empty());
    auto arquivos = sefaz.Arquivos();
    ASSERT_EQ(arquivos.size(), 1u);
    EXPECT_TRUE(arquivos[0].Valido) << arquivos[0].Erro;
    EXPECT_EQ(arquivos[0].NomeEntrada, "EnviarReducaoZ.xml");
    EXPECT_EQ(arquivos[0].Xml, bx.ReducoesZ().XMLAssinado());
    EXPECT_EQ(arquivos[0].Cnpj, "11222333000181");
    EXPECT_EQ(arquivos[0].DataReferencia, "2016-03-05");

    TConsultarBlocoX& consulta = bx.WebServices().ConsultarBlocoX();
    consulta.Recibo = envio.Recibo;
    ASSERT_TRUE(consulta.Executar());
    EXPECT_EQ(consulta.EstadoProcessamentoCodigo, 1);
    EXPECT_EQ(consulta.Recibo, envio.Recibo);

    // The same text is zipped once; a new one is zipped again.
    const std::string zipado = envio.XMLZipado;
    ASSERT_TRUE(envio.Executar());
    EXPECT_EQ(envio.XMLZipado, zipado);
    envio.SetXML(bx.ReducoesZ().XMLOriginal());
    EXPECT_EQ(envio.XMLZipado, "");
    ASSERT_TRUE(envio.Executar());
    EXPECT_NE(envio.XMLZipado, zipado);
    // An unsigned file is taken and then rejected.
    consulta.Recibo = envio.Recibo;
    ASSERT_TRUE(consulta.Executar());
    EXPECT_EQ(consulta.EstadoProcessamentoCodigo, 2);
    EXPECT_EQ(consulta.Retorno().EstadoProcStr, "Rejeitado: Arquivo não assinado");
}

TEST_F(BlocoXServicos, EnviaOEstoqueComSeuCnpjEDatas) {
    TBrioBlocoX_Estoque& e = bx.Estoque();
    e.DataReferenciaInicial = rtl::EncodeDate(2016, 3, 1);
    e.DataReferenciaFinal = rtl::EncodeDate(2016, 3, 31);
    e.GerarXML(true);
    TEnviarEstoque& envio = bx.WebServices().EnviarEstoque();
    envio.SetXML(e.XMLAssinado());
    ASSERT_TRUE(envio.Executar());
    EXPECT_EQ(envio.Tipo, "Estoque");
    auto arquivos = sefaz.Arquivos();
    ASSERT_EQ(arquivos.size(), 1u);
    EXPECT_TRUE(arquivos[0].Valido) << arquivos[0].Erro;
    EXPECT_EQ(arquivos[0].Cnpj, "11222333000181");
    EXPECT_EQ(arquivos[0].DataInicial, "2016-03-01");
    EXPECT_EQ(arquivos[0].DataFinal, "2016-03-31");

    // A zipped text set by the caller goes as it is.
    envio.SetXML("");
    envio.XMLZipado = "UEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==";
    ASSERT_TRUE(envio.Executar());
    EXPECT_EQ(sefaz.Arquivos().back().Erro, "Arquivo zip inválido");
}

TEST_F(BlocoXServicos, ValidaDuasVezesERespostasComPrefixo) {
    Reducao();
    bx.ReducoesZ().GerarXML(true);
    TValidarReducaoZ& v = bx.WebServices().ValidarReducaoZ();
    v.XML = bx.ReducoesZ().XMLAssinado();
    v.ValidarPafEcf = true;
    ASSERT_TRUE(v.Executar());
    EXPECT_NE(v.RetWS().find("Arquivo válido"), std::string::npos) << v.RetWS();
    sefaz.PrefixoNs2 = true;
    ASSERT_TRUE(v.Executar());
    EXPECT_NE(v.RetWS().find("Arquivo válido"), std::string::npos) << v.RetWS();
    const std::string respostas = rtl::ReadFileBytes("_RespValidar.xml");
    ASSERT_GE(respostas.size(), 2u);
    EXPECT_EQ(respostas.substr(respostas.size() - 2), "\r\n");
    size_t n = 0;
    for (size_t p = respostas.find("</soap:Envelope>\r\n"); p != std::string::npos;
         p = respostas.find("</soap:Envelope>\r\n", p + 1))
        ++n;
    EXPECT_EQ(n, 2u);
    EXPECT_TRUE(sefaz.Arquivos().back().Valido);

    // A reply without its element gives false; one without Resposta leaves the receipt empty.
    sefaz.Falha = sim::TBlocoXSimulado::TFalha::SemResultado;
    EXPECT_FALSE(v.Executar());
    sefaz.Falha = sim::TBlocoXSimulado::TFalha::Nenhuma;
    TConsultarBlocoX& c = bx.WebServices().ConsultarBlocoX();
    c.Recibo = "inexistente";
    ASSERT_TRUE(c.Executar());
    EXPECT_EQ(c.EstadoProcessamentoCodigo, 9);
}

// The replies kept of the validations stay within two files of a bounded size: a file near
// its limit moves aside whole and the new reply begins the next one.
TEST_F(BlocoXServicos, RespostasDaValidacaoGuardadasComTamanhoLimitado) {
    Reducao();
    bx.ReducoesZ().GerarXML(true);
    TValidarReducaoZ& v = bx.WebServices().ValidarReducaoZ();
    v.XML = bx.ReducoesZ().XMLAssinado();
    const std::string antigas(TValidarReducaoZ::kLimiteRespostas - 10, 'x');
    rtl::WriteFileBytes("_RespValidar.xml", antigas);
    ASSERT_TRUE(v.Executar());
    EXPECT_EQ(rtl::ReadFileBytes("_RespValidar.xml.1"), antigas);
    const std::string uma = rtl::ReadFileBytes("_RespValidar.xml");
    EXPECT_EQ(uma, v.RetornoWS() + "\r\n");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(v.Executar());
    EXPECT_EQ(rtl::ReadFileBytes("_RespValidar.xml").size(), 4 * uma.size());
    EXPECT_EQ(rtl::ReadFileBytes("_RespValidar.xml.1"), antigas);
}

TEST_F(BlocoXServicos, FalhasDoServidorESemEndereco) {
    TConsultarBlocoX& c = bx.WebServices().ConsultarBlocoX();
    c.Recibo = "1";
    sefaz.Falha = sim::TBlocoXSimulado::TFalha::Http500;
    EXPECT_NE(paftest::Erro([&] { c.Executar(); }), "(sem erro)");
    sefaz.Falha = sim::TBlocoXSimulado::TFalha::SoapFault;
    EXPECT_NE(paftest::Erro([&] { c.Executar(); }), "(sem erro)");
    sefaz.Falha = sim::TBlocoXSimulado::TFalha::Nenhuma;
    bx.WebServices().URLRecepcao.clear();
    EXPECT_EQ(paftest::Erro([&] { c.Executar(); }), "URL não definida para: TConsultarBlocoX");
    EXPECT_EQ(sefaz.Requisicoes(), 2);
}

// Unset, the services go to the reception service of the authority's homologation server,
// unencrypted, under its namespace.
TEST(BlocoXServicosPadrao, EnderecoENamespaceDoServidorDeHomologacao) {
    paf::TBrioBlocoX bx;
    const std::string url = bx.WebServices().URLRecepcao;
    EXPECT_EQ(0u, url.rfind("http://", 0)) << url;
    EXPECT_TRUE(rtl::EndsText("/wsDfeSiv/Recepcao.asmx", url)) << url;
    const std::string ns = bx.WebServices().NameSpace;
    EXPECT_EQ(0u, ns.rfind("http://", 0)) << ns;
    EXPECT_EQ('/', ns.back());
}

}  // namespace
