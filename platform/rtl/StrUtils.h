#pragma once
// Text helpers. Text is UTF-8; lengths, positions, padding and cutting count
// characters (code points), not bytes, unless a name says Bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

size_t Length(std::string_view s);                      // characters
std::string Copy(std::string_view s, int index, int count);  // 1-based, characters
int Pos(std::string_view sub, std::string_view s, int offset = 1);  // 1-based, 0 when absent
std::string LeftStr(std::string_view s, int count);
std::string RightStr(std::string_view s, int count);
std::string Delete(std::string_view s, int index, int count);
std::string Trim(std::string_view s);       // blanks and control characters
std::string_view TrimView(std::string_view s);  // the same, without a copy
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);  // ASCII letters only
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);  // also accented Latin letters
std::string AnsiLowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);  // ASCII case-insensitive
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
bool EndsText(std::string_view suffix, std::string_view s);
bool ContainsText(std::string_view s, std::string_view sub);
// The first place of sub in s at or after `from` (npos when none), byte for byte, as
// std::string_view::find gives it, by the C library's search for a run of bytes: the plain
// search stops at every byte equal to sub's first, which in a tagged text is every '<'.
size_t FindBytes(std::string_view s, std::string_view sub, size_t from = 0);
// The first place p at or after `from` where s[p] is `first` and s[p + 1] one of `seconds` (one
// to four bytes), npos when none.
size_t FindPair(std::string_view s, char first, std::string_view seconds, size_t from = 0);
enum ReplaceFlags { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          int flags);
std::string StringOfChar(char c, int count);
std::string DupeString(std::string_view s, int count);
std::string QuotedStr(std::string_view s, char quote = '\'');
std::string DequotedStr(std::string_view s, char quote = '\'');
std::vector<std::string> SplitString(std::string_view s, std::string_view delimiters);

// Zero-padded number: IntToStrZero(42, 5) = "00042" (negative keeps its sign first).
std::string IntToStrZero(int64_t value, int length);
// Pad on the right (PadRight) or left (PadLeft) with `fill`, cutting to `length` characters.
std::string PadRight(std::string_view s, int length, char fill = ' ');
std::string PadLeft(std::string_view s, int length, char fill = ' ');
std::string PadCenter(std::string_view s, int length, char fill = ' ');
std::string OnlyNumber(std::string_view s);  // digits only
std::string OnlyAlphaNum(std::string_view s);
bool StrIsNumber(std::string_view s);  // non-empty and all digits
std::string RemoveAccents(std::string_view s);  // "Ação" -> "Acao", "º" -> "o"
// Word wrap at `columns` characters: breaks at blanks where it can, always at
// line feeds, cuts words longer than a line. Lines joined with "\n".
std::string WrapText(std::string_view s, int columns);
std::vector<std::string> WrapLines(std::string_view s, int columns);

}  // namespace rtl
