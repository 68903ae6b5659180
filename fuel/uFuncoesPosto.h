#pragma once
// Message helpers of the fuel screens and data module.
#include <string>

// kind "ATENCAO", "INFORMACAO" or "ERRO" (any other: nothing shown). When the
// program's second command-line argument is not blank it heads the text.
void MensagemAlerta(const std::string& Texto, const std::string& Tipo);
// Brings the top-level window with that title to the front (and this
// program's main window back); true unless that failed.
bool AtivaJanelaAplicacao(const std::string& Titulo);
