// The Sweda driver through the printer component, over a pseudo-terminal, against the
// simulated Sweda printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/Classes.h"
#include "tests/ecf_drivers/SwedaTestSupport.h"

using namespace ecf;
using swedatest::Componente;
using swedatest::Erro;
using swedatest::Modelo;
using Doc = sim::TSwedaSim;

namespace {

// Drives the Sweda driver through whole operations and compares the commands the simulated printer
// received, its resulting state and the errors raised. The model letter and version given to the
// simulator decide which generation the driver detects, and with it the layouts and rules it
// applies. Starting the printer inside a sale lets a test send items, subtotals and payments
// without opening a coupon first. Comandos() includes status queries such as "23" and "28", while
// ComandosSemConsulta() leaves them out, so exact command lists use the latter.
sim::TSwedaSim::TConfig ComCupom(char letra, std::string versao = "1.0") {
    auto c = Modelo(letra, std::move(versao));
    c.Inicial = Doc::docVenda;
    return c;
}

// Closing hint of the messages for the P002, P006 and P100 replies.
const std::string Verifique =
    "\r\nVerifique:\r\n- A impressora está ligada ? \r\n- A tampa está aberta ?\r\n- Os cabos estão conectados ?";

int Conta(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace

TEST(SwedaDriver, ActivationDetectsModelAndGeneration) {
    struct Caso {
        char letra;
        const char* versao;
        const char* modelo;
        TBrioECFSwedaVersao geracao;
        bool mfd;
    } casos[] = {
        {'H', "1.0", "Sweda ST100 (ST)", swdST, true},
        {'C', "1.2", "Sweda 7000-II / 9000-IIE (C)", swdC, false},
        {'F', "1.0", "Sweda 9000-IIIE (D)", swdD, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        // The false leaves the component inactive, so that the test itself calls Ativar and sees
        // its commands or its failure.
        Componente ecf(Modelo(c.letra, c.versao), false);
        ecf->Ativar();
        EXPECT_EQ(ecf.Driver().ModeloStr(), c.modelo);
        EXPECT_EQ(ecf.Driver().VersaoSweda(), c.geracao);
        EXPECT_EQ(ecf.Driver().MFD(), c.mfd);
        EXPECT_EQ(ecf.Driver().Termica(), c.mfd);
        // Activation begins with the same two queries for the three models, and those with MFD add
        // "27H". Comparing just the start of the list leaves room for later queries.
        std::vector<std::string> esperado = {"271", "27G"};
        if (c.mfd) esperado.push_back("27H");
        const auto cmds = ecf.Impressora.Comandos();
        ASSERT_GE(cmds.size(), esperado.size());
        EXPECT_EQ(std::vector<std::string>(cmds.begin(), cmds.begin() + esperado.size()), esperado);
        if (c.mfd) {
            EXPECT_EQ(ecf.Driver().NumVersao(), " 1.00.05   X");
        }
    }
}

TEST(SwedaDriver, ActivationFailuresCloseThePort) {
    {
        Componente ecf(Modelo(' '), false);
        EXPECT_EQ(Erro<EBrioECFNaoInicializado>([&] { ecf->Ativar(); }), "Erro inicializando a impressora Sweda");
        EXPECT_FALSE(ecf.Driver().Ativo());
    }
    {
        Componente ecf(Modelo('H'), false);
        // The printer is silenced before activation. The driver must give up within a bounded time
        // and leave the port closed.
        ecf.Impressora.SetMudo(true);
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_NE(Erro<EBrioECFTimeOut>([&] { ecf->Ativar(); }).find("não está respondendo"), std::string::npos);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(8));
        EXPECT_FALSE(ecf.Driver().Ativo());
    }
}

TEST(SwedaDriver, StateFromTheStatusPage) {
    Componente ecf(Modelo('H'));
    EXPECT_EQ(ecf.Driver().Estado(), estLivre);
    // With both flags at "F" the pending Z reduction takes precedence over the pending X reading;
    // "S" in the second flag means blocked.
    ecf.Impressora.SetFlags('F', 'F');
    EXPECT_EQ(ecf.Driver().Estado(), estRequerZ);
    ecf.Impressora.SetFlags('F', ' ');
    EXPECT_EQ(ecf.Driver().Estado(), estRequerX);
    ecf.Impressora.SetFlags(' ', 'S');
    EXPECT_EQ(ecf.Driver().Estado(), estBloqueada);
    // Four calls to Estado give four "28" queries: the state is read from the printer each time
    // and not remembered.
    EXPECT_EQ(ecf.Impressora.Comandos(), (std::vector<std::string>{"28", "28", "28", "28"}));
}

TEST(SwedaDriver, CouponThroughTheSimulator) {
    Componente ecf(Modelo('H'));
    TBrioECFSweda& d = ecf.Driver();
    d.AbreCupom();
    EXPECT_EQ(d.Estado(), estVenda);
    // 1.5 x 2.333 is 3.4995, which this model truncates to 349 cents. The quantity and the price
    // travel in thousandths, 0001500 and 000002333, and the unit "LT" is appended to the
    // description.
    d.VendeItem("7891234567890", "GASOLINA COMUM", "T01", 1.5, 2.333, 0, "LT", "%", "D", -1);
    d.VendeItem("2", "OLEO", "T02", 2, 10, 10, "", "%", "D", -1);  // 10 % off 20.00
    // A negative value is a discount. It goes out as 150 cents in command "03", followed by "10",
    // which moves the coupon on to payment.
    d.SubtotalizaCupom(-1.5, "");
    EXPECT_EQ(d.Estado(), estPagamento);
    d.EfetuaPagamento("01", 50, "troco", false, 0);
    EXPECT_DOUBLE_EQ(d.TotalPago(), 50);
    d.FechaCupom("Obrigado", 0);
    EXPECT_EQ(d.Estado(), estLivre);
    EXPECT_EQ(ecf.Impressora.Cupons(), 1);
    // In cents this is 1999, the 19.99 that the grand total and gross sales show below. The item's
    // 10 % discount is converted by the driver and sent as an amount of 200 cents in its own
    // command "02".
    EXPECT_EQ(ecf.Impressora.SubtotalCentavos(), 349 + 2000 - 200 - 150);

    const std::vector<std::string> esperado = {
        "17",
        "01" "7891234567890" "0001500" "000002333" "000000000349" "~" "GASOLINA COMUM LT      " "T01",
        "01" "2            " "0002000" "000010000" "000000002000" "~" "OLEO                   " "T02",
        "020000" "000000000200",
        "030000" "000000000150",
        "10",
        "1001" "000000005000" "{troco",
        "12NN" "0Obrigado                                ",
    };
    EXPECT_EQ(ecf.Impressora.ComandosSemConsulta(), esperado);
    // Printing commands wait for the end of printing by polling "23".
    EXPECT_GE(Conta(ecf.Impressora.Comandos(), "23"), 2);
    // The counter pages see the closed coupon.
    EXPECT_DOUBLE_EQ(d.GrandeTotal(), 19.99);
    EXPECT_DOUBLE_EQ(d.VendaBruta(), 19.99);
    EXPECT_EQ(d.NumCupom(), "000002");
}

TEST(SwedaDriver, ItemTotalTruncatedOrRoundedByGeneration) {
    struct Caso {
        const char* versao;
        // The exact total is 3.4995: version 1.2 truncates it to 349 cents and version 1.0 rounds
        // it to 350, although both printers have the letter C. A driver total that differs from
        // the printer's would put the coupon off by a cent.
        const char* total;
    } casos[] = {{"1.2", "000000000349"}, {"1.0", "000000000350"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.versao);
        Componente ecf(ComCupom('C', c.versao));
        ecf.Driver().VendeItem("1", "X", "T01", 1.5, 2.333, 0, "", "%", "D", -1);
        const auto cmds = ecf.Impressora.ComandosSemConsulta();
        ASSERT_EQ(cmds.size(), 1u);
        // The total starts after the command (2), the code (13), the quantity (7) and the price
        // (9), hence offset 31; its 12 digits end where the description begins, at 43.
        EXPECT_EQ(cmds[0].substr(31, 12), c.total);
    }
}

TEST(SwedaDriver, LongDescriptionGoesBehindTheTaxCode) {
    Componente ecf(ComCupom('C', "1.2"));
    ecf.Driver().SetDescricaoGrande(true);
    ecf.Driver().VendeItem("1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "T01", 1, 1, 0, "", "%", "D", -1);
    ecf.Driver().SetDescricaoGrande(false);
    ecf.Driver().VendeItem("1", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "T01", 1, 1, 0, "", "%", "D", -1);
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    ASSERT_EQ(cmds.size(), 2u);
    // The normal field holds 23 characters, A to W. With the long description on, the remaining
    // "XYZ1234" follows the tax code, filled with blanks to 40; with it off, the rest is dropped.
    EXPECT_EQ(cmds[0].substr(43), "~ABCDEFGHIJKLMNOPQRSTUVWT01" + std::string("XYZ1234").append(33, ' '));
    EXPECT_EQ(cmds[1].substr(43), "~ABCDEFGHIJKLMNOPQRSTUVWT01");
}

TEST(SwedaDriver, ItemRulesOfThePrinter) {
    Componente ecf(ComCupom('H'));
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { ecf.Driver().VendeItem("1", "X", "T01", 10000, 1, 0, "", "%", "D", -1); }),
              "Quantidade deve ser inferior a 9999.");
    EXPECT_EQ(Erro<EBrioECFCMDInvalido>([&] { ecf.Driver().VendeItem("1", "X", "T01", 1, 1, 1, "", "$", "A", -1); }),
              "ECF Sweda ST100 (ST) não permite Acréscimo por Item");
    // Both refusals come from the driver itself, before an item command is sent, so the open
    // coupon is left as it was.
    EXPECT_TRUE(ecf.Impressora.ComandosSemConsulta().empty());
}

// The same discount of 150 cents needs different layouts. The choice is not a simple threshold on
// the version: for letter C, 1.1 uses the "0000" form while 1.0 and 1.2 use "R$". The trailing "S"
// is missing for A and H, and A 0.3 gets no "10" afterwards.
TEST(SwedaDriver, SubtotalDiscountByGeneration) {
    const std::string m = "000000000150";
    struct Caso {
        char letra;
        const char* versao;
        std::vector<std::string> comandos;
    } casos[] = {
        {'A', "0.3", {"03        R$" + m}},
        {'C', "1.1", {"030000" + m + "S", "10"}},
        {'C', "1.0", {"03        R$" + m + "S", "10"}},
        {'C', "1.2", {"03        R$" + m + "S", "10"}},
        {'F', "1.0", {"030000" + m + "S", "10"}},
        {'H', "1.0", {"030000" + m, "10"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(1, c.letra) + c.versao);
        Componente ecf(ComCupom(c.letra, c.versao));
        ecf.Driver().SubtotalizaCupom(-1.5, "");
        EXPECT_EQ(ecf.Impressora.ComandosSemConsulta(), c.comandos);
    }
}

TEST(SwedaDriver, SecondLinkedPaymentRefusedBeforeGenerationD) {
    {
        Componente ecf(ComCupom('C', "1.2"));
        ecf.Driver().SubtotalizaCupom(0, "");
        ecf.Driver().EfetuaPagamento("02", 1, "", true, 0);
        // The fourth argument marks a payment that has a linked receipt. Generation C takes one
        // per coupon, so the second raises an error.
        EXPECT_EQ(Erro<EBrioECFErro>([&] { ecf.Driver().EfetuaPagamento("03", 1, "", true, 0); }),
                  "Já existe Forma de Pagamento com \r\ncomprovante NAO fiscal vinculado pendente. \r\nImpressora: "
                  "Sweda 7000-II / 9000-IIE (C) Modelo: C\r\n aceita apenas 1 Compr.NAO Fiscal Viculado por Cupom.");
    }
    {
        Componente ecf(ComCupom('F', "1.0"));
        ecf.Driver().SubtotalizaCupom(0, "");
        ecf.Driver().EfetuaPagamento("02", 1, "", true, 0);
        ecf.Driver().EfetuaPagamento("03", 1, "", true, 0);
        // Generation D accepts both linked payments, 1.00 + 1.00 = 200 cents.
        EXPECT_EQ(ecf.Impressora.PagoCentavos(), 200);
    }
}

TEST(SwedaDriver, PrinterRefusalsAndStatusReports) {
    Componente ecf(ComCupom('H'));
    const std::string pre = "Erro retornado pela Impressora: Sweda ST100 (ST)\r\n\r\n";
    // A refusal text that the driver does not translate reaches the caller unchanged behind the
    // common prefix, caret included.
    ecf.Impressora.Recusa("01", "^ITEM INVALIDO");
    EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { ecf.Driver().VendeItem("1", "X", "T01", 1, 1, 0, "", "%", "D", -1); }),
              pre + "^ITEM INVALIDO");
    struct Caso {
        const char* resposta;
        std::string mensagem;
    } casos[] = {
        {".-P002}\r\n", pre + "Comando não foi enviado a Impressora." + Verifique},
        {".-P006}\r\n", pre + "Não foi recebida a resposta da Impressora." + Verifique},
        {".-P100}\r\n", pre + "Impressora fora de linha\r\n" + Verifique},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        // The scripted reply replaces the simulator's own answer to the next command, so the
        // command used here matters little. A "-" marks a failure, and the P code behind it
        // selects the message.
        ecf.Impressora.ProximaResposta(c.resposta);
        EXPECT_EQ(Erro<EBrioECFSemResposta>([&] { ecf.Driver().CancelaItemVendido(1); }), c.mensagem);
    }
}

