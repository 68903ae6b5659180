#pragma once
// Files and folders, with the names the till's code uses.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rtl {

char PathDelim();  // '/' here
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);  // replaces `to`
bool CopyFile(const std::string& from, const std::string& to);
std::string ExtractFilePath(const std::string& path);  // with the trailing delimiter
std::string ExtractFileDir(const std::string& path);   // without it
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);   // with the dot
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
// A path written the Windows way ("Dados\\DADOS.GDB") with this platform's separator.
std::string NativePath(const std::string& path);
int64_t FileSize(const std::string& path);  // -1 when missing
std::string ReadFileBytes(const std::string& path);  // EInOutError
// The file's bytes handed to `part` in pieces of a fixed buffer, first to last, none kept or copied
// (a digest of a large file without holding it); EInOutError when it cannot be opened or read.
void ReadFileInParts(const std::string& path, const std::function<void(std::string_view)>& part);
// Durable replace: a temporary name in the same folder, fsync, rename over `path`, folder fsync.
// A replace also removes the temporary files an earlier replace of `path` left when its process
// was stopped (untouched for two seconds and written by no one).
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The same replace without the syncs: atomic for every reader, on disk when the file system commits it.
void ReplaceFileBytes(const std::string& path, const std::string& bytes);
// Overwrites an existing regular file from its start with one write of `bytes`, padded with `pad` to
// the length the file had (never shorter, so no tail of a longer content is left behind), without
// waiting for the disk. False when the file is missing, not a regular file, or the write fails.
bool OverwriteFileBytes(const std::string& path, const std::string& bytes, char pad);
// The temporary files of replaces of `path` that a stop cut short (one a replace under way is
// writing stays); the number removed.
int RemoveCutReplaces(const std::string& path);
// All of `bytes` written to the open file `fd` at its position (a write a signal cut short goes
// on); false, with errno set, when the disk refuses them.
bool WriteAll(int fd, std::string_view bytes);
// `bytes` bytes of the open file `from`, from `offset` on, written to the open file `to` at its
// position: copied by the kernel where it can (the bytes never pass through this process), else
// read and written through a buffer. False, with errno set, when they could not be read (a file
// shorter than that: EIO) or written.
bool CopyFileRange(int from, int64_t offset, int64_t bytes, int to);
bool SyncFile(const std::string& path);          // fsync of a file written by other means
bool SyncParentFolder(const std::string& path);  // fsync of the folder holding `path`
// Folder of the running program (with trailing delimiter); tests point it elsewhere.
std::string ApplicationPath();
void SetApplicationPath(const std::string& folder);
std::string ApplicationExeName();  // full path of the running program
std::string GetTempDir();          // with trailing delimiter
// A temporary file of the temporary folder, open for reading and writing, that no name reaches: a
// process stopped at any point leaves nothing behind, and its data go when the descriptor is
// closed. -1, with errno set, when none can be made.
int OpenUnnamedTempFile(const std::string& prefix);
bool MatchesMask(const std::string& name, const std::string& mask);  // "*.txt", "BE??.*"

}  // namespace rtl
