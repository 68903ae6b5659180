// The Yanco driver through the printer component, over a pseudo-terminal, against the simulated
// Yanco printer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFYancoProtocolo.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/YancoTestSupport.h"

using namespace ecf;
using yancotest::Componente;
using yancotest::Erro;
using Cmds = std::vector<std::string>;

namespace {

// Drives the Yanco driver through real frames on a pseudo-terminal and checks both ends: what the
// driver reports and what the simulated printer got. A test usually builds a Componente, issues
// sales, readings or faults, then compares the printer's command journal with literal command
// strings. Comandos() holds the whole journal, while ComandosSemConsulta() leaves out the status
// queries the driver adds by itself. The journal keeps growing, so LimpaRegistro() has to come
// before a step whose commands are to be compared alone. Printer state such as the day and
// document codes is set on the simulator before the driver is asked.
std::string Txt(const std::string& s, int n) { return yanco::Texto(s, n); }
std::string Esp(int n) { return std::string(static_cast<size_t>(n), ' '); }
// Starts the messages for errors found in the printer's reply. Failures of the line itself, such
// as a missing acknowledgement, come without it.
const std::string Prefixo = "Erro retornado pela Impressora: Yanco\n\n";

// Counts from its construction on the steady clock, so a change of the system time during a test
// can't disturb the limit it is compared with.
class Cronometro {
public:
    double Segundos() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FInicio).count();
    }

private:
    std::chrono::steady_clock::time_point FInicio = std::chrono::steady_clock::now();
};

}  // namespace

TEST(YancoDriver, ActivationEchoesAndSetsTheLine) {
    // The false leaves the component inactive, so that the test can make the activation itself and
    // see its first frames.
    Componente c({}, false);
    c->Ativar();
    EXPECT_TRUE(c.Driver().Ativo());
    EXPECT_EQ(c.Driver().ModeloStr(), "Yanco");
    EXPECT_EQ(c.Driver().RFDID(), "YA");
    // The sum covers STX to ETX: 2 + 193 for "0001" + 419 for "1FBRIO" + 3 = 617 = 0x0269, sent
    // high byte first. STX is a literal of its own because a hex escape would swallow the digits
    // after it.
    EXPECT_TRUE(c.Peer.LineSettings().HardFlow);
    // The first command after construction carries sequence 0001.
    EXPECT_EQ(c.Peer.Received().substr(0, 14), std::string("\x02" "00011FBRIO\x03\x02\x69", 14));
    ASSERT_GE(c.Impressora.Comandos().size(), 2u);
    EXPECT_EQ(c.Impressora.Comandos()[0], "1FBRIO");
    // The first frame takes 14 bytes (1 + 4 + 6 + 1 + 2), so the second one starts at offset 14.
    EXPECT_EQ(c.Peer.Received().substr(14, 5), "\x02" "0002");
    // After 9999 the sequence starts again at 0001.
    c.Driver().SetSequencia(9999);
    c.Peer.ClearReceived();
    c.Driver().AbreGaveta();
    // Comparing the whole buffer also proves that opening the drawer sends one frame and no status
    // query around it.
    EXPECT_EQ(c.Peer.Received(), yanco::MontaFrame(1, "26"));
    EXPECT_EQ(c.Driver().ArquivoIni(), c.Pasta.File("BrioECFYanco.ini"));
}

TEST(YancoDriver, ActivationFailures) {
    {
        Componente c({}, false);
        // The reply has the expected sequence and command but brings back OUTRO instead of the
        // BRIO that was sent. A device that answers without the right echo must not leave the
        // driver active.
        c.Impressora.ProximaResposta(std::string("\x02" "00011F", 7) + "OUTRO\x03\x01\x01");
        EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { c->Ativar(); }), "Erro inicializando a impressora Yanco");
        EXPECT_FALSE(c.Driver().Ativo());
    }
    {
        Componente c({}, false);
        // A file port can't carry the two-way protocol, so activation is refused with a message
        // about the port, and the driver stays inactive.
        c->SetPorta("FILE:" + c.Pasta.File("saida.txt"));
        EXPECT_EQ(Erro<EBrioECFErro>([&] { c->Ativar(); }),
                  "Esse modelo de impressora requer\nPorta Serial:  (COM1, COM2, COM3, ...)");
        EXPECT_FALSE(c.Driver().Ativo());
    }
}

