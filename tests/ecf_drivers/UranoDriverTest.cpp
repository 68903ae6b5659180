// The Urano driver through the printer component, over a pseudo-terminal, against the
// simulated Urano printer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "ecf_drivers/BrioECFUranoProtocolo.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/UranoTestSupport.h"

using namespace ecf;
using uranotest::Componente;
using uranotest::Erro;
using Cmds = std::vector<std::string>;

namespace {

// n is cast to an unsigned size, so it must not be negative.
std::string Esp(int n) { return std::string(static_cast<size_t>(n), ' '); }
// Pads or cuts with the driver's own function, so the expected commands rely on the field format
// checked in the protocol tests.
std::string Txt(const std::string& s, int n) { return urano::Texto(s, n); }

// Comes before the status text when a refusal is raised; the paper-out error does without it.
const std::string Prefixo = "Erro retornado pela Impressora: Urano\n\n";

}  // namespace

// Activates by hand, because the harness clears the recorded commands after its own activation and
// the first one is wanted here.
TEST(UranoDriver, ActivationReadsTheVersion) {
    Componente c({}, false);
    c->Ativar();
    EXPECT_TRUE(c.Driver().Ativo());
    EXPECT_EQ(c.Driver().ModeloStr(), "Urano");
    EXPECT_EQ(c.Driver().RFDID(), "UR");
    EXPECT_EQ(c.Driver().NumVersao(), "URANO 1.00");
    EXPECT_TRUE(c.Peer.LineSettings().HardFlow);
    EXPECT_TRUE(c.Driver().IdentificaConsumidorRodape());
    const Cmds cmds = c.Impressora.Comandos();
    ASSERT_FALSE(cmds.empty());
    // Command 24 reads a register and 97 is the one that holds the version.
    EXPECT_EQ(cmds[0], "2497XXXXX");
    // Compares the raw bytes: two of frame prefix plus the nine characters of the command make 11.
    EXPECT_EQ(c.Peer.Received().substr(0, 11), urano::MontaFrame("2497XXXXX"));
}

// Three ways to fail: a blank version, a silent printer and a port that is not serial. Each block
// builds its own component, so no failure carries over to the next.
TEST(UranoDriver, ActivationFailures) {
    {
        sim::TUranoSim::TConfig cfg;
        // The printer does answer, but with a blank version, which ends in another exception class
        // than silence does.
        cfg.Registros["97"] = "";
        Componente c(cfg, false);
        EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { c->Ativar(); }), "Erro inicializando a impressora Urano");
        EXPECT_FALSE(c.Driver().Ativo());
    }
    {
        Componente c({}, false);
        c.Impressora.SetMudo(true);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_NE(Erro<EBrioECFTimeOut>([&] { c->Ativar(); }).find("não está respondendo"), std::string::npos);
        // With the time-out set to 1 in the harness, the activation has to give up well before 8
        // seconds; a loop of repeated attempts would show here.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
        EXPECT_FALSE(c.Driver().Ativo());
    }
    {
        Componente c({}, false);
        // The port is changed after the constructor has set the pseudo-terminal, and before
        // activation, when it is checked.
        c->SetPorta("FILE:" + c.Pasta.File("saida.txt"));
        EXPECT_EQ(Erro<EBrioECFErro>([&] { c->Ativar(); }),
                  "A impressora: Urano requer\r\nPorta Serial:  (COM1, COM2, COM3, ...)");
        c->SetPorta("TCP:127.0.0.1:9");
        EXPECT_EQ(Erro<EBrioECFErro>([&] { c->Ativar(); }),
                  "A impressora: Urano requer\r\nPorta Serial:  (COM1, COM2, COM3, ...)");
        // The port is refused before anything is sent, so the simulated printer has recorded
        // nothing.
        EXPECT_TRUE(c.Impressora.Comandos().empty());
    }
}

// The answer to command 23 is the state character itself, with no status byte before it. A
// character outside the table, such as 'z', gives estDesconhecido and raises nothing.
TEST(UranoDriver, StateQueryWithoutStatusByte) {
    Componente c;
    const struct {
        char r;
        TBrioECFEstado e;
    } casos[] = {{'v', estLivre}, {'w', estVenda}, {'y', estPagamento}, {'}', estRelatorio},
                 {'2', estRequerZ}, {'z', estDesconhecido}};
    for (const auto& k : casos) {
        c.Impressora.SetEstado(k.r);
        EXPECT_EQ(c.Driver().Estado(), k.e) << k.r;
    }
    // Six calls, six queries: the state is asked again on each call and not cached.
    EXPECT_EQ(c.Impressora.Comandos(), Cmds(6, "23XXXXX"));
}

