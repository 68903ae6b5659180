// The Mecaf driver through the printer component, over a pseudo-terminal, against the simulated
// Mecaf printer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFMecafProtocolo.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/MecafTestSupport.h"

using namespace ecf;
using mecaftest::Componente;
using mecaftest::Erro;
using Cmds = std::vector<std::string>;

namespace {

// Expected commands are built with the protocol's own padding, so the comparisons below check the
// order, width and content of fields. Zeros is checked against literal text in
// MecafProtocoloTest.cpp.
std::string Pad(const std::string& s, int n) { return mecaf::PadRight(s, n); }
std::string Z(int64_t v, int n) { return mecaf::Zeros(v, n); }
// Goes before the error text when the printer answers a command with an error number. Out of
// paper, time-out and off-line errors are expected without it.
const std::string Prefixo = "Erro retornado pela Impressora: Mecaf\n\n";

// A printer of the older generation. The version text alone makes the driver report ModeloNovo
// false and 40 columns, and switches the item and opening commands to their older layouts.
sim::TMecafSim::TConfig Antiga() {
    sim::TMecafSim::TConfig c;
    c.Versao = "V0100.0";
    return c;
}

}  // namespace

// The version reported by the printer decides both the generation and the paper width, and the two
// are independent: V0302.0 is a new model but has 40 columns, while the default version has 48.
TEST(MecafDriver, ActivationAndGeneration) {
    {
        // The false argument leaves the component inactive, so the test itself makes the Ativar
        // call and sees its first command.
        Componente c({}, false);
        c->Ativar();
        EXPECT_EQ(c.Driver().ModeloStr(), "Mecaf");
        EXPECT_EQ(c.Driver().RFDID(), "");
        EXPECT_TRUE(c.Driver().ModeloNovo());
        EXPECT_EQ(c.Driver().Colunas(), 48);
        EXPECT_EQ(c.Impressora.Comandos().front(), "34M47");
        // The frame is nine bytes: three opening bytes, the five characters of 34M47 and the end
        // byte.
        EXPECT_EQ(c.Peer.Received().substr(0, 9), mecaf::MontaFrame("34M47"));
    }
    {
        Componente c(Antiga());
        EXPECT_FALSE(c.Driver().ModeloNovo());
        EXPECT_EQ(c.Driver().Colunas(), 40);
    }
    {
        sim::TMecafSim::TConfig cfg;
        cfg.Versao = "V0302.0";
        Componente c(cfg);
        EXPECT_TRUE(c.Driver().ModeloNovo());
        EXPECT_EQ(c.Driver().Colunas(), 40);
    }
    {
        Componente c({}, false);
        // Register 47 is the first thing activation reads. With it empty, activation must fail and
        // leave the driver inactive rather than half started.
        c.Impressora.SetRegistro(47, "");
        EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { c->Ativar(); }), "Erro inicializando a impressora Mecaf");
        EXPECT_FALSE(c.Driver().Ativo());
        // A port that is not serial is refused with a different exception, so callers can tell a
        // wrong setting from a printer that did not initialise.
        c->SetPorta("FILE:" + c.Pasta.File("x.txt"));
        EXPECT_EQ(Erro<EBrioECFErro>([&] { c->Ativar(); }),
                  "A impressora: Mecaf requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    }
}

