/*
 * Pins down the rules that fiscal documents are filled in and checked by: state codes, the
 * 44-digit access key, text filtering, registry numbers with check digits, and time zone offsets.
 * Most expectations are literal values, so a changed rule shows up as a changed number. The key
 * tests build a key from its parts, take it apart again and then damage one part at a time. Two
 * pieces of process-wide state are involved, the clock and the time zone settings, and the tests
 * that change them put them back.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dfe/pcnAuxiliar.h"
#include "dfe/pcnGerador.h"
#include "platform/rtl/DateUtils.h"

using namespace dfe;

TEST(Auxiliar, StateCodesBothWays) {
    const std::vector<std::pair<int, std::string>> estados = {
        {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"}, {32, "ES"}, {52, "GO"},
        {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"}, {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"},
        {33, "RJ"}, {24, "RN"}, {43, "RS"}, {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}};
    // Both directions are checked for the same pair, so a row added to one lookup and not to the
    // other fails here.
    for (const auto& [codigo, uf] : estados) {
        EXPECT_EQ(CodigoParaUF(codigo), uf);
        EXPECT_EQ(UFParaCodigo(uf), codigo);
        EXPECT_TRUE(ValidarCodigoUF(codigo));
        EXPECT_TRUE(ValidarSiglaUF(uf));
    }
    // Codes 90 and 91 also lead to DF, while DF leads back to 53 only, so the mapping is not
    // reversible for them. An unknown code gives an empty text and an unknown abbreviation gives
    // 0; neither throws.
    EXPECT_EQ(CodigoParaUF(90), "DF");
    EXPECT_EQ(CodigoParaUF(91), "DF");
    EXPECT_EQ(CodigoParaUF(99), "");
    EXPECT_EQ(CodigoParaUF(0), "");
    EXPECT_EQ(CodigoParaUF(1), "");  // no partial match inside the table
    EXPECT_EQ(UFParaCodigo("EX"), 0);
    EXPECT_EQ(UFParaCodigo("sp"), 0);
    EXPECT_EQ(UFParaCodigo("C.AL"), 0);
    EXPECT_EQ(UFParaCodigo("C"), 0);
    // "EX" is accepted as an abbreviation although UFParaCodigo gives 0 for it, so a valid
    // abbreviation does not guarantee a usable code.
    EXPECT_TRUE(ValidarSiglaUF("EX"));
    EXPECT_FALSE(ValidarSiglaUF("XX"));
    EXPECT_FALSE(ValidarSiglaUF("C."));
    EXPECT_TRUE(ValidarCodigoUF(91));
    EXPECT_FALSE(ValidarCodigoUF(10));
}

TEST(Auxiliar, AccessKeyCheckDigit) {
    struct Caso {
        std::string digitos43;
        bool ok;
        int digito;
    };
    // Weights 2 to 9 repeat from the right. For the first key the products add up to 517 = 47 *
    // 11, remainder 0, digit 0. Ending in 1 the sum is 507, remainder 1, digit 0 again; ending in
    // 0 it is 505, remainder 10, digit 11 - 10 = 1; ending in 7 it is 519, remainder 2, digit 9.
    const std::vector<Caso> casos = {
        {"3517035871652300011965001000000123100000006", true, 0},  // remainder 0
        {"3517035871652300011965001000000123100000001", true, 0},  // remainder 1
        {"3517035871652300011965001000000123100000000", true, 1},
        {"3517035871652300011965001000000123100000007", true, 9},
        {"3517035871652300011955001000000030100000030", true, 0},
        {"351703587165230001196500100000012310000000", false, 0},    // 42 digits
        {"35170358716523000119650010000001231000000061", false, 0},  // 44 digits
        {"351703587165230001196500100000012310000000X6", false, 0},  // a letter inside
        {"NFe3517035871652300011965001000000123100000006", false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitos43);
        // Starts at -1, which is no digit, so a call that reports success without storing a result
        // cannot pass.
        int dv = -1;
        EXPECT_EQ(DigitoModulo11Chave(dv, c.digitos43), c.ok);
        if (c.ok) {
            EXPECT_EQ(dv, c.digito);
        }
    }
}

TEST(Auxiliar, AccessKeyBuildAndCheck) {
    std::string chave;
    // After the date come the emission type, document number, series and model. The key is laid
    // out in another order: state 35, year and month 1703, CNPJ, model 55, series 001, number
    // 000000030, emission type 1, numeric code 00000030, check digit 0.
    ASSERT_TRUE(GerarChaveAcesso(chave, 35, 30, "58.716.523/0001-19", rtl::EncodeDate(2017, 3, 16), 1, 30, 1, 55));
    EXPECT_EQ(chave, "NFe35170358716523000119550010000000301000000300");
    EXPECT_TRUE(ValidarChave(chave));
    EXPECT_EQ(ExtrairModeloChave(chave), "55");
    EXPECT_EQ(ExtrairCodigoUFChave(chave), 35);
    EXPECT_EQ(ExtrairCodigoNumericoChave(chave, 3.10), 30);
    EXPECT_EQ(ExtrairDigitoChave(chave), 0);
    EXPECT_EQ(FormatarChaveAcesso(chave), "3517 0358 7165 2300 0119 5500 1000 0000 3010 0000 0300");

    // Numbers wider than their field keep their rightmost digits; a CPF is padded on the right.
    ASSERT_TRUE(GerarChaveAcesso(chave, 35, -2, "123.456.789-09", rtl::EncodeDate(2017, 3, 16), 9, 1234567890, 1001, 65));
    // The number 1234567890 is cut to 234567890 and the series 1001 to 001. The 11-digit CPF gets
    // three zeros on its right to fill the 14 places of a CNPJ, and a numeric code of -2 is
    // written as eight zeros.
    EXPECT_EQ(chave.substr(0, 3 + 43), "NFe" "3517031234567890900065001234567890900000000");

    // Derived numeric code: the same for the same number.
    ASSERT_TRUE(GerarChaveAcesso(chave, 35, -1, "58716523000119", rtl::EncodeDate(2017, 3, 16), 1, 123, 1, 65));
    const int derivado = GerarCodigoNumerico(123);
    EXPECT_EQ(derivado, 81837610);  // worked by hand from the rule
    EXPECT_EQ(GerarCodigoNumerico(1), 17204277);
    EXPECT_LT(derivado, 100000000);
    EXPECT_EQ(ExtrairCodigoNumericoChave(chave, 3.10), derivado);
    EXPECT_TRUE(ValidarChave(chave));

    // Random numeric code: never zero, differs from call to call.
    std::set<std::string> chaves;
    // One repeated random code would be legitimate, so the test asks for more than one distinct
    // key in five draws instead of five different ones.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(GerarChaveAcesso(chave, 35, 0, "58716523000119", rtl::EncodeDate(2017, 3, 16), 1, 123, 1, 65));
        EXPECT_NE(ExtrairCodigoNumericoChave(chave, 3.10), 0);
        EXPECT_TRUE(ValidarChave(chave));
        chaves.insert(chave);
    }
    EXPECT_GT(chaves.size(), 1u);

    // Layouts before 2.00: no emission type, nine digits of numeric code.
    ASSERT_TRUE(GerarChaveAcessoSemTipoEmissao(chave, 35, 123456789, "58716523000119", rtl::EncodeDate(2009, 4, 1),
                                               30, 1, 55));
    EXPECT_EQ(chave.substr(0, 46), "NFe" "3509045871652300011955001000000030123456789");
    // The layout version decides where the numeric code starts. Below 2.00 it takes nine digits,
    // because no emission type stands before it; at 3.10 it takes eight. Reading a key with the
    // wrong version would return a different number.
    EXPECT_EQ(ExtrairCodigoNumericoChave(chave, 1.10), 123456789);
    EXPECT_TRUE(ValidarChave(chave));
}

TEST(Auxiliar, AccessKeysRefused) {
    const std::string boa = "35170358716523000119550010000000301000000300";
    EXPECT_TRUE(ValidarChave(boa));
    EXPECT_TRUE(ValidarChave("NFe" + boa));
    EXPECT_FALSE(ValidarChave("35170358716523000119550010000000301000000301"));  // check digit off by one
    // Month 13, with a right check digit.
    std::string mes13 = "3517135871652300011955001000000030100000030";
    int dv = 0;
    // The check digit is computed for the altered key, so the refusal that follows can come only
    // from the month and not from a digit mismatch.
    ASSERT_TRUE(DigitoModulo11Chave(dv, mes13));
    EXPECT_FALSE(ValidarChave(mes13 + std::to_string(dv)));
    // A wrong state and a wrong CNPJ, each with a right check digit.
    for (std::string k : {std::string("9917035871652300011955001000000030100000030"),
                          std::string("3517035871652300011855001000000030100000030")}) {
        ASSERT_TRUE(DigitoModulo11Chave(dv, k));
        EXPECT_FALSE(ValidarChave(k + std::to_string(dv))) << k;
    }
    EXPECT_FALSE(ValidarChave("3517035871652300011955001000000030100000030"));  // 43 digits
    EXPECT_FALSE(ValidarChave("3517035871652300011955001000000030100000030X"));
    EXPECT_FALSE(ValidarChave(""));
    // Extraction fails in different ways: the model comes back empty for a key that does not
    // validate and the state code comes back as 0, while the check digit and the numeric code
    // throw EConvertError. Callers of the last two need a handler or a key checked beforehand.
    EXPECT_EQ(ExtrairModeloChave("35170358716523000119550010000000301000000301"), "");
    EXPECT_EQ(ExtrairCodigoUFChave("xx"), 0);
    EXPECT_THROW(ExtrairDigitoChave("3517X"), rtl::EConvertError);
    EXPECT_THROW(ExtrairCodigoNumericoChave("35", 3.10), rtl::EConvertError);
}

TEST(Auxiliar, TextAndNumberHelpers) {
    // A value too long for the width loses its leftmost digits without an error: 12345 in three
    // places becomes 345.
    EXPECT_EQ(ZerosAEsquerda(12345, 3), "345");
    EXPECT_EQ(ZerosAEsquerda(7, 9), "000000007");
    EXPECT_EQ(FormatarDataHoraXML(rtl::EncodeDateTime(2017, 1, 5, 9, 8, 7, 0)), "2017-01-05T09:08:07");
    // With the flag on, a purely numeric house number is trimmed and padded to three digits, " 5 "
    // becoming "005". Longer numbers and texts such as "S/N" stay as they are.
    EXPECT_EQ(AjustarNumeroEndereco(true, " 5 "), "005");
    EXPECT_EQ(AjustarNumeroEndereco(true, "12"), "012");
    EXPECT_EQ(AjustarNumeroEndereco(true, "1234"), "1234");
    EXPECT_EQ(AjustarNumeroEndereco(true, "S/N"), "S/N");
    EXPECT_EQ(AjustarNumeroEndereco(false, "5"), "5");
    // Accents are dropped, runs of spaces shrink to one and the ends are trimmed. "\r\n", a lone
    // "\n" and a lone "\r" each become one ";", so the final "\r" survives as a semicolon instead
    // of being trimmed away.
    EXPECT_EQ(FiltrarTextoXML(true, "  Ação  &  <b>\r\n'x' \"y\"\nz\r"), "Acao &amp; &lt;b&gt;;&#39;x&#39; &quot;y&quot;;z;");
    EXPECT_EQ(FiltrarTextoXML(false, "a    b", false, false), "a    b");
    // Plain texts come back as they are; one character to escape, join, trim or take the
    // accent off is enough for the whole filter.
    const struct {
        bool espacos;
        const char* texto;
        const char* filtrado;
    } filtros[] = {
        {true, "AGUA MINERAL 500ML", "AGUA MINERAL 500ML"}, {true, "x~y\x7f|z", "x~y\x7f|z"},
        {true, "a  b", "a b"},        {false, "a  b", "a  b"},    {true, "x'y", "x&#39;y"},
        {true, "p>q", "p&gt;q"},      {true, " a\t", "a"},        {true, "a\nb", "a;b"},
        {true, "p\"q", "p&quot;q"},  {true, "ção", "cao"},        {true, "a&b<c", "a&amp;b&lt;c"},
    };
    // The text is streamed into the failure message because all the rows share this one line.
    for (const auto& f : filtros) EXPECT_EQ(FiltrarTextoXML(f.espacos, f.texto), f.filtrado) << f.texto;
    EXPECT_EQ(IIf(true, 1, "b").AsString(), "1");
    EXPECT_EQ(IIf(false, 1, "b").AsString(), "b");
    EXPECT_EQ(ExtrairDigitos("58.716.523/0001-19"), "58716523000119");
    EXPECT_TRUE(EhNumero("0123"));
    EXPECT_FALSE(EhNumero(""));
    EXPECT_FALSE(EhNumero("12a"));
    EXPECT_EQ(ExtrairConteudoEntre("<a><b>x</b></a>", "<b>", "</b>"), "x");
    EXPECT_EQ(ExtrairConteudoEntre("<a>x</a>", "<b>", "</b>"), "");
    // An opening tag without its closing tag yields an empty text, not the rest of the input.
    EXPECT_EQ(ExtrairConteudoEntre("<b>x", "<b>", "</b>"), "");
    EXPECT_EQ(FormatarNumeroDocumento("1234"), "000.001.234");
    EXPECT_EQ(FormatarNumeroQuinzeDigitos("135170001136476"), "1351.70001136476");
    // Short input is padded with zeros to 15 digits before the dot goes in after the fourth, so
    // "42" gives four zeros, the dot and eleven more digits.
    EXPECT_EQ(FormatarNumeroQuinzeDigitos("42"), "0000.00000000042");
}

TEST(Auxiliar, LayoutCodeChecks) {
    EXPECT_TRUE(ValidarAAMM("1703"));
    EXPECT_FALSE(ValidarAAMM("1713"));
    EXPECT_FALSE(ValidarAAMM("1700"));
    EXPECT_FALSE(ValidarAAMM("17a3"));
    EXPECT_FALSE(ValidarAAMM("170"));

    EXPECT_TRUE(CNPJValido("58.716.523/0001-19"));
    EXPECT_FALSE(CNPJValido("58716523000118"));
    // Repeated digits satisfy the check-digit arithmetic, so they need a refusal of their own. For
    // the CPF of eleven ones the weighted sums are 54 and 65; times 10, modulo 11, both give 1,
    // which matches the last two digits.
    EXPECT_FALSE(CNPJValido("00000000000000"));
    EXPECT_TRUE(CPFValido("123.456.789-09"));
    EXPECT_FALSE(CPFValido("12345678900"));
    EXPECT_FALSE(CPFValido("11111111111"));

    EXPECT_TRUE(ValidarModeloRefNF(1, 3.10));
    EXPECT_FALSE(ValidarModeloRefNF(2, 3.10));
    EXPECT_TRUE(ValidarModeloRefNF(2, 4.00));

    // The digit comes from weights 1 and 2 in turn, adding the digits of a two-digit product:
    // 355030 gives 3 + 1 + 5 + 0 + 3 + 0 = 12, and 8 completes the next ten.
    EXPECT_TRUE(ValidarMunicipio(3550308));
    EXPECT_TRUE(ValidarMunicipio(4314902));
    EXPECT_FALSE(ValidarMunicipio(3550309));
    EXPECT_FALSE(ValidarMunicipio(3500008));  // "0000" in digits 3-6
    EXPECT_FALSE(ValidarMunicipio(9950308));  // no such state
    EXPECT_TRUE(ValidarMunicipio(9999999));
    // By the usual rule 220191 would end in 1, since its sum is 19. The exception is matched as a
    // whole code, which is why 2201910 is still refused.
    EXPECT_TRUE(ValidarMunicipio(2201919));
    EXPECT_FALSE(ValidarMunicipio(2201910));  // same first six digits as an exception

    // The result has three values, and -1 for an unknown country would count as true in a plain
    // condition. Compare it with 1.
    EXPECT_EQ(ValidarCodigoPais(1058), 1);
    EXPECT_EQ(ValidarCodigoPais(1007), 0);
    EXPECT_EQ(ValidarCodigoPais(1059), -1);

    EXPECT_TRUE(ValidarListaServicos(101));
    EXPECT_TRUE(ValidarListaServicos(1413));
    EXPECT_FALSE(ValidarListaServicos(1707));
    EXPECT_FALSE(ValidarListaServicos(301));

    // Weights 9 down to 2 over the first eight digits add up to 156, remainder 2 modulo 11, and 11
    // - 2 = 9 is the last digit.
    EXPECT_TRUE(ValidarISUF("123456789"));
    EXPECT_FALSE(ValidarISUF("123456780"));
    EXPECT_FALSE(ValidarISUF("1234"));

    EXPECT_TRUE(ValidarNVE("qualquer"));
}

TEST(Auxiliar, StateRegistrationForItsState) {
    EXPECT_TRUE(IEValida("110042490114", "SP"));
    EXPECT_TRUE(IEValida("110.042.490.114", "SP"));  // the stored text, with its separators
    EXPECT_TRUE(IEValida("0623079040081", "MG"));
    // The word for an exempt taxpayer passes without any digits, whereas an empty text is refused.
    EXPECT_TRUE(IEValida("ISENTO", "RS"));
    EXPECT_FALSE(IEValida("110042490115", "SP"));
    EXPECT_FALSE(IEValida("110042490114", "MG"));
    EXPECT_FALSE(IEValida("110042490114", "EX"));
    EXPECT_FALSE(IEValida("110042490114", ""));
    EXPECT_FALSE(IEValida("", "SP"));
}

TEST(Auxiliar, ImportExportNumbersAgainstTheCurrentYear) {
    // The year window depends on today, so the clock is held at June 2017. With it, years 17 and
    // 18 pass in the first check and 15 does not.
    rtl::SetClock([] { return rtl::EncodeDateTime(2017, 6, 1, 10, 0, 0, 0); });
    EXPECT_TRUE(ValidarNumeroDIAno("170000000001"));
    EXPECT_TRUE(ValidarNumeroDIAno("180000000001"));
    EXPECT_FALSE(ValidarNumeroDIAno("150000000001"));
    EXPECT_TRUE(ValidarNumeroRE("170000000001"));
    EXPECT_FALSE(ValidarNumeroRE("170000000000"));  // sequence 000
    EXPECT_FALSE(ValidarNumeroRE("17000000001"));
    // Drawback: 9 digits, the ninth the modulo-11 digit of the first eight.
    EXPECT_TRUE(ValidarNumeroDrawback("171234561"));
    EXPECT_TRUE(ValidarNumeroDrawback("00171234561"));
    EXPECT_FALSE(ValidarNumeroDrawback("171234562"));
    EXPECT_FALSE(ValidarNumeroDrawback("131234561"));
    // Import declaration: first digit 2 or 4, year in digits 2-3, modulo-11 last digit.
    EXPECT_TRUE(ValidarNumeroDI("2170000001-4"));
    EXPECT_FALSE(ValidarNumeroDI("2170000001-5"));
    EXPECT_FALSE(ValidarNumeroDI("3170000001-4"));
    // An empty function takes the fixed clock away again; otherwise later tests in the same
    // process would still run in 2017.
    rtl::SetClock({});
}

TEST(Auxiliar, RecopiNumber) {
    // Weights 1..18 and 1..19, remainder of 11 as the digit.
    std::string base = "201300000000000001";
    int s = 0;
    for (int i = 0; i < 18; ++i) s += (base[static_cast<size_t>(i)] - '0') * (i + 1);
    // The first sum is 2 + 3 + 12 + 18 = 35, remainder 2, so 2 is appended. That digit then counts
    // in the second sum, 35 + 2 * 19 = 73, remainder 7. A remainder of 10 is written as 0 to stay
    // within one digit.
    base += std::to_string(s % 11 == 10 ? 0 : s % 11);
    s = 0;
    for (int i = 0; i < 19; ++i) s += (base[static_cast<size_t>(i)] - '0') * (i + 1);
    const std::string numero = base + std::to_string(s % 11 == 10 ? 0 : s % 11);
    EXPECT_TRUE(ValidarNumeroRECOPI(numero));
    std::string errado = numero;
    // Steps the last digit by one and wraps 9 to 0, so the text keeps its twenty digits and fails
    // on the check digit alone.
    errado[19] = errado[19] == '9' ? '0' : static_cast<char>(errado[19] + 1);
    EXPECT_FALSE(ValidarNumeroRECOPI(errado));
    EXPECT_FALSE(ValidarNumeroRECOPI("123"));
}

// Saves the process-wide time zone settings before each test and restores them afterwards, so a
// test may switch the detection mode freely, even if it stops at a failed assertion.
class FusoHorario : public ::testing::Test {
protected:
    void SetUp() override { salvo.Assign(TimeZoneConf()); }
    void TearDown() override { TimeZoneConf().Assign(salvo); }
    TTimeZoneConf salvo;
};

TEST_F(FusoHorario, OffsetByStateAndSummerTime) {
    TimeZoneConf().SetModoDeteccao(tzPCN);
    struct Caso {
        std::string uf;
        rtl::TDateTime momento;
        std::string fuso;
    };
    // Each row is a state, a moment and the expected offset. Where summer time is observed the
    // offset moves one hour towards zero: MT goes from -04:00 in March to -03:00 in January. AC
    // and BA keep the same offset in January, and an unknown state falls back to -03:00.
    const std::vector<Caso> casos = {
        {"SP", rtl::EncodeDateTime(2017, 1, 15, 12, 0, 0, 0), "-02:00"},
        {"SP", rtl::EncodeDateTime(2017, 3, 15, 12, 0, 0, 0), "-03:00"},
        {"AM", rtl::EncodeDateTime(2017, 1, 15, 12, 0, 0, 0), "-04:00"},
        {"MT", rtl::EncodeDateTime(2017, 1, 15, 12, 0, 0, 0), "-03:00"},
        {"MT", rtl::EncodeDateTime(2017, 3, 15, 12, 0, 0, 0), "-04:00"},
        {"AC", rtl::EncodeDateTime(2017, 1, 15, 12, 0, 0, 0), "-05:00"},
        {"AC", rtl::EncodeDateTime(2017, 7, 15, 12, 0, 0, 0), "-05:00"},
        {"BA", rtl::EncodeDateTime(2017, 1, 15, 12, 0, 0, 0), "-03:00"},
        {"", rtl::EncodeDateTime(2017, 1, 15, 12, 0, 0, 0), "-02:00"},    // counts as DF
        {"91", rtl::EncodeDateTime(2017, 1, 15, 12, 0, 0, 0), "-02:00"},  // counts as DF
        {"XX", rtl::EncodeDateTime(2017, 1, 15, 12, 0, 0, 0), "-03:00"},
        // Season 2016/2017: from 16 October 2016 to 19 February 2017.
        {"SP", rtl::EncodeDateTime(2016, 10, 15, 23, 0, 0, 0), "-03:00"},
        {"SP", rtl::EncodeDateTime(2016, 10, 16, 0, 0, 0, 0), "-02:00"},
        {"SP", rtl::EncodeDateTime(2017, 2, 19, 0, 0, 0, 0), "-02:00"},
        {"SP", rtl::EncodeDateTime(2017, 2, 19, 12, 0, 0, 0), "-03:00"},
        // 2012: the third Sunday of February is Carnival Sunday, so the season ends a week later.
        {"RJ", rtl::EncodeDateTime(2012, 2, 22, 12, 0, 0, 0), "-02:00"},
        {"RJ", rtl::EncodeDateTime(2012, 2, 26, 12, 0, 0, 0), "-03:00"},
        // The last season ended in February 2019; none since.
        {"SP", rtl::EncodeDateTime(2019, 1, 15, 12, 0, 0, 0), "-02:00"},
        {"SP", rtl::EncodeDateTime(2019, 11, 15, 12, 0, 0, 0), "-03:00"},
        {"SP", rtl::EncodeDateTime(2020, 1, 15, 12, 0, 0, 0), "-03:00"},
        {"MS", rtl::EncodeDateTime(2024, 12, 15, 12, 0, 0, 0), "-04:00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.uf + " " + rtl::DateTimeToStr(c.momento));
        EXPECT_EQ(ObterFusoHorarioUF(c.uf, c.momento), c.fuso);
    }
    // Sundays in February 2012 fall on 5, 12, 19 and 26. Carnival Tuesday is the 21st, 47 days
    // before Easter on 8 April, so the 19th is skipped and the 26th ends the season.
    EXPECT_EQ(FimVerao(2012), rtl::EncodeDate(2012, 2, 26));
    EXPECT_EQ(FimVerao(2017), rtl::EncodeDate(2017, 2, 19));
    EXPECT_EQ(InicioVerao(2016), rtl::EncodeDate(2016, 10, 16));
    EXPECT_EQ(CalcularPascoa(2017), rtl::EncodeDate(2017, 4, 16));
    EXPECT_EQ(CalcularCarnaval(2012), rtl::EncodeDate(2012, 2, 21));
    EXPECT_FALSE(EhHorarioDeVerao("BA", rtl::EncodeDateTime(2017, 1, 15, 12, 0, 0, 0)));
    EXPECT_TRUE(EhHorarioDeVerao("GO", rtl::EncodeDateTime(2018, 12, 15, 12, 0, 0, 0)));
    EXPECT_FALSE(EhHorarioDeVerao("GO", rtl::EncodeDateTime(2019, 12, 15, 12, 0, 0, 0)));
}

TEST_F(FusoHorario, DateTimeWithOffsetInTheWriter) {
    TimeZoneConf().SetModoDeteccao(tzPCN);
    const rtl::TDateTime dh = rtl::EncodeDateTime(2016, 12, 27, 10, 15, 0, 0);
    TGerador g;
    // The field is exactly 25 characters: 19 for the date and time and 6 for the offset. Both
    // fields use the same local time, and code 35 (SP) gets -02:00 while code 13 (AM) gets -04:00.
    g.wCampo(tcStr, "B09", "dhEmi", 25, 25, 1, FormatarDataHoraXML(dh) + ObterFusoHorarioUF(CodigoParaUF(35), dh));
    g.wCampo(tcStr, "B10", "dhSaiEnt", 25, 25, 1, FormatarDataHoraXML(dh) + ObterFusoHorarioUF(CodigoParaUF(13), dh));
    EXPECT_EQ(g.ArquivoFormatoXML,
              "<dhEmi>2016-12-27T10:15:00-02:00</dhEmi><dhSaiEnt>2016-12-27T10:15:00-04:00</dhSaiEnt>");
    EXPECT_EQ(g.ListaDeAlertas().Count(), 0);
}

TEST_F(FusoHorario, ManualOffsetChecks) {
    TTimeZoneConf& tz = TimeZoneConf();
    tz.SetModoDeteccao(tzSistema);
    tz.SetTimeZoneStr("-03:00");
    EXPECT_EQ(tz.TimeZoneStr(), "");  // dropped outside the manual mode

    tz.SetModoDeteccao(tzManual);
    // Entering manual mode fills in the system offset, so there is a usable value before anyone
    // sets one. From then on the state passed to ObterFusoHorarioUF no longer matters.
    EXPECT_EQ(tz.TimeZoneStr(), ObterFusoHorarioSistema());
    tz.SetTimeZoneStr("-03:00");
    EXPECT_EQ(ObterFusoHorarioUF("AC", rtl::EncodeDate(2017, 1, 15)), "-03:00");

    struct Caso {
        std::string valor, mensagem;
    };
    // The checks run in order, so each value is shaped to pass the earlier ones: "03:000" has six
    // characters and fails on the sign, and "-03-00" has a sign and fails on the colon.
    const std::vector<Caso> casos = {
        {"-0300", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
        {"03:000", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
        {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
        {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-0a:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
        {"-03:x0", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        try {
            tz.SetTimeZoneStr(c.valor);
            ADD_FAILURE() << "no exception";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), c.mensagem);
        }
        // A refused value must leave the previous offset in place, so validation has to finish
        // before anything is stored.
        EXPECT_EQ(tz.TimeZoneStr(), "-03:00");
    }
    tz.SetTimeZoneStr("+14:00");
    EXPECT_EQ(tz.TimeZoneStr(), "+14:00");
    tz.SetTimeZoneStr("-11:30");
    EXPECT_EQ(tz.TimeZoneStr(), "-11:30");
    // A blank value is not an error: it returns to the system offset.
    tz.SetTimeZoneStr(" ");
    EXPECT_EQ(tz.TimeZoneStr(), ObterFusoHorarioSistema());

    tz.SetModoDeteccao(tzPCN);
    EXPECT_EQ(tz.TimeZoneStr(), "");
}

TEST_F(FusoHorario, SystemOffsetForm) {
    TimeZoneConf().SetModoDeteccao(tzSistema);
    const std::string fuso = ObterFusoHorarioUF("AC", rtl::Now());
    // Stops the test here if the length is wrong, because the lines below index positions 0 and 3.
    ASSERT_EQ(fuso.size(), 6u);
    EXPECT_TRUE(fuso[0] == '+' || fuso[0] == '-');
    EXPECT_EQ(fuso[3], ':');
    EXPECT_EQ(fuso, ObterFusoHorarioSistema());
}