// Each getter reads its register with command 24 followed by the register number. The recorded
// list fixes both the registers and the order in which they are read.
TEST(UranoDriver, RegisterGetters) {
    Componente c;
    TBrioECFUrano& d = c.Driver();
    c.Impressora.SetRegistro("00", "      12.34");
    c.Impressora.SetRegistro("01", "1500.00");
    c.Impressora.SetRegistro("32", "1000.50");
    // Text that is no number reads as 0 in TotalIsencao, without an exception.
    c.Impressora.SetRegistro("13", "xx");
    c.Impressora.SetRegistro("24", "0042");
    EXPECT_EQ(d.NumSerie(), "UR0001234");
    EXPECT_EQ(d.NumCupom(), "000123");
    EXPECT_EQ(d.NumCRZ(), "0042");
    EXPECT_DOUBLE_EQ(d.Subtotal(), 12.34);
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 1500);
    // Gross sales are register 01 less register 32: 1500.00 - 1000.50 = 499.50. That is why 2401
    // is in the list twice, once for GrandeTotal and once for this call.
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 499.5);
    EXPECT_DOUBLE_EQ(d.TotalIsencao(), 0);
    // Date and time come from two registers, 27 and 28, read one after the other.
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", d.DataHora()), "16/12/2026 14:35:07");
    EXPECT_EQ(c.Impressora.Comandos(),
              (Cmds{"2425XXXXX", "2418XXXXX", "2424XXXXX", "2400XXXXX", "2401XXXXX", "2401XXXXX", "2432XXXXX",
                    "2413XXXXX", "2427XXXXX", "2428XXXXX"}));

    // Printer number and CRO are read once until the next activation.
    c.Impressora.LimpaRegistro();
    EXPECT_EQ(d.NumECF(), "001");
    EXPECT_EQ(d.NumCRO(), "0002");
    // Changing the register after the first read shows the cache: the old number comes back and no
    // third command is recorded.
    c.Impressora.SetRegistro("26", "002");
    EXPECT_EQ(d.NumECF(), "001");
    EXPECT_EQ(c.Impressora.Comandos(), (Cmds{"2426XXXXX", "2423XXXXX"}));

    EXPECT_FALSE(d.PoucoPapel());
    c.Impressora.SetPoucoPapel(true);
    EXPECT_TRUE(d.PoucoPapel());
    EXPECT_FALSE(d.GavetaAberta());
    EXPECT_FALSE(d.HorarioVerao());
    EXPECT_FALSE(d.Arredonda());
    EXPECT_DOUBLE_EQ(d.TotalPago(), 0);
}

// Follows one coupon from opening to closing and compares each command field by field. An item
// discount travels as a separate command right after its item, and the closing message goes out
// before the closing itself.
TEST(UranoDriver, CouponThroughTheSimulator) {
    Componente c;
    TBrioECFUrano& d = c.Driver();
    d.SetOperador("MARIA");
    d.AbreCupom();
    EXPECT_EQ(d.Estado(), estVenda);
    // The component resolves the tax code (AchaICMSAliquota) before the driver gets it.
    d.VendeItem("789", "Gasolina comum", "00", 2, 1.99, 0, "UN", "%", "D");
    // A fractional quantity changes the format: 0.75 goes as "000,750", the price 3.50 in
    // thousandths as 000003500, and the digit after the unit becomes 2. Whole quantities go as
    // seven digits, with the price in cents and a 0.
    d.VendeItem("790", "Oleo", "16", 0.75, 3.5, 0, "LT", "%", "D");
    // The percentage is turned into money before it is sent: 3 x 1.99 = 5.97, 10% of it is 0.597,
    // rounded to 0.60, hence 00000000060.
    d.VendeItem("791", "Filtro", "01", 3, 1.99, 10, "UN", "%", "D");
    // With "$" the discount is already an amount: 1.50 goes as 000000150.
    d.VendeItem("792", "Aditivo", "17", 1, 10, 1.5, "UN", "$", "D");
    // A negative value is a discount and uses command 10 with the amount unsigned; a surcharge
    // uses 09, as the next test shows.
    d.SubtotalizaCupom(-2.5);
    d.EfetuaPagamento("00", 50, "troco", false);
    d.FechaCupom("Volte sempre");
    EXPECT_EQ(c.Impressora.Estado(), 'v');
    const Cmds esperado = {
        "00XXXXX",
        "01" + Txt("789", 13) + Txt("Gasolina comum", 66) + "0000002" + "000000199" + "00" + "UN" + "0XXXXX",
        "01" + Txt("790", 13) + Txt("Oleo", 66) + "000,750" + "000003500" + "16" + "LT" + "2XXXXX",
        "01" + Txt("791", 13) + Txt("Filtro", 66) + "0000003" + "000000199" + "01" + "UN" + "0XXXXX",
        "030" + std::string("Desconto Aplicado") + Esp(9) + "00000000060" + "XXXXX",
        "01" + Txt("792", 13) + Txt("Aditivo", 66) + "0000001" + "000001000" + "17" + "UN" + "0XXXXX",
        "030" + Txt("Desconto Aplicado", 26) + "000000150" + "XXXXX",
        "100" + Esp(10) + "0000000250" + "XXXXX",
        "04" + std::string("00") + Txt("troco", 17) + "00000005000" + "0" + "XXXXX",
        "170" + Txt("Volte sempre", 192) + "XXXXX",
        "050" + Txt("MARIA", 8) + "XXXXX",
    };
    // The state query made by Estado() above is recorded by the simulator but left out of this
    // list.
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(), esperado);
}