TEST(MecafDriver, CouponThroughTheComponent) {
    Componente c;
    c->AbreCupom();
    // Short rate codes are completed before sending: T0 goes out as T00 and T1 as T01. Quantity
    // travels in thousandths (2 becomes 002000) and price in cents (5.5 becomes 00000000550).
    c->VendeItem("1", "GASOLINA", "T0", 2, 5.5, 0, "LT");
    c->VendeItem("2", "OLEO", "T1", 1.5, 2.99, 0, "UN");
    // A percentage travels in hundredths, so the 10 % discount becomes %1000 and the item is worth
    // 9.00.
    c->VendeItem("3", "ARROZ", "T0", 1, 10, 10, "KG", "%", "D");
    EXPECT_EQ(c->Estado(), estVenda);
    // The discount is passed as a negative number, but the command carries its absolute value in
    // cents: 06& followed by 125 in fifteen digits.
    c->SubtotalizaCupom(-1.25);
    EXPECT_EQ(c->Estado(), estPagamento);
    c->EfetuaPagamento("00", 20);
    EXPECT_DOUBLE_EQ(c.Driver().TotalPago(), 20);
    // The payments now add up to 25.50 against 23.24 due, which is what triggers the extra zero
    // payment in the expected list.
    c->EfetuaPagamento("01", 5.5);
    // The closing command states the length of its text. Two lines of 48 characters, each with a
    // line feed, make 98, hence 08S098.
    c->FechaCupom("Obrigado\nVolte sempre");
    EXPECT_FALSE(c.Impressora.CupomAberto());
    EXPECT_EQ(c.AvisosPoucoPapel, 0);

    // An item command is made of fixed-width fields in this order: quantity, price, rate index,
    // discount, unit of 2, code of 13, a description flag and the description of 20. A change in
    // one width shifts everything after it.
    const Cmds esperado = {
        "10",
        "11-" "002000" "00000000550" "T00" "%0000" "LT" + Pad("1", 13) + "0" + Pad("GASOLINA", 20),
        "11-" "001500" "00000000299" "T01" "%0000" "UN" + Pad("2", 13) + "0" + Pad("OLEO", 20),
        "11-" "001000" "00000001000" "T00" "%1000" "KG" + Pad("3", 13) + "0" + Pad("ARROZ", 20),
        "06&" + Z(125, 15),
        "0700" + Z(2000, 15),
        "0701" + Z(550, 15),
        // The total paid went above the subtotal: a zero payment in cash follows.
        "0700" + Z(0, 15),
        "08S098" + Pad("Obrigado", 48) + "\n" + Pad("Volte sempre", 48) + "\n",
    };
    // Status and register reads sent between these commands are left out, so the list holds only
    // what acts on the printer, in order.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), esperado);
    const std::string log = c.Log();
    // The log shows the escape byte as [ESC]. Only the first 20 characters are compared, which
    // keeps the line feeds of the closing text out of the match.
    for (const std::string& k : esperado) EXPECT_NE(log.find("[ESC]$" + k.substr(0, 20)), std::string::npos) << k;
    // The simulator starts at 15000.00. The items add 11.00, 4.49 (1.5 x 2.99 = 4.485, rounded up)
    // and 9.00, and the discount takes off 1.25, giving 15023.24.
    EXPECT_DOUBLE_EQ(c->GrandeTotal(), 15023.24);
}

TEST(MecafDriver, ItemCancelAndCouponCancel) {
    Componente c;
    TBrioECFMecaf& d = c.Driver();
    d.AbreCupom();
    d.VendeItem("1", "A", "T00", 1, 3);
    d.VendeItem("2", "B", "T01", 1, 2);
    d.CancelaItemVendido(1);
    // Cancelling the same item twice is refused by the printer, and the refusal must reach the
    // caller with the printer's text.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.CancelaItemVendido(1); }),
              Prefixo + "Item inexistente ou já cancelado");
    // The simulator counts in cents: with the 3.00 item gone, 2.00 remains, which is 200.
    EXPECT_EQ(c.Impressora.Subtotal(), 200);
    d.CancelaCupom();
    EXPECT_FALSE(c.Impressora.CupomAberto());
    const Cmds k = c.Impressora.ComandosSemConsulta();
    // Index 3 follows the opening and the two items. The item number is sent in three digits after
    // 12.
    EXPECT_EQ(k[3], "12001");
    EXPECT_EQ(k.back(), "14");
    // The cancelled item counts 3.00 and the cancelled coupon its remaining 2.00, so nothing is
    // counted twice.
    EXPECT_DOUBLE_EQ(d.TotalCancelamentos(), 5);

    // A refusal carrying 51 is answered by selling a dummy item and cancelling again.
    d.AbreCupom();
    c.Impressora.LimpaRegistro();
    // The refusal applies to one command only, so the second 14 goes through.
    c.Impressora.Recusa("14", 51);
    d.CancelaCupom();
    // The dummy item has quantity 1, a price of one cent and the rate NN, and lies between the two
    // cancellations. Without an item in the coupon, the retry would repeat the refused request
    // unchanged.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"14", "11-" "001000" "00000000001" "NN" "%0000" "  " + Pad("00000", 13) + "0" +
                              Pad("CUPOM SERA CANCELADO", 20),
                    "14"}));
    EXPECT_FALSE(c.Impressora.CupomAberto());
}

