#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "tests/ecf_drivers/FiscNETTestSupport.h"

using namespace ecf;
using fiscnettest::Componente;
using fiscnettest::Erro;

TEST(FiscNETLeituras, CountersAndTotalsByRegister) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Inteiros = {{"ECF", 7}, {"Loja", 7}, {"CCF", 123456}, {"CRZ", 12}, {"ContadorProprietarios", 2},
                    {"ContadorDocUltimoItemVendido", 4}, {"PermiteISS", 15}};
    cfg.Moedas = {{"GT", "1.234.567,89"}, {"TotalDiaVendaBruta", "1.234,56"}, {"TotalDiaTroco", "0,5"}};
    cfg.Textos = {{"NumeroSerieECF", " EL0123456789 "}, {"CNPJ", "12345678000195"}};
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    EXPECT_EQ(d.NumECF(), "00007");
    EXPECT_EQ(d.NumLoja(), "007");
    EXPECT_EQ(d.NumCCF(), "123456");
    EXPECT_EQ(d.NumCRZ(), "000012");
    EXPECT_EQ(d.UsuarioAtual(), "002");
    EXPECT_EQ(d.NumUltItem(), 4);
    EXPECT_TRUE(d.ParamDescontoISSQN());
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 1234567.89);
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 1234.56);
    EXPECT_DOUBLE_EQ(d.TotalTroco(), 0.5);
    EXPECT_EQ(d.NumSerie(), "EL0123456789");
    EXPECT_EQ(d.CNPJ(), "12345678000195");
    EXPECT_EQ(d.SubModeloECF(), "ELGIN FIT");
    // Cached once read.
    ecf.Impressora.SetInteiro("ECF", 9);
    EXPECT_EQ(d.NumECF(), "00007");
    // A printer without the register: no ISS discount.
    Componente outra;
    EXPECT_FALSE(outra.Driver().ParamDescontoISSQN());
}

TEST(FiscNETLeituras, TablesSkipUndefinedIndexes) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Aliquotas = {{0, "AliquotaICMS=Y DescricaoAliquota=\"17.00%\" PercentualAliquota=17,00"},
                     {3, "AliquotaICMS=f DescricaoAliquota=\"\" PercentualAliquota=5,00"}};
    cfg.MeiosPagamento[-2] = "DescricaoMeioPagamento=\"Dinheiro\" NomeMeioPagamento=\"Dinheiro\" PermiteVinculado=N";
    for (int i = 0; i <= 14; ++i)
        if (i != 4)
            cfg.MeiosPagamento[i] = "NomeMeioPagamento=\"Forma " + std::to_string(i) + "\" PermiteVinculado=" +
                                    (i % 2 ? "Y" : "f");
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    d.CarregaAliquotas();
    auto& a = d.Aliquotas();
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[0]->Indice, "0");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 17);
    EXPECT_EQ(a[0]->Tipo(), 'T');
    EXPECT_EQ(a[1]->Indice, "3");
    EXPECT_EQ(a[1]->Tipo(), 'S');

    d.CarregaFormasPagamento();
    auto& f = d.FormasPagamento();
    ASSERT_EQ(f.Count(), 15);
    EXPECT_EQ(f[0]->Indice, "-2");
    EXPECT_FALSE(f[0]->PermiteVinculado);
    EXPECT_EQ(f[4]->Indice, "3");
    EXPECT_EQ(f[5]->Indice, "5");  // index 4 is missing
    EXPECT_TRUE(f[4]->PermiteVinculado);
    EXPECT_EQ(f[5]->Descricao, "Forma 5");

    // The payment form of a linked receipt is looked up in this table.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.AbreCupomVinculado("1", "4", "", 1); }),
              "Forma de Pagamento: 4 não foi cadastrada.");
    d.AbreCupomVinculado("101", "3", "", 12.5);
    const auto u = ecf.Ultimo();
    EXPECT_EQ(u.Nome, "AbreCreditoDebito");
    EXPECT_EQ(u.Param("CodMeioPagamento"), "3");
    EXPECT_EQ(u.Param("COO"), "101");
    EXPECT_EQ(u.Param("Valor"), "12,5");
}

TEST(FiscNETLeituras, UnexpectedErrorLeavesTheTableToBeLoadedAgain) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Aliquotas = {{0, "AliquotaICMS=Y PercentualAliquota=17,00"}};
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    ecf.Impressora.Recusa("LeAliquota", 8007, "ErroCMDEstadoInvalido");
    EXPECT_NO_THROW(d.CarregaAliquotas());
    ecf.Impressora.LimpaRegistro();
    EXPECT_EQ(d.Aliquotas().Count(), 1);  // loaded again on this use
    EXPECT_FALSE(ecf.Impressora.Comandos().empty());
}

TEST(FiscNETLeituras, DayTotalsOfRatesAndPaymentForms) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Aliquotas = {{1, "AliquotaICMS=Y PercentualAliquota=12,00"}};
    cfg.MeiosPagamento = {{-2, "NomeMeioPagamento=\"Dinheiro\" PermiteVinculado=N"},
                          {0, "NomeMeioPagamento=\"Cheque\" PermiteVinculado=N"},
                          {1, "NomeMeioPagamento=\"Cartao\" PermiteVinculado=Y"}};
    cfg.Moedas = {{"TotalDiaValorAliquota[1]", "30,00"}, {"TotalDiaDinheiro", "100,00"},
                  {"TotalDiaMeioPagamento[01]", "20,00"}, {"TotalDiaMeioPagamento[02]", "1.000,10"}};
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    d.LerTotaisAliquota();
    EXPECT_DOUBLE_EQ(d.Aliquotas()[0]->Total, 30);
    ecf.Impressora.LimpaRegistro();
    d.LerTotaisFormaPagamento();
    auto& f = d.FormasPagamento();
    EXPECT_DOUBLE_EQ(f[0]->Total, 100);
    EXPECT_DOUBLE_EQ(f[1]->Total, 20);
    EXPECT_DOUBLE_EQ(f[2]->Total, 1000.10);
    // The probe: index 00 out of range, 01 accepted.
    bool sondou = false;
    for (const auto& c : ecf.Impressora.Comandos())
        sondou = sondou || c.Param("NomeDadoMonetario") == "TotalDiaMeioPagamento[00]";
    EXPECT_TRUE(sondou);
}

TEST(FiscNETLeituras, ZReductionRetriesWithoutTimeOn8092) {
    Componente ecf;
    auto& d = ecf.Driver();
    ecf->SetOperador("GERENTE");
    d.LeituraX();
    EXPECT_EQ(ecf.Ultimo().Param("Destino"), "I");
    EXPECT_EQ(ecf.Ultimo().Param("Operador"), "GERENTE");
    ecf.Impressora.Recusa("EmiteReducaoZ", 8092, "ErroCMDHoraInvalida");
    ecf.Impressora.LimpaRegistro();
    d.ReducaoZ(rtl::EncodeDateTime(2016, 12, 31, 23, 50, 0, 0));
    const auto c = ecf.Impressora.Comandos();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].Param("Hora"), "23:50:00");
    EXPECT_FALSE(c[1].Tem("Hora"));
    EXPECT_EQ(ecf->TimeOut(), 1);
}
