#pragma once
// The NFC-e consultation pages of the list the authorities publish for the "urlChave" of layout
// 4.00 (at most 85 characters), one per state and environment.
#include <string>

#include "dfe/pcnConversao.h"

namespace nfe {

// The page of that state ("SP") and environment; empty when the list has none.
std::string PaginaConsultaChaveNFCe(const std::string& UF, dfe::TpcnTipoAmbiente Ambiente);

}  // namespace nfe
