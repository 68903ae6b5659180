#pragma once
// A fresh folder for one test, removed with everything in it at the end.
#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder, with a trailing '/'.
    const std::string& Path() const { return FPath; }
    // Path of a name inside the folder ("imagens/FundoSplash.jpg"); creates no file.
    std::string File(const std::string& name) const { return FPath + name; }
    // Writes `bytes` to a file inside the folder, creating its subfolders; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string FPath;
};

}  // namespace testsupport
