/*
 * Searches, cuts, pads, folds and wraps UTF-8 text held in byte strings. Length, Copy, Pos and the
 * functions built on them count characters, with positions from 1, and turn them into byte offsets
 * through CharStarts or Avanca; FindBytes and FindPair take and return byte offsets from 0. Case
 * is folded in two ways: byte by byte for ASCII letters, which keeps the length and so lets
 * offsets in a folded copy serve for the original, and by code point for accented Latin letters in
 * the Ansi functions. Bytes that do not decode are carried over as they are by the code point
 * functions.
 */
#include "platform/rtl/StrUtils.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string.h>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "platform/rtl/Encoding.h"

namespace rtl {
namespace {

// Byte offsets of each character start, plus the end.
std::vector<size_t> CharStarts(std::string_view s) {
    // For n characters there are n + 1 entries, so the end of character k is entry k + 1 even for
    // the last one; an empty text gives just {0}.
    std::vector<size_t> starts;
    starts.reserve(s.size() + 1);
    size_t i = 0;
    while (i < s.size()) {
        starts.push_back(i);
        NextCodePoint(s, i);
    }
    starts.push_back(s.size());
    return starts;
}

// Byte offset `chars` characters after the byte offset `i` (the end when fewer are left).
size_t Avanca(std::string_view s, size_t i, size_t chars) {
    while (chars > 0 && i < s.size()) {
        // A byte below 0x80 is a whole character in UTF-8, so the decoder is called only for the
        // others.
        if (static_cast<unsigned char>(s[i]) < 0x80)
            ++i;
        else
            NextCodePoint(s, i);
        --chars;
    }
    return i;
}

// Bytes of 0x80 and up, the parts of multi-byte characters, pass unchanged, so folding a whole
// string byte by byte cannot damage them.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Counts control characters (tab, CR, LF) as blanks too. Without the cast, a signed char would
// make the bytes of accented letters negative and therefore blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

uint32_t UpperCodePoint(uint32_t cp) {
    if (cp >= 'a' && cp <= 'z') return cp - 32;
    // 0xF7 is the division sign, which sits among the small letters but has no capital. The
    // capital of 0xFF lies outside this block, so it has its own line below.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 32;
    if (cp == 0xFF) return 0x178;
    if (cp >= 0x100 && cp <= 0x17F) {
        // Latin Extended-A pairs: even upper, odd lower, except the shifted runs.
        const bool shifted = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
        // In these runs the capital is the odd one: 0x13A goes to 0x139, while 0x139 stays.
        if (shifted) return (cp % 2 == 0) ? cp - 1 : cp;
        // These have no partner next to them; the parity rule would turn 0x149 into 0x148, an
        // unrelated letter.
        if (cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return cp;
        return (cp % 2 == 1) ? cp - 1 : cp;
    }
    return cp;
}

uint32_t LowerCodePoint(uint32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    // Must come before the block below, where the parity rule would make 0x179 of it.
    if (cp == 0x178) return 0xFF;
    if (cp >= 0x100 && cp <= 0x17F) {
        const bool shifted = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
        if (shifted) return (cp % 2 == 1) ? cp + 1 : cp;
        if (cp == 0x130 || cp == 0x138 || cp == 0x149 || cp == 0x17F) return cp;
        return (cp % 2 == 0) ? cp + 1 : cp;
    }
    return cp;
}

// Decodes each character, passes it through `f` and encodes the result. The reserved size is only
// a first estimate, as a mapped character may take another number of bytes.
template <typename F>
std::string MapCodePoints(std::string_view s, F f) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const size_t start = i;
        const uint32_t cp = NextCodePoint(s, i);
        // 0xFFFFFFFF marks bytes that did not decode: they are copied raw and never reach `f`.
        if (cp == 0xFFFFFFFFu) out.append(s.substr(start, i - start));
        else AppendCodePoint(out, f(cp));
    }
    return out;
}

// Appends the base letters of an accented Latin letter; false when it has none.
bool AppendAccentFree(std::string& out, uint32_t cp) {
    // Indexed by cp - 0xC0. A nullptr entry makes the function return false with nothing appended,
    // so the caller can keep the original character.
    static const char* const latin1[64] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
        "D", "N", "O", "O", "O", "O", "O", nullptr, "O", "U", "U", "U", "U", "Y", nullptr, "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
        "d", "n", "o", "o", "o", "o", "o", nullptr, "o", "u", "u", "u", "u", "y", nullptr, "y"};
    // U+0100..U+017F, one base letter each.
    static const char extendedA[] =
        "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi"
        "IiJjKkkLlLlLlLlLlNnNnNnnNn"
        "OoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
    // 128 letters and the terminator: a letter lost or added while editing the table would shift
    // all those after it.
    static_assert(sizeof extendedA == 129);
    const char* base = nullptr;
    // The two-letter cases 0x132, 0x133, 0x152 and 0x153 must be tested before the 0x100 to 0x17F
    // range that contains them, since its table can give only one letter.
    if (cp >= 0xC0 && cp <= 0xFF) base = latin1[cp - 0xC0];
    else if (cp == 0xAA) base = "a";
    else if (cp == 0xBA) base = "o";
    else if (cp == 0x132) base = "IJ";
    else if (cp == 0x133) base = "ij";
    else if (cp == 0x152) base = "OE";
    else if (cp == 0x153) base = "oe";
    else if (cp >= 0x100 && cp <= 0x17F) {
        out += extendedA[cp - 0x100];
        return true;
    }
    if (!base) return false;
    out += base;
    return true;
}

}  // namespace

