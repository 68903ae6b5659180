/*
 * Takes a document held as text apart by plain tag searches, without building a tree. rExtrai cuts
 * a group out of the whole document at level 1, or out of the group last taken one level up, and
 * leaves it in Grupo, from which rCampo, rCampoCNPJCPF and rAtributo then read. So the order of
 * calls matters: extract from the outer level inwards, then read the fields. The level texts,
 * their version counters and the kept item positions are parallel tables indexed by level.
 */
#include "dfe/pcnLeitor.h"

#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/rtl/StrUtils.h"

namespace dfe {

namespace {

const size_t npos = std::string::npos;

// The first closing tag "</T>", else "</T:", from `from` on; the length of the match in `tamanho`.
size_t AcharFechamento(std::string_view s, const std::string& T, size_t from, size_t& tamanho) {
    // Both forms of the closing tag are three characters longer than the name, so one length
    // serves either match: for "det" it is 6. The form with ":" is tried only when "</T>" is
    // nowhere ahead, even if it stands earlier in the text.
    tamanho = T.size() + 3;
    size_t p = s.find("</" + T + ">", from);
    if (p == npos) p = s.find("</" + T + ":", from);
    return p;
}

// Writes one to four bytes by the size of the code point. For 0xE7 the two-byte branch gives 0xC0
// | 3 = 0xC3 and 0x80 | 0x27 = 0xA7. The caller has to keep out surrogates and values above
// 0x10FFFF, since no branch here tests for them.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// "&#xHHHH;" names one character; a reference that names none stays as it stands.
bool CaractereHex(const std::string& ref, std::string& caractere) {
    // Drops the three characters "&#x", so the caller must pass a text that starts with them. The
    // semicolon is optional, because a reference cut off by the end of the text arrives without
    // one.
    std::string hex = ref.substr(3);
    if (!hex.empty() && hex.back() == ';') hex.pop_back();
    // Six hex digits are enough for 0x10FFFF, and the limit also keeps the sum below 2^24, so it
    // cannot overflow.
    if (hex.empty() || hex.size() > 6) return false;
    uint32_t cp = 0;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return false;
        cp = cp * 16 + static_cast<uint32_t>(v);
    }
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    caractere.clear();
    AppendUtf8(caractere, cp);
    return true;
}

int DateInt(const std::string& conteudo, int pos, int count) {
    return rtl::StrToInt(rtl::Copy(conteudo, pos, count));
}

// Where the parts of a date or time stand in the text (1-based; 0 when the kind has none).
struct Posicoes {
    int ano, mes, dia, hora, minuto, segundo;
};

// Empty text is the zero date; a part that is no number, or no valid date, raises EConvertError.
Variant LerDataHora(const std::string& conteudo, const Posicoes& p) {
    // An empty field has to leave here, because the number conversions below would raise on empty
    // text.
    if (conteudo.empty()) return Variant::FromDateTime(0);
    rtl::TDateTime r = 0;
    // The month and day positions are used only when a year position is set, and likewise the
    // minutes and seconds depend on the hour. A time without a date is therefore added to zero and
    // gives just the fraction of a day.
    if (p.ano) r = rtl::EncodeDate(DateInt(conteudo, p.ano, 4), DateInt(conteudo, p.mes, 2), DateInt(conteudo, p.dia, 2));
    if (p.hora)
        r += rtl::EncodeTime(DateInt(conteudo, p.hora, 2), DateInt(conteudo, p.minuto, 2),
                             DateInt(conteudo, p.segundo, 2), 0);
    return Variant::FromDateTime(r);
}

}  // namespace

std::string DecodificarEntidadesXML(const std::string& texto) {
    std::string s = rtl::StringReplace(texto, "&amp;", "&", rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "&lt;", "<", rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "&gt;", ">", rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "&quot;", "\"", rtl::rfReplaceAll);
    s = rtl::StringReplace(s, "&#39;", "'", rtl::rfReplaceAll);
    // One pass over the hexadecimal references. A reference that stands for "&" is read again
    // together with what follows it, as the text would read after replacing it.
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const size_t p = s.find("&#x", i);
        if (p == npos) {
            out.append(s, i, npos);
            break;
        }
        out.append(s, i, p - i);
        // Without a semicolon the reference runs to the end of the text, so a closing "&#x41"
        // still gives "A".
        const size_t fim = s.find(';', p);
        const size_t tamanho = fim == npos ? s.size() - p : fim - p + 1;
        std::string caractere;
        if (!CaractereHex(s.substr(p, tamanho), caractere)) {
            // Only the three leading characters are copied and skipped. What follows them is
            // scanned again, so a valid reference further on is still decoded.
            out.append("&#x");
            i = p + 3;
        } else if (caractere == "&") {
            // Steps back onto the last character of the reference and turns it into the "&". In
            // "&#x26;#x41;" the semicolon at index 5 becomes "&", the scan goes on from there with
            // "&#x41;", and the result is "A". The position still moves past p, so the loop ends.
            i = p + tamanho - 1;
            s[i] = '&';
        } else {
            out.append(caractere);
            i = p + tamanho;
        }
    }
    return rtl::Trim(out);
}

