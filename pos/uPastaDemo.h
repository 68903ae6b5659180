#pragma once
// The demo till's files beside the program: the PAF settings naming the
// till 001 and the non-fiscal stand-in printer (writing to "impressora.txt"
// in the same folder), and the stand-in's own settings with the serial number
// the demo data base binds to the till. Files already there are kept.
#include <string>

namespace pos {

void PreparaPastaDemo(const std::string& pasta);

}  // namespace pos
