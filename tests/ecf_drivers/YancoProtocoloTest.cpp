// The Yanco wire protocol: frames, sums, sequence numbers, reply data and error texts.
#include <gtest/gtest.h>

#include <string>

#include "ecf_drivers/BrioECFYancoProtocolo.h"

using namespace ecf::yanco;

// Checks the pure functions that build and read Yanco frames, without a printer or a port. A frame
// is STX, a four-digit sequence, the command, ETX and a 16-bit sum, high byte first; the sum runs
// from STX to ETX, so 301 goes out as 01 2D. Replies share this layout, with data between the
// command and ETX.
TEST(YancoProtocolo, WorkedFrames) {
    EXPECT_EQ(MontaFrame(1, "25"), std::string("\x02" "000125\x03\x01\x2d", 10));
    EXPECT_EQ(MontaFrame(2, "1FBRIO"), std::string("\x02" "00021FBRIO\x03\x02\x6a", 14));
    EXPECT_EQ(Soma(std::string("\x02" "000125\x03", 8)), 301);
    EXPECT_EQ(ComandoDoFrame(MontaFrame(2, "1FBRIO")), "1FBRIO");
    EXPECT_EQ(ComandoDoFrame("lixo"), "");
}

TEST(YancoProtocolo, SequenceAndSumWrap) {
    EXPECT_EQ(ProximaSequencia(0), 1);
    EXPECT_EQ(ProximaSequencia(41), 42);
    EXPECT_EQ(ProximaSequencia(9999), 1);
    EXPECT_EQ(MontaFrame(9999, "25").substr(1, 4), "9999");
    // 300 bytes of 0xFF sum to 76500: only the low 16 bits (10964 = 0x2AD4) go out.
    EXPECT_EQ(Soma(std::string(300, '\xff')), 76500 - 65536);
    const std::string f = MontaFrame(3, std::string(300, '\xff'));
    // 2 + 144 + 51 + 76500 + 3 = 76700, which leaves 0x2B9C in 16 bits. The casts matter because a
    // plain char may be signed.
    const uint32_t total = 0x02 + 3 * '0' + '3' + 300 * 0xFF + 0x03;
    EXPECT_EQ(static_cast<unsigned char>(f[f.size() - 2]), (total >> 8) & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(f.back()), total & 0xFF);
}

TEST(YancoProtocolo, ReplyDataAndCompleteness) {
    const std::string r = std::string("\x02" "000225", 7) + "BRIO" + "\x03" + "\x01\x02";
    EXPECT_TRUE(RespostaCompleta(r));
    EXPECT_EQ(DadosResposta(r), "BRIO");
    // Ten bytes (no data) never make a reply.
    EXPECT_FALSE(RespostaCompleta(std::string("\x02" "000225\x03\x01\x02", 10)));
    // Eleven bytes are long enough, but ETX must stand third from the end; here one byte follows
    // it.
    EXPECT_FALSE(RespostaCompleta(std::string("\x02" "00022500\x03\x01", 10) + "x"));
}

TEST(YancoProtocolo, ErrorTexts) {
    EXPECT_EQ(MensagemErro("00"), "");
    EXPECT_EQ(MensagemErro("10"), "Fim de Papel");
    EXPECT_EQ(MensagemErro("31"), "Função não permitida após totalização");
    EXPECT_EQ(MensagemErro("71"), "Excedido limite de cupons não fiscais vinculados");
    EXPECT_EQ(MensagemErro("EE"), "Retorno da Impressora inválido.");
    EXPECT_EQ(MensagemErro("99"), "Erro Código (99)");
}

TEST(YancoProtocolo, Fields) {
    EXPECT_EQ(Numero(42, 4), "0042");
    // The UTF-8 text becomes one byte per character before padding, so the width counts printed
    // characters.
    EXPECT_EQ(Texto("Ação", 6), std::string("A\xe7\xe3o  ", 6));
    EXPECT_DOUBLE_EQ(ValorRegistro("000000001234"), 12.34);
    EXPECT_DOUBLE_EQ(ValorRegistro("xx"), 0);
}