// Covers the limits checked before sending, and what a subtotal sends for zero and for a positive
// value.
TEST(UranoDriver, ItemRulesAndSubtotalSurcharge) {
    Componente c;
    TBrioECFUrano& d = c.Driver();
    d.AbreCupom();
    c.Impressora.LimpaRegistro();
    // 10000 is over the limit, and the text of the message is part of what is checked.
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "F", 10000, 1, 0, "UN", "%", "D"); }),
              "Quantidade deve ser inferior a 9999.");
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { d.VendeItem("1", "X", "F", 1, 1, 1, "UN", "%", "A"); }),
              "ECF Urano não permite Acréscimo por Item");
    // Both refusals happen in the driver: not even a state query has gone out.
    EXPECT_TRUE(c.Impressora.Comandos().empty());
    // A description of more than 66 characters keeps its first 66.
    d.VendeItem("1", std::string(70, 'd'), "18", 1, 1, 0, "UN", "%", "D");
    d.SubtotalizaCupom(0);
    d.SubtotalizaCupom(1.25);
    const Cmds cmds = c.Impressora.ComandosSemConsulta();
    // One item and one surcharge: the subtotal of 0 sent nothing.
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].substr(15, 66), std::string(66, 'd'));
    // The tax code starts after command (2), product code (13), description (66), quantity (7) and
    // price (9): 2 + 13 + 66 + 7 + 9 = 97.
    EXPECT_EQ(cmds[0].substr(97, 2), "18");
    EXPECT_EQ(cmds[1], "090" + Esp(10) + "0000000125XXXXX");
}

// The kind of document follows from its length: 11 digits (CPF) give flag 0 and 14 digits (CNPJ)
// give flag 1. The name "Fulano" is not sent; 84 blanks follow the document.
TEST(UranoDriver, CustomerDocumentOnClosing) {
    for (const auto& [doc, flag] : {std::pair<std::string, char>{"12345678909", '0'}, {"12345678000195", '1'}}) {
        SCOPED_TRACE(doc);
        Componente c;
        c.Driver().SetOperador("JO");
        // Puts the simulator straight into the payment state, so no coupon has to be sold first.
        c.Impressora.SetEstado('y');
        c->IdentificaConsumidor(doc, "Fulano");
        // Cleared after the identification, so the command 34 found below was sent by FechaCupom.
        // Its empty message adds no command 17.
        c.Impressora.LimpaRegistro();
        c.Driver().FechaCupom("");
        EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
                  (Cmds{"34" + Txt("IDENTIFICACAO DO CONSUMIDOR", 42) + flag + Txt(doc, 18) + Esp(84) + "XXXXX",
                        "050" + Txt("JO", 8) + "XXXXX"}));
    }
}

