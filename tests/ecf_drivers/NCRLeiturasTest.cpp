// The NCR driver's readings, tables and fiscal-memory commands on the simulated printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/NCRTestSupport.h"

using namespace ecf;
using ncrteste::Componente;
using ncrteste::Erro;
using Textos = std::vector<std::string>;

// Checks the values the NCR driver decodes from the simulated printer and the exact commands it
// sends to get or change them. Commands appear as text, the number first and then its parameters
// separated by bars. Tables are loaded on first use and then kept, so tests clear the simulator's
// register after a load to leave just the commands under study. Failures are armed on the
// simulator, or produced by a configuration with odd field contents.
TEST(NCRLeituras, ContadoresETotais) {
    Componente c;
    TBrioECFNCR& d = c.Driver();
    EXPECT_EQ(d.NumCupom(), "000123");
    EXPECT_EQ(d.NumCRO(), "000003");
    EXPECT_EQ(d.NumCRZ(), "000007");
    EXPECT_EQ(d.NumCCF(), "000040");
    EXPECT_EQ(d.NumECF(), "001");
    EXPECT_EQ(rtl::Trim(d.NumSerie()), "NC0102030405060708");
    EXPECT_EQ(d.NumVersao(), "01.02.03");
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 1234.56);
    EXPECT_DOUBLE_EQ(d.TotalIsencao(), 1);
    EXPECT_DOUBLE_EQ(d.TotalSubstituicaoTributaria(), 2);
    EXPECT_DOUBLE_EQ(d.TotalNaoTributado(), 3);
    EXPECT_DOUBLE_EQ(d.TotalDescontos(), 7);
    EXPECT_DOUBLE_EQ(d.TotalAcrescimos(), 8);
    EXPECT_DOUBLE_EQ(d.TotalCancelamentos(), 9);
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 765.44);  // never negative
    EXPECT_FALSE(d.GavetaAberta());
    EXPECT_FALSE(d.PoucoPapel());
    c.Impressora.LimpaRegistro();
    EXPECT_EQ(d.NumCupom(), "000123");
    // A counter is not kept between calls: the second NumCupom goes to the printer again, and with
    // this single command.
    EXPECT_EQ(c.Impressora.Textos(), (Textos{"220|02"}));
}

TEST(NCRLeituras, SubtotalEmRepousoEZero) {
    Componente c;
    // With no coupon open both amounts are 0 and nothing is raised, so callers can ask at any
    // state; the refusal armed further down shows that other errors of the subtotal command still
    // get through.
    EXPECT_DOUBLE_EQ(c.Driver().Subtotal(), 0);
    EXPECT_DOUBLE_EQ(c.Driver().TotalPago(), 0);
    c.Driver().AbreCupom();
    c.Driver().VendeItem("1", "X", "01", 2, 5.25, 0, "UN", "%", "D", -1);
    EXPECT_DOUBLE_EQ(c.Driver().Subtotal(), 10.5);
    c.Impressora.Recusa(70, 12, 4);
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { c.Driver().Subtotal(); }).find("012/004"), std::string::npos);
}

TEST(NCRLeituras, IdentificacaoLidaUmaVezPorAtivacao) {
    Componente c;
    EXPECT_EQ(c.Driver().NumLoja(), "001");
    EXPECT_EQ(rtl::Trim(c.Driver().CNPJ()), "12345678000195");
    EXPECT_EQ(rtl::Trim(c.Driver().IE()), "111222333444");
    // Shop number, CNPJ and IE come out of one reading: three calls, a single command on the wire.
    EXPECT_EQ(c.Impressora.Textos(), (Textos{"3|0"}));
    c->Desativar();
    c->Ativar();
    // Activation sends commands of its own, so the register is emptied after it; what is left
    // shows that the kept identification was dropped and read again.
    c.Impressora.LimpaRegistro();
    c.Driver().CNPJ();
    EXPECT_EQ(c.Impressora.Textos(), (Textos{"3|0"}));
}

