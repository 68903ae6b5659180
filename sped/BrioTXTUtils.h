#pragma once
// Checks that the register writers make before they format a line.
#include <string>

namespace sped {

bool ValidarUF(const std::string& UF);
bool ValidarCNPJ(const std::string& CNPJ);
bool ValidarCPF(const std::string& CPF);
bool ValidarIE(const std::string& IE, const std::string& UF);
bool ValidarCEP(const std::string& CEP, const std::string& UF);
bool ValidarCodMunicipio(int CodMunicipio);
bool ValidarCodGenero(const std::string& CodGenero);
bool ValidarCodCons(const std::string& CodModelo, const std::string& CodCons);
std::string PreencherZerosEsquerda(const std::string& Texto, int Tamanho);

}  // namespace sped
