/*
 * Converts numbers, booleans, currency amounts and date-times to text and back, driven by format
 * strings and by one process-wide set of format settings. Floating-point output goes through
 * decimal digits, a digit string with a decimal exponent, which are rounded and then laid out as
 * general, fixed or exponent text or by a parsed pattern. Parsing runs the other way: non-throwing
 * parsers do the work, and the throwing and default-value variants wrap them. Date-times are
 * doubles holding a day number and a fraction of a day, and they are split into day and
 * milliseconds before any field is read. Calls that take no settings argument read the shared
 * settings at that moment, so a temporary change affects them all until it is undone.
 */
#include "platform/rtl/SysUtils.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <typeinfo>

#include "platform/rtl/DecimalText.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Math.h"

namespace rtl {

using detail::DecimalDigits;
using detail::RoundMode;

Exception::Exception(std::string message) : FMessage(std::move(message)) {}
Exception::~Exception() = default;

void Abort() { throw EAbort(); }

// Demangles the dynamic type name and keeps what follows the last "::", so rtl::EConvertError
// becomes EConvertError. When demangling fails, the mangled name is used instead.
std::string ClassName(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so the owner must release it with std::free and
    // not with delete.
    std::unique_ptr<char, void (*)(void*)> nome(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string r = status == 0 && nome ? std::string(nome.get()) : std::string(mangled);
    const size_t p = r.rfind("::");
    return p == std::string::npos ? r : r.substr(p + 2);
}

// Returns a reference to the one shared object, created on first use. Writing through it changes
// the result of each later call that reads the settings.
TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

// The old settings are copied in the initialiser, before the body overwrites them. The destructor
// puts that copy back, also when an exception unwinds the scope, so nested scopes must end in
// reverse order.
FormatSettingsScope::FormatSettingsScope(const TFormatSettings& temporary) : FSaved(FormatSettings()) {
    FormatSettings() = temporary;
}
FormatSettingsScope::~FormatSettingsScope() { FormatSettings() = FSaved; }

namespace {

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx.
size_t CharCount(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// Groups integer digits by three with the separator.
std::string Grouped(const std::string& digits, char sep) {
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        // Digits still to come after this one. In "1234567" a separator follows the 1 (six left)
        // and the 4 (three left), and none follows the last digit.
        const size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += sep;
    }
    return out;
}

// Pads the magnitude with zeros first and adds the sign afterwards, so the sign does not count
// towards minDigits: 5 with three digits and plusSign gives "+005".
std::string ExponentText(int exp, int minDigits, bool plusSign) {
    std::string s = std::to_string(std::abs(exp));
    if (static_cast<int>(s.size()) < minDigits) s.insert(0, static_cast<size_t>(minDigits) - s.size(), '0');
    if (exp < 0) return "-" + s;
    return plusSign ? "+" + s : s;
}

// General format: at most `precision` significant digits, fixed notation
// unless the value needs more integer digits or is below 0.0001.
std::string GeneralText(double value, int precision, int expDigits, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return NonFinite(value);
    // A precision outside 1 to 18 is replaced by 15 rather than clamped to the nearest limit.
    if (precision < 1 || precision > 18) precision = 15;
    // The digits read as 0.DIGITS times ten to the exponent: 123.45 is "12345" with exponent 3,
    // and 0.05 is "5" with exponent -1. The layout code below and in the other formatters depends
    // on this convention.
    DecimalDigits d = detail::ToDecimal(value, precision);
    if (d.IsZero()) return "0";
    std::string out = d.negative ? "-" : "";
    // 0.0001 has exponent -3 and stays in fixed notation, while 0.00001 has exponent -4 and
    // becomes "1E-5". One is taken off the exponent because a digit moves in front of the
    // separator.
    if (d.exponent > precision || d.exponent < -3) {
        out += d.digits[0];
        if (d.digits.size() > 1) {
            out += fs.DecimalSeparator;
            out += d.digits.substr(1);
        }
        out += 'E';
        out += ExponentText(d.exponent - 1, expDigits, false);
        return out;
    }
    // The integer digits (zeros past the last digit), then the fraction's (zeros before the first).
    const size_t n = d.digits.size();
    if (d.exponent <= 0) {
        out += '0';
    } else {
        // With digits "12" and exponent 4 the two stored digits are followed by two zeros, giving
        // 1200.
        const size_t whole = static_cast<size_t>(d.exponent);
        out.append(d.digits, 0, std::min(n, whole));
        if (whole > n) out.append(whole - n, '0');
    }
    // A fraction exists only when digits run past the decimal point. For 0.05 (exponent -1) one
    // zero is written between the separator and the 5.
    if (static_cast<long>(n) > d.exponent) {
        out += fs.DecimalSeparator;
        if (d.exponent < 0) out.append(static_cast<size_t>(-d.exponent), '0');
        out.append(d.digits, static_cast<size_t>(std::max(d.exponent, 0)), std::string::npos);
    }
    return out;
}

// Rounds to `digits` decimals, limited to 0 to 18, with ties going away from zero. Unlike
// GeneralText, an unusable precision becomes 18 here.
std::string FixedText(double value, int precision, int digits, bool thousands, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (precision < 1 || precision > 18) precision = 18;
    if (digits < 0) digits = 0;
    if (digits > 18) digits = 18;
    DecimalDigits d = detail::ToDecimal(value, precision);
    // A value with more integer digits than the precision can vouch for is not padded out with
    // zeros; GeneralText writes it with an exponent.
    if (d.exponent > precision) return GeneralText(value, precision, 0, fs);
    detail::RoundAtDecimals(d, digits, RoundMode::HalfAway);
    std::string out = d.negative ? "-" : "";
    std::string ip = detail::IntegerDigits(d);
    // Values below one have no integer digits, so the "0" before the separator must be added by
    // hand.
    if (ip.empty()) ip = "0";
    out += thousands ? Grouped(ip, fs.ThousandSeparator) : ip;
    if (digits > 0) {
        out += fs.DecimalSeparator;
        out += detail::FractionDigits(d, digits);
    }
    return out;
}

// Writes one digit, the separator and precision - 1 further digits, filled with zeros: 1500 at
// precision 3 with three exponent digits gives 1.50E+003 when the separator is a point.
std::string ExponentTextOf(double value, int precision, int expDigits, bool upper, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (precision < 1 || precision > 18) precision = 15;
    DecimalDigits d = detail::ToDecimal(value, precision);
    std::string mant = d.IsZero() ? std::string(static_cast<size_t>(precision), '0') : d.digits;
    // The std::min keeps the unsigned subtraction from wrapping if the mantissa is already as long
    // as the precision or longer.
    mant.append(static_cast<size_t>(precision) - std::min(mant.size(), static_cast<size_t>(precision)), '0');
    std::string out = d.negative ? "-" : "";
    out += mant[0];
    if (precision > 1) {
        out += fs.DecimalSeparator;
        out += mant.substr(1);
    }
    out += upper ? 'E' : 'e';
    // Zero has no meaningful exponent, so it is shown as 0 instead of being derived from the
    // digits.
    out += ExponentText(d.IsZero() ? 0 : d.exponent - 1, expDigits, true);
    return out;
}

// ---- FormatFloat ----------------------------------------------------------

std::vector<std::string> SplitSections(const std::string& format) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
            // The quotes stay in the section text because ParsePattern needs them to tell literals
            // from digit places. An unclosed quote takes in the rest of the format, semicolons
            // included.
            sections.back() += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            sections.back() += c;
        } else if (c == ';') {
            if (sections.size() == 3) break;
            sections.emplace_back();
        } else {
            sections.back() += c;
        }
    }
    return sections;
}

