// The NCR driver's fiscal coupon, non-fiscal receipt, reports and state on the simulated printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/NCRTestSupport.h"

using namespace ecf;
using ncrteste::Componente;
using ncrteste::Erro;
using Textos = std::vector<std::string>;

namespace {

// The commands sent, without the state reads and the table loads made on first need.
Textos SemConsulta(const sim::TNCRSim& s) {
    // A command number in this set disappears from the expected lists. 68 is not here, so it shows
    // up in the cancellation tests. A new state read in the driver has to be added, or those lists
    // stop matching.
    static const std::set<int> consultas = {64, 65, 60, 12, 160, 161, 72, 163, 164, 165, 162, 167, 168, 169, 166};
    Textos r;
    for (const auto& c : s.Comandos())
        if (!consultas.count(c.Cmd)) r.push_back(c.Texto());
    return r;
}

}  // namespace

TEST(NCRDocumentos, CupomCompleto) {
    Componente c;
    c.Driver().AbreCupom();
    // The code is cut to 14 characters, and the line carries its own total (2 x 10.50 = 21) next
    // to the rate number and percentage.
    c.Driver().VendeItem("7891234567890123", "ARROZ TIPO 1", "01", 2, 10.5, 0, "UN", "%", "D", -1);
    // 3 x 0.333 = 0.999 is cut to 0,99, not rounded to 1,00. The discount is worked out on that
    // cut value and follows as a separate command.
    c.Driver().VendeItem("2", "FEIJAO", "F1", 3, 0.333, 50, "KG", "%", "D", -1);
    c.Driver().VendeItem("3", "OLEO", "I1", 1, 1, 0.1, "UN", "$", "A", -1);
    c.Driver().VendeItem("4", "SAL", "N1", 1, 1, 0, "UN", "%", "D", -1);
    // The unit is cut to three characters, so UNIDADE arrives as UNI.
    c.Driver().VendeItem("5", "CAFE", "02", 1, 4, 0, "UNIDADE", "%", "D", -1);
    // With no adjustment only the subtotal command 36 goes out, and the message given here is not
    // sent.
    c.Driver().SubtotalizaCupom(0, "ignorada");
    c.Driver().EfetuaPagamento("01", 40, "obs", false, 0);
    // The closing message has room for two lines, so the third is dropped.
    c.Driver().FechaCupom("linha um\nlinha dois\nlinha tres", 0);
    EXPECT_EQ(SemConsulta(c.Impressora),
              (Textos{"21|4",
                      "30|78912345678901|ARROZ TIPO 1|2|UN|10,5|21|1|18,00",
                      "30|2|FEIJAO|3|KG|0,333|0,99|3|0,00",
                      "31|0|0,5",  // 50 % of 0,99 = 0,495 -> 0,50
                      "30|3|OLEO|1|UN|1|1|2|0,00",
                      "33|0|0,1",
                      "30|4|SAL|1|UN|1|1|4|0,00",
                      "30|5|CAFE|1|UNI|4|4|1|7,50",
                      "36",
                      "42|01|1|40|obs",
                      "233|linha um|linha dois",
                      "22"}));
    EXPECT_EQ(c.Impressora.Cupons(), 1);
    EXPECT_EQ(c.Impressora.Documento(), "15");
}

TEST(NCRDocumentos, DescontoPercentualArredondaParaOPar) {
    Componente c;
    c.Driver().AbreCupom();
    c.Impressora.LimpaRegistro();
    // 50 % of 0.25 is 0.125, which goes to 0,12. Together with 0.495 going to 0,50 in the test
    // above, this pins rounding of halves to the even cent.
    c.Driver().VendeItem("1", "BALA", "01", 1, 0.25, 50, "UN", "%", "D", -1);
    EXPECT_EQ(SemConsulta(c.Impressora), (Textos{"30|1|BALA|1|UN|0,25|0,25|1|18,00", "31|0|0,12"}));
}

TEST(NCRDocumentos, AliquotaForaDaTabelaNaoChegaAImpressora) {
    Componente c;
    c.Driver().AbreCupom();
    c.Impressora.LimpaRegistro();
    // An unknown rate is refused by the driver. Table reads may still go out, so the check below
    // looks only for the item command.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c.Driver().VendeItem("1", "X", "09", 1, 1, 0, "UN", "%", "D", -1); }),
              "Alíquota 09 inválida");
    for (const auto& t : SemConsulta(c.Impressora)) EXPECT_NE(t.substr(0, 3), "30|");
}

