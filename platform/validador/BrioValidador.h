#pragma once
// Document checks shared by the registration forms, the fiscal documents and
// the fiscal files: CPF, CNPJ, state codes, state registrations, postal codes,
// GTIN and IBGE municipality codes.
#include <string>
#include <string_view>

#include "platform/rtl/SysUtils.h"

namespace validador {

enum TBrioValTipoDocto { docCPF, docCNPJ, docUF, docInscEst, docCEP, docGTIN, docCodMunicipio };

class EBrioValidadorException : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

class TBrioValidador {
public:
    TBrioValTipoDocto TipoDocto = docCPF;
    std::string Documento;
    // The state code that a state registration or a postal code must belong to.
    std::string Complemento;
    // Characters dropped from the document before it is checked.
    std::string IgnorarChar = "./-";
    bool PermiteVazio = false;
    // When set, a rejected document raises EBrioValidadorException with MsgErro.
    bool RaiseExcept = false;

    // True when the document is valid for its kind; otherwise MsgErro says why.
    bool Validar();
    const std::string& MsgErro() const { return FMsgErro; }
    // The document written with the usual separators of its kind; a document
    // that does not have the form of its kind comes back unchanged.
    std::string Formatar() const;

private:
    std::string FMsgErro;
};

// The error text of a document checked by a fresh validator with the default
// settings; empty when the document is valid.
std::string ValidarCPF(const std::string& CPF);
std::string ValidarCNPJ(const std::string& CNPJ);
std::string ValidarUF(const std::string& UF);
std::string ValidarIE(const std::string& IE, const std::string& UF);
std::string ValidarCEP(const std::string& CEP, const std::string& UF = "");
std::string ValidarGTIN(const std::string& GTIN);

// Modulo-11 check digit of a digit text: weights pesoInicial to pesoFinal from
// the rightmost digit, starting again after pesoFinal; 11 minus the remainder,
// and 0 when that is 10 or 11. A character other than a digit gives -1.
int Modulo11(std::string_view digitos, int pesoInicial = 2, int pesoFinal = 9);

// Check digit of a GTIN-8, -12, -13 or -14 (the digits before it given):
// weights 3 and 1 from the rightmost digit. -1 for a non-digit.
int DigitoGTIN(std::string_view digitos);

}  // namespace validador