// One element of a parsed section; the fields after `kind` carry meaning only for the kinds named
// beside them.
struct Token {
    enum Kind { Digit, Point, Literal, Exponent };
    explicit Token(Kind k) : kind(k) {}
    Kind kind;
    char ch = 0;           // '0' or '#' for digits
    std::string text;      // literals
    bool expPlus = false;  // Exponent: "E+" shows the sign of positives
    bool expUpper = true;
    int expDigits = 0;
};

// A section after parsing. The place counts include both '0' and '#', while minInt and minFrac are
// the digits that must appear even when they are zero.
struct Pattern {
    std::vector<Token> tokens;
    int intPlaces = 0, fracPlaces = 0;
    int minInt = 0, minFrac = 0;
    bool thousands = false;
    bool scientific = false;
};

// Reads one section from left to right. For "#,##0.0#" it finds four integer places with minInt 1,
// two fraction places with minFrac 1, and grouping switched on.
Pattern ParsePattern(const std::string& s) {
    Pattern p;
    bool afterPoint = false;
    int firstZeroInt = -1;  // index among integer places
    int lastZeroFrac = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const size_t end = s.find(c, i + 1);
            Token t(Token::Literal);
            // A quote that is never closed makes the remaining text one literal, and the scan ends
            // there.
            t.text = s.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            p.tokens.push_back(t);
            if (end == std::string::npos) break;
            i = end;
        } else if (c == '0' || c == '#') {
            Token t(Token::Digit);
            t.ch = c;
            p.tokens.push_back(t);
            if (afterPoint) {
                ++p.fracPlaces;
                // The last '0' after the point sets the minimum, so a '#' before it counts as
                // required too: ".#0" needs two decimals.
                if (c == '0') lastZeroFrac = p.fracPlaces;
            } else {
                if (c == '0' && firstZeroInt < 0) firstZeroInt = p.intPlaces;
                ++p.intPlaces;
            }
        } else if (c == '.') {
            // Only the first point counts; further ones, and a point after the exponent, are
            // dropped without output.
            if (!afterPoint && !p.scientific) {
                afterPoint = true;
                p.tokens.push_back(Token(Token::Point));
            }
        } else if (c == ',') {
            // A comma switches grouping on wherever it stands and prints nothing itself. The
            // separators are placed by digit position in ApplyPattern.
            p.thousands = true;
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-') &&
                   !p.scientific) {
            Token t(Token::Exponent);
            t.expUpper = c == 'E';
            t.expPlus = s[i + 1] == '+';
            // Skips the letter and its sign, then counts the zeros as the minimum exponent width.
            // The loop stops one past the last zero, so the --i after it makes up for the ++i of
            // the for statement.
            i += 2;
            while (i < s.size() && s[i] == '0') {
                ++t.expDigits;
                ++i;
            }
            --i;
            p.scientific = true;
            p.tokens.push_back(t);
        } else {
            Token t(Token::Literal);
            t.text = std::string(1, c);
            p.tokens.push_back(t);
        }
    }
    // Every place from the first '0' to the point is required, so "0##" has minInt 3, the same as
    // "000".
    p.minInt = firstZeroInt < 0 ? 0 : p.intPlaces - firstZeroInt;
    p.minFrac = lastZeroFrac;
    return p;
}

// Formats the absolute value of `d` (already rounded) with the pattern.
std::string ApplyPattern(const Pattern& p, DecimalDigits d, int exponent, const TFormatSettings& fs) {
    std::string ip = detail::IntegerDigits(d);
    if (static_cast<int>(ip.size()) < p.minInt) ip.insert(0, static_cast<size_t>(p.minInt - static_cast<int>(ip.size())), '0');
    // Takes the fraction at full pattern width, then strips trailing zeros down to minFrac. With
    // "0.0#", 1.50 gives "1.5" and 1.00 gives "1.0".
    std::string fp = detail::FractionDigits(d, p.fracPlaces);
    while (static_cast<int>(fp.size()) > p.minFrac && fp.back() == '0') fp.pop_back();

    std::string out;
    const int L = static_cast<int>(ip.size());
    int intSeen = 0, fracSeen = 0;
    bool afterPoint = false;
    // Because the position is counted from the right, a separator belongs after each digit whose
    // position is a non-zero multiple of three, however many digits the pattern has.
    auto emitIntDigit = [&](int pos) {  // pos counted from the right, 0-based
        out += ip[static_cast<size_t>(L - 1 - pos)];
        if (p.thousands && pos > 0 && pos % 3 == 0) out += fs.ThousandSeparator;
    };
    for (const Token& t : p.tokens) {
        switch (t.kind) {
            case Token::Literal: out += t.text; break;
            case Token::Point:
                afterPoint = true;
                // The separator is left out when no fraction digits remain, so "0.##" shows 5 as
                // "5" and not as "5" with a bare point.
                if (!fp.empty()) out += fs.DecimalSeparator;
                break;
            case Token::Digit:
                if (!afterPoint) {
                    const int pos = p.intPlaces - 1 - intSeen;
                    // The first place also prints the digits the pattern has no room for. With
                    // 12345 and "#0", it prints 1, 2 and 3 and then its own 4, and the second
                    // place prints the 5, so no integer digit is lost.
                    if (intSeen == 0)
                        for (int q = L - 1; q > pos; --q) emitIntDigit(q);
                    // A place to the left of the number's first digit prints nothing. Required
                    // zeros are already in `ip` from the padding above.
                    if (pos < L) emitIntDigit(pos);
                    ++intSeen;
                } else {
                    // Fraction places whose zeros were stripped print nothing, but they still
                    // count so that later places stay aligned.
                    if (fracSeen < static_cast<int>(fp.size())) out += fp[static_cast<size_t>(fracSeen)];
                    ++fracSeen;
                }
                break;
            case Token::Exponent:
                out += t.expUpper ? 'E' : 'e';
                out += ExponentText(exponent, t.expDigits, t.expPlus);
                break;
        }
    }
    // The loop printed only literals here, so the digits go after them: the format "kg" with 12
    // gives "kg12".
    if (p.intPlaces == 0 && !afterPoint && p.fracPlaces == 0 && L > 0) {
        // A pattern without digit places still shows the number.
        for (int q = L - 1; q >= 0; --q) emitIntDigit(q);
    }
    return out;
}