// Follows one coupon from opening to closing. State and amounts are checked on the way, and the
// journal is compared at the end, so a change in field width, decimals or command order shows up
// there.
TEST(YancoDriver, CouponThroughTheSimulator) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    d.AbreCupom();
    EXPECT_EQ(d.Estado(), estVenda);
    d.VendeItem("1", "GASOLINA", "01", 2, 5.5);
    d.VendeItem("2", "OLEO", "02", 1.5, 2.99);
    d.VendeItem("3", "ARROZ", "01", 1, 10, 10, "UN", "%", "D");
    d.SubtotalizaCupom(-1.25);
    EXPECT_EQ(d.Estado(), estPagamento);
    d.EfetuaPagamento("01", 20);
    d.EfetuaPagamento("03", 5.5);
    EXPECT_DOUBLE_EQ(d.TotalPago(), 25.5);
    // 2 x 5.50 = 11.00, 1.5 x 2.99 = 4.485 counted as 4.49, and 10.00 less 10% = 9.00; less the
    // 1.25 discount this gives 23.24. The payments of 25.50 do not change it.
    EXPECT_DOUBLE_EQ(d.Subtotal(), 23.24);
    d.FechaCupom("Obrigado\r\nVolte sempre");
    EXPECT_EQ(c.Impressora.Documento(), '1');
    EXPECT_DOUBLE_EQ(d.TotalPago(), 0);
    EXPECT_EQ(d.Estado(), estLivre);

    // Amounts travel as zero-padded digits without a separator. An item has the price (9 digits),
    // quantity (7) and total (12), each with three decimals: 5.5 is 000005500 and 4.485 is
    // 000000004485. The item number is put before the description inside its 30 characters. The
    // 10% discount goes as a separate command with a zero value and 1000 for the percentage. The
    // closing message loses its line break and is padded to 168.
    const Cmds esperado = {
        "130",
        "14" + Txt("1", 13) + Txt("001 GASOLINA", 30) + "000005500" "0002000" "000000011000" "01" "0",
        "14" + Txt("2", 13) + Txt("002 OLEO", 30) + "000002990" "0001500" "000000004485" "02" "0",
        "14" + Txt("3", 13) + Txt("003 ARROZ", 30) + "000010000" "0001000" "000000010000" "01" "0",
        "18" "000000000000" "1000" "1",
        "1B" "0000000001250" "0000" "0",
        "1501" "0000000020000",
        "1503" "0000000005500",
        "1600" + Txt("ObrigadoVolte sempre", 168),
    };
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), esperado);
    // Every command of the journal went out in a frame the log shows, and its reply came back.
    const std::string log = c.Log();
    for (const std::string& k : c.Impressora.Comandos()) EXPECT_NE(log.find(k + "[ETX]"), std::string::npos) << k;
    EXPECT_NE(log.find("RX <- [STX]"), std::string::npos);
    EXPECT_NE(log.find("14" + Txt("3", 13) + Txt("003 ARROZ", 30)), std::string::npos);
}

// Sells through the component, which turns tax codes into the printer's two-digit index before the
// driver builds the command. The direct driver calls in the other tests pass that index
// themselves.
TEST(YancoDriver, ThroughTheComponentWithTaxCodes) {
    Componente c;
    c->AbreCupom();
    c->VendeItem("1", "ETANOL", "T1", 10, 3.99, 0, "LT");
    c->VendeItem("2", "LUBRIFICANTE", "F", 1, 20, 0, "UN");
    c->VendeItem("3", "FILTRO", "12", 1, 15, 0, "UN");
    c->SubtotalizaCupom(0);
    c->EfetuaPagamento("01", 100);
    c->FechaCupom();
    const Cmds k = c.Impressora.ComandosSemConsulta();
    // Opening, three items, payment and closing make six: a subtotal without discount or surcharge
    // sends nothing. The assertion also guards the indexing below.
    ASSERT_EQ(k.size(), 6u);
    // The item command ends with the index and a final 0: T1 gives 01, F gives 14, and the plain
    // rate 12 is looked up and gives 02.
    EXPECT_EQ(k[1].substr(k[1].size() - 3), "010");
    EXPECT_EQ(k[2].substr(k[2].size() - 3), "140");
    EXPECT_EQ(k[3].substr(k[3].size() - 3), "020");
    EXPECT_EQ(k[4], "1501" "0000000100000");
}

