/*
 * Pins the byte layout of command frames and reply blocks, the checks made when a reply is parsed,
 * and the error texts. Command tests fill an object through its setters and compare the serialised
 * frame or encoded parameters; reply tests feed hand-built bytes to SetResposta and read the
 * decoded fields back. Tests share no state, only the two byte-building helpers. Most checksums
 * here come from escecf::SomaBytes itself, so the literal frames in QuadrosDeExemplo are what
 * would expose a change in the sum.
 */
#include <gtest/gtest.h>

#include <string>

#include "ecf/BrioECFErro.h"
#include "ecf/BrioECFEscECFProtocolo.h"

namespace {

using namespace ecf;

// Appending one char at a time keeps zero bytes, which a C string literal would end at, and lets
// values above 127 be written as plain ints.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += static_cast<char>(v);
    return s;
}

// A reply block with a correct checksum.
std::string Bloco(int seq, int cmd, int cat, const std::string& ret, const std::string& brs) {
    // Layout: 1, seq, cmd, 0, cat, four RET bytes, data length low byte first, data, checksum. ret
    // must be exactly four bytes or the length lands at the wrong offset.
    std::string b = Bytes({1, seq, cmd, 0, cat}) + ret;
    b += static_cast<char>(brs.size() & 0xFF);
    b += static_cast<char>(brs.size() >> 8);
    b += brs;
    // The sum skips the leading 1 and is computed before the append, so it doesn't include itself.
    b += static_cast<char>(escecf::SomaBytes(b, 1, b.size() - 1));
    return b;
}

TEST(EscECFComando, QuadrosDeExemplo) {
    TBrioECFEscECFComando c;
    c.SetCMD(26);
    c.AddParamString("15|0");
    c.SetSEQ(0x21);
    // The parameter gains a closing '|', making the length 5. The bytes after the leading 1 add up
    // to 0x1CE, and the low byte 0xCE is the checksum.
    EXPECT_EQ(c.Comando(), Bytes({0x01, 0x21, 0x1A, 0x00, 0x05, 0x00, 0x31, 0x35, 0x7C, 0x30, 0x7C, 0xCE}));

    // SetCMD drops the old parameters but keeps SEQ, so the empty frame sums to 0x21 + 0x06 =
    // 0x27.
    c.SetCMD(6);
    EXPECT_TRUE(c.Params().empty());
    EXPECT_EQ(c.Comando(), Bytes({0x01, 0x21, 0x06, 0x00, 0x00, 0x00, 0x27}));
}

TEST(EscECFComando, NovoComandoLimpaEstadoAnterior) {
    TBrioECFEscECFComando c;
    c.SetCMD(255);
    c.SetEXT(3);
    c.SetTimeOut(30);
    c.AddParamInteger(1);
    // Choosing a command resets EXT, timeout and parameters, so SetCMD has to come before the
    // other setters.
    c.SetCMD(10);
    EXPECT_EQ(c.EXT(), 0);
    EXPECT_EQ(c.TimeOut(), 0);
    EXPECT_TRUE(c.Params().empty());
}

TEST(EscECFComando, Comando255ExigeExtensao) {
    TBrioECFEscECFComando c;
    c.SetCMD(255);
    try {
        // EXT is still 0 here, and the check happens on serialising, not in SetCMD.
        c.Comando();
        FAIL();
    } catch (const EBrioECFErro& e) {
        EXPECT_STREQ(e.what(), "Para comandos 255, EXT deve ser especificado");
    }
    c.SetEXT(1);
    EXPECT_EQ(c.Comando()[3], '\x01');
}

TEST(EscECFComando, ParametrosLongosCortadosEm512) {
    TBrioECFEscECFComando c;
    c.SetCMD(2);
    c.AddParamString(std::string(300, 'A'));
    c.AddParamString(std::string(300, 'B'));
    // Each parameter takes 301 bytes with its separator, 602 in all, so the second is cut after
    // 211 bytes.
    const std::string f = c.Comando();
    EXPECT_EQ(f.size(), 6u + 512u + 1u);
    // The length field must hold the cut size: 512 is 0x00 then 0x02. The unsigned casts stop sign
    // extension from corrupting the result.
    EXPECT_EQ(static_cast<unsigned char>(f[4]) | static_cast<unsigned char>(f[5]) << 8, 512);
    EXPECT_EQ(static_cast<uint8_t>(f.back()), escecf::SomaBytes(f, 1, f.size() - 2));
}

