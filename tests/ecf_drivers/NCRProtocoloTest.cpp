// Packets, reply parsing, check bytes and error texts of the NCR protocol.
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFNCRProtocolo.h"
#include "tests/ecf_drivers/NCRTestSupport.h"

using namespace ecf;
using ncrteste::B;

namespace {

// A command with the given sequence number already taken.
TBrioECFNCRComando ComandoSeq(const std::string& cmd, int seq) {
    TBrioECFNCRComando c;
    // SetComando advances the number before using it, so the counter is set one lower and must be
    // set first.
    c.SetSeq(static_cast<uint8_t>(seq - 1));
    c.SetComando(cmd);
    return c;
}

}  // namespace

TEST(NCRProtocolo, PacotesDosExemplos) {
    // Without parameters the length is 0 and the check byte follows it: 6 + 63 + 0 = 69, which is
    // 0x45.
    EXPECT_EQ(ComandoSeq("63", 6).PacoteEnvio(), B({0x01, 0x06, 0x3F, 0x00, 0x45}));
    TBrioECFNCRComando c = ComandoSeq("220", 7);
    c.AddParam("02");
    // The length 3 counts the two digits and the closing backslash. The check byte adds everything
    // after SOH: 7 + 220 + 3 + 48 + 50 + 92 = 420, less 256 is 164, or 0xA4.
    EXPECT_EQ(c.PacoteEnvio(), B({0x01, 0x07, 0xDC, 0x03, 0x30, 0x32, 0x5C, 0xA4}));
}

TEST(NCRProtocolo, ParametroVazioEUmaBarra) {
    TBrioECFNCRComando c = ComandoSeq("201", 1);
    c.AddParam("");
    // An empty parameter still takes its place as a lone backslash and counts as one byte;
    // dropping it would shift the parameters after it.
    EXPECT_EQ(c.PacoteEnvio().substr(3, 2), B({0x01, '\\'}));
    c.AddParam("10,5");
    // The length grows to 6: one byte for the empty parameter and five for "10,5" with its
    // backslash. The check byte is copied from the packet itself, so this line proves the layout
    // and the next one the sum.
    EXPECT_EQ(c.PacoteEnvio().substr(3), std::string("\x06\\10,5\\", 7) + c.PacoteEnvio().back());
    // The sum covers sequence, command and length, three bytes, plus the six of data; SOH stays
    // out of it.
    EXPECT_EQ(static_cast<uint8_t>(c.PacoteEnvio().back()), ncr::Soma(c.PacoteEnvio().substr(1, 3 + 6)));
}

TEST(NCRProtocolo, SequenciaNovaACadaComandoEVoltaA1) {
    TBrioECFNCRComando c;
    EXPECT_EQ(c.Seq(), 1);
    c.AddParam("x");
    c.SetTimeOut(9);
    // Starting a command resets what belonged to the previous one. A parameter or time-out meant
    // for the new command has to be set after this call.
    c.SetComando("12");
    EXPECT_EQ(c.Seq(), 2);
    EXPECT_TRUE(c.Params().empty());
    EXPECT_EQ(c.TimeOut(), 0);
    c.SetSeq(254);
    c.SetComando("12");
    EXPECT_EQ(c.Seq(), 255);
    c.SetComando("12");
    // After 255 the count goes to 1, skipping 0.
    EXPECT_EQ(c.Seq(), 1);
}

TEST(NCRProtocolo, RespostaDoExemploCortadaEmCampos) {
    TBrioECFNCRResposta r;
    r.SetResposta(B({0x01, 0x07, 0xDC, 0x06, 0x00, '0', '0', '0', '1', '2', '3', 0x0F}));
    EXPECT_EQ(r.Seq(), 7);
    EXPECT_EQ(r.Cmd(), 220);
    ASSERT_EQ(r.Params().size(), 1u);
    EXPECT_EQ(r.Param(1), "000123");
    EXPECT_EQ(r.ChkSum(), "\x0F");
    // Retorno is filled by error replies alone, so it being empty marks a normal answer.
    EXPECT_TRUE(r.Retorno().empty());
}

