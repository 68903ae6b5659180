// The Epson frame, escapes, check sum, reply parser and return-code texts, also against
// sessions recorded with real Epson printers.
#include <gtest/gtest.h>

#include <filesystem>

#include "ecf/BrioECFErro.h"
#include "ecf_drivers/BrioECFEpsonProtocolo.h"
#include "platform/retornos/RetornosFabricantes.h"
#include "sim/EcfSession.h"
#include "sim/PtyPeer.h"

using namespace ecf;

namespace {

// Taking ints lets a byte above 7Fh be listed without a narrowing error, and zero bytes stay in
// the string instead of ending it.
std::string B(std::initializer_list<int> bytes) {
    std::string r;
    for (int b : bytes) r += static_cast<char>(b);
    return r;
}

// A reply frame: fields joined with FS, ETX and check sum added.
std::string Resposta(uint8_t seq, const std::string& corpo) {
    // The check sum runs over everything from STX to ETX inclusive, so ETX has to be in place
    // before it is computed.
    std::string r = std::string{'\x02', static_cast<char>(seq)} + corpo + "\x03";
    return r + EpsonCheckSum(r);
}

// The shortest body the parser accepts: printer status 0000, FS, fiscal status C080, FS, an empty
// field, FS, return code 0000, FS. Status and code are raw bytes, high byte first.
const std::string Fixos = B({0, 0, 0x1c, 0xc0, 0x80, 0x1c, 0x1c, 0, 0, 0x1c});

}  // namespace

TEST(EpsonProtocolo, FramesOfStatusXReadingAndLineFeed) {
    TBrioECFEpsonComando c;
    c.SetComando("0001");
    // The first command of a fresh object takes sequence 82h. The check sum is the plain sum of
    // the bytes before it: 02+82+00+01+1C+00+00+03 = A4h, written as four hex digits.
    EXPECT_EQ(c.FrameEnvio(), B({0x02, 0x82, 0x00, 0x01, 0x1C, 0x00, 0x00, 0x03, '0', '0', 'A', '4'}));
    c.SetComando("0802");
    // The command's second byte, 02h, equals STX and so goes out behind 1Bh. The escape byte
    // counts in the sum too, which gives C9h.
    EXPECT_EQ(c.FrameEnvio(), B({0x02, 0x83, 0x08, 0x1B, 0x02, 0x1C, 0x00, 0x00, 0x03, '0', '0', 'C', '9'}));
    // The library form is hex text joined with "|", with no sequence, escapes or check sum.
    EXPECT_EQ(c.FrameEnvioDLL(), "0802|0000");
    c.SetComando("0701");
    c.AddParamString("3");
    EXPECT_EQ(c.FrameEnvio(),
              B({0x02, 0x84, 0x07, 0x01, 0x1C, 0x00, 0x00, 0x1C, '3', 0x03, '0', '0', 'F', 'C'}));
    EXPECT_EQ(c.FrameEnvioDLL(), "0701|0000|3");
}

TEST(EpsonProtocolo, SequenceWrapsFromFFTo81AndCodesAreChecked) {
    TBrioECFEpsonComando c;
    c.SetSeq(254);
    c.SetComando("0001");
    EXPECT_EQ(c.Seq(), 255);
    c.SetComando("0001");
    // The number after FFh is 81h, not 80h: 80h is what the printer's interrupt packet carries in
    // the recorded sessions below.
    EXPECT_EQ(c.Seq(), 129);
    c.SetComando("\x05\x85");  // two raw bytes, not escaped
    EXPECT_EQ(c.Comando(), "\x05\x85");
    c.SetComando("0Z02");  // a pair that is not hex becomes a blank
    // "0Z" turns into 20h, while "02" is valid hex for a byte that needs its escape. The command
    // still uses up a sequence number, hence 131 after the two calls since 129.
    EXPECT_EQ(c.Comando(), B({0x20, 0x1b, 0x02}));
    EXPECT_EQ(c.Seq(), 131);
    try {
        // Three characters are neither two raw bytes nor four hex digits. If nothing is thrown,
        // FAIL leaves the test at once.
        c.SetComando("123");
        FAIL();
    } catch (const EBrioECFErro& e) {
        EXPECT_STREQ(e.what(), "Comando Epson deve ter 4 Caracteres em Hexadecimal");
    }
    try {
        c.SetExtensao("00001");
        FAIL();
    } catch (const EBrioECFErro& e) {
        EXPECT_STREQ(e.what(), "Extensao de Comando Epson deve ter 4 Caracteres em Hexadecimal");
    }
}

