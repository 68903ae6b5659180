/*
 * Checks how the FiscNET driver reads and programs the printer's tables of rates, payment forms,
 * receipts and reports, and how it takes the data of the last Z reduction. The simulator's
 * configuration plays the printer's memory: numbered entries hold name=value texts, and named
 * registers hold integers, money, dates and long texts. Programming calls are checked twice, in
 * the command sent and in the table the driver keeps. The Z record is a fixed-width text, so its
 * tests place digits at exact positions.
 */
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECFDadosRZ.h"
#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "tests/ecf_drivers/FiscNETTestSupport.h"

using namespace ecf;
using fiscnettest::Componente;
using fiscnettest::Erro;

TEST(FiscNETTabelas, RateCodesForTheItemSale) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Aliquotas = {{1, "AliquotaICMS=Y PercentualAliquota=18,00"}, {2, "AliquotaICMS=N PercentualAliquota=5,00"}};
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    std::string t = "T01";
    // The lookup rewrites its argument: T01 finds the rate stored under code 1, and t then holds
    // that code for the sale command. This is why it needs a variable and not a literal.
    TBrioECFAliquota* a = d.AchaICMSAliquota(t);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(t, "1");
    EXPECT_DOUBLE_EQ(a->Aliquota, 18);
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] {
                  std::string x = "Tx";
                  d.AchaICMSAliquota(x);
              }),
              "Aliquota inválida: Tx");
    // A percentage written with "." as its decimal separator is the same rate.
    sim::TFiscNETSim::TConfig ponto;
    // These codes start at 0, where the table above started at 1.
    ponto.Aliquotas = {{0, "AliquotaICMS=Y PercentualAliquota=18.00"}, {1, "AliquotaICMS=Y PercentualAliquota=7.5"}};
    Componente comPonto(ponto);
    TBrioECFAliquotas& lidas = comPonto.Driver().Aliquotas();
    ASSERT_EQ(lidas.Count(), 2);
    EXPECT_DOUBLE_EQ(lidas[0]->Aliquota, 18);
    EXPECT_DOUBLE_EQ(lidas[1]->Aliquota, 7.5);
    const struct {
        const char* Texto;
        const char* Codigo;
    } casos[] = {{"FS", "-11"}, {"IS", "-12"}, {"NS", "-13"}, {"F", "-2"}, {"I", "-3"}, {"N", "-4"}};
    for (const auto& k : casos) {
        std::string s = k.Texto;
        // Exempt, substituted and untaxed items have no entry in the table. The lookup returns
        // null and leaves a fixed negative code in the argument, so a null result is not an error
        // here.
        EXPECT_EQ(d.AchaICMSAliquota(s), nullptr) << k.Texto;
        EXPECT_EQ(s, k.Codigo) << k.Texto;
    }
}

TEST(FiscNETTabelas, ProgrammingAddsToTheLoadedTables) {
    Componente ecf;
    auto& d = ecf.Driver();
    // The table is loaded before programming, so that the new entry is added to a list that is
    // already there.
    d.CarregaAliquotas();
    d.ProgramaAliquota(12.5, 's', "");
    auto u = ecf.Ultimo();
    EXPECT_EQ(u.Param("AliquotaICMS"), "f");
    // With no position given, -1 leaves the choice to the printer, which stores the rate as 0, the
    // index checked below.
    EXPECT_EQ(u.Param("CodAliquotaProgramavel"), "-1");
    EXPECT_EQ(u.Param("PercentualAliquota"), "12,5");
    // The lowercase s is accepted as a service rate: the flag sent is f, the description starts
    // with ISS, and the stored type is a capital S.
    EXPECT_EQ(u.Param("DescricaoAliquota").rfind("ISS: 12", 0), 0u);
    ASSERT_EQ(d.Aliquotas().Count(), 1);
    EXPECT_EQ(d.Aliquotas()[0]->Indice, "0");
    EXPECT_EQ(d.Aliquotas()[0]->Tipo(), 'S');

    d.CarregaFormasPagamento();
    std::string desc = "CARTAO DE CREDITO PARCELADO";
    d.ProgramaFormaPagamento(desc, true, "");
    u = ecf.Ultimo();
    // An empty position leaves the code out here, where the rate command sent -1 instead.
    EXPECT_FALSE(u.Tem("CodMeioPagamentoProgram"));
    // The short name is cut to 16 characters, while the description keeps its full length.
    EXPECT_EQ(u.Param("NomeMeioPagamento"), "CARTAO DE CREDIT");
    EXPECT_EQ(u.Param("DescricaoMeioPagamento"), desc);
    EXPECT_EQ(u.Param("PermiteVinculado"), "t");
    ASSERT_EQ(d.FormasPagamento().Count(), 1);
    EXPECT_EQ(d.FormasPagamento()[0]->Descricao, desc);

    std::string cnf = "SANGRIA";
    d.ProgramaComprovanteNaoFiscal(cnf, "-", "3");
    u = ecf.Ultimo();
    EXPECT_EQ(u.Param("CodNaoFiscal"), "3");
    // A "-" as type sends f and an empty type sends t.
    EXPECT_EQ(u.Param("TipoNaoFiscal"), "f");
    EXPECT_EQ(u.Param("DescricaoNaoFiscal"), "SANGRIA");
    // A position that is not a number, such as x, is sent as -1.
    d.ProgramaComprovanteNaoFiscal(cnf, "", "x");
    EXPECT_EQ(ecf.Ultimo().Param("TipoNaoFiscal"), "t");
    EXPECT_EQ(ecf.Ultimo().Param("CodNaoFiscal"), "-1");

    std::string rg = "TEF";
    d.ProgramaRelatorioGerencial(rg, "4");
    EXPECT_EQ(ecf.Ultimo().Param("CodGerencial"), "4");
    EXPECT_EQ(ecf.Ultimo().Param("NomeGerencial"), "TEF");
}