TEST(SwedaDriver, PaperLowWarnsAndPaperOutRaises) {
    Componente ecf(ComCupom('H'));
    int avisos = 0;
    ecf->SetOnMsgPoucoPapel([&](TBrioECFComponenteBase*) { ++avisos; });
    ecf.Driver().PulaLinhas(1);  // a positive reply: its sequence code is the last one
    ecf.Impressora.SetPapel(Doc::papelPouco);
    // Low paper calls the handler once and the command still succeeds, whereas paper out below
    // raises an exception.
    ecf.Driver().PulaLinhas(1);
    EXPECT_EQ(avisos, 1);
    ecf.Impressora.SetPapel(Doc::papelFim);
    EXPECT_EQ(Erro<EBrioECFSemPapel>([&] { ecf.Driver().PulaLinhas(1); }), "FIM DE PAPEL");
}

TEST(SwedaDriver, BadRepliesEndInTimeOutWithoutHanging) {
    Componente ecf(ComCupom('H'));
    const auto t0 = std::chrono::steady_clock::now();
    // This reply has no valid start or end. The driver must not wait for an end that never comes,
    // and it reports the same timeout as for a silent printer.
    ecf.Impressora.ProximaResposta("\x01\x02lixo sem fim");
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { ecf.Driver().PulaLinhas(1); }).find("não está respondendo"),
              std::string::npos);
    ecf.Impressora.SetMudo(true);
    EXPECT_NE(Erro<EBrioECFTimeOut>([&] { ecf.Driver().PulaLinhas(1); }).find("não está respondendo"),
              std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    // The printer answers again: the next command goes through.
    ecf.Impressora.SetMudo(false);
    // There is no expectation here because an exception would fail the test: neither earlier
    // timeout may leave the driver unable to talk to the printer.
    ecf.Driver().PulaLinhas(1);
}

