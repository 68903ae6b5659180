/*
 * Turns three of the printer enums into the names they carry in the source and holds the table of
 * formatting tags. The three name functions share one bounds-checked lookup, so a value outside
 * its table comes back as a number rather than reading past the array. The bar-code list is cut
 * out of the tag table at its first use, which makes the order of that table part of its meaning.
 * Both lists are built once and handed out by reference to the same constant object.
 */
#include "ecf/BrioECFTipos.h"

namespace ecf {

namespace {

// The array size N is deduced from the argument, so the bound follows the table when a name is
// added. With the 18 model names, 2 gives "ecfBematech" while 18 or -1 gives "18" or "-1".
template <size_t N>
std::string Nome(const char* const (&nomes)[N], int valor) {
    return valor >= 0 && static_cast<size_t>(valor) < N ? nomes[valor] : std::to_string(valor);
}

}  // namespace

// Names are found by position, so the table must keep the order of the enum: estPagamento is 4 and
// picks the fifth name. An enumerator inserted in the middle needs its name at the same place
// here.
std::string EstadoToStr(TBrioECFEstado e) {
    static const char* const nomes[] = {"estNaoInicializada", "estDesconhecido", "estLivre",     "estVenda",
                                        "estPagamento",       "estRelatorio",    "estBloqueada", "estRequerZ",
                                        "estRequerX",         "estNaoFiscal"};
    return Nome(nomes, e);
}

std::string ModeloToStr(TBrioECFModelo m) {
    static const char* const nomes[] = {"ecfNenhum",  "ecfNaoFiscal", "ecfBematech", "ecfSweda",    "ecfDaruma",
                                        "ecfSchalter", "ecfMecaf",    "ecfYanco",    "ecfDataRegis", "ecfUrano",
                                        "ecfICash",   "ecfQuattro",   "ecfFiscNET",  "ecfEpson",    "ecfNCR",
                                        "ecfSwedaSTX", "ecfEscECF",   "ecfECFVirtual"};
    return Nome(nomes, m);
}

std::string TipoDocumentoToStr(TBrioECFTipoDocumento d) {
    static const char* const nomes[] = {
        "docRZ",         "docLX",           "docCF",         "docCFBP",           "docCupomAdicional",
        "docCFCancelamento", "docCCD",      "docAdicionalCCD", "docSegViaCCD",    "docReimpressaoCCD",
        "docEstornoCCD", "docCNF",          "docCNFCancelamento", "docSangria",   "docSuprimento",
        "docEstornoPagto", "docRG",         "docLMF",        "docTodos",          "docNenhum"};
    return Nome(nomes, d);
}

// The texts enclosing a block have Bloco true; switches such as "<e>" and "</e>" are two separate
// entries with Bloco false.
const std::vector<TBrioECFTag>& BrioECFTags() {
    static const std::vector<TBrioECFTag> tags = {
        {"<e>", false, "Liga Expandido"},
        {"</e>", false, "Desliga Expandido"},
        {"<n>", false, "Liga Negrito"},
        {"</n>", false, "Desliga Negrito"},
        {"<s>", false, "Liga Sublinhado"},
        {"</s>", false, "Desliga Sublinhado"},
        {"<c>", false, "Liga Condensado"},
        {"</c>", false, "Desliga Condensado"},
        {"<i>", false, "Liga Italico"},
        {"</i>", false, "Desliga Italico"},
        {"</fn>", false, "Fonte Normal"},
        {"</linha_simples>", false, "Imprime Linha Simples"},
        {"</linha_dupla>", false, "Imprime Linha Dupla"},
        {"</pular_linhas>", false, "Pula N Linhas de acordo com propriedade do componente"},
        {"<ad>", true, "Texto Alinhado a Direita"},
        {"<ae>", true, "Texto Alinhado a Esquerda"},
        {"<ce>", true, "Texto Centralizado"},
        {"<ean8>", true, "Cod.Barras EAN8 - 7 numeros e 1 dig.verificador"},
        {"<ean13>", true, "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador"},
        {"<std>", true, "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre"},
        {"<inter>", true, "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR"},
        {"<code11>", true, "Cod.Barras Code11 - apenas números, tamanho livre"},
        {"<code39>", true, "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre"},
        {"<code93>", true, "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre"},
        {"<code128>", true, "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre"},
        {"<upca>", true, "Cod.Barras UPCA - 11 numeros e 1 dig.verificador"},
        {"<upce>", true, "Cod.Barras UPCE - 11 numeros e 1 dig.verificador"},
        {"<codabar>", true, "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre"},
        {"<msi>", true, "Cod.Barra MSI - Apenas números, 1 dígito verificador"},
        {"<code128a>", true, "Cod.Barras Code128 - Subtipo A"},
        {"<code128b>", true, "Cod.Barras Code128 - Subtipo B (padrão) = <code128>"},
        {"<code128c>", true, "Cod.Barras Code128 - Subtipo C (informar valores em BCD)"},
        {"<qrcode>", true, "Cod.Barras QrCode"},
    };
    return tags;
}

// Copies the names from "<ean8>" to the end of the table. A tag added after that point is
// therefore listed as a bar code, and one of another sort has to stand before "<ean8>".
const std::vector<std::string>& BrioECFTagsCodBarra() {
    static const std::vector<std::string> tags = [] {
        std::vector<std::string> v;
        bool dentro = false;
        for (const auto& t : BrioECFTags()) {
            // Compared as std::string because Nome is a char pointer, and == on pointers would
            // compare addresses instead of text.
            if (std::string(t.Nome) == "<ean8>") dentro = true;
            if (dentro) v.emplace_back(t.Nome);
        }
        return v;
    }();
    return tags;
}

}  // namespace ecf
