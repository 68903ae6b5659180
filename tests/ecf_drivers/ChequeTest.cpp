// Cheques on the Bematech and Epson simulators, laid out by the bank's model, and the CMC-7 line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFBematechProtocolo.h"
#include "platform/cheque/BrioCHQ.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Files.h"
#include "tests/ecf_drivers/BematechTestSupport.h"
#include "tests/ecf_drivers/EpsonTestSupport.h"

namespace {

using namespace ecf;
using testsupport::Erro;

// The bank number is matched as a three-digit code, so "1" and "001" must give the very same
// model. An unknown bank gives a null pointer, which callers have to check before reading a
// column.
TEST(Cheque, ModelosPorBanco) {
    cheque::TBrioCHQModelos modelos;
    ASSERT_NE(modelos.AchaModeloBanco("1"), nullptr);
    EXPECT_EQ(modelos.AchaModeloBanco("1"), modelos.AchaModeloBanco("001"));
    EXPECT_EQ(modelos.AchaModeloBanco("999"), nullptr);
    cheque::TBrioCHQModelo m;
    m.Banco = "999";
    m.ColunaValor = 70;
    modelos.Adiciona(m);
    ASSERT_NE(modelos.AchaModeloBanco("999"), nullptr);
    EXPECT_EQ(modelos.AchaModeloBanco("999")->ColunaValor, 70);
    // Built with false the table starts empty, without the built-in layouts that the lookups above
    // rely on.
    EXPECT_EQ(cheque::TBrioCHQModelos(false).Count(), 0u);
}

TEST(Cheque, BematechComAsPosicoesDoBanco) {
    bematechtest::Componente ecf;
    TBrioECFBematech& d = ecf.Driver();
    // The value travels as cents in 14 digits, so 1234.56 becomes 00000000123456.
    d.ImprimeCheque("1", 1234.56, "FULANO DE TAL", "RIO", rtl::EncodeDate(2026, 12, 17), "REF NOTA 10");
    const std::vector<std::string> cmds = ecf.Impressora.Comandos();
    ASSERT_FALSE(cmds.empty());
    const std::string& c = cmds.back();
    // The expected positions are read from the driver's own table, so a change to the built-in
    // layout of bank 001 does not break this test; only the order and encoding of the bytes are
    // fixed here.
    const cheque::TBrioCHQModelo& m = *d.ModelosCheque().AchaModeloBanco("001");
    std::string posicoes;
    // One raw byte per position: eight columns first, then five lines. Day, month and year have
    // columns of their own but no line, so adding one here would shift the bytes that follow.
    for (int b : {m.ColunaValor, m.ColunaExtenso1, m.ColunaExtenso2, m.ColunaFavorecido, m.ColunaLocal, m.ColunaDia,
                  m.ColunaMes, m.ColunaAno, m.LinhaValor, m.LinhaExtenso1, m.LinhaExtenso2, m.LinhaFavorecido,
                  m.LinhaLocal})
        posicoes += static_cast<char>(b);
    // The 13 letters of the payee are filled with 32 blanks to 45, and RIO is pushed to the right
    // end of 27 by 24 blanks. The date follows as day, month and four-digit year, and the note
    // comes last, after the positions.
    EXPECT_EQ(c, "9" "00000000123456" + std::string("FULANO DE TAL") + std::string(32, ' ') + std::string(24, ' ') +
                     "RIO" + "17122026" + posicoes + "REF NOTA 10");

    EXPECT_EQ(Erro<EBrioECFErro>([&] { d.ImprimeCheque("998", 10, "X", "Y", rtl::EncodeDate(2026, 12, 17), ""); }),
              "Modelo de cheque do Banco: 998 não encontrado");
    // A bank that is not a number fails too, but neither the exception's class nor its text is
    // fixed here.
    EXPECT_ANY_THROW(d.ImprimeCheque("ABC", 10, "X", "Y", rtl::EncodeDate(2026, 12, 17), ""));
    EXPECT_TRUE(d.ChequePronto());
    d.CancelaImpressaoCheque();
    EXPECT_EQ(ecf.Impressora.Comandos().back(), ">1");
}

// Ready only when bit 5 of the station's state byte is clear.
TEST(Cheque, BematechProntoPeloByteDaEstacao) {
    bematechtest::Componente ecf;
    const struct {
        // A std::string rather than a char pointer, because the first case is a single zero byte
        // and needs its length given.
        std::string dados;
        bool pronto;
    } casos[] = {{std::string(1, '\0'), true}, {"\x20", false}, {"\xDF", true}, {"\x3F", false}};
    // Bit 5 is 20h. DFh has every other bit set and still means ready, while 3Fh has bit 5 set
    // among others and means not ready, so comparing the whole byte with a constant would fail one
    // of them.
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.dados.empty() ? -1 : static_cast<unsigned char>(c.dados[0])));
        ecf.Impressora.SetEstacaoCheque(c.dados);
        EXPECT_EQ(ecf.Driver().ChequePronto(), c.pronto);
        EXPECT_EQ(ecf.Impressora.Comandos().back(), ">0");
    }
    // A reply without its state byte never says the station is ready: on the wire the driver
    // waits for the byte and gives up, and the reading of the data never takes their absence
    // for a ready station.
    ecf.Impressora.SetEstacaoCheque("");
    EXPECT_EQ(Erro<EBrioECFTimeOut>([&] { ecf.Driver().ChequePronto(); }), "Impressora Bematech não está respondendo");
    EXPECT_FALSE(bematech::EstacaoChequePronta(""));
    EXPECT_TRUE(bematech::EstacaoChequePronta(std::string(1, '\0')));
    EXPECT_FALSE(bematech::EstacaoChequePronta("\x20"));
}