TEST(NCRProtocolo, CamposPelaTabelaDeLarguras) {
    // command 64: 2, 2, 4, 1, 1
    std::string corpo = B({0x09, 64, 10, 0}) + "0404ABCDXY";
    TBrioECFNCRResposta r;
    r.SetResposta("\x01" + corpo + static_cast<char>(ncr::Soma(corpo)));
    // The widths 2, 2, 4, 1 and 1 add up to the ten data bytes, so they are used up exactly. Param
    // counts from 1, unlike the vector returned by Params.
    ASSERT_EQ(r.Params().size(), 5u);
    EXPECT_EQ(r.Param(1), "04");
    EXPECT_EQ(r.Param(2), "04");
    EXPECT_EQ(r.Param(3), "ABCD");
    EXPECT_EQ(r.Param(5), "Y");
    // a command outside the table has no fields
    corpo = B({0x09, 22, 2, 0}) + "AB";
    r.SetResposta("\x01" + corpo + static_cast<char>(ncr::Soma(corpo)));
    // The same object held five fields a moment ago, so this also shows that a new reply discards
    // the fields of the last one.
    EXPECT_TRUE(r.Params().empty());
    EXPECT_EQ(ncr::LargurasResposta(187).size(), 13u);
    EXPECT_EQ(ncr::LargurasResposta(60).size(), 10u);
}

TEST(NCRProtocolo, RespostasInvalidas) {
    TBrioECFNCRResposta r;
    try {
        r.SetResposta("\x02xyz");
        // Without FAIL the test would pass when nothing is thrown, since the check sits in the
        // catch.
        FAIL();
    } catch (const EBrioECFErro& e) {
        EXPECT_STREQ(e.what(), "Resposta inválida. Não inicia com SOH (01) ou CAN (24) ");
    }
    // The body adds up to 7 + 220 + 1 + 0 + 65 = 293, low byte 0x25, so a final 0x00 is wrong.
    const std::string ruim = B({0x01, 0x07, 0xDC, 0x01, 0x00, 'A', 0x00});
    try {
        r.SetResposta(ruim);
        FAIL();
    } catch (const EBrioECFErro& e) {
        // The message holds the body without SOH and check byte, then the whole reply. Both
        // contain NUL bytes, so the full string from Message is compared; a C string would end at
        // the first NUL.
        EXPECT_EQ(e.Message(), ruim.substr(1, ruim.size() - 2) + " | " + ruim +
                                             "Resposta inválida. CheckSum da Resposta não está correto.");
    }
    // An empty reply is accepted without an exception and leaves the object empty.
    r.SetResposta({});
    EXPECT_TRUE(r.Resposta().empty());
}

TEST(NCRProtocolo, SomaAcimaDe255UsaOByteBaixo) {
    const std::string dados(6, '\xF0');
    // The body adds up to 1 + 220 + 6 + 0 + 6 x 240 = 1667, and just the low byte, 131, is sent.
    // Command 220 has one field of six, so all the data lands in the first parameter.
    std::string corpo = B({0x01, 220, 6, 0}) + dados;
    TBrioECFNCRResposta r;
    EXPECT_NO_THROW(r.SetResposta("\x01" + corpo + static_cast<char>(ncr::Soma(corpo))));
    EXPECT_EQ(r.Param(1), dados);
}

TEST(NCRProtocolo, RespostaDeErroTrazClasseECodigo) {
    TBrioECFNCRResposta r;
    // An error reply is CAN, sequence, command (0x16 is 22), class and code: five bytes, with
    // neither length nor check byte.
    r.SetResposta(B({0x18, 0x03, 0x16, 12, 15}));
    EXPECT_EQ(r.Retorno(), B({12, 15}));
    EXPECT_EQ(r.DescRetorno(), "O comando enviado não pode ser executado pois o ECF está em repouso.");
    // a cut error reply has no class and code (and does not crash)
    r.SetResposta(B({0x18, 0x03}));
    EXPECT_TRUE(r.Retorno().empty());
    EXPECT_TRUE(r.DescRetorno().empty());
}

