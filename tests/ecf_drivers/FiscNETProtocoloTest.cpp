/*
 * Checks how FiscNET commands become frames and how replies are taken apart, with no printer
 * attached. The command object takes a sequence number when it is named, gathers parameters as
 * name=value texts and builds the frame when asked; the reply object splits a frame into number,
 * return code, parameters and length. The helpers for escaping, decimals, money, completeness and
 * error detail are called directly. The last test feeds recorded printer sessions through the same
 * reply parsing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFFiscNETProtocolo.h"
#include "platform/rtl/SysUtils.h"
#include "sim/EcfSession.h"

using namespace ecf;

namespace {

// Parses a reply and returns the message of the EBrioECFErro it raises, or a fixed text when
// parsing succeeds. An exception of another type is not caught here and fails the test.
std::string Erro(const std::string& resposta) {
    TBrioECFFiscNETResposta r;
    try {
        r.SetResposta(resposta);
    } catch (const EBrioECFErro& e) {
        return e.what();
    }
    return "nenhuma exceção";
}

}  // namespace

TEST(FiscNETProtocolo, WorkedFramesCharacterForCharacter) {
    TBrioECFFiscNETComando c;
    c.SetNomeComando("LeInteiro");
    c.AddParamString("NomeInteiro", "COO");
    // The last field counts the characters after the opening brace up to and including the
    // semicolon before it: 12 for "1;LeInteiro;", 17 for the parameter and 1 for its semicolon
    // give 30.
    EXPECT_EQ(c.Comando(), "{1;LeInteiro;NomeInteiro=\"COO\";30}");

    c.SetNomeComando("AbreGaveta");
    EXPECT_EQ(c.Comando(), "{2;AbreGaveta;;14}");

    c.SetNomeComando("ImprimeTexto");
    c.AddParamString("TextoLivre", "OBRIGADO\nVOLTE SEMPRE");
    // The line break counts as the four characters of its escape, which is how the length reaches
    // 53.
    EXPECT_EQ(c.Comando(), "{3;ImprimeTexto;TextoLivre=\"OBRIGADO\\x0AVOLTE SEMPRE\";53}");

    TBrioECFFiscNETResposta r;
    r.SetResposta("{1;0;ValorInteiro=4567;22}");
    EXPECT_EQ(r.CodRetorno(), 0);
    EXPECT_EQ(r.Cont(), 1);
    EXPECT_EQ(r.Tamanho(), 22);
    EXPECT_EQ(r.Param("ValorInteiro"), "4567");
    EXPECT_EQ(r.Params().Count(), 1);
}

TEST(FiscNETProtocolo, NamingACommandStartsAFreshOne) {
    TBrioECFFiscNETComando c;
    c.SetNomeComando("  PagaCupom ");
    c.SetTimeOut(30);
    c.AddParamInteger("CodMeioPagamento", -2);
    c.AddParamBool("Cancelar", false);
    c.AddParamBool("Outro", true);
    // The blanks around the name are gone, booleans travel as t or f, and one space separates the
    // parameters.
    EXPECT_EQ(c.Comando(), "{1;PagaCupom;CodMeioPagamento=-2 Cancelar=f Outro=t;51}");
    // A new name clears both the time-out and the parameters, so a caller must set those after the
    // name, not before it.
    c.SetNomeComando("AbreGaveta");
    EXPECT_EQ(c.TimeOut(), 0);
    EXPECT_EQ(c.Params().Count(), 0);
    EXPECT_EQ(c.NomeComando(), "AbreGaveta");
}

TEST(FiscNETProtocolo, SequenceRunsFrom1To250ThenBackTo1) {
    TBrioECFFiscNETComando c;
    EXPECT_EQ(c.Cont(), 0);
    for (int i = 1; i <= 250; ++i) {
        c.SetNomeComando("X");
        ASSERT_EQ(c.Cont(), i);
    }
    // The length follows the digits of the sequence number: "250;X;;" is 7 characters, where a
    // one-digit number would give 5.
    EXPECT_EQ(c.Comando(), "{250;X;;7}");
    // After 250 the count returns to 1, not to the 0 that marks an object whose command has not
    // been named yet.
    c.SetNomeComando("X");
    EXPECT_EQ(c.Cont(), 1);
}

TEST(FiscNETProtocolo, TextValuesAreEscaped) {
    struct Caso {
        std::string Entrada, Esperado;
    } casos[] = {
        {"A\"B", "A\\\"B"},          // quote
        {"C:\\DIR", "C:\\\\DIR"},    // backslash doubled
        {"\\x41", "\\x41"},          // a caller's escape keeps working
        {"Cart\xc6o", "Cart\\xC6o"}, // above 127
        {"A\tB\r", "A\\x09B\\x0D"},  // below 32
        {"FIM   ", "FIM"},           // trailing blanks
        {"   ", ""},                 // blanks only: an empty value
    };
    for (const auto& k : casos) EXPECT_EQ(fiscnet::EscapaTexto(k.Entrada), k.Esperado) << k.Entrada;

    TBrioECFFiscNETComando c;
    c.SetNomeComando("X");
    // An empty text adds no parameter at all, while a text of blanks adds one with an empty value,
    // so the two are not interchangeable.
    c.AddParamString("Vazio", "");
    EXPECT_EQ(c.Params().Count(), 0);
    c.AddParamString("Brancos", "   ");
    EXPECT_EQ(c.Params()[0], "Brancos=\"\"");
}

TEST(FiscNETProtocolo, DecimalsAndDates) {
    struct Caso {
        double v;
        const char* s;
    } casos[] = {{2.5, "2,5"}, {10, "10"}, {0.123456, "0,1235"}, {-5, "-5"}, {1234567.89, "1234567,89"},
                 {0, "0"},     {-0.25, "-0,25"}, {0.00004, "0"}};
    // At most four decimals are kept, trailing zeros are dropped and thousands are not grouped:
    // 0.123456 rounds to 0,1235 and 0.00004 to a plain 0.
    for (const auto& k : casos) EXPECT_EQ(fiscnet::FormataDecimal(k.v), k.s) << k.v;

    TBrioECFFiscNETComando c;
    c.SetNomeComando("X");
    const rtl::TDateTime d = rtl::EncodeDateTime(2016, 2, 1, 23, 59, 0, 0);
    // The letter picks the part of the moment that is sent: D the date, H and T the same time
    // text. Both kinds go between # marks.
    c.AddParamDateTime("DataInicial", d, 'D');
    c.AddParamDateTime("Hora", d, 'H');
    c.AddParamDateTime("Tempo", d, 'T');
    EXPECT_EQ(c.Params()[0], "DataInicial=#01/02/2016#");
    EXPECT_EQ(c.Params()[1], "Hora=#23:59:00#");
    EXPECT_EQ(c.Params()[2], "Tempo=#23:59:00#");
}

TEST(FiscNETProtocolo, ReplyValuesAreUnescaped) {
    TBrioECFFiscNETResposta r;
    // The closing 99 does not match the size of this frame; the parser reports the number as read
    // and does not compare it.
    r.SetResposta("{7;0;ValorTexto=\"DIZ \\\"OI\\\"\\x0ATCHAU\" ValorData=#12/04/2013# N=3 Vazio=\"\" "
                  "Nao=\\xZZ;99}");
    EXPECT_EQ(r.Param("ValorTexto"), "DIZ \"OI\"\nTCHAU");
    EXPECT_EQ(r.Param("ValorData"), "12/04/2013");
    EXPECT_EQ(r.Param("N"), "3");
    EXPECT_EQ(r.Param("Vazio"), "");
    // ZZ is not a hexadecimal number, so the sequence stays as it came.
    EXPECT_EQ(r.Param("Nao"), "\\xZZ");
    // A missing parameter reads as empty text, just like Vazio above, so Param cannot tell the two
    // apart.
    EXPECT_EQ(r.Param("Ausente"), "");
    EXPECT_EQ(r.Cont(), 7);
    EXPECT_EQ(r.Tamanho(), 99);

    r.SetResposta("{2;0;;10}");
    EXPECT_EQ(r.Params().Count(), 0);
    EXPECT_EQ(r.CodRetorno(), 0);

    // An empty reply is accepted without an exception and clears what the previous one left.
    r.SetResposta("");
    EXPECT_EQ(r.Params().Count(), 0);
    EXPECT_EQ(r.Resposta(), "");
}

// A reply of many parameters is read in one walk, each parameter once, words without "=" too.
TEST(FiscNETProtocolo, ReplyWithManyParameters) {
    std::string corpo;
    for (int i = 0; i < 20000; ++i) corpo += "P" + std::to_string(i) + "=\"v" + std::to_string(i) + "\" ";
    for (int i = 0; i < 20000; ++i) corpo += "w ";
    corpo += "Ultimo=3";
    TBrioECFFiscNETResposta r;
    r.SetResposta("{4;0;" + corpo + ";12}");
    ASSERT_EQ(r.Params().Count(), 40001);
    EXPECT_EQ(r.Params()[0], "P0=v0");
    EXPECT_EQ(r.Params()[19999], "P19999=v19999");
    // The quoted parameters fill 0 to 19999, so this is the first bare word; it is stored with an
    // "=" and an empty value.
    EXPECT_EQ(r.Params()[20000], "w=");
    EXPECT_EQ(r.Params()[40000], "Ultimo=3");
    EXPECT_EQ(r.Tamanho(), 12);
}

TEST(FiscNETProtocolo, FailedReplyDetailAndBadFields) {
    TBrioECFFiscNETResposta r;
    r.SetResposta("{3;8014;NomeErro=\"ErroCMDFormaPagamentoIndefinida\" Circunstancia=\"Meio nao carregado\";80}");
    EXPECT_EQ(r.CodRetorno(), 8014);
    EXPECT_EQ(fiscnet::DetalheErro(r), "Erro: 8014 - ErroCMDFormaPagamentoIndefinida\nMeio nao carregado");

    EXPECT_EQ(Erro("{x;0;;5}"), "Num.Identificação inválido");
    EXPECT_EQ(Erro("{1;zz;;5}"), "Cod.Retorno inválido");
    // Text without any field fails at the first check, the sequence number.
    EXPECT_EQ(Erro("lixo"), "Num.Identificação inválido");
    EXPECT_EQ(Erro("{1;0;A=1;abc}"), "nenhuma exceção");  // a length that is not a number reads as 0
}

TEST(FiscNETProtocolo, EndOfReplyAndMoney) {
    EXPECT_TRUE(fiscnet::RespostaCompleta("{1;0;;9}"));
    EXPECT_FALSE(fiscnet::RespostaCompleta("{1;0;;9"));
    // A closing brace is not enough: a frame with too few fields is still incomplete.
    EXPECT_FALSE(fiscnet::RespostaCompleta("{1;0}"));
    EXPECT_FALSE(fiscnet::RespostaCompleta(""));

    // The dot groups thousands and the comma marks decimals; text that is not a number gives 0
    // instead of an exception.
    EXPECT_DOUBLE_EQ(fiscnet::LeMoeda("1.234,56"), 1234.56);
    EXPECT_DOUBLE_EQ(fiscnet::LeMoeda("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(fiscnet::LeMoeda(""), 0);
    EXPECT_DOUBLE_EQ(fiscnet::LeMoeda("abc"), 0);
}

// Recorded sessions with real printers: every reply is complete and parses; errors carry their name.
TEST(FiscNETProtocolo, RecordedSessionsParse) {
    namespace fs = std::filesystem;
    const fs::path pasta = fs::path(QUENDOR_SHARED_DIR) / "oracles" / "ecf-sessions";
    int respostas = 0, erros = 0;
    for (const auto& e : fs::directory_iterator(pasta)) {
        const std::string nome = e.path().filename().string();
        // Other drivers' recordings may share the folder, so files are picked by the start of
        // their name.
        if (nome.rfind("fiscnet-", 0) != 0) continue;
        const sim::TSession s = sim::LoadSession(e.path().string());
        for (const auto& p : s.Steps) {
            // Commands and replies end the same way, so the completeness check covers both
            // directions; the parsing below takes replies alone.
            ASSERT_TRUE(fiscnet::RespostaCompleta(p.Bytes)) << nome << ": " << p.Bytes;
            if (p.Write) continue;
            TBrioECFFiscNETResposta r;
            ASSERT_NO_THROW(r.SetResposta(p.Bytes)) << nome << ": " << p.Bytes;
            ++respostas;
            if (r.CodRetorno() > 0) {
                ++erros;
                EXPECT_FALSE(r.Param("NomeErro").empty()) << p.Bytes;
            }
        }
    }
    // Without these two counts the test would pass on a folder with no matching recording, or on
    // recordings without a refused command.
    EXPECT_GT(respostas, 0);
    EXPECT_GT(erros, 0);

    TBrioECFFiscNETResposta r;
    // The literal is split after \x82 because the d that follows is a hexadecimal digit and would
    // be read as part of the escape. The bytes above 127 arrive unescaped and stay unchanged, and
    // the empty length reads as 0.
    r.SetResposta("{0;0;CodMeioPagamentoProgram=2 DescricaoMeioPagamento=\"Cart\xc6o cr\x82" "dito\" "
                  "NomeMeioPagamento=\"Cart\xc6o cr\x82" "dito\" PermiteVinculado=Y;}");
    EXPECT_EQ(r.Param("DescricaoMeioPagamento"), "Cart\xc6o cr\x82" "dito");
    EXPECT_EQ(r.Param("PermiteVinculado"), "Y");
    EXPECT_EQ(r.Tamanho(), 0);
}