TEST(NCRLeituras, DataHoraEDataMovimento) {
    sim::TNCRSim::TConfig cfg;
    // The printer's date is day, month and two-digit year, and its time is hours, minutes and
    // seconds, without separators.
    cfg.Data = "281226";
    cfg.Hora = "235901";
    cfg.Verao = "1";
    Componente c(cfg);
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", c.Driver().DataHora()), "28/12/2026 23:59:01");
    EXPECT_TRUE(c.Driver().HorarioVerao());
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", c.Driver().DataMovimento()), "16/12/2026");
    // A movement date of zeros is a valid answer and gives date 0, while a clock date holding a
    // letter is a conversion error.
    cfg.DataMovimento = "000000";
    cfg.Data = "31x226";
    // The component took its own copy of the configuration when it was built, so changes to cfg
    // reach the printer just through this call.
    c.Impressora.SetConfig(cfg);
    EXPECT_EQ(c.Driver().DataMovimento(), 0);
    EXPECT_THROW(c.Driver().DataHora(), rtl::EConvertError);
    c.Impressora.LimpaRegistro();
    c.Driver().MudaHorarioVerao(false);
    c.Driver().MudaHorarioVerao(true);
    EXPECT_EQ(c.Impressora.Textos(), (Textos{"11|0", "11|1"}));
}

TEST(NCRLeituras, TabelaDeAliquotas) {
    sim::TNCRSim::TConfig cfg;
    // Rates are held in hundredths of a percent: 1250 is 12.5%.
    cfg.Aliquotas = {1800, 1250, 700};
    Componente c(cfg);
    c.Impressora.LimpaRegistro();
    c.Driver().CarregaAliquotas();
    // After the opening 160 each rate costs two commands: 161 with the two-digit index, then 72
    // with the percentage, written with a decimal comma and no trailing zeros. Three rates
    // therefore make 1 + 3 x 2 = 7 commands.
    EXPECT_EQ(c.Impressora.Textos(),
              (Textos{"160|1", "161|1|01", "72|1|18", "161|1|02", "72|1|12,5", "161|1|03", "72|1|7"}));
    TBrioECFAliquotas& a = c.Driver().Aliquotas();
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0]->Indice, "01");
    EXPECT_EQ(a[0]->Tipo(), 'T');
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 18);
    EXPECT_DOUBLE_EQ(a[0]->Total, 150.75);
    EXPECT_DOUBLE_EQ(a[1]->Aliquota, 12.5);
    EXPECT_DOUBLE_EQ(a[2]->Aliquota, 7);
    c.Impressora.LimpaRegistro();
    c.Driver().ProgramaAliquota(5, 'S', "09");
    // 'S' is sent as 0 and 'T', in either case, as 1. The position "09" asked for does not appear
    // in the command.
    EXPECT_EQ(c.Impressora.Textos().front(), "100|0|5");
    c.Driver().ProgramaAliquota(4.5, 't', "");
    // Seven commands, as many as the table load listed above takes, lie between the two
    // programming commands, which puts the second one at index 8.
    EXPECT_EQ(c.Impressora.Textos()[1 + 7], "100|1|4,5");
}