// The paid amount is written to the driver's .ini at each payment, so a program restarted in the
// middle of a coupon still knows that 10 + 5.5 = 15.5 was paid.
TEST(YancoDriver, PaidAmountSurvivesARestart) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    d.AbreCupom();
    d.VendeItem("1", "A", "01", 1, 30);
    d.SubtotalizaCupom(0);
    d.EfetuaPagamento("01", 10);
    d.EfetuaPagamento("03", 5.5);
    EXPECT_DOUBLE_EQ(d.TotalPago(), 15.5);
    EXPECT_DOUBLE_EQ(ini::TIniFile(d.ArquivoIni()).ReadFloat("Variaveis", "TotalPago", -1), 15.5);
    {
        // Plays the restarted program: a second component over the same folder, not activated, so
        // the amount can only come from the file.
        Componente outro({}, false, c.Pasta.Path());
        EXPECT_DOUBLE_EQ(outro.Driver().TotalPago(), 15.5);
    }
    // The application path is global to the process, so it is set to this test's folder again once
    // the second component is gone.
    rtl::SetApplicationPath(c.Pasta.Path());
    // After the subtotal, a second subtotal sends nothing.
    c.Impressora.LimpaRegistro();
    d.SubtotalizaCupom(-3);
    EXPECT_TRUE(c.Impressora.ComandosSemConsulta().empty());
    d.EfetuaPagamento("01", 20);
    d.FechaCupom();
    // The default of -1 tells a stored zero from a missing key: closing must write the 0, not
    // merely drop the entry.
    EXPECT_DOUBLE_EQ(ini::TIniFile(d.ArquivoIni()).ReadFloat("Variaveis", "TotalPago", -1), 0);
}

TEST(YancoDriver, ItemRulesAndCancels) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "01", 10000, 1); }),
              "Quantidade deve ser inferior a 9999.");
    // The quantity is refused before anything goes out; even the full journal, queries included,
    // is empty.
    EXPECT_TRUE(c.Impressora.Comandos().empty());
    d.AbreCupom();
    d.VendeItem("1", std::string(40, 'd'), "01", 1, 1.25, 1.25, "UN", "$", "A");
    d.VendeItem("2", "B", "02", 1, 3);
    d.CancelaItemVendido(1);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.CancelaItemVendido(1); }), Prefixo + "Impossível cancelar item");
    // In cents: cancelling item 1 takes away its 1.25, but the 1.25 surcharge sent as a separate
    // command stays, beside the 3.00 of item 2.
    EXPECT_EQ(c.Impressora.Subtotal(), 425);
    d.CancelaCupom();
    EXPECT_EQ(c.Impressora.Documento(), '1');
    EXPECT_EQ(d.Estado(), estLivre);
    const Cmds k = c.Impressora.ComandosSemConsulta();
    // The refused second cancel counts too, as k[5], because the printer received it before
    // answering with the error.
    ASSERT_EQ(k.size(), 7u);
    // Offset 15 skips the 2-character command and the 13-character code. "001 " takes four of the
    // 30 places, so 26 of the 40 letters are left.
    EXPECT_EQ(k[1].substr(15, 30), "001 " + std::string(26, 'd'));
    EXPECT_EQ(k[2], "18" "000000001250" "0000" "2");
    EXPECT_EQ(k[4], "35001" + Esp(20));
    EXPECT_EQ(k[6], "1D");
    // A cancel with no coupon open cancels the last one.
    c.Impressora.LimpaRegistro();
    d.CancelaCupom();
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), Cmds{"1E"});
}

TEST(YancoDriver, CancelInPaymentLeavesThePaymentPhase) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    d.AbreCupom();
    d.VendeItem("1", "A", "01", 1, 30);
    // No subtotal was asked for: the payment alone takes the driver to the payment phase. The
    // cancel must then clear both the phase and the amount.
    d.EfetuaPagamento("01", 10);
    EXPECT_EQ(d.Estado(), estPagamento);
    d.CancelaCupom();
    EXPECT_EQ(d.Estado(), estLivre);
    EXPECT_DOUBLE_EQ(d.TotalPago(), 0);
    // The next coupon starts in sale, numbering its items from 1.
    d.AbreCupom();
    d.VendeItem("9", "NOVO", "01", 1, 1);
    EXPECT_EQ(d.Estado(), estVenda);
    EXPECT_EQ(c.Impressora.ComandosSemConsulta().back().substr(15, 8), "001 NOVO");
}

