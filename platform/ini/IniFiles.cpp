/*
 * Holds an INI file in memory as ordered sections of lines and reads and writes typed values
 * through their text. The constructor and SetText parse the text into Data; lookups go by a
 * trimmed, lower-cased name through hash indexes that store positions in the vectors, so erasing
 * has to rebuild them. The typed methods go through ReadString and WriteString, and a write ends
 * in Changed, which does nothing in the base and writes the file in TIniFile. Comments and line
 * order survive a rewrite, while blank lines and the spacing around keys and values do not.
 */
#include "platform/ini/IniFiles.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"

namespace ini {

namespace {

// Names are compared trimmed and without case; each name keeps its folded
// form, so that a search folds only the name it looks for.
std::string Fold(const std::string& name) {
    std::string t = rtl::Trim(name);
    // A byte of 0x80 or above is part of a multi-byte UTF-8 character, which the A to Z loop below
    // cannot fold, so the whole name goes to AnsiLowerCase.
    for (const char c : t)
        if (static_cast<unsigned char>(c) >= 0x80) return rtl::AnsiLowerCase(t);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

// A name's folded form for a search: made in `buf` when the name is plain
// ASCII and fits (no text allocated), else by Fold into `spill`.
struct FoldedName {
    // view points into this object's own buf or spill, so it may be used only while the object
    // lives; for a temporary, that is until the full expression ends. Both paths must agree with
    // Fold, or a search would miss names stored in Fold's form.
    explicit FoldedName(std::string_view name) {
        size_t b = 0, e = name.size();
        while (b < e && static_cast<unsigned char>(name[b]) <= ' ') ++b;
        while (e > b && static_cast<unsigned char>(name[e - 1]) <= ' ') --e;
        if (e - b <= sizeof buf) {
            size_t n = 0;
            for (size_t i = b; i < e; ++i) {
                const char c = name[i];
                if (static_cast<unsigned char>(c) >= 0x80) break;
                buf[n++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
            if (n == e - b) {
                view = std::string_view(buf, n);
                return;
            }
        }
        spill = Fold(std::string(name));
        view = spill;
    }
    char buf[64];
    std::string spill;
    std::string_view view;
};

struct Line {
    // fold is made from the member key, not from k, which is moved from by then; this relies on
    // key being declared before fold.
    Line(std::string k, std::string v) : key(std::move(k)), value(std::move(v)), fold(Fold(key)) {}
    std::string key;    // empty for a comment line
    std::string value;  // the comment text when key is empty
    std::string fold;
};

struct Section {
    explicit Section(std::string n) : name(std::move(n)), fold(Fold(name)) {}
    std::string name;
    std::vector<Line> lines;
    std::string fold;
    // The place of each key's first line by its folded name, so that a key is found in a
    // time independent of the section's size.
    std::unordered_map<std::string, size_t> keys;

    void Add(Line l) {
        // emplace keeps an existing entry, so the first of duplicate keys wins: with A=1 and then
        // a=2, the entry "a" stays at place 0 and reads give 1.
        if (!l.key.empty()) keys.emplace(l.fold, lines.size());
        lines.push_back(std::move(l));
        rendered = false;
    }
    // The pointer leads into lines and holds only until the next Add or Erase.
    Line* Key(std::string_view folded) {
        const auto it = keys.find(std::string(folded));
        return it == keys.end() ? nullptr : &lines[it->second];
    }
    const Line* Key(std::string_view folded) const { return const_cast<Section*>(this)->Key(folded); }
    // Lines after i move down one place, so the positions are all made anew. If the erased key had
    // a duplicate further down, that line is now the one found.
    void Erase(size_t i) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        keys.clear();
        for (size_t j = 0; j < lines.size(); ++j)
            if (!lines[j].key.empty()) keys.emplace(lines[j].fold, j);
        rendered = false;
    }
    // The section as text, kept until one of its lines changes.
    mutable std::string text;
    mutable bool rendered = false;

    // Only changed sections are rendered again, which helps a TIniFile that builds its whole text
    // on each write. Code that alters a line directly must clear rendered, as WriteString does, or
    // the old text would be written.
    const std::string& Text() const {
        if (!rendered) {
            text = "[" + name + "]\r\n";
            for (const auto& l : lines) {
                if (l.key.empty()) {
                    text += l.value;
                } else {
                    text += l.key;
                    text += '=';
                    text += l.value;
                }
                text += "\r\n";
            }
            rendered = true;
        }
        return text;
    }
};

// Values written between matching quotes lose them, as the system's INI reader does.
std::string Unquote(std::string v) {
    // The size test leaves a lone quote alone, since it is both first and last character. At most
    // one pair goes: ""5"" gives "5".
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

}  // namespace

struct TCustomIniFile::Data {
    std::vector<std::string> header;  // comment lines before the first section
    std::vector<Section> sections;
    // Each section's place by its folded name, so that a file of many sections is read in
    // time linear in its size.
    std::unordered_map<std::string, size_t> index;

    Section* Find(const std::string& name) {
        const FoldedName f(name);
        const auto it = index.find(std::string(f.view));
        return it == index.end() ? nullptr : &sections[it->second];
    }
    const Section* Find(const std::string& name) const { return const_cast<Data*>(this)->Find(name); }

    // The reference points into the sections vector, which may move when another section is
    // created, so it must not be held across a further Get. Headers that differ only in case or
    // outer spaces share one section, under the first spelling.
    Section& Get(const std::string& name) {
        if (Section* s = Find(name)) return *s;
        sections.push_back(Section(rtl::Trim(name)));
        index.emplace(sections.back().fold, sections.size() - 1);
        return sections.back();
    }

    void Reindex() {
        index.clear();
        for (size_t i = 0; i < sections.size(); ++i) index.emplace(sections[i].fold, i);
    }

    static const Line* FindKey(const Section& s, const std::string& key) { return s.Key(FoldedName(key).view); }

    void Parse(const std::string& text) {
        header.clear();
        sections.clear();
        index.clear();
        rtl::TStringList lines;
        lines.SetText(text);
        Section* current = nullptr;
        for (const std::string& raw : lines.Items()) {
            const std::string t = rtl::Trim(raw);
            if (t.empty()) continue;
            if (t.front() == '[' && t.back() == ']') {
                current = &Get(t.substr(1, t.size() - 2));
                continue;
            }
            const bool comment = t.front() == ';' || t.front() == '#';
            const size_t eq = t.find('=');
            if (current) current->rendered = false;
            // Lines without a key, such as ;a=1, =5 or plain words, are stored with an empty key:
            // they are written back, but no search finds them.
            if (comment || eq == std::string::npos || eq == 0) {
                if (current) current->Add(Line({}, t));
                else header.push_back(t);
                continue;
            }
            if (!current) current = &Get("");
            // Only the first = splits the line, so x=a=b gives the key x and the value a=b.
            current->Add(Line(rtl::Trim(t.substr(0, eq)), rtl::Trim(t.substr(eq + 1))));
        }
    }

    std::string Text() const {
        size_t size = 0;
        for (const auto& h : header) size += h.size() + 2;
        // This pass renders and measures the sections, and the loop below reuses the cached text.
        // The 2 leaves room for the line break put before a section.
        for (const auto& s : sections) size += s.Text().size() + 2;
        std::string out;
        out.reserve(size);
        for (const auto& h : header) {
            out += h;
            out += "\r\n";
        }
        // After header comments the first section also gets an empty line before it; otherwise the
        // text starts directly with its header.
        bool first = header.empty();
        for (const auto& s : sections) {
            if (!first) out += "\r\n";
            first = false;
            out += s.Text();
        }
        return out;
    }
};

TCustomIniFile::TCustomIniFile(std::string fileName, rtl::TCodePage page)
    : FData(std::make_unique<Data>()), FFileName(std::move(fileName)), FPage(page) {
    if (!FFileName.empty() && rtl::FileExists(FFileName)) {
        std::string bytes = rtl::ReadFileBytes(FFileName);
        rtl::TCodePage p = FPage;
        // Left in place, the byte order mark would stand before the first [ and keep that line
        // from being taken as a section header.
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            bytes.erase(0, 3);
            p = rtl::TCodePage::UTF8;
        }
        // Parse is called rather than SetText because loading is not a change and must not reach
        // Changed.
        FData->Parse(rtl::ToUtf8(bytes, p));
    }
}

// Defined here, where Data is complete, because unique_ptr cannot delete an incomplete type.
TCustomIniFile::~TCustomIniFile() = default;

std::string TCustomIniFile::ReadString(const std::string& section, const std::string& key,
                                       const std::string& def) const {
    const Section* s = FData->Find(section);
    if (!s) return def;
    const Line* l = Data::FindKey(*s, key);
    return l ? Unquote(l->value) : def;
}

int TCustomIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    std::string v = ReadString(section, key, "");
    // 0x1F becomes $1F, the Pascal form of a hexadecimal number; a bare 0x is passed on as it is.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) v = "$" + v.substr(2);
    return rtl::StrToIntDef(v, def);
}

double TCustomIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
    return rtl::StrToFloatDef(ReadString(section, key, ""), def);
}

bool TCustomIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return rtl::StrToBoolDef(ReadString(section, key, ""), def);
}