// CancelaCupom chooses its command by the state it reads: 08 when the printer is free, 07 during
// sale or payment, 12 to close an open report. When the printer is blocked it just queries the
// state.
TEST(UranoDriver, CancelByState) {
    const struct {
        char estado;
        Cmds esperado;
    } casos[] = {
        {'v', {"23XXXXX", "081" + Txt("OP", 8) + "XXXXX", "23XXXXX"}},
        {'w', {"23XXXXX", "07" + Txt("OP", 8) + "XXXXX", "23XXXXX"}},
        {'x', {"23XXXXX", "07" + Txt("OP", 8) + "XXXXX", "23XXXXX"}},
        {'}', {"23XXXXX", "23XXXXX", "12" + Txt("OP", 8) + "XXXXX"}},
        {'|', {"23XXXXX", "23XXXXX"}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.estado);
        // A new component per case, since a cancel changes the simulator's state and adds to its
        // record.
        Componente c;
        c.Driver().SetOperador("OP");
        c.Impressora.SetEstado(k.estado);
        c.Driver().CancelaCupom();
        EXPECT_EQ(c.Impressora.Comandos(), k.esperado);
    }
}

// 25 lines make three commands of 10, 10 and 5 lines. Opening the report sends nothing by itself;
// the first block of lines puts the printer in the report state, which lasts until FechaRelatorio.
TEST(UranoDriver, ReportLinesInBlocksOfTen) {
    Componente c;
    std::string texto;
    for (int i = 1; i <= 25; ++i) texto += "Linha " + std::to_string(i) + "\n";
    c.Driver().AbreRelatorioGerencial();
    c.Driver().LinhaRelatorioGerencial(texto);
    const Cmds cmds = c.Impressora.Comandos();
    ASSERT_EQ(cmds.size(), 3u);
    const size_t col = static_cast<size_t>(c.Driver().Colunas());
    for (const std::string& k : cmds) {
        EXPECT_EQ(k.substr(0, 2), "06");
        // Command (2), a block of fixed size (480) and the trailer (5), whatever the number of
        // lines in the block.
        EXPECT_EQ(k.size(), 2u + 480u + 5u);
    }
    EXPECT_EQ(cmds[2].substr(2, col), Txt("Linha 21", static_cast<int>(col)));
    EXPECT_EQ(cmds[2].substr(2 + 5 * col, 480 - 5 * col), std::string(480 - 5 * col, '\0'));
    EXPECT_EQ(c.Impressora.Estado(), '}');
    c.Driver().FechaRelatorio();
    EXPECT_EQ(c.Impressora.Estado(), 'v');
}

// Loads the tax, payment and non-fiscal tables, then looks codes up in them. The lookups at the
// end depend on the tables loaded before.
TEST(UranoDriver, TablesFromTheRegisters) {
    Componente c;
    TBrioECFUrano& d = c.Driver();
    c.Impressora.SetRegistro("06", "100.00");
    c.Impressora.SetRegistro("07", "20.5");
    c.Impressora.SetRegistro("08", "3.33");
    c.Impressora.SetRegistro("52", "77.70");
    d.LerTotaisAliquota();
    TBrioECFAliquotas& a = d.Aliquotas();
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0]->Indice, "00");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 18);
    EXPECT_EQ(a[0]->Tipo(), 'T');
    EXPECT_EQ(a[2]->Indice, "02");
    EXPECT_EQ(a[2]->Tipo(), 'S');
    EXPECT_DOUBLE_EQ(a[0]->Total, 100);
    EXPECT_DOUBLE_EQ(a[1]->Total, 20.5);
    EXPECT_DOUBLE_EQ(a[2]->Total, 3.33);
    Cmds regs;
    // The rates come from registers 34 to 40, and then one total is read for each rate found: 06
    // for index 00, 07 for 01, 08 for 02.
    for (int i = 34; i <= 40; ++i) regs.push_back("24" + std::to_string(i) + "XXXXX");
    regs.insert(regs.end(), {"2406XXXXX", "2407XXXXX", "2408XXXXX"});
    EXPECT_EQ(c.Impressora.Comandos(), regs);

    d.LerTotaisFormaPagamento();
    TBrioECFFormasPagamento& f = d.FormasPagamento();
    ASSERT_EQ(f.Count(), 2);
    EXPECT_EQ(f[1]->Indice, "01");
    EXPECT_EQ(f[1]->Descricao, "CARTAO");
    EXPECT_DOUBLE_EQ(f[0]->Total, 77.7);

    TBrioECFComprovantesNaoFiscais& n = d.ComprovantesNaoFiscais();
    ASSERT_EQ(n.Count(), 2);
    EXPECT_EQ(n[1]->Indice, "01");
    EXPECT_EQ(n[1]->Descricao, "SUPRIMENTO");

    // The lookup rewrites its argument to the code the printer expects. F1 has no entry in the
    // table, so the result is null, yet the code still becomes 16.
    std::string cod = "F1";
    EXPECT_EQ(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "16");
    cod = "T2";
    TBrioECFAliquota* t2 = d.AchaICMSAliquota(cod);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(cod, "02");
    EXPECT_EQ(t2->Tipo(), 'S');
    // With three rates loaded, 12 cannot be an index (they end at 02); it still finds an entry,
    // and the code becomes 01.
    cod = "12";
    EXPECT_NE(d.AchaICMSAliquota(cod), nullptr);
    EXPECT_EQ(cod, "01");

    c.Impressora.LimpaRegistro();
    // Payment 07 is not in the table, so the call fails before sending; the one command recorded
    // below belongs to the second call.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.AbreCupomVinculado("123", "07", "", 10); }),
              "Forma de Pagamento: 07 não foi cadastrada.");
    d.AbreCupomVinculado("123", "01", "", 10);
    EXPECT_EQ(c.Impressora.Comandos(), Cmds{"4400000001XXXXX"});
}