// Creates ten entries in each of the three tables. Entry 0 stays unused because level 0 is Arquivo
// itself, which leaves levels 1 to 9 for callers. The tables must keep the same length, since
// rExtrai checks the level against the string list alone and then indexes the others.
TLeitor::TLeitor() : FFNivel(std::make_unique<rtl::TStringList>()), FGeracoes(10, 0), FPosicoes(10) {
    for (int i = 0; i < 10; ++i) FFNivel->Add("");
}

TLeitor::~TLeitor() = default;

// Failure shows as an exception, not in the result, which is true whenever the call returns. Grupo
// and the stored levels keep their old content until the next rExtrai.
bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
    rtl::TStringList arquivo;
    arquivo.LoadFromFile(CaminhoArquivo);
    Arquivo = arquivo.Text();
    return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
    Arquivo.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    return true;
}

// Finds the closing tag first and then looks for the opening tag only in the text before it, so
// the group ends at the first closing tag after the skipped items. When nothing is found the
// result and Grupo are empty, while the level keeps the text of its last successful extraction.
std::string TLeitor::rExtrai(int nivel, const std::string& TagInicio, const std::string& TagFim, int item) {
    if (nivel < 1 || nivel >= FFNivel->Count())
        throw rtl::EListError("List index out of bounds (" + std::to_string(nivel) + ")");
    const std::string inicio = rtl::Trim(TagInicio);
    std::string T = rtl::Trim(TagFim);
    if (T.empty()) T = inicio;

    // The text of level 0 is the document itself; each other level holds the group last taken
    // from the level above it.
    const std::string& fonte = nivel == 1 ? Arquivo : (*FFNivel)[nivel - 1];
    Grupo.clear();

    // Groups are usually walked one after the other (item 1, 2, 3, ...): the place where the
    // last item of the same closing tag began is kept per level, so that each step only looks
    // past the previous group instead of skipping every group before it again.
    TPosicaoItem& cache = FPosicoes[static_cast<size_t>(nivel)];
    auto mesmaFonte = [&] {
        // Level 1 compares the whole document, because Arquivo is a public field that can be
        // changed without notice. Deeper levels change only through rExtrai as far as this class
        // goes, so comparing a counter is enough.
        return nivel == 1 ? cache.Documento == fonte : cache.Geracao == FGeracoes[static_cast<size_t>(nivel - 1)];
    };
    int pulados = 1;
    size_t inicioItem = 0;
    // A kept position helps only when moving forward: after item 3, item 4 skips one closing tag,
    // while item 2 starts again from the beginning.
    const bool aproveita = item > 1 && cache.Item > 0 && cache.Item <= item && cache.Tag == T && mesmaFonte();
    if (aproveita) {
        pulados = cache.Item;
        inicioItem = cache.Inicio;
    }
    const std::string fecha = "</" + T + ">";
    for (; pulados < item; ++pulados) {
        const size_t p = fonte.find(fecha, inicioItem);
        if (p == npos) return {};
        inicioItem = p + fecha.size();
    }
    if (item > 1) {
        cache.Tag = T;
        cache.Item = item;
        cache.Inicio = inicioItem;
        if (nivel == 1) {
            // On a reused position the stored copy already equals the document, so the large text
            // is not copied again at each step.
            if (!aproveita) cache.Documento = fonte;
        } else {
            cache.Geracao = FGeracoes[static_cast<size_t>(nivel - 1)];
        }
    }

    std::string_view texto(fonte);
    texto.remove_prefix(inicioItem);
    size_t tamanho = 0;
    const size_t fim = AcharFechamento(texto, T, 0, tamanho);
    if (fim == npos) return {};
    texto = texto.substr(0, fim + tamanho);

    // Tries the bare tag, then one followed by attributes, then one followed by ":". The character
    // after the name is part of the search, so looking for "det" does not stop at "<detPag>".
    size_t ini = texto.find("<" + inicio + ">");
    if (ini == npos) ini = texto.find("<" + inicio + " ");
    if (ini == npos) ini = texto.find("<" + inicio + ":");
    if (ini == npos) return {};

    const size_t fim2 = AcharFechamento(texto, T, ini, tamanho);
    if (fim2 == npos) return {};
    std::string resultado = rtl::TrimRight(texto.substr(ini, fim2 + tamanho - ini));
    Grupo = resultado;
    FFNivel->SetStrings(nivel, resultado);
    // Tells the positions kept for the next level down that the text they were measured in is
    // gone.
    ++FGeracoes[static_cast<size_t>(nivel)];
    return resultado;
}

