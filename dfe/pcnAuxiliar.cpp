/*
 * Gathers the helpers for document data: Variant conversion, XML text and number formatting,
 * access keys, code validation and time zone offsets. For a key, the padded fields are joined into
 * 43 digits and a modulo 11 digit closes them; ValidarChave takes a key apart again and repeats
 * that calculation. Most checks report bad input by returning false, whereas the time zone setter
 * throws. The object behind TimeZoneConf is the one piece of changeable state shared between
 * calls, so its mode must be set before ObterFusoHorarioUF is used.
 */
#include "dfe/pcnAuxiliar.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <random>
#include <utility>

#include "platform/rtl/DateUtils.h"
#include "platform/rtl/StrUtils.h"
#include "platform/validador/BrioValidador.h"

namespace dfe {

// ---- Variant ----

Variant Variant::FromDateTime(rtl::TDateTime v) {
    Variant r;
    r.FType = varDate;
    r.FFloat = v;
    return r;
}

std::string Variant::AsString() const {
    switch (FType) {
        case varEmpty: return {};
        case varInteger: return rtl::IntToStr(FInt);
        case varDouble: return rtl::FloatToStr(FFloat);
        case varDate: return rtl::DateTimeToStr(FFloat);
        case varString: return FStr;
        case varBoolean: return FInt ? "True" : "False";
    }
    return {};
}

double Variant::AsFloat() const {
    switch (FType) {
        case varEmpty: return 0;
        case varInteger:
        case varBoolean: return static_cast<double>(FInt);
        case varDouble:
        case varDate: return FFloat;
        case varString: return rtl::StrToFloatAny(rtl::Trim(FStr));
    }
    return 0;
}

int64_t Variant::AsInteger() const {
    switch (FType) {
        case varEmpty: return 0;
        case varInteger:
        case varBoolean: return FInt;
        case varDouble:
        case varDate: return rtl::Round(FFloat);
        case varString: return rtl::StrToInt64(rtl::Trim(FStr));
    }
    return 0;
}

rtl::TDateTime Variant::AsDateTime() const {
    if (FType == varString) return rtl::StrToDateTime(rtl::Trim(FStr));
    return AsFloat();
}

bool Variant::AsBoolean() const {
    switch (FType) {
        case varEmpty: return false;
        case varInteger:
        case varBoolean: return FInt != 0;
        case varDouble:
        case varDate: return FFloat != 0;
        case varString: return rtl::StrToBool(rtl::Trim(FStr));
    }
    return false;
}

// A string on either side forces a text comparison, so integer 1 equals "1" but boolean true does
// not, because it reads "True". An empty Variant equals an empty string, yet not the number 0. The
// remaining types compare as numbers, so true equals 1.
bool Variant::operator==(const Variant& other) const {
    if (FType == varString || other.FType == varString) return AsString() == other.AsString();
    if (FType == varEmpty || other.FType == varEmpty) return FType == other.FType;
    return AsFloat() == other.AsFloat();
}

std::string VarToStr(const Variant& v) { return v.AsString(); }

// ---- States ----

namespace {

// This list and kCodigos run in parallel: an entry and its code start at the same offset, as SP
// and 35 do at 72. Adding or reordering an entry in one list needs the same change in the other.
const char* const kUFs = ".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.";
const char* const kCodigos = ".12.27.16.13.29.23.53.32.52.21.51.50.31.15.25.41.26.22.33.24.43.11.14.42.35.28.17.";

// The dots on both sides make a search match a whole entry, not part of one.
std::string Entrada(std::string_view valor) { return "." + std::string(valor) + "."; }

bool SoDigitos(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int Digito(char c) { return c - '0'; }

// Two-digit year within one of the current year.
bool AnoProximo(int ano2) {
    const int atual = rtl::YearOf(rtl::Now()) % 100;
    return ano2 >= atual - 1 && ano2 <= atual + 1;
}

}  // namespace

bool ValidarCodigoUF(int codigo) {
    // 90 and 91 are accepted although kCodigos lacks them; CodigoParaUF has to handle them before
    // its search, and maps both to DF.
    if (codigo == 90 || codigo == 91) return true;
    if (codigo < 10 || codigo > 99) return false;
    return std::string_view(kCodigos).find(Entrada(std::to_string(codigo))) != std::string_view::npos;
}

std::string CodigoParaUF(int codigo) {
    if (!ValidarCodigoUF(codigo)) return {};
    if (codigo == 90 || codigo == 91) return "DF";
    const size_t p = std::string_view(kCodigos).find(Entrada(std::to_string(codigo)));
    // p points at the dot before the entry, so p + 1 is the first letter in the parallel list.
    return std::string(kUFs + p + 1, 2);
}

int UFParaCodigo(const std::string& UF) {
    // EX passes ValidarSiglaUF but has no code, so it gives 0, the same result as an unknown
    // state.
    if (UF.size() != 2 || UF == "EX") return 0;
    const size_t p = std::string_view(kUFs).find(Entrada(UF));
    if (p == std::string_view::npos) return 0;
    return std::stoi(std::string(kCodigos + p + 1, 2));
}

bool ValidarSiglaUF(const std::string& UF) {
    if (UF == "EX") return true;
    return UF.size() == 2 && std::string_view(kUFs).find(Entrada(UF)) != std::string_view::npos;
}

// ---- Text and numbers ----

std::string ZerosAEsquerda(int64_t valor, int tamanho) {
    if (tamanho <= 0) return {};
    // Puts all the zeros in front and keeps the rightmost characters, so the width is exact: 7 in
    // width 3 gives "007", but 1234 gives "234". A minus sign counts as a character, so -5 in
    // width 3 gives "0-5".
    const std::string s = std::string(static_cast<size_t>(tamanho), '0') + std::to_string(valor);
    return s.substr(s.size() - static_cast<size_t>(tamanho));
}

std::string FormatarDataHoraXML(rtl::TDateTime dataHora) {
    int a, m, d, h, n, s, ms;
    rtl::DecodeDateTime(dataHora, a, m, d, h, n, s, ms);
    return rtl::IntToStrZero(a, 4) + "-" + rtl::IntToStrZero(m, 2) + "-" + rtl::IntToStrZero(d, 2) + "T" +
           rtl::IntToStrZero(h, 2) + ":" + rtl::IntToStrZero(n, 2) + ":" + rtl::IntToStrZero(s, 2);
}

std::string AjustarNumeroEndereco(bool ajustar, const std::string& numero) {
    std::string r = rtl::Trim(numero);
    // Only purely numeric text of one or two digits is padded, to three: "7" becomes "007", while
    // "S/N" and "1234" stay as they are.
    if (ajustar && EhNumero(r)) {
        if (r.size() == 1) r = "00" + r;
        else if (r.size() == 2) r = "0" + r;
    }
    return r;
}

namespace {
// A text of plain characters with nothing to escape, join or trim is already as filtered.
bool JaFiltrado(std::string_view t, bool RetirarEspacos) {
    // The printable ASCII characters the filter keeps as they are.
    static const auto kSimples = [] {
        std::array<bool, 256> r{};
        // Control characters and bytes from 0x80 up keep the default false, so line breaks and
        // accented text take the full filter.
        for (int c = ' '; c < 0x80; ++c) r[c] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
        return r;
    }();
    if (t.empty()) return true;
    if (static_cast<unsigned char>(t.front()) <= ' ' || static_cast<unsigned char>(t.back()) <= ' ') return false;
    for (const char c : t)
        if (!kSimples[static_cast<unsigned char>(c)]) return false;
    return !RetirarEspacos || t.find("  ") == std::string_view::npos;
}
}  // namespace

std::string FiltrarTextoXML(bool RetirarEspacos, const std::string& texto, bool RetirarAcentos,
                            bool trocarQuebras) {
    if (JaFiltrado(texto, RetirarEspacos)) return texto;
    std::string r = RetirarAcentos ? rtl::RemoveAccents(texto) : texto;
    std::string e;
    e.reserve(r.size());
    // Escaping character by character in one pass keeps the & of a new entity from being escaped
    // again. The input is taken as unescaped text, so an "&amp;" in it becomes "&amp;amp;".
    for (char c : r) {
        switch (c) {
            case '&': e += "&amp;"; break;
            case '<': e += "&lt;"; break;
            case '>': e += "&gt;"; break;
            case '"': e += "&quot;"; break;
            case '\'': e += "&#39;"; break;
            default: e += c;
        }
    }
    // One replacement pass is not enough: four spaces become two, which the next round turns into
    // one.
    if (RetirarEspacos) {
        while (e.find("  ") != std::string::npos) e = rtl::StringReplace(e, "  ", " ", rtl::rfReplaceAll);
    }
    if (trocarQuebras) {
        // The pair goes first so that a CRLF yields one semicolon rather than two. This runs
        // before the final Trim, so a line break at the end of the text becomes a semicolon and
        // stays.
        e = rtl::StringReplace(e, "\r\n", ";", rtl::rfReplaceAll);
        e = rtl::StringReplace(e, "\n", ";", rtl::rfReplaceAll);
        e = rtl::StringReplace(e, "\r", ";", rtl::rfReplaceAll);
    }
    return rtl::Trim(e);
}

std::string FiltrarTextoXML(bool RetirarEspacos, std::string&& texto, bool RetirarAcentos, bool trocarQuebras) {
    // Text that needs no change is returned by move, without copying its characters; other text
    // goes to the const overload, which builds a new string.
    if (JaFiltrado(texto, RetirarEspacos)) return std::move(texto);
    return FiltrarTextoXML(RetirarEspacos, static_cast<const std::string&>(texto), RetirarAcentos, trocarQuebras);
}

Variant IIf(bool condicao, const Variant& verdadeiro, const Variant& falso) {
    return condicao ? verdadeiro : falso;
}

std::string ExtrairDigitos(std::string_view texto) {
    std::string r;
    for (char c : texto)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

bool EhNumero(std::string_view texto) { return !texto.empty() && SoDigitos(texto); }

std::string ExtrairConteudoEntre(const std::string& texto, const std::string& inicio, const std::string& fim) {
    const size_t i = rtl::FindBytes(texto, inicio);
    if (i == std::string::npos) return {};
    // The closing mark is searched for only after the opening one, so an earlier occurrence of it
    // is ignored. If either mark is missing the result is empty, just as when nothing stands
    // between them.
    const size_t from = i + inicio.size();
    const size_t f = rtl::FindBytes(texto, fim, from);
    if (f == std::string::npos) return {};
    return texto.substr(from, f - from);
}

std::string FormatarNumeroDocumento(const std::string& numero) {
    // Pads to nine digits and splits them in threes: "1234" becomes "000.001.234".
    const std::string s = rtl::PadLeft(rtl::Trim(numero), 9, '0');
    return s.substr(0, 3) + "." + s.substr(3, 3) + "." + s.substr(6, 3);
}

std::string FormatarNumeroQuinzeDigitos(const std::string& numero) {
    const std::string s = rtl::PadLeft(rtl::Trim(numero), 15, '0');
    return s.substr(0, 4) + "." + s.substr(4, 11);
}

std::string FormatarChaveAcesso(const std::string& chave) {
    const std::string d = ExtrairDigitos(chave);
    std::string r;
    // Groups the digits in fours, so a 44-digit key gives eleven groups; a shorter last group is
    // allowed.
    for (size_t i = 0; i < d.size(); i += 4) {
        if (!r.empty()) r += ' ';
        r += d.substr(i, 4);
    }
    return rtl::Trim(r);
}

// ---- Access key ----

bool DigitoModulo11Chave(int& digito, const std::string& chave) {
    digito = 0;
    const std::string d = ExtrairDigitos(chave);
    // Exactly 43 digits are needed in the whole text. A key with its "NFe" prefix therefore fails
    // at the next test, while punctuation after the digits does no harm. On failure digito stays
    // 0, which is also a possible digit, so callers must look at the returned bool.
    if (d.size() != 43) return false;
    // The 43 digits must stand at the head of the text, with nothing between them.
    const std::string& base = chave;
    if (base.size() < 43 || !SoDigitos(std::string_view(base).substr(0, 43))) return false;
    digito = validador::Modulo11(std::string_view(base).substr(0, 43));
    return true;
}

// Derives a repeatable code from the document number. The number is repeated ten times, then nine
// rounds each weigh the first nine characters by 2 to 10 and put the sum modulo 11 in front. For 1
// the first sum is 54, which puts "10" in front; the next is 51, which puts "7". The nine rounds
// add at least nine characters, so the eight returned come from remainders alone.
int GerarCodigoNumerico(int64_t numeroDoc) {
    const std::string n = std::to_string(numeroDoc);
    std::string t;
    for (int i = 0; i < 10; ++i) t += n;
    for (int vez = 0; vez < 9; ++vez) {
        int s = 0;
        for (int p = 1; p <= 9 && p <= static_cast<int>(t.size()); ++p) {
            const char c = t[static_cast<size_t>(p - 1)];
            if (c >= '0' && c <= '9') s += Digito(c) * (p + 1);
        }
        t = std::to_string(s % 11) + t;
    }
    return std::stoi(t.substr(0, 8));
}

namespace {

// cUF, YYMM and the issuer's digits (right-padded with zeros to 14) that open every key.
std::string InicioChave(int cUF, rtl::TDateTime dEmi, const std::string& CNPJ) {
    int ano, mes, dia;
    rtl::DecodeDate(dEmi, ano, mes, dia);
    return ZerosAEsquerda(cUF, 2) + ZerosAEsquerda(ano % 100, 2) + ZerosAEsquerda(mes, 2) +
           rtl::PadRight(ExtrairDigitos(CNPJ), 14, '0');
}

// Draws from 1 to maximo, repeating on zero, since a zero code is what callers pass to ask for a
// draw. maximo must be at least 1, or the loop would not end.
int64_t SortearCodigo(int64_t maximo) {
    std::mt19937 gerador{std::random_device{}()};
    std::uniform_int_distribution<int64_t> faixa(0, maximo);
    int64_t codigo;
    do codigo = faixa(gerador);
    while (codigo == 0);
    return codigo;
}

// Adds the check digit and the "NFe" prefix. Fields that do not add up to 43 plain digits, for
// example because a minus sign got in, give an empty chave and false.
bool FecharChave(std::string& chave, const std::string& digitos) {
    int dv = 0;
    if (!DigitoModulo11Chave(dv, digitos)) {
        chave.clear();
        return false;
    }
    chave = "NFe" + digitos + std::to_string(dv);
    return true;
}

}  // namespace

// The widths must add up to 43: 2 for cUF, 4 for year and month, 14 for the issuer, 2 for modelo,
// 3 for serie, 9 for nNF, 1 for tpEmis and 8 for the code. The extraction functions read by these
// positions. An exception on the way also ends in an empty chave and false.
bool GerarChaveAcesso(std::string& chave, int cUF, int64_t codigoNumerico, const std::string& CNPJ,
                      rtl::TDateTime dEmi, int tpEmis, int64_t nNF, int serie, int modelo) {
    try {
        // Zero asks for a random code and -1 for one derived from nNF. As zero is taken, -2 is the
        // way to ask for a code of 00000000.
        if (codigoNumerico == 0)
            codigoNumerico = SortearCodigo(99999998);
        else if (codigoNumerico == -1)
            codigoNumerico = GerarCodigoNumerico(nNF);
        else if (codigoNumerico == -2)
            codigoNumerico = 0;
        return FecharChave(chave, InicioChave(cUF, dEmi, CNPJ) + ZerosAEsquerda(modelo, 2) +
                                      ZerosAEsquerda(serie, 3) + ZerosAEsquerda(nNF, 9) + ZerosAEsquerda(tpEmis, 1) +
                                      ZerosAEsquerda(codigoNumerico, 8));
    } catch (...) {
        chave.clear();
        return false;
    }
}

// Without tpEmis the numeric code takes nine digits instead of eight, which keeps the total at 43.
// Here -2 has no special meaning: it is padded to "0000000-2", leaving 42 digits, and the call
// returns false.
bool GerarChaveAcessoSemTipoEmissao(std::string& chave, int cUF, int64_t codigoNumerico, const std::string& CNPJ,
                                    rtl::TDateTime dEmi, int64_t nNF, int serie, int modelo) {
    try {
        if (codigoNumerico == 0)
            codigoNumerico = SortearCodigo(999999998);
        else if (codigoNumerico == -1)
            codigoNumerico = GerarCodigoNumerico(nNF);
        return FecharChave(chave, InicioChave(cUF, dEmi, CNPJ) + ZerosAEsquerda(modelo, 2) +
                                      ZerosAEsquerda(serie, 3) + ZerosAEsquerda(nNF, 9) +
                                      ZerosAEsquerda(codigoNumerico, 9));
    } catch (...) {
        chave.clear();
        return false;
    }
}

bool ValidarChave(const std::string& chave) {
    try {
        // Non-digits are dropped first, so a key with the "NFe" prefix or with spaces between its
        // groups is accepted.
        const std::string d = ExtrairDigitos(chave);
        if (d.size() != 44) return false;
        int dv = 0;
        // The length test above guarantees that d[43] exists. The digit is recomputed from the
        // first 43 and compared before the state, the date and the issuer are looked at.
        if (!DigitoModulo11Chave(dv, d.substr(0, 43)) || dv != Digito(d[43])) return false;
        if (!ValidarCodigoUF(std::stoi(d.substr(0, 2)))) return false;
        if (!ValidarAAMM(d.substr(2, 4))) return false;
        return CNPJValido(d.substr(6, 14));
    } catch (...) {
        return false;
    }
}

int ExtrairCodigoNumericoChave(const std::string& chave, double versao) {
    const std::string d = ExtrairDigitos(chave);
    // Copy counts from 1. The first 34 digits are the fields up to nNF; from version 2.0 on, digit
    // 35 is tpEmis and the code starts at 36, while earlier keys have a nine-digit code from 35.
    if (versao >= 2.0) return rtl::StrToInt(rtl::Copy(d, 36, 8));
    return rtl::StrToInt(rtl::Copy(d, 35, 9));
}

int ExtrairDigitoChave(const std::string& chave) { return rtl::StrToInt(rtl::RightStr(chave, 1)); }

std::string ExtrairModeloChave(const std::string& chave) {
    // The whole key must be valid before the modelo is read, so an empty result means an invalid
    // key. The two digits follow the 20 of state, date and issuer.
    if (!ValidarChave(chave)) return {};
    return ExtrairDigitos(chave).substr(20, 2);
}

// Unlike ExtrairModeloChave, this reads the first two digits without validating the key, and gives
// 0 when there are none.
int ExtrairCodigoUFChave(const std::string& chave) {
    const std::string d = ExtrairDigitos(chave);
    const std::string uf = d.substr(0, std::min<size_t>(2, d.size()));
    return rtl::StrToIntDef(uf, 0);
}

// ---- Layout codes ----

bool ValidarAAMM(const std::string& AAMM) {
    if (AAMM.size() != 4 || !SoDigitos(AAMM)) return false;
    const int mes = std::stoi(AAMM.substr(2, 2));
    return mes >= 1 && mes <= 12;
}

// The validador calls return a text, and an empty one is taken as valid; the checks for CPF and IE
// below work the same way.
bool CNPJValido(const std::string& CNPJ) { return validador::ValidarCNPJ(ExtrairDigitos(CNPJ)).empty(); }

bool CPFValido(const std::string& CPF) { return validador::ValidarCPF(ExtrairDigitos(CPF)).empty(); }

bool IEValida(const std::string& IE, const std::string& UF) { return validador::ValidarIE(IE, UF).empty(); }

bool ValidarModeloRefNF(int modelo, double versao) {
    if (versao >= 4.0) return modelo == 1 || modelo == 2;
    return modelo == 1;
}

bool ValidarMunicipio(int64_t codigo) {
    if (codigo == 9999999) return true;
    const std::string s = std::to_string(codigo);
    // These codes are accepted although their last digit may not fit the calculation below:
    // 2201919 would need a 1 at the end.
    static const std::string excecoes = "|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|";
    // A code that shares its first six digits with an exception must be that exception. Hence
    // 2201911, whose last digit fits the calculation, is refused.
    if (s.size() >= 6 && excecoes.find("|" + s.substr(0, 6)) != std::string::npos)
        return excecoes.find("|" + s + "|") != std::string::npos;
    if (s.size() != 7) return false;
    if (!ValidarCodigoUF(std::stoi(s.substr(0, 2)))) return false;
    if (s.substr(2, 4) == "0000") return false;
    static const int pesos[] = {1, 2, 1, 2, 1, 2};
    int soma = 0;
    // Weights alternate 1 and 2, and a two-digit product counts as the sum of its digits. For
    // 3550308 the terms are 3, 1, 5, 0, 3 and 0, in total 12, so the check digit is 10 - 2 = 8.
    for (size_t i = 0; i < 6; ++i) {
        const int p = Digito(s[i]) * pesos[i];
        soma += p >= 10 ? p / 10 + p % 10 : p;
    }
    const int c = soma % 10;
    const int dv = c == 0 ? 0 : 10 - c;
    return Digito(s[6]) == dv;
}

// Returns 1 for a listed code, 0 for an unlisted one whose check digit fits, and -1 for the rest,
// so the result must not be used as a bool.
int ValidarCodigoPais(int64_t codigo) {
    static const std::string lista =
        "|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|0736|0779|0809|0817|"
        "0833|0850|0876|0884|2291|0906|0973|0981|1015|1058|1082|1112|0310|1155|1198|1279|1457|1414|1490|1511|"
        "1546|1376|1538|7889|1589|1600|1635|5118|7412|1651|1694|1732|1775|8885|1830|1872|1902|1937|1961|1988|"
        "1953|1996|2321|7838|2356|2402|6874|2445|2399|2437|2470|2461|2453|2496|2518|2534|2550|2593|8702|2674|"
        "2712|1619|2755|2810|2852|2895|2917|2933|2976|3018|3050|3093|3131|3174|1504|3379|3255|3298|3344|3310|"
        "3417|3450|3514|3557|3573|3611|3654|3727|3697|3751|3794|3832|3867|3913|3999|1508|3964|4030|4111|4200|"
        "4235|4260|4278|4316|4340|4383|4405|4421|4456|4472|4499|4502|4525|4553|4588|4618|4642|4677|3595|4723|"
        "4740|4766|4774|4855|4880|4936|0930|4995|4901|5053|4944|4952|4979|4985|5010|5070|5088|5177|5215|5258|"
        "5282|5312|5355|5380|5428|5487|5568|5665|5738|5754|5800|5452|5762|5860|5894|5932|5991|6033|6114|6076|"
        "6238|6254|6289|6408|6475|6602|6700|6750|6769|6858|6781|6777|6904|6912|6971|7102|7153|6955|7005|7056|"
        "7285|7358|7370|7315|7447|7480|7501|7544|7595|7641|7676|7706|7722|7765|7803|7919|7820|7951|8001|8109|"
        "8052|8150|8206|8230|8249|8273|8281|8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|8907|6653|";
    std::string s = ZerosAEsquerda(codigo < 0 ? -codigo : codigo, 4);
    if (lista.find("|" + s + "|") != std::string::npos) return 1;
    // The first three digits weigh 4, 3 and 2. For 1058 the sum is 14, the remainder 3 and the
    // digit 11 - 3 = 8. Remainders 0 and 1 would give 11 and 10, so they call for a 0 instead.
    const int s1 = 4 * Digito(s[0]) + 3 * Digito(s[1]) + 2 * Digito(s[2]);
    const int c = s1 % 11;
    const int d4 = Digito(s[3]);
    if (d4 == 11 - c || (c <= 1 && d4 == 0)) return 0;
    return -1;
}

bool ValidarListaServicos(int item) {
    struct Faixa { int de, ate; };
    // Both ends of a range are included, and numbers in the gaps, such as 714, 715 and 1707, are
    // refused.
    static const Faixa faixas[] = {
        {101, 108}, {201, 201}, {302, 305}, {401, 423}, {501, 509}, {601, 605}, {701, 713}, {716, 722},
        {801, 802}, {901, 903}, {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305}, {1401, 1413},
        {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801}, {1901, 1901}, {2001, 2003},
        {2101, 2101}, {2201, 2201}, {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601}, {2701, 2701},
        {2801, 2801}, {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301}, {3401, 3401},
        {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001}};
    for (const Faixa& f : faixas)
        if (item >= f.de && item <= f.ate) return true;
    return false;
}

bool ValidarISUF(const std::string& ISUF) {
    const std::string d = ExtrairDigitos(ISUF);
    if (d.size() < 9) return false;
    int s = 0;
    // The first eight digits weigh 9 down to 2. For 12345678 the sum is 156, the remainder 2 and
    // the check digit 9; results of 10 and 11 become 0. Digits after the ninth are ignored.
    for (int i = 1; i <= 8; ++i) s += Digito(d[static_cast<size_t>(i - 1)]) * (10 - i);
    int dv = 11 - s % 11;
    if (dv > 9) dv = 0;
    return Digito(d[8]) == dv;
}

bool ValidarNumeroDI(const std::string& DI) {
    const std::string d = ExtrairDigitos(DI);
    if (d.size() != 11 && d.size() != 12) return false;
    if (d[0] != '2' && d[0] != '4') return false;
    // The year is read from the second and third digits, after the leading 2 or 4, and the last
    // digit is checked against all those before it.
    if (!AnoProximo(std::stoi(d.substr(1, 2)))) return false;
    return validador::Modulo11(std::string_view(d).substr(0, d.size() - 1)) == Digito(d.back());
}

bool ValidarNumeroDIAno(const std::string& DI) {
    if (DI.size() != 12 || !SoDigitos(DI)) return false;
    return AnoProximo(std::stoi(DI.substr(0, 2)));
}

bool ValidarNumeroRE(const std::string& RE) {
    if (RE.size() != 12 || !SoDigitos(RE)) return false;
    if (!AnoProximo(std::stoi(RE.substr(0, 2)))) return false;
    const int seq = std::stoi(RE.substr(9, 3));
    // Three digits cannot exceed 999, so in effect this refuses only 000.
    return seq >= 1 && seq <= 999;
}

bool ValidarNumeroDrawback(const std::string& numero) {
    std::string d = numero;
    if (!SoDigitos(d)) return false;
    // The 11-digit form loses its first two digits, which leaves the year at the front:
    // 20240001234 is checked as 240001234.
    if (d.size() == 11) d = d.substr(2);
    if (d.size() != 9) return false;
    if (!AnoProximo(std::stoi(d.substr(0, 2)))) return false;
    return validador::Modulo11(std::string_view(d).substr(0, 8)) == Digito(d[8]);
}

bool ValidarNumeroRECOPI(const std::string& numero) {
    if (numero.size() != 20 || !SoDigitos(numero)) return false;
    // Weighs the first n digits by 1 to n; a remainder of 10 counts as 0. The second check digit
    // also covers the first: eighteen 1s sum to 171 and give 6, then 171 + 6 * 19 = 285 gives 0.
    auto dv = [&](int n) {
        int s = 0;
        for (int i = 0; i < n; ++i) s += Digito(numero[static_cast<size_t>(i)]) * (i + 1);
        const int r = s % 11;
        return r >= 10 ? 0 : r;
    };
    return dv(18) == Digito(numero[18]) && dv(19) == Digito(numero[19]);
}

bool ValidarNVE(const std::string&) { return true; }

// ---- Time zone ----

namespace {

const char* const kMsgTamanho = "Tamanho de TimeZone deve ser 6. Ex: -03:00";
const char* const kMsgSinal = "Primeiro caractere deve ser \"+,-\". Ex: -03:00";
const char* const kMsgSeparador = "Quarto caractere deve ser \":\". Ex: -03:00";
const char* const kMsgHora = "Hora deve estar entre -11 a +14. Ex: -03:00";
const char* const kMsgMinuto = "Minuto deve estar entre 0 a 59. Ex: -03:00";

rtl::TDateTime TerceiroDomingo(int ano, int mes) {
    // DayOfWeek numbers Sunday as 1. The loop stops at the first Sunday and two weeks are added:
    // October 2018 gives 7 + 14 = 21.
    rtl::TDateTime d = rtl::EncodeDate(ano, mes, 1);
    while (rtl::DayOfWeek(d) != 1) d += 1;
    return d + 14;
}

}  // namespace

void TTimeZoneConf::SetModoDeteccao(TTimeZoneModoDeteccao modo) {
    if (modo == FModoDeteccao) return;
    FModoDeteccao = modo;
    // Manual mode starts from the system's offset, so it has a usable text at once. The other
    // modes keep the text empty, because their offset is worked out on each request.
    if (modo == tzManual) {
        if (FTimeZoneStr.empty()) FTimeZoneStr = ObterFusoHorarioSistema();
    } else {
        FTimeZoneStr.clear();
    }
}

void TTimeZoneConf::SetTimeZoneStr(const std::string& valor) {
    if (valor == FTimeZoneStr) return;
    // Outside manual mode a given value is not stored, so the mode has to be set before the text.
    if (FModoDeteccao != tzManual) {
        FTimeZoneStr.clear();
        return;
    }
    if (rtl::Trim(valor).empty()) {
        FTimeZoneStr = ObterFusoHorarioSistema();
        return;
    }
    // The length is tested first because the later tests index fixed positions, and digits are
    // confirmed before stoi. The value is stored only after the last test, so a throw leaves the
    // previous offset in place.
    if (valor.size() != 6) throw rtl::Exception(kMsgTamanho);
    if (valor[0] != '+' && valor[0] != '-') throw rtl::Exception(kMsgSinal);
    if (valor[3] != ':') throw rtl::Exception(kMsgSeparador);
    if (!SoDigitos(valor.substr(1, 2))) throw rtl::Exception(kMsgHora);
    // The sign is applied before the range test because the limits differ: "+12:00" is accepted
    // and "-12:00" is refused.
    const int hora = std::stoi(valor.substr(1, 2)) * (valor[0] == '-' ? -1 : 1);
    if (hora < -11 || hora > 14) throw rtl::Exception(kMsgHora);
    if (!SoDigitos(valor.substr(4, 2))) throw rtl::Exception(kMsgMinuto);
    const int minuto = std::stoi(valor.substr(4, 2));
    if (minuto < 0 || minuto > 59) throw rtl::Exception(kMsgMinuto);
    FTimeZoneStr = valor;
}

void TTimeZoneConf::Assign(const TTimeZoneConf& source) {
    FModoDeteccao = source.FModoDeteccao;
    FTimeZoneStr = source.FTimeZoneStr;
}

// The single object is created at the first call and shared by the whole process, so a change made
// through this reference affects later ObterFusoHorarioUF calls everywhere.
TTimeZoneConf& TimeZoneConf() {
    static TTimeZoneConf conf;
    return conf;
}

std::string ObterFusoHorarioSistema() {
    const std::time_t agora = std::time(nullptr);
    std::tm local{};
    localtime_r(&agora, &local);
    // tm_gmtoff is in seconds east of UTC. The sign is taken off before dividing, so -210 minutes
    // becomes "-03:30". The offset is the one in force now, not on a document's date.
    const long minutos = local.tm_gmtoff / 60;
    const long absoluto = minutos < 0 ? -minutos : minutos;
    return std::string(minutos < 0 ? "-" : "+") + rtl::IntToStrZero(absoluto / 60, 2) + ":" +
           rtl::IntToStrZero(absoluto % 60, 2);
}

int MinutosFusoSistema(rtl::TDateTime dataHora) {
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, ms = 0;
    rtl::DecodeDateTime(dataHora, ano, mes, dia, hora, minuto, segundo, ms);
    std::tm t{};
    t.tm_year = ano - 1900;
    t.tm_mon = mes - 1;
    t.tm_mday = dia;
    t.tm_hour = hora;
    t.tm_min = minuto;
    t.tm_sec = segundo;
    // -1 lets mktime decide whether daylight saving applied at that local time. The offset is then
    // read back for that instant, so it follows the given date: -03:00 returns -180.
    t.tm_isdst = -1;
    const std::time_t instante = std::mktime(&t);
    std::tm local{};
    localtime_r(&instante, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

rtl::TDateTime CalcularPascoa(int ano) {
    // Gauss's method: a + b counts the days after 22 March. For 2019 a is 29 and b is 1, and 30 -
    // 9 gives 21 April. Sums below 10 stay in March, as 22 + 9 is the 31st.
    const int a = (19 * (ano % 19) + 24) % 30;
    const int b = (2 * (ano % 4) + 4 * (ano % 7) + 6 * a + 5) % 7;
    if (a + b < 10) return rtl::EncodeDate(ano, 3, 22 + a + b);
    return rtl::EncodeDate(ano, 4, a + b - 9);
}

rtl::TDateTime CalcularCarnaval(int ano) { return CalcularPascoa(ano) - 47; }

rtl::TDateTime InicioVerao(int ano) { return TerceiroDomingo(ano, 10); }

rtl::TDateTime FimVerao(int ano) {
    const rtl::TDateTime fim = TerceiroDomingo(ano, 2);
    // Carnival is a Tuesday, so two days earlier is its Sunday. When the season would end on that
    // day it runs one week longer: in 2015 it ends on 22 February instead of the 15th.
    if (fim == CalcularCarnaval(ano) - 2) return fim + 7;
    return fim;
}

bool EhHorarioDeVerao(const std::string& UF, rtl::TDateTime dataHora) {
    int ano = rtl::YearOf(dataHora);
    // From October on, a date belongs to the season that ends next year, so ano is the year in
    // which the season ends: November 2018 counts as 2019.
    if (rtl::MonthOf(dataHora) >= 10) ++ano;
    // Summer time was abolished after the season that ended in February 2019.
    if (ano > 2019) return false;
    // Both limits fall at midnight, so the closing Sunday itself, after 00:00, is already outside
    // the season.
    if (dataHora < InicioVerao(ano - 1) || dataHora > FimVerao(ano)) return false;
    return UF.size() == 2 && std::string(".MT.MS.GO.MG.ES.RJ.SP.PR.SC.RS.DF.").find(Entrada(UF)) != std::string::npos;
}

std::string ObterFusoHorarioUF(const std::string& UF, rtl::TDateTime dataHora) {
    // System and manual modes ignore both the state and the date; only tzPCN uses the table by
    // state.
    switch (TimeZoneConf().ModoDeteccao()) {
        case tzSistema: return ObterFusoHorarioSistema();
        case tzManual: return TimeZoneConf().TimeZoneStr();
        case tzPCN: break;
    }
    return ObterFusoHorarioPCN(UF, dataHora);
}

std::string ObterFusoHorarioPCN(const std::string& UF, rtl::TDateTime dataHora) {
    std::string uf = UF;
    // An empty state and the codes 90 and 91 count as DF, and this must come before the summer
    // time test, which knows only state letters.
    if (uf.empty() || uf == "90" || uf == "91") uf = "DF";
    const bool verao = EhHorarioDeVerao(uf, dataHora);
    const std::string e = Entrada(uf);
    // The states share a base offset, but EhHorarioDeVerao is true only for MT and MS among them,
    // so AM, RR and RO stay at -04:00 all year.
    if (std::string(".AM.RR.RO.MT.MS.").find(e) != std::string::npos) return verao ? "-03:00" : "-04:00";
    if (uf == "AC") return "-05:00";
    if (uf.size() == 2 &&
        std::string(".AP.PA.MA.PI.TO.GO.CE.RN.PB.PE.AL.SE.BA.MG.ES.RJ.SP.PR.SC.RS.DF.").find(e) != std::string::npos)
        return verao ? "-02:00" : "-03:00";
    // Unknown states, and EX, fall back to -03:00 with no summer time.
    return "-03:00";
}

}  // namespace dfe
