// The Schalter driver through the printer component, over a pseudo-terminal, against the
// simulated Schalter printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFSchalterProtocolo.h"
#include "platform/device/BrioDevice.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/SchalterTestSupport.h"
#include "tests/support/ScriptedDialogs.h"

using namespace ecf;
using schaltertest::Componente;
using schaltertest::Erro;
using Cmds = std::vector<std::string>;

namespace {

std::string Pad(const std::string& s, int n) { return schalter::PadRight(s, n); }
// Amounts are handed over already in hundredths, so the 1.25 discount below is Z(125, 10).
std::string Z(int64_t v, int n) { return schalter::Zeros(v, n); }
std::string Esp(int n) { return std::string(static_cast<size_t>(n), ' '); }
// The length is explicit because several commands hold NUL bytes. Built from the bare literal,
// "\xD9\x00\x00" would stop at its first NUL and lose two of its three bytes.
std::string B(const char* s, size_t n) { return std::string(s, n); }
// Comes before the message of a code the printer returned. Time-outs, the off-line error and the
// end of paper arrive without it.
const std::string Prefixo = "Erro retornado pela Impressora: Schalter\n\n";

// Version 2.10 puts the driver on its old layouts. A default configuration reports 3.10 and gets
// the new ones.
sim::TSchalterSim::TConfig Antiga(const char* versao = "2.10") {
    sim::TSchalterSim::TConfig c;
    c.Versao = versao;
    return c;
}

// Expected item command of the new firmware. One command byte, 4 blanks, 13 of code, 1 blank and
// 62 of description put the quantity at offset 81. Its 7 characters, the "x", 2 of unit and 9
// blanks put the price at 100, and its 10 digits put the rate index at 110. The tests below cut
// commands at these offsets, so a change of width here must be carried to them.
std::string ItemNovo(const std::string& cod, const std::string& desc, const std::string& qtd, const std::string& un,
                     const std::string& preco, const std::string& aliq) {
    return "\xD0    " + Pad(cod, 13) + " " + Pad(desc, 62) + qtd + "x" + Pad(un, 2) + Esp(9) + preco + aliq;
}

}  // namespace

TEST(SchalterDriver, ActivationAndLine) {
    {
        // The false leaves the activation to the test, which must see it happen, and in the next
        // block see it fail.
        Componente c({}, false);
        c->Ativar();
        EXPECT_EQ(c.Driver().ModeloStr(), "Schalter");
        EXPECT_EQ(c.Driver().RFDID(), "SC");
        EXPECT_EQ(c.Driver().Colunas(), 48);
        EXPECT_TRUE(c.Peer.LineSettings().HardFlow);
        EXPECT_EQ(c->Device()->Parity(), device::TBrioSerialParity::pEven);
        EXPECT_EQ(c.Impressora.Comandos().front(), "\xE4\x20\x20");
        // Comandos() holds the bare command, Received() what crossed the line: the three bytes of
        // the version query travel as six once PreparaComando has framed them.
        EXPECT_EQ(c.Peer.Received().substr(0, 6), schalter::PreparaComando("\xE4\x20\x20"));
        EXPECT_TRUE(c.Driver().FirmwareNovo());
    }
    {
        sim::TSchalterSim::TConfig cfg;
        // A printer that reports no serial number must not end up active, hence the check of
        // Ativo() after the exception.
        cfg.NumSerie = "";
        Componente c(cfg, false);
        EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { c->Ativar(); }), "Erro inicializando a impressora Schalter");
        EXPECT_FALSE(c.Driver().Ativo());
        // The failed activation left the component inactive, so the same object can take another
        // port. This time the refusal is about the kind of port, a file instead of a serial line.
        c->SetPorta("FILE:" + c.Pasta.File("x.txt"));
        EXPECT_EQ(Erro<EBrioECFErro>([&] { c->Ativar(); }),
                  "A impressora: Schalter requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
    }
}