TEST(NCRDocumentos, SubtotalComDescontoOuAcrescimo) {
    Componente c;
    c.Driver().AbreCupom();
    c.Driver().VendeItem("1", "X", "01", 1, 10, 0, "UN", "%", "D", -1);
    c.Impressora.LimpaRegistro();
    // The sign chooses the command, 38 for a discount and 40 for a surcharge, and the value is
    // sent without it. Each is followed by 36.
    c.Driver().SubtotalizaCupom(-1.5, "");
    c.Driver().SubtotalizaCupom(2, "");
    EXPECT_EQ(SemConsulta(c.Impressora), (Textos{"38|1,5", "36", "40|2", "36"}));
}

TEST(NCRDocumentos, ConsumidorEObservacaoNoFechamento) {
    Componente c;
    c.Driver().AbreCupom();
    c.Driver().VendeItem("1", "X", "01", 1, 10, 0, "UN", "%", "D", -1);
    c.Driver().SubtotalizaCupom(0, "");
    c.Driver().EfetuaPagamento("01", 10, "", false, 0);
    // The address is 85 characters long. It is sent in two parts of 40 and 39, so the last six
    // letters are lost.
    const std::string end = std::string(40, 'A') + std::string(45, 'B');
    c.Driver().Consumidor().AtribuiConsumidor("12345678909", "FULANO DE TAL", end);
    c.Impressora.LimpaRegistro();
    // A message of blanks counts as empty and produces no 233, while the consumer data still goes
    // out before the coupon closes.
    c.Driver().FechaCupom("   ", 0);
    EXPECT_EQ(SemConsulta(c.Impressora),
              (Textos{"207|12345678909|FULANO DE TAL|" + std::string(40, 'A') + "|" + std::string(39, 'B'), "22"}));
    EXPECT_TRUE(c.Driver().Consumidor().Enviado());
}

TEST(NCRDocumentos, CancelaCupom) {
    Componente c;
    // nothing to cancel: nothing else is sent
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c.Driver().CancelaCupom(0); }), "Não existe documento para ser cancelado.");
    // The driver asks with 68 whether there is anything to cancel and stops there, so no
    // cancellation reaches the printer.
    EXPECT_EQ(SemConsulta(c.Impressora), (Textos{"68"}));
    // a paid coupon with a linked receipt issued: reversal of that payment first
    c.Driver().AbreCupom();
    c.Driver().VendeItem("1", "X", "01", 1, 10, 0, "UN", "%", "D", -1);
    c.Driver().SubtotalizaCupom(0, "");
    c.Driver().EfetuaPagamento("01", 4, "", false, 0);
    c.Driver().EfetuaPagamento("02", 6, "", false, 0);
    c.Driver().FechaCupom("", 0);
    // The receipt is tied to the second payment, so the later cancellation has to look past the
    // first one to find it.
    c.Driver().AbreCupomVinculado("", "02", "", 6);
    c.Driver().FechaRelatorio();
    c.Impressora.LimpaRegistro();
    c.Driver().CancelaCupom(0);
    // 224 and 225 go through the payments, 211 reverses the second, 22 closes that reversal and
    // only then does 37 cancel the coupon.
    EXPECT_EQ(SemConsulta(c.Impressora), (Textos{"68", "224", "225|1", "225|2", "211|02|1|0", "22", "37"}));
    EXPECT_EQ(c.Impressora.Cancelamentos(), 1);
}

TEST(NCRDocumentos, VinculadoProcuraOPagamento) {
    Componente c;
    c.Driver().AbreCupom();
    c.Driver().VendeItem("1", "X", "01", 1, 10, 0, "UN", "%", "D", -1);
    c.Driver().SubtotalizaCupom(0, "");
    c.Driver().EfetuaPagamento("01", 10, "", false, 0);
    c.Driver().FechaCupom("", 0);
    c.Impressora.LimpaRegistro();
    // Payment 05 was not used in the coupon. The driver reads the registered payments and raises
    // before sending the opening command 210.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { c.Driver().AbreCupomVinculado("", "05", "", 10); }),
              "Não registrado nenhum pagamento para comprovante vinculado.");
    c.Driver().AbreCupomVinculado("", "01", "", 10);
    // Receipt lines hold 48 characters, so a text of 50 is sent as two lines, the second with the
    // remaining two.
    c.Driver().LinhaCupomVinculado(std::string(50, 'x'));
    c.Driver().FechaRelatorio();
    EXPECT_EQ(SemConsulta(c.Impressora),
              (Textos{"224", "225|1", "224", "225|1", "210|01|1|0", "204|" + std::string(48, 'x'), "204|xx", "22"}));
}

