// The Schalter wire protocol: frames and check bytes, error texts and reply fields.
#include <gtest/gtest.h>

#include <string>

#include "ecf_drivers/BrioECFSchalterProtocolo.h"

using namespace ecf::schalter;

// Checks the Schalter frame builder and the parsers against hand-worked values, without a printer.
// A command goes out behind ESC "f" with a check byte that brings the sum to a multiple of 256:
// for DFh 20h 20h the sum is 416, so the check byte is 60h (96) and the total 512. A command
// starting with "n" gets ESC in front and CR behind instead. ComandoDoFrame turns a frame back
// into its command, or into an empty string when the check byte does not fit.
TEST(SchalterProtocolo, WorkedFrames) {
    EXPECT_EQ(PreparaComando("\xDF\x20\x20"), std::string("\x1b\x66\xdf\x20\x20\x60"));
    EXPECT_EQ(PreparaComando("\xE0\x20\x20"), std::string("\x1b\x66\xe0\x20\x20\x5f"));
    EXPECT_EQ(PreparaComando("nOK"), std::string("\x1b\x6e\x4f\x4b\x0d"));
    // ESC "f" and 7Fh sum to 256: the check byte is 00h.
    EXPECT_EQ(PreparaComando("\x7f"), std::string("\x1b\x66\x7f\x00", 4));
    // Every checked frame sums to a multiple of 256.
    for (const std::string c : {"\x01\x92", "\xD1\x20", "\xEC" "107", "\x13OPERADOR"}) {
        unsigned soma = 0;
        for (unsigned char b : PreparaComando(c)) soma += b;
        EXPECT_EQ(soma % 256, 0u) << c;
    }
    EXPECT_EQ(ComandoDoFrame(PreparaComando("\xE4\x20\x20")), "\xE4\x20\x20");
    std::string ruim = PreparaComando("\xE4\x20\x20");
    ruim.back() = static_cast<char>(ruim.back() + 1);
    EXPECT_EQ(ComandoDoFrame(ruim), "");
}

TEST(SchalterProtocolo, ErrorTexts) {
    EXPECT_EQ(MensagemErro(0, "Schalter"), "");
    // Code 27 gives an empty text just as code 0 does, while the unlisted 200 still gets a general
    // text with its number.
    EXPECT_EQ(MensagemErro(27, "Schalter"), "");
    EXPECT_EQ(MensagemErro(102, "Schalter"), "Desconto Inválido, Item já possui desconto");
    EXPECT_EQ(MensagemErro(92, "Schalter"), "Aliquota nao programada  Erro:(92)");
    EXPECT_EQ(MensagemErro(118, "Schalter"), "Valor Total de Pagamentos‚ inferior ao Total da Venda  Erro:(118)");
    EXPECT_EQ(MensagemErro(147, "Schalter"),
              "Somente é permitida a alteração da hora para mais ou menos uma hora, uma vez por dia e após a "
              "Redução Z. (Horario de verão) Erro: (147)");
    EXPECT_EQ(MensagemErro(148, "Schalter"), "Relógio fora de operação (148). Será necessária uma Intervenção Técnica.");
    EXPECT_EQ(MensagemErro(200, "Schalter"), "Erro na impressora Schalter (200)");
}

TEST(SchalterProtocolo, Numbers) {
    EXPECT_DOUBLE_EQ(Numero("  15.000,25"), 15000.25);
    EXPECT_DOUBLE_EQ(Numero("abc"), 0);
    EXPECT_DOUBLE_EQ(Decimal("18.50"), 18.5);
    EXPECT_DOUBLE_EQ(Decimal("18,50"), 18.5);
    // Positions count from 1 and the frame's last byte is left out as the check byte: four
    // characters from position 3 would be "abc", but "c" is last, so "ab" remains.
    EXPECT_EQ(Campo("\x1b" "fabc", 3, 4), "ab");
    EXPECT_EQ(Zeros(Cents(12.345), 6), "001234");
}
