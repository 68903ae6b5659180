#include "platform/rtl/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rtl::detail {
namespace {

void Normalize(DecimalDigits& d) {
    size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
    if (lead) {
        d.digits.erase(0, lead);
        d.exponent -= static_cast<int>(lead);
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) {
        d.exponent = 0;
        d.negative = false;
    }
}

// Rounds the digits `buf[0..n)` to their first `keep` (0 <= keep < n) by `mode`; `n` and
// `exponent` follow. The digits stay in `buf`, which needs no room beyond the n it had.
void RoundDigits(char* buf, size_t& n, int& exponent, size_t keep, RoundMode mode) {
    auto nonZeroIn = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            if (buf[i] != '0') return true;
        return false;
    };
    const char first = buf[keep];
    const bool lastOdd = keep > 0 && (buf[keep - 1] - '0') % 2 == 1;
    bool up = false;
    switch (mode) {
        case RoundMode::Truncate: up = false; break;
        case RoundMode::HalfAway: up = first >= '5'; break;
        case RoundMode::HalfEven: up = first > '5' || (first == '5' && (nonZeroIn(keep + 1, n) || lastOdd)); break;
        case RoundMode::ABNT:
            // The remainder, in units of the last kept place, counts to five
            // digits (what lies below 0.00001 is noise): exactly one half
            // goes to the even neighbour.
            up = first > '5' || (first == '5' && (nonZeroIn(keep + 1, std::min(n, keep + 5)) || lastOdd));
            break;
    }
    n = keep;
    if (!up) return;
    size_t i = keep;
    while (i > 0 && buf[i - 1] == '9') buf[--i] = '0';
    if (i > 0) {
        ++buf[i - 1];
    } else {
        for (size_t k = n; k > 0; --k) buf[k] = buf[k - 1];
        buf[0] = '1';
        ++n;
        ++exponent;
    }
}

// The digits without their trailing zeros (rounding leaves no leading one); zero has no sign.
void Trimmed(DecimalDigits& d, const char* buf, size_t n) {
    while (n > 0 && buf[n - 1] == '0') --n;
    d.digits.assign(buf, n);
    if (n == 0) {
        d.exponent = 0;
        d.negative = false;
    }
}

}  // namespace

DecimalDigits ToDecimal(double value, int significant) {
    DecimalDigits d;
    if (value == 0 || !std::isfinite(value)) return d;
    d.negative = value < 0;
    // "d.dddddddddddddddde±x": seventeen significant digits, the first one not zero.
    char text[64];
    const auto res = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 17);
    char digits[24];
    size_t n = 0;
    const char* p = text;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exponent = 0;
    if (p < res.ptr) std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
    d.exponent = exponent + 1;
    while (n > 0 && digits[n - 1] == '0') --n;
    if (significant < 18 && static_cast<int>(n) > significant) {
        if (significant < 0) n = 0;
        else RoundDigits(digits, n, d.exponent, static_cast<size_t>(significant), RoundMode::HalfAway);
    }
    Trimmed(d, digits, n);
    return d;
}

void RoundAtDecimals(DecimalDigits& d, int decimals, RoundMode mode) {
    if (d.IsZero()) return;
    const long keep = static_cast<long>(d.exponent) + decimals;
    if (keep >= static_cast<long>(d.digits.size())) return;
    if (keep < 0) {
        // Every digit lies below the half of the last place.
        d.digits.clear();
        Normalize(d);
        return;
    }
    size_t n = d.digits.size();
    RoundDigits(d.digits.data(), n, d.exponent, static_cast<size_t>(keep), mode);
    d.digits.resize(n);
    Normalize(d);
}

std::string IntegerDigits(const DecimalDigits& d) {
    if (d.IsZero() || d.exponent <= 0) return {};
    std::string s = d.digits.substr(0, std::min(d.digits.size(), static_cast<size_t>(d.exponent)));
    s.append(static_cast<size_t>(d.exponent) - s.size(), '0');
    return s;
}

std::string FractionDigits(const DecimalDigits& d, int count) {
    std::string s;
    if (count <= 0) return s;
    s.reserve(static_cast<size_t>(count));
    for (int place = 1; place <= count; ++place) {
        // Digit index of this place after the point.
        const long idx = static_cast<long>(d.exponent) + place - 1;
        if (!d.IsZero() && idx >= 0 && idx < static_cast<long>(d.digits.size()))
            s += d.digits[static_cast<size_t>(idx)];
        else
            s += '0';
    }
    return s;
}

std::string FractionDigits(const DecimalDigits& d) {
    const int count = static_cast<int>(d.digits.size()) - d.exponent;
    return count > 0 ? FractionDigits(d, count) : std::string();
}

double ToDouble(const DecimalDigits& d) {
    if (d.IsZero()) return 0.0;
    double v = 0;
    char buf[64];
    if (d.digits.size() + 16 <= sizeof buf) {
        // "0.<digits>e<exponent>", in place
        char* p = buf;
        *p++ = '0';
        *p++ = '.';
        p = std::copy(d.digits.begin(), d.digits.end(), p);
        *p++ = 'e';
        p = std::to_chars(p, buf + sizeof buf, d.exponent).ptr;
        std::from_chars(buf, p, v);
    } else {
        const std::string text = "0." + d.digits + "e" + std::to_string(d.exponent);
        std::from_chars(text.data(), text.data() + text.size(), v);
    }
    return d.negative ? -v : v;
}

double RoundDecimal(double value, int decimals, RoundMode mode) {
    if (!std::isfinite(value)) return value;
    // Scaled to the place kept and below 1e11, the value is within 1e-4 of a unit of its 15-digit text
    // (0.5 of the text's last digit, with the product's own rounding). Where the scaled value lies clearly
    // away from what the mode decides on (a half, or for a truncation a whole unit), the text rounds as
    // the value does, so no text is made: the count of units divided by the exact power of ten is the
    // nearest double of the rounded decimal, as the text's conversion gives it.
    static constexpr double kScales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    if (decimals >= 0 && decimals <= 10) {
        const double y = std::fabs(value) * kScales[decimals];
        if (y < 1e11) {
            const double floor = std::floor(y);
            const double rest = y - floor;
            constexpr double kMargin = 1e-3;
            const bool truncate = mode == RoundMode::Truncate;
            const bool clear = truncate ? rest > kMargin && rest < 1 - kMargin : std::fabs(rest - 0.5) > kMargin;
            if (clear) {
                const double units = floor + (!truncate && rest > 0.5 ? 1 : 0);
                if (units == 0) return 0.0;
                const double r = units / kScales[decimals];
                return value < 0 ? -r : r;
            }
        }
    }
    DecimalDigits d = ToDecimal(value, 15);
    RoundAtDecimals(d, decimals, mode);
    return ToDouble(d);
}

}  // namespace rtl::detail
