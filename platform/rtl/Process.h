#pragma once
// Starting another program that outlives the till (the TEF manager and the like).
#include <string>
#include <vector>

namespace rtl {

// Starts PROGRAM with ARGS in FOLDER (empty: the current one), detached from the caller: it is
// not the caller's child, and it gets only the standard streams; no other descriptor of the
// caller (data base, lock, log and device files) stays open in it, so the caller's files are
// free as soon as the caller ends. False when it could not be started (errno is set).
bool StartDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder);

}  // namespace rtl
