// Sweda printer tables through the simulated printer: rates, payment forms, CNF, RG.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFTabelas.h"
#include "tests/ecf_drivers/SwedaTestSupport.h"

using namespace ecf;
using swedatest::Componente;
using swedatest::Modelo;

TEST(SwedaTabelas, RatesLoadFromTheTablePages) {
    auto cfg = Modelo('H');
    // Each record is a letter, two digits of slot and four of rate: T011800 is T01 at 18.00
    // percent.
    cfg.Aliquotas = {"T011800", "T000700", "S020500", "X031000"};  // slot 00 and letter X skipped
    Componente ecf(cfg);
    TBrioECFAliquotas& a = ecf.Driver().Aliquotas();
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a[0]->Indice, "T01");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 18);
    EXPECT_EQ(a[0]->Tipo(), 'T');
    EXPECT_EQ(a[1]->Indice, "S02");
    EXPECT_DOUBLE_EQ(a[1]->Aliquota, 5);
    EXPECT_EQ(a[1]->Tipo(), 'S');
    // The table spans three pages, and the whole load costs exactly one command for each.
    EXPECT_EQ(ecf.Impressora.Comandos(), (std::vector<std::string>{"293", "294", "295"}));
}

// Generation B (a letter below F, version 1.0) writes a one-digit slot blank-padded.
TEST(SwedaTabelas, BlankPaddedSlotOfGenerationB) {
    auto cfg = Modelo('C', "1.0");
    cfg.Aliquotas = {"T 11800", "S2 0500", "T  0700"};  // no slot number at all: skipped
    Componente ecf(cfg);
    ASSERT_EQ(ecf.Driver().VersaoSweda(), swdB);
    TBrioECFAliquotas& a = ecf.Driver().Aliquotas();
    ASSERT_EQ(a.Count(), 2);
    // The index keeps the three characters as the printer wrote them, blank included, and is not
    // rewritten as T01. Code comparing indices on this generation must allow for that.
    EXPECT_EQ(a[0]->Indice, "T 1");
    EXPECT_DOUBLE_EQ(a[0]->Aliquota, 18);
    EXPECT_EQ(a[1]->Indice, "S2 ");
    EXPECT_DOUBLE_EQ(a[1]->Aliquota, 5);
    EXPECT_EQ(a[1]->Tipo(), 'S');
}

// The lookup may rewrite the text it receives. A tax text returns the table entry, and a bare 18
// is found by its rate. A non-taxed one returns null, which is no error here: the answer is then
// the text itself, SN turned into NS1 and F padded to three characters.
TEST(SwedaTabelas, TaxTextOfTheTillBecomesThePrinterCode) {
    Componente ecf(Modelo('H'));
    struct Caso {
        const char* texto;
        const char* codigo;
        const char* indice;  // nullptr: a non-taxed totaliser
    } casos[] = {
        {"T02", "TT02", "T02"}, {"TT01", "TT01", "T01"}, {"S03", "TS03", "S03"}, {"18", "18", "T01"},
        {"SN", "NS1", nullptr}, {"SF", "FS1", nullptr}, {"F", "F  ", nullptr},  {"I1", "I  ", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // A fresh copy for each case, because the lookup changes its argument in place.
        std::string t = c.texto;
        TBrioECFAliquota* a = ecf.Driver().AchaICMSAliquota(t);
        if (c.indice) {
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->Indice, c.indice);
        } else {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(t, c.codigo);
        }
    }
}

TEST(SwedaTabelas, SaleThroughTheComponentSendsTheRateCode) {
    auto cfg = Modelo('H');
    // The simulated printer starts with a sale already open, as the item is sold without opening a
    // coupon first.
    cfg.Inicial = sim::TSwedaSim::docVenda;
    Componente ecf(cfg);
    ecf->VendeItem("1", "ARROZ", "12", 1, 5);
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    ASSERT_FALSE(cmds.empty());
    // The till passed the rate 12, and the command ends in T02, the slot holding it. The
    // comparison starts at index 44, leaving the earlier fields out.
    EXPECT_EQ(cmds.back().substr(44), "ARROZ UN               T02");
}

TEST(SwedaTabelas, ProgrammingARateTakesTheFirstFreeSlot) {
    Componente ecf(Modelo('H'));
    ecf.Driver().ProgramaAliquota(7, 't', "");
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    ASSERT_FALSE(cmds.empty());
    // The small t is raised, 7 becomes 0700 and slot 04 is the first one free.
    EXPECT_EQ(cmds.back(), "33T040700");
    // The new rate must also be found through the driver's own table, so that it can be used in a
    // sale straight away.
    EXPECT_NE(ecf.Driver().AchaICMSIndice("T04"), nullptr);
}