TEST(EscECFComando, CodificacaoDosParametros) {
    TBrioECFEscECFComando c;
    c.SetCMD(1);
    // Trailing spaces are trimmed, while control and high bytes in the next parameter pass through
    // unchanged.
    c.AddParamString("AB  ");
    c.AddParamString(std::string("\x01\xC7 ", 3));
    c.AddParamInteger(-42);
    c.AddParamDouble(12.345, 2);  // 1234.5 -> even
    // Doubles are scaled by the number of decimals and sent without a separator: 12.355 with 3
    // gives 12355. Ties go to the even digit, so 2.5 becomes 2 and 3.5 becomes 4.
    c.AddParamDouble(12.355, 3);
    c.AddParamDouble(2.5, 0);
    c.AddParamDouble(3.5, 0);
    const rtl::TDateTime dt = rtl::EncodeDate(2026, 12, 17) + rtl::EncodeTime(1, 2, 3, 0);
    // 'D' gives day, month, year; 'H' gives hour, minute, second; 'X' joins both.
    c.AddParamDateTime(dt, 'D');
    c.AddParamDateTime(dt, 'H');
    c.AddParamDateTime(dt, 'X');
    const std::vector<std::string> esperado = {"AB",       std::string("\x01\xC7", 2), "-42", "1234", "12355", "2",
                                               "4",        "17122026",                 "010203",
                                               "17122026010203"};
    EXPECT_EQ(c.Params(), esperado);
}

TEST(EscECFRET, TamanhoEBytes) {
    TBrioECFEscECFRET r;
    try {
        r.SetRET("abc");
        FAIL();
    } catch (const EBrioECFErro& e) {
        EXPECT_STREQ(e.what(), "RET deve ter tamanho de 4 bytes");
    }
    r.SetRET(Bytes({1, 2, 3, 4}));
    EXPECT_EQ(r.ECF(), 1);
    EXPECT_EQ(r.Fisco(), 2);
    EXPECT_EQ(r.SPR(), 3);
    EXPECT_EQ(r.Fabricante(), 4);
    r.Clear();
    EXPECT_TRUE(r.RET().empty());
    // With RET empty the accessor must yield 0 rather than index into the string.
    EXPECT_EQ(r.ECF(), 0);
}

TEST(EscECFResposta, BlocoCompletoELido) {
    const std::string b = Bloco(0x22, 26, 0, Bytes({1, 0, 0, 0}), "AB|CD|EF");
    // Every proper prefix, the empty one included, must count as incomplete, so a reader can keep
    // collecting bytes until the block is whole.
    for (size_t n = 0; n < b.size(); ++n) EXPECT_FALSE(escecf::BlocoCompleto(b.substr(0, n))) << n;
    EXPECT_TRUE(escecf::BlocoCompleto(b));

    TBrioECFEscECFResposta r;
    r.SetResposta(b);
    EXPECT_EQ(r.SEQ(), 0x22);
    EXPECT_EQ(r.CMD(), 26);
    EXPECT_EQ(r.CAT(), 0);
    EXPECT_EQ(r.RET().ECF(), 1);
    EXPECT_EQ(r.TBR(), 8);
    EXPECT_EQ(r.BRS(), "AB|CD|EF");
    EXPECT_EQ(r.Params(), (std::vector<std::string>{"AB", "CD", "EF"}));

    // A second block appends its fields.
    r.SetResposta(Bloco(0x22, 26, 0, Bytes({1, 0, 0, 0}), "GH|"));
    EXPECT_EQ(r.Params(), (std::vector<std::string>{"AB", "CD", "EF", "GH"}));
    // Fields pile up across SetResposta calls, so Clear is what separates one reply from the next.
    r.Clear(true);
    EXPECT_TRUE(r.Params().empty());
    EXPECT_EQ(r.SEQ(), 5);
}

TEST(EscECFResposta, CamposDosDados) {
    EXPECT_EQ(escecf::DivideCampos("AB|CD|EF"), (std::vector<std::string>{"AB", "CD", "EF"}));
    EXPECT_EQ(escecf::DivideCampos("AB|CD|"), (std::vector<std::string>{"AB", "CD"}));
    // An unterminated tail of two characters is kept, as with "EF" above, but a single character
    // is dropped.
    EXPECT_EQ(escecf::DivideCampos("AB|C"), (std::vector<std::string>{"AB"}));
    EXPECT_EQ(escecf::DivideCampos("|X|"), (std::vector<std::string>{"", "X"}));
    EXPECT_TRUE(escecf::DivideCampos("").empty());
}

