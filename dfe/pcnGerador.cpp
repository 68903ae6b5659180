/*
 * Builds a document's XML field by field, with an optional TXT form and a list of alerts. Callers
 * open and close groups with wGrupo and write values with wCampo or its variants, which convert,
 * measure and report a value before appending it. The path, the current level ID and the
 * indentation carry over between calls, so groups must come in document order. The TXT side needs
 * a template in FLayoutArquivoTXT: gtNivel copies its lines, gtCampo fills their slots, and
 * gtAjustarRegistros finishes them after the last field.
 */
#include "dfe/pcnGerador.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "platform/rtl/DecimalText.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/StrUtils.h"

namespace dfe {

namespace {

const char* const kCRLF = "\r\n";
// Two bytes in UTF-8, so code that skips it must use its size and not 1.
const char* const kSlotFim = "\xC2\xA8";  // "¨", end of a field slot of the TXT template

}  // namespace

// The tag matches a "|a|b|" list when, for some non-empty entry, "|" + entry occurs in "|" + tag.
// The entries are split again only when the list's text changed.
bool TGerador::TListaTags::Combina(const std::string& lista, std::string_view tag) {
    if (lista.empty()) return false;
    if (lista != FTexto) {
        FTexto = lista;
        FEntradas.clear();
        size_t ini = 0;
        // For "|a|b|" the empty stretches at both ends are skipped and the entries (1,1) and (3,1)
        // remain, as start and length within FTexto. They hold only for that text, so both are
        // replaced together.
        while (ini <= FTexto.size()) {
            size_t fim = FTexto.find('|', ini);
            if (fim == std::string::npos) fim = FTexto.size();
            if (fim > ini) FEntradas.emplace_back(ini, fim - ini);
            ini = fim + 1;
        }
    }
    const bool barras = tag.find('|') != std::string_view::npos;
    for (const auto& [ini, tam] : FEntradas) {
        const std::string_view entrada(FTexto.data() + ini, tam);
        // An entry matches as a prefix, so "det" also matches a tag with attributes such as det
        // nItem="1". Entries are never empty, which makes reading tag[0] valid once the sizes are
        // compared.
        if (tag.size() >= tam && tag[0] == entrada[0] && tag.compare(0, tam, entrada) == 0) return true;
        if (barras)
            for (size_t p = tag.find('|'); p != std::string_view::npos; p = tag.find('|', p + 1))
                if (tag.substr(p + 1, tam) == entrada) return true;
    }
    return false;
}

namespace {

// Replaces one occurrence at most; gtAjustarRegistros calls it once for each slot that the
// template holds.
std::string ReplaceFirst(const std::string& s, const std::string& de, const std::string& para) {
    const size_t p = s.find(de);
    if (p == std::string::npos) return s;
    return s.substr(0, p) + para + s.substr(p + de.size());
}

// Has to split at a lone "\r" as well as at "\r\n", because gtNivel ends its lines with the first
// and Juntar with the second.
std::vector<std::string> Linhas(const std::string& texto) {
    rtl::TStringList l;
    l.SetText(texto);
    return l.Items();
}

std::string Juntar(const std::vector<std::string>& linhas) {
    std::string r;
    for (const std::string& l : linhas) r += l + kCRLF;
    return r;
}

std::string Dois(int v) { return rtl::IntToStrZero(v, 2); }

// The text without the blanks at its ends, with no call when it has none there (a field's
// names and most values).
std::string_view Aparado(std::string_view s) {
    // The cast keeps bytes of accented UTF-8 letters from being negative and so counting as
    // blanks. The result is a view, valid only as long as the text it was cut from.
    const auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    return s.empty() || (!branco(s.front()) && !branco(s.back())) ? s : rtl::TrimView(s);
}

// The digits of a number of the given decimals (at least one before the point), written so that
// they end just before fim (32 bytes lie before it), where rounding in binary tells them; nullptr
// otherwise. Past six decimals, a value within a millionth of a millionth of a number of six
// decimals at most (a unit price, mostly) is that number with zeros after: its rounding at ten
// places cannot reach past those zeros.
const char* DigitosDecimais(char* fim, double n, int decimais) {
    if (decimais <= 6) return rtl::detail::ImpliedDecimalsBefore(fim, n, decimais, 0);
    // From here the value is taken as a whole number of millionths: 12.5 with ten decimals gives
    // 12500000, and four zeros go behind it. The caller puts the point ten digits from the end,
    // which gives 12.5000000000.
    const double y = n * 1e6;
    // Written as a negation so that NaN is turned away too. The limit means values below 1000.
    if (!(y < 1e9)) return nullptr;
    const double inteiro = std::floor(y + 0.5);
    if (!(std::fabs(y - inteiro) < 1e-6)) return nullptr;
    char* zeros = fim - (decimais - 6);
    for (char* z = zeros; z < fim; ++z) *z = '0';
    // Seven digits at least are six decimals and one digit before the point: 0.5 becomes 0500000.
    return rtl::detail::DecimalDigitsBefore(zeros, static_cast<uint64_t>(inteiro), 7);
}

}  // namespace

// The template list starts empty, and while it is empty gtNivel only notes the ID and gtCampo and
// gtAjustarRegistros do nothing.
TGerador::TGerador()
    : FLayoutArquivoTXT(std::make_unique<rtl::TStringList>()),
      FListaDeAlertas(std::make_unique<rtl::TStringList>()),
      FOpcoes(std::make_unique<TGeradorOpcoes>()) {}

TGerador::~TGerador() = default;

std::string TGerador::Identacao() const {
    // The level can fall below zero in wGrupo; without the test below, a negative count would turn
    // into a huge string size.
    const int n = FOpcoes->TamanhoIdentacao * FOpcoes->FNivelIdentacao;
    return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string();
}

void TGerador::wGrupo(const std::string& TAG, const std::string& ID, bool Identar) {
    // Has to come first: the attribute passed to gtCampo below is put into the lines of the level
    // set here.
    gtNivel(ID);

    if (TAG.find("=\"") != std::string::npos || TAG.find("= \"") != std::string::npos) {
        // Takes the first attribute for the TXT form: det nItem="1" has its blank at 3, its equals
        // sign at 9 and its quotes at 10 and 12, which yields the field nItem with the value 1.
        const size_t branco = TAG.find(' ');
        const size_t igual = branco == std::string::npos ? std::string::npos : TAG.find('=', branco);
        const size_t q1 = TAG.find('"');
        const size_t q2 = q1 == std::string::npos ? std::string::npos : TAG.find('"', q1 + 1);
        if (igual != std::string::npos && q2 != std::string::npos)
            gtCampo(rtl::Trim(TAG.substr(branco + 1, igual - branco - 1)), TAG.substr(q1 + 1, q2 - q1 - 1));
    }

    const bool fechamento = !TAG.empty() && TAG[0] == '/';
    // A tag on the list neither enters nor leaves the path. A closing tag needs an entry of its
    // own that begins with the slash.
    if (!FListaNivel.Combina(FIgnorarTagNivel, TAG)) {
        if (!fechamento) {
            FTagNivel.append(1, '<').append(TAG).append(1, '>');
        } else if (TAG.rfind("/det", 0) == 0) {
            // The opening mark may carry an attribute, so an exact "<det>" could miss it.
            // Everything from the first "<det" to the end of the path goes.
            const size_t p = FTagNivel.find("<det");
            if (p != std::string::npos) FTagNivel.erase(p);
        } else {
            // The first level of that name leaves the path.
            FMarca.assign(1, '<').append(TAG, 1).append(1, '>');
            const size_t p = FTagNivel.find(FMarca);
            if (p != std::string::npos) FTagNivel.erase(p, FMarca.size());
        }
    }

    // A closing tag lowers the level before it is written and an opening tag raises it afterwards,
    // which puts both in the same column.
    if (Identar && fechamento) --FOpcoes->FNivelIdentacao;
    // An opening tag on this list is written one level further left, and with Identar the level
    // ends where it began: 2, then 1 for the tag, then 2 again.
    if (FListaIdentacao.Combina(FIgnorarTagIdentacao, TAG)) --FOpcoes->FNivelIdentacao;

    if (FOpcoes->IdentarXML) ArquivoFormatoXML += Identacao();
    ArquivoFormatoXML.append(1, '<').append(TAG).append(1, '>');
    if (FOpcoes->IdentarXML) ArquivoFormatoXML += kCRLF;

    if (Identar && !fechamento) ++FOpcoes->FNivelIdentacao;
}

// Converts the value by its type, checks the length, then feeds the TXT and XML forms. With
// ocorrencias 1 an empty field is still written as an empty element; with 0 it is left out. The
// limits count characters, not bytes.
void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max, int ocorrencias,
                      const Variant& valor, std::string_view Descricao, bool ParseTextoXML, std::string_view Atributo) {
    const std::string_view id = Aparado(ID);
    const std::string_view tag = Aparado(TAG);
    const std::string_view atributo = Aparado(Atributo);
    bool estaVazio = false;
    std::string conteudo;
    std::string alerta;
    bool invalido = false;
    int tamMax = max;
    int tamMin = min;
    // A content known to be ASCII (digits and the decimal point) is as long as its bytes.
    bool ascii = false;
    const auto comprimento = [&] { return static_cast<int>(ascii ? conteudo.size() : rtl::Length(conteudo)); };

    // A conversion that throws leaves wCampo from here; the integer and decimal cases catch
    // theirs.
    auto dataHora = [&]() { return valor.AsDateTime(); };

    switch (Tipo) {
        case tcStr:
            if (const std::string* texto = valor.Texto())
                conteudo.assign(Aparado(*texto));
            else
                conteudo = rtl::Trim(VarToStr(valor));
            estaVazio = conteudo.empty();
            break;

        case tcInt: {
            int64_t n = 0;
            try {
                n = valor.AsInteger();
            } catch (const std::exception&) {
                // An unreadable value counts as zero.
                n = 0;
            }
            conteudo = rtl::IntToStr(n);
            ascii = true;
            // With min 3 the number 7 becomes "007".
            if (comprimento() < min) conteudo = rtl::PadLeft(conteudo, min, '0');
            // Judged by the number and not by the padded text. A zero is empty only for an
            // optional field; a mandatory one writes it.
            estaVazio = n == 0 && ocorrencias == 0;
            break;
        }

        case tcDat:
        case tcDatCFe:
        case tcDatVcto: {
            const rtl::TDateTime d = dataHora();
            int a, m, dia;
            rtl::DecodeDate(d, a, m, dia);
            if (Tipo == tcDat)
                conteudo = rtl::IntToStrZero(a, 4) + "-" + Dois(m) + "-" + Dois(dia);
            else if (Tipo == tcDatCFe)
                conteudo = rtl::IntToStrZero(a, 4) + Dois(m) + Dois(dia);
            else
                conteudo = Dois(dia) + "/" + Dois(m) + "/" + rtl::IntToStrZero(a, 4);
            // Day zero means no date, although the content has been formatted by now; a value that
            // holds only a time is empty too.
            estaVazio = rtl::Trunc(d) == 0;
            break;
        }

        case tcDatHor: {
            const rtl::TDateTime d = dataHora();
            conteudo = FormatarDataHoraXML(d);
            estaVazio = rtl::Trunc(d) == 0;
            break;
        }

        case tcHor:
        case tcHorCFe: {
            const rtl::TDateTime d = dataHora();
            int h, n, s, ms;
            rtl::DecodeTime(d, h, n, s, ms);
            conteudo = Tipo == tcHor ? Dois(h) + ":" + Dois(n) + ":" + Dois(s) : Dois(h) + Dois(n) + Dois(s);
            // Exactly midnight counts as empty, so an optional field leaves it out. Milliseconds
            // are neither written nor considered.
            estaVazio = h == 0 && n == 0 && s == 0;
            break;
        }

        case tcEsp:
            conteudo = rtl::Trim(VarToStr(valor));
            invalido = !EhNumero(conteudo);
            // Looks at the text before trimming, so blanks alone are not empty although the
            // content is.
            estaVazio = VarToStr(valor).empty();
            break;

        case tcDe2:
        case tcDe3:
        case tcDe4:
        case tcDe6:
        case tcDe10: {
            int decimais = 2;
            switch (Tipo) {
                case tcDe3: decimais = 3; break;
                case tcDe4: decimais = 4; break;
                case tcDe6: decimais = 6; break;
                case tcDe10: decimais = 10; break;
                default: break;
            }
            double n = 0;
            bool convertido = true;
            try {
                n = valor.AsFloat();
            } catch (const std::exception&) {
                convertido = false;
            }
            if (!convertido) {
                // The same text for all decimal types. n is still 0, so an optional field is then
                // treated as empty.
                conteudo = "0.00";
            } else if (FOpcoes->SuprimirDecimais && rtl::Frac(n) == 0) {
                // Suppression drops the decimals of whole numbers only: 5 is written "5", but 5.5
                // with two decimals stays "5.50".
                conteudo = rtl::IntToStr(rtl::Trunc(n));
            } else if (char digitos[32];
                       const char* p = std::signbit(n) ? nullptr : DigitosDecimais(digitos + sizeof digitos, n, decimais)) {
                // The digits the format gives, rounded in binary where that tells them (at least
                // one before the point), without the pattern read again for every field.
                const char* fim = digitos + sizeof digitos;
                // The digits come without a point: 1234.5 with two decimals is 123450, whose last
                // two digits go behind the separator.
                conteudo.assign(p, static_cast<size_t>(fim - decimais - p));
                conteudo += FOpcoes->DecimalChar;
                conteudo.append(fim - decimais, static_cast<size_t>(decimais));
                // A separator outside ASCII forces the character count back to rtl::Length.
                ascii = static_cast<unsigned char>(FOpcoes->DecimalChar) < 0x80;
            } else {
                // The number's format reads only the separators: a copy of the settings made once, not per field.
                thread_local rtl::TFormatSettings fs;
                // Both separators are set on every use, because the object outlives the call and
                // the settings may have changed since.
                fs.ThousandSeparator = rtl::FormatSettings().ThousandSeparator;
                fs.DecimalSeparator = FOpcoes->DecimalChar;
                conteudo = rtl::FormatFloat("0." + std::string(static_cast<size_t>(decimais), '0'), n, fs);
            }
            if (!FOpcoes->SuprimirDecimais) {
                // The caller's limits leave out the decimal separator, so both grow by one: max 15
                // admits 16 characters, for example 13 digits, the separator and 2 decimals.
                tamMax = max + 1;
                tamMin = min + 1;
            }
            if (comprimento() < tamMin) conteudo = rtl::PadLeft(conteudo, tamMin, '0');
            estaVazio = n == 0 && ocorrencias == 0;
            break;
        }
    }

    const int tamanho = comprimento();
    // A mandatory field with min 0 may be empty without an alert.
    if (ocorrencias == 1 && estaVazio && tamMin > 0) alerta = ERR_MSG_VAZIO;
    // A single character is never reported as too short.
    if (alerta.empty() && tamanho < tamMin && tamanho > 1) alerta = ERR_MSG_MENOR;
    if (tamanho > tamMax) alerta = ERR_MSG_MAIOR;
    // Only the size alerts carry the value.
    if ((alerta == ERR_MSG_MENOR || alerta == ERR_MSG_MAIOR) && !estaVazio) alerta += " [" + VarToStr(valor) + "]";

    // A special field that is not made of digits says so besides its size alert (an empty
    // mandatory one gets both).
    if (invalido) wAlerta(id, tag, Descricao, ERR_MSG_INVALIDO);
    if (!alerta.empty()) wAlerta(id, tag, Descricao, alerta);

    // Validation stops here: the alerts are already stored, and the field reaches neither the TXT
    // nor the XML form.
    if (FOpcoes->SomenteValidar) return;

    // Must stay ahead of the XML filter below, which changes the content: the TXT form gets the
    // unfiltered text.
    if (FLayoutArquivoTXT->Count() > 0) gtCampo(std::string(tag), estaVazio ? std::string() : conteudo);

    std::string& xml = ArquivoFormatoXML;
    if (ocorrencias == 1 && estaVazio) {
        // The indented form writes the empty element without its attribute.
        const bool identar = FOpcoes->IdentarXML;
        if (identar) xml += Identacao();
        xml.append(1, '<').append(tag);
        if (!identar && !atributo.empty()) xml.append(1, ' ').append(atributo);
        if (FOpcoes->TagVaziaNoFormatoResumido)
            xml.append("/>");
        else
            xml.append("></").append(tag).append(1, '>');
        if (identar) xml += kCRLF;
        return;
    }
    if (ocorrencias == 1 || !estaVazio) {
        // Without ParseTextoXML the content goes into the XML as it stands, so the caller has to
        // supply text that is already valid there.
        if (ParseTextoXML)
            conteudo = FiltrarTextoXML(FOpcoes->RetirarEspacos, std::move(conteudo), FOpcoes->RetirarAcentos, true);
        if (FOpcoes->IdentarXML) xml += Identacao();
        xml.append(1, '<').append(tag);
        if (!atributo.empty()) xml.append(1, ' ').append(atributo);
        xml.append(1, '>').append(conteudo);
        xml.append("</").append(tag).append(1, '>');
        if (FOpcoes->IdentarXML) xml += kCRLF;
    }
}