TEST(YancoDriver, StatusGettersAndState) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    // The state is worked out from two printer codes. An open document wins over the day: day 3
    // with document 1 requires an X reading, but with document 2 it is a sale. An unlisted day
    // code gives estDesconhecido.
    const struct {
        char dia, doc;
        TBrioECFEstado e;
    } casos[] = {{'2', '1', estLivre}, {'3', '1', estRequerX}, {'4', '1', estBloqueada},
                 {'3', '2', estVenda}, {'2', '4', estPagamento}, {'9', '1', estDesconhecido}};
    for (const auto& k : casos) {
        c.Impressora.SetDia(k.dia);
        c.Impressora.SetDocumento(k.doc);
        EXPECT_EQ(d.Estado(), k.e) << k.dia << k.doc;
    }
    // The last case left an unknown day code, so a normal day is put back before the other getters
    // are tried.
    c.Impressora.SetDia('2');
    c.Impressora.SetDocumento('1');
    EXPECT_FALSE(d.GavetaAberta());
    d.AbreGaveta();
    EXPECT_TRUE(d.GavetaAberta());
    EXPECT_FALSE(d.PoucoPapel());
    c.Impressora.SetPoucoPapel(true);
    EXPECT_TRUE(d.PoucoPapel());
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy", d.DataMovimento()), "16/12/2026");
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d.DataHora()), "16/12/2026 14:35:00");
    EXPECT_FALSE(d.ChequePronto());
}

TEST(YancoDriver, IdentificationCountersAndTotals) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    EXPECT_EQ(d.NumSerie(), "YA00012345");
    EXPECT_EQ(d.NumVersao(), "21");
    EXPECT_EQ(d.NumECF(), "001");
    EXPECT_EQ(d.NumCupom(), "000122");
    EXPECT_EQ(d.NumCRO(), "0002");
    EXPECT_EQ(d.NumCRZ(), "0041");
    EXPECT_EQ(d.CNPJ(), "12345678000195");
    EXPECT_EQ(d.IE(), "110042490114");
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 15000);

    d.AbreCupom();
    d.VendeItem("1", "A", "01", 1, 10, 1, "UN", "$", "D");
    d.VendeItem("2", "B", "14", 1, 5);
    d.VendeItem("3", "C", "15", 1, 2);
    d.VendeItem("4", "D", "16", 1, 1);
    d.CancelaItemVendido(4);
    d.SubtotalizaCupom(0.5);
    d.EfetuaPagamento("01", 50);
    d.FechaCupom();
    // The gross sale counts the cancelled item: 10 + 5 + 2 + 1 = 18. The grand total takes the net
    // value: 18 - 1 discount - 1 cancelled + 0.50 surcharge = 16.50 on top of 15000. The non-taxed
    // total is 0 because its one item was cancelled.
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 18);
    EXPECT_DOUBLE_EQ(d.TotalDescontos(), 1);
    EXPECT_DOUBLE_EQ(d.TotalAcrescimos(), 0.5);
    EXPECT_DOUBLE_EQ(d.TotalCancelamentos(), 1);
    EXPECT_DOUBLE_EQ(d.TotalSubstituicaoTributaria(), 5);
    EXPECT_DOUBLE_EQ(d.TotalIsencao(), 2);
    EXPECT_DOUBLE_EQ(d.TotalNaoTributado(), 0);
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 15016.5);
    EXPECT_EQ(d.NumCupom(), "000123");
    // Text that isn't a number in the register reads as zero instead of raising an error.
    c.Impressora.SetRegistro(72, "abc");
    EXPECT_DOUBLE_EQ(d.Subtotal(), 0);
}

