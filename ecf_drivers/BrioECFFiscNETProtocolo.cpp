/*
 * Builds command frames and takes replies apart, working on strings alone. Each command starts
 * with SetNomeComando, which empties the parameter list; the AddParam methods then append
 * name=value texts, and Comando joins them into a frame. SetResposta peels the length off the end
 * of a reply and the sequence and return code off the front, then stores the parameters as
 * name=value for Param to look up. The fiscnet functions convert values for both directions.
 */
#include "ecf_drivers/BrioECFFiscNETProtocolo.h"

#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "ecf/BrioECFErro.h"
#include "platform/rtl/StrUtils.h"

namespace ecf {

namespace {

// At most nine characters, sign included, so the value fits an int and atoi cannot overflow.
// Blanks, "+" and a lone "-" are refused, and valor is untouched on failure.
bool Numero(const std::string& s, int& valor) {
    if (s.empty() || s.size() > 9) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9') return false;
    valor = std::atoi(s.c_str());
    return true;
}

bool Hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Needs a character that Hex accepted. Setting bit 0x20 lowers a letter: 'B' becomes 'b', and 1 +
// 10 gives 11.
int HexVal(char c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

}  // namespace

void TBrioECFFiscNETComando::SetNomeComando(const std::string& Nome) {
    // After 250 the count returns to 1, so 0 marks an object with no command yet. The time-out and
    // parameters are reset below, so SetTimeOut and the AddParam calls must follow this one.
    fsCont = fsCont >= 250 ? 1 : static_cast<uint8_t>(fsCont + 1);
    fsNomeComando = rtl::Trim(Nome);
    fsTimeOut = 0;
    fsParams.Clear();
}

std::string TBrioECFFiscNETComando::Comando() const {
    std::string s = "{" + std::to_string(fsCont) + ";" + fsNomeComando + ";";
    for (int i = 0; i < fsParams.Count(); ++i) s += rtl::Trim(fsParams[i]) + " ";
    // Trimmed before measuring, since the length covers "{" up to the last parameter without the
    // trailing blank. Sequence 1, name "Abc" and N=5 make "{1;Abc;N=5", ten characters, sent as
    // "{1;Abc;N=5;10}".
    s = rtl::Trim(s);
    return s + ";" + std::to_string(s.size()) + "}";
}

void TBrioECFFiscNETComando::AddParamString(const std::string& ParamName, const std::string& AString) {
    // Empty text leaves the parameter out altogether. Text of blanks alone passes this test and is
    // sent as "", because EscapaTexto strips trailing blanks.
    if (AString.empty()) return;
    fsParams.Add(ParamName + "=\"" + fiscnet::EscapaTexto(AString) + "\"");
}

void TBrioECFFiscNETComando::AddParamDouble(const std::string& ParamName, double ADouble) {
    fsParams.Add(ParamName + "=" + fiscnet::FormataDecimal(ADouble));
}

void TBrioECFFiscNETComando::AddParamInteger(const std::string& ParamName, int32_t AInteger) {
    fsParams.Add(ParamName + "=" + std::to_string(AInteger));
}

void TBrioECFFiscNETComando::AddParamBool(const std::string& ParamName, bool ABool) {
    fsParams.Add(ParamName + "=" + (ABool ? "t" : "f"));
}

void TBrioECFFiscNETComando::AddParamDateTime(const std::string& ParamName, rtl::TDateTime ADateTime, char Tipo) {
    const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(Tipo)));
    // In this format "nn" stands for minutes; "mm" is the month.
    const std::string v = t == 'T' || t == 'H' ? rtl::FormatDateTime("hh:nn:ss", ADateTime)
                                               : rtl::FormatDateTime("dd/mm/yyyy", ADateTime);
    fsParams.Add(ParamName + "=#" + v + "#");
}

