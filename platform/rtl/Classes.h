#pragma once
// String lists.
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Encoding.h"

namespace rtl {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& operator[](int i) const;
    std::string& operator[](int i);
    const std::string& Strings(int i) const { return (*this)[i]; }
    void SetStrings(int i, std::string value);
    int Add(std::string s);  // index of the line; sorted lists insert in order
    void Insert(int index, std::string s);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    void AddStrings(const TStringList& other);
    int IndexOf(std::string_view s) const;
    int IndexOfName(std::string_view name) const;
    bool Find(std::string_view s, int& index) const;  // sorted lists
    void Sort();
    void Exchange(int a, int b);

    // Name=Value lines; names compare case-insensitively.
    std::string Values(std::string_view name) const;
    void SetValues(std::string_view name, std::string_view value);  // empty value removes the line
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    char NameValueSeparator = '=';

    // Text joins with CR LF (LineBreak); setting it splits at CR LF, LF or CR.
    std::string Text() const;
    void SetText(std::string_view text);
    std::string LineBreak = "\r\n";
    std::string CommaText() const;
    void SetCommaText(std::string_view text);
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);
    char Delimiter = ',';
    char QuoteChar = '"';
    bool StrictDelimiter = false;

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates = TDuplicates::dupIgnore;
    bool CaseSensitive = false;

    // Files: content converted from/to the code page; lines saved with LineBreak.
    void LoadFromFile(const std::string& path, TCodePage page = TCodePage::UTF8);  // EInOutError
    void SaveToFile(const std::string& path, TCodePage page = TCodePage::UTF8) const;

    std::vector<std::string>& Items() { return FItems; }
    const std::vector<std::string>& Items() const { return FItems; }

private:
    std::vector<std::string> FItems;
    bool FSorted = false;
};

}  // namespace rtl
