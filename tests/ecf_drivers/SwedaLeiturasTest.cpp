// Sweda readings through the simulated printer: counters, totals, Z, serial block readings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "tests/ecf_drivers/SwedaTestSupport.h"

using namespace ecf;
using swedatest::Componente;
using swedatest::Modelo;

// The counter query depends on the model: letter C sends "271", while letter H sends "27H". On H
// the serial number is asked with the same "27H", and the two entries in the log show that the
// driver asks the printer again instead of reusing the first reply.
TEST(SwedaLeituras, CounterAsSixDigitsWithOrWithoutMFD) {
    Componente antiga(Modelo('C', "1.2"));
    EXPECT_EQ(antiga.Driver().NumCupom(), "000001");
    EXPECT_EQ(antiga.Impressora.Comandos(), std::vector<std::string>{"271"});
    Componente st(Modelo('H'));
    EXPECT_EQ(st.Driver().NumCupom(), "000001");
    EXPECT_EQ(st.Driver().NumSerie(), "SW031300000000012345");
    EXPECT_EQ(st.Impressora.Comandos(), (std::vector<std::string>{"27H", "27H"}));
}

TEST(SwedaLeituras, ReductionZAndRemainingReductions) {
    Componente ecf(Modelo('H'));
    EXPECT_EQ(ecf.Driver().NumReducoesZRestantes(), "3693");
    ecf.Driver().ReducaoZ(0);
    EXPECT_EQ(ecf.Driver().NumCRZ(), "0001");
    EXPECT_EQ(ecf.Driver().NumReducoesZRestantes(), "3692");
    // The date argument decides the text of the command. A zero date sends a bare "14N", and 17
    // December 2026 is appended as ddmmyy, giving "14N171226". Counting exact matches keeps the
    // two forms apart.
    ecf.Driver().ReducaoZ(rtl::EncodeDate(2026, 12, 17));
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "14N"), 1);
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "14N171226"), 1);
}

TEST(SwedaLeituras, TotalPaidAsksThePrinterOnlyOutsideThePayment) {
    auto cfg = Modelo('H');
    // The simulator starts with a sale already open, so the driver meets the sale phase without
    // having sent the opening commands itself.
    cfg.Inicial = sim::TSwedaSim::docVenda;
    Componente ecf(cfg);
    EXPECT_DOUBLE_EQ(ecf.Driver().TotalPago(), 0);  // sale phase: letter "V"
    EXPECT_EQ(ecf.Impressora.Comandos(), std::vector<std::string>{"28"});
    ecf.Driver().SubtotalizaCupom(0, "");
    // Clearing the log drops what the subtotal sent, so the empty list below speaks for TotalPago
    // alone. In the payment phase the driver answers without asking the printer.
    ecf.Impressora.LimpaRegistro();
    EXPECT_DOUBLE_EQ(ecf.Driver().TotalPago(), 0);
    EXPECT_TRUE(ecf.Impressora.Comandos().empty());
}

TEST(SwedaLeituras, SerialReadingCollectsTheBlocks) {
    Componente ecf(Modelo('H'));
    rtl::TStringList linhas;
    ecf.Driver().LeituraXSerial(linhas);
    ASSERT_EQ(linhas.Count(), 3);
    EXPECT_EQ(linhas[0], "LEITURA X SERIAL");
    EXPECT_EQ(linhas[1], "LINHA 1 DA LEITURA");
    EXPECT_EQ(linhas[2], "LINHA 2 DA LEITURA");
    EXPECT_EQ(ecf.Impressora.Comandos(), (std::vector<std::string>{"13|", "++", "++", "++"}));
    // The driver's retry setting has to match the component's again once the block reading is
    // over.
    EXPECT_TRUE(ecf.Driver().Retentar() == ecf->ReTentar());

    // A failing "++" ends the report on the printer ("41") and keeps what was read.
    ecf.Impressora.LimpaRegistro();
    ecf.Impressora.Recusa("++", "^ERRO");
    // The range 1 to 2 travels as two four-digit numbers after "15", hence "1500010002|". The
    // refusal raises no exception here, and the list is refilled: the three lines of the earlier
    // reading are gone and one new line remains.
    ecf.Driver().LeituraMemoriaFiscalSerial(1, 2, linhas, false);
    ASSERT_EQ(linhas.Count(), 1);
    EXPECT_EQ(ecf.Impressora.Comandos(), (std::vector<std::string>{"1500010002|", "++", "41"}));
}

TEST(SwedaLeituras, DrawerAndPaperStatus) {
    Componente ecf(Modelo('H'));
    EXPECT_FALSE(ecf.Driver().GavetaAberta());
    ecf.Driver().AbreGaveta();
    EXPECT_TRUE(ecf.Driver().GavetaAberta());
    ecf.Driver().PulaLinhas(1);
    EXPECT_NE(ecf.Driver().OldSeq(), "0000");
    EXPECT_FALSE(ecf.Driver().PoucoPapel());
    EXPECT_EQ(ecf.Driver().OldSeq(), "0000");  // the code of the status reply itself
}

TEST(SwedaLeituras, ChequeNeedsThePaperInPlace) {
    Componente ecf(Modelo('H'));
    ecf.Impressora.SetCheque(false);
    const rtl::TDateTime data = rtl::EncodeDate(2026, 12, 17);
    EXPECT_EQ(swedatest::Erro<EBrioECFErro>([&] { ecf.Driver().ImprimeCheque("341", 10, "Fulano", "Campinas", data, ""); }),
              "Cheque não está posicionado");
    ecf.Impressora.SetCheque(true);
    ecf.Impressora.LimpaRegistro();
    ecf.Driver().ImprimeCheque("341", 123.45, "Fulano", "Campinas", data, "obs");
    const auto cmds = ecf.Impressora.ComandosSemConsulta();
    ASSERT_EQ(cmds.size(), 2u);
    // Fixed widths hold the layout together: 80 for the payee, 30 for the city, 20 for each
    // currency name. "Fulano" has 6 characters and so gets 74 blanks.
    EXPECT_EQ(cmds[0], "44" + std::string("Fulano").append(74, ' ') + std::string("Campinas").append(22, ' ') +
                           std::string("Real").append(16, ' ') + std::string("Reais").append(15, ' '));
    // The amount goes in cents over 12 digits, so 123.45 becomes 000000012345 after the bank 341.
    // The note fills 120 characters and the date closes as ddmmyyyy.
    EXPECT_EQ(cmds[1], "24341000000012345 " + std::string("obs").append(117, ' ') + "417122026");
    // Accented names and note in Windows-1252: each field keeps its width in bytes and characters.
    ecf.Impressora.SetCheque(true);
    ecf.Impressora.LimpaRegistro();
    ecf.Driver().ImprimeCheque("341", 1, "José Conceição", "São Paulo", data, std::string(119, 'o') + "çã");
    const auto acentos = ecf.Impressora.ComandosSemConsulta();
    ASSERT_EQ(acentos.size(), 2u);
    EXPECT_EQ(acentos[0].substr(0, 2 + 80 + 30), "44" + std::string("Jos\xE9 Concei\xE7\xE3o").append(66, ' ') +
                                                     std::string("S\xE3o Paulo").append(21, ' '));
    // The note has 121 characters and is cut to 120, which leaves the ç as one byte. Cutting the
    // UTF-8 text at 120 bytes would split that letter, so the conversion has to come before the
    // cut.
    EXPECT_EQ(acentos[1].substr(18, 120), std::string(119, 'o') + "\xE7");
}