TEST(UranoDriver, FailedTableLoadIsReloaded) {
    Componente c;
    // A refused register read carries no data: the read ends on the time-out.
    c.Impressora.Recusa("2443", '8');
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { c.Driver().FormasPagamento(); }).find("não está respondendo"),
              std::string::npos);
    // The refusal counted for one read. The second access queries the printer again instead of
    // returning the table left by the failed load.
    EXPECT_EQ(c.Driver().FormasPagamento().Count(), 2);
}

// Non-fiscal item and payment, drawer, paper feed and the fiscal memory readings, each with its
// own command layout.
TEST(UranoDriver, NonFiscalReceiptAndDrawerFeedReadings) {
    Componente c;
    TBrioECFUrano& d = c.Driver();
    d.SetOperador("OP");
    d.RegistraItemNaoFiscal("01", 12.5);
    // The last argument marks a payment that allows a linked receipt: the digit before the trailer
    // is 1 here and 0 in the coupon tests.
    d.EfetuaPagamento("00", 12.5, "", true);
    d.AbreGaveta();
    d.PulaLinhas(3);
    d.SetLinhasEntreCupons(7);
    // Zero means the configured number of lines between coupons, hence 20007.
    d.PulaLinhas(0);
    d.LeituraX();
    // A range of reductions uses 161 with four digits per number; the dates on the next line use
    // 160 with day, month and two-digit year.
    d.LeituraMemoriaFiscal(3, 5);
    d.LeituraMemoriaFiscal(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 3));
    EXPECT_EQ(c.Impressora.ComandosSemConsulta(),
              (Cmds{"4101" + Esp(20) + "000001250XXXXX", "0400" + Esp(17) + "000000012501XXXXX", "19XXXXX",
                    "20003XXXXX", "20007XXXXX", "110XXXXX", "161" + Esp(12) + "00030005XXXXX",
                    "160011226031226" + Esp(8) + "XXXXX"}));

    c.Impressora.SetLeitura("LINHA 1\r\nLINHA 2\r\n");
    rtl::TStringList linhas;
    // An old line, to show that the list is emptied before the reading is put in.
    linhas.Add("velha");
    d.LeituraMemoriaFiscalSerial(rtl::EncodeDate(2026, 12, 1), rtl::EncodeDate(2026, 12, 3), linhas);
    ASSERT_EQ(linhas.Count(), 2);
    EXPECT_EQ(linhas[0], "LINHA 1");
    EXPECT_EQ(linhas[1], "LINHA 2");
    // The captured reading has a layout of its own: 16, the two dates and eight zeros, without the
    // mode digit of the printed one.
    EXPECT_EQ(c.Impressora.Comandos().back(), "1601122603122600000000XXXXX");
    EXPECT_EQ(d.BytesResp(), 0);
}

