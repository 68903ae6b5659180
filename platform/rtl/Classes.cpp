/*
 * Keeps lines in a vector and builds lookup, ordering, name/value access, delimited text and file
 * storage on top of it. SetText and SetDelimitedText clear the list and feed each piece through
 * Add, so on a sorted list the order and Duplicates also apply to parsed or loaded lines. Line and
 * name comparisons go through CompareItems, which makes CaseSensitive part of the sort order. Find
 * depends on that order, so it needs a list already sorted under the current setting.
 */
#include "platform/rtl/Classes.h"

#include <algorithm>

#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {
namespace {

[[noreturn]] void IndexError(int i) {
    throw EListError("List index out of bounds (" + std::to_string(i) + ")");
}

}  // namespace

// Sort, Find and the linear lookups share this comparison; if sorting and searching used different
// ones, the binary search would miss lines that are present.
static int CompareItems(const TStringList& list, std::string_view a, std::string_view b) {
    return list.CaseSensitive ? CompareStr(a, b) : CompareText(a, b);
}

// The check comes before the cast, since a negative index would turn into a huge size_t.
const std::string& TStringList::operator[](int i) const {
    if (i < 0 || i >= Count()) IndexError(i);
    return FItems[static_cast<size_t>(i)];
}

std::string& TStringList::operator[](int i) {
    if (i < 0 || i >= Count()) IndexError(i);
    return FItems[static_cast<size_t>(i)];
}

// Refused on a sorted list because replacing a line in place could break the order Find needs.
void TStringList::SetStrings(int i, std::string value) {
    if (FSorted) throw EListError("Operation not allowed on sorted list");
    (*this)[i] = std::move(value);
}

// Unsorted lists append and never look at Duplicates. Sorted lists ask Find for the position, and
// with dupIgnore the new text is dropped and the index of the existing line returned.
int TStringList::Add(std::string s) {
    if (!FSorted) {
        FItems.push_back(std::move(s));
        return Count() - 1;
    }
    int index = 0;
    // Even when nothing matches, Find sets index to where s belongs, so the insert below needs no
    // second search.
    if (Find(s, index)) {
        if (Duplicates == TDuplicates::dupIgnore) return index;
        if (Duplicates == TDuplicates::dupError) throw EListError("String list does not allow duplicates");
        // dupAccept: after the equal ones
        while (index < Count() && CompareItems(*this, FItems[static_cast<size_t>(index)], s) == 0) ++index;
    }
    FItems.insert(FItems.begin() + index, std::move(s));
    return index;
}

void TStringList::Insert(int index, std::string s) {
    if (FSorted) throw EListError("Operation not allowed on sorted list");
    // An index equal to Count is allowed and appends.
    if (index < 0 || index > Count()) IndexError(index);
    FItems.insert(FItems.begin() + index, std::move(s));
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) IndexError(index);
    FItems.erase(FItems.begin() + index);
}

void TStringList::AddStrings(const TStringList& other) {
    const std::vector<std::string> copy = other.FItems;  // other may be this list
    // Going through Add lets this list's own sorting and duplicate rules decide, not those of the
    // source.
    for (const auto& s : copy) Add(s);
}

int TStringList::IndexOf(std::string_view s) const {
    if (FSorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareItems(*this, FItems[static_cast<size_t>(i)], s) == 0) return i;
    return -1;
}

// Scans from the top even on a sorted list, and the first match wins. The name ends at the first
// separator, so "a=b=c" has the name "a"; a line without a separator has no name and is passed
// over.
int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = FItems[static_cast<size_t>(i)];
        const size_t sep = line.find(NameValueSeparator);
        if (sep != std::string::npos && CompareItems(*this, std::string_view(line).substr(0, sep), name) == 0)
            return i;
    }
    return -1;
}

// Lines before lo compare below s and lines after hi compare equal or above, so lo ends on the
// first equal line or, without a match, on the insertion point. For "b" in a, b, b, c: mid 1
// matches and hi becomes 0, mid 0 is lower and lo becomes 1, giving index 1. An empty list gives
// index 0 and false.
bool TStringList::Find(std::string_view s, int& index) const {
    // Binary search; on a match, the first of the equal lines.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareItems(*this, FItems[static_cast<size_t>(mid)], s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // The search goes on to the left after a match, since equal lines may come before this
            // one.
            hi = mid - 1;
            if (c == 0) found = true;
        }
    }
    index = lo;
    return found;
}

void TStringList::Sort() {
    // The stable sort keeps lines that compare equal, such as "A" and "a" without CaseSensitive,
    // in their previous order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const std::string& a, const std::string& b) { return CompareItems(*this, a, b) < 0; });
}

// Sorts only when switching from unsorted to sorted; switching off leaves the lines as they are.
void TStringList::SetSorted(bool sorted) {
    if (sorted && !FSorted) Sort();
    FSorted = sorted;
}

void TStringList::Exchange(int a, int b) {
    // Both indexes are checked before the swap, so an error leaves the list unchanged.
    if (a < 0 || a >= Count()) IndexError(a);
    if (b < 0 || b >= Count()) IndexError(b);
    std::swap(FItems[static_cast<size_t>(a)], FItems[static_cast<size_t>(b)]);
}

