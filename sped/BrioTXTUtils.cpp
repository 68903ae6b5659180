/*
 * Checks field values held as text and pads them with zeros. Most checks hand the value to one
 * helper, which sets up a validator with the kind and, for IE and CEP, the UF as complement.
 * CodGenero and CodCons are judged here by digits and ranges alone.
 */
#include "sped/BrioTXTUtils.h"

#include <algorithm>

#include "platform/rtl/StrUtils.h"
#include "platform/validador/BrioValidador.h"

namespace sped {

namespace {

bool SoDigitos(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A fresh validator of the kind, exceptions off and the empty document refused.
bool Valido(validador::TBrioValTipoDocto tipo, const std::string& documento, const std::string& complemento = "") {
    validador::TBrioValidador v;
    v.TipoDocto = tipo;
    v.Documento = documento;
    v.Complemento = complemento;
    return v.Validar();
}

}  // namespace

bool ValidarUF(const std::string& UF) { return Valido(validador::docUF, UF); }

// An empty CNPJ passes without reaching the validator, so a caller that requires one must test for
// it separately.
bool ValidarCNPJ(const std::string& CNPJ) { return CNPJ.empty() || Valido(validador::docCNPJ, CNPJ); }

bool ValidarCPF(const std::string& CPF) { return CPF.empty() || Valido(validador::docCPF, CPF); }

bool ValidarIE(const std::string& IE, const std::string& UF) { return Valido(validador::docInscEst, IE, UF); }

bool ValidarCEP(const std::string& CEP, const std::string& UF) { return Valido(validador::docCEP, CEP, UF); }

bool ValidarCodMunicipio(int CodMunicipio) {
    // Zero and negatives stop here, before the conversion to text.
    return CodMunicipio > 0 && Valido(validador::docCodMunicipio, std::to_string(CodMunicipio));
}

bool ValidarCodGenero(const std::string& CodGenero) {
    return CodGenero.size() == 2 && SoDigitos(CodGenero);
}

bool ValidarCodCons(const std::string& CodModelo, const std::string& CodCons) {
    // Must come before std::stoi, which throws on text with no leading number; two digits also
    // keep c within 0 to 99.
    if (CodCons.size() != 2 || !SoDigitos(CodCons)) return false;
    const int c = std::stoi(CodCons);
    if (CodModelo == "06" || CodModelo == "28") return c >= 1 && c <= 8;
    if (CodModelo == "29")
        return c <= 7 || (c >= 20 && c <= 27) || c == 80 || (c >= 90 && c <= 97) || c == 99;
    return false;
}

std::string PreencherZerosEsquerda(const std::string& Texto, int Tamanho) {
    const int n = static_cast<int>(rtl::Length(Texto));
    // Text already long enough comes back whole, never cut, and the count below stays positive:
    // "7" with 3 gives "007".
    if (n >= Tamanho) return Texto;
    return std::string(static_cast<size_t>(Tamanho - n), '0') + Texto;
}

}  // namespace sped
