#include "dfe/BrioDFeXmlTexto.h"

#include <algorithm>
#include <array>

#include "platform/rtl/Encoding.h"

namespace dfe {

namespace {

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool InicioNome(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool LetraNome(unsigned char c) { return InicioNome(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

bool CaractereXml(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at i when it is one XML character; 0 otherwise.
size_t SequenciaUtf8(std::string_view t, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(t[i + k]); };
    const unsigned char c = b(0);
    size_t n;
    uint32_t v;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > t.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(k) & 0x3F);
    }
    if ((n == 3 && v < 0x800) || (n == 4 && v < 0x10000) || !CaractereXml(v)) return 0;
    return n;
}

// A reference at t[i] == '&', decoded onto s; false when it is not one of the five named
// escapes or a character reference to an XML character.
bool Referencia(std::string_view t, size_t& i, std::string& s) {
    const size_t fim = t.find(';', i);
    if (fim == std::string_view::npos || fim - i > 10) return false;
    const std::string_view nome = t.substr(i + 1, fim - i - 1);
    char simples = 0;
    if (nome == "amp") simples = '&';
    else if (nome == "lt") simples = '<';
    else if (nome == "gt") simples = '>';
    else if (nome == "quot") simples = '"';
    else if (nome == "apos") simples = '\'';
    if (simples) {
        s += simples;
        i = fim + 1;
        return true;
    }
    if (nome.size() < 2 || nome[0] != '#') return false;
    const bool hexa = nome[1] == 'x';
    const std::string_view digitos = nome.substr(hexa ? 2 : 1);
    if (digitos.empty() || digitos.size() > 7) return false;
    uint32_t v = 0;
    for (char d : digitos) {
        int x;
        if (d >= '0' && d <= '9') x = d - '0';
        else if (hexa && d >= 'a' && d <= 'f') x = d - 'a' + 10;
        else if (hexa && d >= 'A' && d <= 'F') x = d - 'A' + 10;
        else return false;
        v = v * (hexa ? 16 : 10) + static_cast<uint32_t>(x);
    }
    if (!CaractereXml(v)) return false;
    rtl::AppendCodePoint(s, v);
    i = fim + 1;
    return true;
}

// The places where a text differs from the writer's form and from the canonical form, noted
// in rising order as the reading goes.
struct TDesvios {
    std::vector<uint32_t>& Escrita;
    std::vector<uint32_t>& Canonico;
    static void Anotar(std::vector<uint32_t>& v, size_t p) {
        if (v.empty() || v.back() != p) v.push_back(static_cast<uint32_t>(p));
    }
    void Ambos(size_t p) {
        Anotar(Escrita, p);
        Anotar(Canonico, p);
    }
};

// Character data up to '<' (content) or up to the closing quote (an attribute value, where a
// literal tab or line break reads as a blank), decoded onto s. What the writer or the canonical
// form would give otherwise than the text has it is noted in d.
bool Texto(std::string_view t, size_t& i, std::string& s, char aspas, TDesvios& d) {
    const bool atributo = aspas != '<';
    size_t corrida = i;
    const auto fechar = [&] { s.append(t.data() + corrida, i - corrida); };
    // Printable ASCII but the markup characters and the quotes: taken as it is, whatever ends the text.
    static const auto kSimples = [] {
        std::array<bool, 256> r{};
        for (int c = 0x20; c < 0x80; ++c) r[c] = c != '&' && c != '<' && c != '>' && c != '"' && c != '\'';
        return r;
    }();
    while (i < t.size()) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (kSimples[c]) {
            ++i;
            continue;
        }
        if (c == static_cast<unsigned char>(aspas)) break;
        if (c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>') {
            ++i;
            continue;
        }
        if (c == '>') {
            if (!atributo && i >= 2 && t[i - 1] == ']' && t[i - 2] == ']') return false;
            // Escaped by the writer, and by the canonical form in a text.
            if (atributo) TDesvios::Anotar(d.Escrita, i);
            else d.Ambos(i);
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const size_t n = SequenciaUtf8(t, i);
            if (!n) return false;
            i += n;
            continue;
        }
        fechar();
        if (c == '&') {
            // The escapes both forms write as they are; any other reference is written otherwise.
            const std::string_view resto = t.substr(i, 6);
            const bool igual = resto.substr(0, 5) == "&amp;" || resto.substr(0, 4) == "&lt;" ||
                               (atributo && resto == "&quot;");
            if (!igual) {
                if (resto.substr(0, 4) == "&gt;") {
                    if (atributo) TDesvios::Anotar(d.Canonico, i);
                } else {
                    d.Ambos(i);
                }
            }
            if (!Referencia(t, i, s)) return false;
        } else if (c == '\t' || c == '\n') {
            if (atributo) d.Ambos(i);
            s += atributo ? ' ' : static_cast<char>(c);
            ++i;
        } else {
            return false;  // '<' in a value, a carriage return or another control character
        }
        corrida = i;
    }
    fechar();
    return true;
}

// A namespace the canonical form and the writer both take as it is.
bool NamespaceSimples(const std::string& v) {
    if (v.empty()) return true;
    if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0 && v.rfind("urn:", 0) != 0) return false;
    for (unsigned char c : v)
        if (c <= ' ' || c == '"' || c == '\'' || c == '&' || c == '<' || c == '>' || c >= 0x80) return false;
    return true;
}

// The value onto s as a text or an attribute value, as libxml2 writes it or as the canonical
// form does: the same escapes but for '>' in a canonical attribute and the form of the
// character references.
void Escapar(const std::string& v, std::string& s, bool atributo, bool canonico) {
    // The characters that have an escape in some form; the others go as they are, in runs.
    static const auto kEscapa = [] {
        std::array<bool, 256> t{};
        for (unsigned char c : {'&', '<', '>', '"', '\t', '\n', '\r'}) t[c] = true;
        return t;
    }();
    size_t corrida = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!kEscapa[static_cast<unsigned char>(v[i])]) continue;
        const char* e = nullptr;
        switch (v[i]) {
            case '&': e = "&amp;"; break;
            case '<': e = "&lt;"; break;
            case '>': e = atributo && canonico ? nullptr : "&gt;"; break;
            case '"': e = atributo ? "&quot;" : nullptr; break;
            case '\t': e = !atributo ? nullptr : canonico ? "&#x9;" : "&#9;"; break;
            case '\n': e = !atributo ? nullptr : canonico ? "&#xA;" : "&#10;"; break;
            case '\r': e = canonico ? "&#xD;" : "&#13;"; break;
            default: break;
        }
        if (e) {
            s.append(v, corrida, i - corrida);
            s += e;
            corrida = i + 1;
        }
    }
    s.append(v, corrida, std::string::npos);
}

}  // namespace

