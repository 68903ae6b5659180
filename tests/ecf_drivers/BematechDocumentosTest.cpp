// Non-fiscal receipts, reports, linked receipts and printer commands of the
// Bematech driver, against the simulated printer.
#include <gtest/gtest.h>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFBematechProtocolo.h"
#include "tests/ecf_drivers/BematechTestSupport.h"

using bematechtest::Componente;
using bematechtest::ESC;
using bematechtest::Erro;

namespace {


}  // namespace

// On this protocol each call sends its own command at once, so the first five commands follow the
// order of the calls.
TEST(BematechDocumentos, NonFiscalReceiptOnTheFSProtocol) {
    Componente c;
    auto& d = c.Driver();
    d.AbreNaoFiscal("12345678909", "", "RUA A");  // an address goes only behind a name
    d.RegistraItemNaoFiscal("SA", 50, "");
    d.SubtotalizaNaoFiscal(0, "");
    d.EfetuaPagamentoNaoFiscal("01", 50, "", false);
    d.FechaNaoFiscal("", 0);
    const auto cmds = c.Impressora.Comandos();
    ASSERT_GE(cmds.size(), 5u);
    // The document is padded with blanks to 29 characters: 11 digits and 18 blanks. The address is
    // not among them.
    EXPECT_EQ(cmds[0], "M12345678909" + std::string(18, ' '));
    // The withdrawal "SA" goes to the printer as number 29, and 50.00 as 14 digits in cents.
    EXPECT_EQ(cmds[1], "N29" "00000000005000");
    // The subtotal is sent even when there is no discount or surcharge, with a zero value.
    EXPECT_EQ(cmds[2], "Oa" "00000000000000");
    EXPECT_EQ(cmds[3], "H01" "00000000005000");
    // With no message the close still carries a line feed.
    EXPECT_EQ(cmds[4], "\"\n");
    EXPECT_FALSE(c.Impressora.NaoFiscalAberto());
    EXPECT_EQ(c.Impressora.PagoCentavos(), 5000);

    d.AbreNaoFiscal("", "", "");
    EXPECT_EQ(c->Estado(), ecf::estNaoFiscal);
    d.CancelaNaoFiscal();
    EXPECT_EQ(c.Impressora.Comandos().back(), "Q");
    EXPECT_FALSE(c.Impressora.NaoFiscalAberto());
}

TEST(BematechDocumentos, NonFiscalReceiptOnTheESCProtocolIsOneCommand) {
    Componente c(ESC());
    auto& d = c.Driver();
    d.AbreNaoFiscal("", "", "");
    d.RegistraItemNaoFiscal("01", 20, "");
    // This protocol sends item, value and payment form together, so there is room for one item.
    // The refused second item does not disturb the first, which is closed normally below.
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { d.RegistraItemNaoFiscal("02", 5, ""); }),
              "Essa versão de ECF apenas permite o registro de 1 Item não Fiscal");
    // No command goes out; the driver itself takes the discount off, 20 - 5 = 15.
    d.SubtotalizaNaoFiscal(-5, "");
    d.EfetuaPagamentoNaoFiscal("02", 15, "", false);
    EXPECT_TRUE(c.Impressora.Comandos().empty());  // nothing sent before the close
    d.FechaNaoFiscal("", 0);
    auto cmds = c.Impressora.Comandos();
    ASSERT_FALSE(cmds.empty());
    // The form's index has become its name, padded to 16 characters. The literal is split after
    // \x19 because a hex escape takes in as many hex digits as follow it.
    EXPECT_EQ(cmds.back(), "\x19" "01" "00000000001500" "Cartao Credito  ");

    // Discounts that take the value to 0: nothing is printed.
    c.Impressora.LimpaRegistro();
    d.AbreNaoFiscal("", "", "");
    d.RegistraItemNaoFiscal("01", 20, "");
    // The discount is larger than the item, so nothing is left to receive and the close sends no
    // command.
    d.SubtotalizaNaoFiscal(-25, "");
    d.FechaNaoFiscal("", 0);
    EXPECT_TRUE(c.Impressora.Comandos().empty());

    // The form is looked up in the printer's table by index, and 09 is not in it.
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { d.NaoFiscalCompleto("01", 10, "09", "", 0); }),
              "Forma de pagamento: 09 não encontrada");
}