// Rounds the absolute value `d` for the pattern; returns the digits and the
// exponent shown.
DecimalDigits RoundForPattern(const Pattern& p, DecimalDigits d, RoundMode mode, int& exponent) {
    d.negative = false;
    exponent = 0;
    if (p.scientific) {
        // For 12345 with "0.00E+00", shown is 1 and rounding happens at 2 + 1 - 5 = -2 decimals,
        // that is at the hundreds. That leaves 123 as digits, shown as 1.23 with exponent 4.
        const int shown = std::max(1, p.intPlaces);
        if (!d.IsZero()) {
            // Mantissa with `shown` integer digits.
            detail::RoundAtDecimals(d, p.fracPlaces + shown - d.exponent, mode);
            // Read after the rounding on purpose: a carry such as 99960 to 100000 raises
            // d.exponent, and the shown exponent has to follow it.
            exponent = d.exponent - shown;
            d.exponent = shown;
        }
        return d;
    }
    detail::RoundAtDecimals(d, p.fracPlaces, mode);
    return d;
}

// A format text split into its sections and read once: the file writers format millions of
// values with a handful of formats.
struct FormatoLido {
    // sections[i] and patterns[i] belong together. The section text is kept because an empty
    // section means that the first one applies.
    std::string format;
    std::vector<std::string> sections;
    std::vector<Pattern> patterns;  // one per section
};

// Looks the format up in a cache that each thread has for itself, which needs no lock. The
// returned reference holds only until the next call on the same thread, since adding or dropping
// an entry moves the others.
const FormatoLido& LeFormato(const std::string& format) {
    thread_local std::vector<FormatoLido> lidos;
    for (const FormatoLido& f : lidos)
        if (f.format == format) return f;
    // Keeps at most 16 formats and drops the one added first, whether or not it was used recently.
    if (lidos.size() >= 16) lidos.erase(lidos.begin());
    FormatoLido f;
    f.format = format;
    f.sections = SplitSections(format);
    for (const std::string& sec : f.sections) f.patterns.push_back(ParsePattern(sec));
    lidos.push_back(std::move(f));
    return lidos.back();
}

// Picks a section by the value's sign, rounds for it and lays the digits out. Section 0 serves
// positive values, 1 negative ones and 2 zero; a missing or empty section falls back to section 0.
std::string FormatDigits(const std::string& format, const DecimalDigits& value, RoundMode mode,
                         const TFormatSettings& fs) {
    const FormatoLido& lido = LeFormato(format);
    const std::vector<std::string>& sections = lido.sections;
    auto sectionAt = [&](size_t i) -> int {
        return i < sections.size() && !sections[i].empty() ? static_cast<int>(i) : -1;
    };
    int chosen = 0;
    bool sign = false;
    if (value.negative && !value.IsZero()) {
        // A negative section supplies its own marking, so no minus is added: "0.00;(0.00)" shows
        // -5 as (5.00), whereas plain "0.00" shows -5.00.
        if (const int s = sectionAt(1); s >= 0) chosen = s;
        else sign = true;
    } else if (value.IsZero()) {
        if (const int s = sectionAt(2); s >= 0) chosen = s;
    }
    const Pattern* p = &lido.patterns[static_cast<size_t>(chosen)];
    int exponent = 0;
    DecimalDigits d = RoundForPattern(*p, value, mode, exponent);
    if (d.IsZero() && !value.IsZero()) {
        // Rounded to nothing: shown as zero, never with a sign.
        int s = sectionAt(2);
        if (s < 0) s = 0;
        // The section was chosen before rounding and may no longer fit. With "0.00;(0.00)", -0.001
        // first takes the negative section, rounds to zero and is then shown by section 0 as 0.00.
        if (s != chosen) {
            p = &lido.patterns[static_cast<size_t>(s)];
            d = RoundForPattern(*p, DecimalDigits{}, mode, exponent);
        }
        sign = false;
    }
    std::string out = ApplyPattern(*p, d, exponent, fs);
    return sign ? "-" + out : out;
}

}  // namespace

// An empty format, or a magnitude of 1e18 and above, ignores the pattern and gives general text
// with 15 digits.
std::string FormatFloat(const std::string& format, double value, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (format.empty() || std::fabs(value) >= 1e18) return GeneralText(value, 15, 0, fs);
    return FormatDigits(format, detail::ToDecimal(value), RoundMode::HalfAway, fs);
}

namespace {

// ImpliedDecimals without the decimal text, for the values of the fiscal files (amounts below
// ten million at two decimals): false when the scaled value rounded in binary cannot tell the
// digits, and the decimal text decides.
bool DecimaisImplicitosRapido(double value, int decimals, bool sign, int width, std::string& out) {
    // A sign together with a fixed width is left to the decimal path.
    if (sign && width > 0) return false;
    char buf[32];
    char* fim = buf + sizeof buf;
    // The digits are written backwards from the end of the buffer, and the result points at the
    // first one. This leaves room in front for the minus, and a null result sends the caller to
    // the slower path.
    char* p = detail::ImpliedDecimalsBefore(fim, value, decimals, width);
    if (!p) return false;
    // The minus is added only when some digit is not zero, so a small negative amount that rounds
    // to nothing shows no sign.
    if (sign && value < 0 && std::any_of(p, fim, [](char c) { return c != '0'; })) *--p = '-';
    out.append(p, static_cast<size_t>(fim - p));
    return true;
}

}  // namespace