TEST(MecafDriver, ItemFieldsOfBothGenerations) {
    {
        Componente c(Antiga());
        TBrioECFMecaf& d = c.Driver();
        // The consumer is set before the coupon opens because the older generation sends the
        // document inside the opening command, padded to 28, and marks it as sent there.
        c->IdentificaConsumidor("12345678909", "", "");
        d.AbreCupom();
        EXPECT_TRUE(d.Consumidor().Enviado());
        // The older layout has a seven-digit quantity. A price with a third decimal uses 11H and
        // thousandths (1.234 becomes 1234), while 1.23 uses 11G and cents (123). Accents are
        // removed from the description.
        d.VendeItem("1", "Pão de açúcar", "T00", 1.5, 1.234);
        d.VendeItem("2", "B", "T00", 1, 1.23, 0.5, "", "$", "D");
        // Both bad items are stopped in the driver. The subtotal command follows the second item
        // directly in the log, which proves that nothing was sent for them.
        EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "T00", 10000, 1); }),
                  "Quantidade deve ser inferior a 9999.");
        EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "T00", 1, 1, 1, "", "%", "A"); }),
                  "ECF Mecaf não permite Acréscimo por Item");
        d.SubtotalizaCupom(0);
        // The payment note has three forms by length: a single character goes as it is, a medium
        // text gets the mark 2 and 40 columns, and a 45-character one gets the mark 4 and 80
        // columns.
        d.EfetuaPagamento("00", 1, "x");
        d.EfetuaPagamento("00", 1, "Cartao visa");
        d.EfetuaPagamento("00", 1, std::string(45, 'n'));
        const Cmds k = c.Impressora.ComandosSemConsulta();
        // Stops the test before the fixed indexes below could read past the end of the list.
        ASSERT_GE(k.size(), 7u);
        EXPECT_EQ(k[0], "10" + Pad("12345678909", 28));
        EXPECT_EQ(k[1], "11H" "0001500" "00000001234" "T00" "%0000" "  " + Pad("1", 13) + "0" + Pad("Pao de acucar", 20));
        // The first 40 characters end exactly after the discount: 3 + 7 + 11 + 3 + 1 + 15. A
        // discount in money uses & and fifteen digits of cents in place of the percentage.
        EXPECT_EQ(k[2].substr(0, 40), "11G" "0001000" "00000000123" "T00" "&" + Z(50, 15));
        EXPECT_EQ(k[3], "06&" + Z(0, 15));
        EXPECT_EQ(k[4], "0700" + Z(100, 15) + "x");
        EXPECT_EQ(k[5], "0700" + Z(100, 15) + "2" + Pad("Cartao visa", 40));
        EXPECT_EQ(k[6], "0700" + Z(100, 15) + "4" + Pad(std::string(45, 'n'), 80));
    }
    {
        Componente c;
        TBrioECFMecaf& d = c.Driver();
        c->IdentificaConsumidor("12345678909", "", "");
        d.AbreCupom();
        // On the newer generation opening sends a bare 10, so the consumer stays pending instead
        // of being marked as sent.
        EXPECT_FALSE(d.Consumidor().Enviado());
        // With large descriptions on, trailing blanks are dropped and the text is sent with the
        // flag 2 in a field of 76 (45 letters and 31 blanks). With them off, the flag is 0 and the
        // text is cut at 20.
        d.SetDescricaoGrande(true);
        const std::string longa(45, 'L');
        d.VendeItem("1", longa + "   ", "T00", 1, 1);
        d.SetDescricaoGrande(false);
        d.VendeItem("1", longa, "T00", 1, 1);
        const Cmds k = c.Impressora.ComandosSemConsulta();
        ASSERT_EQ(k.size(), 3u);
        EXPECT_EQ(k[0], "10");
        EXPECT_EQ(k[1].substr(2, 6), "001000");
        EXPECT_EQ(k[1].substr(k[1].size() - 77), "2" + longa + std::string(31, ' '));
        EXPECT_EQ(k[2].substr(k[2].size() - 21), "0" + std::string(20, 'L'));
    }
}