void TGerador::wCampoCNPJCPF(const std::string& ID1, const std::string& ID2, const std::string& CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
    std::string digitos = ExtrairDigitos(rtl::Trim(CNPJCPF));
    size_t n = digitos.size();
    const int ocorrencia = obrigatorio ? 1 : 0;
    // The number of digits chooses the element: 1 to 11 make a CPF, more make a CNPJ, and none
    // also goes to the CNPJ, which is written empty if mandatory.
    if (n == 0 || n > 11) {
        // Twelve digits are padded on the left to 14 and sixteen are cut to the first 14. A
        // missing number becomes 14 zeros only if it is mandatory.
        if (PreencheZeros && (obrigatorio || n > 0) && n != 14) {
            digitos = n > 14 ? digitos.substr(0, 14) : rtl::PadLeft(digitos, 14, '0');
            n = 14;
        }
        wCampo(tcStr, ID1, "CNPJ", 0, 14, ocorrencia, digitos);
        if (n > 0 && !CNPJValido(digitos)) wAlerta(ID1, "CNPJ", "CNPJ", ERR_MSG_INVALIDO);
    } else {
        if (PreencheZeros && n != 11) {
            digitos = rtl::PadLeft(digitos, 11, '0');
            n = 11;
        }
        wCampo(tcStr, ID2, "CPF", 0, 11, ocorrencia, digitos);
        if (!CPFValido(digitos)) wAlerta(ID2, "CPF", "CPF", ERR_MSG_INVALIDO);
    }
    // n holds the length after filling, so this alert concerns numbers left at another length,
    // such as 9 or 12 digits without PreencheZeros.
    if (n != 0 && n != 11 && n != 14) wAlerta(ID1 + "-" + ID2, "CNPJ-CPF", "CNPJ/CPF", ERR_MSG_INVALIDO);
}

