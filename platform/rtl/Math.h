#pragma once
// Rounding and fixed-point money.
#include <cmath>
#include <cstdint>
#include <string>

namespace rtl {

// Round to an integer with ties to even (the runtime's Round).
int64_t Round(double value);
int64_t Trunc(double value);
double Frac(double value);
double Int(double value);
// RoundTo, SimpleRoundTo, RoundABNT and TruncTo work on the decimal value:
// the value's 15-significant-digit text, as FloatToStr writes it, so a
// double stored for 2.675 counts as 2.675 exactly.
// RoundTo(v, -2): two decimals, ties to even on the decimal value.
double RoundTo(double value, int digit);
// SimpleRoundTo(v, -2): two decimals, half away from zero.
double SimpleRoundTo(double value, int digit = -2);
// ABNT NBR 5891 rounding to n decimals: a remainder of exactly one half of
// the last place (what lies below 0.00001 of it ignored) goes to the even
// neighbour, any other remainder to the nearest.
double RoundABNT(double value, int decimals);
// Truncation to n decimals through the value's 15-digit text, so 2.675 gives 2.67.
double TruncTo(double value, int decimals);
bool SameValue(double a, double b, double epsilon = 0);
bool IsZero(double a, double epsilon = 0);
int Sign(double v);
double Power(double base, double exponent);

// Currency: fixed point with four decimals.
class Currency {
public:
    Currency() = default;
    // Rounded at the fourth decimal, an exact half to the even neighbour: the value is taken as its
    // 15-digit decimal text rounded there. Below ten million that text is within 6e-5 ten-thousandths
    // of the value itself (0.5 of the 15th digit, with the product's own rounding), so away from a half
    // the value rounds as its text does, with no text made (here, inline); a value within 1e-4 of a
    // half goes through the text, which decides the tie.
    Currency(double v) {
        const double a = std::fabs(v);
        if (a < 1e7) {
            const double y = a * 10000.0;
            const double inteiro = std::floor(y);
            const double resto = y - inteiro;
            if (std::fabs(resto - 0.5) > 1e-4) {
                const int64_t raw = static_cast<int64_t>(inteiro) + (resto > 0.5 ? 1 : 0);
                FRaw = v < 0 ? -raw : raw;
                return;
            }
        }
        FRaw = RawPeloTexto(v);
    }
    static Currency FromRaw(int64_t raw) { Currency c; c.FRaw = raw; return c; }
    int64_t Raw() const { return FRaw; }
    double ToDouble() const { return static_cast<double>(FRaw) / 10000.0; }
    operator double() const { return ToDouble(); }
    Currency& operator+=(Currency o) { FRaw += o.FRaw; return *this; }
    Currency& operator-=(Currency o) { FRaw -= o.FRaw; return *this; }
    friend Currency operator+(Currency a, Currency b) { return FromRaw(a.FRaw + b.FRaw); }
    friend Currency operator-(Currency a, Currency b) { return FromRaw(a.FRaw - b.FRaw); }
    friend Currency operator-(Currency a) { return FromRaw(-a.FRaw); }
    friend bool operator==(Currency a, Currency b) { return a.FRaw == b.FRaw; }
    friend auto operator<=>(Currency a, Currency b) { return a.FRaw <=> b.FRaw; }
    // Comparisons with plain numbers (`total > 0`), which the double
    // conversion alone would leave ambiguous.
    friend bool operator==(Currency a, double b) { return a.ToDouble() == b; }
    friend auto operator<=>(Currency a, double b) { return a.ToDouble() <=> b; }
    friend bool operator==(Currency a, int b) { return a.FRaw == static_cast<int64_t>(b) * 10000; }
    friend auto operator<=>(Currency a, int b) { return a.FRaw <=> static_cast<int64_t>(b) * 10000; }
    friend bool operator==(Currency a, long b) { return a.ToDouble() == static_cast<double>(b); }
    friend auto operator<=>(Currency a, long b) { return a.ToDouble() <=> static_cast<double>(b); }
    friend bool operator==(Currency a, long long b) { return a.ToDouble() == static_cast<double>(b); }
    friend auto operator<=>(Currency a, long long b) { return a.ToDouble() <=> static_cast<double>(b); }
    // Rounded to the ten-thousandth as RoundTo(product, 0) rounds: away from a half (by 1e-3 of a
    // unit, below 1e11 units) the product's own rounding, inline; near one, through its text.
    Currency operator*(double f) const {
        const double p = static_cast<double>(FRaw) * f;
        const double a = std::fabs(p);
        if (a < 1e11) {
            const double inteiro = std::floor(a);
            const double resto = a - inteiro;
            if (std::fabs(resto - 0.5) > 1e-3) {
                const int64_t raw = static_cast<int64_t>(inteiro) + (resto > 0.5 ? 1 : 0);
                return FromRaw(p < 0 ? -raw : raw);
            }
        }
        return FromRaw(ProdutoPeloTexto(p));
    }
    Currency operator/(double f) const;
    // Integer factors, so that `c * 3` is not ambiguous with the double conversion.
    Currency operator*(int f) const { return operator*(static_cast<double>(f)); }
    Currency operator/(int f) const { return operator/(static_cast<double>(f)); }

private:
    // The ten-thousandths of `v` from its 15-digit text, and the units of a product from its text.
    static int64_t RawPeloTexto(double v);
    static int64_t ProdutoPeloTexto(double p);
    int64_t FRaw = 0;
};
std::string CurrToStr(Currency value);  // like FloatToStr, at most four decimals
// FormatFloat's patterns over the exact four-decimal value; a tie at the
// pattern's last place goes to the even neighbour.
std::string FormatCurr(const std::string& format, Currency value);

}  // namespace rtl
