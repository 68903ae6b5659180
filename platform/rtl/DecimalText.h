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
char* DecimalDigitsBefore(char* end, uint64_t n, int minDigits = 1);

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