TEST(BematechDocumentos, ReportsAndLinkedReceipts) {
    Componente c;  // thermal, 48 columns
    auto& d = c.Driver();
    d.AbreRelatorioGerencial(0);
    EXPECT_EQ(c.Impressora.Comandos().back(), "\x14");
    EXPECT_EQ(c->Estado(), ecf::estRelatorio);
    c.Impressora.LimpaRegistro();
    // 700 characters in lines of 10 + LF: two commands, the first up to the last LF within 620.
    std::string texto;
    // 64 lines of 11 characters are 704, cut to 700, so the text ends within a line.
    for (int i = 0; i < 64; ++i) texto += std::string(10, 'a' + i % 26) + "\n";
    texto = texto.substr(0, 700);
    d.LinhaRelatorioGerencial(texto, 0);
    auto cmds = c.Impressora.Comandos();
    ASSERT_EQ(cmds.size(), 2u);
    // 56 lines of 11 make 616, and a 57th would reach 627, over the limit of 620. The cut falls
    // between lines, and the rest goes with the same command byte.
    EXPECT_EQ(cmds[0], "\x14" + texto.substr(0, 616));
    EXPECT_EQ(cmds[1], "\x14" + texto.substr(616));
    // A line of exactly the columns followed by LF: the LF is not sent as a blank line.
    c.Impressora.LimpaRegistro();
    d.LinhaRelatorioGerencial(std::string(48, 'z') + "\r\n", 0);
    cmds = c.Impressora.Comandos();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0], "\x14" + std::string(48, 'z') + "\n");
    d.FechaRelatorio();
    EXPECT_FALSE(c.Impressora.RelatorioAberto());
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { d.AbreRelatorioGerencial(3); }),
              "Relatório Gerencial: 03 não foi cadastrado.");

    c.Impressora.LimpaRegistro();
    // The COO is filled to six digits, the value goes in cents, and the form's index is replaced
    // by its 16-character name.
    d.AbreCupomVinculado("123", "02", "", 12.5);
    EXPECT_EQ(c.Impressora.Comandos().back(), "BCartao Credito  " "00000000001250" "000123");
    EXPECT_TRUE(c.Impressora.VinculadoAberto());
    d.LinhaCupomVinculado("via do cliente");
    EXPECT_EQ(c.Impressora.Comandos().back(), "Cvia do cliente");
    d.FechaRelatorio();
    EXPECT_FALSE(c.Impressora.VinculadoAberto());
    // As with the reports, an index that the printer's table lacks is refused by the driver with
    // the index in the message.
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { d.AbreCupomVinculado("1", "07", "", 1); }),
              "Forma de Pagamento: 07 não foi cadastrada.");
}

TEST(BematechDocumentos, PrinterCommands) {
    Componente c;
    auto& d = c.Driver();
    d.IdentificaPAF("QUENDOR 1.0", "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(d.PAF().size(), 84u);
    // What is sent is the stored identification itself behind the command's two characters.
    EXPECT_EQ(c.Impressora.Comandos().back(), ">@" + d.PAF());
    d.MudaHorarioVerao(true);
    EXPECT_TRUE(c.Impressora.HorarioVerao());
    c.Impressora.LimpaRegistro();
    d.MudaHorarioVerao(true);  // already on: only the flag is read
    EXPECT_EQ(c.Impressora.Comandos().size(), 1u);
    EXPECT_TRUE(d.HorarioVerao());
    d.MudaArredondamento(false);
    // The length is given because the second byte is NUL and would otherwise end the string.
    EXPECT_EQ(c.Impressora.Comandos().back(), std::string("'\0", 2));
    c.Impressora.LimpaRegistro();
    d.CortaPapel(false);  // no report open on an MFD printer: nothing printed
    for (const auto& cmd : c.Impressora.Comandos()) EXPECT_EQ(cmd[0], '#') << cmd;  // only the state reading
    // The default printer is thermal and has no needles. The ESC printer below accepts the
    // command.
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { d.ImpactoAgulhas(2); }),
              "Comando para aumentar o impacto das agulhas não disponível neste modelo de ECF.");

    Componente esc(ESC("010310"));
    // The force is held between 1 and 3: 5 goes as 3, and 0 further down goes as 1.
    esc.Driver().ImpactoAgulhas(5);
    EXPECT_EQ(esc.Impressora.Comandos().back(), "|3");
    esc.Driver().ImpactoAgulhas(0);
    EXPECT_EQ(esc.Impressora.Comandos().back(), "|1");
}

TEST(BematechDocumentos, WithdrawalThroughTheComponentOnTheESCProtocol) {
    Componente c(ESC());
    c->Sangria(50, "", "Sangria", "Dinheiro");
    const auto cmds = c.Impressora.Comandos();
    ASSERT_FALSE(cmds.empty());
    // A withdrawal uses the same single command as the non-fiscal receipt, with "SA" in the item's
    // place and no separate opening or close.
    EXPECT_EQ(cmds.back(), "\x19" "SA" "00000000005000" "Dinheiro        ");
}
