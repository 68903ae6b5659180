/*
 * Checks Brazilian documents and writes them with their usual separators. Validar cleans the
 * document, settles the empty case and lets Verificar pick the check for its kind, which returns
 * an error text, empty when the document is valid. Formatar starts from the same cleaned text but
 * looks at form alone, so a number with wrong check digits still gets its separators. The free
 * functions reach the same path through a new validator. The digit helpers index without bounds
 * checks, so length and digit tests must come before them.
 */
#include "platform/validador/BrioValidador.h"

#include <algorithm>
#include <initializer_list>

#include "platform/rtl/StrUtils.h"
#include "platform/validador/MunicipiosIBGE.h"

namespace validador {

namespace {

const char* const kUFs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// The comparison is exact and in capitals, so "sp" is rejected.
bool UFValida(std::string_view uf) {
    return std::any_of(std::begin(kUFs), std::end(kUFs), [&](const char* u) { return uf == u; });
}

// Postal-code ranges (first five digits) of each state.
struct FaixaCEP {
    const char* UF;
    int De, Ate;
};
// The rows run from 01000 to 99999 without gap or overlap, so their order does not matter. AM, DF,
// GO and RO have two rows each, so a search must go on after one row of the right state fails.
const FaixaCEP kFaixasCEP[] = {
    {"SP", 1000, 19999},  {"RJ", 20000, 28999}, {"ES", 29000, 29999}, {"MG", 30000, 39999},
    {"BA", 40000, 48999}, {"SE", 49000, 49999}, {"PE", 50000, 56999}, {"AL", 57000, 57999},
    {"PB", 58000, 58999}, {"RN", 59000, 59999}, {"CE", 60000, 63999}, {"PI", 64000, 64999},
    {"MA", 65000, 65999}, {"PA", 66000, 68899}, {"AP", 68900, 68999}, {"AM", 69000, 69299},
    {"RR", 69300, 69399}, {"AM", 69400, 69899}, {"AC", 69900, 69999}, {"DF", 70000, 72799},
    {"GO", 72800, 72999}, {"DF", 73000, 73699}, {"GO", 73700, 76799}, {"RO", 76800, 76999},
    {"TO", 77000, 77999}, {"MT", 78000, 78899}, {"RO", 78900, 78999}, {"MS", 79000, 79999},
    {"PR", 80000, 87999}, {"SC", 88000, 89999}, {"RS", 90000, 99999},
};

// Empty text gives false, so text that passes has at least one digit to read.
bool SoDigitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The caller must make sure that i lies inside s and that s[i] is a digit; a letter would give a
// number outside 0 to 9, not an error.
int Digito(std::string_view s, size_t i) { return s[i] - '0'; }

// The document as it is checked: trimmed, without the characters to ignore.
std::string Limpo(const std::string& documento, const std::string& ignorar) {
    std::string r;
    // Trim clears the ends only; a space between digits stays unless it is in `ignorar`, and then
    // fails the digit tests.
    for (char c : rtl::Trim(documento))
        if (ignorar.find(c) == std::string::npos) r += c;
    return r;
}

// Digits of `digitos` put in the places of the 9s of the mask; the other
// characters of the mask are copied.
std::string Mascara(std::string_view digitos, std::string_view mascara) {
    std::string r;
    size_t i = 0;
    // The mask must not hold more 9s than there are digits, since i is not checked. "12345678"
    // with "99999-999" gives "12345-678".
    for (char c : mascara) r += c == '9' ? digitos[i++] : c;
    return r;
}

// ---- State registrations ----

// Sum of the digits of s from `inicio`, each times its weight.
int Soma(std::string_view s, std::initializer_list<int> pesos, size_t inicio = 0) {
    int soma = 0;
    size_t i = inicio;
    // s must reach at least `inicio` plus the number of weights. "123" with weights 4, 3, 2 gives
    // 4 + 6 + 6 = 16.
    for (int p : pesos) soma += Digito(s, i++) * p;
    return soma;
}

// The usual check digit: a remainder below 2 gives 0, else 11 minus it.
int Mod11(int soma) {
    // A sum of 16 leaves 5 and gives 6; a sum of 12 leaves 1, and since 10 does not fit in one
    // digit the result is 0.
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

bool ComecaCom(std::string_view s, std::initializer_list<const char*> prefixos) {
    return std::any_of(prefixos.begin(), prefixos.end(), [&](const char* p) { return s.substr(0, 2) == p; });
}

// Nine digits whose last one is the usual check digit of the eight before it.
bool NoveDigitos(std::string_view s) {
    // The size test comes first because the rest reads up to index 8. "11000000" sums to 17,
    // remainder 6, so the ninth digit must be 5.
    return s.size() == 9 && Digito(s, 8) == Mod11(Soma(s, {9, 8, 7, 6, 5, 4, 3, 2}));
}

// Thirteen digits and two check digits, weights 2 to 9 from the right (AC, DF).
bool TrezeDigitos(std::string_view s) {
    // The second check digit also covers the first, so its input is twelve digits long.
    return s.size() == 13 && Digito(s, 11) == Modulo11(s.substr(0, 11)) && Digito(s, 12) == Modulo11(s.substr(0, 12));
}

// The last digit is computed from the body alone, then the one before it from the body plus that
// last digit. For the body 123456 the sums are 77, giving 3, and 104, giving 6, so the whole
// number is 12345663.
bool IEBahia(std::string_view s) {
    if (s.size() != 8 && s.size() != 9) return false;
    const size_t n = s.size() - 2;  // digits before the two check digits
    // The first digit of eight, or the second of nine, selects the rule: 0 to 5 and 8 use modulo
    // 10, while 6, 7 and 9 use modulo 11.
    const int teste = Digito(s, s.size() == 8 ? 0 : 1);
    const bool mod10 = teste <= 5 || teste == 8;
    auto dv = [&](int soma) {
        if (mod10) return (10 - soma % 10) % 10;
        return Mod11(soma);
    };
    int soma = 0;
    for (size_t i = 0; i < n; ++i) soma += Digito(s, i) * static_cast<int>(n + 1 - i);
    const int dv2 = dv(soma);  // the last digit is worked out first
    soma = dv2 * 2;
    // These weights end at 3 because dv2 has already taken weight 2.
    for (size_t i = 0; i < n; ++i) soma += Digito(s, i) * static_cast<int>(n + 2 - i);
    return Digito(s, n) == dv(soma) && Digito(s, n + 1) == dv2;
}

bool IEAmapa(std::string_view s) {
    if (s.size() != 9 || !ComecaCom(s, {"03"})) return false;
    const long numero = std::stol(std::string(s.substr(0, 8)));
    int p = 0, d = 0;
    // p is added to the sum and d replaces a result of 11; outside both ranges they stay 0. For
    // 03012345, p is 5 and the weighted sum is 74, so 79 % 11 = 2 and the check digit is 9.
    if (numero >= 3000001 && numero <= 3017000) p = 5, d = 0;
    else if (numero >= 3017001 && numero <= 3019022) p = 9, d = 1;
    int dv = 11 - (p + Soma(s, {9, 8, 7, 6, 5, 4, 3, 2})) % 11;
    if (dv == 10) dv = 0;
    else if (dv == 11) dv = d;
    return Digito(s, 8) == dv;
}

bool IEGoias(std::string_view s) {
    if (s.size() != 9) return false;
    const std::string_view ini = s.substr(0, 2);
    if (ini != "10" && ini != "11" && ini != "15" && !(ini >= "20" && ini <= "29")) return false;
    // This number accepts either 0 or 1 as its check digit, so it must leave before the general
    // rule, which yields a single answer.
    if (s.substr(0, 8) == "11094402") return Digito(s, 8) <= 1;
    const int r = Soma(s, {9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    const long numero = std::stol(std::string(s.substr(0, 8)));
    int dv = 11 - r;
    // Remainders 0 and 1 would give 11 and 10. The first becomes 0; the second becomes 1 inside
    // the number range below and 0 outside it.
    if (r == 0) dv = 0;
    else if (r == 1) dv = numero >= 10103105 && numero <= 10119997 ? 1 : 0;
    return Digito(s, 8) == dv;
}

bool IEMinas(std::string_view s) {
    if (s.size() != 13) return false;
    // The first digit: a 0 goes in after the municipality code, then weights 1 and 2
    // with the digits of each product added.
    const std::string t = std::string(s.substr(0, 3)) + "0" + std::string(s.substr(3, 8));
    int soma = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const int p = Digito(t, i) * (i % 2 == 0 ? 1 : 2);
        soma += p / 10 + p % 10;
    }
    // The first check digit completes the sum to a multiple of ten: 32 gives 8, and 30 gives 0
    // through the outer % 10. The second also covers the first, with weights 2 to 11 and then 2
    // and 3 for the two leftmost digits.
    return Digito(s, 11) == (10 - soma % 10) % 10 && Digito(s, 12) == Modulo11(s.substr(0, 12), 2, 11);
}

bool IEPernambuco(std::string_view s) {
    if (s.size() == 9)
        return Digito(s, 7) == Modulo11(s.substr(0, 7)) && Digito(s, 8) == Modulo11(s.substr(0, 8));
    if (s.size() == 14) {  // the former registration
        int dv = 11 - Soma(s, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
        // Here 10 becomes 0 and 11 becomes 1, whereas Mod11 turns both into 0. A sum of 22
        // therefore gives 1.
        if (dv > 9) dv -= 10;
        return Digito(s, 13) == dv;
    }
    return false;
}

bool IERioGrandeDoNorte(std::string_view s) {
    if (!ComecaCom(s, {"20"})) return false;
    int d;
    // Multiplying by 10 before the modulo equals 11 minus the remainder: 18 gives 180 % 11 = 4,
    // and 11 - 7 is 4 too. A result of 10 becomes 0 in the return.
    if (s.size() == 9) d = Soma(s, {9, 8, 7, 6, 5, 4, 3, 2}) * 10 % 11;
    else if (s.size() == 10) d = Soma(s, {10, 9, 8, 7, 6, 5, 4, 3, 2}) * 10 % 11;
    else return false;
    return Digito(s, s.size() - 1) == d % 10;
}

bool IERondonia(std::string_view s) {
    int dv;
    // In the nine-digit form the first three digits do not enter the sum. With 12345 after them
    // the sum is 50, the remainder 6 and the check digit 5.
    if (s.size() == 14) dv = 11 - Soma(s, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    else if (s.size() == 9) dv = 11 - Soma(s, {6, 5, 4, 3, 2}, 3) % 11;  // after the municipality code
    else return false;
    if (dv >= 10) dv -= 10;
    return Digito(s, s.size() - 1) == dv;
}

bool IESaoPaulo(std::string_view s) {
    // A remainder of 10 becomes 0 through the final % 10. For 10000000 the sum is 1, so the ninth
    // digit must be 1.
    auto primeiro = [](std::string_view d) { return Digito(d, 8) == Soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10; };
    if (s.size() == 13 && s[0] == 'P') {  // rural producer: P, 8 digits, check digit, 3 digits
        const std::string_view d = s.substr(1);
        return SoDigitos(d) && primeiro(d);
    }
    // The last digit covers the eleven before it: 10000000100 sums to 3 + 4 = 7, so 100000001007
    // is valid.
    return s.size() == 12 && SoDigitos(s) && primeiro(s) &&
           Digito(s, 11) == Soma(s, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10;
}

bool IETocantins(std::string_view s) {
    if (s.size() == 9) return NoveDigitos(s);
    if (s.size() != 11) return false;
    // The former registration: digits 3-4 name the kind of company and are left out of the check.
    const std::string_view tipo = s.substr(2, 2);
    if (tipo != "01" && tipo != "02" && tipo != "03" && tipo != "99") return false;
    // Digits 1-2 and 5-11 make up nine digits, which then follow the same rule as the shorter
    // form.
    return NoveDigitos(std::string(s.substr(0, 2)) + std::string(s.substr(4)));
}

// SP goes first because its producer form starts with a letter. Past the digit test, the helpers
// of the other states can rely on plain digits and are left to check length, prefix and check
// digits.
bool IEPorEstado(std::string_view s, std::string_view uf) {
    if (uf == "SP") return IESaoPaulo(s);
    if (!SoDigitos(s)) return false;
    const size_t n = s.size();
    if (uf == "AC") return TrezeDigitos(s) && ComecaCom(s, {"01"});
    if (uf == "DF") return TrezeDigitos(s) && ComecaCom(s, {"07"});
    if (uf == "AL") {
        if (n != 9 || !ComecaCom(s, {"24"})) return false;
        return Digito(s, 8) == Soma(s, {9, 8, 7, 6, 5, 4, 3, 2}) * 10 % 11 % 10;
    }
    if (uf == "AM") {
        if (n != 9) return false;
        const int soma = Soma(s, {9, 8, 7, 6, 5, 4, 3, 2});
        // The two branches differ only for a sum of 0, since the smallest other sum is 2. There
        // the first gives 11, which no digit equals, so nine zeros are refused.
        return Digito(s, 8) == (soma < 11 ? 11 - soma : Mod11(soma));
    }
    if (uf == "AP") return IEAmapa(s);
    if (uf == "BA") return IEBahia(s);
    if (uf == "CE" || uf == "ES" || uf == "PB" || uf == "SC" || uf == "SE") return NoveDigitos(s);
    if (uf == "GO") return IEGoias(s);
    if (uf == "MA") return NoveDigitos(s) && ComecaCom(s, {"12"});
    if (uf == "MG") return IEMinas(s);
    if (uf == "MS") return NoveDigitos(s) && ComecaCom(s, {"28", "50"});
    if (uf == "MT") {
        // This test must precede the padding, because 11 - n is unsigned and would wrap. A shorter
        // number is checked as if it had leading zeros, but FormatarIE has a mask for eleven
        // digits only and leaves it as typed.
        if (n > 11) return false;
        const std::string t = std::string(11 - n, '0') + std::string(s);
        return Digito(t, 10) == Modulo11(std::string_view(t).substr(0, 10));
    }
    if (uf == "PA") return NoveDigitos(s) && ComecaCom(s, {"15"});
    if (uf == "PE") return IEPernambuco(s);
    if (uf == "PI") return NoveDigitos(s) && ComecaCom(s, {"19"});
    // The weights start again after 7 here and for RJ, not after 9 as by default.
    if (uf == "PR")
        return n == 10 && Digito(s, 8) == Modulo11(s.substr(0, 8), 2, 7) && Digito(s, 9) == Modulo11(s.substr(0, 9), 2, 7);
    if (uf == "RJ") return n == 8 && Digito(s, 7) == Modulo11(s.substr(0, 7), 2, 7);
    if (uf == "RN") return IERioGrandeDoNorte(s);
    if (uf == "RO") return IERondonia(s);
    // The weights rise from the left and the remainder itself is the digit: 24000000 sums to 2 + 8
    // = 10, and 10 % 9 gives 1.
    if (uf == "RR") return n == 9 && ComecaCom(s, {"24"}) && Digito(s, 8) == Soma(s, {1, 2, 3, 4, 5, 6, 7, 8}) % 9;
    if (uf == "RS") return n == 10 && Digito(s, 9) == Modulo11(s.substr(0, 9));
    if (uf == "TO") return IETocantins(s);
    return false;
}

// The usual written form of a state registration, by state and length.
struct MascaraIE {
    const char* UF;
    size_t Tamanho;
    const char* Mascara;
};
// Each mask must hold as many 9s as its Tamanho, since Mascara reads one digit per 9 unchecked. A
// state with two lengths needs a row for each.
const MascaraIE kMascarasIE[] = {
    {"AC", 13, "99.999.999/999-99"}, {"AM", 9, "99.999.999-9"},       {"BA", 8, "999999-99"},
    {"BA", 9, "9999999-99"},         {"CE", 9, "99999999-9"},         {"DF", 13, "99999999999-99"},
    {"ES", 9, "999.999.99-9"},       {"GO", 9, "99.999.999-9"},       {"MG", 13, "999.999.999/9999"},
    {"MS", 9, "99999999-9"},         {"MT", 11, "9999999999-9"},      {"PA", 9, "99-999999-9"},
    {"PB", 9, "99999999-9"},         {"PE", 9, "9999999-99"},         {"PE", 14, "99.9.999.9999999-9"},
    {"PR", 10, "99999999-99"},       {"RJ", 8, "99.999.99-9"},        {"RN", 9, "99.999.999-9"},
    {"RN", 10, "99.9.999.999-9"},    {"RO", 9, "999.99999-9"},        {"RO", 14, "9999999999999-9"},
    {"RR", 9, "99999999-9"},         {"RS", 10, "999/9999999"},       {"SC", 9, "999.999.999"},
    {"SE", 9, "99999999-9"},         {"SP", 12, "999.999.999.999"},   {"TO", 9, "99.999.999-9"},
    {"TO", 11, "99.99.999999-9"},
};

std::string FormatarIE(const std::string& s, const std::string& uf) {
    if (uf == "SP" && s.size() == 13 && s[0] == 'P' && SoDigitos(std::string_view(s).substr(1)))
        return "P-" + Mascara(std::string_view(s).substr(1), "99999999.9/999");
    // Text such as ISENTO ends here; the empty result makes Formatar return the document as it was
    // given.
    if (!SoDigitos(s)) return {};
    for (const MascaraIE& m : kMascarasIE)
        if (uf == m.UF && s.size() == m.Tamanho) return Mascara(s, m.Mascara);
    return {};
}

// ---- The checks of each kind; each returns the error text, empty when valid ----

std::string ErroCPF(const std::string& d) {
    if (d.size() != 11 || !SoDigitos(d)) return "CPF deve ter 11 dígitos";
    // A repeated digit would pass the arithmetic: for eleven ones the sums are 54 and 65, both
    // with remainder 10, so both check digits come out as 1.
    if (d.find_first_not_of(d[0]) == std::string::npos) return "CPF inválido";
    const std::string_view v = d;
    if (Digito(v, 9) != Modulo11(v.substr(0, 9), 2, 11) || Digito(v, 10) != Modulo11(v.substr(0, 10), 2, 11))
        return "CPF inválido";
    return {};
}

std::string ErroCNPJ(const std::string& d) {
    if (d.size() != 14 || !SoDigitos(d)) return "CNPJ deve ter 14 dígitos";
    // Only the zeros need this test, as other repeated digits fail the check digits: twelve ones
    // sum to 58, remainder 3, which asks for 8.
    if (d.find_first_not_of(d[0]) == std::string::npos) return "CNPJ inválido";
    const std::string_view v = d;
    if (Digito(v, 12) != Modulo11(v.substr(0, 12)) || Digito(v, 13) != Modulo11(v.substr(0, 13)))
        return "CNPJ inválido";
    return {};
}

std::string ErroIE(const std::string& d, const std::string& uf) {
    // The state is tested before ISENTO, so an exempt registration still needs a valid state.
    if (!UFValida(uf)) return "UF da Inscrição Estadual inválida";
    if (rtl::SameText(d, "ISENTO")) return {};
    if (!IEPorEstado(d, uf)) return "Inscrição Estadual inválida para " + uf;
    return {};
}

std::string ErroCEP(const std::string& d, const std::string& uf) {
    if (d.size() != 8 || !SoDigitos(d)) return "CEP deve ter 8 dígitos";
    if (!uf.empty() && !UFValida(uf)) return "UF do CEP inválida";
    // The digit test above keeps stoi from throwing. "01310100" gives 1310, which lies in the SP
    // range.
    const int prefixo = std::stoi(d.substr(0, 5));
    for (const FaixaCEP& f : kFaixasCEP)
        if ((uf.empty() || uf == f.UF) && prefixo >= f.De && prefixo <= f.Ate) return {};
    return uf.empty() ? "CEP inválido" : "CEP inválido para " + uf;
}

std::string ErroGTIN(const std::string& d) {
    if ((d.size() != 8 && d.size() != 12 && d.size() != 13 && d.size() != 14) || !SoDigitos(d))
        return "GTIN deve ter 8, 12, 13 ou 14 dígitos";
    // For "12345670" the weighted sum of the first seven digits is 60, so the expected digit is 0
    // and the code is valid.
    if (DigitoGTIN(std::string_view(d).substr(0, d.size() - 1)) != Digito(d, d.size() - 1))
        return "Dígito verificador do GTIN inválido";
    return {};
}

const char* NaoInformado(TBrioValTipoDocto tipo) {
    switch (tipo) {
        case docCPF: return "CPF não informado";
        case docCNPJ: return "CNPJ não informado";
        case docUF: return "UF não informada";
        case docInscEst: return "Inscrição Estadual não informada";
        case docCEP: return "CEP não informado";
        case docGTIN: return "GTIN não informado";
        case docCodMunicipio: return "Código do município não informado";
    }
    return "Documento não informado";
}

// Expects a cleaned, non-empty document, as Validar passes it. `complemento` matters for
// registrations and postal codes alone.
std::string Verificar(TBrioValTipoDocto tipo, const std::string& documento, const std::string& complemento) {
    switch (tipo) {
        case docCPF: return ErroCPF(documento);
        case docCNPJ: return ErroCNPJ(documento);
        case docUF: return UFValida(documento) ? "" : "UF inválida";
        case docInscEst: return ErroIE(documento, complemento);
        case docCEP: return ErroCEP(documento, complemento);
        case docGTIN: return ErroGTIN(documento);
        case docCodMunicipio: return MunicipioIBGE(documento) ? "" : "Código do município inválido";
    }
    return {};
}

// With the default settings RaiseExcept is off, so a rejection comes back as text and is not
// thrown, and an empty document is an error.
std::string ErroDe(TBrioValTipoDocto tipo, const std::string& documento, const std::string& complemento = "") {
    TBrioValidador v;
    v.TipoDocto = tipo;
    v.Documento = documento;
    v.Complemento = complemento;
    v.Validar();
    return v.MsgErro();
}

}  // namespace

bool TBrioValidador::Validar() {
    const std::string documento = Limpo(Documento, IgnorarChar);
    // A document made up of ignored characters, such as "--", counts as empty too.
    if (documento.empty())
        FMsgErro = PermiteVazio ? "" : NaoInformado(TipoDocto);
    else
        FMsgErro = Verificar(TipoDocto, documento, Complemento);
    // The message is stored before the throw, so MsgErro still holds it after the exception is
    // caught.
    if (!FMsgErro.empty() && RaiseExcept) throw EBrioValidadorException(FMsgErro);
    return FMsgErro.empty();
}

std::string TBrioValidador::Formatar() const {
    const std::string d = Limpo(Documento, IgnorarChar);
    std::string r;
    switch (TipoDocto) {
        case docCPF:
            if (d.size() == 11 && SoDigitos(d)) r = Mascara(d, "999.999.999-99");
            break;
        case docCNPJ:
            if (d.size() == 14 && SoDigitos(d)) r = Mascara(d, "99.999.999/9999-99");
            break;
        case docCEP:
            if (d.size() == 8 && SoDigitos(d)) r = Mascara(d, "99999-999");
            break;
        case docInscEst: r = FormatarIE(d, Complemento); break;
        case docUF:
        case docGTIN:
        case docCodMunicipio: break;
    }
    // The fallback is the field itself, not the cleaned text, so its spaces and separators
    // survive.
    return r.empty() ? Documento : r;
}

std::string ValidarCPF(const std::string& CPF) { return ErroDe(docCPF, CPF); }
std::string ValidarCNPJ(const std::string& CNPJ) { return ErroDe(docCNPJ, CNPJ); }
std::string ValidarUF(const std::string& UF) { return ErroDe(docUF, UF); }
std::string ValidarIE(const std::string& IE, const std::string& UF) { return ErroDe(docInscEst, IE, UF); }
std::string ValidarCEP(const std::string& CEP, const std::string& UF) { return ErroDe(docCEP, CEP, UF); }
std::string ValidarGTIN(const std::string& GTIN) { return ErroDe(docGTIN, GTIN); }

int Modulo11(std::string_view digitos, int pesoInicial, int pesoFinal) {
    int soma = 0, peso = pesoInicial;
    for (size_t i = digitos.size(); i-- > 0;) {
        const char c = digitos[i];
        // No digit equals -1, so a caller comparing it with a check digit rejects the text.
        if (c < '0' || c > '9') return -1;
        soma += (c - '0') * peso;
        // Going from the right, "123" gives 3*2 + 2*3 + 1*4 = 16, remainder 5 and check digit 6.
        peso = peso >= pesoFinal ? pesoInicial : peso + 1;
    }
    const int d = 11 - soma % 11;
    return d >= 10 ? 0 : d;
}

int DigitoGTIN(std::string_view digitos) {
    int soma = 0, peso = 3;
    for (size_t i = digitos.size(); i-- > 0;) {
        const char c = digitos[i];
        if (c < '0' || c > '9') return -1;
        soma += (c - '0') * peso;
        // Switches between 3 and 1. Starting at the right gives the digit next to the check digit
        // weight 3 whatever the length.
        peso = 4 - peso;
    }
    return (10 - soma % 10) % 10;
}

}  // namespace validador