// Called for every field of the fiscal files: no allocation, plain ASCII a byte at a time.
size_t Length(std::string_view s) {
    size_t n = 0, i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80)
            ++i;
        else
            NextCodePoint(s, i);
        ++n;
    }
    return n;
}

// An index below 1 is taken as 1 without shortening `count`, and a start past the end gives an
// empty text. Copy("ação", 2, 2) advances to byte 1, then two characters on to byte 5, and returns
// the four bytes of "çã".
std::string Copy(std::string_view s, int index, int count) {
    if (count <= 0) return {};
    if (index < 1) index = 1;
    const size_t inicio = Avanca(s, 0, static_cast<size_t>(index - 1));
    if (inicio >= s.size()) return {};
    const size_t fim = Avanca(s, inicio, static_cast<size_t>(count));
    return std::string(s.substr(inicio, fim - inicio));
}

int Pos(std::string_view sub, std::string_view s, int offset) {
    if (sub.empty() || offset < 1) return 0;
    const auto st = CharStarts(s);
    // st.size() - 1 is the number of characters, so an offset beyond the last one finds nothing,
    // and so does any offset in an empty text.
    if (static_cast<size_t>(offset - 1) >= st.size() - 1) return 0;
    const size_t at = s.find(sub, st[static_cast<size_t>(offset - 1)]);
    if (at == std::string_view::npos) return 0;
    // Turns the byte offset back into a character position by binary search: "o" in "ação" is
    // found at byte 5 of the starts {0, 1, 3, 5, 6}, entry 3, so the result is 4.
    return static_cast<int>(std::lower_bound(st.begin(), st.end(), at) - st.begin()) + 1;
}

std::string LeftStr(std::string_view s, int count) { return Copy(s, 1, count); }

std::string RightStr(std::string_view s, int count) {
    if (count <= 0) return {};
    const int n = static_cast<int>(Length(s));
    return count >= n ? std::string(s) : Copy(s, n - count + 1, count);
}

// An index outside the text or a count of zero or less leaves it unchanged. The second Copy may
// ask for more characters than are left, as it stops at the end: Delete("abcde", 2, 3) joins "a"
// and "e".
std::string Delete(std::string_view s, int index, int count) {
    const int n = static_cast<int>(Length(s));
    if (index < 1 || index > n || count <= 0) return std::string(s);
    return Copy(s, 1, index - 1) + Copy(s, index + count, n);
}

// The result points into the caller's bytes and is valid only as long as they are. A text of
// blanks alone gives an empty view.
std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

