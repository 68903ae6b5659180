// What tells one state of a file from another without reading it.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <string>

namespace rtl {

struct TFileStamp {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedNs = 0;  // contents
    int64_t ChangedNs = 0;   // contents or attributes
    bool Regular = false;
    bool operator==(const TFileStamp&) const = default;
};

inline int64_t StampNs(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// False when the file is missing.
inline bool GetFileStamp(const std::string& path, TFileStamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    stamp = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), st.st_size,
             StampNs(st.st_mtim),            StampNs(st.st_ctim),            S_ISREG(st.st_mode)};
    return true;
}

// The wall clock in the time stamps' own scale.
inline int64_t NowStampNs() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return StampNs(t);
}

}  // namespace rtl