TEST(SchalterDriver, CouponThroughTheSimulator) {
    Componente c;
    TBrioECFSchalter& d = c.Driver();
    d.SetOperador("MARIA");
    d.AbreCupom();
    EXPECT_EQ(d.Estado(), estVenda);
    // AchaICMSAliquota rewrites its argument, turning "T0" into the register index "00". It
    // therefore needs variables, and the sales below must use the rewritten values.
    std::string a0 = "T0", a1 = "T1";
    d.AchaICMSAliquota(a0);
    d.AchaICMSAliquota(a1);
    d.VendeItem("1", "GASOLINA", a0, 2, 5.5, 0, "LT");
    d.VendeItem("2", "OLEO", a1, 1.5, 2.99, 0, "UN");
    // Ten per cent of 10.00 is a discount of 1.00. It travels as a command of its own right after
    // the item, with the value 100 in hundredths.
    d.VendeItem("3", "ARROZ", a0, 1, 10, 10, "KG", "%", "D");
    EXPECT_EQ(d.NumUltItem(), 3);
    d.SubtotalizaCupom(-1.25);
    EXPECT_EQ(d.Estado(), estPagamento);
    d.EfetuaPagamento("00", 20);
    d.EfetuaPagamento("01", 5.5, "Visa");
    EXPECT_DOUBLE_EQ(d.TotalPago(), 25.5);
    // 2 x 5.50 is 11.00, 1.5 x 2.99 is 4.485 and rounds to 4.49, and 10.00 less 1.00 is 9.00. The
    // sum 24.49 less the 1.25 discount gives 23.24; with the second item truncated to 4.48 it
    // would be 23.23.
    EXPECT_DOUBLE_EQ(d.Subtotal(), 23.24);
    d.FechaCupom("Obrigado");
    EXPECT_EQ(c.Impressora.Modo(), 'L');
    EXPECT_EQ(d.Estado(), estLivre);
    EXPECT_DOUBLE_EQ(d.TotalPago(), 0);

    // Order matters as much as content: each discount follows what it applies to, and the notes
    // are printed before the closing command. Literals such as "\xEC" "107" are split because a
    // hex escape swallows every hex digit after it, so "\xEC107" would not be the byte EC and
    // three digits.
    const Cmds esperado = {
        "\x01\x92",
        ItemNovo("1", "GASOLINA", "0000002", "LT", "2000000550", "00"),
        ItemNovo("2", "OLEO", "00001,5", "UN", "2000000299", "01"),
        ItemNovo("3", "ARROZ", "0000001", "KG", "2000001000", "00"),
        B("\xD3\x03\x20\x00", 4) + Esp(65) + Z(100, 9),
        "\xD1\x20",
        B("\xD9\x00\x00", 3) + Pad("Desconto:", 25) + Z(125, 10),
        B("\xD5\x00\x00\x00", 4) + Esp(10) + "00" + Z(2000, 10),
        B("\xD5\x00\x01\x00", 4) + Esp(10) + "01" + Z(550, 10),
        "n" + Pad("Visa", 48),
        "n" + Pad("Obrigado", 48),
        "\x06\x20\x20" + Pad("MARIA", 8),
        "\xEC" "107",
    };
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), esperado);
    EXPECT_EQ(d.NumCupom(), "000123");
    // The simulator starts with a grand total of 15000.00, to which this coupon adds its net
    // 23.24.
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 15023.24);
    // The log shows every frame the driver sent.
    const std::string log = c.Log();
    EXPECT_NE(log.find("TX -> [ESC]n" + Pad("Visa", 48) + "[CR]"), std::string::npos);
    // Two framings show here. A text line goes out as ESC, the command and CR, while the closing
    // command has an "f" after the ESC. Its own byte 06 appears in the log as [ACK], and the
    // operator is filled to eight characters.
    EXPECT_NE(log.find("TX -> [ESC]f[ACK]  MARIA   "), std::string::npos);
    EXPECT_NE(log.find("RX <- [NUL]"), std::string::npos);
}

TEST(SchalterDriver, CouponThroughTheComponent) {
    Componente c;
    c->SetOperador("CAIXA");
    c->AbreCupom();
    c->VendeItem("1", "ETANOL", "T3", 10, 3.999, 0, "LT");
    c->VendeItem("2", "LUBRIFICANTE", "F", 1, 20, 0, "UN");
    c->SubtotalizaCupom(0);
    c->EfetuaPagamento("00", 100);
    c->FechaCupom();
    EXPECT_EQ(c.Impressora.Modo(), 'L');
    Cmds k = c.Impressora.ComandosSemConsulta();
    ASSERT_GE(k.size(), 5u);
    // The first digit of the price field tells how many decimals follow: 3.999 is "3" and
    // "000003999", whereas 5.50 in the test above is "2" and "000000550".
    EXPECT_EQ(k[1].substr(81), std::string("0000010") + "x" + "LT" + Esp(9) + "3" + "000003999" + "03");
    // "F" has no rate to look up; on this firmware it becomes the fixed index 16.
    EXPECT_EQ(k[2].substr(110), "16");
    // A subtotal with zero adjustment sends only D1, with no D9 command for a discount or
    // surcharge.
    EXPECT_EQ(k[3], "\xD1\x20");
    // Closed without a note: one blank line, then the close.
    ASSERT_GE(k.size(), 7u);
    // Counted from the end because the last command is the paper feed that follows the close.
    EXPECT_EQ(k[k.size() - 3], "n" + Esp(48));
    EXPECT_EQ(k[k.size() - 2], "\x06\x20\x20" + Pad("CAIXA", 8));
}