// Appends the rounded value without its decimal separator: 12.34 at two decimals gives 1234, or
// 001234 with width 6. With sign false the minus is left out. Text already in `out` is kept.
void AppendImpliedDecimals(std::string& out, double value, int decimals, bool sign, int width) {
    if (decimals < 0) decimals = 0;
    if (DecimaisImplicitosRapido(value, decimals, sign, width, out)) return;
    // Marks where this value starts, so the width is measured and filled for the new text alone.
    const size_t inicio = out.size();
    if (!std::isfinite(value) || std::fabs(value) >= 1e18) {
        const char sep = FormatSettings().DecimalSeparator;
        // The fixed-digit path does not cover infinities, NaN or huge values. Their FormatFloat
        // text is copied without the separator and, when sign is false, without the minus.
        for (char c : FormatFloat(decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0", value))
            if (c != sep && (sign || c != '-')) out += c;
    } else {
        DecimalDigits d = detail::ToDecimal(value);
        detail::RoundAtDecimals(d, decimals, RoundMode::HalfAway);
        if (sign && d.negative && !d.IsZero()) out += '-';
        const std::string inteira = detail::IntegerDigits(d);
        // The integer part keeps at least one digit, so 0.05 at two decimals gives 005.
        out += inteira.empty() ? "0" : inteira;
        if (decimals > 0) out += detail::FractionDigits(d, decimals);
    }
    const size_t n = out.size() - inicio;
    // Width is a minimum: longer text is left whole, not cut.
    if (width > 0 && n < static_cast<size_t>(width)) out.insert(inicio, static_cast<size_t>(width) - n, '0');
}

std::string ImpliedDecimals(double value, int decimals, bool sign) {
    std::string out;
    AppendImpliedDecimals(out, value, decimals, sign);
    return out;
}

std::string FormatCurr(const std::string& format, Currency value) {
    // The exact four-decimal digits; a tie at the pattern's last place goes to the even neighbour.
    const TFormatSettings& fs = FormatSettings();
    if (format.empty()) return CurrToStr(value);
    const int64_t raw = value.Raw();
    DecimalDigits d;
    if (raw != 0) {
        d.negative = raw < 0;
        // Negating as unsigned also works for the smallest int64_t, whose magnitude does not fit
        // in the signed type.
        d.digits = std::to_string(raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw));
        // The raw value counts ten-thousandths, so four digits lie after the point. 1.5 is raw
        // 15000: five digits give exponent 1, and removing trailing zeros leaves "15".
        d.exponent = static_cast<int>(d.digits.size()) - 4;
        while (d.digits.back() == '0') d.digits.pop_back();
    }
    return FormatDigits(format, d, RoundMode::HalfEven, fs);
}

std::string FormatFloat(const std::string& format, double value) {
    return FormatFloat(format, value, FormatSettings());
}

std::string FloatToStr(double value, const TFormatSettings& fs) { return GeneralText(value, 15, 0, fs); }
std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    const TFormatSettings& fs = FormatSettings();
    switch (format) {
        // For the general format `digits` is the minimum number of exponent digits, not of
        // decimals.
        case TFloatFormat::ffGeneral: return GeneralText(value, precision, digits, fs);
        case TFloatFormat::ffExponent: return ExponentTextOf(value, precision, digits, true, fs);
        case TFloatFormat::ffFixed: return FixedText(value, precision, digits, false, fs);
        case TFloatFormat::ffNumber: return FixedText(value, precision, digits, true, fs);
        case TFloatFormat::ffCurrency: {
            // Formats the magnitude alone so that a minus can stand before the currency symbol
            // rather than between symbol and number.
            std::string s = FixedText(std::fabs(value), precision, digits, true, fs);
            std::string out = fs.CurrencyString + " " + s;
            // Judges the sign by the rounded text, so -0.001 at two decimals shows no minus.
            // Infinity contains letters and therefore keeps its sign.
            const bool negative = value < 0 && s.find_first_not_of("0.,") != std::string::npos;
            return negative ? "-" + out : out;
        }
    }
    return GeneralText(value, precision, digits, fs);
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

// Works on the two's complement bits, so -1 gives sixteen F digits. `digits` is only a minimum:
// 255 with 4 gives 00FF.
std::string IntToHex(int64_t value, int digits) {
    static const char* hex = "0123456789ABCDEF";
    uint64_t u = static_cast<uint64_t>(value);
    std::string s;
    // The loop runs at least once, so zero gives "0" and not an empty text.
    do {
        s.insert(s.begin(), hex[u & 0xF]);
        u >>= 4;
    } while (u);
    if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
    return s;
}

// ---- Format ---------------------------------------------------------------

namespace {

[[noreturn]] void BadFormat(const std::string& format) {
    throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
}

// The precision is a minimum digit count that leaves out the sign: -5 with precision 3 gives -005.
std::string IntText(int64_t v, int prec) {
    std::string digits = v < 0 ? std::to_string(v).substr(1) : std::to_string(v);
    if (v == std::numeric_limits<int64_t>::min()) digits = "9223372036854775808";
    if (static_cast<int>(digits.size()) < prec) digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

// Integers are accepted where a float is expected, while a string argument raises the format
// error.
double FloatOf(const FormatArg& a, const std::string& format) {
    if (a.FKind == FormatArg::kFloat) return a.FFloat;
    if (a.FKind == FormatArg::kInt) return static_cast<double>(a.FInt);
    BadFormat(format);
}

// Cuts just before the lead byte of the first character beyond the limit, so no multi-byte
// character is split.
std::string Utf8Prefix(const std::string& s, size_t chars) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == chars) return s.substr(0, i);
            ++n;
        }
    }
    return s;
}

}  // namespace