// An Epson with a cheque station, a cheque already in place and a CMC-7 line to read. Config is
// static because it runs before the base class is constructed.
struct EpsonComCheque : epsontest::Componente {
    EpsonComCheque() : epsontest::Componente(Config()) {}
    static sim::TEpsonSim::TConfig Config() {
        sim::TEpsonSim::TConfig c;
        c.Cheque = true;
        c.CMC7 = "<00100016<0180000445>012345678901:";
        c.ChequePosicionado = true;
        return c;
    }
    // Gives the parameters of the first matching command in the log, not the last. The log
    // therefore has to be cleared before each further cheque, or the earlier one's values come
    // back. A command that was not sent gives an empty list, which must not be indexed.
    std::vector<std::string> Params(const std::string& comando) {
        for (const auto& c : Impressora.Comandos())
            if (c.Comando == comando) return c.Params;
        return {};
    }
};

TEST(Cheque, EpsonComOArquivoDePosicoes) {
    EpsonComCheque ecf;
    TBrioECFEpson& d = ecf.Driver();
    const std::string arq = ecf.Pasta.File("poscheque.dat");
    // Each line holds 15 numbers: the first nine go out in EE1A and the last six in EE18, both
    // after a leading "01". The values of bank 001 all differ, so a swapped field shows up.
    rtl::WriteFileBytes(arq, "001=111,222,333,444,55,66,77,888,999,123,456,789,012,345,678\r\n"
                             "034=84,290,500,330,14,19,37,840,476,240,150,840,205,840,247\r\n");
    d.SetArquivoPosCheque(arq);
    d.ImprimeCheque("1", 150.5, "FULANO", "SAO PAULO", rtl::EncodeDate(2026, 12, 17), "OBS");
    // Both position commands have to come before EE10, which carries the cheque's data.
    EXPECT_EQ(ecf.Impressora.Sequencia().find("0502 EE18 EE1A EE10 0001"), 0u) << ecf.Impressora.Sequencia();
    EXPECT_EQ(ecf.Params("EE18"), (std::vector<std::string>{"01", "123", "456", "789", "012", "345", "678"}));
    EXPECT_EQ(ecf.Params("EE1A"),
              (std::vector<std::string>{"01", "111", "222", "333", "444", "55", "66", "77", "888", "999"}));
    // Here the cents go without leading zeros, 150.5 as "15050", unlike the fixed 14 digits of the
    // Bematech.
    EXPECT_EQ(ecf.Params("EE10"),
              (std::vector<std::string>{"01", "15050", "FULANO", "SAO PAULO", "OBS", "", "17122026"}));

    // 0341 takes the line 034, whose two-digit first number shifts every later field.
    ecf.Impressora.LimpaRegistro();
    d.ImprimeCheque("0341", 1, "X", "Y", rtl::EncodeDate(2026, 12, 17), "");
    EXPECT_EQ(ecf.Params("EE1A")[1], "842");
    // A bank without a line: "000", the built-in layout when the file has none.
    ecf.Impressora.LimpaRegistro();
    d.ImprimeCheque("237", 1, "X", "Y", rtl::EncodeDate(2026, 12, 17), "");
    EXPECT_EQ(ecf.Params("EE1A"),
              (std::vector<std::string>{"01", "840", "290", "500", "330", "14", "19", "37", "840", "476"}));
    EXPECT_EQ(ecf.Params("EE18").back(), "247");

    EXPECT_TRUE(d.ChequePronto());
    d.CancelaImpressaoCheque();
    EXPECT_EQ(ecf.Impressora.Comandos().back().Comando, "EE12");

    // Cleared so that the sequence below holds the CMC-7 reading alone.
    ecf.Impressora.LimpaRegistro();
    EXPECT_EQ(d.LeituraCMC7(), "<00100016<0180000445>012345678901:");
    EXPECT_EQ(ecf.Impressora.Sequencia(), "0721 0001 0724 0722");
    EXPECT_EQ(ecf.Params("0721"), (std::vector<std::string>{"1", "N", "N"}));
}

// Without a station, printing, cancelling and reading return quietly and send nothing. The
// sequence is compared before ChequePronto is called, so the test does not settle whether that
// query sends a command.
TEST(Cheque, EpsonSemEstacaoDeCheque) {
    epsontest::Componente ecf;
    ecf.Driver().ImprimeCheque("1", 10, "X", "Y", rtl::EncodeDate(2026, 12, 17), "");
    ecf.Driver().CancelaImpressaoCheque();
    EXPECT_EQ(ecf.Driver().LeituraCMC7(), "");
    EXPECT_EQ(ecf.Impressora.Sequencia(), "");
    EXPECT_FALSE(ecf.Driver().ChequePronto());
}

}  // namespace