TEST(MecafDriver, OneLinkedReceiptPerCoupon) {
    Componente c;
    TBrioECFMecaf& d = c.Driver();
    d.AbreCupom();
    d.VendeItem("1", "A", "T00", 1, 10);
    d.SubtotalizaCupom(0);
    // The last argument marks this payment as one that will have a linked receipt. Only one such
    // mark can be pending in a coupon.
    d.EfetuaPagamento("01", 5, "", true);
    c.Impressora.LimpaRegistro();
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.EfetuaPagamento("01", 5, "", true); }),
              "Já existe Forma de Pagamento com \ncomprovante NAO fiscal vinculado pendente. \n"
              "Impressora: Mecaf aceita apenas um \nComprovante não Fiscal Viculado por Cupom.");
    // The second linked payment is refused by the driver itself, before even a status read goes
    // out, so the coupon on the printer stays as it was and can still be paid with 00.
    EXPECT_TRUE(c.Impressora.Comandos().empty());
    d.EfetuaPagamento("00", 5);
    d.FechaCupom();
    // Closing the coupon clears the mark, which leaves the next coupon free to take a linked
    // payment of its own.
    EXPECT_FALSE(d.Vinculado());
    // The opening of the linked receipt is a bare 20: coupon number, payment and value are not
    // part of the command.
    d.AbreCupomVinculado("123", "01", "", 5);
    d.LinhaCupomVinculado("Comprovante TEF");
    EXPECT_EQ(d.Estado(), estRelatorio);
    d.FechaRelatorio();
    EXPECT_EQ(d.Estado(), estLivre);
    const Cmds k = c.Impressora.ComandosSemConsulta();
    // Closing without a message still sends the length field, as 000.
    EXPECT_EQ(k[1], "08S000");
    EXPECT_EQ(k[2], "20");
    EXPECT_EQ(k[3], "260" + Pad("Comprovante TEF", 48));
    EXPECT_EQ(k[4], "21");
}

