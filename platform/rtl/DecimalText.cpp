#include "platform/rtl/DecimalText.h"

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

}  // namespace

DecimalDigits ToDecimal(double value, int significant) {
    DecimalDigits d;
    if (value == 0 || !std::isfinite(value)) return d;
    d.negative = value < 0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    std::string text(buf, res.ptr);
    const size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') d.digits += text[i];
    d.exponent = std::atoi(text.c_str() + e + 1) + 1;
    Normalize(d);
    if (significant < 18 && static_cast<int>(d.digits.size()) > significant)
        RoundAtDecimals(d, significant - d.exponent, RoundMode::HalfAway);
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
    const std::string rest = d.digits.substr(static_cast<size_t>(keep));
    std::string prefix = d.digits.substr(0, static_cast<size_t>(keep));
    const bool restBeyondFive = rest.find_first_not_of('0', 1) != std::string::npos;
    const bool lastOdd = !prefix.empty() && ((prefix.back() - '0') % 2 == 1);
    bool up = false;
    switch (mode) {
        case RoundMode::Truncate: up = false; break;
        case RoundMode::HalfAway: up = rest[0] >= '5'; break;
        case RoundMode::HalfEven:
            up = rest[0] > '5' || (rest[0] == '5' && (restBeyondFive || lastOdd));
            break;
        case RoundMode::ABNT: {
            // The remainder, in units of the last kept place, counts to five
            // digits (what lies below 0.00001 is noise): exactly one half
            // goes to the even neighbour.
            const std::string w = rest.substr(0, 5);
            const bool beyond = w.find_first_not_of('0', 1) != std::string::npos;
            up = w[0] > '5' || (w[0] == '5' && (beyond || lastOdd));
            break;
        }
    }
    if (up) {
        int i = static_cast<int>(prefix.size()) - 1;
        while (i >= 0 && prefix[static_cast<size_t>(i)] == '9') prefix[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++prefix[static_cast<size_t>(i)];
        } else {
            prefix.insert(prefix.begin(), '1');
            ++d.exponent;
        }
    }
    d.digits = prefix;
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
    std::string text = "0." + d.digits + "e" + std::to_string(d.exponent);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return d.negative ? -v : v;
}

double RoundDecimal(double value, int decimals, RoundMode mode) {
    if (!std::isfinite(value)) return value;
    DecimalDigits d = ToDecimal(value, 15);
    RoundAtDecimals(d, decimals, mode);
    return ToDouble(d);
}

}  // namespace rtl::detail
