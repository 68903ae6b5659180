#pragma once
// What the table components' exports share: the ANSI file and the HTML frame.
#include <initializer_list>
#include <string>

namespace paf {

// Writes the UTF-8 text as an 8-bit ANSI file, replacing it; nothing when the text is blank.
void GravaTextoAnsi(const std::string& Arquivo, const std::string& Texto);
// The page up to the table's header row, and what closes it.
std::string InicioHTML(const std::string& Titulo, std::initializer_list<const char*> Colunas);
std::string FimHTML();

}  // namespace paf