TEST(YancoDriver, TablesFromThePrinter) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    TBrioECFAliquotas& a = d.Aliquotas();
    // Empty slots are left out of the list, but each entry keeps the printer's own index: the
    // third rate has index 04, not 03. The payment forms do the same with 01 and 03.
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0]->Indice, "01");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 18);
    EXPECT_EQ(a[2]->Indice, "04");
    EXPECT_DOUBLE_EQ(a[2]->Aliquota, 5);
    TBrioECFFormasPagamento& f = d.FormasPagamento();
    ASSERT_EQ(f.Count(), 2);
    EXPECT_EQ(f[0]->Indice, "01");
    EXPECT_EQ(f[0]->Descricao, "DINHEIRO");
    EXPECT_EQ(f[1]->Indice, "03");
    EXPECT_EQ(f[1]->Descricao, "CARTAO");

    // The code is both input and output: it comes back as the index to send. F, N and T codes are
    // translated without a rate, hence the null result; a plain rate such as 5 is searched in the
    // table and returns its row.
    std::string cod = "F1";
    EXPECT_EQ(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "14");
    cod = "N";
    d.AchaICMSAliquota(cod);
    EXPECT_EQ(cod, "16");
    cod = "T4";
    EXPECT_EQ(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "04");
    cod = "5";
    ASSERT_NE(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "04");

    // Each rate reads the register of its own slot, also after the empty slot 3.
    d.AbreCupom();
    d.VendeItem("1", "A", "01", 1, 10);
    d.VendeItem("2", "B", "04", 1, 4);
    c.Impressora.LimpaRegistro();
    d.LerTotaisAliquota();
    EXPECT_DOUBLE_EQ(a[0]->Total, 10);
    EXPECT_DOUBLE_EQ(a[1]->Total, 0);
    EXPECT_DOUBLE_EQ(a[2]->Total, 4);
    // The register is 053 plus the slot, so slot 4 reads 057. Counting list positions instead
    // would read 056, the register of the empty slot.
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"34054", "34055", "34057"}));

    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.AbreCupomVinculado("", "07", "", 1); }),
              "Forma de Pagamento: 07 não foi cadastrada.");
}

// Runs the readings and reports in one sequence, since the command for a call depends on what came
// before: the X reading that opens the day carries the operator while the next is a plain 121, and
// FechaRelatorio sends 2C after a management report but 1600 after a linked receipt.
TEST(YancoDriver, ReadingsReportsAndLinkedReceipt) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    d.SetOperador("MARIA");
    c.Impressora.SetDia('3');
    d.LeituraX();
    d.LeituraX();
    d.AbreRelatorioGerencial();
    d.LinhaRelatorioGerencial("LINHA UM");
    d.FechaRelatorio();
    d.AbreCupomVinculado("123", "01", "", 10);
    d.LinhaCupomVinculado("TEF");
    d.FechaRelatorio();
    d.IdentificaOperador("JOSE");
    d.LeituraMemoriaFiscal(3, 5);
    d.LeituraMemoriaFiscal(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 3));
    EXPECT_EQ(d.NumCRZ(), "0041");
    d.ReducaoZ();
    EXPECT_EQ(d.NumCRZ(), "0042");
    EXPECT_EQ(d.Estado(), estBloqueada);
    // The fiscal memory command has two dates, two Z numbers and a final digit. A range by Z sends
    // zero dates with 0003 and 0005; a range by date sends 011226 and 031226 with zero numbers.
    // The Z reduction still carries MARIA, as IdentificaOperador does not replace the name given
    // to SetOperador.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"241" + Txt("MARIA", 13), "121", "120", "2A0" + Txt("LINHA UM", 46), "2C", "132",
                    "2B0" + Txt("TEF", 46), "1600" + Esp(168), "11" + Txt("JOSE", 13), "28000000000000000300051",
                    "28011226031226000000000", "221" + Txt("MARIA", 13)}));

    c.Impressora.SetLeitura("LINHA 1\r\nLINHA 2\r\n");
    rtl::TStringList linhas;
    // An old line in the list must be gone afterwards, which the count of 2 proves.
    linhas.Add("velha");
    d.LeituraMemoriaFiscalSerial(1, 10, linhas);
    ASSERT_EQ(linhas.Count(), 2);
    EXPECT_EQ(linhas[1], "LINHA 2");

    c.Impressora.LimpaRegistro();
    // Asking for the setting already in force sends nothing, and a call without argument toggles
    // it. Four calls therefore leave two commands, 081 and 080.
    d.MudaHorarioVerao(false);
    d.MudaHorarioVerao();
    EXPECT_TRUE(d.HorarioVerao());
    d.MudaHorarioVerao(true);
    d.MudaHorarioVerao();
    EXPECT_FALSE(d.HorarioVerao());
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), (Cmds{"081", "080"}));
}