rtl::TDateTime TCustomIniFile::ReadDate(const std::string& section, const std::string& key,
                                        rtl::TDateTime def) const {
    return rtl::StrToDateDef(ReadString(section, key, ""), def);
}

rtl::TDateTime TCustomIniFile::ReadDateTime(const std::string& section, const std::string& key,
                                            rtl::TDateTime def) const {
    rtl::TDateTime v = 0;
    return rtl::TryStrToDateTime(ReadString(section, key, ""), v) ? v : def;
}

rtl::TDateTime TCustomIniFile::ReadTime(const std::string& section, const std::string& key,
                                        rtl::TDateTime def) const {
    rtl::TDateTime v = 0;
    return rtl::TryStrToTime(ReadString(section, key, ""), v) ? v : def;
}

void TCustomIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    Section& s = FData->Get(section);
    if (Line* l = s.Key(FoldedName(key).view)) {
        // An equal value keeps the cached text, but Changed still runs, so a TIniFile writes the
        // file even then.
        if (l->value != value) {
            l->value = value;
            s.rendered = false;
        }
    } else {
        s.Add(Line(rtl::Trim(key), value));
    }
    Changed();
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, rtl::IntToStr(value));
}

void TCustomIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    WriteString(section, key, rtl::FloatToStr(value));
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TCustomIniFile::WriteDate(const std::string& section, const std::string& key, rtl::TDateTime value) {
    WriteString(section, key, rtl::DateToStr(value));
}