TEST(NCRProtocolo, TextosDosErros) {
    struct {
        int classe, codigo;
        const char* texto;
    } casos[] = {
        {1, 99, "Tamanho do parâmetro menor que o mínimo permitido."},
        {4, 0, "Falta parâmetro."},
        {6, 7, "Caractere inválido no parâmetro."},
        {7, 3, "O pacote de comando recebido pelo ECF contém erro de protocolo ou checksum."},
        {9, 255, "Já foi realizada uma Redução Z na data corrente."},
        {10, 0, "Comando inválido recebido pelo firmware."},
        {12, 4, "O comando enviado não pode ser executado pois existe um Cupom Fiscal aberto."},
        {12, 250, "O limite máximo de 30 pagamentos por documento já foi atingido."},
        {13, 6, "Comando não pode ser executado em documentos totalmente pagos."},
        {18, 27, "O valor total do registro deve ser igual ao produto da quantidade pelo preço unitário."},
        {21, 64, "Fim de bobina."},
        {23, 1, "Checksum inválido no pacote recebido no ECF."},
        {26, 35, "Erro de integridade no MD5."},
        {32, 1, "Velocidade da porta serial inválida."},
    };
    // The pairs spread over many classes, so a slip in one class of the table shows up with its
    // class and code in the failure output.
    for (const auto& c : casos)
        EXPECT_EQ(ncr::TextoErro(static_cast<uint8_t>(c.classe), static_cast<uint8_t>(c.codigo)), c.texto)
            << c.classe << "/" << c.codigo;
    // listed codes without a quoted text still get one; unlisted pairs get none
    EXPECT_FALSE(ncr::TextoErro(7, 1).empty());
    EXPECT_FALSE(ncr::TextoErro(11, 255).empty());
    EXPECT_TRUE(ncr::TextoErro(7, 8).empty());
    // Codes within a known class have gaps: 12/4 has a text while 12/5 has none.
    EXPECT_TRUE(ncr::TextoErro(12, 5).empty());
    EXPECT_TRUE(ncr::TextoErro(28, 1).empty());
    EXPECT_TRUE(ncr::TextoErro(33, 1).empty());
    EXPECT_TRUE(ncr::TextoErro(0, 0).empty());
}

TEST(NCRProtocolo, FimDaLeitura) {
    EXPECT_FALSE(ncr::RespostaCompleta(""));
    // A first byte that opens neither a normal nor an error reply ends the read at once, so it can
    // be reported without waiting out the time.
    EXPECT_TRUE(ncr::RespostaCompleta("\x11"));
    // After CAN the reply is complete at five bytes in all, so four are not enough.
    EXPECT_FALSE(ncr::RespostaCompleta(B({0x18, 1, 2, 3})));
    EXPECT_TRUE(ncr::RespostaCompleta(B({0x18, 1, 2, 3, 4})));
    // The length has its low byte first, and 0x82 is above 127, so reading it as a signed char
    // would give a negative size.
    const std::string cab = B({0x01, 1, 3, 0x82, 0x00});  // 130 data bytes
    EXPECT_FALSE(ncr::RespostaCompleta(cab + std::string(130, 'x')));
    // One byte more than the data is needed, for the check byte: 130 + 1 = 131.
    EXPECT_TRUE(ncr::RespostaCompleta(cab + std::string(131, 'x')));
    // Here the high byte is 1 and the low byte 0, which makes 256 data bytes and 257 with the
    // check byte.
    EXPECT_TRUE(ncr::RespostaCompleta(B({0x01, 1, 3, 0x00, 0x01}) + std::string(257, 'x')));
    EXPECT_FALSE(ncr::RespostaCompleta(B({0x01, 1, 3, 0x00, 0x01}) + std::string(256, 'x')));
}

// Numero uses a decimal comma and drops trailing zeros; Numero2 always writes two decimals and
// adds a point between thousands.
TEST(NCRProtocolo, NumerosNaFormaGeral) {
    EXPECT_EQ(ncr::Numero(10), "10");
    EXPECT_EQ(ncr::Numero(2.5), "2,5");
    EXPECT_EQ(ncr::Numero(0.99), "0,99");
    EXPECT_EQ(ncr::Numero(0.333), "0,333");
    EXPECT_EQ(ncr::Numero(0), "0");
    EXPECT_EQ(ncr::Numero2(18), "18,00");
    EXPECT_EQ(ncr::Numero2(7.5), "7,50");
    EXPECT_EQ(ncr::Numero2(1234.5), "1.234,50");
}