TEST(SchalterDriver, ItemRules) {
    Componente c;
    TBrioECFSchalter& d = c.Driver();
    d.AbreCupom();
    c.Impressora.LimpaRegistro();
    // The limit itself is accepted: 99999.001 is refused here, and 99999 is sold a few lines
    // below.
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "00", 99999.001, 1); }),
              "Quantidade deve ser inferior a 99999.");
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "00", 1, 1, 0.5, "", "$", "A"); }),
              "ECF Schalter não permite Acréscimo por Item");
    // Both refusals come from the driver before anything is sent, not even a status query.
    EXPECT_TRUE(c.Impressora.Comandos().empty());
    // A surcharge type with a zero value is accepted, since only an actual surcharge on the item
    // is refused.
    d.VendeItem("1", "X", "00", 99999, 0.01, 0, "", "%", "A");
    d.VendeItem("2", "Y", "00", 1.23456789, 1.5);
    d.VendeItem("3", "W", "00", 1, 1.125, 0.1, "", "$", "D");
    // Erro returns "nenhuma exceção" when nothing was thrown, so this line expects the sale and
    // its discount to succeed.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.VendeItem("4", "V", "00", 1, 1, 0.1, "", "$", "D"); }),
              "nenhuma exceção");
    const Cmds k = c.Impressora.ComandosSemConsulta();
    // An ASSERT, because a shorter list has to end the test before the indexing below reads past
    // its end.
    ASSERT_GE(k.size(), 4u);
    EXPECT_EQ(k[0].substr(81, 7), "0099999");
    // The quantity has seven characters, decimal comma included. 1.23456789 is rounded to five
    // decimals to fit, and whole numbers are filled with zeros on the left.
    EXPECT_EQ(k[1].substr(81, 7), "1,23457");
    EXPECT_EQ(k[1].substr(100, 10), "2000000150");
    // 1.125 needs three decimals and gets the prefix 3. The price 1.5 above still goes out with
    // two, as 2 and 150.
    EXPECT_EQ(k[2].substr(100, 10), "3000001125");
    EXPECT_EQ(k[3], B("\xD3\x03\x20\x00", 4) + Esp(65) + Z(10, 9));
    // A second discount on the same item is the printer's refusal 102.
    c.Impressora.LimpaRegistro();
    c.Impressora.Recusa("\xD3", 102);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.VendeItem("5", "U", "00", 1, 1, 0.1, "", "$", "D"); }),
              Prefixo + "Desconto Inválido, Item já possui desconto");
    // The item went out before its discount was refused, so it stands on the coupon as the fifth
    // one and has to be cancelled by number.
    d.CancelaItemVendido(5);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back(), "\xD4" "0005" + Esp(30));
}

TEST(SchalterDriver, OldFirmwareLayouts) {
    Componente c(Antiga());
    TBrioECFSchalter& d = c.Driver();
    EXPECT_FALSE(d.FirmwareNovo());
    c->IdentificaConsumidor("12345678909");
    d.AbreCupom();
    // The document was given before the opening, but this firmware gets no identification command,
    // so the consumer stays marked as not sent.
    EXPECT_FALSE(d.Consumidor().Enviado());
    d.VendeItem("789", "Café", "00", 1234.5, 2.5);
    d.SubtotalizaCupom(0.5);
    d.EfetuaPagamento("00", 3100, "observacao longa");
    const Cmds k = c.Impressora.ComandosSemConsulta();
    // Here the driver prints the column titles itself. The item carries quantity and price as
    // formatted text plus the total worked out by the driver: 1234.5 x 2.5 is 3086.25, sent as
    // 308625. The second byte of D9 is 01 for a surcharge and 00 for a discount. The payment has
    // blanks where newer firmware gets the form's index, and at this point no line with the
    // payment's note has been sent.
    const Cmds esperado = {
        "\x01\x92",
        "n" + Pad("Item  Codigo      Descricao", 48),
        "n" + Pad("                    Qtd            Preco", 48),
        "\xD6" + Pad("789", 10) + Pad("Café", 48) + " 1.234,50" + "      2,50" + Z(308625, 10) + "00",
        "\xD1\x20",
        B("\xD9\x01\x00", 3) + Pad("Acrescimo:", 25) + Z(50, 10),
        B("\xD5\x00\x00\x00", 4) + Esp(12) + Z(310000, 10),
    };
    EXPECT_EQ(k, esperado);
    // One payment form only, and the fixed registers of firmware below 3.
    ASSERT_EQ(d.FormasPagamento().Count(), 1);
    EXPECT_EQ(d.FormasPagamento()[0]->Descricao, "Dinheiro");
    std::string f = "F1";
    // The null result means no rate object exists, yet the argument is still rewritten to the
    // fixed index. Callers must use the string and not take null as a failure. The index depends
    // on the firmware: "F" is 12 here and 16 on the new one.
    EXPECT_EQ(d.AchaICMSAliquota(f), nullptr);
    EXPECT_EQ(f, "12");
    f = "N";
    d.AchaICMSAliquota(f);
    EXPECT_EQ(f, "14");
    // Old firmware has no pending linked receipts to look for.
    d.FechaCupom();
    c.Impressora.LimpaRegistro();
    d.CorrigeEstadoErro(false);
    // The cast is needed where char is signed: the byte E7 would then be negative, never equal to
    // 0xE7, and the check would pass whatever had been sent.
    for (const std::string& k : c.Impressora.Comandos()) EXPECT_NE(static_cast<unsigned char>(k[0]), 0xE7);
}

