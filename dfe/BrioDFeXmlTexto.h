#pragma once
// A document read straight from its text, for the plain XML the fiscal documents are made of:
// elements and attributes without prefixes, a default namespace, text with the five named
// escapes and character references, and at most the UTF-8 declaration before the root. It
// gives the inclusive canonical form (XML C14N 1.0, without comments) of any element and the
// text libxml2 writes for the whole document, so a document of that kind is signed without a
// parse into libxml2. Anything else (a prefix, a comment, a processing instruction, CDATA, a
// document type, a carriage return, another encoding, a malformed text) makes Ler fail, and the
// caller takes the general path.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dfe {

// The only declaration a plain document may carry before its root.
inline constexpr std::string_view kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class TXmlTexto {
public:
    TXmlTexto() = default;
    TXmlTexto(const TXmlTexto&) = delete;
    TXmlTexto& operator=(const TXmlTexto&) = delete;

    // False when the text is outside the plain form above, or is not well formed. The text is
    // kept with the document, which refers to it.
    bool Ler(std::string xml);

    bool TemDeclaracao() const { return FDeclaracao; }
    int Raiz() const { return FNos.empty() ? -1 : 0; }
    int Pai(int elemento) const { return FNos[elemento].pai; }
    std::string_view Nome(int elemento) const { return NomeDe(FNos[elemento]); }
    // The same name ended by a NUL, valid while the document lives.
    const char* NomeC(int elemento) const { return FNomes.data() + FNos[elemento].nomeIni; }
    // The default namespace in effect on the element ("" when none).
    const std::string& Namespace(int elemento) const { return FTextos[FNos[elemento].ns]; }
    // The decoded value of an attribute, or nullptr.
    const std::string* Atributo(int elemento, std::string_view nome) const;
    // The elements of that name, in document order.
    std::vector<int> Elementos(std::string_view nome) const;
    // The first and the last element among the children, or -1.
    int PrimeiroFilho(int elemento, std::string_view nome) const;
    int UltimoFilho(int elemento) const;

    // The element's own attributes in document order (its xmlns aside), and its own xmlns.
    int Atributos(int elemento) const { return static_cast<int>(FNos[elemento].atributoFim - FNos[elemento].atributoIni); }
    std::string_view NomeAtributo(int elemento, int k) const { return FAtributos[FNos[elemento].atributoIni + k].nome; }
    const char* NomeAtributoC(int elemento, int k) const {
        return FNomes.data() + (NomeAtributo(elemento, k).data() - FFonte.data());
    }
    const std::string& ValorAtributo(int elemento, int k) const {
        return FTextos[FAtributos[FNos[elemento].atributoIni + k].valor];
    }
    const std::string* NamespaceProprio(int elemento) const {
        return FNos[elemento].nsProprio >= 0 ? &FTextos[FNos[elemento].nsProprio] : nullptr;
    }

    // The document in order, as a reader sees it.
    struct TLeitor {
        virtual ~TLeitor() = default;
        virtual void Inicio(int elemento) = 0;
        virtual void Texto(const std::string& texto) = 0;
        virtual void Fim(int elemento) = 0;
    };
    void Percorrer(TLeitor& leitor) const;

    // Replaces the element's content by one text (none when empty).
    void DefinirTexto(int elemento, std::string texto);

    // The canonical form of the element's subtree, leaving out the subtree of fora (-1: none).
    void Canonico(int elemento, int fora, std::string& saida) const;
    // The root element as libxml2 writes it (no declaration, no line break after it).
    void Escrever(std::string& saida) const;

private:
    enum TTipo : uint8_t { tElemento, tTexto };
    // Kept small (the walks over the document go through every node): an element's name is
    // where it lies in the text, and the element's text runs from the '<' before its name up to
    // fim (after its end tag).
    struct TNo {
        TTipo tipo;
        bool alterado = false;  // element: its content, or that of an element inside it, was replaced
        uint32_t nomeIni = 0, nomeTam = 0, fim = 0;  // element
        int pai = -1;
        int primeiro = -1, ultimo = -1, proximo = -1;
        int texto = -1;   // text: its decoded value in FTextos
        int ns = 0;       // element: the namespace in effect, in FTextos
        int nsProprio = -1;  // element: its own xmlns value, in FTextos
        uint32_t atributoIni = 0, atributoFim = 0;
    };
    struct TAtributo {
        std::string_view nome;
        int valor;
    };
    int NovoNo(TTipo tipo, int pai);
    std::string_view NomeDe(const TNo& n) const { return {FFonte.data() + n.nomeIni, n.nomeTam}; }
    void EscreverNo(int no, std::string& saida) const;
    void CanonicoNo(int no, int fora, const std::string& nsPai, std::string& saida) const;
    void PercorrerNo(int no, TLeitor& leitor) const;
    // True when the element's own text is what the writer or the canonical form gives for it
    // (no place of the list within it, nothing in it replaced): then that text is copied.
    bool ComoNaFonte(const TNo& n, const std::vector<uint32_t>& desvios) const;

    std::string FFonte;
    // The text again, with each name of an element or an attribute ended by a NUL.
    std::string FNomes;
    // The places, in rising order, where the text differs from the form the writer gives
    // (FDesviosEscrita) or from the canonical form (FDesviosCanonico); and the empty tags, which
    // the canonical form gives with their end tag, each with its element.
    std::vector<uint32_t> FDesviosEscrita, FDesviosCanonico;
    struct TVazia {
        uint32_t barra;  // the place of its "/>"
        int elemento;
    };
    std::vector<TVazia> FVazias;
    void CopiarCanonico(const TNo& n, std::string& saida) const;
    std::vector<TNo> FNos;
    std::vector<TAtributo> FAtributos;
    std::vector<std::string> FTextos;
    bool FDeclaracao = false;
};

}  // namespace dfe