TEST(MecafDriver, StateFromTheStatusPairs) {
    Componente c;
    TBrioECFMecaf& d = c.Driver();
    EXPECT_EQ(d.Estado(), estLivre);
    // Each condition is raised alone and lowered before the next one, so every expected state
    // comes from a single bit.
    c.Impressora.SetBitA(5, true);
    EXPECT_EQ(d.Estado(), estRequerZ);
    c.Impressora.SetBitA(5, false);
    c.Impressora.SetBitB(7, true);
    EXPECT_EQ(d.Estado(), estRequerX);
    c.Impressora.SetBitB(7, false);
    // The day closed today blocks; closed yesterday it does not.
    c.Impressora.SetBitA(2, true);
    // Register 83 holds the date of the closed day. The state is judged by this computer's date,
    // since the simulated printer's own clock is fixed at 16/12/2026, so the test has to take
    // today from rtl::Now.
    c.Impressora.SetRegistro(83, rtl::FormatDateTime("dd/mm/yy", rtl::Now()));
    EXPECT_EQ(d.Estado(), estBloqueada);
    c.Impressora.SetRegistro(83, rtl::FormatDateTime("dd/mm/yy", rtl::IncDay(rtl::Now(), -1)));
    EXPECT_EQ(d.Estado(), estLivre);
    c.Impressora.SetBitA(2, false);
    // A report number other than zero in the status means that a report is open.
    c.Impressora.SetRelatorio(4);
    EXPECT_EQ(d.Estado(), estRelatorio);
    c.Impressora.SetRelatorio(0);

    EXPECT_FALSE(d.GavetaAberta());
    d.AbreGaveta();
    EXPECT_TRUE(d.GavetaAberta());
    EXPECT_FALSE(d.PoucoPapel());
    c.Impressora.SetBitD(6, true);
    EXPECT_TRUE(d.PoucoPapel());
    EXPECT_FALSE(d.ChequePronto());
    EXPECT_TRUE(d.Arredonda());
    // Reading state, drawer, paper, cheque and rounding must not act on the printer, so opening
    // the drawer is the only command left in the log.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), Cmds{"240\x14P"});
    // A coupon open: the status carries 01 in characters 6-7, which is no paper warning.
    d.AbreCupom();
    EXPECT_EQ(d.Estado(), estVenda);
    EXPECT_EQ(c.AvisosPoucoPapel, 0);
}

TEST(MecafDriver, CountersIdentificationAndTotals) {
    Componente c;
    TBrioECFMecaf& d = c.Driver();
    EXPECT_EQ(d.NumCupom(), "000122");
    EXPECT_EQ(d.NumCRZ(), "0041");
    EXPECT_EQ(d.NumCRO(), "0002");
    EXPECT_EQ(d.NumECF(), "0001");
    EXPECT_EQ(d.NumSerie(), "MC00012345");
    EXPECT_EQ(d.NumVersao(), "V0301.0");
    EXPECT_EQ(d.NumCCF(), "000050");
    EXPECT_EQ(d.NumCOOInicial(), "000100");
    EXPECT_EQ(d.NumGNF(), "0017");
    EXPECT_EQ(d.CNPJ(), "12345678000195");
    EXPECT_EQ(d.IE(), "110042490114");
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d.DataHora()), "16/12/2026 14:35:07");
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", d.DataMovimento()), "15/12/2026");
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 15000);
    // The cached ones ask once.
    c.Impressora.LimpaRegistro();
    d.NumCRO();
    d.NumECF();
    d.IE();
    EXPECT_TRUE(c.Impressora.Comandos().empty());

    d.AbreCupom();
    d.VendeItem("1", "A", "T00", 1, 10, 1, "", "$", "D");
    d.VendeItem("2", "B", "F00", 1, 5);
    d.VendeItem("3", "C", "I00", 1, 2);
    d.VendeItem("4", "D", "N00", 1, 1);
    d.SubtotalizaCupom(0.5);
    // The items net of the 1.00 discount are 9 + 5 + 2 + 1 = 17, and the surcharge of 0.50 makes
    // 17.50.
    EXPECT_DOUBLE_EQ(d.Subtotal(), 17.5);
    d.EfetuaPagamento("00", 10);
    EXPECT_DOUBLE_EQ(d.TotalPago(), 10);
    d.EfetuaPagamento("00", 7.5);
    d.FechaCupom();
    // The coupon number is read again from the printer and moves from 000122 to 000123, unlike the
    // identification values held in memory.
    EXPECT_EQ(d.NumCupom(), "000123");
    // Gross sales count the items before discount and surcharge: 10 + 5 + 2 + 1 = 18. The grand
    // total below takes both in: 15000 + 18 - 1 + 0.50 = 15017.50.
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 18);
    EXPECT_DOUBLE_EQ(d.TotalDescontos(), 1);
    EXPECT_DOUBLE_EQ(d.TotalAcrescimos(), 0.5);
    EXPECT_DOUBLE_EQ(d.TotalSubstituicaoTributaria(), 5);
    EXPECT_DOUBLE_EQ(d.TotalIsencao(), 2);
    EXPECT_DOUBLE_EQ(d.TotalNaoTributado(), 1);
    EXPECT_DOUBLE_EQ(d.TotalDescontosISSQN(), 0);
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 15017.5);
    // A register the printer does not accept answers empty or 0.
    c.Impressora.Recusa("34M41", 2);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.NumCupom(); }), Prefixo + "Comando inexistente");
    // This reply is well framed but its content is unusable. It does not raise as a refusal does:
    // a text value comes back empty and an amount comes back as 0.
    c.Impressora.ProximaResposta("\x02?lixo\x03");
    EXPECT_EQ(d.NumCupom(), "");
    c.Impressora.ProximaResposta("\x02?lixo\x03");
    EXPECT_DOUBLE_EQ(d.Subtotal(), 0);
}

