#pragma once
// A small band report over Qt for the till's printed documents: a page of a given width whose
// height follows its content (a roll) or is fixed, bands printed top to bottom, a band run once
// per record of a loop, and in each band rows of labels (several columns, alignment, word
// wrap, fonts, colour), images scaled into a box, drawn lines and gaps. The report is laid out
// once and then saved as PDF, printed to a named printer (CUPS) with copies, or previewed.
// Lengths are millimetres, font sizes points.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QPainter;

namespace report {

enum class TAlinhamento { Esquerda, Centro, Direita };

struct TFonte {
    std::string Familia = "Arial";
    double Tamanho = 8;
    bool Negrito = false;
    bool Italico = false;
};

// One column of a text row: its share of the band width and its text (line breaks kept).
struct TCelula {
    std::string Texto;
    double Largura = 1;  // share of the row (the shares of a row are summed)
    TAlinhamento Alinhamento = TAlinhamento::Esquerda;
};

// A framed box of a form-like band: a small caption at its top and its text (or an image
// stretched over the rest of the box) below.
struct TCaixa {
    std::string Rotulo;
    std::string Texto;
    double Largura = 1;  // share of the row
    TAlinhamento Alinhamento = TAlinhamento::Esquerda;
    double TamanhoFonte = 7;
    bool Negrito = false;
    bool Borda = true;
    std::shared_ptr<QImage> Imagem;
};

class TBanda {
public:
    TBanda();
    ~TBanda();
    TBanda(TBanda&&) noexcept;
    TBanda& operator=(TBanda&&) noexcept;

    bool Visivel = true;
    double AlturaMinima = 0;  // the band is at least this high
    bool NovaPagina = false;  // starts a new page (pages of a fixed height)

    // A row of one label across the band.
    TBanda& Texto(const std::string& texto, const TFonte& fonte = {}, TAlinhamento al = TAlinhamento::Esquerda,
                  bool quebra = true, unsigned cor = 0x000000);
    // A row of columns sharing one font; long texts wrap inside their column.
    TBanda& Colunas(const std::vector<TCelula>& celulas, const TFonte& fonte = {}, unsigned cor = 0x000000);
    // An image scaled to fit a box as wide as the band and `altura` high, keeping its shape.
    TBanda& Imagem(const QImage& imagem, double altura, TAlinhamento al = TAlinhamento::Centro);
    // A horizontal line across the band.
    TBanda& Linha(double espessura = 0.2);
    TBanda& Espaco(double altura);
    // A row of framed boxes, as high as the highest of them and at least `altura`.
    TBanda& Caixas(const std::vector<TCaixa>& caixas, double altura = 0);

    struct Item;
    const std::vector<Item>& Itens() const { return FItens; }

private:
    std::vector<Item> FItens;
};

class TRelatorio {
public:
    TRelatorio();
    ~TRelatorio();
    TRelatorio(const TRelatorio&) = delete;
    TRelatorio& operator=(const TRelatorio&) = delete;

    double LarguraPagina = 74;
    double AlturaPagina = 0;  // 0: the height of the content, one page
    double AlturaMinima = 0;  // with AlturaPagina 0: the page is at least this high
    double MargemEsquerda = 0, MargemDireita = 0, MargemSuperior = 0, MargemInferior = 0;
    std::string Titulo, Autor;
    // Further document properties of the PDF (written when not empty; the creator is Autor
    // unless Criador is given).
    std::string Assunto, PalavrasChave, Criador, Produtor;

    TBanda& NovaBanda();
    TBanda& Adicionar(TBanda&& banda);
    // The height a band would take in this report.
    double Medir(const TBanda& banda) const;
    // `registros` bands, each filled by `preencher` with the record's index from 0.
    void Laco(int registros, const std::function<void(int, TBanda&)>& preencher);

    // Heights of the laid out content and of each band, in millimetres.
    double AlturaConteudo() const;
    double AlturaBanda(int i) const;
    int Bandas() const;
    // The page height used: AlturaPagina, or the content with its margins and AlturaMinima.
    double AlturaUsada() const;
    int Paginas() const;

    // Writes the PDF; false, with nothing left behind, when the file cannot be written.
    bool SalvarPDF(const std::string& arquivo) const;
    // Prints to the named printer (empty: the default one); false when no printer is reachable.
    bool Imprimir(const std::string& impressora, int copias) const;
    // Shows the report in a modal preview window with its print button.
    void Visualizar(const std::string& impressora, int copias) const;

private:
    struct Impl;
    void Pintar(QPainter& p) const;
    std::unique_ptr<Impl> FImpl;
};

// Whether the named printer (empty: the system's default destination) is there to print to.
bool ImpressoraDisponivel(const std::string& impressora);

// The QR code of a text (UTF-8, error level M, quiet zone of one module) as an image of one
// pixel per module, black on white; empty when it cannot be encoded.
QImage QRCode(const std::string& texto);
// The Code-128 bar code of a text as an image of one pixel per module and `altura` pixels high,
// black bars on white with a quiet zone of ten modules; empty when it cannot be encoded.
QImage Code128(const std::string& texto, int altura = 40);

}  // namespace report