TEST(SchalterDriver, BuyerDocumentOnNewFirmware) {
    // The field has 29 characters with a place for each kind of document. Fourteen digits go in
    // the first 18 columns, eleven digits in the last 11, and the unused part stays blank.
    for (const auto& [doc, campo] : {std::pair<std::string, std::string>{"12345678000195", Pad("12345678000195", 18) + Esp(11)},
                                     {"12345678909", Esp(18) + Pad("12345678909", 11)}}) {
        SCOPED_TRACE(doc);
        Componente c;
        c->IdentificaConsumidor(doc);
        c.Driver().AbreCupom();
        EXPECT_TRUE(c.Driver().Consumidor().Enviado());
        EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"\x01\x92", "\x05\x20\x20" + campo}));
        EXPECT_EQ(c.Impressora.UltimoConsumidor(), campo);
    }
    // A refused identification does not fail the opening: the driver waits for the coupon.
    Componente c;
    c->IdentificaConsumidor("12345678909", "Fulano");
    c.Impressora.Recusa("\x05", 69);
    c.Driver().AbreCupom();
    EXPECT_FALSE(c.Driver().Consumidor().Enviado());
    EXPECT_EQ(c.Impressora.Modo(), 'A');
    // The wait for the coupon must leave the configured time-out as it was: 1 here, and 2 for the
    // silent printer below.
    EXPECT_EQ(c.Driver().TimeOut(), 1);
    c->Desativar();
    // A printer that goes silent after refusing it: the wait for the coupon ends within the time-out.
    Componente mudo;
    mudo->SetTimeOut(2);
    mudo->IdentificaConsumidor("12345678909");
    mudo.Impressora.Recusa("\x05", 69);
    mudo.Impressora.SilenciaApos("\x05");
    // A steady clock, so that a change of the system time during the wait cannot alter the
    // measure.
    const auto t0 = std::chrono::steady_clock::now();
    mudo.Driver().AbreCupom();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    EXPECT_EQ(mudo.Driver().TimeOut(), 2);
}

TEST(SchalterDriver, CancelByState) {
    Componente c;
    TBrioECFSchalter& d = c.Driver();
    d.SetOperador("OP");
    // In sale: the open coupon is cancelled.
    d.AbreCupom();
    d.VendeItem("1", "A", "00", 1, 10);
    c.Impressora.LimpaRegistro();
    d.CancelaCupom();
    // An open coupon is cancelled with command 07, a closed one with C7, as the next case shows.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"\x07\x20\x20" + Pad("OP", 8) + Esp(4), "\xEC" "107"}));
    // In payment: the rest is paid in cash, the coupon closed and then cancelled.
    d.AbreCupom();
    d.VendeItem("1", "A", "00", 1, 10);
    d.SubtotalizaCupom();
    d.EfetuaPagamento("01", 4);
    c.Impressora.LimpaRegistro();
    d.CancelaCupom();
    // Of the 10.00 only 4.00 was paid, so the driver pays the other 6.00 with form 00. The third
    // byte of D5 follows the order of the payments and not the form: it is 01 here because this is
    // the second payment, though the form is 00.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{B("\xD5\x00\x01\x00", 4) + Esp(10) + "00" + Z(600, 10), "n" + Pad("CUPOM SERA CANCELADO", 48),
                    "\x06\x20\x20" + Pad("OP", 8), "\xC7\x20\x20" + Pad("OP", 8), "\xEC" "107"}));
    EXPECT_EQ(c.Impressora.Modo(), 'L');
    EXPECT_DOUBLE_EQ(d.TotalPago(), 0);
    // Free: only the last coupon's cancel, which the printer refuses now.
    c.Impressora.LimpaRegistro();
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.CancelaCupom(); }),
              Prefixo + "Impossivel cancelar. Ultimo documento não é um Cupom Fiscal.");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), Cmds{"\xC7\x20\x20" + Pad("OP", 8)});
}