TEST(YancoDriver, PrinterRefusals) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    c.Impressora.Recusa("26", "31");
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); }),
              Prefixo + "Função não permitida após totalização");
    c.Impressora.Recusa("26", "99");
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); }), Prefixo + "Erro Código (99)");
    // A refused payment changes neither the phase nor the paid amount.
    d.AbreCupom();
    d.VendeItem("1", "A", "01", 1, 5);
    c.Impressora.Recusa("15", "41");
    // Erro returns "nenhuma exceção" when nothing was thrown, so this asks for the exception
    // without fixing its text.
    EXPECT_NE(Erro<EBrioECFSemResposta>([&] { d.EfetuaPagamento("01", 5); }), "nenhuma exceção");
    EXPECT_DOUBLE_EQ(d.TotalPago(), 0);
    EXPECT_EQ(d.Estado(), estVenda);
    // Paper out: raised unless the component ignores it.
    c.Impressora.Recusa("26", "10");
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { d.AbreGaveta(); }), "FIM DE PAPEL");
    c->SetIgnorarErroSemPapel(true);
    // The refusal is armed again, so the call that passes shows the setting at work and not a
    // printer that has paper again.
    c.Impressora.Recusa("26", "10");
    d.AbreGaveta();
}

// Breaks the line in seven ways, one after the other on the same component. Each must end in its
// own error and leave the line usable for the next, down to the ordinary query at the end.
TEST(YancoDriver, WireFaultsEndWithinTheTimeOut) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    // Several messages end with general advice after this mark; they are cut here so that the
    // comparison covers the specific cause.
    const std::string conselho = "\r\n\r\nSe o problema persistir";
    const Cronometro t;
    // No reply at all.
    c.Impressora.SetMudo(true);
    std::string e = Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); });
    EXPECT_EQ(e.substr(0, e.find(conselho)), "Impressora Yanco não responde (ACK = 0)");
    c.Impressora.SetMudo(false);
    // A bad sum seen by the printer: NAK.
    c.Impressora.NakProximo();
    e = Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); });
    EXPECT_EQ(e.substr(0, e.find(conselho)), "Impressora Yanco não reconheceu o Comando");
    // Garbage in place of the acknowledgement.
    c.Impressora.LixoProximo();
    e = Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); });
    EXPECT_EQ(e.substr(0, e.find(conselho)), "Erro. Resposta da Impressora Yanco inválida");
    // A reply echoing another sequence.
    c.Impressora.SequenciaErradaProxima();
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); }), Prefixo + "Retorno da Impressora inválido.");
    // A reply without data never completes.
    c.Impressora.ProximaResposta(std::string("\x02" "000026\x03\x01\x02", 10));
    EXPECT_EQ(Erro<EBrioECFTimeOut>([&] { d.AbreGaveta(); }), "Impressora Yanco não está respondendo");
    // A busy printer acknowledging after the answer time.
    c.Impressora.SetOcupado(2500);
    e = Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); });
    EXPECT_EQ(e.substr(0, e.find(conselho)), "Impressora Yanco não responde (ACK = 0)");
    c.Impressora.SetOcupado(0);
    // Off line: CTS down.
    c.Peer.SetModemLines(false, true);
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.AbreGaveta(); }), "Impressora Yanco não está em linha");
    c.Peer.SetModemLines(true, true);
    EXPECT_LT(t.Segundos(), 25);
    // The printer answers again: the next commands go through.
    EXPECT_EQ(d.NumSerie(), "YA00012345");
}

TEST(YancoDriver, SlowPiecesAndALateAcknowledgementStillWork) {
    Componente c;
    TBrioECFYanco& d = c.Driver();
    c.Impressora.EmPedacos(7, 150);
    // The reply arrives in pieces, so the driver has to gather them until the reply is complete
    // instead of taking the first read as the whole.
    EXPECT_EQ(d.NumSerie(), "YA00012345");
    c.Impressora.SetOcupado(400);
    d.AbreGaveta();
    // The reply of a query that arrived after a refusal's retry consent is read again.
    int pedidos = 0;
    c->SetOnMsgRetentar([&](const std::string& msg, const std::string& sit, bool& r) {
        EXPECT_EQ(sit, "LerACK");
        EXPECT_NE(msg.find("liga-la novamente, e repetir a operação..."), std::string::npos);
        // Consents to the first request and refuses later ones, so a repeat that kept failing
        // would end the test instead of looping.
        r = ++pedidos == 1;
    });
    c.Impressora.SetOcupado(0);
    c.Impressora.NakProximo();
    d.AbreGaveta();
    EXPECT_EQ(pedidos, 1);
    const Cmds k = c.Impressora.Comandos();
    EXPECT_EQ(k.back(), "26");
}