// Copies plain text and replaces each specifier by its argument, padded to the width. A specifier
// that is malformed, or whose argument has the wrong kind, throws EConvertError, as does a missing
// argument; surplus arguments are ignored.
std::string Format(const std::string& format, const std::vector<FormatArg>& args) {
    const TFormatSettings& fs = FormatSettings();
    std::string out;
    size_t argIndex = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (++i >= format.size()) BadFormat(format);
        if (format[i] == '%') {
            out += '%';
            continue;
        }
        // [index:][-][width][.prec]type
        size_t j = i;
        int number = -1;
        // Returns -1 when no digits are present, which differs from an explicit 0. The limit of
        // 10000 also keeps n * 10 far from overflow, and a '*' in place of a number is rejected.
        auto readNumber = [&]() {
            if (j < format.size() && format[j] == '*') BadFormat(format);
            int n = -1;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
                n = (n < 0 ? 0 : n * 10) + (format[j] - '0');
                if (n > 10000) BadFormat(format);
                ++j;
            }
            return n;
        };
        number = readNumber();
        if (j < format.size() && format[j] == ':') {
            // An explicit index also moves the running position: "%1:s %s" takes argument 1 and
            // then argument 2. A colon without a number means index 0.
            argIndex = static_cast<size_t>(number < 0 ? 0 : number);
            ++j;
            number = -1;
        }
        bool left = false;
        if (number < 0 && j < format.size() && format[j] == '-') {
            left = true;
            ++j;
        }
        // A number not followed by a colon was already the width, so it must not be read a second
        // time.
        int width = number >= 0 ? number : readNumber();
        int prec = -1;
        if (j < format.size() && format[j] == '.') {
            ++j;
            prec = readNumber();
            // A point without digits means precision 0, so "%.f" prints no decimals, while "%f"
            // uses the default of two.
            if (prec < 0) prec = 0;
        }
        if (j >= format.size()) BadFormat(format);
        const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[j])));
        // Moves the outer loop to the type letter, and its ++i then goes on to the text after the
        // specifier.
        i = j;
        if (argIndex >= args.size()) throw EConvertError("No argument for format '" + format + "'");
        const FormatArg& a = args[argIndex++];
        std::string text;
        switch (type) {
            case 'd':
                if (a.FKind != FormatArg::kInt) BadFormat(format);
                text = IntText(a.FInt, prec);
                break;
            case 'u':
                if (a.FKind != FormatArg::kInt) BadFormat(format);
                // Negative values are shown by their low 32 bits: -1 gives 4294967295.
                text = a.FInt < 0 ? std::to_string(static_cast<uint32_t>(a.FInt)) : std::to_string(a.FInt);
                if (prec > 0 && static_cast<int>(text.size()) < prec)
                    text.insert(0, static_cast<size_t>(prec) - text.size(), '0');
                break;
            case 'x':
            case 'p': {
                if (a.FKind != FormatArg::kInt) BadFormat(format);
                int64_t v = a.FInt;
                // A negative value that fits in 32 bits is shown in eight hex digits, so -1 gives
                // FFFFFFFF; a smaller one keeps all sixteen.
                if (v < 0 && v >= std::numeric_limits<int32_t>::min()) v = static_cast<uint32_t>(v);
                text = IntToHex(v, prec < 0 ? 0 : prec);
                break;
            }
            case 'f': text = FixedText(FloatOf(a, format), 18, prec < 0 ? 2 : prec, false, fs); break;
            case 'n': text = FixedText(FloatOf(a, format), 18, prec < 0 ? 2 : prec, true, fs); break;
            case 'm':
                text = FloatToStrF(FloatOf(a, format), TFloatFormat::ffCurrency, 18,
                                   prec < 0 ? fs.CurrencyDecimals : prec);
                break;
            case 'e': text = ExponentTextOf(FloatOf(a, format), prec < 0 ? 15 : prec, 3, true, fs); break;
            case 'g': text = GeneralText(FloatOf(a, format), prec < 0 ? 15 : prec, 0, fs); break;
            case 's':
                // %s takes all three argument kinds, numbers in their default text. A precision
                // then cuts the result to that many characters.
                if (a.FKind == FormatArg::kString) text = a.FString;
                else if (a.FKind == FormatArg::kInt) text = std::to_string(a.FInt);
                else text = FloatToStr(a.FFloat, fs);
                if (prec >= 0) text = Utf8Prefix(text, static_cast<size_t>(prec));
                break;
            default: BadFormat(format);
        }
        // Width counts characters, not bytes: "Ação" has six bytes but four characters, so width 6
        // adds two blanks. Longer text is not cut.
        const size_t len = CharCount(text);
        if (width > 0 && len < static_cast<size_t>(width)) {
            const std::string pad(static_cast<size_t>(width) - len, ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

std::string Format(const std::string& format, std::initializer_list<FormatArg> args) {
    return Format(format, std::vector<FormatArg>(args));
}

// ---- Text to numbers --------------------------------------------------------

namespace {

// Control characters count as blanks. The unsigned cast matters because UTF-8 bytes above 127
// could otherwise be negative and pass the test.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Returns a view into the caller's text, so it must not outlive that text.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Parses [sign]digits[sep digits][E[sign]digits]; `seps` are the accepted decimal separators.
bool ParseFloat(std::string_view s, std::string_view seps, double& value) {
    // Builds a clean copy in `text` with a point as separator, whatever the input used, because
    // std::from_chars expects one. `value` is written only on success.
    s = TrimBlanks(s);
    std::string text;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') text += '-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            text += c;
            digits = true;
        } else if (seps.find(c) != std::string_view::npos && !point) {
            text += '.';
            // A second separator ends the scan, and the leftover text then fails the check below.
            // "1.234,56" is therefore rejected even when both signs are accepted; thousands
            // separators are not supported.
            point = true;
        } else {
            break;
        }
    }
    // One digit on either side of the separator is enough: ".5" and "5." pass, while "." and "-"
    // do not.
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        text += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
        bool expDigits = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            text += s[i];
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    if (i != s.size()) return false;
    double v = 0;
    const char* b = text.data();
    if (*b == '-') ++b;
    auto res = std::from_chars(b, text.data() + text.size(), v);
    // The whole text must be used and the result must be finite, so "1e999" fails instead of
    // giving infinity.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    value = text[0] == '-' ? -v : v;
    return true;
}

// Accepts leading blanks, a sign and decimal digits, or hex digits after "$" or "0x". Trailing
// blanks are not removed and make the parse fail.
bool ParseInt64(std::string_view s, int64_t& value) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    if (s.empty()) return false;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    uint64_t u = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), u, base);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
    // Unsigned hex may use all 64 bits and is taken as a bit pattern: sixteen F digits give -1.
    // Signed hex goes through the range check like a decimal number.
    if (base == 16 && !neg) {
        value = static_cast<int64_t>(u);
        return true;
    }
    // The negative side reaches one further than the positive, so -9223372036854775808 is accepted
    // and the same digits without the minus are not.
    const uint64_t limit = neg ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                               : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (u > limit) return false;
    // Subtracting from zero as unsigned avoids overflow when the result is the smallest int64_t.
    value = neg ? static_cast<int64_t>(0 - u) : static_cast<int64_t>(u);
    return true;
}

}  // namespace

// Accepts only the decimal separator of the current settings. `value` keeps its content on
// failure, and StrToFloat and StrToFloatDef build on this.
bool TryStrToFloat(const std::string& s, double& value) {
    const char sep[2] = {FormatSettings().DecimalSeparator, 0};
    return ParseFloat(s, sep, value);
}

double StrToFloat(const std::string& s) {
    double v = 0;
    if (!TryStrToFloat(s, v)) throw EConvertError("'" + s + "' is not a valid floating point value");
    return v;
}

