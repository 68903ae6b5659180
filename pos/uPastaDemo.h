#pragma once
// The demo till's files beside the program: the PAF settings naming the
// till 001 and the non-fiscal stand-in printer (writing to "impressora.txt"
// in the same folder), and the stand-in's own settings with the serial number
// the demo data base binds to the till. Files already there are kept.
#include <string>

namespace pos {

void PreparaPastaDemo(const std::string& pasta);

// The same till on a simulated fiscal printer instead of the stand-in: a Bematech (the program
// quendor-ecfsim, serial number kSerieECFSimulada) on the port "ECF-BEMATECH" of the folder,
// which the simulator makes; the data base's till 001 is bound to that printer.
extern const char* const kSerieECFSimulada;
void PreparaPastaDemoECF(const std::string& pasta);

}  // namespace pos