TEST(NCRLeituras, FormasDePagamentoEComprovantes) {
    Componente c;
    // The first use loads the table. The reference stays good for the rest of the test and later
    // shows the entries added by programming.
    TBrioECFFormasPagamento& f = c.Driver().FormasPagamento();
    ASSERT_EQ(f.Count(), 2);
    EXPECT_EQ(f[0]->Indice, "01");
    EXPECT_EQ(f[0]->Descricao, "Dinheiro");
    EXPECT_FALSE(f[0]->PermiteVinculado);
    EXPECT_TRUE(f[1]->PermiteVinculado);
    c.Driver().LerTotaisFormaPagamento();
    EXPECT_DOUBLE_EQ(f[1]->Total, 21);
    TBrioECFComprovantesNaoFiscais& n = c.Driver().ComprovantesNaoFiscais();
    ASSERT_EQ(n.Count(), 2);
    EXPECT_EQ(n[1]->Descricao, "SUPRIMENTO");
    c.Driver().LerTotaisComprovanteNaoFiscal();
    EXPECT_EQ(n[1]->Contador, 3);
    EXPECT_DOUBLE_EQ(n[1]->Total, 4);

    c.Impressora.LimpaRegistro();
    std::string d = "CARTAO DE CREDITO LONGO";
    c.Driver().ProgramaFormaPagamento(d, true, "5");
    c.Driver().ProgramaFormaPagamento(d, false, "25");
    // The description is cut to 15 characters. The position 5 is used as asked, but 25 is not: the
    // command and the new table entry both carry 2. No reload follows, so the entries are added in
    // memory.
    EXPECT_EQ(c.Impressora.Textos(), (Textos{"109|5|1|CARTAO DE CREDI", "109|2|0|CARTAO DE CREDI"}));
    EXPECT_EQ(f.Count(), 4);
    EXPECT_EQ(f[3]->Indice, "2");

    c.Impressora.LimpaRegistro();
    std::string cnf = "RECEBIMENTO";
    c.Driver().ProgramaComprovanteNaoFiscal(cnf, "", "");
    // With no position given, the command goes out with 1.
    EXPECT_EQ(c.Impressora.Textos().front(), "104|1|RECEBIMENTO");
}

TEST(NCRLeituras, FalhaAoCarregarDeixaATabelaPorCarregar) {
    Componente c;
    // Command 166 is part of the load, so refusing it stops the load halfway; a table left half
    // filled must not pass for a loaded one.
    c.Impressora.Recusa(166, 17, 3);
    EXPECT_THROW(c.Driver().CarregaFormasPagamento(), EBrioECFSemResposta);
    c.Impressora.LimpaRegistro();
    EXPECT_EQ(c.Driver().FormasPagamento().Count(), 2);  // loaded again on the next use
    EXPECT_EQ(c.Impressora.Textos().front(), "167");
}

TEST(NCRLeituras, LeiturasEMemoriaFiscal) {
    Componente c;
    c.Impressora.LimpaRegistro();
    c.Driver().LeituraX();
    c.Driver().ReducaoZ(0);
    c.Driver().LeituraMemoriaFiscal(1, 12, true);
    c.Driver().LeituraMemoriaFiscal(3, 4, false);
    c.Driver().LeituraMemoriaFiscal(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 16), true);
    c.Driver().LeituraMemoriaFiscal(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 16), false);
    // The last argument picks the command: true gives 24 for a range of reductions and 23 for
    // dates, false gives 26 and 25. Dates travel as ddmmyy, and a Z reduction with date 0 sends
    // two zeros in place of date and time.
    EXPECT_EQ(c.Impressora.Textos(), (Textos{"19", "17|0|0", "24|1|12", "26|3|4", "23|011226|161226",
                                              "25|011226|161226"}));
}

TEST(NCRLeituras, LeituraXPeloEstadoEComTempoMaior) {
    sim::TNCRSim::TConfig cfg;
    // This day flag with both dates at zero makes the driver report that an X reading is required,
    // and the reading then goes out as 18 instead of 19.
    cfg.Dia = "1";
    cfg.DataMovimento = "000000";
    cfg.UltimaZ = "000000";
    Componente c(cfg);
    EXPECT_EQ(c.Driver().Estado(), estRequerX);
    c.Impressora.LimpaRegistro();
    c.Driver().LeituraX();
    // A single command: LeituraX does not query the state again before choosing.
    EXPECT_EQ(c.Impressora.Textos(), (Textos{"18"}));
    // The longer wait belongs to the command alone; the driver's own time-out must return to the 1
    // second set by the component, or later commands would wait too long on a silent printer.
    EXPECT_EQ(c.Driver().NCRComando().TimeOut(), c.Driver().TempoInicioMsg() + 2);
    EXPECT_EQ(c.Driver().TimeOut(), 1);  // put back after the command
}