TEST(SchalterDriver, StateStatusAndCounters) {
    Componente c;
    TBrioECFSchalter& d = c.Driver();
    const struct {
        char modo;
        TBrioECFEstado e;
    } casos[] = {{'L', estLivre}, {'q', estRequerZ}, {'s', estBloqueada}, {'z', estRelatorio},
                 {'{', estPagamento}, {'c', estDesconhecido}};
    // Only the simulator's mode letter changes between turns, so Estado() has to ask the printer
    // again on each call. A letter with no known meaning, such as 'c', gives estDesconhecido.
    for (const auto& k : casos) {
        c.Impressora.SetModo(k.modo);
        EXPECT_EQ(d.Estado(), k.e) << k.modo;
    }
    c.Impressora.SetModo('L');
    d.AbreNaoFiscal();
    EXPECT_EQ(d.Estado(), estNaoFiscal);
    d.CancelaNaoFiscal();
    c.Impressora.SetModo('L');

    EXPECT_FALSE(d.GavetaAberta());
    d.AbreGaveta();
    EXPECT_TRUE(d.GavetaAberta());
    EXPECT_FALSE(d.PoucoPapel());
    c.Impressora.SetPoucoPapel(true);
    EXPECT_TRUE(d.PoucoPapel());
    EXPECT_FALSE(d.HorarioVerao());
    EXPECT_TRUE(d.Arredonda());

    EXPECT_EQ(d.NumECF(), "0001");
    EXPECT_EQ(d.NumSerie(), "SC00012345");
    // The driver writes the version with the decimal separator in force, so the expected text is
    // built with the same one.
    EXPECT_EQ(d.NumVersao(), "3" + std::string(1, rtl::FormatSettings().DecimalSeparator) + "10");
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d.DataHora()), "16/12/2026 14:35:07");
    EXPECT_EQ(d.NumLoja(), "0007");
    EXPECT_EQ(d.CNPJ(), "12.345.678/0001-95");
    EXPECT_EQ(rtl::Trim(d.IE()), "110.042.490.114");
    EXPECT_EQ(d.NumCRZ(), "0041");
    EXPECT_EQ(d.NumCRO(), "0002");
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", d.DataMovimento()), "16/12/2026");
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 15000);
    // The user data and the X data are read once.
    c.Impressora.LimpaRegistro();
    d.CNPJ();
    d.NumCRO();
    EXPECT_TRUE(c.Impressora.Comandos().empty());

    d.AbreCupom();
    EXPECT_EQ(d.NumCupom(), "000124");
    d.VendeItem("1", "A", "00", 1, 10, 1, "", "$", "D");
    d.VendeItem("2", "B", "16", 1, 5);
    d.VendeItem("3", "C", "17", 1, 2);
    d.VendeItem("4", "D", "18", 1, 1);
    d.CancelaItemVendido(4);
    d.SubtotalizaCupom(0.5);
    d.EfetuaPagamento("00", 20);
    d.FechaCupom();
    // The number moved from 123 to 124 at the opening, and closing must not advance it again.
    EXPECT_EQ(d.NumCupom(), "000124");
    // Gross sales count every item at full price, the cancelled one included: 10 + 5 + 2 + 1 is
    // 18. The discount, the surcharge and the cancellation appear only in their own totals.
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 18);
    EXPECT_DOUBLE_EQ(d.TotalDescontos(), 1);
    EXPECT_DOUBLE_EQ(d.TotalAcrescimos(), 0.5);
    EXPECT_DOUBLE_EQ(d.TotalCancelamentos(), 1);
    EXPECT_DOUBLE_EQ(d.TotalSubstituicaoTributaria(), 5);
    EXPECT_DOUBLE_EQ(d.TotalIsencao(), 2);
    // The item sold under index 18 was the one cancelled, so nothing is left in this total.
    EXPECT_DOUBLE_EQ(d.TotalNaoTributado(), 0);
    EXPECT_EQ(d.NumUltItem(), 0);
}

