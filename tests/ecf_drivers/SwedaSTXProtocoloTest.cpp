/*
 * Tests the STX protocol helpers on plain strings, with no printer involved. Frames carry commands
 * to the printer and blocks carry its replies; both begin with STX and a sequence byte and end
 * with ETX and a check byte. The tests build them with MontaFrame and MontaBloco and read them
 * back with LeFrame and LeBloco, then go through the cleaning steps applied to reply text.
 */
#include <gtest/gtest.h>

#include <string>

#include "ecf_drivers/BrioECFSwedaSTXProtocolo.h"

namespace stx = ecf::swedastx;

namespace {

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

}  // namespace

TEST(SwedaSTXProtocolo, FramesOfTheStatusAndRegisterQueries) {
    // The check byte adds up everything before it, STX and ETX included: 2 + 43 + 51 + 52 + 3 =
    // 151, or 0x97. The next frame sums to 393 (0x189) and only the low byte, 0x89, is kept.
    EXPECT_EQ(stx::MontaFrame("34", 43), B({0x02, 0x2B, 0x33, 0x34, 0x03, 0x97}));
    EXPECT_EQ(stx::MontaFrame("34|A4", 44), B({0x02, 0x2C, 0x33, 0x34, 0x7C, 0x41, 0x34, 0x03, 0x89}));
    EXPECT_EQ(stx::MontaFrame("", 44), "");
    EXPECT_EQ(stx::SomaBytes(B({0xFF, 0x02})), 0x01);
}

TEST(SwedaSTXProtocolo, SequenceRunsFrom43To254) {
    EXPECT_EQ(stx::ProximaSequencia(stx::SEQ_INICIAL), 43);
    EXPECT_EQ(stx::ProximaSequencia(100), 101);
    EXPECT_EQ(stx::ProximaSequencia(253), 254);
    EXPECT_EQ(stx::ProximaSequencia(254), 43);
}

TEST(SwedaSTXProtocolo, ReplyBlockFieldsAndCheckByte) {
    const std::string b = stx::MontaBloco(45, "34", '+', 0, "AB");
    // The head is nine characters: STX, sequence, two of task, type and four of code. The literal
    // is split because \x2D followed by 34 would be read as one longer hex escape.
    EXPECT_EQ(b.substr(0, 9), std::string("\x02\x2D") + "34+0000");
    const stx::TBloco lido = stx::LeBloco(b);
    ASSERT_TRUE(lido.Completo);
    EXPECT_EQ(lido.Tamanho, b.size());
    EXPECT_EQ(lido.Seq, 45);
    EXPECT_EQ(lido.Tarefa, "34");
    EXPECT_EQ(lido.Tipo, '+');
    EXPECT_EQ(lido.Codigo, 0);
    EXPECT_TRUE(lido.CheckOk);

    std::string ruim = b;
    // Flipping one bit guarantees a wrong check byte whatever the right one is.
    ruim.back() = static_cast<char>(ruim.back() ^ 1);
    EXPECT_FALSE(stx::LeBloco(ruim).CheckOk);
    // The ETX without the byte after it: not complete yet.
    EXPECT_FALSE(stx::LeBloco(b.substr(0, b.size() - 1)).Completo);
    EXPECT_EQ(stx::LeBloco(stx::MontaBloco(45, "02", '!', 21, "")).Codigo, 21);
    // A code that is not a number reads as 0 and raises nothing.
    EXPECT_EQ(stx::LeBloco(std::string("\x02\x2D") + "02!00X1\x03" + "x").Codigo, 0);
}

TEST(SwedaSTXProtocolo, StatusBlocksAreDroppedButCode0110) {
    const std::string st = stx::MontaBloco(50, "02", '!', 217, "");
    const std::string st110 = stx::MontaBloco(50, "02", '!', 110, "CMC7");
    const std::string dados = stx::MontaBloco(50, "02", '>', 0, "linha");
    const std::string fim = stx::MontaBloco(50, "02", '+', 0, "");
    // Noise ahead of the first block goes too, and the remaining blocks keep their order. Text
    // with no block gives an empty result, but one as short as "abc" comes back untouched.
    EXPECT_EQ(stx::RemoveBlocosStatus("lixo" + st + dados + st110 + fim), dados + st110 + fim);
    EXPECT_EQ(stx::RemoveBlocosStatus("abcdef"), "");
    EXPECT_EQ(stx::RemoveBlocosStatus("abc"), "abc");
}

