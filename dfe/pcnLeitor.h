#pragma once
// Tag reader: takes a layout document or a service reply apart by searching
// the text for its tags, group by group, and converts each field by its kind.
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "dfe/pcnAuxiliar.h"
#include "dfe/pcnConversao.h"
#include "platform/rtl/Classes.h"

namespace dfe {

class TLeitor {
public:
    TLeitor();
    virtual ~TLeitor();
    TLeitor(const TLeitor&) = delete;
    TLeitor& operator=(const TLeitor&) = delete;

    std::string Arquivo;
    std::string Grupo;
    rtl::TStringList& FNivel() { return *FFNivel; }

    bool CarregarArquivo(const std::string& CaminhoArquivo);  // EInOutError
    bool CarregarArquivo(std::istream& Stream);
    std::string rExtrai(int nivel, const std::string& TagInicio, const std::string& TagFim = "", int item = 1);
    Variant rCampo(TpcnTipoCampo Tipo, const std::string& TAG, const std::string& TAGparada = "");
    std::string rCampoCNPJCPF(const std::string& TAGparada = "");
    Variant rAtributo(const std::string& Atributo, const std::string& Tag = "");
    int PosLast(const std::string& SubStr, const std::string& S) const;

private:
    // Where the last item read at a level began, and which text it was read from.
    struct TPosicaoItem {
        std::string Tag;
        int Item = 0;
        size_t Inicio = 0;
        uint64_t Geracao = 0;   // levels 2 and up: the version of the level above
        std::string Documento;  // level 1: the document it was read from
    };
    std::unique_ptr<rtl::TStringList> FFNivel;
    std::vector<uint64_t> FGeracoes;  // bumped each time a level's text is replaced
    std::vector<TPosicaoItem> FPosicoes;
};

// Decodes the character references of a field's text (&amp; &lt; &gt; &quot; &#39; &#x..;) and trims it.
std::string DecodificarEntidadesXML(const std::string& texto);

}  // namespace dfe
