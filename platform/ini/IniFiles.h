#pragma once
// INI files: case-insensitive sections and keys, typed reads with defaults in
// the process format, writes kept in memory and flushed by UpdateFile (a
// TIniFile flushes after every write, as the till's code expects).
#include <memory>
#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace ini {

class TCustomIniFile {
public:
    virtual ~TCustomIniFile();
    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    double ReadFloat(const std::string& section, const std::string& key, double def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;  // "1"/"0"
    rtl::TDateTime ReadDate(const std::string& section, const std::string& key, rtl::TDateTime def) const;
    rtl::TDateTime ReadDateTime(const std::string& section, const std::string& key, rtl::TDateTime def) const;
    rtl::TDateTime ReadTime(const std::string& section, const std::string& key, rtl::TDateTime def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteFloat(const std::string& section, const std::string& key, double value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void WriteDate(const std::string& section, const std::string& key, rtl::TDateTime value);
    void WriteDateTime(const std::string& section, const std::string& key, rtl::TDateTime value);
    void WriteTime(const std::string& section, const std::string& key, rtl::TDateTime value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    void ReadSections(rtl::TStringList& out) const;
    void ReadSection(const std::string& section, rtl::TStringList& keys) const;
    void ReadSectionValues(const std::string& section, rtl::TStringList& lines) const;  // "KEY=VALUE"
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    // Whole content as INI text (CR LF lines) and back.
    std::string GetText() const;
    void SetText(const std::string& text);

    virtual void UpdateFile();  // writes the file (temp name + rename); EInOutError on failure
    std::string FileBytes() const;  // what UpdateFile writes: the text in the file's code page

protected:
    explicit TCustomIniFile(std::string fileName, rtl::TCodePage page);
    virtual void Changed();  // after each write
    struct Data;
    std::unique_ptr<Data> FData;
    std::string FFileName;
    rtl::TCodePage FPage;
};

// Reads the file once; every write goes to disk at once.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const std::string& fileName, rtl::TCodePage page = rtl::TCodePage::CP1252);

protected:
    void Changed() override;
};

// Writes stay in memory until UpdateFile. With an empty file name it is a
// pure in-memory INI loaded with SetText.
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(const std::string& fileName = {}, rtl::TCodePage page = rtl::TCodePage::CP1252);
    void UpdateFile() override;  // no-op without a file name
};

}  // namespace ini