TEST(MecafDriver, TablesReadAndProgrammed) {
    Componente c;
    TBrioECFMecaf& d = c.Driver();
    TBrioECFAliquotas& a = d.Aliquotas();
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0]->Indice, "T00");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 18);
    EXPECT_EQ(a[2]->Indice, "T02");
    EXPECT_EQ(a[2]->Tipo(), 'S');
    EXPECT_EQ(a[1]->Tipo(), 'T');

    // The search rewrites its argument to the full index, so callers must use the changed value
    // afterwards. T1 becomes T01 and TT02 becomes T02.
    std::string cod = "T1";
    ASSERT_NE(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "T01");
    cod = "TT02";
    ASSERT_NE(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "T02");
    cod = "F";
    // Null does not mean a bad code here: F has no entry in the rate table, yet the code is still
    // completed to F00.
    EXPECT_EQ(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "F00");
    // A plain number is taken as a percentage and looked up by value, so 12 finds the rate stored
    // at T01.
    cod = "12";
    ASSERT_NE(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "T01");

    c.Impressora.LimpaRegistro();
    // Position 0 asks for the next free one, which is 03 after T00 to T02, while 9 is used as
    // given. The command holds position, rate in hundredths and a final 001 for service or 000 for
    // goods.
    d.ProgramaAliquota(7, 's', "0");
    d.ProgramaAliquota(4, 'T', "9");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"46030700001", "46090400000"}));
    EXPECT_EQ(d.AchaICMSIndice("T03")->Tipo(), 'S');
    d.CarregaAliquotas();
    // Reloading finds the three original rates and the two new ones. The empty positions between
    // 03 and 09 get no entries.
    EXPECT_EQ(d.Aliquotas().Count(), 5);
    EXPECT_EQ(d.AchaICMSIndice("T03")->Tipo(), 'S');

    TBrioECFFormasPagamento& f = d.FormasPagamento();
    ASSERT_EQ(f.Count(), 2);
    EXPECT_EQ(f[1]->Indice, "01");
    EXPECT_EQ(f[1]->Descricao, "Cartao");
    std::string nome = "Cheque";
    d.ProgramaFormaPagamento(nome);
    // The name is padded to 16 in the caller's variable as well, while the table keeps it without
    // the blanks.
    EXPECT_EQ(nome, Pad("Cheque", 16));
    EXPECT_EQ(d.AchaFPGIndice("02")->Descricao, "Cheque");
    TBrioECFComprovantesNaoFiscais& n = d.ComprovantesNaoFiscais();
    ASSERT_EQ(n.Count(), 2);
    // Non-fiscal receipts are numbered from 16, so the third one is programmed at 18.
    EXPECT_EQ(n[0]->Indice, "16");
    EXPECT_EQ(n[1]->Descricao, "Suprimento");
    nome = "Troco";
    d.ProgramaComprovanteNaoFiscal(nome);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back(), "2918" + Pad("Troco", 16));
    d.CarregaComprovantesNaoFiscais();
    EXPECT_EQ(d.ComprovantesNaoFiscais().Count(), 3);

    // A failing read frees the table, which loads again on its next use.
    c.Impressora.Recusa("34M52", 3);
    // The helper returns the text nenhuma exceção when nothing is thrown, so this inequality
    // checks that the refused read did raise.
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { d.CarregaFormasPagamento(); }), "nenhuma exceção");
    EXPECT_EQ(d.FormasPagamento().Count(), 3);

    // Totals of the rates after a coupon.
    d.AbreCupom();
    d.VendeItem("1", "A", "T01", 2, 3);
    // Rate totals are filled in only on request, by this call: 2 x 3.00 gives 6.00 at T01.
    d.LerTotaisAliquota();
    EXPECT_DOUBLE_EQ(d.AchaICMSIndice("T01")->Total, 6);
}

