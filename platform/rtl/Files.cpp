/*
 * Path handling, whole-file reading and writing, temporary files and mask matching over POSIX
 * calls. Content is read through a handle that closes itself. A replacement goes to a temporary
 * file beside the target, which is then renamed over it, so a reader finds the old content or the
 * new one and not a mixture. The durable and the quick replace share that path and differ in
 * whether file and folder are synced. Opening, reading and replacing whole files report failure by
 * throwing EInOutError with the system's error text, while the other operations return false, -1
 * or an empty string. The one state kept between calls is the application folder override.
 */
#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/rtl/SysUtils.h"

namespace fs = std::filesystem;

namespace rtl {
namespace {

// Held inside a function so that it is constructed on first use, whatever order other static
// objects start in.
std::string& AppPathOverride() {
    static std::string path;
    return path;
}

[[noreturn]] void IoError(const std::string& what, const std::string& path, int err) {
    throw EInOutError(what + " \"" + path + "\". " + std::strerror(err));
}

// Both slashes count as delimiters, so paths written in the Windows manner split too.
size_t LastDelim(const std::string& path) { return path.find_last_of("/\\"); }

// Bytes outside a-z pass unchanged, so accented UTF-8 letters still compare by exact case.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Matches byte by byte, ignoring ASCII case. Apart from the recursion at a star, both pointers
// advance together: "LOG7.txt" against "log[0-9]*" passes l, o, g, then 7 in the range, and the
// final star accepts the rest.
bool Match(const char* n, const char* m) {
    while (*m) {
        if (*m == '*') {
            while (*m == '*') ++m;
            if (!*m) return true;
            // Tries the rest of the mask at each remaining position. That rest is not empty and
            // does not begin with a star, so it cannot match the end of the name, and running out
            // means no match.
            for (; *n; ++n)
                if (Match(n, m)) return true;
            return false;
        }
        if (!*n) return false;
        if (*m == '[') {
            const char* end = std::strchr(m, ']');
            // A set that is never closed matches nothing, rather than standing for a literal
            // bracket.
            if (!end) return false;
            bool neg = m[1] == '!';
            bool hit = false;
            for (const char* q = m + 1 + (neg ? 1 : 0); q < end; ++q) {
                // A range needs its upper end before the bracket; in "[a-]" the dash is therefore
                // an ordinary character.
                if (q + 2 < end && q[1] == '-') {
                    if (UpperAscii(*n) >= UpperAscii(q[0]) && UpperAscii(*n) <= UpperAscii(q[2])) hit = true;
                    // With the loop's own step this passes the three characters of the range.
                    q += 2;
                } else if (UpperAscii(*q) == UpperAscii(*n)) {
                    hit = true;
                }
            }
            // Fails on a miss in a plain set or a hit in a negated one. An empty "[]" thus matches
            // no character, and "[!]" matches any one.
            if (hit == neg) return false;
            m = end + 1;
            ++n;
            continue;
        }
        if (*m != '?' && UpperAscii(*m) != UpperAscii(*n)) return false;
        ++m;
        ++n;
    }
    return !*n;
}

}  // namespace

char PathDelim() { return '/'; }

bool FileExists(const std::string& path) {
    struct stat st{};
    // stat follows links, so a link counts as what it points to and a dangling one as missing.
    // Devices and pipes count as files.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(ExcludeTrailingPathDelimiter(path), ec);
    // The answer comes from the folder's presence, not from `ec`, so a folder that already existed
    // is a success.
    return DirectoryExists(path);
}

// The existence test keeps folders out. For a link to a file, unlink removes the link and leaves
// its target.
bool DeleteFile(const std::string& path) { return FileExists(path) && ::unlink(path.c_str()) == 0; }

// An existing file at `to` is replaced in one step. A move to another file system fails, as rename
// does not copy.
bool RenameFile(const std::string& from, const std::string& to) {
    return !from.empty() && ::rename(from.c_str(), to.c_str()) == 0;
}

// Holds the whole content in memory. The copy is synced to disk, and takes the permissions of the
// file it replaces or the default ones, not those of the source.
bool CopyFile(const std::string& from, const std::string& to) {
    try {
        WriteFileBytes(to, ReadFileBytes(from));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

std::string ExtractFilePath(const std::string& path) {
    const size_t p = LastDelim(path);
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileDir(const std::string& path) {
    const size_t p = LastDelim(path);
    if (p == std::string::npos) return {};
    // A file directly under the root keeps its "/": "/a.txt" gives "/", while "/x/a.txt" gives
    // "/x".
    return p == 0 ? path.substr(0, 1) : path.substr(0, p);
}

std::string ExtractFileName(const std::string& path) {
    const size_t p = LastDelim(path);
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
    // Searching for the dot and the delimiters together keeps a dot in a folder name from
    // counting: in "/x.d/log" the last hit is the slash, so there is no extension.
    const size_t p = path.find_last_of("./\\");
    return p == std::string::npos || path[p] != '.' ? std::string() : path.substr(p);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    const size_t p = path.find_last_of("./\\");
    if (p == std::string::npos || path[p] != '.') return path + ext;
    return path.substr(0, p) + ext;
}

// An empty path becomes "/", the root, so callers for whom empty means "none" must test for it
// first.
std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (!path.empty() && path.back() == '/') return path;
    return path + '/';
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
    std::string s = path;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string NativePath(const std::string& path) {
    std::string s = path;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

int64_t FileSize(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

namespace {

// A file open for reading, closed however the reader leaves.
class ReadHandle {
public:
    // A constructor that throws gets no destructor call, so the descriptor is closed by hand
    // before the second error is raised.
    explicit ReadHandle(const std::string& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) IoError("Cannot open file", path, errno ? errno : ENOENT);
        struct stat st{};
        if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
            // Taken before close, which may change errno.
            const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd_);
            IoError("Cannot open file", path, err);
        }
        size_ = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    }
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;
    ~ReadHandle() { ::close(fd_); }
    size_t Size() const { return size_; }  // what the file held when opened (0 when it has no size)
    // Up to `n` bytes into `to`; 0 at the end.
    size_t Read(char* to, size_t n) {
        for (;;) {
            const ssize_t r = ::read(fd_, to, n);
            if (r >= 0) return static_cast<size_t>(r);
            if (errno != EINTR) IoError("Cannot read file", path_, errno);
        }
    }

private:
    // A reference, not a copy: the caller's path must outlive the handle.
    const std::string& path_;
    int fd_;
    size_t size_ = 0;
};

}  // namespace

std::string ReadFileBytes(const std::string& path) {
    ReadHandle in(path);
    // Read straight into the text, sized from the file; what a file that grows meanwhile adds is
    // appended until its end.
    std::string bytes(in.Size(), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t n = in.Read(bytes.data() + done, bytes.size() - done);
        // The file shrank after it was opened; the resize below then drops the zeros that were not
        // overwritten.
        if (n == 0) break;
        done += n;
    }
    bytes.resize(done);
    // This loop also reads the whole of a source that reports no size, such as a pipe.
    char more[4096];
    while (const size_t n = in.Read(more, sizeof more)) bytes.append(more, n);
    return bytes;
}

// The view is valid during the call only, as the next read reuses the buffer. Parts end wherever a
// read ends, so a line or a multi-byte character may be split between two of them.
void ReadFileInParts(const std::string& path, const std::function<void(std::string_view)>& part) {
    ReadHandle in(path);
    constexpr size_t kBuffer = 256 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kBuffer]);
    for (;;) {
        const size_t n = in.Read(buffer.get(), kBuffer);
        if (n == 0) break;
        part(std::string_view(buffer.get(), n));
    }
}

namespace {

// mkstemp requires the six X at the very end and puts the unique characters in their place.
const char* const kReplaceSuffix = ".tmpXXXXXX";

// Removes the temporary files of replaces of `path` that no process is writing: a replace
// holds a lock on its file while it writes, which ends with its process. With minAge, only
// files untouched for that long (a replace that has just made its file and not yet locked it
// keeps it).
int RemoveReplaceLeftovers(const std::string& path, std::chrono::seconds minAge) {
    const std::string folder = ExtractFilePath(path);
    const std::string prefix = ExtractFileName(path) + ".tmp";
    // Less 4 for the ".tmp" that the prefix already has: for "a.txt" it is 9 + 10 - 4 = 15, the
    // length of "a.txt.tmp" and six characters.
    const size_t size = prefix.size() + std::strlen(kReplaceSuffix) - 4;
    int removed = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder.empty() ? std::string(".") : folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() != size || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::error_code ec2;
        if (!e.is_regular_file(ec2)) continue;
        if (minAge.count() > 0) {
            const auto written = fs::last_write_time(e.path(), ec2);
            if (ec2 || fs::file_time_type::clock::now() - written < minAge) continue;
        }
        const int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        // The lock is tried without waiting: failure means that a live process is still writing
        // the file, which then stays.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && fs::remove(e.path(), ec2)) ++removed;
        ::close(fd);
    }
    return removed;
}

void Replace(const std::string& path, const std::string& bytes, bool sync) {
    // Made in the target's own folder, because rename works only within one file system.
    std::string tmp = path + kReplaceSuffix;
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) IoError("Cannot create file", path, errno);
    // Held until the file is renamed or the process ends, so that a later replace can tell
    // this file from one a stop left behind.
    ::flock(fd, LOCK_EX);
    if (!WriteAll(fd, bytes)) {
        const int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        IoError("Cannot write file", path, err);
    }
    // Keep the permissions of the file being replaced, else the usual ones.
    struct stat st{};
    // mkstemp creates the file for its owner alone, so without this step a replace would take away
    // other users' access.
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        // The mask can be read only by setting it, so it is put back at once. With a mask of 022 a
        // new file gets 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if ((sync && ::fsync(fd) != 0) || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        IoError("Cannot write file", path, err);
    }
    // The name passes to the new content in one step. With `sync` the data is on disk by now, so
    // the name cannot survive a power cut pointing to content that did not.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        IoError("Cannot write file", path, err);
    }
    // The rename is a change of the folder, which needs a sync of its own to last.
    if (sync) SyncParentFolder(path);
    // What an earlier replace of the same file left when its process was stopped.
    RemoveReplaceLeftovers(path, std::chrono::seconds(2));
}

}  // namespace

