#pragma once
// The IBGE table of municipality codes.
#include <string_view>

namespace validador {

// True when the text is one of the 7-digit codes of the table (9999999, abroad, included).
bool MunicipioIBGE(std::string_view codigo);

}  // namespace validador