TEST(SchalterDriver, TablesReadAndProgrammed) {
    Componente c;
    TBrioECFSchalter& d = c.Driver();
    TBrioECFAliquotas& a = d.Aliquotas();
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0]->Indice, "00");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 18);
    // Position and index differ: register 02 is empty and is left out, so the third entry is index
    // 03.
    EXPECT_EQ(a[2]->Indice, "03");
    EXPECT_EQ(a[2]->Tipo(), 'S');
    std::string cod = "T5";
    EXPECT_EQ(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "05");
    cod = "T3";
    ASSERT_NE(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "03");
    cod = "I";
    d.AchaICMSAliquota(cod);
    EXPECT_EQ(cod, "17");

    c.Impressora.LimpaRegistro();
    // The type is sent in upper case and "x" is not a usable position, so the driver takes the
    // first free register, 02. Seven per cent goes out as 0700.
    d.ProgramaAliquota(7, 's', "x");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), Cmds{"\x22" "02S0700"});
    EXPECT_EQ(d.AchaICMSIndice("02")->Tipo(), 'S');

    TBrioECFFormasPagamento& f = d.FormasPagamento();
    ASSERT_EQ(f.Count(), 2);
    EXPECT_EQ(f[1]->Descricao, "Cartao");
    // The permission comes from the receipts: TEF, read below, is bound to form 01, and no receipt
    // is bound to form 00.
    EXPECT_TRUE(f[1]->PermiteVinculado);
    EXPECT_FALSE(f[0]->PermiteVinculado);
    TBrioECFComprovantesNaoFiscais& n = d.ComprovantesNaoFiscais();
    ASSERT_EQ(n.Count(), 2);
    EXPECT_EQ(n[1]->Descricao, "TEF");
    EXPECT_EQ(n[1]->FormaPagamento, "01");
    EXPECT_EQ(n[1]->Contador, 3);
    EXPECT_DOUBLE_EQ(n[1]->Total, 12.5);

    // A payment form with a linked receipt: the receipt is programmed bound to it, after the question.
    testsupport::DialogsScript dialogs;
    // The answer is queued before the call, because the question is put while
    // ProgramaFormaPagamento is running.
    dialogs->Answer(ui::mrYes);
    c.Impressora.LimpaRegistro();
    std::string nome = "Cheque";
    d.ProgramaFormaPagamento(nome, true);
    // The name is an in-out argument and comes back filled to the 20 characters that were
    // programmed.
    EXPECT_EQ(nome, Pad("Cheque", 20));
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"\x24" "02" + Pad("Cheque", 20), "\x23" "02" + Pad("Cheque", 20) + Esp(20) + "NNNNS" + "02"}));
    EXPECT_NE(dialogs->Last().text.find("Forma de Pagamento: Cheque e o "), std::string::npos);
    EXPECT_TRUE(d.AchaFPGIndice("02")->PermiteVinculado);
    // An empty type programs an unbound receipt; a "No" cancels the binding one.
    c.Impressora.LimpaRegistro();
    nome = "Vale";
    d.ProgramaComprovanteNaoFiscal(nome);
    // With no form to bind, "-1" takes the place of the form's index, and the flags change from
    // NNNNS to SSSNN.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), Cmds{"\x23" "03" + Pad("Vale", 20) + Esp(20) + "SSSNN" + "-1"});
    dialogs->Answer(ui::mrNo);
    nome = "Outro";
    // The type is "V" followed by the index of the payment form. "V01" is valid and stops at the
    // user's No, "V09" names a form that does not exist, and "VX" has no index at all.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.ProgramaComprovanteNaoFiscal(nome, "V01"); }),
              "Programaçao de Comprovante não Fiscal cancelada");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.ProgramaComprovanteNaoFiscal(nome, "V09"); }),
              "Forma de Pagamento: 09 não encontrada.");
    EXPECT_NE(Erro<EBrioECFErro>([&] { d.ProgramaComprovanteNaoFiscal(nome, "VX"); }).find("o valor \"V01\""),
              std::string::npos);
    // A failing read frees the table; the next use loads it again.
    c.Impressora.Recusa("\xE2" "01", 107);
    // The refusal hits the second register, after the first was already read. A half-filled table
    // must not survive it, so the next line expects all three forms: the two from the start and
    // the Cheque programmed above.
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { d.CarregaFormasPagamento(); }), "nenhuma exceção");
    EXPECT_EQ(d.FormasPagamento().Count(), 3);
}

