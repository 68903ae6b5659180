// The Mecaf wire protocol: frames, reply texts, error numbers, status pairs and field formats.
#include <gtest/gtest.h>

#include <string>

#include "ecf_drivers/BrioECFMecafProtocolo.h"

using namespace ecf::mecaf;

TEST(MecafProtocolo, WorkedFrames) {
    // Three bytes open the frame, the command follows as plain text and 03 closes it. There is no
    // length or checksum.
    EXPECT_EQ(MontaFrame("32"), std::string("\x02\x1b\x24\x33\x32\x03"));
    EXPECT_EQ(MontaFrame("34M41"), std::string("\x02\x1b\x24\x33\x34\x4d\x34\x31\x03"));
    EXPECT_EQ(ComandoDoFrame(MontaFrame("34M41")), "34M41");
    // Without the two bytes expected after the first, no command is recognised and the result is
    // empty.
    EXPECT_EQ(ComandoDoFrame("\x02x\x03"), "");
}

TEST(MecafProtocolo, RepliesAndErrors) {
    EXPECT_EQ(TextoResposta("\x02+000000\x03"), "+000000");
    EXPECT_EQ(NumeroErro("-000018"), 18);
    // Only the refusal yields a number; a reply starting with + gives 0 even when its digits are
    // unreadable.
    EXPECT_EQ(NumeroErro("+0000xx"), 0);
    EXPECT_EQ(MensagemErro(18), "Aliquota não programada ou fora do Intervalo");
    EXPECT_EQ(MensagemErro(33), "Detectado falta de papel");
    EXPECT_EQ(MensagemErro(63), "Impressora não está respondendo");
    EXPECT_EQ(MensagemErro(99), "Erro retornado pelo ECF: 99");
    EXPECT_TRUE(Consulta("34M84"));
    EXPECT_TRUE(Consulta("32"));
    EXPECT_FALSE(Consulta("10"));
}

TEST(MecafProtocolo, PairsAndFields) {
    const std::string s = "+0000A1004C84FF";
    // Positions count from 1, so 6 takes the characters A1 just after +0000. Bits count from 0,
    // which makes 0x40 bit 6.
    EXPECT_EQ(Par(s, 6), 0xA1);
    EXPECT_EQ(Par(s, 10), 0x4C);
    EXPECT_EQ(Par(s, 14), 0xFF);
    EXPECT_EQ(Par("+0000zz", 6), 0);
    EXPECT_TRUE(Bit(0x40, 6));
    EXPECT_FALSE(Bit(0x40, 5));
    EXPECT_EQ(Campo("abcdef", 2, 4), "bcd");
    // A range past the end is cut short, and one starting there is empty.
    EXPECT_EQ(Campo("abc", 2, 9), "bc");
    EXPECT_EQ(Campo("abc", 5, 9), "");
    EXPECT_DOUBLE_EQ(Dinheiro("000000000001234"), 12.34);
    EXPECT_EQ(Zeros(Cents(1.005), 4), "0100");
}

TEST(MecafProtocolo, PlainText) {
    EXPECT_EQ(Plain("Ação Pão Ñandú ÀÉÎÕÜ çãê"), "Acao Pao Nandu AEIOU cae");
    // The literal is split so that the c is not read as part of the hexadecimal escape. Tab and 01
    // become blanks; line ends and 08 are kept.
    EXPECT_EQ(Plain(std::string("a\tb\x01" "c\r\nd\x08")), std::string("a b c\r\nd\x08"));
    EXPECT_EQ(Plain("R$ 1,00 ºª"), "R$ 1,00   ");
}