int TXmlTexto::NovoNo(TTipo tipo, int pai) {
    const int i = static_cast<int>(FNos.size());
    TNo& n = FNos.emplace_back();
    n.tipo = tipo;
    n.pai = pai;
    if (pai >= 0) {
        TNo& p = FNos[pai];
        if (p.ultimo < 0) p.primeiro = i;
        else FNos[p.ultimo].proximo = i;
        p.ultimo = i;
    }
    return i;
}

bool TXmlTexto::Ler(std::string xml) {
    FFonte = std::move(xml);
    const std::string_view t = FFonte;
    FNos.clear();
    FAtributos.clear();
    FDesviosEscrita.clear();
    FDesviosCanonico.clear();
    FVazias.clear();
    TDesvios d{FDesviosEscrita, FDesviosCanonico};
    FTextos.assign(1, std::string());
    // Room made once, without counting the tags first: a field of a short value takes some
    // twenty bytes for its element and its text, so one node for every eight bytes is enough for
    // the fiscal documents (a denser text only makes the vectors grow), and a text for every two.
    FNos.reserve(t.size() / 8 + 8);
    FTextos.reserve(t.size() / 16 + 16);
    FDeclaracao = t.substr(0, kDeclaracaoUTF8.size()) == kDeclaracaoUTF8;
    size_t i = FDeclaracao ? kDeclaracaoUTF8.size() : 0;
    const size_t n = t.size();
    int atual = -1;
    bool fim = false;
    // Deeper documents are left to libxml2, which refuses them past its own limit; the walks
    // over the tree go by recursion.
    int profundidade = 0;
    constexpr int kProfundidadeMaxima = 200;

    // The start tag at t[i] == '<', its element made a child of atual (and atual, unless empty).
    // The writer and the canonical form give one blank before each attribute and none before
    // the end of the tag, the namespace first, double quotes; the canonical form the attributes
    // in the order of their names, no namespace its parent has already, and no empty tag.
    const auto abrir = [&]() -> bool {
        size_t a = ++i;
        if (i >= n || !InicioNome(static_cast<unsigned char>(t[i]))) return false;
        while (i < n && LetraNome(static_cast<unsigned char>(t[i]))) ++i;
        const int e = NovoNo(tElemento, atual);
        FNos[e].nomeIni = static_cast<uint32_t>(a);
        FNos[e].nomeTam = static_cast<uint32_t>(i - a);
        FNos[e].atributoIni = static_cast<uint32_t>(FAtributos.size());
        int nsProprio = -1;
        bool vazio;
        for (;;) {
            const size_t antes = i;
            while (i < n && Branco(t[i])) ++i;
            if (i >= n) return false;
            if (t[i] == '>' || t[i] == '/') {
                if (i != antes) d.Ambos(i);
                if (t[i] == '>') {
                    ++i;
                    vazio = false;
                    break;
                }
                if (i + 1 >= n || t[i + 1] != '>') return false;
                FVazias.push_back({static_cast<uint32_t>(i), e});
                i += 2;
                vazio = true;
                break;
            }
            if (i == antes || !InicioNome(static_cast<unsigned char>(t[i]))) return false;
            if (i != antes + 1 || t[antes] != ' ') d.Ambos(i);
            a = i;
            while (i < n && LetraNome(static_cast<unsigned char>(t[i]))) ++i;
            const std::string_view nome = t.substr(a, i - a);
            const size_t depoisNome = i;
            while (i < n && Branco(t[i])) ++i;
            if (i >= n || t[i] != '=') return false;
            ++i;
            while (i < n && Branco(t[i])) ++i;
            if (i >= n || (t[i] != '"' && t[i] != '\'')) return false;
            if (i != depoisNome + 1 || t[i] != '"') d.Ambos(i);
            const char aspas = t[i++];
            std::string valor;
            if (!Texto(t, i, valor, aspas, d) || i >= n) return false;
            ++i;
            const int indice = static_cast<int>(FTextos.size());
            if (nome == "xmlns") {
                if (nsProprio >= 0 || !NamespaceSimples(valor)) return false;
                if (FAtributos.size() > FNos[e].atributoIni) d.Ambos(i);
                const std::string& nsPai = atual >= 0 ? FTextos[FNos[atual].ns] : FTextos[0];
                if (valor == nsPai) TDesvios::Anotar(d.Canonico, i);
                nsProprio = indice;
            } else {
                for (size_t k = FNos[e].atributoIni; k < FAtributos.size(); ++k)
                    if (FAtributos[k].nome == nome) return false;
                if (FAtributos.size() > FNos[e].atributoIni && nome < FAtributos.back().nome)
                    TDesvios::Anotar(d.Canonico, i);
                FAtributos.push_back({nome, indice});
            }
            FTextos.push_back(std::move(valor));
        }
        TNo& no = FNos[e];
        no.atributoFim = static_cast<uint32_t>(FAtributos.size());
        no.nsProprio = nsProprio;
        no.ns = nsProprio >= 0 ? nsProprio : (atual >= 0 ? FNos[atual].ns : 0);
        if (!vazio) {
            atual = e;
            if (++profundidade > kProfundidadeMaxima) return false;
        } else {
            no.fim = static_cast<uint32_t>(i);
            if (atual < 0) fim = true;
        }
        return true;
    };

    if (i >= n || t[i] != '<' || !abrir()) return false;
    while (atual >= 0) {
        if (i >= n) return false;
        if (t[i] != '<') {
            std::string s;
            if (!Texto(t, i, s, '<', d)) return false;
            const int no = NovoNo(tTexto, atual);
            FNos[no].texto = static_cast<int>(FTextos.size());
            FTextos.push_back(std::move(s));
            continue;
        }
        if (i + 1 < n && t[i + 1] == '/') {
            // An element with nothing inside is written as an empty tag.
            if (FNos[atual].primeiro < 0) TDesvios::Anotar(d.Escrita, i);
            const std::string_view nome = NomeDe(FNos[atual]);
            i += 2;
            if (t.substr(i, nome.size()) != nome) return false;
            i += nome.size();
            const size_t antes = i;
            while (i < n && Branco(t[i])) ++i;
            if (i >= n || t[i] != '>') return false;
            if (i != antes) d.Ambos(i);
            ++i;
            --profundidade;
            FNos[atual].fim = static_cast<uint32_t>(i);
            atual = FNos[atual].pai;
            if (atual < 0) fim = true;
            continue;
        }
        if (!abrir()) return false;
    }
    while (i < n && Branco(t[i])) ++i;
    if (!fim || i != n) return false;
    // The character after each name (a blank, '=', '/' or '>') is not needed in the copy given
    // to the validator: there each name ends in a NUL, as a C string.
    FNomes = FFonte;
    for (const TNo& no : FNos)
        if (no.tipo == tElemento) FNomes[no.nomeIni + no.nomeTam] = '\0';
    for (const TAtributo& a : FAtributos) FNomes[static_cast<size_t>(a.nome.data() - FFonte.data()) + a.nome.size()] = '\0';
    return true;
}