TEST(SwedaTabelas, PaymentFormsReportsAndNonFiscalTypes) {
    auto cfg = Modelo('H');
    cfg.RGs = {"GERENCIAL", "TEF", std::string("X\xff") + "XXXXXXXXXXXXX"};
    Componente ecf(cfg);
    TBrioECFSweda& d = ecf.Driver();

    TBrioECFFormasPagamento& f = d.FormasPagamento();
    ASSERT_EQ(f.Count(), 3);
    EXPECT_EQ(f[0]->Indice, "01");
    EXPECT_EQ(f[0]->Descricao, "Dinheiro");
    EXPECT_TRUE(f[0]->PermiteVinculado);
    EXPECT_EQ(f[2]->Descricao, "Cheque");
    EXPECT_FALSE(f[2]->PermiteVinculado);

    TBrioECFRelatoriosGerenciais& rg = d.RelatoriosGerenciais();
    ASSERT_EQ(rg.Count(), 2);  // the record with byte 255 is a free slot
    EXPECT_EQ(rg[1]->Indice, "02");
    EXPECT_EQ(rg[1]->Descricao, "TEF");

    TBrioECFComprovantesNaoFiscais& cnf = d.ComprovantesNaoFiscais();
    ASSERT_EQ(cnf.Count(), 3);
    EXPECT_EQ(cnf[0]->Indice, "A ");
    EXPECT_EQ(cnf[1]->Indice, "B ");
    EXPECT_EQ(cnf[2]->Indice, "01");
    // The pointers compared are the list's own entries, so the caller does not own what the search
    // returns. The second argument matters: with false FUNDO finds the entry at B, with true it
    // finds nothing.
    EXPECT_EQ(d.AchaCNFDescricao("sangria", true, true), cnf[2]);
    EXPECT_EQ(d.AchaCNFDescricao("FUNDO", false, true), cnf[1]);
    EXPECT_EQ(d.AchaCNFDescricao("FUNDO", true, true), nullptr);
    EXPECT_EQ(d.CNPJ(), "12345678000195        ");
    EXPECT_EQ(d.UsuarioAtual(), "0001");
}

// The inner block ends the first component before the one of another model is created.
TEST(SwedaTabelas, ProgrammingPaymentFormsReportsAndNonFiscalTypes) {
    {
        Componente ecf(Modelo('C', "1.2"));
        std::string desc = "Vale";
        // Position "2" inserts the form rather than replacing the one there. The whole table
        // travels in one command, so Cartao and Cheque move down one place and are sent again.
        ecf.Driver().ProgramaFormaPagamento(desc, false, "2");
        const auto cmds = ecf.Impressora.ComandosSemConsulta();
        ASSERT_FALSE(cmds.empty());
        // Before generation D every form allows a linked receipt; the new record goes second.
        EXPECT_EQ(cmds.back(), "39" "SDinheiro       " "SVale           " "SCartao         " "NCheque         ");
        std::string rg = "X";
        EXPECT_EQ(swedatest::Erro<EBrioECFErro>([&] { ecf.Driver().ProgramaRelatorioGerencial(rg, ""); }),
                  "Impressoras sem MFD não suportam Programação de Relatórios Gerenciais");
    }
    Componente ecf(Modelo('H'));
    std::string rg = "tef";
    // The search for duplicates ignores case: tef collides with the TEF already in the printer,
    // and the message quotes the caller's spelling.
    EXPECT_EQ(swedatest::Erro<EBrioECFErro>([&] { ecf.Driver().ProgramaRelatorioGerencial(rg, ""); }),
              "Relatório Gerencial (tef) já existe.");
    // The blanks around the name are trimmed before it is padded to the 15 characters of the
    // record.
    rg = "  CAIXA ";
    ecf.Driver().ProgramaRelatorioGerencial(rg, "");
    std::string cnf = "TROCO";
    // Just one sign is accepted, so "+-" is refused with the list of valid types; the same name
    // with "-" then goes through.
    EXPECT_EQ(swedatest::Erro<EBrioECFErro>([&] { ecf.Driver().ProgramaComprovanteNaoFiscal(cnf, "+-", ""); }),
              "Os Tipos válidos para Sweda são:\r\n&  Criaçao de um novo Grupo (Titulo)\r\n+  Entrada de Recursos\r\n"
              "-  Saida de Recursos\r\n\r\nDentro de um Grupo (titulo) deve ter\r\napenas legendas de mesmo sinal");
    ecf.Driver().ProgramaComprovanteNaoFiscal(cnf, "-", "");
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    ASSERT_FALSE(cmds.empty());
    // Searched for anywhere in the record, since the receipt type was programmed after it and
    // holds the last place.
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), "32CAIXA          "), cmds.end());
    EXPECT_EQ(cmds.back(), "38N-TROCO         ");
}
