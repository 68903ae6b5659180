// Readings and tables of the Bematech driver, against the simulated printer.
#include <gtest/gtest.h>

#include <cmath>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/BematechTestSupport.h"

using bematechtest::Componente;
using bematechtest::ESC;
using bematechtest::Erro;

TEST(BematechLeituras, RateTableAndLookups) {
    sim::TBematechSim::TConfig cfg;
    cfg.Aliquotas = {1800, 1200, 0, 0, 500};  // the last one is ISS
    Componente c(cfg);
    auto& d = c.Driver();
    auto& a = d.Aliquotas();
    ASSERT_EQ(a.Count(), 5);
    EXPECT_EQ(a[3]->Indice, "04");
    EXPECT_DOUBLE_EQ(a[2]->Aliquota, 0);
    EXPECT_DOUBLE_EQ(a[4]->Aliquota, 5);
    EXPECT_EQ(a[4]->Tipo(), 'S');
    EXPECT_EQ(a[1]->Tipo(), 'T');

    struct Caso {
        std::string entrada, saida;
        bool achada;
    };
    const Caso casos[] = {{"t1", "01", true}, {"18", "01", true}, {"5S", "05", true},
                          {"F", "FF", false}, {"NS", "SN", false}, {"I", "II", false}};
    for (const Caso& k : casos) {
        std::string s = k.entrada;
        const ecf::TBrioECFAliquota* r = d.AchaICMSAliquota(s);
        EXPECT_EQ(r != nullptr, k.achada) << k.entrada;
        EXPECT_EQ(s, k.saida) << k.entrada;
    }

    // Through the component the printer gets the code: "F" goes out as "FF".
    c->AbreCupom();
    c.Impressora.LimpaRegistro();
    c->VendeItem("1", "AGUA", "F", 1, 2);
    c->VendeItem("2", "PAO", "18", 2, 1.25);
    const auto cmds = c.Impressora.Comandos();
    ASSERT_GE(cmds.size(), 2u);
    EXPECT_EQ(cmds[cmds.size() - 2].substr(0, 3), "?FF");
    EXPECT_EQ(cmds.back().substr(0, 3), "?01");
    d.LerTotaisAliquota();
    EXPECT_DOUBLE_EQ(d.Aliquotas()[0]->Total, 2.5);
    EXPECT_DOUBLE_EQ(d.Aliquotas()[1]->Total, 0);
    EXPECT_DOUBLE_EQ(d.Subtotal(), 4.5);
}

TEST(BematechLeituras, CountersDatesAndTotals) {
    Componente c;
    auto& d = c.Driver();
    EXPECT_EQ(d.NumCRO(), "0001");
    EXPECT_EQ(d.NumECF(), "0007");
    EXPECT_EQ(d.NumLoja(), "0003");
    EXPECT_EQ(d.NumCRZ(), "0000");
    EXPECT_EQ(d.NumCCDC(), "0000");
    EXPECT_DOUBLE_EQ(d.DataMovimento(), 0);  // no movement yet
    EXPECT_DOUBLE_EQ(d.DataHoraUltimaReducaoZ(), 0);
    EXPECT_LT(std::abs(d.DataHora() - rtl::Now()), 5.0 / 86400);
    EXPECT_FALSE(d.GavetaAberta());
    EXPECT_FALSE(d.PoucoPapel());

    d.AbreCupom();
    EXPECT_DOUBLE_EQ(d.DataMovimento(), rtl::Date());
    d.VendeItem("1", "CAFE", "01", 1, 10, 0, "UN", "%", "D", -1);
    d.SubtotalizaCupom(0, "");
    d.EfetuaPagamento("01", 4, "", false, 0);
    EXPECT_DOUBLE_EQ(d.TotalPago(), 4);
    d.EfetuaPagamento("01", 6, "", false, 0);
    d.FechaCupom("", 0);
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 10);
    EXPECT_DOUBLE_EQ(d.TotalIsencao(), 0);

    c.Driver().ReducaoZ(0);
    EXPECT_EQ(d.NumCRZ(), "0001");
    EXPECT_DOUBLE_EQ(rtl::DateOf(d.DataHoraUltimaReducaoZ()), rtl::Date());
}