TEST(EpsonProtocolo, ParameterEncodersAndEscapes) {
    TBrioECFEpsonComando c;
    c.SetComando("0A02");
    // Doubles are scaled by the number of decimals and cut, not rounded: 12.345 with 2 becomes
    // 1234. The 2.99 below must still give 299 and not slip to 298 through binary rounding.
    c.AddParamDouble(12.345, 2);
    c.AddParamDouble(1.5, 3);
    c.AddParamDouble(2.99, 2);
    c.AddParamInteger(-7);
    c.AddParamBool(true);
    // The letter picks the part sent: 'D' gives day, month and four-digit year, 'H' gives hour,
    // minute and second, each padded with zeros.
    c.AddParamDateTime(rtl::EncodeDateTime(2026, 12, 5, 9, 8, 7, 0), 'D');
    c.AddParamDateTime(rtl::EncodeDateTime(2026, 12, 5, 9, 8, 7, 0), 'H');
    c.AddParamString(std::string("a\x1c|b\x03", 5));
    ASSERT_EQ(c.Params().size(), 8u);
    EXPECT_EQ(c.Params()[0], "1234");
    EXPECT_EQ(c.Params()[1], "1500");
    EXPECT_EQ(c.Params()[2], "299");
    EXPECT_EQ(c.Params()[3], "-7");
    EXPECT_EQ(c.Params()[4], "S");
    EXPECT_EQ(c.Params()[5], "05122026");
    EXPECT_EQ(c.Params()[6], "090807");
    // FS and ETX each gain a 1Bh, so five bytes become seven. "|" has no meaning in the serial
    // frame and passes unchanged.
    EXPECT_EQ(c.Params()[7], std::string("a\x1b\x1c|b\x1b\x03", 7));
    // In the library form "|" separates the fields, so one inside the data is replaced by "/", and
    // the control bytes go without their escapes.
    EXPECT_NE(c.FrameEnvioDLL().find(std::string("|a\x1c/b\x03", 6)), std::string::npos);

    // The neighbours 01h and 20h pass untouched, while 1Bh is itself escaped, or the reader could
    // not tell data from an escape.
    EXPECT_EQ(EpsonEscapeString(B({0x01, 0x02, 0x1a, 0x1b, 0x1f, 0x20})), B({0x01, 0x1b, 0x02, 0x1b, 0x1a, 0x1b, 0x1b,
                                                                         0x1b, 0x1f, 0x20}));
    // Only an escape before a byte that needs one is removed. 1Bh before 41h, or as the last byte,
    // is kept as data.
    EXPECT_EQ(EpsonUnEscapeString(B({0x1b, 0x02, 0x1b, 0x41, 0x1b})), B({0x02, 0x1b, 0x41, 0x1b}));
    // 300 times 255 is 76500, or 12AD4h. Four digits are a minimum width, and the sum is not cut
    // to 16 bits.
    EXPECT_EQ(EpsonCheckSum(std::string(300, '\xff')), "12AD4");  // above FFFFh: more digits
}

TEST(EpsonProtocolo, ReplyFieldsStatusAndReturnCode) {
    TBrioECFEpsonResposta r;
    // The extra FS after the fixed part makes an empty field that is not counted as a parameter.
    // The literals are split because D and b are hex digits and would be read into the escape
    // before them.
    r.SetResposta(Resposta(0x85, Fixos + std::string("\x1c" "Dinheiro\x1c" "a\x1b\x1c" "b\x1cN")));
    EXPECT_EQ(r.Seq(), 0x85);
    EXPECT_EQ(r.StatusPrinter(), 0);
    EXPECT_EQ(r.StatusFiscal(), 0xC080);
    EXPECT_EQ(r.Retorno(), "0000");
    EXPECT_EQ(r.DescRetorno(), "");
    ASSERT_EQ(r.Params().size(), 3u);
    EXPECT_EQ(r.Params()[0], "Dinheiro");
    EXPECT_EQ(r.Params()[1], "a\x1c" "b");  // an escaped FS is data
    EXPECT_EQ(r.Params()[2], "N");

    // The same object parses a second reply, so the three parameters of the first must be gone
    // afterwards.
    r.SetResposta(Resposta(0x86, B({0, 0, 0x1c, 0xc0, 0x80, 0x1c, 0x1c, 0x09, 0x0c, 0x1c})));
    EXPECT_EQ(r.Retorno(), "090C");
    EXPECT_EQ(r.DescRetorno(), "Tipo de pagamento não definido.");
    EXPECT_TRUE(r.Params().empty());
}

