// The Urano wire protocol: frames, status texts, state characters and field formats.
#include <gtest/gtest.h>

#include <string>

#include "ecf_drivers/BrioECFUranoProtocolo.h"

using namespace ecf;
using namespace ecf::urano;

// A frame is ESC, 'f' and the command as given. The XXXXX trailer belongs to the command text and
// is not added by MontaFrame.
TEST(UranoProtocolo, FramesAreEscFAndTheText) {
    // Written as hex escapes because \x takes in the hex digits that follow: "\x1bf" would be one
    // escape, not ESC and 'f'.
    EXPECT_EQ(MontaFrame("110XXXXX"), std::string("\x1b\x66\x31\x31\x30\x58\x58\x58\x58\x58"));
    EXPECT_EQ(MontaFrame("24" "18" "XXXXX"), std::string("\x1b\x66\x32\x34\x31\x38\x58\x58\x58\x58\x58"));
    EXPECT_EQ(MontaFrame("23XXXXX"), std::string("\x1b\x66\x32\x33\x58\x58\x58\x58\x58"));
    EXPECT_EQ(ComandoDoFrame(MontaFrame("19XXXXX")), "19XXXXX");
    // Text that does not start with ESC and 'f' is no Urano frame and gives an empty command.
    EXPECT_EQ(ComandoDoFrame("\x1b.19}"), "");
}

// For commands 23 and 27 the first byte of the reply is data, so it must not be checked as a
// status. The test needs the whole command: a bare "23" does not count.
TEST(UranoProtocolo, RepliesWithoutStatusByte) {
    EXPECT_TRUE(SemStatus("23XXXXX"));
    EXPECT_TRUE(SemStatus("271XXXXX"));
    EXPECT_FALSE(SemStatus("23"));
    EXPECT_FALSE(SemStatus("2418XXXXX"));
    EXPECT_FALSE(SemStatus("110XXXXX"));
}

// '!' is success and has an empty text; a zero byte stands for no reply. Some bytes share one
// text, such as '%', ''' and ')'.
TEST(UranoProtocolo, StatusTexts) {
    const struct {
        char status;
        const char* texto;
    } casos[] = {
        {'!', ""},
        {'\0', "Nenhuma resposta do ECF"},
        {'"', "Cancelamento inválido"},
        {'#', "Abertura do Dia inválida"},
        {'$', "Aliquota inexistente"},
        {'%', "Erro na gravação da Memoria Fiscal"},
        {'\'', "Erro na gravação da Memoria Fiscal"},
        {')', "Erro na gravação da Memoria Fiscal"},
        {'(', "Impressora em intervenção técnica"},
        {'*', "Indice de Aliquota inválido"},
        {',', "Desconto Inválido"},
        {'=', "Desconto Inválido"},
        {'/', "Violaçao da memoria RAM"},
        {'0', "Comando aceito apenas durante Interveção Técnica"},
        {'2', "Fechamendo do dia (Redução Z) não realizada"},
        {'3', "Fechamendo do dia (Redução Z) já realizada"},
        {'4', "Comando fora da sequência"},
        {'5', "Venda não iniciada (Abra o Cupom)"},
        {'6', "Não houve pagamento"},
        {'7', "Cupom já totalizado"},
        {'8', "Comando inexistente"},
        {'9', "TimeOut de transmissão de Comando"},
        {'?', "Cancelamento de Cupom Inválido"},
        {'A', "Alteração do Horário de Verão não permitida nesse momento"},
        {'B', "Aliquota já programada"},
        {'E', "Memória fiscal cheia"},
        {'G', "Código de Produto inválido"},
        {'H', "Limite do Valor Total por Item ultrapassado"},
        {'I', "Cabeçalho já impresso"},
        {'J', "Alteração do Horário de Verão, somente após Redução Z"},
        {'K', "Alteração do Horário de Verão, permitida apenas 1 vez ao dia"},
        {'L', "Relógio Inconsistente"},
        {'R', "Falta Papel para autenticar documento"},
        {'S', "Não há item a descontar"},
        {'T', "Item a cancelar inexistente"},
        {'U', "Item já cancelado"},
        {'W', "Falta de Papel"},
        {'X', "Acrescimo no SubTotal inválido"},
        {'Y', "Desconto no SubTotal inválido"},
        {'[', "Total do Item Vendido resulta em Zero"},
        {']', "Indice de Forma de Pagamento inválido"},
        {'^', "Indice de Forma de Pagamento já programado"},
        {'`', "Limite de autenticação alcançado"},
        {'a', "Indice de Forma de Pagamento não programado"},
        {'b', "Valor Unitário inválido"},
        {'c', "Quantidade inválida"},
        {'d', "Aliquota inválida"},
        {'i', "Vinculado não encontrado"},
        {'j', "Valor da Aliquota inválido"},
        {'m', "Número de Vinculados por cupom, excedido"},
        {'n', "Vinculado cheio"},
        {'o', "Acrescimo financeiro não habilitado"},
        // Unknown: the byte value in decimal, two digits (of three, the first two).
        {'p', "Erro retornado pelo ECF: 11"},
        {'&', "Erro retornado pelo ECF: 38"},
        {'\x05', "Erro retornado pelo ECF: 05"},
        {'\xff', "Erro retornado pelo ECF: 25"},
    };
    for (const auto& c : casos) {
        // Goes through unsigned char so that 0xff is traced as 255, and not as -1 where char is
        // signed.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.status)));
        // For the unknown bytes: 112 gives "11", 255 gives "25" and 5 is padded to "05". The value
        // must be taken as unsigned for 0xff to come out this way.
        EXPECT_EQ(MensagemStatus(c.status), c.texto);
    }
}