TEST(BematechLeituras, ReceiptAndReportTables) {
    Componente c;
    auto& d = c.Driver();
    auto& cnf = d.ComprovantesNaoFiscais();
    ASSERT_EQ(cnf.Count(), 3);
    EXPECT_EQ(cnf[0]->Indice, "SA");
    EXPECT_EQ(cnf[1]->Descricao, "Suprimento");
    EXPECT_EQ(cnf[2]->Indice, "01");
    EXPECT_EQ(cnf[2]->Descricao, "RECEBIMENTO");
    // A fresh printer's day has received nothing yet.
    EXPECT_DOUBLE_EQ(cnf[2]->Total, 0);
    EXPECT_EQ(cnf[2]->Contador, 0);

    // A withdrawal through the component reaches the printer's totalizer 29, a supply its 30,
    // a receipt its own; each total is the day's.
    c.Impressora.LimpaRegistro();
    c->Sangria(50, "", "Sangria", "Dinheiro");
    bool achou = false;
    for (const auto& cmd : c.Impressora.Comandos()) achou = achou || cmd == "N29" "00000000005000";
    EXPECT_TRUE(achou);
    c->Suprimento(0.01, "", "Suprimento", "Dinheiro");
    c->NaoFiscalCompleto("01", 12.34, "01", "");
    d.LerTotaisComprovanteNaoFiscal();
    EXPECT_DOUBLE_EQ(d.ComprovantesNaoFiscais()[0]->Total, 50);
    EXPECT_DOUBLE_EQ(d.ComprovantesNaoFiscais()[1]->Total, 0.01);
    EXPECT_DOUBLE_EQ(d.ComprovantesNaoFiscais()[2]->Total, 12.34);
    EXPECT_EQ(d.ComprovantesNaoFiscais()[2]->Contador, 1);

    auto& rg = d.RelatoriosGerenciais();
    ASSERT_EQ(rg.Count(), 1);
    EXPECT_EQ(rg[0]->Indice, "01");
    EXPECT_EQ(rg[0]->Descricao, "GERAL");
    EXPECT_EQ(rg[0]->Contador, 5);
    d.AbreRelatorioGerencial(1);
    EXPECT_EQ(c.Impressora.Comandos().back(), "S01");

    Componente esc(ESC());
    EXPECT_EQ(esc.Driver().RelatoriosGerenciais().Count(), 0);  // no report table without MFD
}

TEST(BematechLeituras, SerialXReadingIsAVariableReply) {
    Componente c;
    rtl::TStringList linhas;
    c.Driver().LeituraXSerial(linhas);
    ASSERT_EQ(linhas.Count(), 3);
    EXPECT_EQ(linhas[0], "");
    EXPECT_EQ(linhas[1], "LEITURA X");
    EXPECT_EQ(linhas[2].substr(0, 5), "COO: ");
}

TEST(BematechLeituras, ProgrammingTheTables) {
    Componente c;
    auto& d = c.Driver();
    std::string rg = "  VENDAS  ";
    d.ProgramaRelatorioGerencial(rg, "");
    EXPECT_EQ(c.Impressora.Comandos().back().substr(0, 1), "#");  // the table read again
    EXPECT_EQ(rg, "VENDAS");
    ASSERT_EQ(d.RelatoriosGerenciais().Count(), 2);
    EXPECT_EQ(d.RelatoriosGerenciais()[1]->Indice, "02");
    std::string repetido = "vendas";
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { d.ProgramaRelatorioGerencial(repetido, ""); }),
              "Relatório Gerencial (vendas) já existe.");

    std::string forma = "PIX";
    d.FormasPagamento();
    c.Impressora.LimpaRegistro();
    d.ProgramaFormaPagamento(forma, false, "");
    EXPECT_EQ(c.Impressora.Comandos().back(), "GPIX             2");
    ASSERT_NE(d.AchaFPGIndice("04"), nullptr);
    EXPECT_EQ(d.AchaFPGIndice("04")->Descricao, "PIX");
    EXPECT_FALSE(d.AchaFPGIndice("04")->PermiteVinculado);

    std::string cnf = "TAXA";
    d.ProgramaComprovanteNaoFiscal(cnf, "", "");
    EXPECT_EQ(c.Impressora.Comandos().back(), "(04TAXA" + std::string(15, ' '));  // SA, SU, 01, then 04

    Componente esc(ESC());
    std::string semMFD = "X";
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { esc.Driver().ProgramaRelatorioGerencial(semMFD, ""); }),
              "Impressoras sem MFD não suportam Programação de Relatórios Gerenciais");
    // On the ESC protocol a lookup by description programs the form first.
    esc.Impressora.LimpaRegistro();
    EXPECT_NE(esc.Driver().AchaFPGDescricao("Cheque", true, true, false), nullptr);
    EXPECT_EQ(esc.Impressora.Comandos().front(), "GCheque          ");
}