std::string AnsiUpperCase(std::string_view s) { return MapCodePoints(s, UpperCodePoint); }
std::string AnsiLowerCase(std::string_view s) { return MapCodePoints(s, LowerCodePoint); }

// Compares the capitals as unsigned bytes, so '_' sorts after the letters and accented characters
// after all of ASCII. When one text begins with the other, the shorter comes first.
int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ASCII folding never changes the length, so unequal sizes settle the answer without a scan.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int CompareStr(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool StartsText(std::string_view prefix, std::string_view s) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
    // The size test must come first: with a longer suffix the subtraction would wrap around. An
    // empty suffix matches any text.
    return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

size_t FindBytes(std::string_view s, std::string_view sub, size_t from) {
    // `from` equal to the size is allowed and searches an empty rest; beyond it, the length passed
    // to memmem would wrap.
    if (from > s.size()) return std::string_view::npos;
    if (sub.empty()) return from;
    const void* p = ::memmem(s.data() + from, s.size() - from, sub.data(), sub.size());
    return p ? static_cast<size_t>(static_cast<const char*>(p) - s.data()) : std::string_view::npos;
}

// Finds the first place where `first` is followed directly by one of the one to four bytes of
// `seconds`, and returns the offset of `first`. Any other number of seconds gives npos.
size_t FindPair(std::string_view s, char first, std::string_view seconds, size_t from) {
    const size_t n = s.size();
    if (seconds.empty() || seconds.size() > 4) return std::string_view::npos;
    size_t i = from;
#if defined(__SSE2__) || defined(_M_X64)
    // Sixteen places at a time: in a tagged text the first byte alone ('<', '>') is too common
    // for memchr.
    const __m128i primeiro = _mm_set1_epi8(first);
    __m128i segundos[4];
    // Unused slots repeat the first byte, so the four comparisons below always run and add no
    // false match.
    for (size_t k = 0; k < 4; ++k) segundos[k] = _mm_set1_epi8(seconds[k < seconds.size() ? k : 0]);
    // The second load starts one byte later and reads up to s[i + 16], hence 17 bytes must remain.
    // It also lets a pair that straddles two steps be seen.
    for (; i + 17 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + 1));
        const __m128i segue = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, segundos[0]), _mm_cmpeq_epi8(b, segundos[1])),
                                           _mm_or_si128(_mm_cmpeq_epi8(b, segundos[2]), _mm_cmpeq_epi8(b, segundos[3])));
        const auto juntos =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, primeiro), segue)));
        // Bit k stands for a pair at i + k, so the lowest set bit is the earliest match.
        if (juntos) return i + static_cast<size_t>(std::countr_zero(juntos));
    }
#endif
    // Handles the places left over by the vector loop, or the whole search where SSE2 is absent.
    for (; i + 1 < n; ++i)
        if (s[i] == first && seconds.find(s[i + 1]) != std::string_view::npos) return i;
    return std::string_view::npos;
}

