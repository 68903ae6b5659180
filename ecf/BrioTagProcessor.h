#pragma once
// Formatting tags of printer texts ("<n>", "</linha_dupla>", "<ce>...</ce>",
// "<ean13>...</ean13>"): finds them in a text and has each one translated
// through the two callbacks; a tag without translation disappears.
#include <functional>
#include <string>
#include <vector>

namespace rtl {
class TStringList;
}

namespace ecf {

enum class TBrioTagGrupo { tgFormatacao, tgLinha, tgAlinhamento, tgCodBarras };

struct TBrioTag {
    std::string Nome;   // lower case, with its brackets: "<ce>", "</n>"
    std::string Ajuda;  // help text of the tag list
    bool EhBloco = false;
    TBrioTagGrupo Grupo = TBrioTagGrupo::tgFormatacao;
};

class TBrioTagProcessor {
public:
    using TBrioTraduzirTag = std::function<void(const std::string& ATag, std::string& TagTraduzida)>;
    using TBrioTraduzirTagBloco =
        std::function<void(const std::string& ATag, const std::string& ConteudoBloco, std::string& BlocoTraduzido)>;

    TBrioTagProcessor();  // the printers' tag vocabulary, in its fixed order

    // Texts are taken as bytes (tags are plain ASCII), so the text may already
    // be in the printer's code page. Tag names compare in any case.
    std::string DecodificarTagsFormatacao(const std::string& AString) const;

    // One line per tag, "<tag> - help" (or the tag alone).
    void RetornarTags(rtl::TStringList& Lista, bool IncluiAjuda = true) const;
    const std::vector<TBrioTag>& Tags() const { return FTags; }
    // The tag of that name (any case), or none.
    const TBrioTag* AchaTag(const std::string& Nome) const;

    TBrioTraduzirTag OnTraduzirTag;
    TBrioTraduzirTagBloco OnTraduzirTagBloco;

private:
    std::string Processa(const std::string& Texto) const;
    std::string Traduz(const TBrioTag& Tag) const;
    std::string TraduzBloco(const TBrioTag& Tag, const std::string& Conteudo) const;
    std::vector<TBrioTag> FTags;
};

}  // namespace ecf