double StrToFloatDef(const std::string& s, double def) {
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

// Accepts a point or a comma whatever the settings say, for text whose separator is not known
// beforehand.
double StrToFloatAny(const std::string& s) {
    double v = 0;
    if (!ParseFloat(s, ".,", v)) throw EConvertError("'" + s + "' is not a valid floating point value");
    return v;
}

double StrToFloatAnyDef(const std::string& s, double def) {
    double v = 0;
    return ParseFloat(s, ".,", v) ? v : def;
}

bool TryStrToInt64(const std::string& s, int64_t& value) { return ParseInt64(s, value); }

// Parses as 64 bits and then narrows, so numbers outside the int range fail instead of wrapping.
bool TryStrToInt(const std::string& s, int& value) {
    int64_t v = 0;
    if (!ParseInt64(s, v)) return false;
    std::string_view t = s;
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    const bool hex = !t.empty() && (t[0] == '$' || (t.size() > 1 && t[1] == 'x') || (t.size() > 1 && t[1] == 'X'));
    // Hex text that fills 32 bits is read as a bit pattern: "$FFFFFFFF" gives -1, where the range
    // check would otherwise refuse 4294967295.
    if (hex && v >= 0 && v <= 0xFFFFFFFFLL) v = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(v);
    return true;
}

int StrToInt(const std::string& s) {
    int v = 0;
    if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

int StrToIntDef(const std::string& s, int def) {
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64(const std::string& s) {
    int64_t v = 0;
    if (!TryStrToInt64(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

int64_t StrToInt64Def(const std::string& s, int64_t def) {
    int64_t v = 0;
    return TryStrToInt64(s, v) ? v : def;
}

namespace {
// Tries a number first, with zero as false and anything else as true, and then the words true and
// false in either case with blanks around them.
bool TryStrToBool(const std::string& s, bool& value) {
    double d = 0;
    if (ParseFloat(s, ".,", d)) {
        value = d != 0;
        return true;
    }
    std::string t(TrimBlanks(s));
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (t == "true") {
        value = true;
        return true;
    }
    if (t == "false") {
        value = false;
        return true;
    }
    return false;
}
}  // namespace

bool StrToBool(const std::string& s) {
    bool v = false;
    if (!TryStrToBool(s, v)) throw EConvertError("'" + s + "' is not a valid boolean value");
    return v;
}

bool StrToBoolDef(const std::string& s, bool def) {
    bool v = false;
    return TryStrToBool(s, v) ? v : def;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? "True" : "False";
    // Both texts are numbers that TryStrToBool reads back to the same value.
    return value ? "-1" : "0";
}

// ---- Dates ----------------------------------------------------------------

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kUnixDelta = 25569;  // 01/01/1970 as a day number

// Days from 01/01/1970 (proleptic Gregorian), after H. Hinnant's algorithm.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division rounds towards zero, so negative years are shifted to get the floor. Each era of
    // 400 years has 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 and February month 11. For April the formula gives (153 + 2) / 5 = 31, the
    // days of March.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 01/03/0000 to 01/01/1970, so the latter date gives 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: it takes the era, the year in the era, the day of the year and the
// month back out in turn.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days up to this point of the era before dividing by 365; without that the
    // last days of a year could land in the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the year before, so they get one year back.
    y = static_cast<int>(yy + (m <= 2));
}

// Splits a date-time into its day number and the milliseconds of the day
// (the time is the absolute fraction, also for dates before 30/12/1899).
void SplitDateTime(TDateTime v, int64_t& day, int64_t& ms) {
    if (!std::isfinite(v)) {
        // Infinity and NaN have no day, and they are read as midnight of day 0.
        day = 0;
        ms = 0;
        return;
    }
    if (v >= 0) {
        // Rounds the whole value to milliseconds before splitting, so a time a fraction of a
        // millisecond before midnight moves to the next day instead of showing 24:00.
        const int64_t t = std::llround(v * static_cast<double>(kMsPerDay));
        day = t / kMsPerDay;
        ms = t % kMsPerDay;
        return;
    }
    // -1.25 is day -1 plus a quarter of a day, that is 29/12/1899 at 06:00, and not six hours
    // before day -1.
    day = static_cast<int64_t>(std::trunc(v));
    ms = std::llround(std::fabs(v - static_cast<double>(day)) * static_cast<double>(kMsPerDay));
    if (ms >= kMsPerDay) {
        --day;
        ms -= kMsPerDay;
    }
}

// The counterpart of SplitDateTime: before day 0 the time is subtracted, so day -1 at 06:00
// becomes -1.25.
TDateTime Combine(double day, double time) { return day >= 0 ? day + time : day - time; }

// Holds the replacement clock; while it is empty, Now reads the system time.
std::function<TDateTime()>& Clock() {
    static std::function<TDateTime()> clock;
    return clock;
}

TDateTime SystemNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    // The clock may report second 60 for a leap second, which TryEncodeTime would refuse, so it is
    // held at 59.
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec, static_cast<int>(ms % 1000));
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInAMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returns 0 for an invalid month.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Accepts the years 1 to 9999 and leaves `value` alone on failure. 01/01/1900 gives 2, since day 0
// is 30/12/1899.
bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    value = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                kUnixDelta);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime v = 0;
    if (!TryEncodeDate(year, month, day, v)) throw EConvertError("Invalid argument to date encode");
    return v;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& value) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // Adds up whole milliseconds and divides once, so rounding happens a single time: 12:00 is
    // 43200000 / 86400000 = 0.5.
    value = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000LL + msec) / static_cast<double>(kMsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime v = 0;
    if (!TryEncodeTime(hour, min, sec, msec, v)) throw EConvertError("Invalid argument to time encode");
    return v;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    return Combine(EncodeDate(year, month, day), EncodeTime(hour, min, sec, msec));
}

// Reads all fields from one split, so a time rounded up past midnight also moves the date.
// 45000000 ms gives hour 12 and minute 750 % 60 = 30.
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
    int64_t dn = 0, ms = 0;
    SplitDateTime(value, dn, ms);
    CivilFromDays(dn - kUnixDelta, year, month, day);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    int h, n, s, z;
    DecodeDateTime(value, year, month, day, h, n, s, z);
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
    int y, m, d;
    DecodeDateTime(value, y, m, d, hour, min, sec, msec);
}

TDateTime Now() {
    const auto& clock = Clock();
    return clock ? clock() : SystemNow();
}
TDateTime Date() { return std::trunc(Now()); }
TDateTime Time() { return std::fabs(Now() - std::trunc(Now())); }
// Replaces the source of Now, Date and Time for the whole process; an empty function brings the
// system clock back.
void SetClock(std::function<TDateTime()> clock) { Clock() = std::move(clock); }

// Returns 1 for Sunday to 7 for Saturday, which AppendDateTime uses, less one, as the index into
// the day names.
int DayOfWeek(TDateTime value) {
    int64_t dn = 0, ms = 0;
    SplitDateTime(value, dn, ms);
    // The second modulo makes the remainder of a negative day positive: -1 gives 6, a Friday.
    const int64_t r = ((dn % 7) + 7) % 7;  // day 0 was a Saturday
    return r == 0 ? 7 : static_cast<int>(r);
}