void TGerador::wCampoDocumento(const std::string& ID, const std::string& TAG, const std::string& documento,
                               int tamanho, const std::string& Descricao, bool (*valido)(const std::string&),
                               int cPais, bool obrigatorio) {
    // For any other cPais the number is ignored and an empty element is written, even if the field
    // is not mandatory. The zero limits keep that element from raising an alert.
    if (cPais == 1058) {
        const std::string digitos = ExtrairDigitos(rtl::Trim(documento));
        wCampo(tcEsp, ID, TAG, tamanho, tamanho, obrigatorio ? 1 : 0, digitos, Descricao);
        if (!valido(digitos)) wAlerta(ID, TAG, Descricao, ERR_MSG_INVALIDO);
    } else {
        wCampo(tcStr, ID, TAG, 0, 0, 1, "");
    }
}

void TGerador::wCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio) {
    wCampoDocumento(ID, "CNPJ", CNPJ, 14, "CNPJ(MF)", CNPJValido, cPais, obrigatorio);
}

void TGerador::wCampoCPF(const std::string& ID, const std::string& CPF, int cPais, bool obrigatorio) {
    wCampoDocumento(ID, "CPF", CPF, 11, "CPF", CPFValido, cPais, obrigatorio);
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao, std::string_view Alerta) {
    if (rtl::TrimView(Alerta).empty()) return;  // no alert: nothing to say
    // The replacements run one after another on the same text, so a marker inside an inserted text
    // is itself replaced by a later step. The path is the one wGrupo has built up to this moment.
    std::string s = FOpcoes->FormatoAlerta;
    s = rtl::StringReplace(s, "%TAGNIVEL%", FTagNivel, rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "%TAG%", TAG, rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "%ID%", ID, rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "%MSG%", Alerta, rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "%DESCRICAO%", rtl::Trim(Descricao), rtl::rfReplaceAll);
    FListaDeAlertas->Add(s);
}