TEST(BematechLeituras, GrossSaleAndFirstCOOOfTheDay) {
    Componente c;
    auto& d = c.Driver();
    bematechtest::CupomCompleto(d, 10, 10);
    // The day's first document is the coupon (the printer was at COO 100).
    EXPECT_EQ(d.NumCOOInicial(), "000101");
    d.ReducaoZ(0);  // the Z keeps GT 10.00 and its COO
    const int cooZ = c.Impressora.CupomCOO();
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 0);
    // No document since: the next day begins with the one after the Z (from the last Z's data,
    // in plain digits).
    EXPECT_EQ(d.NumCOOInicial(), std::to_string(cooZ + 1));
}

// A printer switched off and on keeps its memory: the counters, the day's totals by rate and of
// the non-fiscal receipts, and the last Z's data (its real time, its day's totals) stay as they were.
TEST(BematechLeituras, CountersAndDayTotalsSurviveARestart) {
    std::string memoria;
    {
        Componente c;
        auto& d = c.Driver();
        c->Suprimento(0.01, "", "Suprimento", "Dinheiro");
        bematechtest::CupomCompleto(d, 34.90, 50);
        memoria = c.Impressora.Contadores();
    }
    Componente c;
    c.Impressora.RestauraContadores(memoria);
    auto& d = c.Driver();
    EXPECT_EQ(d.NumGNF(), "000001");
    EXPECT_EQ(d.NumCCF(), "000001");
    EXPECT_EQ(d.NumCOOInicial(), "000101");
    c->Sangria(34.91, "", "Sangria", "Dinheiro");
    bematechtest::CupomCompleto(d, 5, 5);
    EXPECT_EQ(d.NumCCF(), "000002");
    d.LerTotaisAliquota();
    EXPECT_DOUBLE_EQ(d.Aliquotas()[0]->Total, 39.90);
    // The cash the printer holds: the supply and the coupons' cash less the change, less the
    // withdrawal.
    d.LerTotaisFormaPagamento();
    EXPECT_DOUBLE_EQ(d.AchaFPGIndice("01")->Total, 5);
    const rtl::TDateTime antes = rtl::Now();
    d.ReducaoZ(0);
    const std::string z = d.DadosUltimaReducaoZ();
    // Restarted once more after its Z: the Z's data are the day's.
    Componente depois;
    depois.Impressora.RestauraContadores(c.Impressora.Contadores());
    auto& rz = depois.Driver();
    EXPECT_EQ(rz.DadosUltimaReducaoZ(), z);
    auto& dados = rz.DadosReducaoZClass();
    EXPECT_EQ(dados.CRZ, 1);
    EXPECT_EQ(dados.GNF, 2);
    EXPECT_EQ(dados.CCF, 2);
    EXPECT_DOUBLE_EQ(dados.TodasAliquotas()[0]->Total, 39.90);
    EXPECT_NEAR(dados.DataHoraEmissao, antes, 5.0 / 86400);
    double sangria = 0, suprimento = 0, recebimentos = 0;
    for (const auto* cnf : dados.TotalizadoresNaoFiscais()) {
        if (cnf->Indice == "SA") sangria = cnf->Total;
        else if (cnf->Indice == "SU") suprimento = cnf->Total;
        else recebimentos += cnf->Total;
    }
    EXPECT_DOUBLE_EQ(sangria, 34.91);
    EXPECT_DOUBLE_EQ(suprimento, 0.01);
    EXPECT_DOUBLE_EQ(recebimentos, 0);
}

