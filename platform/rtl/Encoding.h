#pragma once
// Code pages at the edges: printer wire, fiscal files, digests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

enum class TCodePage { UTF8, CP1252, CP850, CP852, ASCII7 };

// UTF-8 to an 8-bit code page; a character the page lacks becomes `replacement`.
std::string FromUtf8(std::string_view utf8, TCodePage page, char replacement = '?');
// The same, appended to `out` (no temporary per line at a file's edge).
void AppendFromUtf8(std::string& out, std::string_view utf8, TCodePage page, char replacement = '?');
std::string ToUtf8(std::string_view bytes, TCodePage page);
inline std::string Utf8ToAnsi(std::string_view utf8) { return FromUtf8(utf8, TCodePage::CP1252); }
inline std::string AnsiToUtf8(std::string_view ansi) { return ToUtf8(ansi, TCodePage::CP1252); }
// "One byte per character, '?' above 127": what an 8-bit digest of a text sees.
std::string OneBytePerChar(std::string_view utf8);
bool IsValidUtf8(std::string_view s);

// UTF-8 steps for the text helpers: the code point at `i` (advancing `i`),
// 0xFFFFFFFF for a malformed byte (skipped); and appending one code point.
uint32_t NextCodePoint(std::string_view s, size_t& i);
void AppendCodePoint(std::string& out, uint32_t cp);

}  // namespace rtl