TEST(SwedaSTXProtocolo, ReadingDataOfTheIntermediateBlocks) {
    const std::string r = stx::MontaBloco(50, "39", '>', 0, "UM\x97") + stx::MontaBloco(50, "39", '!', 228, "") +
                          stx::MontaBloco(50, "39", '>', 0, "DOIS") + stx::MontaBloco(50, "39", '+', 0, "FIM");
    // Data of ">" blocks from position 7: the code field travels with it.
    EXPECT_EQ(stx::ExtraiDadosLeitura(r), "000UM-000DOIS");
}

TEST(SwedaSTXProtocolo, RepetitionsAreExpanded) {
    // The character after ESC, less 31, is the number of extra copies of the one before the ESC: #
    // is 35, so four more zeros make five. Character 31 adds none.
    EXPECT_EQ(stx::ExpandeRepeticoes(std::string("0\x1b#")), "00000");
    EXPECT_EQ(stx::ExpandeRepeticoes(std::string("ab\x1b") + static_cast<char>(31) + "c"), "abc");
    // An ESC after the ETX is the check byte.
    const std::string etx = std::string("x\x03\x1b") + "#";
    EXPECT_EQ(stx::ExpandeRepeticoes(etx), etx);
    EXPECT_EQ(stx::ExpandeRepeticoes(std::string("A\x1b!B\x1b\"")), "AAABBBB");
}

TEST(SwedaSTXProtocolo, InfoDataCleaning) {
    // The length is given because the zero byte would otherwise end the text, and the literal is
    // split because \034 would be one octal escape. The zero byte becomes a blank, and everything
    // from the ETX on is dropped.
    EXPECT_EQ(stx::LimpaDadosInfo(std::string("12\0" "34\x03" "zz", 8)), "12 34");
    // One block: no ETX in the data, all of it is kept.
    EXPECT_EQ(stx::LimpaDadosInfo("12345678000195"), "12345678000195");
}

// Codes such as 1, 184, 251 and even -7 fall back on the same generic text, while -1 has its own
// and 0 has none.
TEST(SwedaSTXProtocolo, ErrorTexts) {
    struct {
        int codigo;
        const char* texto;
    } casos[] = {
        {-1, "Erro na Interpretação da Resposta do ECF"},
        {0, ""},
        {1, "Consulte o manual"},
        {2, "Documento já Cancelado"},
        {21, "Alíquota de Imposto não programada"},
        {24, "Chamar Assistência Técnica"},
        {41, "Denominação informada no Registro de Operação não fiscal não encontrada "},
        {125, "Sem Papel"},
        {176, "Chamar Assistência Técnica"},
        {184, "Consulte o manual"},
        {217, "Preparando a impressão da fita-detalhe..."},
        {246, "Chamar Assistência Técnica"},
        {250, "Totalizadores de ICMS desabilitados, CNPJ não programado!"},
        {251, "Consulte o manual"},
        {-7, "Consulte o manual"},
    };
    for (const auto& c : casos) EXPECT_EQ(stx::DescricaoErro(c.codigo), c.texto) << c.codigo;
}

TEST(SwedaSTXProtocolo, ProgressCodes) {
    for (int c : {0, 40, 98, 217, 228}) EXPECT_TRUE(stx::CodigoProgresso(c)) << c;
    // Code 110 must not count as progress, or its block, which carries data, would be passed over.
    for (int c : {21, 110, 125, 232}) EXPECT_FALSE(stx::CodigoProgresso(c)) << c;
}

TEST(SwedaSTXProtocolo, FrameReadBack) {
    // Bytes after the check byte are left alone. Four bytes hold only STX, sequence and the
    // command, so without an ETX the frame is incomplete.
    const stx::TFrame f = stx::LeFrame(stx::MontaFrame("02|1,000", 60) + "resto");
    ASSERT_TRUE(f.Completo);
    EXPECT_EQ(f.Seq, 60);
    EXPECT_EQ(f.Comando, "02|1,000");
    EXPECT_TRUE(f.CheckOk);
    EXPECT_FALSE(stx::LeFrame(stx::MontaFrame("34", 60).substr(0, 4)).Completo);
}