// When the payment is refused, the receipt already begun is cancelled with 07, and the caller
// still gets the error of the payment, not one from the cancel.
TEST(UranoDriver, NonFiscalCompleteCancelsWhenPaymentFails) {
    Componente c;
    c.Driver().SetOperador("OP");
    c.Impressora.Recusa("04", 'a');
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { c.Driver().NaoFiscalCompleto("01", 5, "01", ""); }),
              Prefixo + "Indice de Forma de Pagamento não programado");
    const Cmds cmds = c.Impressora.ComandosSemConsulta();
    ASSERT_GE(cmds.size(), 3u);
    EXPECT_EQ(cmds[0], "4101" + Esp(20) + "000000500XXXXX");
    EXPECT_EQ(cmds[1].substr(0, 4), "0401");
    EXPECT_EQ(cmds[2], "07" + Txt("OP", 8) + "XXXXX");
}

// Recusa makes the simulator refuse the next matching command with the given status byte. It
// counts once, so it is set again before each case.
TEST(UranoDriver, PrinterRefusals) {
    Componente c;
    TBrioECFUrano& d = c.Driver();
    // A command that fails leaves BytesResp at 0 for the next one.
    c.Impressora.Recusa("20", '4');
    d.SetBytesResp(21);
    // BytesResp asks for 21 more bytes. The refusal has just its status byte, so the wait ends in
    // a time-out; the same refusal with BytesResp at 0 is reported by its text.
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { d.PulaLinhas(1); }).find("não está respondendo"), std::string::npos);
    EXPECT_EQ(d.BytesResp(), 0);
    c.Impressora.Recusa("20", '4');
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.PulaLinhas(1); }), Prefixo + "Comando fora da sequência");
    c.Impressora.Recusa("20", 'p');
    // 'p' is 112, a status without a text; its first two digits give 11.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.PulaLinhas(1); }), Prefixo + "Erro retornado pelo ECF: 11");

    // A header already printed is no failure of the coupon opening.
    c.Impressora.Recusa("00", 'I');
    d.AbreCupom();
    c.Impressora.Recusa("00", '5');
    // Among the two refusals tried, only 'I' is let through: status 5 on the same command still
    // raises.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.AbreCupom(); }), Prefixo + "Venda não iniciada (Abra o Cupom)");

    // Paper out: raised unless the component ignores it.
    c.Impressora.Recusa("20", 'W');
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { d.PulaLinhas(1); }), "FIM DE PAPEL");
    c->SetIgnorarErroSemPapel(true);
    c.Impressora.Recusa("20", 'W');
    // The same status as before, now without an exception; reaching the end is the check.
    d.PulaLinhas(1);
}

// Feeds the driver three bad replies in a row on one connection, then checks that it still works.
TEST(UranoDriver, BadRepliesEndQuickly) {
    Componente c;
    TBrioECFUrano& d = c.Driver();
    const auto t0 = std::chrono::steady_clock::now();
    // Silence.
    c.Impressora.SetMudo(true);
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { d.PulaLinhas(1); }).find("não está respondendo"), std::string::npos);
    c.Impressora.SetMudo(false);
    // A register reply shorter than 22 bytes ends on the time-out.
    c.Impressora.ProximaResposta("!0001");
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { d.NumSerie(); }).find("não está respondendo"), std::string::npos);
    EXPECT_EQ(d.BytesResp(), 0);
    // Garbage: its first byte is read as a status the printer does not have.
    c.Impressora.ProximaResposta("lixo");
    // 'l' is 108, shown by its first two digits as 10.
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.PulaLinhas(1); }), Prefixo + "Erro retornado pelo ECF: 10");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    // The printer answers again: the next command goes through.
    d.PulaLinhas(1);
    EXPECT_EQ(d.NumSerie(), "UR0001234");
}

// The same path from the component's side, where the tax codes T1 and F are resolved to 01 and 16
// before the driver builds the item.
TEST(UranoDriver, CouponThroughTheComponent) {
    Componente c;
    c->SetOperador("CAIXA1");
    c->AbreCupom();
    c->VendeItem("1", "Etanol", "T1", 10, 3.99, 0, "LT");
    c->VendeItem("2", "Lubrificante", "F", 1, 20, 0, "UN");
    c->SubtotalizaCupom(0);
    // Pays the exact total: 10 x 3.99 + 20.00 = 59.90.
    c->EfetuaPagamento("01", 59.9);
    c->FechaCupom();
    EXPECT_EQ(c.Impressora.Estado(), 'v');
    Cmds docs;
    for (const std::string& k : c.Impressora.ComandosSemConsulta())
        if (k.rfind("27", 0) != 0) docs.push_back(k);
    ASSERT_EQ(docs.size(), 5u);
    EXPECT_EQ(docs[0], "00XXXXX");
    // Starts at 2 + 13 + 66 = 81 and takes quantity, price, tax code and unit: 7 + 9 + 2 + 2 = 20
    // characters.
    EXPECT_EQ(docs[1].substr(81, 20), "0000010000000399" "01" "LT");
    EXPECT_EQ(docs[2].substr(81, 20), "0000001000002000" "16" "UN");
    EXPECT_EQ(docs[3], "0401" + Esp(17) + "00000005990" "0XXXXX");
    EXPECT_EQ(docs[4], "050" + Txt("CAIXA1", 8) + "XXXXX");
}