// Goes on after partial writes and interruptions. On false errno tells why, and part of the bytes
// may already be written.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // A write of nothing sets no errno, and callers build their message from it.
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads from `offset` without moving the position of `from`, and writes at the current position of
// `to`, which advances. On false a part may have been copied.
bool CopyFileRange(int from, int64_t offset, int64_t bytes, int to) {
    off64_t de = offset;
    while (bytes > 0) {
        const ssize_t n = ::copy_file_range(from, &de, to, nullptr, static_cast<size_t>(bytes), 0);
        if (n > 0) {
            bytes -= n;
            continue;
        }
        if (n == 0) {  // past the end of `from`
            errno = EIO;
            return false;
        }
        if (errno == EINTR) continue;
        // Files the kernel does not copy between (other file systems, an output opened for appending):
        // the rest through a buffer.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
            return false;
        // `de` and `bytes` already reflect what the kernel copied, so the buffered loop resumes
        // exactly there.
        break;
    }
    constexpr int64_t kPedaco = int64_t{1} << 20;
    std::unique_ptr<char[]> buffer;
    if (bytes > 0) buffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(std::min(bytes, kPedaco)));
    while (bytes > 0) {
        const ssize_t n = ::pread(from, buffer.get(), static_cast<size_t>(std::min(bytes, kPedaco)), de);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        if (!WriteAll(to, std::string_view(buffer.get(), static_cast<size_t>(n)))) return false;
        de += n;
        bytes -= n;
    }
    return true;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) { Replace(path, bytes, true); }