TEST(SwedaDriver, PrintWaitPollsUntilThePrinterIsReady) {
    Componente ecf(Modelo('H'));
    // The printer reports busy three times, so the fourth "23" is the one that ends the wait.
    ecf.Impressora.SetOcupado(3);
    ecf.Driver().AbreCupom();
    const auto cmds = ecf.Impressora.Comandos();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds[0], "17");
    EXPECT_EQ(Conta(cmds, "23"), 4);
    EXPECT_EQ(ecf.Impressora.Documento(), Doc::docVenda);
}

TEST(SwedaDriver, FeedCutDrawerAndClosingLines) {
    Componente ecf(Modelo('H'));
    TBrioECFSweda& d = ecf.Driver();
    // The line count is a single digit behind "089": 12 is cut to 9, and 0 goes out as 7.
    d.PulaLinhas(12);
    d.PulaLinhas(0);
    d.CortaPapel(false);
    d.AbreGaveta();
    // The two texts are sent in the reverse of the argument order, each filled to 42 characters:
    // "ABC" plus 39 blanks, then "PAF 1.0" plus 35.
    d.IdentificaPAF("PAF 1.0", "ABC");
    EXPECT_EQ(ecf.Impressora.ComandosSemConsulta(),
              (std::vector<std::string>{"0899", "0897", "087", "21", "57" + std::string("ABC").append(39, ' ') +
                                                                      std::string("PAF 1.0").append(35, ' ')}));
    EXPECT_TRUE(ecf.Impressora.GavetaAberta());
}

