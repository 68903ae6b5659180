/*
 * Replaces the tags of a printer text in one pass from left to right, copying everything else
 * unchanged. The constructor fills FTags from the shared tag table and derives each tag's group;
 * Processa looks tokens up there, and the group decides whether a block's content is processed
 * again before it is translated. The printer's own bytes come from the two callbacks, which have
 * to be set before a text is decoded.
 */
#include "ecf/BrioTagProcessor.h"

#include "ecf/BrioECFTipos.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/StrUtils.h"

namespace ecf {

namespace {

// Only A to Z change, so bytes above 127 from a printer code page pass through untouched.
std::string Minusculas(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The closing tag of a block: "<ce>" -> "</ce>".
std::string Fechamento(const std::string& nome) { return "</" + nome.substr(1); }

// Position of `alvo` (lower case) in `texto` from `inicio`, in any case.
size_t AchaSemCaixa(const std::string& texto, const std::string& alvo, size_t inicio) {
    // Only texto is folded during the comparison, so alvo has to arrive in lower case. The size
    // test also keeps the sums below within range.
    if (alvo.empty() || texto.size() < alvo.size()) return std::string::npos;
    for (size_t i = inicio; i + alvo.size() <= texto.size(); ++i) {
        size_t k = 0;
        while (k < alvo.size()) {
            char c = texto[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != alvo[k]) break;
            ++k;
        }
        if (k == alvo.size()) return i;
    }
    return std::string::npos;
}

}  // namespace

TBrioTagProcessor::TBrioTagProcessor() {
    for (const TBrioECFTag& d : BrioECFTags()) {
        TBrioTag t;
        t.Nome = d.Nome;
        t.Ajuda = d.Ajuda;
        t.EhBloco = d.Bloco;
        // The group follows from the name: the three alignment blocks are listed, every other
        // block counts as bar code, and a simple tag with "linha" in its name is a line.
        if (d.Bloco)
            t.Grupo = (t.Nome == "<ad>" || t.Nome == "<ae>" || t.Nome == "<ce>") ? TBrioTagGrupo::tgAlinhamento
                                                                                : TBrioTagGrupo::tgCodBarras;
        else
            t.Grupo = t.Nome.find("linha") != std::string::npos ? TBrioTagGrupo::tgLinha : TBrioTagGrupo::tgFormatacao;
        FTags.push_back(std::move(t));
    }
}

// The pointer leads into FTags, which is filled only by the constructor, so it lasts as long as
// the processor.
const TBrioTag* TBrioTagProcessor::AchaTag(const std::string& Nome) const {
    const std::string n = Minusculas(Nome);
    for (const TBrioTag& t : FTags)
        if (t.Nome == n) return &t;
    return nullptr;
}

void TBrioTagProcessor::RetornarTags(rtl::TStringList& Lista, bool IncluiAjuda) const {
    Lista.Clear();
    for (const TBrioTag& t : FTags) Lista.Add(IncluiAjuda ? t.Nome + " - " + t.Ajuda : t.Nome);
}

std::string TBrioTagProcessor::DecodificarTagsFormatacao(const std::string& AString) const {
    return Processa(AString);
}

std::string TBrioTagProcessor::Traduz(const TBrioTag& Tag) const {
    // r starts empty, so a simple tag that no callback answers vanishes; a block, below, starts
    // from its content and keeps its text.
    std::string r;
    if (OnTraduzirTag) OnTraduzirTag(Tag.Nome, r);
    return r;
}

std::string TBrioTagProcessor::TraduzBloco(const TBrioTag& Tag, const std::string& Conteudo) const {
    std::string r = Conteudo;
    if (OnTraduzirTagBloco) OnTraduzirTagBloco(Tag.Nome, Conteudo, r);
    return r;
}

std::string TBrioTagProcessor::Processa(const std::string& Texto) const {
    std::string out;
    out.reserve(Texto.size());
    size_t i = 0;
    while (i < Texto.size()) {
        const size_t abre = Texto.find('<', i);
        if (abre == std::string::npos) {
            out.append(Texto, i, std::string::npos);
            break;
        }
        out.append(Texto, i, abre - i);
        const size_t fecha = Texto.find('>', abre);
        // A "<" with no ">" after it can't open a tag, so the rest is copied as it is.
        if (fecha == std::string::npos) {
            out.append(Texto, abre, std::string::npos);
            break;
        }
        const std::string token = Minusculas(Texto.substr(abre, fecha - abre + 1));
        const TBrioTag* tag = AchaTag(token);
        if (!tag) {
            // A stray closing tag of a block is dropped; any other "<" is text.
            bool fechamentoSolto = false;
            for (const TBrioTag& t : FTags)
                if (t.EhBloco && Fechamento(t.Nome) == token) fechamentoSolto = true;
            if (fechamentoSolto) {
                i = fecha + 1;
            } else {
                // Only the "<" is written and the scan resumes right behind it, so in "a < b <n>"
                // the real tag is still found.
                out += '<';
                i = abre + 1;
            }
            continue;
        }
        if (!tag->EhBloco) {
            out += Traduz(*tag);
            i = fecha + 1;
            continue;
        }
        const std::string fim = Fechamento(tag->Nome);
        // The first closing tag ends the block, so blocks of one name don't nest.
        const size_t posFim = AchaSemCaixa(Texto, fim, fecha + 1);
        if (posFim == std::string::npos) {
            // An unclosed block: the opening tag goes, the text stays.
            i = fecha + 1;
            continue;
        }
        std::string conteudo = Texto.substr(fecha + 1, posFim - fecha - 1);
        // Aligned text may carry formatting of its own; bar-code data is taken as it stands.
        if (tag->Grupo == TBrioTagGrupo::tgAlinhamento) conteudo = Processa(conteudo);
        out += TraduzBloco(*tag, conteudo);
        i = posFim + fim.size();
    }
    return out;
}

}  // namespace ecf