// Added without filtering, indentation or any entry in the TXT form.
void TGerador::wTexto(const std::string& Texto) { ArquivoFormatoXML += Texto; }

void TGerador::wGrupoNFSe(const std::string& TAG, const std::string& ID, bool Identar) {
    // The prefix goes behind the slash, since wGrupo recognises a closing tag by its first
    // character: with the prefix "ns:", "/Rps" becomes "/ns:Rps".
    if (!TAG.empty() && TAG[0] == '/')
        wGrupo("/" + Prefixo + TAG.substr(1), ID, Identar);
    else
        wGrupo(Prefixo + TAG, ID, Identar);
}

void TGerador::wCampoNFSe(TpcnTipoCampo Tipo, const std::string& ID, const std::string& TAG, int min, int max,
                          int ocorrencias, const Variant& valor, const std::string& Descricao,
                          bool ParseTextoXML, const std::string& Atributo) {
    // The prefixed name is also the one used in alerts and in the search for the TXT slot.
    wCampo(Tipo, ID, Prefixo + TAG, min, max, ocorrencias, valor, Descricao, ParseTextoXML, Atributo);
}

void TGerador::gtNivel(const std::string& ID) {
    IDNivel.assign(ID);
    for (char& c : IDNivel)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (FLayoutArquivoTXT->Count() == 0 || ID.empty()) return;
    const std::string marca = "<" + IDNivel + ">";
    // Each call adds a fresh copy of the level's template lines, which gives a repeated group a
    // record of its own.
    for (const std::string& linha : FLayoutArquivoTXT->Items())
        if (rtl::UpperCase(linha).find(marca) != std::string::npos) ArquivoFormatoTXT += linha + "\r";
}