void TBrioECFFiscNETResposta::SetResposta(const std::string& Resposta) {
    fsParams.Clear();
    fsCont = 0;
    fsCodRetorno = 0;
    fsTamanho = 0;
    fsResposta = Resposta;
    if (Resposta.empty()) return;

    std::string buf = Resposta.size() >= 2 ? Resposta.substr(1, Resposta.size() - 2) : std::string();
    // The length is searched from the end and the other fields from the front, so a ";" inside a
    // quoted value does not split the frame. The length is only stored, not compared; a bad one
    // becomes 0.
    size_t p = buf.rfind(';');
    int n = 0;
    if (p != std::string::npos) {
        fsTamanho = Numero(rtl::Trim(buf.substr(p + 1)), n) ? n : 0;
        buf.erase(p);
    } else {
        fsTamanho = 0;
    }

    p = buf.find(';');
    if (!Numero(buf.substr(0, p), n)) throw EBrioECFErro("Num.Identificação inválido");
    fsCont = static_cast<uint8_t>(n);
    buf = p == std::string::npos ? std::string() : buf.substr(p + 1);

    p = buf.find(';');
    if (!Numero(buf.substr(0, p), n)) throw EBrioECFErro("Cod.Retorno inválido");
    fsCodRetorno = n;
    buf = p == std::string::npos ? std::string() : rtl::Trim(buf.substr(p + 1));
    if (buf.empty()) return;

    // An escaped quote is rewritten as its \x22 form so that the search for the closing quote does
    // not stop at it; DesescapaTexto turns it back later.
    buf = rtl::StringReplace(buf, "\\\"", "\\x22", rtl::rfReplaceAll);
    // One walk over the parameters: `ini` is where the rest of the text begins; the next "=" is
    // looked for again only once the walk has passed the last one found.
    const auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t ini = 0;
    size_t eq = buf.find('=');
    while (eq != std::string::npos) {
        const char d = eq + 1 < buf.size() ? buf[eq + 1] : '\0';
        size_t fim;
        if (d == '"' || d == '#') {
            fim = buf.find(d, eq + 2);
            if (fim != std::string::npos) ++fim;
        } else {
            // A bare value ends at the next blank, searched from ini. With "abc N=5" the first
            // item is "abc", stored with an empty value, and the "=" already found still serves
            // the second.
            fim = buf.find(' ', ini);
        }
        if (fim == std::string::npos) fim = buf.size();
        const std::string item = rtl::Trim(std::string_view(buf).substr(ini, fim - ini));
        ini = fim;
        while (ini < buf.size() && branco(buf[ini])) ++ini;
        if (eq < ini) eq = buf.find('=', ini);
        const size_t ie = item.find('=');
        const std::string nome = ie == std::string::npos ? item : item.substr(0, ie);
        std::string valor = ie == std::string::npos ? std::string() : item.substr(ie + 1);
        if (!valor.empty() && (valor[0] == '"' || valor[0] == '#')) {
            // Delimiters go before unescaping, so a decoded quote at the end of the text is kept.
            valor.erase(0, 1);
            if (!valor.empty() && (valor.back() == '"' || valor.back() == '#')) valor.pop_back();
            valor = fiscnet::DesescapaTexto(valor);
        }
        fsParams.Add(nome + "=" + valor);
    }
}

namespace fiscnet {

std::string EscapaTexto(const std::string& Texto) {
    // Order matters: backslashes are doubled first, or those added for quotes would be doubled
    // too. The third replacement then restores \x escapes the caller had already written.
    std::string s = rtl::StringReplace(Texto, "\\", "\\\\", rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "\"", "\\\"", rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "\\\\x", "\\x", rtl::rfReplaceAll);
    std::string r;
    r.reserve(s.size());
    static const char* const hex = "0123456789ABCDEF";
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b > 127) {
            r += "\\x";
            r += hex[b >> 4];
            r += hex[b & 15];
        } else {
            r += c;
        }
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

std::string DesescapaTexto(const std::string& Texto) {
    std::string r;
    r.reserve(Texto.size());
    for (size_t i = 0; i < Texto.size(); ++i) {
        // Only a complete \x with two hexadecimal digits is decoded; everything else is copied as
        // it stands.
        if (Texto[i] == '\\' && i + 3 < Texto.size() && (Texto[i + 1] == 'x' || Texto[i + 1] == 'X') &&
            Hex(Texto[i + 2]) && Hex(Texto[i + 3])) {
            r += static_cast<char>(HexVal(Texto[i + 2]) * 16 + HexVal(Texto[i + 3]));
            i += 3;
        } else {
            r += Texto[i];
        }
    }
    return r;
}

std::string FormataDecimal(double Valor) {
    const int modo = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // nearbyint follows the current rounding mode, hence the switch around it and the restore.
    const double n = std::nearbyint(Valor * 10000.0);
    std::fesetround(modo);
    const long long v = static_cast<long long>(n);
    const bool neg = v < 0;
    const unsigned long long a = static_cast<unsigned long long>(neg ? -v : v);
    std::string s = std::to_string(a / 10000);
    // Adding 10000 keeps leading zeros: 0.05 gives 500, then "10500", "0500", and finally "0,05".
    // The sign comes from the rounded integer, so -0.00001 prints as "0".
    std::string dec = std::to_string(10000 + a % 10000).substr(1);
    while (!dec.empty() && dec.back() == '0') dec.pop_back();
    if (!dec.empty()) s += "," + dec;
    return (neg ? "-" : "") + s;
}

bool RespostaCompleta(const std::string& Retorno) {
    if (Retorno.empty() || Retorno.back() != '}') return false;
    size_t n = 0;
    for (const char c : Retorno) n += c == ';';
    return n >= 3;
}

std::string DetalheErro(const TBrioECFFiscNETResposta& Resposta) {
    if (Resposta.CodRetorno() <= 0) return {};
    return "Erro: " + std::to_string(Resposta.CodRetorno()) + " - " + Resposta.Param("NomeErro") + "\n" +
           Resposta.Param("Circunstancia");
}

double LeMoeda(const std::string& Valor) {
    // Dots go first; otherwise the decimal point made from the comma would be lost. "1.234,56"
    // becomes "1234.56".
    std::string s = rtl::StringReplace(rtl::Trim(Valor), ".", "", rtl::rfReplaceAll);
    s = rtl::StringReplace(s, ",", ".", rtl::rfReplaceAll);
    if (s.empty()) return 0;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed, so "12a" gives 0, not 12.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}

}  // namespace fiscnet
}  // namespace ecf