TEST(EscECFResposta, RespostasCurtas) {
    TBrioECFEscECFResposta r;
    r.SetResposta(Bytes({0x11, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.CAT(), 0);
    EXPECT_TRUE(escecf::BlocoCompleto(r.Resposta()));
    // In this six-byte form the category is the second byte and the first RET byte is the third,
    // unlike in a full block.
    r.SetResposta(Bytes({0x15, 15, 2, 0, 0, 0}));
    EXPECT_EQ(r.CAT(), 15);
    EXPECT_EQ(r.RET().ECF(), 2);
    EXPECT_FALSE(escecf::BlocoCompleto(Bytes({0x15, 15, 2})));
}

TEST(EscECFResposta, BlocosRuins) {
    struct Caso {
        std::string bytes;
        std::string msg;
    };
    std::string errado = Bloco(0x22, 26, 0, Bytes({1, 0, 0, 0}), "AB|");
    const int certo = static_cast<unsigned char>(errado.back());
    // The correct sum is 63, so the block carries 64. Other test data must keep the sum below 255,
    // or the stored byte would wrap while the expected text says 256.
    errado.back() = static_cast<char>(certo + 1);
    const Caso casos[] = {
        {Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), "Tamanho de Resposta muito curto: 9 bytes"},
        {errado, "Erro CHK Resposta. Calculado:" + std::to_string(certo) + " Recebido:" + std::to_string(certo + 1)},
    };
    for (const Caso& c : casos) {
        TBrioECFEscECFResposta r;
        try {
            r.SetResposta(c.bytes);
            // ADD_FAILURE, unlike FAIL, lets the remaining cases run.
            ADD_FAILURE() << c.msg;
        } catch (const EBrioECFSemResposta& e) {
            EXPECT_EQ(std::string(e.what()), c.msg);
        }
    }
}

TEST(EscECFErros, TextosDasCategorias) {
    struct Caso {
        int cat, motivo;
        const char* texto;
    };
    // Reasons are looked up per category: 2 differs between 14 and 15. An unknown reason leaves
    // just its number, and an unknown category keeps the dash with no name. Trailing spaces and
    // accented bytes must match exactly.
    const Caso casos[] = {
        {1, 1, "Categoria: 1-Comando Inválido\r\nMotivo: 1-O comando enviado para a impressora não existe no "
               "Software Básico"},
        {2, 6, "Categoria: 2-Erro em parâmetro do comando\r\nMotivo: 6-Data inicial maior que Data final"},
        {5, 14, "Categoria: 5-Erro em Cupom Fiscal\r\nMotivo: 14-Comando de consumidor já executado no clichê"},
        {6, 7, "Categoria: 6-Erro em Comprovante Não Fiscal\r\nMotivo: 7-A quantidade de parcelas somente pode ser "
               "especificada para os pagamentos que envolvam meios que aceitem a emissão de CCD."},
        {6, 13, "Categoria: 6-Erro em Comprovante Não Fiscal\r\nMotivo: 13-Comando de consumidor já executado no "
                "clichê"},
        {7, 3, "Categoria: 7-Erro em Relatório Gerencial ou CCD\r\nMotivo: 3-Comando enviado não pode ser executado, "
               "pois existe um Comprovante de Crédito ou Débito aberto."},
        {7, 11, "Categoria: 7-Erro em Relatório Gerencial ou CCD\r\nMotivo: 11-limite máximo de CCD’s por cupom foi "
                "excedido."},
        {9, 17, "Categoria: 9-Integridade\r\nMotivo: 17-Checksum inválido no comando recebido pelo ECF."},
        {12, 0, "Categoria: 12-Sem Papel\r\nMotivo: 0"},
        {14, 2, "Categoria: 14-Programação\r\nMotivo: 2-Índice de alíquota de ISSQN já existente  "},
        {15, 2, "Categoria: 15-Protocolo\r\nMotivo: 2-Checksum inválido no comando recebido pelo ECF"},
        {16, 5, "Categoria: 16-Erro específico do Fabricante\r\nMotivo: 5"},
        {2, 9, "Categoria: 2-Erro em parâmetro do comando\r\nMotivo: 9"},
        {40, 1, "Categoria: 40-\r\nMotivo: 1"},
    };
    for (const Caso& c : casos) EXPECT_EQ(escecf::DescreveErro(c.cat, c.motivo), c.texto) << c.cat << "/" << c.motivo;
    // The optional third argument supplies the reason text for category 16, which otherwise shows
    // only the number.
    EXPECT_EQ(escecf::DescreveErro(16, 5, "Texto"), "Categoria: 16-Erro específico do Fabricante\r\nMotivo: 5-Texto");
}

}  // namespace