// The element's text in the canonical form: as it stands but for its empty tags.
void TXmlTexto::CopiarCanonico(const TNo& n, std::string& s) const {
    uint32_t de = n.nomeIni - 1;
    auto v = std::lower_bound(FVazias.begin(), FVazias.end(), de,
                              [](const TVazia& a, uint32_t p) { return a.barra < p; });
    for (; v != FVazias.end() && v->barra < n.fim; ++v) {
        s.append(FFonte, de, v->barra - de);
        s += "></";
        s += NomeDe(FNos[v->elemento]);
        s += '>';
        de = v->barra + 2;
    }
    s.append(FFonte, de, n.fim - de);
}

bool TXmlTexto::ComoNaFonte(const TNo& n, const std::vector<uint32_t>& desvios) const {
    if (n.alterado) return false;
    const uint32_t ini = n.nomeIni - 1;
    const auto p = std::lower_bound(desvios.begin(), desvios.end(), ini);
    return p == desvios.end() || *p >= n.fim;
}

const std::string* TXmlTexto::Atributo(int elemento, std::string_view nome) const {
    const TNo& e = FNos[elemento];
    for (uint32_t k = e.atributoIni; k < e.atributoFim; ++k)
        if (FAtributos[k].nome == nome) return &FTextos[FAtributos[k].valor];
    return nullptr;
}

