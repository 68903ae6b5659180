/*
 * Checks what the Sweda STX driver makes of the printer's tables and readings, and the text of the
 * commands it sends. For tables, registers are set first, then a load or totals call fills the
 * driver's lists, which are compared entry by entry. For commands, the record without the queries
 * is compared whole, so order and separators count. Amounts travel as digits in cents and come
 * back as numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/SwedaSTXTestSupport.h"

using swedastxtest::Componente;
using swedastxtest::Erro;
using Bloco = sim::TSwedaSTXSim::TBlocoExtra;
using Cmds = std::vector<std::string>;

namespace {

// Totals are 13 digits wide with two implied decimals: "1000" becomes 0000000001000, read as
// 10.00. The text must not exceed 13 characters, as the unsigned subtraction would wrap and the
// string constructor would throw.
std::string Z13(const std::string& v) { return std::string(13 - v.size(), '0') + v; }

}  // namespace

// D4 holds four digits per rate, so its 20 digits give 18, 12, 7, 4 and 5 percent as T01 to T05.
// E4 adds the service rate, numbered from 1 again as S01 although it is sixth in the list.
TEST(SwedaSTXTabelas, TaxRatesAndTheirTotals) {
    Componente c;
    c.Impressora.SetRegistro("D4", "18001200070004000500");
    c.Impressora.SetRegistro("E4", "0500");
    c.Impressora.SetRegistro("D2", Z13("1000") + Z13("250"));
    c.Impressora.SetRegistro("E2", "");
    auto& d = c.Driver();
    d.CarregaAliquotas();
    auto& lista = d.Aliquotas();
    ASSERT_EQ(lista.Count(), 6);
    EXPECT_EQ(lista[0]->Indice, "T01");
    EXPECT_DOUBLE_EQ(lista[2]->Aliquota, 7);
    EXPECT_EQ(lista[4]->Indice, "T05");
    EXPECT_EQ(lista[5]->Indice, "S01");
    EXPECT_EQ(lista[5]->Tipo(), 'S');
    EXPECT_EQ(lista[5]->Sequencia, 1);
    // Totals are matched by place: D2 carries only two, which go to T01 and T02, and S01 stays at
    // 0 because E2 is empty.
    d.LerTotaisAliquota();
    EXPECT_DOUBLE_EQ(lista[0]->Total, 10);
    EXPECT_DOUBLE_EQ(lista[1]->Total, 2.5);
    EXPECT_DOUBLE_EQ(lista[5]->Total, 0);

    // A one-digit index is completed to two digits and a small letter is accepted: T1 finds T01
    // and s1 finds S01.
    std::string t = "T1";
    const ecf::TBrioECFAliquota* a = d.AchaICMSAliquota(t);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Indice, "T01");
    std::string s = "s1";
    a = d.AchaICMSAliquota(s);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Indice, "S01");
}

TEST(SwedaSTXTabelas, NonTaxedTotalisersFromTheirCounts) {
    Componente c;
    c.Impressora.SetRegistro("H8", "322000");
    std::string d1 = Z13("1") + Z13("2") + Z13("3");
    // Three other totals come first in D1, then nine values from 1.00 to 9.00 in groups of three.
    // The groups run F, N, I, unlike the list of names, which runs F, I, N; a reader using the
    // list order would swap the last two sums.
    for (int i = 1; i <= 9; ++i) d1 += Z13(std::to_string(i * 100));
    c.Impressora.SetRegistro("D1", d1);
    c.Impressora.SetRegistro("E1", "");
    auto& d = c.Driver();
    d.CarregaTotalizadoresNaoTributados();
    std::vector<std::string> nomes;
    for (auto* t : d.TotalizadoresNaoTributados()) nomes.push_back(t->Indice);
    EXPECT_EQ(nomes, (Cmds{"F1", "F2", "F3", "I1", "I2", "N1", "N2"}));
    // F 1+2+3, N 4+5, I 7+8 (the third of each is at its place, even when not counted).
    EXPECT_DOUBLE_EQ(d.TotalSubstituicaoTributaria(), 6);
    EXPECT_DOUBLE_EQ(d.TotalNaoTributado(), 9);
    EXPECT_DOUBLE_EQ(d.TotalIsencao(), 15);
    EXPECT_DOUBLE_EQ(d.TotalAcrescimos(), 0.01);
    EXPECT_DOUBLE_EQ(d.TotalCancelamentos(), 0.03);
}

TEST(SwedaSTXTabelas, PaymentFormsReportsAndNonFiscalReceipts) {
    Componente c;
    const std::string din = "DINHEIRO             ", cartao = "CARTAO               ";
    c.Impressora.SetRegistro("B4", din + cartao);
    // B2 lists the forms that allow a linked receipt, here 02 alone, so CARTAO has the permission
    // and DINHEIRO does not.
    c.Impressora.SetRegistro("B2", "02");
    c.Impressora.SetRegistro("B8", Z13("5000") + Z13("125"));
    c.Impressora.SetRegistro("F1", "GERENCIAL                 TEF                       ");
    // Four digits per report: 0003 and 0012, so the second report has counter 12.
    c.Impressora.SetRegistro("F2", "00030012");
    // The sign heads each record and is not part of the description, which keeps its trailing
    // blanks.
    c.Impressora.SetRegistro("C4", "+SUPRIMENTO         -SANGRIA            ");
    c.Impressora.SetRegistro("C2", Z13("700") + Z13("0"));
    c.Impressora.SetRegistro("C8", "00040000");
    auto& d = c.Driver();

    d.LerTotaisFormaPagamento();
    auto& f = d.FormasPagamento();
    ASSERT_EQ(f.Count(), 2);
    EXPECT_EQ(f[1]->Indice, "02");
    EXPECT_EQ(f[1]->Descricao, cartao);
    EXPECT_FALSE(f[0]->PermiteVinculado);
    EXPECT_TRUE(f[1]->PermiteVinculado);
    EXPECT_DOUBLE_EQ(f[0]->Total, 50);

    d.CarregaRelatoriosGerenciais();
    auto& r = d.RelatoriosGerenciais();
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r[1]->Descricao, "TEF                      ");
    EXPECT_EQ(r[1]->Contador, 12);

    d.LerTotaisComprovanteNaoFiscal();
    auto& n = d.ComprovantesNaoFiscais();
    ASSERT_EQ(n.Count(), 2);
    EXPECT_EQ(n[0]->Descricao, "SUPRIMENTO         ");
    EXPECT_DOUBLE_EQ(n[0]->Total, 7);
    EXPECT_EQ(n[0]->Contador, 4);
}

// Rates go out with a decimal comma and two decimals, 18 as 18,00. The linked-receipt permission
// is sent as 2 when granted and 0 when not.
TEST(SwedaSTXTabelas, ProgrammingCommands) {
    Componente c;
    auto& d = c.Driver();
    d.ProgramaAliquota(18, 'T', "");
    d.ProgramaAliquota(5, 'S', "");
    std::string fpg = "PIX", rg = "SANGRIAS", cnf = "TROCO";
    d.ProgramaFormaPagamento(fpg, true, "");
    d.ProgramaFormaPagamento(fpg, false, "");
    d.ProgramaRelatorioGerencial(rg, "");
    d.ProgramaComprovanteNaoFiscal(cnf, "+", "");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"32|T18,00", "32|S05,00", "36|2|PIX", "36|0|PIX", "42|SANGRIAS", "37|+TROCO"}));
}

// The simulated clock stands at 01:15:30 and the request is ten minutes ahead of it, so the moment
// sent is pulled back to 01:20:30, five minutes ahead. A zero date leaves the moment out
// altogether.
TEST(SwedaSTXLeituras, ZReductionClampsTheMomentToThePrinterClock) {
    Componente c;
    auto& d = c.Driver();
    const rtl::TDateTime pedido = rtl::EncodeDate(2026, 12, 17) + rtl::EncodeTime(1, 25, 30, 0);
    d.ReducaoZ(pedido);
    d.ReducaoZ(0);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"16|17/12/2026|01:20:30", "16"}));
}

TEST(SwedaSTXLeituras, ZReductionRefusedForAnOpenDocumentCancelsItFirst) {
    Componente c;
    auto& d = c.Driver();
    c.Impressora.Recusa("16", 58);
    d.ReducaoZ(0);
    // Code 58 refuses the first 16; the driver sends 08 to cancel the open document and repeats
    // the 16, which now passes.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"16", "08", "16"}));
    // Other errors pass.
    c.Impressora.Recusa("16", 60);
    EXPECT_NE(Erro<ecf::EBrioECFSemResposta>([&] { d.ReducaoZ(0); }).find("Erro (0060)"), std::string::npos);
}

// The old line is gone after the reading, the status block between the data leaves no trace, and
// byte 0x97 becomes a hyphen.
TEST(SwedaSTXLeituras, SerialReadingsReturnTheDataBlocks) {
    Componente c;
    auto& d = c.Driver();
    rtl::TStringList linhas;
    linhas.Add("velha");
    c.Impressora.Antes({Bloco{'>', 0, "LEITURA X\r\n"}, Bloco{'!', 228, ""}, Bloco{'>', 0, "TOTAL \x97 1,00\r\n"}});
    d.LeituraXSerial(linhas);
    ASSERT_EQ(linhas.Count(), 2);
    EXPECT_EQ(linhas[0], "LEITURA X");
    EXPECT_EQ(linhas[1], "TOTAL - 1,00");

    const rtl::TDateTime d1 = rtl::EncodeDate(2026, 12, 1), d2 = rtl::EncodeDate(2026, 12, 11);
    // Intervals of numbers and of dates use different commands: 17 and 18 for the fiscal memory,
    // 44 and 45 for the MFD. The boolean selects S (true) or C (false). Serial readings add the
    // TXT and CPWIN fields, while the printed ones end at that letter.
    d.LeituraMemoriaFiscalSerial(10, 50, linhas, true);
    d.LeituraMemoriaFiscalSerial(d1, d2, linhas, false);
    d.LeituraMFDSerial(5, 9, linhas, {ecf::docTodos});
    d.LeituraMFDSerial(d1, d2, linhas, {ecf::docTodos});
    d.LeituraMemoriaFiscal(1, 2, false);
    d.LeituraMemoriaFiscal(d1, d2, true);
    d.MudaHorarioVerao(true);
    d.MudaHorarioVerao();
    d.LeituraX();
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"15|TXT|CPWIN", "17|10|50|S|TXT|CPWIN", "18|01/12/2026|11/12/2026|C|TXT||CPWIN",
                    "44|5|9||TXT|CPWIN", "45|01/12/2026|11/12/2026|TXT|CPWIN", "17|1|2|C",
                    "18|01/12/2026|11/12/2026|S", "35|S", "35|S", "15"}));
}

TEST(SwedaSTXLeituras, ChequeCommands) {
    Componente c;
    auto& d = c.Driver();
    EXPECT_TRUE(d.ChequePronto());
    // The payee and the place padded or cut to their widths in characters.
    d.ImprimeCheque("1", 12.5, "FULANO", "SÃO PAULO " + std::string(19, 'X') + "ÇÃO", rtl::EncodeDate(2026, 12, 17), "OBS");
    d.CancelaImpressaoCheque();
    const Cmds cmds = c.Impressora.ComandosSemConsulta();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0], "14|001|12,50|Real                |Reais               |FULANO" + std::string(74, ' ') +
                           "|SÃO PAULO " + std::string(19, 'X') + "Ç|17/12/2026|N|N|OBS");
    EXPECT_EQ(cmds[1], "47");
}

TEST(SwedaSTXLeituras, LastReductionData) {
    Componente c;
    c.Impressora.SetRegistro("D4", "18000700");
    c.Impressora.SetRegistro("E4", "");
    // Fields by their position after the 16 characters dropped (the reply's head counts in them).
    std::string z(520, ' ');
    // Turns a field position, counted from 1, into an index of the register data: 7 of the 16
    // dropped characters belong to the data, so position 51 is index 57.
    auto poe = [&z](size_t pos, const std::string& v) { z.replace(7 + pos - 1, v.size(), v); };
    poe(51, "SW031300000000001234");
    poe(73, "001");
    poe(168, "0013");
    poe(172, "16/12/2026");
    poe(183, "23:59:01");
    poe(193, "000130");
    poe(199, "16/12/2026");
    poe(210, "000124");
    poe(216, "0001");
    poe(272, "000000000000010050");
    poe(344, "000000000000000700");
    // From position 362 the record is a run of entries, each a five-character code and an 18-digit
    // total. A rate is named by its value, T1800 for 18 percent, not by its index, so the driver
    // needs the D4 table to place it.
    poe(362, std::string("T1800") + "000000000000002500" + "T0700" + "000000000000000300" + "GT   " +
                 "000000000001234567" + "F1   " + "000000000000000100" + "F3   " + "000000000000000020");
    c.Impressora.SetRegistro("65", z);
    auto& d = c.Driver();
    d.DadosUltimaReducaoZ();
    auto& rz = d.DadosReducaoZClass();
    // The field is 22 wide, from position 51 up to 73, and its two trailing blanks are kept.
    EXPECT_EQ(rz.NumeroDeSerie, "SW031300000000001234  ");
    EXPECT_EQ(rz.NumeroDoECF, "001");
    EXPECT_EQ(rz.CRZ, 13);
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", rz.DataHoraEmissao), "16/12/2026 23:59:01");
    EXPECT_EQ(rz.COO, 130);
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", rz.DataDoMovimento()), "16/12/2026");
    EXPECT_EQ(rz.NumeroCOOInicial, "000124");
    EXPECT_EQ(rz.CRO, 1);
    EXPECT_DOUBLE_EQ(rz.VendaLiquida, 100.5);
    EXPECT_DOUBLE_EQ(rz.TotalOperacaoNaoFiscal, 7);
    EXPECT_DOUBLE_EQ(rz.ValorGrandeTotal, 12345.67);
    // F1 and F3 are added up: 1.00 + 0.20.
    EXPECT_DOUBLE_EQ(rz.SubstituicaoTributariaICMS, 1.2);
    EXPECT_DOUBLE_EQ(rz.DescontoICMS, 0);
    ASSERT_EQ(rz.TodasAliquotas().Count(), 2);
    EXPECT_DOUBLE_EQ(rz.TodasAliquotas()[0]->Total, 25);
    EXPECT_DOUBLE_EQ(rz.TodasAliquotas()[1]->Total, 3);  // found as T0700
}

TEST(SwedaSTXLeituras, CMC7LineComesInItsOwnBlock) {
    Componente c;
    EXPECT_EQ(c.Driver().LeituraCMC7(), "<00100011<0000000123>000000000001:");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"24|1|0|1000"}));
    // The timeout that Componente set must be in force after the reading.
    EXPECT_EQ(c.Driver().TimeOut(), 1);
}

// Only the relative order matters here: an X reading must be attempted and a clock command must
// follow it, whatever else the driver sends.
TEST(SwedaSTXLeituras, StateCorrectionSetsTheClockWhenTheXReadingRefusesIt) {
    Componente c;
    // A coupon without the sale or payment flag: a state the driver cannot name.
    c.Impressora.SetEstado('A', 'C', true);
    c.Impressora.Recusa("15", 216);
    c.Driver().CorrigeEstadoErro(false);
    const Cmds cmds = c.Impressora.ComandosSemConsulta();
    ASSERT_GE(cmds.size(), 2u) << (cmds.empty() ? "" : cmds[0]);
    bool viuX = false, viuRelogio = false;
    for (const auto& k : cmds) {
        viuX = viuX || k == "15";
        // The clock command counts only once the 15 has been seen. Its length is 22: three
        // characters of "23|", ten of date, a separator and eight of time; the moment itself is
        // not compared.
        viuRelogio = viuRelogio || (viuX && k.rfind("23|", 0) == 0 && k.size() == 22);
    }
    EXPECT_TRUE(viuX);
    EXPECT_TRUE(viuRelogio);
}