TEST(EpsonProtocolo, MalformedRepliesRaiseTheirMessages) {
    const std::string boa = Resposta(0x85, Fixos);
    std::string chkRuim = boa;
    // Changes the last digit to a different one whatever it was, so the check sum is sure to be
    // wrong.
    chkRuim.back() = chkRuim.back() == '0' ? '1' : '0';
    // Each case gets past the checks that come before its own. Dropping the last digit leaves
    // three after ETX, so ETX is no longer where it is looked for; the last case has a right check
    // sum but no return code.
    const struct {
        std::string Resposta;
        const char* Mensagem;
    } casos[] = {
        {"x" + boa.substr(1), "Resposta inválida. Não inicia com STX (02)"},
        {boa.substr(0, boa.size() - 1), "Resposta inválida. Não finaliza com ETX (03)"},
        {chkRuim, "Resposta inválida. CheckSum da Resposta não está correto."},
        {Resposta(0x85, B({0, 0, 0x1c, 0xc0, 0x80, 0x1c})), "Resposta Incompleta"},
    };
    for (const auto& c : casos) {
        TBrioECFEpsonResposta r;
        try {
            r.SetResposta(c.Resposta);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << c.Mensagem;
        } catch (const EBrioECFErro& e) {
            EXPECT_STREQ(e.what(), c.Mensagem);
        }
    }
    // With the flag false, the very bytes refused above are parsed and the check sum field stays
    // empty.
    bool verifica = false;
    TBrioECFEpsonResposta semChk(&verifica);
    semChk.SetResposta(chkRuim);
    EXPECT_EQ(semChk.ChkSum(), "");
    EXPECT_EQ(semChk.Retorno(), "0000");
}

TEST(EpsonProtocolo, ReturnCodeTexts) {
    const struct {
        uint8_t Classe, Codigo;
        const char* Texto;
    } casos[] = {
        {0x03, 0x04, "Falta de papel."},
        {0x0A, 0x15, "Cancelamento de CDC necessária."},
        {0x09, 0x08, "Meio de pagamento não encontrado."},
        {0x0E, 0x0B, "Meio de pagamento não encontrado."},
        {0x0A, 0x02, "Operação não permitida após registro de pagamentos.s"},
        {0x09, 0x14, "Leitura da Memória Fiscal – intervalo CRZ inválido."},
        {0x12, 0x07, "Número máximo de autenticações já impresso."},
        {0xFF, 0xFF, "Erro desconhecido."},
        {0x00, 0x00, ""},
    };
    for (const auto& c : casos) {
        // The starting text shows that the function writes its result, including for 00/00, which
        // must empty it.
        std::string t = "antes";
        retornos::DescRetornoEpson(c.Classe, c.Codigo, t);
        EXPECT_EQ(t, c.Texto) << int(c.Classe) << "/" << int(c.Codigo);
    }
    // A pair without a text leaves the caller's string as it was, unlike FF/FF, which has a text
    // of its own.
    std::string t = "antes";
    retornos::DescRetornoEpson(0x0B, 0x01, t);
    EXPECT_EQ(t, "antes");
}

