/*
 * Compares four decimal rounding rules on the same values, then checks binary rounding, tolerant
 * comparison and a currency type that keeps an amount as a whole number of ten-thousandths. Each
 * row of the table runs through all four rules, so a row shows where they part. The currency tests
 * look at the raw count, and their loops work out the expected count in integers, so that the
 * expected side has no floating-point error of its own.
 */
#include <gtest/gtest.h>

#include <iomanip>

#include "platform/rtl/Math.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

// One value with the expected result of each rule. places counts decimals and is positive or zero.
struct RoundCase {
    double value;
    int places;
    double roundTo;        // ties to even on the decimal value
    double simpleRoundTo;  // half away from zero
    // Ties go to even, but the remainder is cut before it is compared with one half: 2.66500001
    // counts as the tie 2.665 and gives 2.66, where roundTo gives 2.67.
    double abnt;
    // Cuts toward zero, so -1.999 becomes -1.99 and not -2.
    double truncTo;
};

class DecimalRoundingCases : public testing::TestWithParam<RoundCase> {};

TEST_P(DecimalRoundingCases, FourRulesSideBySide) {
    const RoundCase& c = GetParam();
    // The first two functions take a power of ten, so two decimals are passed as -2; the other two
    // take the number of decimals itself.
    EXPECT_DOUBLE_EQ(RoundTo(c.value, -c.places), c.roundTo) << c.value;
    EXPECT_DOUBLE_EQ(SimpleRoundTo(c.value, -c.places), c.simpleRoundTo) << c.value;
    EXPECT_DOUBLE_EQ(RoundABNT(c.value, c.places), c.abnt) << c.value;
    EXPECT_DOUBLE_EQ(TruncTo(c.value, c.places), c.truncTo) << c.value;
}

// The decimal value is the 15-digit text: 2.675 is a tie, even though the
// double lies just below it.
INSTANTIATE_TEST_SUITE_P(
    Values, DecimalRoundingCases,
    testing::Values(RoundCase{2.675, 2, 2.68, 2.68, 2.68, 2.67},
                    RoundCase{2.665, 2, 2.66, 2.67, 2.66, 2.66},
                    RoundCase{0.125, 2, 0.12, 0.13, 0.12, 0.12},
                    RoundCase{0.135, 2, 0.14, 0.14, 0.14, 0.13},
                    RoundCase{-0.125, 2, -0.12, -0.13, -0.12, -0.12},
                    RoundCase{-1.999, 2, -2.0, -2.0, -2.0, -1.99},
                    RoundCase{1.005, 2, 1.0, 1.01, 1.0, 1.0},
                    RoundCase{2.6651, 2, 2.67, 2.67, 2.67, 2.66},
                    RoundCase{2.66500001, 2, 2.67, 2.67, 2.66, 2.66},  // ABNT ignores what lies below 0.00001
                    RoundCase{2.665001, 2, 2.67, 2.67, 2.67, 2.66},    // a remainder above one half
                    RoundCase{2.6749, 2, 2.67, 2.67, 2.67, 2.67},
                    RoundCase{2.5, 0, 2.0, 3.0, 2.0, 2.0},
                    RoundCase{3.5, 0, 4.0, 4.0, 4.0, 3.0},
                    RoundCase{1234.5678, 3, 1234.568, 1234.568, 1234.568, 1234.567},
                    RoundCase{0.0, 2, 0.0, 0.0, 0.0, 0.0}));

TEST(Rounding, PositiveDigitRoundsToTensAndHundreds) {
    // 1235 lies halfway between 1230 and 1240 and goes to the one whose tens digit is even, 1240;
    // 1245 goes down to 1240 by the same rule, while SimpleRoundTo moves it away from zero.
    EXPECT_DOUBLE_EQ(RoundTo(1235, 1), 1240);
    EXPECT_DOUBLE_EQ(RoundTo(1245, 1), 1240);
    EXPECT_DOUBLE_EQ(SimpleRoundTo(1245, 1), 1250);
    EXPECT_DOUBLE_EQ(RoundTo(1249, 2), 1200);
}