TEST(SwedaDriver, ClosingObservationKeepsEightLines) {
    sim::TSwedaSim::TConfig cfg = Modelo('H');
    // Starting in the payment phase lets FechaCupom run straight away, so the closing command is
    // the one command recorded.
    cfg.Inicial = Doc::docPagamento;
    Componente ecf(cfg);
    std::string obs;
    for (int i = 1; i <= 10; ++i) obs += "linha " + std::to_string(i) + "\n";
    ecf.Driver().FechaCupom(obs, 0);
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    ASSERT_EQ(cmds.size(), 1u);
    std::string esperado = "12NN";
    for (int i = 1; i <= 8; ++i) esperado += "0" + ("linha " + std::to_string(i)).append(40 - 6 - 1, ' ');
    EXPECT_EQ(cmds[0], esperado);
}

TEST(SwedaDriver, NonFiscalReceiptReportAndCancel) {
    Componente ecf(Modelo('H'));
    TBrioECFSweda& d = ecf.Driver();
    // Registering the item opens the non-fiscal receipt by itself: "1901" is sent before the item
    // "07", with 12.34 as 1234 cents. FechaRelatorio then closes this receipt with the same "12N"
    // that ends a report.
    d.RegistraItemNaoFiscal("01", 12.34, "");
    EXPECT_EQ(d.Estado(), estNaoFiscal);
    d.FechaRelatorio();
    EXPECT_EQ(ecf.Impressora.Documento(), Doc::docLivre);
    d.AbreRelatorioGerencial(0);
    d.LinhaRelatorioGerencial("abc", 0);
    EXPECT_EQ(d.Estado(), estRelatorio);
    d.FechaRelatorio();
    d.AbreCupom();
    d.CancelaCupom(0);
    EXPECT_EQ(ecf.Impressora.Cancelamentos(), 1);
    EXPECT_EQ(ecf.Impressora.ComandosSemConsulta(),
              (std::vector<std::string>{"1901", "0701000000001234" + std::string(40, ' '), "12N", "13S",
                                        "080abc" + std::string(37, ' '), "12N", "17", "05"}));
    // Index 0 opened a report above without any registration, but another index has to be
    // registered in the printer.
    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.AbreRelatorioGerencial(5); }), "Relatório Gerencial: 5 não foi cadastrado.");
}