bool ContainsText(std::string_view s, std::string_view sub) {
    if (sub.empty()) return true;
    const size_t m = sub.size(), n = s.size();
    if (m > n) return false;
    const auto igual = [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); };
    // A first character without case ("<" of a tag): where it stands with the second (either case
    // of a letter), the rest is compared.
    if (AsciiUpper(sub[0]) == AsciiLower(sub[0])) {
        // FindPair needs two bytes, so a single one without case goes to memchr.
        if (m == 1) return std::memchr(s.data(), sub[0], n) != nullptr;
        const char casos[2] = {AsciiLower(sub[1]), AsciiUpper(sub[1])};
        const std::string_view segundo(casos, casos[0] == casos[1] ? 1 : 2);
        // Candidates come in ascending order, so once one lies too near the end for `sub` to fit,
        // no later one can match.
        for (size_t j = FindPair(s, sub[0], segundo); j != std::string_view::npos && j + m <= n;
             j = FindPair(s, sub[0], segundo, j + 1))
            if (std::equal(sub.begin() + 2, sub.end(), s.begin() + static_cast<std::ptrdiff_t>(j) + 2, igual))
                return true;
        return false;
    }
    // Horspool's skips, the same for either case of a letter.
    size_t salto[256];
    // The skip is looked up by the last byte of the window; a byte that does not occur in `sub`
    // before its last place lets the window move its whole length.
    for (size_t& x : salto) x = m;
    // The last byte of `sub` is left out, as its distance would be 0 and the search would stand
    // still. Later places overwrite earlier ones, keeping the smallest skip: for "total", T ends
    // at 2 rather than 4, O is 3, A is 1, and L stays 5.
    for (size_t k = 0; k + 1 < m; ++k) {
        salto[static_cast<unsigned char>(AsciiUpper(sub[k]))] = m - 1 - k;
        salto[static_cast<unsigned char>(AsciiLower(sub[k]))] = m - 1 - k;
    }
    for (size_t i = 0; i + m <= n; i += salto[static_cast<unsigned char>(s[i + m - 1])])
        if (std::equal(sub.begin(), sub.end(), s.begin() + static_cast<std::ptrdiff_t>(i), igual)) return true;
    return false;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern, int flags) {
    // An empty pattern would match at `from` without advancing, and replacing all would never end.
    if (oldPattern.empty()) return std::string(s);
    const bool all = flags & rfReplaceAll;
    const bool ignore = flags & rfIgnoreCase;
    // Only the search uses the folded copy. It has the same byte offsets as `s`, from which the
    // output is taken, so the text around a match keeps its case.
    const std::string hay = ignore ? UpperCase(s) : std::string(s);
    const std::string needle = ignore ? UpperCase(oldPattern) : std::string(oldPattern);
    std::string out;
    size_t from = 0;
    while (true) {
        const size_t at = hay.find(needle, from);
        if (at == std::string::npos) break;
        out.append(s.substr(from, at - from));
        out.append(newPattern);
        // Goes on behind the match in the source, so inserted text is not searched again, even if
        // it contains the pattern.
        from = at + needle.size();
        if (!all) break;
    }
    out.append(s.substr(from));
    return out;
}

// A negative count cast to size_t would ask for an enormous string.
std::string StringOfChar(char c, int count) { return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string(); }

std::string DupeString(std::string_view s, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out.append(s);
    return out;
}

// Quotes inside are doubled, so it's becomes 'it''s' with a single quote as `quote`; DequotedStr
// undoes this.
std::string QuotedStr(std::string_view s, char quote) {
    std::string out(1, quote);
    for (char c : s) {
        out += c;
        if (c == quote) out += c;
    }
    out += quote;
    return out;
}

std::string DequotedStr(std::string_view s, char quote) {
    if (s.size() < 2 || s.front() != quote) return std::string(s);
    std::string out;
    size_t i = 1;
    for (; i < s.size(); ++i) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                out += quote;
                ++i;
            } else {
                // The first quote that is not doubled ends the value, and whatever follows it is
                // dropped: 'ab'cd gives ab.
                return out;
            }
        } else {
            out += s[i];
        }
    }
    return std::string(s);  // no closing quote
}