TEST(Rounding, TruncationGoesThroughTheText) {
    EXPECT_DOUBLE_EQ(TruncTo(4.35 * 100, 0), 435);  // the double is 434.99999999999994
    // The sum is 0.30000000000000004 as a double; at 15 digits its text is 0.3.
    EXPECT_DOUBLE_EQ(TruncTo(0.1 + 0.2, 2), 0.3);
    EXPECT_DOUBLE_EQ(TruncTo(12.3456, 3), 12.345);
}

TEST(Rounding, RoundIsBankersOnTheBinaryValue) {
    // No text step here: 2.4999 and 2.5001 fall to their nearer integer, and exact halves go to
    // the even one. A double of the size of 1e15 can still hold a half, so the last pair is a true
    // tie.
    const std::vector<std::pair<double, int64_t>> cases = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.5001, 3}, {-0.4, 0},
        {1e15 + 0.5, 1000000000000000}};
    for (const auto& [v, r] : cases) EXPECT_EQ(Round(v), r) << v;
    EXPECT_EQ(Trunc(-1.9), -1);
    // Frac keeps the sign, so Int and Frac of a negative value add up to it again.
    EXPECT_DOUBLE_EQ(Frac(-1.25), -0.25);
    EXPECT_DOUBLE_EQ(Int(-1.5), -1);
    // The result has to fit in 64 bits; a value beyond that raises an error instead of a
    // meaningless number.
    EXPECT_THROW(Round(1e300), EConvertError);
}

TEST(Rounding, ComparisonsAndHelpers) {
    EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
    EXPECT_FALSE(SameValue(0.3, 0.31));
    // The third argument replaces the default tolerance: a difference of 0.05 is within 0.1.
    EXPECT_TRUE(SameValue(1.0, 1.05, 0.1));
    EXPECT_TRUE(IsZero(1e-13));
    EXPECT_FALSE(IsZero(1e-6));
    EXPECT_EQ(Sign(-2.0), -1);
    EXPECT_EQ(Sign(0.0), 0);
    EXPECT_DOUBLE_EQ(Power(2, 10), 1024);
}

TEST(Currency, FourDecimalsAnExactHalfToTheEvenNeighbour) {
    // Raw() counts ten-thousandths, so 2.675 is 26750.
    EXPECT_EQ(Currency(2.675).Raw(), 26750);
    EXPECT_EQ(Currency(1.23456).Raw(), 12346);
    // Half a unit lies between 0 and 1 and goes to 0; 0.00015 is 1.5 units and goes to 2. The
    // negative values mirror this.
    EXPECT_EQ(Currency(0.00005).Raw(), 0);
    EXPECT_EQ(Currency(-0.00005).Raw(), 0);
    EXPECT_EQ(Currency(0.00015).Raw(), 2);
    EXPECT_EQ(Currency(-0.00015).Raw(), -2);
    EXPECT_EQ(Currency(0.1 + 0.2).Raw(), 3000);
    EXPECT_EQ((Currency(2.5) * 3).Raw(), 75000);
    // Products and quotients round to even as well: 0.5 gives 0, 1.5 gives 2, and 5 / 2 = 2.5
    // gives 2.
    EXPECT_EQ((Currency::FromRaw(1) * 0.5).Raw(), 0);
    EXPECT_EQ((Currency::FromRaw(3) * 0.5).Raw(), 2);
    EXPECT_EQ((Currency::FromRaw(5) / 2).Raw(), 2);
    EXPECT_EQ((Currency(10) / 3).Raw(), 33333);
    // Sums work on the counts, 1000 + 2000 = 3000, so the equality that fails for doubles holds
    // here.
    EXPECT_EQ((Currency(0.1) + Currency(0.2)), Currency(0.3));
    EXPECT_LT(Currency(1), Currency(1.0001));
    EXPECT_DOUBLE_EQ((-Currency(1.5)).ToDouble(), -1.5);
    EXPECT_TRUE(Currency(0.1) == 0.1);
    EXPECT_TRUE(Currency(2) == 2);
    EXPECT_TRUE(Currency(0.0001) > 0);
    EXPECT_TRUE(Currency(-0.0001) < 0);
    EXPECT_TRUE(1.5 < Currency(1.5001));
    EXPECT_TRUE(Currency(3) != int64_t{4});
    // Division by zero and amounts out of range raise the conversion error instead of yielding an
    // infinite or wrapped amount.
    EXPECT_THROW(Currency(1) / 0.0, EConvertError);
    EXPECT_THROW(Currency(1e300), EConvertError);
}