// Reads one field from Grupo, ignoring the case of the tag. With a stop tag the field counts only
// if it opens before the stop tag's first occurrence; a stop tag that is absent sets no limit. A
// missing field is treated like an empty one.
Variant TLeitor::rCampo(TpcnTipoCampo Tipo, const std::string& TAG, const std::string& TAGparada) {
    const std::string tag = rtl::UpperCase(rtl::Trim(TAG));
    const std::string grupo = rtl::UpperCase(Grupo);
    const std::string abre = "<" + tag + ">";
    const size_t b = grupo.find(abre);
    size_t s = b;
    const std::string parada = rtl::UpperCase(rtl::Trim(TAGparada));
    if (!parada.empty()) {
        const size_t ps = grupo.find("<" + parada + ">");
        if (ps != npos) s = ps;
    }

    std::string conteudo;
    if (b != npos && s >= b) {
        const size_t de = b + abre.size();
        const size_t ate = grupo.find("</" + tag + ">", de);
        // The offsets come from the upper-cased copy but cut the original text, so upper-casing
        // must not change the number of bytes.
        if (ate != npos) conteudo = rtl::Trim(Grupo.substr(de, ate - de));
    }

    switch (Tipo) {
        case tcStr: return DecodificarEntidadesXML(conteudo);
        case tcEsp: return conteudo;
        case tcInt: {
            const std::string d = ExtrairDigitos(conteudo);
            int64_t n = 0;
            // A run of digits too long for 64 bits gives 0, the same as an empty field.
            if (!d.empty() && !rtl::TryStrToInt64(d, n)) n = 0;
            return static_cast<long long>(n);
        }
        case tcDat: return LerDataHora(conteudo, {1, 6, 9, 0, 0, 0});
        // Positions count from 1. In "2024-03-15T10:20:30" the year starts at 1, the month at 6,
        // the day at 9, the hour at 12, the minutes at 15 and the seconds at 18.
        case tcDatHor: return LerDataHora(conteudo, {1, 6, 9, 12, 15, 18});
        case tcHor: return LerDataHora(conteudo, {0, 0, 0, 1, 4, 7});
        case tcDatCFe: return LerDataHora(conteudo, {1, 5, 7, 0, 0, 0});
        case tcHorCFe: return LerDataHora(conteudo, {0, 0, 0, 1, 3, 5});
        // Here the day comes first: in "15/03/2024" the year starts at 7, the month at 4 and the
        // day at 1.
        case tcDatVcto: return LerDataHora(conteudo, {7, 4, 1, 0, 0, 0});
        case tcDe2:
        case tcDe3:
        case tcDe4:
        case tcDe6:
        case tcDe10:
            if (conteudo.empty()) return 0.0;
            return rtl::StrToFloatAnyDef(conteudo, 0);
    }
    // Reached only by a kind without a case above, since each case returns.
    throw rtl::Exception("Tag <" + TAG + "> com conteúdo inválido. " + conteudo);
}

// The CNPJ wins when the group has both; the CPF is read only if the first result is blank.
std::string TLeitor::rCampoCNPJCPF(const std::string& TAGparada) {
    std::string r = rCampo(tcStr, "CNPJ", TAGparada).AsString();
    if (rtl::Trim(r).empty()) r = rCampo(tcStr, "CPF", TAGparada).AsString();
    return r;
}

// Searches for the name as plain text and takes the next quoted value, in whichever quote
// character comes first. With a tag given, an occurrence before that tag is passed over. In
// versao="4.00" the text after the name is ="4.00", and the value is 4.00. A missing name or quote
// gives an empty text.
Variant TLeitor::rAtributo(const std::string& Atributo, const std::string& Tag) {
    const std::string atributo = rtl::Trim(Atributo);
    const std::string tag = rtl::Trim(Tag);
    if (atributo.empty()) return std::string();
    size_t ai = Grupo.find(atributo);
    if (!tag.empty()) {
        const size_t ti = Grupo.find(tag);
        if (ti != npos && (ai == npos || ai < ti)) ai = Grupo.find(atributo, ti);
    }
    if (ai == npos) return std::string();
    const std::string resto = rtl::Trim(Grupo.substr(ai + atributo.size()));
    const size_t dupla = resto.find('"');
    const size_t simples = resto.find('\'');
    size_t q = dupla;
    if (q == npos || (simples != npos && simples < q)) q = simples;
    if (q == npos) return std::string();
    const size_t q2 = resto.find(resto[q], q + 1);
    if (q2 == npos) return std::string();
    const std::string valor = rtl::TrimLeft(resto.substr(q + 1, q2 - q - 1));
    if (valor.empty()) return std::string();
    return DecodificarEntidadesXML(valor);
}

// The result is 1-based, with 0 for not found or an empty search text. Moving on by one character
// lets matches overlap: "aa" in "aaaa" gives 3.
int TLeitor::PosLast(const std::string& SubStr, const std::string& S) const {
    if (SubStr.empty()) return 0;
    int ultimo = 0;
    size_t p = S.find(SubStr);
    while (p != npos) {
        ultimo = static_cast<int>(p) + 1;
        p = S.find(SubStr, p + 1);
    }
    return ultimo;
}

}  // namespace dfe
