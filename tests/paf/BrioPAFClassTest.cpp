#include "paf/BrioPAFClass.h"

#include <gtest/gtest.h>

namespace {

using namespace paf;

TEST(BrioPAFClass, SettersNormaliseTheirText) {
    TBrioECFEmpresa e;
    struct Caso {
        std::string entrada, cnpj, ie;
    } casos[] = {
        {"12.345.678/0001-95", "12345678000195", "12345678000195"},
        {"1234567890123456", "12345678901234", "12345678901234"},
        {"ISENTO", "", "ISENTO"},
        {"isento", "", ""},
    };
    for (const auto& c : casos) {
        e.SetCNPJ(c.entrada);
        e.SetIE(c.entrada);
        e.SetIM(c.entrada);
        EXPECT_EQ(e.CNPJ(), c.cnpj) << c.entrada;
        EXPECT_EQ(e.IE(), c.ie) << c.entrada;
        EXPECT_EQ(e.IM(), c.cnpj) << c.entrada;
    }
    TBrioECFArquivo a;
    a.SetMD5("abcdef0123456789abcdef0123456789ffffffff");
    EXPECT_EQ(a.MD5(), "ABCDEF0123456789ABCDEF0123456789");
    a.SetNome(std::string(38, 'n') + "  XYZ");
    EXPECT_EQ(a.Nome(), std::string(38, 'n'));
    a.SetNome(std::string(39, 'n') + "çã");  // characters, not bytes
    EXPECT_EQ(a.Nome(), std::string(39, 'n') + "ç");
    TBrioECFInfoPaf p;
    p.SetVersao("  1234567890123");
    EXPECT_EQ(p.Versao(), "12345678");
    EXPECT_EQ(p.TipoFuncionamento, tpfStandAlone);
    EXPECT_FALSE(p.TrocoEmCartao);
    TBrioECFArquivos lista;
    EXPECT_EQ(lista.Add("  Quendor.exe "), 0);
    EXPECT_EQ(lista.Objects(0).Nome(), "Quendor.exe");
    lista.New().SetNome("b");
    EXPECT_EQ(lista.Count(), 2);
}

TEST(BrioPAFClass, LinhaDadosReadsAndWritesTheRecord) {
    TBrioAACECF ecf;
    ecf.SetLinhaDados("BE0123|5|1234,567|20240131235958");
    EXPECT_EQ(ecf.NumeroSerie, "BE0123");
    EXPECT_EQ(ecf.CRO, 5);
    EXPECT_DOUBLE_EQ(ecf.ValorGT(), 1234.57);
    EXPECT_EQ(ecf.CNI, 0);
    EXPECT_EQ(ecf.LinhaDados(), "BE0123|5|1234,57|20240131235958|0");
    ecf.SetLinhaDados("X|7|2,5|20240101000000|12");
    EXPECT_EQ(ecf.LinhaDados(), "X|7|2,5|20240101000000|12");
    ecf.SetLinhaDados("Y|8|3");  // three parts: nothing changes
    EXPECT_EQ(ecf.NumeroSerie, "X");
    ecf.SetLinhaDados("Z|abc|xyz|20240101000000|q");
    EXPECT_EQ(ecf.CRO, 0);
    EXPECT_EQ(ecf.ValorGT(), 0);
    EXPECT_EQ(ecf.CNI, 0);
    ecf.SetValorGT(0.125);
    EXPECT_DOUBLE_EQ(ecf.ValorGT(), 0.12);  // half to even
}

TEST(BrioPAFClass, DAVsSortByDayThenNumberAsText) {
    TBrioECFDAVs davs;
    auto add = [&](const std::string& num, int dia, double valor) {
        TBrioECFDAV& d = davs.New();
        d.Numero = num;
        d.DtEmissao = rtl::EncodeDateTime(2024, 2, dia, 23 - dia, 0, 0, 0);
        d.Valor = valor;
    };
    add("9", 2, 1.5);
    add("10", 2, 2.25);
    add("1", 3, 3);
    add("5", 1, 0.25);
    davs.Ordenar();
    std::vector<std::string> ordem;
    for (int i = 0; i < davs.Count(); ++i) ordem.push_back(davs.Objects(i).Numero);
    EXPECT_EQ(ordem, (std::vector<std::string>{"5", "10", "9", "1"}));
    EXPECT_DOUBLE_EQ(davs.ValorTotalAcumulado(), 7.0);
    TBrioECFDAV copia;
    copia.Assign(davs.Objects(1));
    EXPECT_EQ(copia.Numero, "10");
    EXPECT_EQ(copia.Valor, 2.25);
    TBrioECFIdentificacaoPAF id;
    id.Paf().PrincipalExe().SetMD5("ab");
    EXPECT_EQ(id.Paf().PrincipalExe().MD5(), "AB");
}

}  // namespace