// Readers still see the old or the new file whole, but without a sync a power cut may lose the new
// content.
void ReplaceFileBytes(const std::string& path, const std::string& bytes) { Replace(path, bytes, false); }

// Writes into the existing file, keeping its inode and permissions, and does not create a missing
// one. The file never shrinks: 5 bytes over a file of 8 are followed by 3 of `pad`. A longer
// content extends it.
bool OverwriteFileBytes(const std::string& path, const std::string& bytes, char pad) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool ok = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string copy = bytes;
        if (static_cast<off_t>(copy.size()) < st.st_size) copy.append(static_cast<size_t>(st.st_size) - copy.size(), pad);
        // One call and no retry: a partial write returns false with the file already changed.
        ok = ::pwrite(fd, copy.data(), copy.size(), 0) == static_cast<ssize_t>(copy.size());
    }
    ::close(fd);
    return ok;
}

// With no minimum age the lock alone protects a file, so call this when no replace of `path` can
// be just starting.
int RemoveCutReplaces(const std::string& path) { return RemoveReplaceLeftovers(path, std::chrono::seconds(0)); }

bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncParentFolder(const std::string& path) {
    const std::string folder = ExtractFilePath(path);
    // A bare file name has no folder part, and its parent is then the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string ApplicationExeName() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ApplicationPath() {
    if (!AppPathOverride().empty()) return AppPathOverride();
    return ExtractFilePath(ApplicationExeName());
}

void SetApplicationPath(const std::string& folder) {
    // Empty removes the override; adding the delimiter to it would make the root the application
    // folder.
    AppPathOverride() = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
}

std::string GetTempDir() {
    const char* t = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    return IncludeTrailingPathDelimiter(t && *t ? t : "/tmp");
}

// The caller owns the descriptor, and the file's space is freed once it is closed. Returns -1 when
// neither way works.
int OpenUnnamedTempFile(const std::string& prefix) {
    // No name at all where the folder's file system allows it; else named for the instant between
    // its creation and its unlinking.
    int fd = ::open(GetTempDir().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string model = GetTempDir() + prefix + "_XXXXXX";
    fd = ::mkostemp(model.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(model.c_str());
    return fd;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    // By the old convention this means every file, even a name without a dot such as "Makefile",
    // which the matcher would refuse.
    if (mask == "*.*") return true;
    return Match(name.c_str(), mask.c_str());
}

}  // namespace rtl
