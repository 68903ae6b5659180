#pragma once
// The makers' own texts for their return codes: the serial drivers of Epson and
// Daruma print them, and the ESC/ECF driver shows them for the makers' error
// category.
#include <cstdint>
#include <string>

namespace retornos {

// Epson: class byte and code byte. Empty for class 0 code 0; Texto untouched
// for a code it does not know.
void DescRetornoEpson(uint8_t Classe, uint8_t Codigo, std::string& Texto);
// Daruma: the code (the class is not used); "Erro não catalogado!" for a code
// it does not know.
void DescRetornoDaruma(uint8_t Classe, uint8_t Codigo, std::string& Texto);

}  // namespace retornos