// Several characters share a state: 'x' and 'y' are payment, and '}', '~' and 0x7f are report.
// Those without an entry, the zero byte included, give estDesconhecido.
TEST(UranoProtocolo, StateCharacters) {
    const struct {
        char c;
        TBrioECFEstado estado;
    } casos[] = {{'2', estRequerZ},   {'v', estLivre},     {'w', estVenda},      {'x', estPagamento},
                 {'y', estPagamento}, {'|', estBloqueada}, {'}', estRelatorio},  {'~', estRelatorio},
                 {'\x7f', estRelatorio}, {'z', estDesconhecido}, {'\0', estDesconhecido}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(EstadoDoCaractere(c.c), c.estado);
    }
}

TEST(UranoProtocolo, FieldFormats) {
    EXPECT_EQ(Numero(42, 5), "00042");
    // A number too wide for its field is cut without an error and becomes another value, so
    // callers have to check the range first.
    EXPECT_EQ(Numero(123456, 4), "1234");  // leftmost digits kept
    EXPECT_EQ(Numero(0, 3), "000");
    EXPECT_EQ(Texto("abc", 5), "abc  ");
    EXPECT_EQ(Texto("abcdef", 3), "abc");
    // In UTF-8 this word has six bytes; after conversion each of its four characters takes one,
    // which keeps fixed-width fields aligned.
    EXPECT_EQ(Texto("Ação", 4), std::string("A\xe7\xe3o"));  // Windows-1252, counted in characters
    EXPECT_EQ(Centavos(1.005), 100);  // 100.49999...
    // 0.125 and 0.375 are exact in binary, so these are true ties: 12.5 goes to 12 and 37.5 to 38.
    // Rounding halves up would give 13 for the first.
    EXPECT_EQ(Centavos(0.125), 12);  // exact halves to the even integer
    EXPECT_EQ(Centavos(0.375), 38);
    EXPECT_EQ(Centavos(5.97), 597);
}

// Surrounding blanks are ignored, and text that is empty or no number gives 0 instead of an
// exception.
TEST(UranoProtocolo, MoneyRegisters) {
    EXPECT_DOUBLE_EQ(ValorRegistro("   1234.56           "), 1234.56);
    EXPECT_DOUBLE_EQ(ValorRegistro("0000012.345"), 12.34);  // two decimals, ties to even
    // Without a decimal point the digits are whole units, not cents: 150, not 1.50.
    EXPECT_DOUBLE_EQ(ValorRegistro("00000150"), 150);
    EXPECT_DOUBLE_EQ(ValorRegistro("abc"), 0);
    EXPECT_DOUBLE_EQ(ValorRegistro(""), 0);
}

// Each block has room for ten lines but a fixed size of 480 bytes, whatever the width. Lines are
// padded with blanks, and what the lines do not use is filled with zero bytes.
TEST(UranoProtocolo, ReportBlocksOfTenLines) {
    std::string texto;
    for (int i = 1; i <= 25; ++i) texto += "Linha " + std::to_string(i) + "\n";
    const auto blocos = BlocosRelatorio(texto, 40);
    ASSERT_EQ(blocos.size(), 3u);
    for (const auto& b : blocos) EXPECT_EQ(b.size(), 480u);
    EXPECT_EQ(blocos[0].substr(0, 40), Texto("Linha 1", 40));
    EXPECT_EQ(blocos[0].substr(360, 40), Texto("Linha 10", 40));
    // Ten lines of 40 take 400 bytes, which leaves 80 to fill.
    EXPECT_EQ(blocos[0].substr(400), std::string(80, '\0'));
    EXPECT_EQ(blocos[1].substr(0, 40), Texto("Linha 11", 40));
    EXPECT_EQ(blocos[2].substr(160, 40), Texto("Linha 25", 40));
    EXPECT_EQ(blocos[2].substr(200), std::string(280, '\0'));

    // A long line is broken at the width; ten lines of 50 columns are cut to 480.
    const auto longa = BlocosRelatorio(std::string(100, 'x'), 40);
    ASSERT_EQ(longa.size(), 1u);
    // 100 characters break into 40, 40 and 20; the third piece starts at 80 and is padded to the
    // width.
    EXPECT_EQ(longa[0].substr(80, 40), std::string(20, 'x') + std::string(20, ' '));
    std::string dez;
    for (int i = 0; i < 10; ++i) dez += std::string(50, static_cast<char>('a' + i)) + "\n";
    const auto cheio = BlocosRelatorio(dez, 50);
    ASSERT_EQ(cheio.size(), 1u);
    EXPECT_EQ(cheio[0].size(), 480u);
    // 10 x 50 = 500 is over the block size. The last line starts at 450 and keeps 30 of its 50
    // characters; the rest is dropped and does not start a second block.
    EXPECT_EQ(cheio[0].substr(450), std::string(30, 'j'));
}