void TGerador::gtCampo(const std::string& Tag, const std::string& ConteudoProcessado) {
    if (FLayoutArquivoTXT->Count() == 0) return;
    const std::string marca = "<" + IDNivel + ">";
    const std::string slot = "|" + rtl::UpperCase(rtl::Trim(Tag)) + kSlotFim;
    std::vector<std::string> linhas = Linhas(ArquivoFormatoTXT);
    for (std::string& linha : linhas) {
        const std::string maiusculas = rtl::UpperCase(linha);
        if (maiusculas.find(marca) == std::string::npos) continue;
        // The position is found in the upper-case copy but applied to the original line, so
        // UpperCase must not change the line's length in bytes.
        const size_t p = maiusculas.find(slot);
        // Filling removes the slot's end mark, so a later field of the same name passes over this
        // record and reaches the new copy.
        if (p != std::string::npos) linha = linha.substr(0, p) + "|" + ConteudoProcessado + linha.substr(p + slot.size());
    }
    // Each line keeps its own line break, so that records added later start on a line of their own.
    ArquivoFormatoTXT = Juntar(linhas);
}

void TGerador::gtAjustarRegistros(const std::string& ID) {
    if (FLayoutArquivoTXT->Count() == 0) return;
    const std::vector<std::string>& modelo = FLayoutArquivoTXT->Items();

    std::vector<std::string> slots;
    for (const std::string& l : modelo) {
        // Collects every stretch from a bar to the next end mark, bar and mark included, so that
        // slots left unfilled can be recognised.
        for (size_t p = l.find('|'); p != std::string::npos; p = l.find('|', p + 1)) {
            const size_t f = l.find(kSlotFim, p + 1);
            if (f == std::string::npos) break;
            slots.push_back(l.substr(p, f + std::string(kSlotFim).size() - p));
        }
    }

    std::vector<std::string> mantidas;
    for (std::string linha : Linhas(ArquivoFormatoTXT)) {
        bool vazia = false;
        // A line still equal to its template line received no field and is dropped. This must
        // precede the changes below, which would make the lines differ; lines without slots are
        // kept.
        if (linha.find(kSlotFim) != std::string::npos)
            for (const std::string& m : modelo)
                if (m == linha) {
                    vazia = true;
                    break;
                }
        if (vazia) continue;

        const size_t pid = linha.find("^ID^", 1);
        if (pid != std::string::npos) linha = linha.substr(0, pid) + ID + linha.substr(pid + 4);
        // An unfilled slot shrinks to its bar, so the later fields keep their positions.
        for (const std::string& s : slots) linha = ReplaceFirst(linha, s, "|");
        const size_t gt = linha.find('>');
        // Removes the level mark at the start of the line. gtCampo finds lines by that mark, so no
        // field can be filled after this.
        if (gt != std::string::npos) linha = rtl::Trim(linha.substr(gt + 1));

        const size_t barra = linha.find('|');
        const std::string registro = barra == std::string::npos ? linha : linha.substr(0, barra);
        if (registro.size() >= 3 && rtl::UpperCase(registro) != "NOTA FISCAL") {
            const char ultimo = registro.back();
            // The record name ends in a small letter in the result: "N10A|" becomes "N10a|". Names
            // that end in a digit or have fewer than three characters stay as they are.
            if (ultimo < '0' || ultimo > '9') linha[registro.size() - 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(ultimo)));
        }
        mantidas.push_back(linha);
    }
    ArquivoFormatoTXT = Juntar(mantidas);
}

bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao) {
    rtl::TStringList arquivo;
    // Any format other than fgXML saves the TXT form, and either text is written in CP1252.
    arquivo.Add(FormatoGravacao == fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT);
    arquivo.SaveToFile(CaminhoArquivo, rtl::TCodePage::CP1252);
    return true;
}

}  // namespace dfe