// The Z of a day left open, made on the next calendar day, closes that day only: the printer
// is not blocked for today, and today's totals start at zero.
TEST(BematechLeituras, ALateZLeavesTodayFree) {
    std::string memoria;
    {
        Componente c;
        bematechtest::CupomCompleto(c.Driver(), 10, 10);
        memoria = c.Impressora.Contadores();
    }
    // The same memory as if that coupon had been sold yesterday.
    const std::string hoje = rtl::FormatDateTime("ddmmyy", rtl::Now());
    const std::string ontem = rtl::FormatDateTime("ddmmyy", rtl::Now() - 1);
    ASSERT_NE(memoria.find(" " + hoje), std::string::npos) << memoria;
    memoria = rtl::StringReplace(memoria, " " + hoje, " " + ontem, rtl::rfReplaceAll);
    Componente c;
    c.Impressora.RestauraContadores(memoria);
    auto& d = c.Driver();
    EXPECT_EQ(c->Estado(), ecf::estRequerZ);
    d.ReducaoZ(0);
    EXPECT_EQ(c->Estado(), ecf::estLivre);
    bematechtest::CupomCompleto(d, 5, 5);
    d.LerTotaisAliquota();
    EXPECT_DOUBLE_EQ(d.Aliquotas()[0]->Total, 5);
}

TEST(BematechLeituras, MemoryReadingsAndLastZData) {
    Componente c;
    auto& d = c.Driver();
    rtl::TStringList linhas;
    d.LeituraMemoriaFiscalSerial(1, 5, linhas, true);
    EXPECT_EQ(c.Impressora.Comandos().back(), "\x08" "000001000005r");
    ASSERT_EQ(linhas.Count(), 2);
    EXPECT_EQ(linhas[0], "MEMORIA FISCAL");
    d.LeituraMFDSerial(10, 20, linhas, {ecf::docTodos});
    EXPECT_EQ(c.Impressora.Comandos().back(), ">EC000010000020" "1");
    EXPECT_EQ(linhas[0], "MFD C0000100000201");
    const rtl::TDateTime ini = rtl::EncodeDate(2026, 12, 1), fim = rtl::EncodeDate(2026, 12, 16);
    d.LeituraMemoriaFiscal(ini, fim, false);
    EXPECT_EQ(c.Impressora.Comandos().back(), "\x08" "011226161226I");

    bematechtest::CupomCompleto(d, 10, 10);
    d.ReducaoZ(0);
    EXPECT_FALSE(d.DadosUltimaReducaoZ().empty());
    auto& rz = d.DadosReducaoZClass();
    EXPECT_EQ(rz.CRZ, 1);
    EXPECT_EQ(rz.CRO, 1);
    EXPECT_EQ(rz.COO, c.Impressora.CupomCOO());
    EXPECT_DOUBLE_EQ(rz.ValorGrandeTotal, 10);
    ASSERT_GE(rz.TodasAliquotas().Count(), 1);
    EXPECT_DOUBLE_EQ(rz.TodasAliquotas()[0]->Total, 10);
    EXPECT_DOUBLE_EQ(rz.DataDoMovimento(), rtl::Date());
    EXPECT_EQ(rz.NumeroDeSerie, "BE091010100011200042");
}

TEST(BematechLeituras, ChangeAndMFDCounters) {
    Componente c;
    auto& d = c.Driver();
    bematechtest::CupomCompleto(d, 10, 12);
    EXPECT_EQ(c.Impressora.Comandos().back(), "\"\n");
    c.Impressora.LimpaRegistro();
    EXPECT_DOUBLE_EQ(d.TotalTroco(), 2);
    EXPECT_EQ(c.Impressora.Comandos().back(), "# ");
    EXPECT_EQ(d.NumGRG(), "000000");
    EXPECT_FALSE(d.ParamDescontoISSQN());
    EXPECT_TRUE(d.ChequePronto());

    Componente esc(ESC());
    EXPECT_EQ(esc.Driver().NumGRG(), "");  // no MFD: nothing asked
    EXPECT_EQ(esc.Driver().NumCCF(), "");
}