// Goes through the millisecond rounding, so unlike a plain truncation it agrees with the date that
// DecodeDate returns.
TDateTime DateOf(TDateTime value) {
    int64_t dn = 0, ms = 0;
    SplitDateTime(value, dn, ms);
    return static_cast<double>(dn);
}

TDateTime TimeOf(TDateTime value) {
    int64_t dn = 0, ms = 0;
    SplitDateTime(value, dn, ms);
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

// ---- FormatDateTime -------------------------------------------------------

namespace {

std::string Num(int v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The bounds test comes before each comparison, so a word running past the end of the text is
// simply no match.
bool StartsNoCase(const std::string& s, size_t i, const char* word) {
    for (size_t k = 0; word[k]; ++k)
        if (i + k >= s.size() || Upper(s[i + k]) != Upper(word[k])) return false;
    return true;
}

// True when an am/pm marker follows position i.
bool HasAmPm(const std::string& f, size_t i) {
    for (; i < f.size(); ++i) {
        if (f[i] == '"' || f[i] == '\'') {
            const size_t e = f.find(f[i], i + 1);
            // With an unclosed quote the rest is literal, so no marker can follow.
            if (e == std::string::npos) return false;
            i = e;
        } else if (StartsNoCase(f, i, "am/pm") || StartsNoCase(f, i, "a/p") || StartsNoCase(f, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// Walks the format letter run by letter run and appends to `out`. Formats named by the settings
// are expanded by calling itself, and `depth` stops the recursion after two levels, even if such a
// format refers to itself.
void AppendDateTime(std::string& out, const std::string& f, TDateTime v, const TFormatSettings& fs, int depth) {
    int year, month, day, hour, min, sec, msec;
    DecodeDateTime(v, year, month, day, hour, min, sec, msec);
    char lastToken = ' ';
    size_t i = 0;
    while (i < f.size()) {
        const char start = f[i];
        char token = Upper(start);
        if (token >= 'A' && token <= 'Z') {
            // An M right after an hour means minutes. Separators do not change lastToken, so
            // "hh:mm" works, and since the token becomes N, a later M is a month again.
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        size_t count = 1;
        auto countRun = [&](char u) {
            count = 1;
            while (i + count < f.size() && Upper(f[i + count]) == u) ++count;
        };
        switch (token) {
            case 'Y':
                countRun('Y');
                // One or two letters give a two-digit year, three or more the full year in four
                // digits.
                out += count <= 2 ? Num(year % 100, 2) : Num(year, 4);
                i += count;
                break;
            case 'M':
                countRun('M');
                if (count == 1) out += std::to_string(month);
                else if (count == 2) out += Num(month, 2);
                else if (count == 3) out += fs.ShortMonthNames[static_cast<size_t>(month - 1)];
                else out += fs.LongMonthNames[static_cast<size_t>(month - 1)];
                i += count;
                break;
            case 'D':
                countRun('D');
                if (count == 1) out += std::to_string(day);
                else if (count == 2) out += Num(day, 2);
                else if (count == 3) out += fs.ShortDayNames[static_cast<size_t>(DayOfWeek(v) - 1)];
                else if (count == 4) out += fs.LongDayNames[static_cast<size_t>(DayOfWeek(v) - 1)];
                else if (depth < 2) AppendDateTime(out, count == 5 ? fs.ShortDateFormat : fs.LongDateFormat, v, fs, depth + 1);
                i += count;
                break;
            case 'H': {
                countRun('H');
                int h = hour;
                // The marker may stand anywhere later in the format and switches this hour to the
                // 12-hour clock: 0 becomes 12 and 13 becomes 1.
                if (HasAmPm(f, i + count)) {
                    h = hour % 12;
                    if (h == 0) h = 12;
                }
                out += count >= 2 ? Num(h, 2) : std::to_string(h);
                i += count;
                break;
            }
            case 'N':
                // Counts the letter as written, because this case is also reached by an M that
                // stands for minutes.
                countRun(Upper(start));
                out += count >= 2 ? Num(min, 2) : std::to_string(min);
                i += count;
                break;
            case 'S':
                countRun('S');
                out += count >= 2 ? Num(sec, 2) : std::to_string(sec);
                i += count;
                break;
            case 'Z':
                countRun('Z');
                // Two or more letters give three digits, so 7 ms is shown as 007; one letter gives
                // 7.
                out += count >= 2 ? Num(msec, 3) : std::to_string(msec);
                i += count;
                break;
            case 'T':
                countRun('T');
                if (depth < 2) AppendDateTime(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, v, fs, depth + 1);
                i += count;
                break;
            case 'C':
                if (depth < 2) {
                    AppendDateTime(out, fs.ShortDateFormat, v, fs, depth + 1);
                    // At exactly midnight only the date is shown.
                    if (hour || min || sec || msec) {
                        out += ' ';
                        AppendDateTime(out, fs.LongTimeFormat, v, fs, depth + 1);
                    }
                }
                ++i;
                break;
            case 'A':
                if (StartsNoCase(f, i, "am/pm")) {
                    // In "am/pm" the letters at offsets 0 and 3 differ while the M at offset 4
                    // serves both, so one letter is picked and the M is added.
                    const bool pm = hour >= 12;
                    // Same case as written.
                    out += pm ? f[i + 3] : f[i];
                    out += f[i + 4];
                    i += 5;
                } else if (StartsNoCase(f, i, "a/p")) {
                    out += hour >= 12 ? f[i + 2] : f[i];
                    i += 3;
                } else if (StartsNoCase(f, i, "ampm")) {
                    out += hour >= 12 ? fs.TimePMString : fs.TimeAMString;
                    i += 4;
                } else {
                    // An A that starts no marker is ordinary text.
                    out += start;
                    ++i;
                }
                break;
            case '/':
                out += fs.DateSeparator;
                ++i;
                break;
            case ':':
                out += fs.TimeSeparator;
                ++i;
                break;
            case '"':
            case '\'': {
                const size_t e = f.find(start, i + 1);
                if (e == std::string::npos) {
                    // Without a closing quote the rest of the format is copied as it stands.
                    out += f.substr(i + 1);
                    i = f.size();
                } else {
                    out += f.substr(i + 1, e - i - 1);
                    i = e + 1;
                }
                break;
            }
            default:
                // Copies everything without a meaning of its own, including the bytes of
                // multi-byte characters, one at a time.
                out += start;
                ++i;
        }
    }
}

}  // namespace

std::string FormatDateTime(const std::string& format, TDateTime value, const TFormatSettings& fs) {
    std::string out;
    AppendDateTime(out, format.empty() ? "c" : format, value, fs, 0);
    return out;
}

std::string FormatDateTime(const std::string& format, TDateTime value) {
    return FormatDateTime(format, value, FormatSettings());
}

std::string DateToStr(TDateTime value) { return FormatDateTime(FormatSettings().ShortDateFormat, value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime(FormatSettings().LongTimeFormat, value); }
std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

// ---- Text to dates ------------------------------------------------------------

namespace {

// A reading position over a text that it does not own. ScanDate and ScanTime share one scanner, so
// the time is read from where the date ended.
struct Scanner {
    std::string_view s;
    size_t pos = 0;
    void SkipBlanks() {
        while (pos < s.size() && s[pos] == ' ') ++pos;
    }
    // Stops after nine digits, which fit an int; further digits remain and make the next step
    // fail. The digit count lets ScanDate tell "24" from "0024".
    bool Number(int& v, int& digits) {
        SkipBlanks();
        v = 0;
        digits = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < 9) {
            v = v * 10 + (s[pos] - '0');
            ++digits;
            ++pos;
        }
        return digits > 0;
    }
    // Blanks are skipped even when the character does not match, but the character itself is
    // consumed only on a match.
    bool Char(char c) {
        SkipBlanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos >= s.size();
    }
};

// Order of day, month and year in the short date format: "DMY", "MDY" or "YMD".
std::string DateOrder(const std::string& format) {
    std::string order;
    for (char c : format) {
        const char u = Upper(c);
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
    }
    // A format that lacks one of the letters counts as "DMY". Other complete orders are returned
    // as they are, and ScanDate treats them as day, month, year.
    return order.size() == 3 ? order : "DMY";
}

// Reads two or three numbers with the date separator between them, in the order of the short date
// format. The scanner may have moved even when this fails.
bool ScanDate(Scanner& sc, TDateTime& value) {
    const TFormatSettings& fs = FormatSettings();
    const std::string order = DateOrder(fs.ShortDateFormat);
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!sc.Number(n1, l1) || !sc.Char(fs.DateSeparator) || !sc.Number(n2, l2)) return false;
    bool three = false;
    if (sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n3, l3)) return false;
        three = true;
    }
    int y, m, d, yl = 4;
    // With two numbers the year is the current one, and both orders that put the month before the
    // day read the month first.
    if (!three) {
        int cy, cm, cd;
        DecodeDate(Now(), cy, cm, cd);
        y = cy;
        if (order == "MDY") {
            m = n1;
            d = n2;
        } else if (order == "YMD") {
            m = n1;
            d = n2;
        } else {
            d = n1;
            m = n2;
        }
    } else if (order == "MDY") {
        m = n1, d = n2, y = n3, yl = l3;
    } else if (order == "YMD") {
        y = n1, m = n2, d = n3, yl = l1;
    } else {
        d = n1, m = n2, y = n3, yl = l3;
    }
    // Decided by the digits written, not by the value: "24" is completed with a century, while
    // "0024" stays the year 24.
    if (three && yl <= 2) {
        int cy, cm, cd;
        DecodeDate(Now(), cy, cm, cd);
        const int window = fs.TwoDigitYearCenturyWindow;
        const int century = cy - window;
        y += century / 100 * 100;
        // The window starts `window` years before the current one. With 2024 and a window of 50 it
        // starts at 1974, so 80 stays 1980 while 30 becomes 1930 and then 2030. With no window the
        // current century is used.
        if (window > 0 && y < century) y += 100;
    }
    return TryEncodeDate(y, m, d, value);
}

// Only the hour is required, so "14" is a valid time. Ranges are checked at the end by
// TryEncodeTime.
bool ScanTime(Scanner& sc, TDateTime& value) {
    const TFormatSettings& fs = FormatSettings();
    int h, n = 0, s = 0, z = 0, l;
    if (!sc.Number(h, l)) return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(n, l)) return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(s, l)) return false;
            if (sc.Char('.') || sc.Char(',')) {
                // These digits are whole milliseconds and not a decimal fraction: ".5" is 5 ms,
                // and a number above 999 fails.
                if (!sc.Number(z, l)) return false;
            }
        }
    }
    sc.SkipBlanks();
    // Takes the marker only on a full match without regard to case. `am` itself must be upper
    // case, since only the input is converted.
    auto marker = [&](const char* am) {
        const std::string_view rest = sc.s.substr(sc.pos);
        const size_t len = std::char_traits<char>::length(am);
        if (rest.size() < len) return false;
        for (size_t k = 0; k < len; ++k)
            if (Upper(rest[k]) != am[k]) return false;
        sc.pos += len;
        return true;
    };
    // The long form is tried first; otherwise the "A" of "AM" would match and the leftover "M"
    // would fail the end check. 12 AM is hour 0 and 12 PM stays 12.
    if (marker("AM") || marker("A")) {
        if (h == 0 || h > 12) return false;
        if (h == 12) h = 0;
    } else if (marker("PM") || marker("P")) {
        if (h == 0 || h > 12) return false;
        if (h != 12) h += 12;
    }
    return TryEncodeTime(h, n, s, z, value);
}

}  // namespace