TEST(MecafDriver, NonFiscalReceiptReportsAndCheque) {
    Componente c;
    TBrioECFMecaf& d = c.Driver();
    d.AbreNaoFiscal();
    d.RegistraItemNaoFiscal("17", 50, "Troco inicial");
    d.EfetuaPagamentoNaoFiscal("00", 50);
    // A non-fiscal receipt and a report are closed by the same command, 21.
    d.FechaNaoFiscal();
    // The managerial report opens with 151, one digit away from the X reading, which sends 150.
    d.AbreRelatorioGerencial();
    d.LinhaRelatorioGerencial("Linha um\nLinha dois");
    d.FechaRelatorio();
    d.AbreNaoFiscal();
    d.CancelaNaoFiscal();
    // Positioning with 011 comes before the cheque data. The value goes in cents, the payee in 80
    // columns, the city in 20 and the date as ddmmyy. The note comes last and has no padding.
    d.ImprimeCheque("001", 123.45, "Fulano", "Curitiba", rtl::EncodeDate(2026, 12, 16), "Obs");
    EXPECT_TRUE(d.ChequePronto() == false);
    d.CancelaImpressaoCheque();
    const Cmds k = c.Impressora.ComandosSemConsulta();
    const Cmds esperado = {"22",
                           "2317" + Z(5000, 15) + "&" + Z(0, 15),
                           "260" + Pad("Troco inicial", 48),
                           "0700" + Z(5000, 15),
                           "21",
                           "151",
                           "260" + Pad("Linha um", 48),
                           "260" + Pad("Linha dois", 48),
                           "21",
                           "22",
                           "25",
                           "011",
                           "02" + std::string("\x24\x4b\x48\x0a\x24\x0a\x24\x24\x28\x24\x24\x4b", 12) + Z(12345, 15) +
                               Pad("Fulano", 80) + Pad("Curitiba", 20) + "1" + "161226" + "Obs",
                           "04"};
    EXPECT_EQ(k, esperado);
}

