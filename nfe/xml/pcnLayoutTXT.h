#pragma once
// The TXT form of the NF-e: the layout of each version, one line per record,
// that the tag writer fills while it writes the XML.
#include <string>

namespace nfe {

// The layout text of version "1.10", "2.00" or "3.10" (each line upper-cased
// and ended by LF CR); empty for any other version.
std::string CarregarLayoutTXT(const std::string& versao);
// Appends one upper-cased line with its LF CR.
void AdicionarLinhaLayout(std::string& layout, const std::string& linha);

}  // namespace nfe