void TCustomIniFile::WriteDateTime(const std::string& section, const std::string& key, rtl::TDateTime value) {
    WriteString(section, key, rtl::DateTimeToStr(value));
}

void TCustomIniFile::WriteTime(const std::string& section, const std::string& key, rtl::TDateTime value) {
    WriteString(section, key, rtl::TimeToStr(value));
}

bool TCustomIniFile::SectionExists(const std::string& section) const { return FData->Find(section) != nullptr; }

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& key) const {
    const Section* s = FData->Find(section);
    return s && Data::FindKey(*s, key);
}

void TCustomIniFile::ReadSections(rtl::TStringList& out) const {
    out.Clear();
    for (const auto& s : FData->sections) out.Add(s.name);
}

void TCustomIniFile::ReadSection(const std::string& section, rtl::TStringList& keys) const {
    keys.Clear();
    if (const Section* s = FData->Find(section))
        for (const auto& l : s->lines)
            if (!l.key.empty()) keys.Add(l.key);
}

// Gives the values as stored, with the quotes that ReadString would remove, and lists a duplicate
// key once for each of its lines.
void TCustomIniFile::ReadSectionValues(const std::string& section, rtl::TStringList& lines) const {
    lines.Clear();
    if (const Section* s = FData->Find(section))
        for (const auto& l : s->lines)
            if (!l.key.empty()) lines.Add(l.key + "=" + l.value);
}

void TCustomIniFile::EraseSection(const std::string& section) {
    auto& v = FData->sections;
    bool erased = false;
    for (auto it = v.begin(); it != v.end();) {
        if (it->fold == Fold(section)) {
            it = v.erase(it);
            erased = true;
        } else {
            ++it;
        }
    }
    if (erased) {
        // Later sections have moved down: with A, B, C, erasing A puts B at 0 instead of 1, and
        // the old places would lead lookups to the wrong section.
        FData->Reindex();
        Changed();
    }
}

void TCustomIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Section* s = FData->Find(section);
    if (!s) return;
    if (const Line* l = s->Key(FoldedName(key).view)) {
        s->Erase(static_cast<size_t>(l - s->lines.data()));
        Changed();
    }
}

std::string TCustomIniFile::GetText() const { return FData->Text(); }

void TCustomIniFile::SetText(const std::string& text) {
    // The text replaces all that was held and is taken as UTF-8; FPage matters only when loading
    // and in FileBytes.
    FData->Parse(text);
    Changed();
}

void TCustomIniFile::UpdateFile() {
    if (FFileName.empty()) return;
    rtl::WriteFileBytes(FFileName, FileBytes());
}

std::string TCustomIniFile::FileBytes() const { return rtl::FromUtf8(FData->Text(), FPage); }

void TCustomIniFile::Changed() {}

TIniFile::TIniFile(const std::string& fileName, rtl::TCodePage page) : TCustomIniFile(fileName, page) {}

// Each write thus puts the whole file on disk, so a long run of writes costs less in a
// TMemIniFile.
void TIniFile::Changed() { UpdateFile(); }

TMemIniFile::TMemIniFile(const std::string& fileName, rtl::TCodePage page) : TCustomIniFile(fileName, page) {}

// Changed keeps its empty base version in this class, so changes are lost unless the owner calls
// this before the object goes.
void TMemIniFile::UpdateFile() { TCustomIniFile::UpdateFile(); }

}  // namespace ini