bool TryStrToDate(const std::string& s, TDateTime& value) {
    Scanner sc{s};
    TDateTime v = 0;
    // The whole text must be a date, so trailing text fails. `value` is written only after both
    // tests pass.
    if (!ScanDate(sc, v) || !sc.AtEnd()) return false;
    value = v;
    return true;
}

TDateTime StrToDate(const std::string& s) {
    TDateTime v = 0;
    if (!TryStrToDate(s, v)) throw EConvertError("'" + s + "' is not a valid date");
    return v;
}

TDateTime StrToDateDef(const std::string& s, TDateTime def) {
    TDateTime v = 0;
    return TryStrToDate(s, v) ? v : def;
}

bool TryStrToTime(const std::string& s, TDateTime& value) {
    Scanner sc{s};
    TDateTime v = 0;
    if (!ScanTime(sc, v) || !sc.AtEnd()) return false;
    value = v;
    return true;
}

TDateTime StrToTime(const std::string& s) {
    TDateTime v = 0;
    if (!TryStrToTime(s, v)) throw EConvertError("'" + s + "' is not a valid time");
    return v;
}

bool TryStrToDateTime(const std::string& s, TDateTime& value) {
    Scanner sc{s};
    TDateTime d = 0, t = 0;
    if (!ScanDate(sc, d)) {
        // A time alone is accepted as well.
        return TryStrToTime(s, value);
    }
    // The time is optional; a date alone leaves `t` at midnight.
    if (!sc.AtEnd() && !ScanTime(sc, t)) return false;
    if (!sc.AtEnd()) return false;
    value = Combine(d, t);
    return true;
}

TDateTime StrToDateTime(const std::string& s) {
    TDateTime v = 0;
    if (!TryStrToDateTime(s, v)) throw EConvertError("'" + s + "' is not a valid date and time");
    return v;
}

}  // namespace rtl