TEST(NCRDocumentos, FechaRelatorioSemNadaAbertoNaoFalha) {
    Componente c;
    EXPECT_NO_THROW(c.Driver().FechaRelatorio());
    // Closing with nothing open is tolerated, but another refusal of the same command, such as the
    // end of the paper roll, must still reach the caller.
    c.Impressora.Recusa(22, 21, 64);
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { c.Driver().FechaRelatorio(); }).find("021/064 - Fim de bobina."),
              std::string::npos);
}

TEST(NCRDocumentos, NaoFiscalERelatorioGerencial) {
    Componente c;
    // One call runs the whole receipt: open, item, subtotal, payment, message and close. The note
    // goes into the closing message and the payment's own note stays empty.
    c->NaoFiscalCompleto("01", 12.5, "01", "obs");
    Textos t = SemConsulta(c.Impressora);
    EXPECT_EQ(t, (Textos{"21|07", "201|01||12,5", "36", "42|01|1|12,5|", "233|obs", "22"}));
    c.Impressora.LimpaRegistro();
    // The report number passed here does not appear in the command, which is 28|1.
    c.Driver().AbreRelatorioGerencial(3);
    c.Driver().LinhaRelatorioGerencial("a\nb", 0);
    c.Driver().FechaRelatorio();
    // Zero lines stands for the default feed of 7, not for no feed.
    c.Driver().PulaLinhas(0);
    c.Driver().PulaLinhas(2);
    EXPECT_EQ(SemConsulta(c.Impressora), (Textos{"28|1", "204|a", "204|b", "22", "205|7", "205|2"}));
}

TEST(NCRDocumentos, NaoFiscalCompletoCancelaQuandoFalha) {
    Componente c;
    // The item is refused after the receipt has opened. The driver must cancel the open receipt
    // with 37 and still raise the first error, leaving the printer with no document open.
    c.Impressora.Recusa(201, 17, 1);
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { c->NaoFiscalCompleto("01", 1, "01", ""); }).find("017/001"),
              std::string::npos);
    const Textos t = SemConsulta(c.Impressora);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t.back(), "37");
    EXPECT_EQ(c.Impressora.Documento(), "15");
}

TEST(NCRDocumentos, EstadoPelosComandos) {
    Componente c;
    EXPECT_EQ(c.Driver().Estado(), estLivre);
    c.Driver().AbreCupom();
    EXPECT_EQ(c.Driver().Estado(), estVenda);
    c.Driver().VendeItem("1", "X", "01", 1, 10, 0, "UN", "%", "D", -1);
    c.Driver().SubtotalizaCupom(0, "");
    // Only 5.00 of the 10.00 is paid, which keeps the coupon in the payment state.
    c.Driver().EfetuaPagamento("01", 5, "", false, 0);
    EXPECT_EQ(c.Driver().Estado(), estPagamento);
    // The open coupon has to be cancelled first, since the next check needs a report to be the
    // only open document.
    c.Driver().CancelaCupom(0);
    c.Driver().AbreRelatorioGerencial(0);
    EXPECT_EQ(c.Driver().Estado(), estRelatorio);
    c.Driver().FechaRelatorio();
    c.Driver().AbreNaoFiscal("", "", "");
    EXPECT_EQ(c.Driver().Estado(), estNaoFiscal);
}

