#include "paf/BrioIBPTax.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/rtl/Files.h"
#include "sim/SoapHttpsServer.h"
#include "tests/paf/HttpServidor.h"
#include "tests/paf/PafTeste.h"
#include "tests/support/TempDir.h"

namespace {

using namespace paf;

const std::string kCabecalho = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
                               "vigenciainicio;vigenciafim;chave;versao;fonte\r\n";

bool Comeca(const std::string& texto, const std::string& inicio) { return texto.rfind(inicio, 0) == 0; }

using paftest::Erro;

class IBPTax : public ::testing::Test {
protected:
    IBPTax() {
        ibpt.OnErroImportacao = [this](const std::string& l, const std::string& e) { erros.push_back(l + " => " + e); };
    }
    bool Abre(const std::string& linhas) {
        std::istringstream s(kCabecalho + linhas);
        return ibpt.AbrirTabela(s);
    }
    TBrioIBPTax ibpt;
    std::vector<std::string> erros;
    testsupport::TempDir dir;
};

TEST_F(IBPTax, ParsesTheCSVAndReportsBadLines) {
    ASSERT_TRUE(Abre("01012100;;0;\"Cavalo \"\"puro\"\" sangue\";13.45;4,2;18;0;01/01/2024;30/06/2024;A1B2;24.1.A;IBPT\r\n"
                     "0102;01; 0;Bovinos;1;2;3;4;;;;;\r\n"
                     "0103;;0;Suinos;1;2;3;4;a;b;c;d\r\n"
                     "0104;;;Vazio;1;2;3;4;a;b;c;d;e\r\n"
                     "0105;;X;Ruim;1;2;3;4;a;b;c;d;e\r\n"
                     "01062000;;1;Servico;x;2;3;4;a;b;c;d;e\r\n"));
    EXPECT_EQ(ibpt.VigenciaInicio(), rtl::EncodeDate(2024, 1, 1));
    EXPECT_EQ(ibpt.VigenciaFim(), rtl::EncodeDate(2024, 6, 30));
    EXPECT_EQ(ibpt.ChaveArquivo(), "A1B2");
    EXPECT_EQ(ibpt.VersaoArquivo(), "24.1.A");
    EXPECT_EQ(ibpt.Fonte, "IBPT");
    ASSERT_EQ(ibpt.Itens().Count(), 3);
    const auto& r = ibpt.Itens().Items(0);
    EXPECT_EQ(r.Descricao, "Cavalo \"puro\" sangue");
    EXPECT_DOUBLE_EQ(r.FederalNacional, 13.45);
    EXPECT_DOUBLE_EQ(r.FederalImportado, 4.2);
    EXPECT_EQ(ibpt.Itens().Items(1).Excecao, "01");
    EXPECT_EQ(ibpt.Itens().Items(2).Tabela, tabNBS);
    EXPECT_EQ(ibpt.Itens().Items(2).FederalNacional, 0);  // unreadable rate
    ASSERT_EQ(erros.size(), 3u);
    EXPECT_EQ(erros[0], "0103;;0;Suinos;1;2;3;4;a;b;c;d => Linha 3: Registro inválido, quantidade de colunas \"12\" "
                        "diferente do esperado \"13\"!");
    EXPECT_EQ(erros[1], "0104;;;Vazio;1;2;3;4;a;b;c;d;e => Linha 4: Registro inválido, registro em branco!");
    EXPECT_EQ(erros[2].substr(0, 46), "0105;;X;Ruim;1;2;3;4;a;b;c;d;e => Linha 6: 'X'");

    // A header alone: no entries, validity and source cleared.
    EXPECT_FALSE(Abre(""));
    EXPECT_EQ(ibpt.VigenciaInicio(), 0);
    EXPECT_EQ(ibpt.Fonte, "");
    EXPECT_EQ(Erro([&] { ibpt.Exportar(dir.File("x.txt"), TBrioIBPTaxExporta::exTXT); }),
              "Tabela de itens ainda não foi aberta!");
    EXPECT_EQ(Erro([&] { ibpt.AbrirTabela(dir.File("nao.csv")); }),
              "Arquivo informado \"" + dir.File("nao.csv") + "\" não encontrando!");
    EXPECT_EQ(Erro([&] { ibpt.AbrirTabela(static_cast<const rtl::TStringList*>(nullptr)); }),
              "TStringList não pode ser vazio!");
}

TEST_F(IBPTax, FindsAndExports) {
    ASSERT_TRUE(Abre("22021000;;0;Agua <com> & gas;13.45;4.2;18;0;01/01/2024;30/06/2024;K;V;F\r\n"
                     "22021000;01;0;Agua ex 01;1;2;3;4;01/01/2024;30/06/2024;K;V;F\r\n"
                     "0107;;2;Servico;5;6;7;8;01/01/2024;30/06/2024;K;V;F\r\n"));
    std::string ex, desc;
    TBrioIBPTaxTabela tab{};
    double a = 0, b = 0, c = 0, d = 0;
    EXPECT_TRUE(ibpt.Procurar("2202", ex, desc, tab, a, b, c, d, true));
    EXPECT_EQ(desc, "Agua <com> & gas");
    EXPECT_FALSE(ibpt.Procurar("2202", ex, desc, tab, a, b, c, d, false));
    ASSERT_NE(ibpt.Procurar("22021000", "01", tabNCM), nullptr);
    EXPECT_EQ(ibpt.Procurar("22021000", "01", tabNCM)->Descricao, "Agua ex 01");
    EXPECT_EQ(ibpt.Procurar("22021000", "01", tabLST), nullptr);

    ibpt.Exportar(dir.File("t.txt"), TBrioIBPTaxExporta::exTXT);
    std::string txt = rtl::ReadFileBytes(dir.File("t.txt"));
    EXPECT_EQ(txt.substr(0, 31), "22021000    01345042018000000Ag");  // 13.45 -> 1345, 4.2 -> 0420
    EXPECT_EQ(txt.find("\r\n"), 429u);
    ibpt.Exportar(dir.File("t.xml"), TBrioIBPTaxExporta::exXML);
    std::string xml = rtl::ReadFileBytes(dir.File("t.xml"));
    EXPECT_PRED2(Comeca, xml,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><IBPTax><imposto><ncm>22021000</ncm><ex></ex><tabela>0"
              "</tabela><aliqFedNac>13.45</aliqFedNac><aliqFedImp>4.2</aliqFedImp><aliqEst>18</aliqEst><al");
    EXPECT_NE(xml.find("<descricao>Agua &lt;com&gt; &amp; gas</descricao>"), std::string::npos);
    ibpt.Exportar(dir.File("t.dsv"), TBrioIBPTaxExporta::exDSV);
    EXPECT_PRED2(Comeca, rtl::ReadFileBytes(dir.File("t.dsv")),
              "\"22021000\",\"\",\"0\",\"13.45\",\"4.2\",\"18\",\"0\",\"Agua <c");
    ibpt.Exportar(dir.File("t.csv"), "|", false);
    EXPECT_PRED2(Comeca, rtl::ReadFileBytes(dir.File("t.csv")), "22021000||0|13.45|4.2|18|0|Agua <com> & gas|\r\n");
}

TEST_F(IBPTax, WebAPIQueriesAndChecks) {
    paftest::HttpServidor http(
        {{"/api/deolhonoimposto/produto",
          "{\"Codigo\":\"22021000\",\"UF\":\"SP\",\"EX\":0,\"Descricao\":\"Agua\",\"Nacional\":13.45,"
          "\"Estadual\":18.0,\"Importado\":4.2}"},
         {"/api/deolhonoimposto/servico",
          "{\"Codigo\":\"0107\",\"UF\":\"SP\",\"Descricao\":\"Serv\",\"Tipo\":\"NBS\",\"Nacional\":5.5,"
          "\"Estadual\":0,\"Municipal\":2,\"Importado\":6}"}});
    struct Caso {
        std::function<void(TBrioIBPTax&)> prepara;
        std::string ncm, uf;
        int ex;
        std::string msg;
    } casos[] = {
        {[](TBrioIBPTax&) {}, "2202", "SP", 0, "Token não foi configurado no componente BrioIBPTax."},
        {[](TBrioIBPTax& t) { t.Token = "tk"; }, "2202", "SP", 0, "CNPJ não foi configurado no componente BrioIBPTax."},
        {[](TBrioIBPTax& t) { t.CNPJEmpresa = "11.222.333/0001-00"; }, "2202", "SP", 0, "CNPJ configurado é inválido."},
        {[](TBrioIBPTax& t) { t.CNPJEmpresa = "11.222.333/0001-81"; }, "", "SP", 0, "NCM não foi informado."},
        {[](TBrioIBPTax&) {}, "2202", "", 0, "UF não foi informado."},
        {[](TBrioIBPTax&) {}, "2202", "SP", -1, "Informe 0 quando não houver exceção ou o código da exceção."},
    };
    for (const auto& c : casos) {
        c.prepara(ibpt);
        EXPECT_EQ(Erro([&] { ibpt.API_ConsultarProduto(c.ncm, c.uf, c.ex); }), c.msg);
    }
    ibpt.URLAPI = http.URL("");
    auto p = ibpt.API_ConsultarProduto("22021000", "SP", 0, "", "Água mineral", "UN", 0);
    EXPECT_EQ(p.Codigo, "22021000");
    EXPECT_EQ(p.Descricao, "Agua");
    EXPECT_DOUBLE_EQ(p.Nacional, 13.45);
    EXPECT_DOUBLE_EQ(p.Estadual, 18);
    EXPECT_DOUBLE_EQ(p.Importado, 4.2);
    ibpt.API_ConsultarProduto("22021000", "SP", 1, "C1", "", "", 1234.5, "789");
    auto s = ibpt.API_ConsultarServico("0107", "SP");
    EXPECT_EQ(s.Tipo, "NBS");
    EXPECT_DOUBLE_EQ(s.Nacional, 5.5);
    EXPECT_DOUBLE_EQ(s.Municipal, 2);
    EXPECT_EQ(http.Pedidos(),
              (std::vector<std::string>{
                  "GET /api/deolhonoimposto/produto?token=tk&cnpj=11222333000181&codigo=22021000&uf=SP&ex=0"
                  "&descricao=%C1gua%20mineral&unidadeMedida=UN",
                  "GET /api/deolhonoimposto/produto?token=tk&cnpj=11222333000181&codigo=22021000&uf=SP&ex=1"
                  "&codigoInterno=C1&valor=1.234%2C50&gtin=789",
                  "GET /api/deolhonoimposto/servico?token=tk&cnpj=11222333000181&codigo=0107&uf=SP"}));
}

// The token travels in the query the service asks for, but never into an error text the
// operator sees; a download begun over https is not led down to plain http by a redirect.
TEST_F(IBPTax, TokenForaDosErrosERedirecionamentoDeHttpsParaHttpRecusado) {
    paftest::HttpServidor http(std::map<std::string, std::string>{{"/destino", "dados sem protecao"}});
    ibpt.Token = "SEGREDO-DO-TOKEN-123";
    ibpt.CNPJEmpresa = "11.222.333/0001-81";
    for (const std::string& api : {http.URL("/outro"), std::string("http://usuario:senha@127.0.0.1:1")}) {
        ibpt.URLAPI = api;
        const std::string e = Erro([&] { ibpt.API_ConsultarProduto("22021000", "SP", 0); });
        EXPECT_NE(e.find("Erro HTTP"), std::string::npos) << e;
        EXPECT_NE(e.find("/api/deolhonoimposto/produto"), std::string::npos) << e;
        for (const char* segredo : {"SEGREDO-DO-TOKEN-123", "token=", "senha", "11222333000181"})
            EXPECT_EQ(e.find(segredo), std::string::npos) << e;
    }

    const auto ac = sim::TCertificadoTeste::GerarAC("AC TESTE");
    sim::TSoapHttpsServer https(sim::TCertificadoTeste::Gerar(ac, "localhost", true), "");
    const auto redireciona = [](const sim::TRequisicaoRecebida& r) { return r.Caminho.rfind("/para-", 0) == 0; };
    https.Responder = [&](const sim::TRequisicaoRecebida& r) {
        sim::TRespostaHttp a;
        a.Status = redireciona(r) ? 302 : 200;
        a.Corpo = redireciona(r) ? "" : "dados protegidos";
        return a;
    };
    https.Local = [&](const sim::TRequisicaoRecebida& r) -> std::string {
        if (r.Caminho.rfind("/para-https", 0) == 0) return https.Url("/fim");
        if (r.Caminho.rfind("/para-http", 0) == 0) return http.URL("/destino");
        return "";
    };
    https.Iniciar();
    rtl::WriteFileBytes(dir.File("ac.pem"), ac.CertificadoPem);
    TBrioHTTP cliente;
    cliente.ArquivoCA = dir.File("ac.pem");
    const size_t pedidosHttp = http.Pedidos().size();
    EXPECT_EQ(cliente.HTTPGet(https.Url("/para-https")), "dados protegidos");
    const std::string e = Erro([&] { cliente.HTTPGet(https.Url("/para-http?token=SEGREDO-DO-TOKEN-123")); });
    EXPECT_NE(e.find("Erro HTTP ao acessar " + https.Url("/para-http") + ":"), std::string::npos) << e;
    EXPECT_EQ(e.find("SEGREDO"), std::string::npos) << e;
    EXPECT_EQ(http.Pedidos().size(), pedidosHttp);
    EXPECT_EQ(TBrioHTTP::URLSemSegredos("http://u:p@host/a/b?token=x#f"), "http://host/a/b");
}

}  // namespace