// Every frame the program wrote in the recorded sessions carries a right check sum, and every
// reply of the printer parses (after the ACK and the interrupt packet) with the fixed fields.
TEST(EpsonProtocolo, RecordedSessionsFrameAndParse) {
    const std::filesystem::path base = std::filesystem::path(QUENDOR_SHARED_DIR) / "oracles" / "ecf-sessions";
    int frames = 0, respostas = 0, erros = 0;
    for (const auto& f : std::filesystem::directory_iterator(base)) {
        if (f.path().filename().string().rfind("epson-", 0) != 0) continue;
        const sim::TSession s = sim::LoadSession(f.path().string());
        for (const auto& p : s.Steps) {
            std::string b = p.Bytes;
            if (p.Write) {
                // A lone ACK is the program's answer to the printer and has no frame to check.
                if (b == "\x06") continue;
                // Guards the substr calls below: with fewer than four bytes, size() - 4 would wrap
                // around.
                ASSERT_GE(b.size(), 5u);
                EXPECT_EQ(EpsonCheckSum(b.substr(0, b.size() - 4)), b.substr(b.size() - 4)) << s.FileName;
                EXPECT_TRUE(EpsonRespostaCompleta(b));
                ++frames;
                continue;
            }
            // The ACK goes first because the interrupt packet is compared from the start of the
            // string. A step that held nothing else is empty by then and is skipped.
            if (!b.empty() && b[0] == '\x06') b.erase(0, 1);
            const std::string interrupcao("\x02\x80\x03" "0085", 7);
            if (b.compare(0, 7, interrupcao) == 0) b.erase(0, 7);
            if (b.empty()) continue;
            TBrioECFEpsonResposta r;
            ASSERT_NO_THROW(r.SetResposta(b)) << s.FileName << ": " << sim::Printable(b);
            // Both top bits of the fiscal status are set in each recorded reply, as in C080h.
            EXPECT_EQ(r.StatusFiscal() & 0xC000, 0xC000) << s.FileName;
            EXPECT_EQ(r.Retorno().size(), 4u);
            if (r.Retorno() != "0000") ++erros;
            ++respostas;
        }
    }
    // Without these counts the test would pass on a folder where no file name matched.
    EXPECT_GT(frames, 100);
    EXPECT_GT(respostas, 100);
    EXPECT_GT(erros, 0);
}

TEST(EpsonProtocolo, RecordedFirstReplyOfCouponSession) {
    const sim::TSession s = sim::LoadSession(
        std::string(QUENDOR_SHARED_DIR) + "/oracles/ecf-sessions/epson-FBIII-coupon-open.txt");
    ASSERT_GE(s.Steps.size(), 2u);
    TBrioECFEpsonComando c;
    // SetComando advances the number before using it, so 80h here gives the 81h of the recording.
    c.SetSeq(0x80);
    c.SetComando("0585");
    EXPECT_EQ(c.FrameEnvio(), s.Steps[0].Bytes);  // the decimals query, as the printer took it
    TBrioECFEpsonResposta r;
    // Drops the ACK that precedes the reply frame. The reply then carries the command's own
    // sequence number.
    r.SetResposta(s.Steps[1].Bytes.substr(1));
    EXPECT_EQ(r.Seq(), 0x81);
    ASSERT_EQ(r.Params().size(), 2u);
    EXPECT_EQ(r.Params()[0], "3");
    EXPECT_EQ(r.Params()[1], "2");
}

TEST(EpsonProtocolo, LibraryReplyHeadAndFields) {
    TBrioECFEpsonResposta r;
    // The head before "|:|" is read by position: printer status at characters 9 to 12, fiscal
    // status at 13 to 16, return code at 17 to 20, turned to upper case. The closing "|" yields a
    // last, empty parameter.
    r.SetResposta("0000ABCD0004C0010a15|:|12|Dinheiro|");
    EXPECT_EQ(r.StatusPrinter(), 0x0004);
    EXPECT_EQ(r.StatusFiscal(), 0xC001);
    EXPECT_EQ(r.Retorno(), "0A15");
    EXPECT_EQ(r.DescRetorno(), "Cancelamento de CDC necessária.");
    EXPECT_EQ(r.Params(), (std::vector<std::string>{"12", "Dinheiro", ""}));
    // A head shorter than 20 characters fails the serial checks.
    try {
        r.SetResposta("0000|:|x");
        FAIL();
    } catch (const EBrioECFErro& e) {
        EXPECT_STREQ(e.what(), "Resposta inválida. Não inicia com STX (02)");
    }
}
