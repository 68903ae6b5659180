#pragma once
// Decimal digits of a double, and rounding on them: the ground of the number
// formatting and of the decimal rounding routines.
#include <cstdint>
#include <string>

namespace rtl::detail {

// value = (negative ? -1 : 1) * 0.<digits> * 10^exponent; digits carry no
// leading or trailing zeros, and are empty for zero.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
    bool IsZero() const { return digits.empty(); }
};

enum class RoundMode { HalfAway, HalfEven, Truncate, ABNT };

// The decimal digits of `n`, at least `minDigits` of them (zeros in front), written so that they
// end just before `end`; returns where they start. The buffer must hold 20 digits or `minDigits`.
// Inline: the file writers call it for every number of every line.
inline char* DecimalDigitsBefore(char* end, uint64_t n, int minDigits = 1) {
    // Two digits at a time.
    static constexpr char kPairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
        "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
    char* p = end;
    while (n >= 100) {
        const unsigned pair = static_cast<unsigned>(n % 100) * 2;
        n /= 100;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (n >= 10) {
        const unsigned pair = static_cast<unsigned>(n) * 2;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    } else {
        *--p = static_cast<char>('0' + n);
    }
    while (end - p < minDigits) *--p = '0';
    return p;
}

// The absolute value scaled by 10^decimals and rounded half away from zero, as ImpliedDecimals
// gives its digits, when the scaled value rounded in binary decides them: it gives the digits of
// the decimal expansion whenever the scaled value is clearly away from a half. False when it is
// not, or is too large to tell (1e9 and up), or `decimals` is outside 0 to 6: the decimal text
// decides then.
inline bool ImpliedDecimalsValue(double value, int decimals, uint64_t& n) {
    static constexpr double kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (decimals < 0 || decimals > 6) return false;
    const double y = (value < 0 ? -value : value) * kScales[decimals];
    // Below 1e9 the product is off the exact one by less than 6e-8; a NaN fails the test too.
    if (!(y < 1e9)) return false;
    // Not negative and below 1e9: the conversion to an integer is the floor, in one instruction.
    const int64_t floor = static_cast<int64_t>(y);
    const double offHalf = y - static_cast<double>(floor) - 0.5;
    if (offHalf < 1e-6 && offHalf > -1e-6) return false;
    n = static_cast<uint64_t>(floor) + (offHalf > 0 ? 1 : 0);
    return true;
}

// The digits of ImpliedDecimals without a sign, with zeros on the left up to `width` (at most
// 24), written so that they end just before `end` (24 bytes must lie before it); returns where
// they start, or nullptr when ImpliedDecimalsValue cannot tell them.
inline char* ImpliedDecimalsBefore(char* end, double value, int decimals, int width) {
    uint64_t n = 0;
    if (width > 24 || !ImpliedDecimalsValue(value, decimals, n)) return nullptr;
    // Zeros first, as far as the width could reach, then the digits over them.
    for (char* z = end - 24; z < end; ++z) *z = '0';
    char* p = DecimalDigitsBefore(end, n);
    // At least one digit more than the decimals, and the width.
    const int minDigits = decimals + 1 > width ? decimals + 1 : width;
    return end - p < minDigits ? end - minDigits : p;
}

// The value's decimal expansion taken to 18 significant digits, then rounded
// half away from zero to `significant` digits (at most 18).
DecimalDigits ToDecimal(double value, int significant = 18);
// Rounds at `decimals` places after the point (negative: tens, hundreds...).
void RoundAtDecimals(DecimalDigits& d, int decimals, RoundMode mode);
// Integer digits ("" for a value below one) and exactly `count` fraction digits.
std::string IntegerDigits(const DecimalDigits& d);
std::string FractionDigits(const DecimalDigits& d, int count);
// Digits after the point without trailing zeros.
std::string FractionDigits(const DecimalDigits& d);
double ToDouble(const DecimalDigits& d);
// Rounds through the 15-digit text at `decimals` places.
double RoundDecimal(double value, int decimals, RoundMode mode);

}  // namespace rtl::detail

namespace rtl {

// ImpliedDecimals' digits appended to `out`, with no string of their own: the fixed-width file
// writers build their lines field after field. With `width`, zeros on the left of the text up to
// that many characters.
void AppendImpliedDecimals(std::string& out, double value, int decimals, bool sign = true, int width = 0);

}  // namespace rtl