TEST(UranoDriver, LinkedReceiptZReductionAndDaylightSaving) {
    Componente c;
    TBrioECFUrano& d = c.Driver();
    d.SetOperador("OP");
    d.AbreCupomVinculado("", "00", "", 0);
    d.LinhaCupomVinculado("Comprovante TEF");
    d.FechaRelatorio();
    d.MudaHorarioVerao(true);
    d.MudaHorarioVerao(false);
    d.MudaArredondamento(true);
    d.ReducaoZ();
    const Cmds cmds = c.Impressora.ComandosSemConsulta();
    // The daylight saving and rounding calls add nothing to this list.
    ASSERT_EQ(cmds.size(), 4u);
    // The same command as in the tables test, which passes another coupon number, payment and
    // value: none of them is part of it.
    EXPECT_EQ(cmds[0], "4400000001XXXXX");
    EXPECT_EQ(cmds[1].substr(0, 2 + 15), "06Comprovante TEF");
    EXPECT_EQ(cmds[1].size(), 487u);
    EXPECT_EQ(cmds[2], "12" + Txt("OP", 8) + "XXXXX");
    EXPECT_EQ(cmds[3], "111XXXXX");
}

TEST(UranoDriver, CapturedReadingArrivingInPieces) {
    Componente c;
    std::string texto;
    for (int i = 1; i <= 12; ++i) texto += "MEMORIA FISCAL LINHA " + std::to_string(i) + "\r\n";
    // The reading comes 40 bytes at a time, 100 ms apart: it ends only when the printer stops.
    c.Peer.ExpectUntil("XXXXX").AnswerInPieces("!" + texto, 40, 100);
    rtl::TStringList linhas;
    c.Driver().LeituraMemoriaFiscalSerial(rtl::EncodeDate(2026, 11, 1), rtl::EncodeDate(2026, 11, 30), linhas);
    ASSERT_EQ(linhas.Count(), 12);
    EXPECT_EQ(linhas[11], "MEMORIA FISCAL LINHA 12");
    EXPECT_TRUE(c.Peer.Errors().empty());
}

// Reading the printer's clock must neither depend on the program's date settings nor change them.
TEST(UranoDriver, DateAndTimeWithTheProgramsSeparator) {
    Componente c;
    rtl::TFormatSettings fs = rtl::FormatSettings();
    fs.DateSeparator = '-';
    fs.ShortDateFormat = "yyyy-mm-dd";
    rtl::FormatSettingsScope escopo(fs);
    const rtl::TDateTime dh = c.Driver().DataHora();
    // The slash in the mask stands for the current date separator, so the text comes out with
    // dashes.
    EXPECT_EQ(rtl::FormatDateTime("dd/mm/yyyy hh:nn:ss", dh), "16-12-2026 14:35:07");
    EXPECT_EQ(rtl::FormatSettings().ShortDateFormat, "yyyy-mm-dd");
}

// A refused command must not clear what was cached at or after activation; deactivating and
// activating again must.
TEST(UranoDriver, CachesSurviveFailuresUntilTheNextActivation) {
    Componente c;
    TBrioECFUrano& d = c.Driver();
    EXPECT_EQ(d.NumECF(), "001");
    // Changed behind the driver's back: old values below mean cache, new ones mean a fresh read.
    c.Impressora.SetRegistro("26", "002");
    c.Impressora.SetRegistro("97", "URANO 2.00");
    c.Impressora.Recusa("20", '4');
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { d.PulaLinhas(1); }), Prefixo + "Comando fora da sequência");
    EXPECT_EQ(d.NumECF(), "001");
    EXPECT_EQ(d.NumVersao(), "URANO 1.00");
    c->Desativar();
    c->Ativar();
    EXPECT_EQ(c.Driver().NumVersao(), "URANO 2.00");
    EXPECT_EQ(c.Driver().NumECF(), "002");
}