TEST(Currency, ExactToTheCentAndTheTiesOfTheDecimalText) {
    // Values whose binary form lies just off a half or an integer go as their 15-digit text does.
    const struct {
        // 1.234549999999999 has 16 digits; at 15 it reads 1.23455, a tie of 12345.5 units that
        // goes to 12346. 1.23454999999 fits in 15 digits, stays below the tie and gives 12345.
        double valor;
        int64_t raw;
    } casos[] = {{1.00005, 10000},          {-1.00005, -10000},         {1.00015, 10002},       {1.234549999999999, 12346},
                 {1.23454999999, 12345},    {1.2345499, 12345},        {9999999.99995, 100000000000},
                 {-9999999.99995, -100000000000}, {9999999.99994, 99999999999}, {10000000.00005, 100000000000},
                 {0.0, 0},                  {-0.0, 0},                 {0.00004999, 0},
                 {-0.00004999, 0},          {123456.78, 1234567800},   {0.29, 2900},
                 {1.015, 10150},            {1.0149999999999999, 10150}, {4.35 * 100, 4350000},
                 {0.07 * 3, 2100},          {1e-300, 0},               {12345678.12345, 123456781234}, {12345678.12355, 123456781236}};
    // Seventeen digits tell any two doubles apart, so a failure shows the exact input.
    for (const auto& c : casos) EXPECT_EQ(Currency(c.valor).Raw(), c.raw) << std::setprecision(17) << c.valor;
    // Every cent up to ten thousand, either sign, and a price times a quantity.
    for (int64_t k = 0; k <= 1000000; ++k) {
        ASSERT_EQ(Currency(static_cast<double>(k) / 100).Raw(), k * 100) << k;
        ASSERT_EQ(Currency(-static_cast<double>(k) / 100).Raw(), -k * 100) << k;
    }
    for (int64_t k = 0; k < 200000; ++k) {
        // (2k+1)/20000 has five decimals, all in its 15 digits: an exact tie, between k and k + 1,
        // rounded to the even one.
        const double meio = static_cast<double>(2 * k + 1) / 20000;
        // For k = 3 the value is 7/20000 = 0.00035, or 3.5 units, and the even neighbour is 4; for
        // k = 2 it is 2.5 units and k itself is expected.
        const int64_t par = k % 2 == 0 ? k : k + 1;
        ASSERT_EQ(Currency(meio).Raw(), par) << k;
        ASSERT_EQ(Currency(-meio).Raw(), -par) << k;
    }
    // Prices are sampled in steps of seven cents. At 8 cents times 3 the product is 0.24, so 8 * 3
    // * 100 = 2400 units.
    for (int preco = 1; preco < 3000; preco += 7)
        for (int quantidade = 1; quantidade <= 50; ++quantidade)
            ASSERT_EQ(Currency(preco / 100.0 * quantidade).Raw(), int64_t{preco} * quantidade * 100)
                << preco << " x " << quantidade;
}

TEST(Currency, Text) {
    // The separator is a comma, and trailing zeros are dropped unless a format asks for them.
    EXPECT_EQ(CurrToStr(Currency(1234.5)), "1234,5");
    EXPECT_EQ(CurrToStr(Currency(3)), "3");
    EXPECT_EQ(CurrToStr(Currency(-0.0001)), "-0,0001");
    EXPECT_EQ(FormatCurr("#,##0.00", Currency(1234.5)), "1.234,50");
    EXPECT_EQ(FormatCurr("0.00", Currency(0.125)), "0,12");  // ties to even on the exact value
    EXPECT_EQ(FormatCurr("0.00", Currency(0.135)), "0,14");
    EXPECT_EQ(FormatCurr("0.00", Currency(0.1251)), "0,13");
    EXPECT_EQ(FormatCurr("0.00", Currency(-2.675)), "-2,68");
    EXPECT_EQ(FormatCurr("0.0000", Currency(2.675)), "2,6750");
    // The third section is chosen after rounding: 0.004 is not zero, but it shows as 0.00 with two
    // decimals.
    EXPECT_EQ(FormatCurr("0.00;-0.00;zero", Currency(0.004)), "zero");
    // An empty format gives the same plain text as CurrToStr.
    EXPECT_EQ(FormatCurr("", Currency(1.5)), "1,5");
}

}  // namespace