// A missing name and a name with an empty value both give an empty string; IndexOfName tells them
// apart.
std::string TStringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValues(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string line = std::string(name) + NameValueSeparator + std::string(value);
    if (i < 0) {
        Add(std::move(line));
    } else if (FSorted) {
        // The new value can change where the whole line sorts, so it is taken out and added again
        // instead of overwritten.
        Delete(i);
        Add(std::move(line));
    } else {
        FItems[static_cast<size_t>(i)] = std::move(line);
    }
}

std::string TStringList::Names(int index) const {
    const std::string& line = (*this)[index];
    const size_t sep = line.find(NameValueSeparator);
    return sep == std::string::npos ? std::string() : line.substr(0, sep);
}

std::string TStringList::ValueFromIndex(int index) const {
    const std::string& line = (*this)[index];
    const size_t sep = line.find(NameValueSeparator);
    // When the separator is the last character, sep + 1 equals the line's length, which substr
    // accepts and answers with an empty string.
    return sep == std::string::npos ? std::string() : line.substr(sep + 1);
}

std::string TStringList::Text() const {
    std::string out;
    for (const auto& s : FItems) {
        out += s;
        out += LineBreak;
    }
    return out;
}

void TStringList::SetText(std::string_view text) {
    Clear();
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            Add(std::string(text.substr(start, i - start)));
            // CR LF counts as one break; without this skip the LF would add an empty line after
            // each CR LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // Only a last line without a break is left here. "a\n" gives one line and "a\n\n" gives two,
    // the second one empty.
    if (start < text.size()) Add(std::string(text.substr(start)));
}

std::string TStringList::DelimitedText() const {
    // A lone empty line is written as a pair of quotes, because an empty result would read back as
    // no lines at all.
    if (Count() == 1 && FItems[0].empty() && QuoteChar) return std::string(2, QuoteChar);
    std::string out;
    for (size_t i = 0; i < FItems.size(); ++i) {
        const std::string& s = FItems[i];
        bool quote = false;
        for (char c : s) {
            // The cast keeps bytes from 0x80 up, as in UTF-8 accents, from being negative and
            // passing for blanks where char is signed.
            const bool blank = static_cast<unsigned char>(c) <= ' ';
            if (c == Delimiter || (QuoteChar && c == QuoteChar) || (!StrictDelimiter && blank)) {
                quote = true;
                break;
            }
        }
        if (i) out += Delimiter;
        out += quote && QuoteChar ? QuotedStr(s, QuoteChar) : s;
    }
    return out;
}

void TStringList::SetDelimitedText(std::string_view text) {
    Clear();
    auto isBlank = [](char c) { return c != 0 && static_cast<unsigned char>(c) <= ' '; };
    size_t p = 0;
    const size_t n = text.size();
    // Leaves p just past the closing quote, or at the end of the text when there is none. With the
    // default quote, "a""b" in quotes yields a"b.
    auto extractQuoted = [&]() {
        // At the opening quote; doubled quotes stand for one.
        std::string s;
        ++p;
        while (p < n) {
            if (text[p] == QuoteChar) {
                if (p + 1 < n && text[p + 1] == QuoteChar) {
                    s += QuoteChar;
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            s += text[p++];
        }
        return s;
    };
    if (!StrictDelimiter)
        while (p < n && isBlank(text[p])) ++p;
    while (p < n) {
        std::string s;
        if (QuoteChar && text[p] == QuoteChar) {
            s = extractQuoted();
        } else {
            const size_t from = p;
            if (StrictDelimiter)
                while (p < n && text[p] != Delimiter) ++p;
            else
                while (p < n && !isBlank(text[p]) && text[p] != Delimiter && text[p] != 0) ++p;
            s = std::string(text.substr(from, p - from));
        }
        Add(std::move(s));
        if (!StrictDelimiter)
            while (p < n && isBlank(text[p])) ++p;
        if (p < n && text[p] == Delimiter) {
            // A delimiter at the very end still opens one more, empty item: "a," gives "a" and "".
            if (p + 1 == n) Add(std::string());
            ++p;
            if (!StrictDelimiter)
                while (p < n && isBlank(text[p])) ++p;
        } else if (StrictDelimiter && p < n) {
            // Text after a closing quote runs to the next delimiter.
            const size_t from = p;
            while (p < n && text[p] != Delimiter) ++p;
            FItems.back() += std::string(text.substr(from, p - from));
            if (p < n) {
                if (p + 1 == n) Add(std::string());
                ++p;
            }
        }
    }
}

// The copy has the default comma, double quote and non-strict settings, so this list's own
// delimiter settings play no part.
std::string TStringList::CommaText() const {
    TStringList copy;
    copy.FItems = FItems;
    return copy.DelimitedText();
}

void TStringList::SetCommaText(std::string_view text) {
    const char d = Delimiter, q = QuoteChar;
    const bool strict = StrictDelimiter;
    Delimiter = ',';
    QuoteChar = '"';
    StrictDelimiter = false;
    SetDelimitedText(text);
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = strict;
}

void TStringList::LoadFromFile(const std::string& path, TCodePage page) {
    std::string bytes = ReadFileBytes(path);
    // A UTF-8 byte order mark overrides the page asked for and is removed so that it does not end
    // up in the first line.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bytes.erase(0, 3);
        page = TCodePage::UTF8;
    }
    SetText(ToUtf8(bytes, page));
}

void TStringList::SaveToFile(const std::string& path, TCodePage page) const {
    WriteFileBytes(path, FromUtf8(Text(), page));
}

}  // namespace rtl