std::vector<int> TXmlTexto::Elementos(std::string_view nome) const {
    std::vector<int> r;
    for (size_t i = 0; i < FNos.size(); ++i)
        if (FNos[i].tipo == tElemento && NomeDe(FNos[i]) == nome) r.push_back(static_cast<int>(i));
    return r;
}

int TXmlTexto::PrimeiroFilho(int elemento, std::string_view nome) const {
    for (int c = FNos[elemento].primeiro; c >= 0; c = FNos[c].proximo)
        if (FNos[c].tipo == tElemento && NomeDe(FNos[c]) == nome) return c;
    return -1;
}

int TXmlTexto::UltimoFilho(int elemento) const {
    int u = -1;
    for (int c = FNos[elemento].primeiro; c >= 0; c = FNos[c].proximo)
        if (FNos[c].tipo == tElemento) u = c;
    return u;
}

void TXmlTexto::DefinirTexto(int elemento, std::string texto) {
    for (int e = elemento; e >= 0; e = FNos[e].pai) FNos[e].alterado = true;
    FNos[elemento].primeiro = FNos[elemento].ultimo = -1;
    if (texto.empty()) return;
    const int no = NovoNo(tTexto, elemento);
    FNos[no].texto = static_cast<int>(FTextos.size());
    FTextos.push_back(std::move(texto));
}