// With the day closed and the last Z dated 16/12, the printer stays blocked through that date and
// until 02:00 of the next: 01:59:59 is blocked, 02:00:01 asks for an X. A last Z of zeros means
// none was made, so it cannot block.
TEST(NCRDocumentos, EstadoDoDiaFiscal) {
    struct {
        const char* dia;
        const char* mov;
        const char* ultimaZ;
        const char* data;
        const char* hora;
        TBrioECFEstado esperado;
    } casos[] = {
        {"9", "161226", "151226", "161226", "103000", estRequerZ},
        {"1", "000000", "161226", "161226", "235959", estBloqueada},
        {"1", "000000", "161226", "171226", "015959", estBloqueada},
        {"1", "000000", "161226", "171226", "020001", estRequerX},
        {"1", "000000", "000000", "161226", "103000", estRequerX},
        {"1", "161226", "151226", "161226", "103000", estLivre},
    };
    for (const auto& k : casos) {
        sim::TNCRSim::TConfig cfg;
        Componente c(cfg);
        cfg.Dia = k.dia;
        cfg.DataMovimento = k.mov;
        cfg.UltimaZ = k.ultimaZ;
        cfg.Data = k.data;
        cfg.Hora = k.hora;
        // The case is applied after the component is built, so activation runs on the default day
        // and only Estado sees the values under test.
        c.Impressora.SetConfig(cfg);
        EXPECT_EQ(c.Driver().Estado(), k.esperado) << k.dia << " " << k.data << " " << k.hora;
    }
}

TEST(NCRDocumentos, GavetaChequeECMC7) {
    sim::TNCRSim::TConfig cfg;
    Componente sem(cfg);
    // On a printer without cheque and CMC7 support these calls do nothing: no command is sent,
    // nothing is raised and the reading is empty.
    sem.Driver().ImprimeCheque("001", 10, "X", "Y", 0, "");
    EXPECT_EQ(sem.Driver().LeituraCMC7(), "");
    EXPECT_TRUE(SemConsulta(sem.Impressora).empty());
    cfg.Cheque = true;
    cfg.CMC7 = true;
    Componente com(cfg);
    // The payee is cut to 40 characters and the city to 30. The bank and the date are not part of
    // the command.
    com.Driver().ImprimeCheque("001", 10.5, std::string(45, 'F'), std::string(35, 'C'), 0, "obs");
    EXPECT_EQ(com.Driver().LeituraCMC7(), "<00100100<0000000001>000000000001:");
    EXPECT_FALSE(com.Driver().ChequePronto());
    com.Driver().AbreGaveta();
    EXPECT_TRUE(com.Driver().GavetaAberta());
    EXPECT_EQ(SemConsulta(com.Impressora),
              (Textos{"232|10,5|" + std::string(40, 'F') + "|" + std::string(30, 'C') + "|obs", "216|0|", "66", "206",
                      "67"}));
}

TEST(NCRDocumentos, TextosEmWindows1252PeloComponente) {
    Componente c;
    c->AbreCupom();
    c.Impressora.LimpaRegistro();
    // Calls through the component convert accented text to one byte per character. The rate is
    // given as the percentage 18 and is sent as rate 1 with 18,00.
    c->VendeItem("1", "AÇÚCAR", "18", 1, 2, 0, "KG");
    c->SubtotalizaCupom(0);
    c->EfetuaPagamento("01", 2, "João");
    c->FechaCupom("Obrigado, volte sempre! Ótimo dia");
    const Textos t = SemConsulta(c.Impressora);
    ASSERT_EQ(t.size(), 5u);
    // The literal is split after DA because the letters C and A would otherwise be read as more
    // hexadecimal digits.
    EXPECT_EQ(t[0], "30|1|A\xC7\xDA" "CAR|1|KG|2|2|1|18,00");
    EXPECT_EQ(t[2], "42|01|1|2|Jo\xE3o");
    EXPECT_EQ(t[3], "233|Obrigado, volte sempre! \xD3timo dia");
}

TEST(NCRDocumentos, CorrigeEstadoErroCancelaOCupomAberto) {
    Componente c;
    c.Driver().AbreCupom();
    c.Driver().VendeItem("1", "X", "01", 1, 10, 0, "UN", "%", "D", -1);
    c.Impressora.LimpaRegistro();
    c.Driver().CorrigeEstadoErro(true);
    const Textos t = SemConsulta(c.Impressora);
    // Only the presence of 37 is checked, so other commands sent during the recovery do not break
    // the test.
    EXPECT_NE(std::find(t.begin(), t.end(), "37"), t.end());
    EXPECT_EQ(std::find(t.begin(), t.end(), "20"), t.end());  // already free: no reset
    EXPECT_EQ(c.Impressora.Documento(), "15");
}