TEST(SwedaDriver, CancelOnThermalModelsReversesLinkedReceiptsFirst) {
    Componente ecf(ComCupom('H'));
    // The first "05" is refused because linked receipts are still to be reversed. The driver sends
    // "53" and "12" and then repeats "05", which succeeds, so one cancellation is counted.
    ecf.Impressora.Recusa("05", "^ESTORNAR CCD");
    ecf.Driver().CancelaCupom(0);
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    EXPECT_EQ(cmds, (std::vector<std::string>{"05", "53", "12", "05"}));
    EXPECT_EQ(ecf.Impressora.Cancelamentos(), 1);
    // The running paid total goes back to -1, not to 0.
    EXPECT_DOUBLE_EQ(ecf.Driver().TotalPagoCorrente(), -1);
}

TEST(SwedaDriver, SangriaThroughTheComponent) {
    Componente ecf(Modelo('H'));
    // The names "SANGRIA" and "Dinheiro" are not sent as text; they appear as index 01 in the item
    // and in the payment. The remark ends up in the closing lines.
    ecf->Sangria(25.5, "retirada", "SANGRIA", "Dinheiro");
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    const std::vector<std::string> esperado = {"1901", "0701000000002550" + std::string(40, ' '), "10",
                                               "1001000000002550", "12NN0retirada" + std::string(32, ' ')};
    // The tail is compared because other commands may come first. The size check must stop the
    // test when the list is shorter, or the iterator below would point before its beginning.
    ASSERT_GE(cmds.size(), esperado.size());
    EXPECT_EQ(std::vector<std::string>(cmds.end() - static_cast<long>(esperado.size()), cmds.end()), esperado);
    EXPECT_EQ(ecf.Impressora.Documento(), Doc::docLivre);
    EXPECT_EQ(ecf.Impressora.PagoCentavos(), 2550);
}

TEST(SwedaDriver, LinkedReceiptOpensPrintsAndCloses) {
    Componente ecf(Modelo('H'));
    rtl::TStringList texto;
    texto.Add("COMPROVANTE TEF");
    // The coupon number is filled with zeros to four digits, "0123". The value 10 does not appear
    // in the opening command.
    ecf.Driver().CupomVinculado("123", "02", "", 10, texto, 1);
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    const std::vector<std::string> esperado = {"1900" "0123" "02" + std::string(20, ' ') + "01",
                                               "080COMPROVANTE TEF" + std::string(25, ' '), "12N"};
    EXPECT_EQ(cmds, esperado);
    EXPECT_EQ(ecf.Impressora.Documento(), Doc::docLivre);
}
