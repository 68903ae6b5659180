/*
 * Rounds doubles to integers, to decimals and to fixed-point money, and writes that money as text.
 * The decimal roundings differ only in the place and the mode they hand to detail::RoundDecimal,
 * while Round and Trunc work on the binary value itself. Round, Trunc and the Currency helpers end
 * in ToInt64, which throws instead of converting a value that int64_t cannot hold.
 */
#include "platform/rtl/Math.h"

#include <cmath>
#include <limits>

#include "platform/rtl/DecimalText.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

using detail::RoundMode;

namespace {

int64_t ToInt64(double v) {
    // The upper bound is 2^63 and is itself refused, while -2^63 fits and passes; a cast from
    // outside that range would be undefined.
    if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v < -9.2233720368547758e18)
        throw EConvertError("Invalid floating point operation");
    return static_cast<int64_t>(v);
}

// The integer of a value's 15-digit text, an exact half going to the even neighbour.
int64_t RoundHalfEvenDecimal(double v) { return ToInt64(detail::RoundDecimal(v, 0, RoundMode::HalfEven)); }

}  // namespace

int64_t Round(double value) {
    double f = std::floor(value);
    const double diff = value - f;
    // 2.5 has floor 2, even, and stays 2; 3.5 has floor 3, odd, and becomes 4; -2.5 has floor -3
    // and goes up to -2.
    if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) f += 1;
    return ToInt64(f);
}

int64_t Trunc(double value) { return ToInt64(std::trunc(value)); }
double Frac(double value) { return value - std::trunc(value); }
double Int(double value) { return std::trunc(value); }

// `digit` is a power of ten, so its sign is turned: -2 asks for two decimals.
double RoundTo(double value, int digit) { return detail::RoundDecimal(value, -digit, RoundMode::HalfEven); }
double SimpleRoundTo(double value, int digit) { return detail::RoundDecimal(value, -digit, RoundMode::HalfAway); }
double RoundABNT(double value, int decimals) { return detail::RoundDecimal(value, decimals, RoundMode::ABNT); }
double TruncTo(double value, int decimals) { return detail::RoundDecimal(value, decimals, RoundMode::Truncate); }

bool SameValue(double a, double b, double epsilon) {
    constexpr double kResolution = 1e-12;
    // Relative to the smaller magnitude but at least 1e-12: around 1000000, differences up to 1e-6
    // pass.
    if (epsilon == 0) epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * kResolution, kResolution);
    return a > b ? (a - b) <= epsilon : (b - a) <= epsilon;
}

bool IsZero(double a, double epsilon) {
    if (epsilon == 0) epsilon = 1e-12;
    return std::fabs(a) <= epsilon;
}

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
double Power(double base, double exponent) { return std::pow(base, exponent); }

int64_t Currency::RawPeloTexto(double v) {
    detail::DecimalDigits d = detail::ToDecimal(v, 15);
    // 1.00015 is a tie here and becomes 1.0002, so the raw value is 10002.
    detail::RoundAtDecimals(d, 4, RoundMode::HalfEven);
    d.exponent += 4;  // the raw count of ten-thousandths
    return ToInt64(detail::ToDouble(d));
}

int64_t Currency::ProdutoPeloTexto(double p) { return RoundHalfEvenDecimal(p); }

Currency Currency::operator/(double f) const {
    if (f == 0) throw EConvertError("Division by zero");
    return FromRaw(RoundHalfEvenDecimal(static_cast<double>(FRaw) / f));
}

std::string CurrToStr(Currency value) {
    const int64_t raw = value.Raw();
    // Negated as unsigned, because the magnitude of the lowest int64_t has no signed form.
    const uint64_t a = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string out = raw < 0 ? "-" : "";
    out += std::to_string(a / 10000);
    std::string frac = std::to_string(a % 10000);
    // 0.05 is raw 500: padded to "0500", then trimmed to "05", so the zero after the separator is
    // kept.
    frac.insert(0, 4 - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) {
        out += FormatSettings().DecimalSeparator;
        out += frac;
    }
    return out;
}

}  // namespace rtl