TEST(MecafDriver, ReadingsAndClock) {
    Componente c;
    TBrioECFMecaf& d = c.Driver();
    d.LeituraX();
    d.ReducaoZ();
    EXPECT_EQ(d.NumCRZ(), "0042");
    // The overloads choose the command: a range of reductions sends 18 with two four-digit
    // numbers, a range of dates sends 17 with two ddmmyy dates.
    d.LeituraMemoriaFiscal(3, 5);
    d.LeituraMemoriaFiscal(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 3));
    // Without an argument the call reverses the printer's present setting, so the first sends 27+
    // and the second 27-. The explicit false further down asks for a state already in force and is
    // refused.
    d.MudaHorarioVerao();
    EXPECT_TRUE(d.HorarioVerao());
    d.MudaHorarioVerao();
    d.MudaArredondamento(false);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"150", "160", "1800030005", "17011226031226", "27+", "27-", "500"}));
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.MudaHorarioVerao(false); }),
              Prefixo + "O relógio não está em horário de verão");

    // The length is given because the text holds a zero byte, which would otherwise end it. That
    // byte comes back as a blank in the first line.
    c.Impressora.SetLeitura(std::string("LINHA\0001\r\nLINHA 2\r\n", 18));
    rtl::TStringList linhas;
    linhas.Add("velha");
    d.LeituraMemoriaFiscalSerial(1, 2, linhas);
    ASSERT_EQ(linhas.Count(), 2);
    // The reply's +0000 prefix stays on the first line. The old entry of the list is gone, and the
    // second reading replaces the lines instead of adding to them.
    EXPECT_EQ(linhas[0], "+0000LINHA 1");
    d.LeituraMemoriaFiscalSerial(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 3), linhas);
    EXPECT_EQ(linhas.Count(), 2);
    const Cmds k = c.Impressora.Comandos();
    EXPECT_EQ(k[k.size() - 2], "3700010002");
    EXPECT_EQ(k.back(), "36011226031226");
}

TEST(MecafDriver, RefusalsAndPaper) {
    Componente c;
    TBrioECFMecaf& d = c.Driver();
    // A number without a text of its own is still reported, through the general message that
    // carries it.
    c.Impressora.Recusa("150", 99);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.LeituraX(); }), Prefixo + "Erro retornado pelo ECF: 99");
    c.Impressora.Recusa("150", 13);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.LeituraX(); }), Prefixo + "O checksum enviado está incorreto");
    c.Impressora.Recusa("150", 33);
    // Lack of paper has its own exception type and text. With the ignore option set below, the
    // same refusal lets the command return normally.
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { d.LeituraX(); }), "FIM DE PAPEL");
    c->SetIgnorarErroSemPapel(true);
    c.Impressora.Recusa("150", 33);
    d.LeituraX();
    // Paper near its end: one warning for two commands within the interval.
    c.Impressora.SetPoucoPapel(true);
    d.LeituraX();
    d.LeituraX();
    EXPECT_EQ(c.AvisosPoucoPapel, 1);
}

TEST(MecafDriver, WireFaultsEndWithinTheTimeOut) {
    Componente c;
    TBrioECFMecaf& d = c.Driver();
    const auto t0 = std::chrono::steady_clock::now();
    c.Impressora.SetMudo(true);
    EXPECT_EQ(Erro<EBrioECFTimeOut>([&] { d.NumSerie(); }), "Impressora Mecaf não está respondendo");
    c.Impressora.SetMudo(false);
    // Garbage without the end byte never makes a reply.
    c.Impressora.ProximaResposta("\x02lixo sem fim");
    EXPECT_EQ(Erro<EBrioECFTimeOut>([&] { d.NumSerie(); }), "Impressora Mecaf não está respondendo");
    // Busy beyond the time-out.
    c.Impressora.SetAtraso(2500);
    EXPECT_EQ(Erro<EBrioECFTimeOut>([&] { d.NumSerie(); }), "Impressora Mecaf não está respondendo");
    c.Impressora.SetAtraso(0);
    // A dropped modem line is reported as off line, which is a different exception from silence on
    // a line that is up.
    c.Peer.SetModemLines(false, true);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.NumSerie(); }), "Impressora Mecaf não está em linha");
    c.Peer.SetModemLines(true, true);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(15));
    // Slow pieces and a short delay are fine; the printer answers again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    // A reply may arrive in pieces, so the reader has to go on gathering until the end byte
    // instead of judging the first part.
    c.Impressora.EmPedacos(3, 150);
    EXPECT_EQ(d.NumSerie(), "MC00012345");
    c.Impressora.SetAtraso(500);
    EXPECT_EQ(d.NumSerie(), "MC00012345");
}
