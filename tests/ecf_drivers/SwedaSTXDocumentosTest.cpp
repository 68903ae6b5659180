/*
 * Runs the Sweda STX driver through coupons, receipts, reports and small commands against a
 * simulated printer, and compares the exact command texts that arrive. Each test builds a
 * Componente, which joins the driver to the simulator; driver calls fill the log in Impressora,
 * and LimpaRegistro separates one phase from the next. ComandosSemConsulta leaves out the queries,
 * whereas Comandos also shows the status polls. Tables such as rates and payment forms are filled
 * in the driver before the call that looks them up, and registers, states and refusals are planted
 * in the simulator in the same way. Fields are separated by "|" and amounts use a decimal comma.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "tests/ecf_drivers/SwedaSTXTestSupport.h"

using swedastxtest::Componente;
using swedastxtest::Erro;
using Cmds = std::vector<std::string>;

namespace {

// Only the protocol letter differs from the default configuration; the tests use it to see fields
// that older protocols lack.
sim::TSwedaSTXSim::TConfig Protocolo(char letra) {
    sim::TSwedaSTXSim::TConfig c;
    c.Protocolo = letra;
    return c;
}

// The rate table as the component leaves it: T01 at 18 %, S02 at 5 % for services.
void Aliquotas(ecf::TBrioECFSwedaSTX& d) {
    auto& lista = d.Aliquotas();
    auto* t = lista.New();
    t->Indice = "T01";
    t->Aliquota = 18;
    auto* s = lista.New();
    s->Indice = "S02";
    s->Aliquota = 5;
    // The type reaches the printer as the first letter of the rate, so S02 is sent as "S05,00%"
    // where T01 gives "T18,00%".
    s->SetTipo('S');
}

}  // namespace

TEST(SwedaSTXDocumentos, CouponThroughThePrinter) {
    Componente c;
    auto& d = c.Driver();
    Aliquotas(d);
    d.AbreCupom();
    EXPECT_EQ(d.Estado(), ecf::estVenda);
    d.VendeItem("789", "ARROZ", "T01", 1.5, 2.99, 0, "UN", "%", "D", 0);
    // The blanks around the code are removed before sending. The discount of the next item does
    // not fit in the item command and follows it as "04|0,50".
    d.VendeItem("  12  ", "CORTE", "S02", 1, 10, 0, "UN", "%", "D", 0);
    d.VendeItem("5", "LEITE", "F1", 2, 4, 0.5, "LT", "$", "D", 0);
    EXPECT_NEAR(d.Subtotal(), 22.49, 1e-9);
    // A negative value is a discount, sent without its sign as "55|1,50" before the "64" that
    // closes the subtotal. The note appears in no command.
    d.SubtotalizaCupom(-1.5, "ignorada");
    EXPECT_EQ(d.Estado(), ecf::estPagamento);
    d.EfetuaPagamento("01", 30, "troco", false, 0);
    EXPECT_DOUBLE_EQ(d.TotalPago(), 30);
    d.FechaCupom("Obrigado, volte sempre", 0);
    EXPECT_EQ(d.Estado(), ecf::estLivre);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"01", "02|1,500|789|2,99|UN|T18,00%|ARROZ|T", "02|1,000|12|10,00|UN|S05,00%|CORTE|T",
                    "02|2,000|5|4,00|LT|F1|LEITE|T", "04|0,50", "55|1,50", "64", "06|01|30,00|troco",
                    "07|Obrigado, volte sempre"}));
}

TEST(SwedaSTXDocumentos, ItemOnAnOlderProtocolHasNoRoundingFlag) {
    Componente c(Protocolo('D'));
    auto& d = c.Driver();
    Aliquotas(d);
    // Protocol D has no place for the flag, so the setting does not stick: it reads back false and
    // the item ends at the description.
    d.SetArredondaItemMFD(true);
    d.VendeItem("789", "ARROZ", "T01", 1.5, 2.99, 0, "UN", "%", "D", 0);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"02|1,500|789|2,99|UN|T18,00%|ARROZ"}));
    EXPECT_FALSE(d.ArredondaItemMFD());
}

TEST(SwedaSTXDocumentos, ItemChecks) {
    Componente c;
    auto& d = c.Driver();
    Aliquotas(d);
    EXPECT_EQ(Erro<ecf::EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "T01", 10000, 1, 0, "UN", "%", "D", 0); }),
              "Quantidade deve ser inferior a 9999.");
    EXPECT_EQ(Erro<ecf::EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "T09", 1, 1, 0, "UN", "%", "D", 0); }),
              "Aliquota não encontrada: T09");
    // Both checks run before anything is sent, so a rejected item leaves nothing on the coupon.
    EXPECT_TRUE(c.Impressora.ComandosSemConsulta().empty());
    // A long description keeps 33 characters unless the long descriptions are on.
    const std::string longa(40, 'D');
    // With the flag on, the last field of the item changes from "T" to "A".
    d.SetArredondaItemMFD(true);
    d.VendeItem("1", longa, "N1", 1, 1, 0, "UN", "%", "D", 0);
    d.SetDescricaoGrande(true);
    d.VendeItem("1", longa, "I1", 1, 1, 0, "UN", "%", "D", 0);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"02|1,000|1|1,00|UN|N1|" + longa.substr(0, 33) + "|A",
                                                        "02|1,000|1|1,00|UN|I1|" + longa + "|A"}));
}

TEST(SwedaSTXDocumentos, ItemDiscountsSurchargesAndCancels) {
    Componente c;
    auto& d = c.Driver();
    // Item 0 means the last one, and its number is left out of the command. "A" selects "03" and
    // "D" selects "04"; only a percentage carries the "%" sign.
    d.DescontoAcrescimoItemAnterior(10, "A", "%", 0);
    d.DescontoAcrescimoItemAnterior(1.25, "D", "$", 3);
    d.CancelaDescontoAcrescimoItem(0, "D");
    // The last field tells what is cancelled: 2 for a discount, 1 for a surcharge. With item 0 the
    // command is a bare "69".
    d.CancelaDescontoAcrescimoItem(2, "D");
    d.CancelaDescontoAcrescimoItem(2, "A");
    d.CancelaItemVendido(4);
    d.SubtotalizaCupom(2, "");
    // A zero adjustment sends no "54" or "55", only the "64".
    d.SubtotalizaCupom(0, "");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"03|10,00%", "04|1,25|3", "69", "69|2|2", "69|2|1", "05|4", "54|2,00", "64", "64"}));
}

TEST(SwedaSTXDocumentos, ConsumerIdentificationAtOpeningOrClosing) {
    Componente c;
    auto& d = c.Driver();
    d.Consumidor().AtribuiConsumidor("12345678909", "JOSE", "RUA A");
    d.AbreCupom();
    // The consumer was already identified before the opening "01", so the closing does not send
    // the data again.
    d.FechaCupom("", 0);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"12|12345678909|JOSE|RUA A|0", "01", "07|"}));

    c.Impressora.LimpaRegistro();
    // An empty address keeps its separator, giving "MARIA||0", so the fields after it do not move.
    d.Consumidor().AtribuiConsumidor("12345678909", "MARIA", "");
    d.AbreCupom();
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"12|12345678909|MARIA||0", "01"}));
}

TEST(SwedaSTXDocumentos, CancelReversesTheLinkedReceiptsFirst) {
    Componente c;
    auto& d = c.Driver();
    // Two linked receipts are pending, so the group "07|", "52", "07|" is sent twice before the
    // "08" that cancels the coupon.
    c.Impressora.SetRegistro("L8", "0002");
    d.CancelaCupom(0);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"07|", "52", "07|", "07|", "52", "07|", "08"}));
    // From a report, the report is closed first.
    c.Impressora.LimpaRegistro();
    c.Impressora.SetRegistro("L8", "0000");
    c.Impressora.SetEstado('A', 'G');
    d.CancelaCupom(0);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"07|", "08"}));
}

TEST(SwedaSTXDocumentos, NonFiscalReceipt) {
    Componente c;
    auto& d = c.Driver();
    auto* cnf = d.ComprovantesNaoFiscais().New();
    cnf->Indice = "01";
    // The item is sent by its description, trimmed, and not by its index. The payment form goes by
    // index.
    cnf->Descricao = " SUPRIMENTO ";
    auto* fpg = d.FormasPagamento().New();
    fpg->Indice = "01";
    fpg->Descricao = "DINHEIRO";
    // An unknown index fails before anything is sent; the list checked below starts with the "20"
    // of the next call.
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { d.RegistraItemNaoFiscal("7", 1, ""); }), "Indice não encontrado!");
    d.NaoFiscalCompleto("01", 2345.5, "01", "obs", 0);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"20", "21|SUPRIMENTO|2345,50", "64", "06|01|2345,50|", "07|obs"}));

    // A refused item cancels the receipt and the error passes.
    c.Impressora.LimpaRegistro();
    c.Impressora.Recusa("21", 41);
    EXPECT_NE(Erro<ecf::EBrioECFSemResposta>([&] { d.NaoFiscalCompleto("01", 5, "01", "", 0); }).find("Erro (0041)"),
              std::string::npos);
    const Cmds cmds = c.Impressora.ComandosSemConsulta();
    ASSERT_FALSE(cmds.empty());
    // Only the last command is checked: whatever was sent around the refusal, the receipt must end
    // cancelled with "08".
    EXPECT_EQ(cmds.back(), "08");
}

TEST(SwedaSTXDocumentos, ManagementReportAndLinkedReceipt) {
    Componente c;
    auto& d = c.Driver();
    auto* rg = d.RelatoriosGerenciais().New();
    rg->Indice = "02";
    rg->Descricao = "RELATORIO GERENCIAL";
    EXPECT_EQ(Erro<ecf::EBrioECFErro>([&] { d.AbreRelatorioGerencial(5); }),
              "Relatório Gerencial: 5 não foi cadastrado.");
    // Index 0 opens the one report registered here. It is named by its description cut to 15
    // characters, "RELATORIO GEREN".
    d.AbreRelatorioGerencial(0);
    std::string texto;
    // Forty lines of 21 characters make 840, and the text must still go out as a single "25"
    // command.
    for (int i = 0; i < 40; ++i) texto += std::string(20, 'x') + "\n";
    d.LinhaRelatorioGerencial(texto, 0);
    d.FechaRelatorio();
    d.AbreCupomVinculado("123", "02", "", 10);
    // A text without a final line break gets one, while the report text above, which already ends
    // in one, is sent unchanged.
    d.LinhaCupomVinculado("via do cliente");
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"43|RELATORIO GEREN", "25|" + texto, "07|", "50|02|10,00", "25|via do cliente\n"}));
    // Outside a report, closing it sends nothing.
    c.Impressora.LimpaRegistro();
    c.Impressora.SetEstado('A', 'A');
    d.FechaRelatorio();
    EXPECT_TRUE(c.Impressora.ComandosSemConsulta().empty());
}

TEST(SwedaSTXDocumentos, BarCodeInAReportGoesAsItsOwnCommand) {
    Componente c;
    auto& d = c.Driver();
    const std::string barra = d.TraduzirTagBloco("<ean13>", " 789 ");
    // The code is trimmed and filled with zeros to 12 digits. The bytes 02 and 03 mark where the
    // bar code begins and ends inside the text, so that the report can split it out. The literal
    // is broken after \x02 because the digits that follow would otherwise be read as part of the
    // escape.
    EXPECT_EQ(barra, "\x02" "10|C|000000000789|1|16|2|2|A|0\x03");
    d.LinhaRelatorioGerencial("antes\n" + barra + "\ndepois", 0);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"25|antes\n", "10|C|000000000789|1|16|2|2|A|0", "25|\ndepois\n"}));
}

TEST(SwedaSTXDocumentos, TagTranslation) {
    Componente c(Protocolo('E'));
    auto& d = c.Driver();
    EXPECT_EQ(d.TraduzirTag("<e>"), "\x16\xab");
    EXPECT_EQ(d.TraduzirTag("<c>"), "\x16" "A");
    EXPECT_EQ(d.TraduzirTag("</n>"), "\x16\xaf");
    // A style tag with no equivalent vanishes. In blocks, the code128 bar code is dropped with its
    // content, but a tag that is no bar code keeps the text between its marks.
    EXPECT_EQ(d.TraduzirTag("<i>"), "");
    EXPECT_EQ(d.TraduzirTagBloco("<code128>", "ABC"), "");
    EXPECT_EQ(d.TraduzirTagBloco("<b>", "ABC"), "ABC");
    // EAN-8 takes 7 digits here, so 123456789 is cut to 1234567.
    EXPECT_EQ(d.TraduzirTagBloco("<ean8>", "123456789"), "\x02" "10|D|1234567|1|16|2|2|A|0\x03");
}

TEST(SwedaSTXDocumentos, SmallCommands) {
    Componente c(Protocolo('E'));
    auto& d = c.Driver();
    d.CortaPapel(true);
    d.CortaPapel(false);
    // The operator's name is cut to 20 characters, giving "OPERADOR DO CAIXA NU".
    d.IdentificaOperador("OPERADOR DO CAIXA NUMERO 1");
    d.IdentificaPAF("PAF 1.0", "ABC");
    // Both texts are padded to the full width of the paper, so each takes a line of its own. The
    // second argument, "ABC", is sent first.
    const std::string col(static_cast<size_t>(d.Colunas()), ' ');
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"62|1", "62|2", "56|OPERADOR DO CAIXA NU", "39|D|ABC" + col.substr(3) + "PAF 1.0" + col.substr(7)}));
    Componente velho(Protocolo('D'));
    // Protocol D takes the cut command without the field that selects the kind of cut.
    velho.Driver().CortaPapel(true);
    EXPECT_EQ(velho.Impressora.ComandosSemConsulta(), (Cmds{"62"}));
}

TEST(SwedaSTXDocumentos, PrintingCommandsWaitUntilThePrinterIsDone) {
    Componente c;
    auto& d = c.Driver();
    // The printer reports itself busy for two polls, so the opening is followed by three "34": two
    // busy answers and the one that ends the wait.
    c.Impressora.SetOcupado(2);
    d.AbreCupom();
    // The status is polled until the document state is no longer a printing one.
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"01", "34", "34", "34"}));
    EXPECT_FALSE(d.AguardaImpressao());

    // A "-" answer ends the wait at once.
    c.Impressora.LimpaRegistro();
    c.Impressora.Recusa("07", 0, '-');
    d.FechaCupom("", 0);
    // No "34" follows the "07|", so the driver did not poll after this answer.
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"07|"}));

    // An error reported by the status poll fails the command.
    c.Impressora.SetOcupado(0, 121);
    EXPECT_NE(Erro<ecf::EBrioECFSemResposta>([&] { d.AbreCupom(); }).find("Erro (0121) Erro mecânico na impressora!"),
              std::string::npos);
}
