/*
 * Checks Format and the conversions between text and numbers or booleans, then the exception types
 * they raise. Format matches arguments to specifiers by type and position and raises EConvertError
 * on a mismatch. The parsers come in variants that throw, return a default or report success, and
 * the tests hold them to the same idea of valid input. Number texts use the process settings, with
 * ',' as the decimal separator.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

TEST(Format, StringsIntegersAndWidths) {
    EXPECT_EQ(Format("%s-%s", {"a", std::string("b")}), "a-b");
    EXPECT_EQ(Format("%d", {42}), "42");
    EXPECT_EQ(Format("%5d|%-5d|", {42, 42}), "   42|42   |");
    EXPECT_EQ(Format("%.3d", {7}), "007");
    // For integers the precision counts digits without the sign, so -7 becomes -007 and not -07.
    EXPECT_EQ(Format("%.3d", {-7}), "-007");
    EXPECT_EQ(Format("%6s|%-6s|", {"ab", "ab"}), "    ab|ab    |");
    EXPECT_EQ(Format("%.2s", {"abcdef"}), "ab");
    // In UTF-8 these two letters take four bytes, so a width counted in bytes would add no spaces.
    EXPECT_EQ(Format("%-4s|", {"çã"}), "çã  |");  // width counts characters
    EXPECT_EQ(Format("100%%", {}), "100%");
    EXPECT_EQ(Format("%d", {int64_t{9000000000LL}}), "9000000000");
    EXPECT_EQ(Format("%1:s %0:s", {"a", "b"}), "b a");
    EXPECT_EQ(Format("%s|%3.3d|%.10d", {std::string_view("vw"), 5, 42}), "vw|005|0000000042");
    EXPECT_EQ(Format("%9s|%10s", {"abc", "x"}), "      abc|         x");
}

TEST(Format, HexIsUpperCase) {
    EXPECT_EQ(Format("%x", {255}), "FF");
    EXPECT_EQ(Format("%.4x", {255}), "00FF");
    EXPECT_EQ(Format("%2.2x", {10}), "0A");
    // A negative int prints as its 32-bit two's complement, eight digits and not sixteen.
    EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
}

TEST(Format, FloatsRoundTheDecimalExpansion) {
    EXPECT_EQ(Format("%f", {1.5}), "1,50");          // two decimals by default
    EXPECT_EQ(Format("%.2f", {0.125}), "0,13");
    EXPECT_EQ(Format("%.2f", {2.675}), "2,67");
    EXPECT_EQ(Format("%.2f", {12.345}), "12,35");
    EXPECT_EQ(Format("%.0f", {2.5}), "3");
    EXPECT_EQ(Format("%8.3f|", {-1.5}), "  -1,500|");
    EXPECT_EQ(Format("%n", {1234567.5}), "1.234.567,50");
    EXPECT_EQ(Format("%.2f", {3}), "3,00");  // an integer argument is taken as a number
    EXPECT_EQ(Format("%m", {1234.5}), "R$ 1.234,50");
    EXPECT_EQ(Format("%g", {10.5}), "10,5");
    // Fifteen significant digits by default, one before the separator and fourteen after it, with
    // an exponent of at least three digits.
    EXPECT_EQ(Format("%e", {1234.5}), "1,23450000000000E+003");
}

// An integer is accepted where a float is expected, but not the reverse: 1.5 under %d fails rather
// than being cut. A width taken from the arguments with '*' is refused even when enough arguments
// are given.
TEST(Format, BadFormatsRaiseConvertErrors) {
    EXPECT_THROW(Format("%d", {1.5}), EConvertError);
    EXPECT_THROW(Format("%d", {"x"}), EConvertError);
    EXPECT_THROW(Format("%d %d", {1}), EConvertError);
    EXPECT_THROW(Format("%*d", {1, 2}), EConvertError);
    EXPECT_THROW(Format("%q", {1}), EConvertError);
    try {
        Format("%d %d", {1});
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "No argument for format '%d %d'");
    }
    try {
        Format("%d", {"x"});
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
    }
}

TEST(StrToFloat, ProcessSeparatorOnly) {
    EXPECT_DOUBLE_EQ(StrToFloat("10,5"), 10.5);
    EXPECT_DOUBLE_EQ(StrToFloat(" -1,25 "), -1.25);
    EXPECT_DOUBLE_EQ(StrToFloat("1,5E3"), 1500);
    EXPECT_DOUBLE_EQ(StrToFloat(",5"), 0.5);
    EXPECT_DOUBLE_EQ(StrToFloat("3"), 3);
    EXPECT_DOUBLE_EQ(StrToFloat("3,"), 3);
    // Grouping is not accepted on input, although FormatFloat can print it: "1.234,5" fails. The
    // output variable must keep its 7 on failure, and the default variant must reject the same
    // texts.
    for (const char* bad : {"10.5", "", "abc", "1.234,5", "1,2,3", "1e", "-", "12a"}) {
        double v = 7;
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
        EXPECT_EQ(v, 7);
        EXPECT_EQ(StrToFloatDef(bad, -1), -1) << bad;
    }
    try {
        StrToFloat("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid floating point value");
    }
}

TEST(StrToFloat, AnySeparator) {
    EXPECT_DOUBLE_EQ(StrToFloatAny("10.5"), 10.5);
    EXPECT_DOUBLE_EQ(StrToFloatAny("10,5"), 10.5);
    // Either separator may mark the decimals, but a text with both is refused instead of one being
    // taken as grouping.
    EXPECT_THROW(StrToFloatAny("1.234,56"), EConvertError);
    EXPECT_EQ(StrToFloatAnyDef("x", 2.5), 2.5);
}

TEST(StrToInt, DecimalHexAndErrors) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -42"), -42);
    EXPECT_EQ(StrToInt("+7"), 7);
    EXPECT_EQ(StrToInt("$FF"), 255);
    EXPECT_EQ(StrToInt("0x10"), 16);
    EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
    EXPECT_EQ(StrToIntDef("9000000000", -1), -1);  // beyond 32 bits
    // Spaces before the number are accepted, as in " -42" above, but a space after it is an error.
    EXPECT_EQ(StrToIntDef("12 ", -1), -1);
    EXPECT_EQ(StrToIntDef("1,5", -1), -1);
    EXPECT_EQ(StrToIntDef("", -1), -1);
    try {
        StrToInt("12a");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
    }
}

TEST(StrToBool, NumbersAndWords) {
    EXPECT_TRUE(StrToBool("1"));
    EXPECT_TRUE(StrToBool("-1"));
    EXPECT_FALSE(StrToBool("0"));
    EXPECT_TRUE(StrToBool("true"));
    EXPECT_FALSE(StrToBool("False"));
    EXPECT_TRUE(StrToBoolDef("talvez", true));
    EXPECT_THROW(StrToBool("x"), EConvertError);
    // True is written as -1 by default, and words appear only when the second argument asks for
    // them. Reading takes both 1 and -1 as true, so the written form can be read back.
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false, true), "False");
}

TEST(Exceptions, RootAndSilentAbort) {
    try {
        Abort();
        FAIL();
    } catch (const Exception& e) {
        // The exception is caught through the root type, so this cast is what shows that Abort
        // raises EAbort and not a plain Exception.
        EXPECT_NE(dynamic_cast<const EAbort*>(&e), nullptr);
        EXPECT_EQ(e.Message(), "Operation aborted");
        EXPECT_STREQ(e.what(), "Operation aborted");
    }
    EConvertError c("x");
    c.SetMessage("y");
    // what() has to follow the changed message; text stored once at construction would still be
    // "x".
    EXPECT_STREQ(c.what(), "y");
    // The class name as a log shows it: through a base reference, without the namespace.
    const std::exception& base = c;
    // The name comes from the object's real type, not from the std::exception reference it is
    // passed through.
    EXPECT_EQ(ClassName(base), "EConvertError");
    EXPECT_EQ(ClassName(std::runtime_error("z")), "runtime_error");
}

}  // namespace