TEST(SchalterDriver, NonFiscalReportsAndLinkedReceipt) {
    Componente c;
    TBrioECFSchalter& d = c.Driver();
    d.SetOperador("OP");
    d.AbreNaoFiscal("12345678909");
    d.RegistraItemNaoFiscal("00", 50, "Sangria");
    d.EfetuaPagamentoNaoFiscal("00", 50);
    d.FechaNaoFiscal();
    d.AbreRelatorioGerencial();
    d.LinhaRelatorioGerencial("Linha um");
    d.FechaRelatorio();
    // Four different refusals follow: unknown form, unknown receipt, a form with no receipt bound
    // to it, and a receipt that is not of the linked kind. The expected list holds a single DE
    // command, the one of the call that succeeds.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.AbreCupomVinculado("1", "07", "", 1); }),
              "Forma de Pagamento: 07 não foi cadastrada.");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.AbreCupomVinculado("1", "01", "09", 1); }),
              "Comprovante NÃO Fiscal: 09 não cadastrado.");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.AbreCupomVinculado("1", "00", "", 1); }),
              "Não existe nenhum Comprovante NÃO Fiscal  associado a Forma de Pagamento: 00");
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.AbreCupomVinculado("1", "01", "00", 1); }),
              "O Comprovante não Fiscal: Sangria não permite Cupom NÃO Fiscal Vinculado");
    // The coupon number is trimmed and filled to 000123. With the receipt left empty, the driver
    // finds it through payment form 01.
    d.AbreCupomVinculado(" 123", "01", "", 10);
    d.LinhaCupomVinculado("TEF aprovado");
    d.FechaRelatorio();
    // Three lines give EC 103, so the EC 107 after each closing above is a feed of seven.
    d.PulaLinhas(3);
    const Cmds k = c.Impressora.ComandosSemConsulta();
    const Cmds esperado = {
        "\x01\x92",
        "\xDD\x20",
        "\x05\x20\x20" + Esp(18) + Pad("12345678909", 11),
        "\xD6" + Pad("Sangria", 78) + Z(5000, 9) + "00",
        B("\xD5\x00\x00\x00", 4) + Esp(10) + "00" + Z(5000, 10),
        "n" + Esp(48),  // the closing without a note still prints its one blank line
        "\x06\x20\x20" + Pad("OP", 8),
        "\xEC" "107",
        "\x10" + Pad("OP", 8),
        "n" + Pad("Linha um", 48),
        "\x06\x20\x20" + Pad("OP", 8),
        "\xEC" "107",
        "\x01\x92",
        "\xDE" "000123" "01" + Z(1000, 9),
        "n" + Pad("TEF aprovado", 48),
        "\x06\x20\x20" + Pad("OP", 8),
        "\xEC" "107",
        "\xEC" "103",
    };
    EXPECT_EQ(k, esperado);
}

TEST(SchalterDriver, ReadingsReductionAndPendingLinkedReceipts) {
    Componente c;
    TBrioECFSchalter& d = c.Driver();
    d.SetOperador("OP");
    d.LeituraX();
    // A reading by reduction number sends mode 02 with zeros in place of the two dates. One by
    // date sends mode 01, the dates as ddmmyy and zeros in place of the numbers.
    d.LeituraMemoriaFiscal(1, 100);
    d.LeituraMemoriaFiscal(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 3));
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"\x14" + Pad("OP", 8), "\xEC" "107", "\x15\x02" + std::string(12, '0') + "00010100",
                    "\x15\x01" "011226031226" + std::string(8, '0')}));
    c.Impressora.SetLeitura("LINHA 1\nLINHA 2\n");
    rtl::TStringList linhas;
    // An old line is put in first to show that the reading replaces the list instead of adding to
    // it.
    linhas.Add("velha");
    d.LeituraMemoriaFiscalSerial(1, 2, linhas);
    ASSERT_EQ(linhas.Count(), 2);
    EXPECT_EQ(linhas[1], "LINHA 2");
    d.LeituraMemoriaFiscalSerial(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 3), linhas);
    EXPECT_EQ(linhas.Count(), 2);
    // After a captured reading the expected reply must be one byte again, the length an ordinary
    // command answers with.
    EXPECT_EQ(d.BytesResp(), 1);
    d.LeituraXSerial(linhas);
    EXPECT_GE(linhas.Count(), 1);
    EXPECT_EQ(linhas[0].substr(0, 8), "\x1b" "f" "\x12" "0042" "1");

    // A coupon closed, one linked receipt of it pending: the reduction prints and cancels it.
    d.AbreCupom();
    d.VendeItem("1", "A", "00", 1, 10);
    d.SubtotalizaCupom();
    d.EfetuaPagamento("01", 10);
    d.FechaCupom();
    c.Impressora.SetVinculadoPendente(2, "01", 1000, 123);
    c.Impressora.LimpaRegistro();
    // While the receipt is pending, ReducaoZ only stops with this message. CorrigeEstadoErro is
    // what opens the receipt, marks it and cancels it, and the second ReducaoZ then goes through.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.ReducaoZ(); }),
              Prefixo + "Cupom Vinculado Pendente. Utilize a rotina CorrigeEstadoErro");
    d.CorrigeEstadoErro(false);
    const Cmds k = c.Impressora.ComandosSemConsulta();
    ASSERT_GE(k.size(), 5u);
    // The fields are those set as pending: coupon 123, form 01 and 1000 hundredths.
    EXPECT_NE(std::find(k.begin(), k.end(), "\xDE" "000123" "01" + Z(1000, 9)), k.end());
    EXPECT_NE(std::find(k.begin(), k.end(), "n" + Pad("** CANCELANDO VINCULO PENDENTE **", 48)), k.end());
    EXPECT_NE(std::find(k.begin(), k.end(), "\xC7\x20\x20" + Pad("OP", 8)), k.end());
    d.ReducaoZ();
    EXPECT_EQ(c.Impressora.CRZ(), 42);
    EXPECT_EQ(d.NumCRZ(), "0042");
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 0);
    // The clock change sends the time as seconds, minutes and hours, then the date.
    c.Impressora.LimpaRegistro();
    d.MudaHorarioVerao();
    const Cmds h = c.Impressora.ComandosSemConsulta();
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].size(), 14u);
    // The command is 14 bytes: one of command, six of time, a blank and six of date. Only the part
    // from offset 7 is compared, since the seconds may have moved on by the time of the check.
    EXPECT_EQ(h[0].substr(7), " " + rtl::FormatDateTime("ddmmyy", rtl::Now()));
}

