#pragma once
// The writes the program's own code makes in this test program, watched: the program is linked with
// --wrap=write, so every write(2) of the tree's libraries passes through here on its way to the system.
// A test sees which file each one went to, with its bytes, in the order they were made (all threads).
#include <string>
#include <vector>

namespace escritas {

struct TEscrita {
    std::string arquivo;  // the file the descriptor was open on (/proc/self/fd), as the system names it
    std::string bytes;    // what was written
};

// Records from now on, until Para, which returns the writes recorded.
void Observa();
std::vector<TEscrita> Para();

}  // namespace escritas