// Each byte of `delimiters` separates on its own, and empty parts are kept: "a;;b" gives three
// parts and "a;" two. An empty text gives none.
std::vector<std::string> SplitString(std::string_view s, std::string_view delimiters) {
    std::vector<std::string> parts;
    if (s.empty()) return parts;
    size_t start = 0;
    // Runs one step past the last byte so that the final part is added as well.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || delimiters.find(s[i]) != std::string_view::npos) {
            parts.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string IntToStrZero(int64_t value, int length) {
    std::string digits = std::to_string(value);
    const bool neg = value < 0;
    // The sign is taken off the text, not the number, so the lowest int64_t works too. It counts
    // in the width: -5 at length 4 gives "-005". A longer number is not cut.
    if (neg) digits.erase(0, 1);
    const int width = neg ? length - 1 : length;
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return neg ? "-" + digits : digits;
}

// Gives exactly `length` characters, not bytes: a longer text loses its end, and a length of zero
// or less gives an empty one.
std::string PadRight(std::string_view s, int length, char fill) {
    if (length <= 0) return {};
    const int n = static_cast<int>(Length(s));
    if (n >= length) return LeftStr(s, length);
    return std::string(s) + std::string(static_cast<size_t>(length - n), fill);
}

std::string PadLeft(std::string_view s, int length, char fill) {
    if (length <= 0) return {};
    const int n = static_cast<int>(Length(s));
    // As in PadRight, it is the end that is cut: "12345" at length 3 gives "123".
    if (n >= length) return LeftStr(s, length);
    return std::string(static_cast<size_t>(length - n), fill) + std::string(s);
}

std::string PadCenter(std::string_view s, int length, char fill) {
    if (length <= 0) return {};
    const int n = static_cast<int>(Length(s));
    if (n >= length) return LeftStr(s, length);
    // An odd remainder goes to the right: "abc" at length 6 gets one fill character before and two
    // after.
    const int left = (length - n) / 2;
    return std::string(static_cast<size_t>(left), fill) + std::string(s) +
           std::string(static_cast<size_t>(length - n - left), fill);
}

std::string OnlyNumber(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string OnlyAlphaNum(std::string_view s) {
    std::string out;
    for (char c : s)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += c;
    return out;
}

bool StrIsNumber(std::string_view s) {
    // The empty test is needed because all_of is true for an empty range. A sign or a decimal
    // separator makes the result false.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string RemoveAccents(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const size_t start = i;
        const uint32_t cp = NextCodePoint(s, i);
        if (cp < 0x80 || cp == 0xFFFFFFFFu) {
            out.append(s.substr(start, i - start));
            continue;
        }
        // A character without base letters stays as it is. The result may have more characters
        // than the input, as "ß" becomes "ss".
        if (!AppendAccentFree(out, cp)) out.append(s.substr(start, i - start));
    }
    return out;
}

std::vector<std::string> WrapLines(std::string_view s, int columns) {
    std::vector<std::string> lines;
    // With zero columns the cut would equal `from`, and the loop would not advance.
    if (columns < 1) columns = 1;
    size_t p = 0;
    while (true) {
        size_t nl = s.find('\n', p);
        std::string_view para = s.substr(p, nl == std::string_view::npos ? std::string_view::npos : nl - p);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        // Wrap one paragraph.
        std::vector<size_t> st = CharStarts(para);
        size_t n = st.size() - 1;
        size_t from = 0;  // char index
        // An empty paragraph still gives a line, so blank lines are kept, an empty text gives one
        // line, and a final newline adds an empty one.
        if (n == 0) lines.emplace_back();
        while (from < n) {
            if (n - from <= static_cast<size_t>(columns)) {
                lines.emplace_back(para.substr(st[from]));
                break;
            }
            size_t cut = from + static_cast<size_t>(columns);  // first char that does not fit
            // Starts at the cut itself, because a blank there means the word before it fits
            // exactly: "abc def" at 3 columns gives "abc" and "def".
            size_t brk = cut;
            // Last blank at or before the cut.
            while (brk > from && para[st[brk]] != ' ') --brk;
            if (brk == from && para[st[from]] != ' ') {
                // No blank was found, so a word longer than the line is split at the full width.
                lines.emplace_back(para.substr(st[from], st[cut] - st[from]));
                from = cut;
            } else {
                // Blanks around the break belong to neither line. If only blanks precede it, as in
                // an indented paragraph with a long word, an empty line is added.
                size_t end = brk;
                while (end > from && para[st[end - 1]] == ' ') --end;
                lines.emplace_back(para.substr(st[from], st[end] - st[from]));
                from = brk;
                while (from < n && para[st[from]] == ' ') ++from;
            }
        }
        if (nl == std::string_view::npos) break;
        p = nl + 1;
    }
    return lines;
}

std::string WrapText(std::string_view s, int columns) {
    std::string out;
    const auto lines = WrapLines(s, columns);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

}  // namespace rtl