TEST(SchalterDriver, RepliesAndRefusals) {
    Componente c;
    TBrioECFSchalter& d = c.Driver();
    c.Impressora.Recusa("\xEC", 200);
    // A code with no text of its own is reported by its number.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.PulaLinhas(1); }), Prefixo + "Erro na impressora Schalter (200)");
    c.Impressora.Recusa("\xEC", 81);
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { d.PulaLinhas(1); }), "FIM DE PAPEL");
    c->SetIgnorarErroSemPapel(true);
    c.Impressora.Recusa("\xEC", 81);
    // The same refusal 81 now has to pass silently; an exception here would fail the test.
    d.PulaLinhas(1);
    // A query answered by one byte that is not ESC: an error code.
    c.Impressora.Recusa("\xE4", 107);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.NumSerie(); }), Prefixo + "Comando inexistente");
    EXPECT_EQ(d.BytesResp(), 1);
    // A framed reply with a wrong check byte, even complete.
    c.Impressora.CheckErradoProximo();
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.NumSerie(); }), Prefixo + "CheckSum do Retorno não é válido.");
    // A failed version query reads as 2.04 until the next activation.
    {
        Componente outro;
        outro.Impressora.Recusa("\xE4", 2);
        EXPECT_EQ(outro.Driver().NumVersao(), "2" + std::string(1, rtl::FormatSettings().DecimalSeparator) + "04");
        EXPECT_FALSE(outro.Driver().FirmwareNovo());
        // The single command shows that FirmwareNovo() used the version kept from the failed query
        // and did not ask again.
        EXPECT_EQ(outro.Impressora.Comandos().size(), 1u);
    }
    // During a captured reading a lone byte is an error code.
    c.Impressora.Recusa("\x15\x04", 126);
    rtl::TStringList linhas;
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.LeituraMemoriaFiscalSerial(1, 2, linhas); }),
              Prefixo + "Comando fora da sequencia");
}

TEST(SchalterDriver, WireFaultsAndPrinting) {
    Componente c;
    TBrioECFSchalter& d = c.Driver();
    const auto t0 = std::chrono::steady_clock::now();
    c.Impressora.SetMudo(true);
    EXPECT_EQ(Erro<EBrioECFTimeOut>([&] { d.NumSerie(); }), "Impressora Schalter não está respondendo");
    c.Impressora.SetMudo(false);
    // Garbage: a lone byte reads as an error code, a broken frame fails its check.
    c.Impressora.ProximaResposta("x");
    // The letter "x" is byte 120, which is the code in the message.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.PulaLinhas(1); }), Prefixo + "Erro na impressora Schalter (120)");
    c.Impressora.ProximaResposta("\x1b" "f" + std::string(51, 'z'));
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.NumSerie(); }), Prefixo + "CheckSum do Retorno não é válido.");
    // Printing that lasts beyond the time-out: the status query goes unanswered.
    c.Impressora.SetImpressao(4000);
    EXPECT_EQ(Erro<EBrioECFTimeOut>([&] { d.PulaLinhas(1); }), "Impressora Schalter não está respondendo");
    // The printer is busy for 4000 ms and the call above gave up earlier. Without this pause the
    // rest of that printing would run into the checks that follow.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    c.Impressora.SetImpressao(0);
    c.Peer.SetModemLines(false, true);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.NumSerie(); }), "Impressora Schalter não está em linha");
    // The lines go back on at once, or every later command would end in the same off-line error.
    c.Peer.SetModemLines(true, true);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    // A short printing, a reply in slow pieces: both go through.
    c->SetTimeOut(3);
    c.Impressora.SetImpressao(500);
    d.PulaLinhas(1);
    c.Impressora.SetImpressao(0);
    c.Impressora.EmPedacos(5, 150);
    EXPECT_EQ(d.NumSerie(), "SC00012345");
}