TEST(FiscNETTabelas, NonFiscalTotalsFromTheProbedBase) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.NaoFiscais = {{0, "NomeNaoFiscal=\"SANGRIA\""}, {1, "NomeNaoFiscal=\"SUPRIMENTO\""}};
    // The registers are numbered from 00 with two digits, so [00] belongs to SANGRIA and [01] to
    // SUPRIMENTO. A base taken as 1 would shift the totals by one receipt.
    cfg.Moedas = {{"TotalDiaNaoFiscal[00]", "10,00"}, {"TotalDiaNaoFiscal[01]", "25,50"}};
    cfg.Inteiros = {{"CON[00]", 2}, {"CON[01]", 3}};
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    d.LerTotaisComprovanteNaoFiscal();
    auto& c = d.ComprovantesNaoFiscais();
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c[1]->Descricao, "SUPRIMENTO");
    EXPECT_DOUBLE_EQ(c[0]->Total, 10);
    EXPECT_DOUBLE_EQ(c[1]->Total, 25.5);
    EXPECT_EQ(c[0]->Contador, 2);
    EXPECT_EQ(c[1]->Contador, 3);
}

TEST(FiscNETTabelas, LastZDateWithoutItsTime) {
    sim::TFiscNETSim::TConfig cfg;
    // The reduction counter supplies the index: with CRZ at 12 the date is read from
    // DataReducao[12]. No time is configured, so it falls back to midnight.
    cfg.Inteiros = {{"CRZ", 12}};
    cfg.Datas = {{"DataReducao[12]", "30/12/2016"}};
    Componente ecf(cfg);
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", ecf.Driver().DataHoraUltimaReducaoZ()),
              "30/12/2016 00:00:00");
}

namespace {

// A Z record of n characters: zeros, with fields put at 1-based positions.
std::string Registro(size_t n, std::initializer_list<std::pair<size_t, std::string>> campos) {
    std::string r(n, '0');
    // Positions count from 1, so 0 is not valid. A field that runs past n lengthens the text: 14
    // digits placed at 589 in a record of 600 make it 602.
    for (const auto& [pos, v] : campos) r.replace(pos - 1, v.size(), v);
    return r;
}

}  // namespace

TEST(FiscNETTabelas, LastZRecordLayouts) {
    sim::TFiscNETSim::TConfig cfg;
    cfg.Inteiros = {{"CRZ", 12}, {"CRO", 2}};
    cfg.Aliquotas = {{0, "AliquotaICMS=Y PercentualAliquota=18,00"}};
    cfg.Moedas = {{"VendaBrutaReducao[12]", "500,00"}};
    // Amounts are digits in cents without a separator: 123456 at position 3 is 1234.56. The date
    // at 463 takes the last six characters of the 468, and 311216 reads as 31/12/2016.
    cfg.Textos["DadosUltimaReducaoZ"] = Registro(
        468, {{3, "000000000000123456"}, {77, "00000000050000"}, {155, "00000000010000"}, {451, "000321"},
              {463, "311216"}});
    Componente ecf(cfg);
    auto& d = ecf.Driver();
    // Reading the record also fills the object that DadosReducaoZClass returns, so this call has
    // to come first.
    EXPECT_FALSE(d.DadosUltimaReducaoZ().empty());
    TBrioECFDadosRZ& rz = d.DadosReducaoZClass();
    EXPECT_EQ(rz.CRZ, 12);
    EXPECT_EQ(rz.CRO, 2);
    EXPECT_EQ(rz.COO, 321);
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", rz.DataDoMovimento()), "31/12/2016");
    EXPECT_DOUBLE_EQ(rz.ValorGrandeTotal, 1234.56);
    EXPECT_DOUBLE_EQ(rz.ValorVendaBruta, 500);

    // The other layout: COO at 569 and surcharges at 589 only in a text long enough.
    ecf.Impressora.LimpaRegistro();
    Componente longo([] {
        sim::TFiscNETSim::TConfig c;
        c.Textos["DadosUltimaReducaoZ"] =
            Registro(600, {{3, "000000000000010000"}, {569, "000777"}, {583, "010217"}, {589, "00000000000250"}});
        return c;
    }());
    longo.Driver().DadosUltimaReducaoZ();
    EXPECT_EQ(longo.Driver().DadosReducaoZClass().COO, 777);
    // The 250 at position 589 is in cents, which gives 2.50.
    EXPECT_DOUBLE_EQ(longo.Driver().DadosReducaoZClass().AcrescimoICMS, 2.5);
    EXPECT_DOUBLE_EQ(longo.Driver().DadosReducaoZClass().ValorGrandeTotal, 100);

    // At 560 characters the text ends before position 569, so there is no document number to take
    // there, and a date of zeros gives the empty date 0.
    Componente curto([] {
        sim::TFiscNETSim::TConfig c;
        c.Textos["DadosUltimaReducaoZ"] = Registro(560, {{3, "000000000000010000"}});
        return c;
    }());
    curto.Driver().DadosUltimaReducaoZ();
    EXPECT_NE(curto.Driver().DadosReducaoZClass().COO, 777);
    EXPECT_EQ(curto.Driver().DadosReducaoZClass().DataDoMovimento(), 0);
}