void TXmlTexto::EscreverNo(int no, std::string& s) const {
    const TNo& n = FNos[no];
    if (n.tipo == tTexto) {
        Escapar(FTextos[n.texto], s, false, false);
        return;
    }
    if (ComoNaFonte(n, FDesviosEscrita)) {
        s.append(FFonte, n.nomeIni - 1, n.fim - (n.nomeIni - 1));
        return;
    }
    s += '<';
    s += NomeDe(n);
    if (n.nsProprio >= 0) {
        s += " xmlns=\"";
        s += FTextos[n.nsProprio];
        s += '"';
    }
    for (uint32_t k = n.atributoIni; k < n.atributoFim; ++k) {
        s += ' ';
        s += FAtributos[k].nome;
        s += "=\"";
        Escapar(FTextos[FAtributos[k].valor], s, true, false);
        s += '"';
    }
    if (n.primeiro < 0) {
        s += "/>";
        return;
    }
    s += '>';
    for (int c = n.primeiro; c >= 0; c = FNos[c].proximo) EscreverNo(c, s);
    s += "</";
    s += NomeDe(n);
    s += '>';
}

void TXmlTexto::Escrever(std::string& saida) const {
    if (!FNos.empty()) EscreverNo(0, saida);
}

void TXmlTexto::PercorrerNo(int no, TLeitor& leitor) const {
    const TNo& n = FNos[no];
    if (n.tipo == tTexto) {
        leitor.Texto(FTextos[n.texto]);
        return;
    }
    leitor.Inicio(no);
    for (int c = n.primeiro; c >= 0; c = FNos[c].proximo) PercorrerNo(c, leitor);
    leitor.Fim(no);
}

void TXmlTexto::Percorrer(TLeitor& leitor) const {
    if (!FNos.empty()) PercorrerNo(0, leitor);
}

void TXmlTexto::CanonicoNo(int no, int fora, const std::string& nsPai, std::string& s) const {
    if (no == fora) return;
    const TNo& n = FNos[no];
    if (n.tipo == tTexto) {
        Escapar(FTextos[n.texto], s, false, true);
        return;
    }
    // Its text as it stands, when the canonical walk sees it in the namespace of its parent and
    // the left-out subtree is not inside it.
    const std::string& nsReal = n.pai >= 0 ? FTextos[FNos[n.pai].ns] : FTextos[0];
    if ((&nsReal == &nsPai || nsReal == nsPai) &&
        (fora < 0 || (FNos[fora].tipo == tElemento && (FNos[fora].nomeIni <= n.nomeIni || FNos[fora].nomeIni >= n.fim))) &&
        ComoNaFonte(n, FDesviosCanonico)) {
        CopiarCanonico(n, s);
        return;
    }
    s += '<';
    s += NomeDe(n);
    const std::string& ns = FTextos[n.ns];
    if (ns != nsPai) {
        s += " xmlns=\"";
        s += ns;
        s += '"';
    }
    // Attributes without a namespace, in the order of their names.
    const uint32_t total = n.atributoFim - n.atributoIni;
    uint32_t poucos[16];
    std::vector<uint32_t> muitos(total > 16 ? total : 0);
    uint32_t* ordem = total > 16 ? muitos.data() : poucos;
    for (uint32_t k = 0; k < total; ++k) ordem[k] = n.atributoIni + k;
    std::sort(ordem, ordem + total, [&](uint32_t a, uint32_t b) { return FAtributos[a].nome < FAtributos[b].nome; });
    for (uint32_t k = 0; k < total; ++k) {
        s += ' ';
        s += FAtributos[ordem[k]].nome;
        s += "=\"";
        Escapar(FTextos[FAtributos[ordem[k]].valor], s, true, true);
        s += '"';
    }
    s += '>';
    for (int c = n.primeiro; c >= 0; c = FNos[c].proximo) CanonicoNo(c, fora, ns, s);
    s += "</";
    s += NomeDe(n);
    s += '>';
}

void TXmlTexto::Canonico(int elemento, int fora, std::string& saida) const {
    CanonicoNo(elemento, fora, FTextos[0], saida);
}

}  // namespace dfe
