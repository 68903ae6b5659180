/*
 * Checks how floating point values and integers become text: by pattern, by general format, by
 * fixed kinds, as bare digits with implied decimals, and in hexadecimal. Rounding is the common
 * thread: the value's own decimal expansion is rounded half away from zero, so a literal that
 * looks like a tie may lie just below it and go down. Most expectations are tables run by
 * parameterized tests, while the implied decimals are also compared with a reference built from
 * the DecimalText helpers. Output follows process-wide settings, ',' for decimals and '.' for
 * thousands, unless settings are passed or a scope replaces them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/DecimalText.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

// One row of the table. In the pattern '.' marks the decimal place and ',' asks for grouping
// whatever the settings are; the expected text holds the separators really printed.
struct FloatCase {
    const char* pattern;
    double value;
    const char* expected;
};

class FormatFloatCases : public testing::TestWithParam<FloatCase> {};

// Rounding comes before the choice of section and sign: -0.001 under "0.00;(0.00)" becomes zero
// first and prints "0,00" without brackets. An empty negative section falls back to the first one
// with a minus, so -2 under "0.00;;zero" prints "-2,00". Digits fill the places from the right and
// surplus ones go before the first place, so 12345 under "00-00" gives "123-45".
TEST_P(FormatFloatCases, MatchesHandWorkedText) {
    const FloatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
}

// Values worked out by hand: the double's decimal expansion taken to 18
// significant digits, then half away from zero at the pattern's last place.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatFloatCases,
    testing::Values(
        FloatCase{"0.00", 0.125, "0,13"},         // exact tie goes away from zero
        FloatCase{"0.00", -0.125, "-0,13"},
        FloatCase{"0.00", 12.345, "12,35"},       // 12.3450000000000006...
        FloatCase{"0.00", 2.675, "2,67"},         // 2.67499999999999982...
        FloatCase{"0.00", 1.005, "1,00"},         // 1.00499999999999989...
        FloatCase{"0.00", 0.0, "0,00"},
        FloatCase{"0.00", -0.001, "0,00"},        // no negative zero
        FloatCase{"0.00", 18.0, "18,00"},
        FloatCase{"0.000", 12345.678, "12345,678"},
        FloatCase{"0.000", 1234.5, "1234,500"},
        FloatCase{"#0.00", 0.5, "0,50"},
        FloatCase{"#0.00", 1234.5, "1234,50"},
        FloatCase{"##,##0.00", 1234.5, "1.234,50"},
        FloatCase{"##,##0.00", 123456789.0, "123.456.789,00"},  // more digits than places
        FloatCase{"##,##0.00", 0.0, "0,00"},
        FloatCase{"##,##0.00", -1234.5, "-1.234,50"},
        FloatCase{"###,###,###,##0.00", 1234567.891, "1.234.567,89"},
        FloatCase{"###,###,###,##0.00", 999.995, "1.000,00"},  // 999.99500000000000454...
        FloatCase{"###,###,###0.000", 1234567.5, "1.234.567,500"},
        FloatCase{",0.00", 1234.5, "1.234,50"},
        FloatCase{",0.", 1234.5, "1.235"},
        FloatCase{"0.", 2.5, "3"},
        FloatCase{"0.", -2.5, "-3"},
        FloatCase{"#0.", 7.0, "7"},
        FloatCase{"0.0000", 1.23456, "1,2346"},
        FloatCase{"000000", 42.0, "000042"},
        FloatCase{"000000", 1234567.0, "1234567"},
        FloatCase{"#######0", 42.4, "42"},
        FloatCase{"#######0", 0.0, "0"},
        FloatCase{"0", 2.5, "3"},
        FloatCase{"0", -0.4, "0"},
        FloatCase{"#.##", 1.0, "1"},
        FloatCase{"#.##", 1.5, "1,5"},
        FloatCase{"0.0#", 1.5, "1,5"},
        FloatCase{"0.0#", 1.0, "1,0"},
        FloatCase{"\"R$ \"#,##0.00", 1234.5, "R$ 1.234,50"},
        FloatCase{"'Total: '0.00", 3.0, "Total: 3,00"},
        FloatCase{"0.00 kg", 3.0, "3,00 kg"},
        FloatCase{"0.00;(0.00)", -3.0, "(3,00)"},
        FloatCase{"0.00;(0.00)", 3.0, "3,00"},
        FloatCase{"0.00;-0.00;zero", 0.0, "zero"},
        FloatCase{"0.00;-0.00;zero", 0.001, "zero"},
        FloatCase{"0.00;;zero", -2.0, "-2,00"},
        FloatCase{"0.00;(0.00)", -0.001, "0,00"},  // rounded to nothing: no sign, no brackets
        FloatCase{"00-00", 1234.0, "12-34"},
        FloatCase{"00-00", 12345.0, "123-45"},
        FloatCase{"0.00E+00", 12345.0, "1,23E+04"},
        FloatCase{"0.0E-0", 0.00012, "1,2E-4"}));

TEST(FormatFloat, EmptyPatternIsGeneralFormat) {
    EXPECT_EQ(FormatFloat("", 10.5), "10,5");
}

TEST(FormatFloat, UsesTheGivenSettingsNotTheProcessOnes) {
    TFormatSettings dot;
    dot.DecimalSeparator = '.';
    dot.ThousandSeparator = ',';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, dot), "1,234.50");
    // The same call without settings still uses the process ones, so passing them must not store
    // them.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
}

TEST(FormatFloat, ScopeSwitchesAndRestoresProcessSettings) {
    {
        TFormatSettings dot;
        dot.DecimalSeparator = '.';
        // The replacement lasts as long as this object, so the inner block matters: the final
        // check runs after its destructor and expects ',' again.
        FormatSettingsScope scope(dot);
        EXPECT_EQ(FormatFloat("0.00", 1.5), "1.50");
        EXPECT_EQ(FloatToStr(1.5), "1.5");
    }
    EXPECT_EQ(FormatFloat("0.00", 1.5), "1,50");
}

struct GeneralCase {
    double value;
    const char* expected;
};

class FloatToStrCases : public testing::TestWithParam<GeneralCase> {};

// Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 is 0.30000000000000004 in a double
// but prints as 0,3.
TEST_P(FloatToStrCases, FifteenSignificantDigits) {
    EXPECT_EQ(FloatToStr(GetParam().value), GetParam().expected) << GetParam().value;
}

// The rows mark where plain notation ends. 0.0001 is still plain and 0.00001 turns into 1E-5;
// 123456789012345 has 15 digits and is plain, while 1e15 would need 16 and prints as 1E15.
// Negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrCases,
    testing::Values(GeneralCase{10.5, "10,5"}, GeneralCase{3.0, "3"}, GeneralCase{2.675, "2,675"},
                    GeneralCase{0.1 + 0.2, "0,3"}, GeneralCase{-1.999, "-1,999"}, GeneralCase{0.0, "0"},
                    GeneralCase{-0.0, "0"}, GeneralCase{1234567.891, "1234567,891"},
                    GeneralCase{100.0, "100"}, GeneralCase{1.0 / 3.0, "0,333333333333333"},
                    GeneralCase{2.0 / 3.0, "0,666666666666667"}, GeneralCase{0.0001, "0,0001"},
                    GeneralCase{0.00001, "1E-5"}, GeneralCase{1.5e-7, "1,5E-7"},
                    GeneralCase{123456789012345.0, "123456789012345"}, GeneralCase{1e15, "1E15"},
                    GeneralCase{1e20, "1E20"}));

TEST(FloatToStrF, FixedNumberAndCurrency) {
    EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffFixed, 15, 2), "1234,57");
    EXPECT_EQ(FloatToStrF(1234.5678, TFloatFormat::ffNumber, 15, 2), "1.234,57");
    // The minus goes before the currency symbol, not between it and the digits.
    EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2), "-R$ 1.234,50");
    EXPECT_EQ(FloatToStrF(0.125, TFloatFormat::ffFixed, 15, 2), "0,13");
    // Here 4 counts significant digits and 2 the digits of the exponent: 1234.5 is 1,2345E3, whose
    // tie at the fourth digit goes up to 1,235.
    EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffExponent, 4, 2), "1,235E+03");
    EXPECT_EQ(FloatToStrF(2.5, TFloatFormat::ffGeneral, 15, 0), "2,5");
}

// The digits of FormatFloat's "0.00"-style patterns with the separator (and, if asked, the sign) left
// out; rounded on the value's own decimal expansion (2.675 is 2.67499...).
TEST(ImpliedDecimals, DigitsOfTheFixedPattern) {
    // casas is the number of decimals kept and sinal says whether a minus may be written. A value
    // below one keeps its leading zero, so 0.5 gives "050", and a negative one that rounds to zero
    // gives "000" without a sign. A value as large as 1e19 comes out in exponent form instead of
    // bare digits.
    const struct {
        double v;
        int casas;
        bool sinal;
        const char* esperado;
    } casos[] = {
        {0.5, 2, true, "050"},       {12, 0, true, "12"},         {-12.345, 2, true, "-1235"},
        {-12.345, 2, false, "1235"}, {-0.004, 2, true, "000"},    {1.0005, 3, true, "1000"},
        {2.675, 2, true, "267"},     {1e19, 2, true, "1E19"},     {123456.789, 3, false, "123456789"},
    };
    for (const auto& c : casos) EXPECT_EQ(ImpliedDecimals(c.v, c.casas, c.sinal), c.esperado) << c.v;
}

// The same digits as the decimal expansion rounded half away from zero, near ties and far from
// them, for the amounts, quantities and rates the fiscal files write.
TEST(ImpliedDecimals, AgreesWithTheDecimalExpansion) {
    // Builds the reference from the decimal digits directly. The zero test for the sign must come
    // after the rounding, or -0.004 at two decimals would get a minus; the integer part can be
    // empty for values below one and then needs its "0".
    auto esperado = [](double v, int casas, bool sinal) {
        detail::DecimalDigits d = detail::ToDecimal(v);
        detail::RoundAtDecimals(d, casas, detail::RoundMode::HalfAway);
        std::string s = sinal && d.negative && !d.IsZero() ? "-" : "";
        const std::string inteira = detail::IntegerDigits(d);
        return s + (inteira.empty() ? "0" : inteira) + detail::FractionDigits(d, casas);
    };
    // The step of 7 thins the range yet still reaches varied last digits on both sides of zero.
    // For k = 6 the base is 0.0065, a tie when three decimals are kept.
    for (int casas = 0; casas <= 4; ++casas)
        for (int64_t k = -20000; k <= 20000; k += 7) {
            // Ties of the place after the last (x.xx5), their neighbours one unit of the
            // 15th digit away, and products as the writers compute them.
            const double base = static_cast<double>(k) / 1000.0 + 0.0005;
            // nextafter gives the adjacent double above and below, so a rounding that adds a small
            // tolerance would differ from the reference here. The last value is near ten million,
            // where fewer bits are left for the fraction.
            for (double v : {base, std::nextafter(base, 1e9), std::nextafter(base, -1e9), base * 1.0000000000001,
                             static_cast<double>(k) * 0.0165, static_cast<double>(k) * 3.75 * 0.18,
                             static_cast<double>(k) * 1234.5675, 9999999.995 - static_cast<double>(k)}) {
                // ASSERT ends the test at the first mismatch, which keeps one error from printing
                // thousands of failures.
                ASSERT_EQ(ImpliedDecimals(v, casas, true), esperado(v, casas, true)) << v << " " << casas;
                ASSERT_EQ(ImpliedDecimals(v, casas, false), esperado(v, casas, false)) << v << " " << casas;
            }
        }
}

TEST(IntToHex, UpperCaseZeroPadded) {
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0, 0), "0");
    // The digit count is a minimum, so a longer number is not cut, and zero with a count of 0
    // still prints one digit.
    EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
    EXPECT_EQ(IntToStr(-42), "-42");
}

}  // namespace
