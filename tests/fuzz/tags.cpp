// The printer's formatting-tag reader over any text, with translations that grow the text.
#include "FuzzComum.h"
#include "ecf/BrioTagProcessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    fuzz::Recusavel([&] {
        ecf::TBrioTagProcessor p;
        p.OnTraduzirTag = [](const std::string& tag, std::string& traduzida) { traduzida = "[" + tag + "]"; };
        p.OnTraduzirTagBloco = [](const std::string& tag, const std::string& conteudo, std::string& bloco) {
            bloco = tag + "{" + conteudo + "}";
        };
        const std::string texto = fuzz::Texto(dados, tamanho);
        p.DecodificarTagsFormatacao(texto);
    });
    return 0;
}
