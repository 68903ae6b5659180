/*
 * Lays out reports made of stacked bands and paints them through Qt to a PDF, a printer or a
 * preview; it also draws the QR and Code 128 images. The TBanda calls merely store items, and
 * measuring happens when a height, the page count or the painting is asked for. Sizes are in
 * millimetres and become dots at the fixed resolution. AlturaItem gives the height of a row to
 * measuring and painting alike, so the two agree. SalvarPDF, Imprimir and Visualizar prepare a
 * device and pass it to Pintar, so the bands must be complete before.
 */
#include "platform/report/Relatorio.h"

#include <qrencode.h>
#include <zint.h>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace report {

namespace {

// Every device is laid out and painted at this resolution, so that measures and paint agree.
const int kResolucao = 600;
// 600 / 25.4 is about 23.62 dots per millimetre, so 10 mm are about 236 dots.
const double kPontosPorMm = kResolucao / 25.4;

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The size is in points, which Qt scales by the device's resolution; a font therefore takes the
// same millimetres on Medidor as on a device set to kResolucao.
QFont Fonte(const TFonte& f) {
    QFont q(Q(f.Familia));
    q.setPointSizeF(f.Tamanho);
    q.setBold(f.Negrito);
    q.setItalic(f.Italico);
    return q;
}

// Measuring and painting must pass the same flags, or the text would wrap differently from the
// height reserved for it. Without quebra, line breaks inside the text still count.
int Flags(TAlinhamento a, bool quebra) {
    int f = Qt::AlignTop | (quebra ? Qt::TextWordWrap : 0);
    switch (a) {
        case TAlinhamento::Esquerda: return f | Qt::AlignLeft;
        case TAlinhamento::Centro: return f | Qt::AlignHCenter;
        case TAlinhamento::Direita: return f | Qt::AlignRight;
    }
    return f;
}

// A device of the layout resolution to measure text on.
const QImage& Medidor() {
    // Font metrics made without a device would follow the screen's resolution. 600 dpi is 23622
    // dots per metre once rounded.
    static const QImage img = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(static_cast<int>(std::lround(kResolucao / 0.0254)));
        i.setDotsPerMeterY(static_cast<int>(std::lround(kResolucao / 0.0254)));
        return i;
    }();
    return img;
}

}  // namespace

// One row of a band; tipo decides which fields count. Textos uses celulas, fonte, quebra and cor;
// Figura uses imagem, altura and alinhamento; Traco and Vazio use altura; Quadros uses caixas,
// with altura as the least height of the row.
struct TBanda::Item {
    enum Tipo { Textos, Figura, Traco, Vazio, Quadros } tipo = Textos;
    std::vector<TCelula> celulas;
    std::vector<TCaixa> caixas;
    TFonte fonte;
    bool quebra = true;
    unsigned cor = 0;
    QImage imagem;
    double altura = 0;  // image box, line width or gap (mm)
    TAlinhamento alinhamento = TAlinhamento::Centro;
};

TBanda::TBanda() = default;
TBanda::~TBanda() = default;
TBanda::TBanda(TBanda&&) noexcept = default;
TBanda& TBanda::operator=(TBanda&&) noexcept = default;

// A plain text is a row with one cell, whose share of 1 gives it the full width.
TBanda& TBanda::Texto(const std::string& texto, const TFonte& fonte, TAlinhamento al, bool quebra, unsigned cor) {
    Item i;
    i.celulas = {TCelula{texto, 1, al}};
    i.fonte = fonte;
    i.quebra = quebra;
    i.cor = cor;
    FItens.push_back(std::move(i));
    return *this;
}

// The cell widths are shares of the printable width, not millimetres; Larguras turns them into
// measures.
TBanda& TBanda::Colunas(const std::vector<TCelula>& celulas, const TFonte& fonte, unsigned cor) {
    Item i;
    i.celulas = celulas;
    i.fonte = fonte;
    i.cor = cor;
    FItens.push_back(std::move(i));
    return *this;
}

// altura is the height of the box reserved for the picture, which is scaled to fit inside it with
// its proportions kept.
TBanda& TBanda::Imagem(const QImage& imagem, double altura, TAlinhamento al) {
    Item i;
    i.tipo = Item::Figura;
    i.imagem = imagem;
    i.altura = altura;
    i.alinhamento = al;
    FItens.push_back(std::move(i));
    return *this;
}

TBanda& TBanda::Linha(double espessura) {
    Item i;
    i.tipo = Item::Traco;
    i.altura = espessura;
    FItens.push_back(std::move(i));
    return *this;
}

TBanda& TBanda::Espaco(double altura) {
    Item i;
    i.tipo = Item::Vazio;
    i.altura = altura;
    FItens.push_back(std::move(i));
    return *this;
}

TBanda& TBanda::Caixas(const std::vector<TCaixa>& caixas, double altura) {
    Item i;
    i.tipo = Item::Quadros;
    i.caixas = caixas;
    i.altura = altura;
    FItens.push_back(std::move(i));
    return *this;
}

struct TRelatorio::Impl {
    std::vector<TBanda> bandas;
};

TRelatorio::TRelatorio() : FImpl(std::make_unique<Impl>()) {}
TRelatorio::~TRelatorio() = default;

// The reference points into a vector, so adding another band may invalidate it; finish filling a
// band before asking for the next.
TBanda& TRelatorio::NovaBanda() { return FImpl->bandas.emplace_back(); }
TBanda& TRelatorio::Adicionar(TBanda&& banda) { return FImpl->bandas.emplace_back(std::move(banda)); }

// One band per record. preencher must not add bands to this report while it still uses the one it
// was given, since the vector may move. Zero or fewer records add nothing.
void TRelatorio::Laco(int registros, const std::function<void(int, TBanda&)>& preencher) {
    for (int i = 0; i < registros; ++i) preencher(i, NovaBanda());
}

int TRelatorio::Bandas() const { return static_cast<int>(FImpl->bandas.size()); }

namespace {

// The floor of 1 mm keeps later divisions and rectangles valid when the margins take up the whole
// page. A width of 80 with margins of 4 and 4 leaves 72.
double LarguraUtil(const TRelatorio& r) {
    return std::max(1.0, r.LarguraPagina - r.MargemEsquerda - r.MargemDireita);
}

// Widths (mm) of the columns of a text row.
std::vector<double> Larguras(const std::vector<TCelula>& celulas, double largura) {
    // Shares of 1 and 3 over 72 mm give 18 and 54 mm. Negative shares count as zero, and a sum of
    // zero gives widths of zero instead of a division by zero.
    double soma = 0;
    for (const auto& c : celulas) soma += std::max(0.0, c.Largura);
    std::vector<double> r;
    for (const auto& c : celulas) r.push_back(soma > 0 ? largura * std::max(0.0, c.Largura) / soma : 0);
    return r;
}

// Inner padding of a box and the caption's font.
const double kFolga = 0.6;
TFonte FonteRotulo() { return TFonte{"Arial", 5}; }
TFonte FonteCaixa(const TCaixa& c) { return TFonte{"Arial", c.TamanhoFonte, c.Negrito}; }

// Wraps the box widths in empty cells, so that boxes and text columns are divided by the same
// rule.
std::vector<double> LargurasCaixas(const std::vector<TCaixa>& caixas, double largura) {
    std::vector<TCelula> cel;
    for (const auto& c : caixas) cel.push_back(TCelula{{}, c.Largura});
    return Larguras(cel, largura);
}

// The rectangle is practically endless in height, so only the width limits the text, and the
// height that results is the wrapped one. Empty text takes no space here, unlike an empty cell in
// a text row.
double AlturaTexto(const TFonte& f, const std::string& texto, double largura, TAlinhamento al) {
    const QFontMetricsF fm(Fonte(f), &Medidor());
    if (texto.empty()) return 0;
    const QRectF caixa(0, 0, std::max(1.0, largura * kPontosPorMm), 1e7);
    return fm.boundingRect(caixa, Flags(al, true), Q(texto)).height() / kPontosPorMm;
}

double AlturaRotulo(const TCaixa& c, double largura) {
    return c.Rotulo.empty() ? 0 : AlturaTexto(FonteRotulo(), c.Rotulo, largura - 2 * kFolga, TAlinhamento::Esquerda);
}

double AlturaCaixas(const TBanda::Item& i, double largura) {
    const auto larg = LargurasCaixas(i.caixas, largura);
    double h = i.altura;
    for (size_t k = 0; k < i.caixas.size(); ++k) {
        const TCaixa& c = i.caixas[k];
        const double util = larg[k] - 2 * kFolga;
        double a = AlturaRotulo(c, larg[k]) + 2 * kFolga;
        if (!c.Imagem) a += AlturaTexto(FonteCaixa(c), c.Texto, util, c.Alinhamento);
        h = std::max(h, a);
    }
    return h;
}

double AlturaItem(const TBanda::Item& i, double largura) {
    switch (i.tipo) {
        case TBanda::Item::Figura:
        case TBanda::Item::Vazio: return i.altura;
        // The extra 0.6 mm is the space around the line: a width of 0.3 takes a row of 0.9 mm, and
        // Pintar draws the line in its middle.
        case TBanda::Item::Traco: return std::max(i.altura, 0.1) + 0.6;
        case TBanda::Item::Quadros: return AlturaCaixas(i, largura);
        case TBanda::Item::Textos: break;
    }
    // Heights stay in dots until the return. An empty cell counts as one line of the font, so a
    // row of blank cells still takes up its line.
    const QFontMetricsF fm(Fonte(i.fonte), &Medidor());
    const auto larg = Larguras(i.celulas, largura);
    double h = 0;
    for (size_t k = 0; k < i.celulas.size(); ++k) {
        const QRectF caixa(0, 0, larg[k] * kPontosPorMm, 1e7);
        const double a = i.celulas[k].Texto.empty()
                             ? fm.height()
                             : fm.boundingRect(caixa, Flags(i.celulas[k].Alinhamento, i.quebra), Q(i.celulas[k].Texto))
                                   .height();
        h = std::max(h, a);
    }
    return h / kPontosPorMm;
}

// When AlturaMinima wins, the spare space lies below the items, because Pintar starts them at the
// top of the band.
double AlturaDe(const TBanda& b, double largura) {
    if (!b.Visivel) return 0;
    double h = 0;
    for (const auto& i : b.Itens()) h += AlturaItem(i, largura);
    return std::max(h, b.AlturaMinima);
}

}  // namespace

double TRelatorio::Medir(const TBanda& banda) const { return AlturaDe(banda, LarguraUtil(*this)); }

// at() throws std::out_of_range for a bad index; a negative one becomes a huge unsigned number and
// throws as well.
double TRelatorio::AlturaBanda(int i) const { return AlturaDe(FImpl->bandas.at(static_cast<size_t>(i)), LarguraUtil(*this)); }

double TRelatorio::AlturaConteudo() const {
    double h = 0;
    for (int i = 0; i < Bandas(); ++i) h += AlturaBanda(i);
    return h;
}

// Without a fixed page height the page grows with its content: 120 mm of bands and margins of 3
// and 3 give 126, or AlturaMinima if that is more.
double TRelatorio::AlturaUsada() const {
    if (AlturaPagina > 0) return AlturaPagina;
    return std::max(AlturaMinima, AlturaConteudo() + MargemSuperior + MargemInferior);
}

int TRelatorio::Paginas() const {
    if (AlturaPagina <= 0) return 1;
    const double util = AlturaPagina - MargemSuperior - MargemInferior;
    int paginas = 1;
    double y = 0;
    for (int i = 0; i < Bandas(); ++i) {
        if (!FImpl->bandas[static_cast<size_t>(i)].Visivel) continue;
        const double h = AlturaBanda(i);
        // Same break rule as in Pintar; change both together, or the count will differ from the
        // pages painted. With 277 mm available, bands of 100, 150 and 60 break before the third,
        // as 310 exceeds 277. Requiring y > 0 avoids a blank page before a band that is taller
        // than the page or asks for a new page when already at the top.
        if (y > 0 && (y + h > util || FImpl->bandas[static_cast<size_t>(i)].NovaPagina)) {
            ++paginas;
            y = 0;
        }
        y += h;
    }
    return paginas;
}

// Paints at kResolucao; a fixed page height breaks between bands.
void TRelatorio::Pintar(QPainter& p) const {
    const double largura = LarguraUtil(*this);
    const double util = AlturaUsada() - MargemSuperior - MargemInferior;
    const double x0 = MargemEsquerda * kPontosPorMm;
    double y = 0;  // mm from the top of the printable area
    auto* device = p.device();
    for (const TBanda& b : FImpl->bandas) {
        if (!b.Visivel) continue;
        const double hb = AlturaDe(b, largura);
        if (AlturaPagina > 0 && y > 0 && (y + hb > util || b.NovaPagina)) {
            // QPdfWriter and QPrinter are both paged devices, so one cast serves file, printer and
            // preview.
            if (auto* pdf = dynamic_cast<QPagedPaintDevice*>(device)) pdf->newPage();
            y = 0;
        }
        // yi moves through the items while y stays at the top of the band; afterwards y advances
        // by hb, which includes the minimum height.
        double yi = y;
        for (const auto& i : b.Itens()) {
            const double hi = AlturaItem(i, largura);
            const double topo = (MargemSuperior + yi) * kPontosPorMm;
            switch (i.tipo) {
                case TBanda::Item::Textos: {
                    p.setFont(Fonte(i.fonte));
                    p.setPen(QColor::fromRgb(i.cor));
                    const auto larg = Larguras(i.celulas, largura);
                    double x = x0;
                    for (size_t k = 0; k < i.celulas.size(); ++k) {
                        // One dot more than measured, because drawText clips at the rectangle and
                        // rounding could cut the last line.
                        const QRectF caixa(x, topo, larg[k] * kPontosPorMm, hi * kPontosPorMm + 1);
                        p.drawText(caixa, Flags(i.celulas[k].Alinhamento, i.quebra), Q(i.celulas[k].Texto));
                        x += larg[k] * kPontosPorMm;
                    }
                    break;
                }
                case TBanda::Item::Figura: {
                    // A null image has no width to divide by; its row still takes up the reserved
                    // height.
                    if (i.imagem.isNull()) break;
                    const double caixaL = largura * kPontosPorMm, caixaA = i.altura * kPontosPorMm;
                    // The smaller ratio makes the whole picture fit: 100 x 50 pixels in a box of
                    // 1700 x 472 dots give min(17, 9.44), so it is drawn 944 x 472.
                    const double escala = std::min(caixaL / i.imagem.width(), caixaA / i.imagem.height());
                    const double w = i.imagem.width() * escala, h = i.imagem.height() * escala;
                    double x = x0;
                    if (i.alinhamento == TAlinhamento::Centro) x += (caixaL - w) / 2;
                    if (i.alinhamento == TAlinhamento::Direita) x += caixaL - w;
                    // modules stay sharp: no smoothing when scaling up
                    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                    p.drawImage(QRectF(x, topo, w, h), i.imagem);
                    break;
                }
                case TBanda::Item::Traco: {
                    QPen caneta(Qt::black);
                    caneta.setWidthF(std::max(i.altura, 0.1) * kPontosPorMm);
                    p.setPen(caneta);
                    const double ym = topo + hi * kPontosPorMm / 2;
                    p.drawLine(QPointF(x0, ym), QPointF(x0 + largura * kPontosPorMm, ym));
                    break;
                }
                case TBanda::Item::Quadros: {
                    const auto larg = LargurasCaixas(i.caixas, largura);
                    double x = x0;
                    QPen caneta(Qt::black);
                    caneta.setWidthF(0.2 * kPontosPorMm);
                    for (size_t k = 0; k < i.caixas.size(); ++k) {
                        const TCaixa& c = i.caixas[k];
                        const double w = larg[k] * kPontosPorMm, h = hi * kPontosPorMm, folga = kFolga * kPontosPorMm;
                        if (c.Borda) {
                            p.setPen(caneta);
                            p.setBrush(Qt::NoBrush);
                            p.drawRect(QRectF(x, topo, w, h));
                        }
                        p.setPen(Qt::black);
                        const double hr = AlturaRotulo(c, larg[k]) * kPontosPorMm;
                        if (!c.Rotulo.empty()) {
                            p.setFont(Fonte(FonteRotulo()));
                            p.drawText(QRectF(x + folga, topo + folga, w - 2 * folga, hr + 1),
                                       Flags(TAlinhamento::Esquerda, true), Q(c.Rotulo));
                        }
                        // What is left under the caption, inside the padding: a row of 10 mm with
                        // a caption of 2 mm leaves 10 - 1.2 - 2 = 6.8 mm.
                        const QRectF resto(x + folga, topo + folga + hr, w - 2 * folga, h - 2 * folga - hr);
                        if (c.Imagem && !c.Imagem->isNull()) {
                            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
                            // Stretches the picture over the whole remaining area without keeping
                            // proportions, unlike a Figura item; the box has to have the right
                            // shape. A box with a picture does not show its Texto.
                            p.drawImage(resto, *c.Imagem);
                        } else if (!c.Texto.empty()) {
                            p.setFont(Fonte(FonteCaixa(c)));
                            p.drawText(resto, Flags(c.Alinhamento, true), Q(c.Texto));
                        }
                        x += w;
                    }
                    break;
                }
                case TBanda::Item::Vazio: break;
            }
            yi += hi;
        }
        y += hb;
    }
}

namespace {
// ExactMatch keeps Qt from replacing the size with a similar standard one. Without a fixed page
// height the result depends on the bands present at this moment.
QPageSize Pagina(const TRelatorio& r) {
    return QPageSize(QSizeF(r.LarguraPagina, r.AlturaUsada()), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}
}  // namespace

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, in hexadecimal.
std::string TextoPDF(const std::string& s) {
    // "Aç" becomes <FEFF004100E7>. Characters beyond 16 bits are already two units in a QString,
    // which is the surrogate pair UTF-16 asks for.
    const QString q = Q(s);
    std::string r = "<FEFF";
    char buf[8];
    for (QChar c : q) {
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c.unicode()));
        r += buf;
    }
    return r + ">";
}

// The number after `chave` in the last trailer of the file, or -1.
long long NumeroTrailer(const std::string& pdf, const std::string& chave) {
    // Searching from the end finds the newest trailer. For "/Root 12 0 R" atoll stops after 12, so
    // the generation number is left out.
    const size_t t = pdf.rfind("trailer");
    if (t == std::string::npos) return -1;
    const size_t k = pdf.find(chave, t);
    if (k == std::string::npos) return -1;
    return std::atoll(pdf.c_str() + k + chave.size());
}

// Adds the document properties to a written PDF as an incremental update: a new information
// dictionary, its cross-reference section and a trailer pointing back to the previous one.
bool GravarPropriedades(const std::string& arquivo, const TRelatorio& r) {
    std::string pdf;
    {
        // The inner block closes the file before it is opened again for appending.
        std::ifstream in(arquivo, std::ios::binary);
        if (!in) return false;
        std::ostringstream ss;
        ss << in.rdbuf();
        pdf = ss.str();
    }
    // /Size is one more than the highest object number, hence the next free number: with /Size 20
    // the new dictionary is object 20 and the new trailer says 21.
    const long long tamanho = NumeroTrailer(pdf, "/Size");
    const long long raiz = NumeroTrailer(pdf, "/Root");
    const size_t sx = pdf.rfind("startxref");
    if (tamanho <= 0 || raiz <= 0 || sx == std::string::npos) return false;
    // Skips the 9 letters of "startxref" to reach the offset of the previous cross-reference
    // section, which /Prev links to.
    const long long anterior = std::atoll(pdf.c_str() + sx + 9);
    std::string info = "<<";
    // The new dictionary takes the place of the writer's own, so title and author are written
    // again here. Empty fields are left out, and Criador falls back to Autor.
    const std::pair<const char*, const std::string*> campos[] = {
        {"/Title", &r.Titulo}, {"/Author", &r.Autor}, {"/Subject", &r.Assunto},
        {"/Keywords", &r.PalavrasChave}, {"/Creator", r.Criador.empty() ? &r.Autor : &r.Criador},
        {"/Producer", &r.Produtor}};
    for (const auto& [nome, valor] : campos)
        if (!valor->empty()) info += std::string(nome) + " " + TextoPDF(*valor) + " ";
    info += ">>";
    std::string extra = "\n";
    // Offsets count from the start of the file and include the line break already in extra; they
    // hold because the text is appended to exactly the bytes read above.
    const long long pos = static_cast<long long>(pdf.size() + extra.size());
    extra += std::to_string(tamanho) + " 0 obj\n" + info + "\nendobj\n";
    const long long xref = static_cast<long long>(pdf.size() + extra.size());
    char linha[32];
    // A cross-reference entry must be exactly 20 bytes long: 10 digits, a space, 5 digits, a
    // space, the letter, a space and the line feed.
    std::snprintf(linha, sizeof linha, "%010lld 00000 n \n", pos);
    extra += "xref\n" + std::to_string(tamanho) + " 1\n" + linha;
    extra += "trailer\n<< /Size " + std::to_string(tamanho + 1) + " /Root " + std::to_string(raiz) + " 0 R /Info " +
             std::to_string(tamanho) + " 0 R /Prev " + std::to_string(anterior) + " >>\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
    std::ofstream out(arquivo, std::ios::binary | std::ios::app);
    out << extra;
    // Flushing here lets a write error, such as a full disk, reach the return value.
    return static_cast<bool>(out.flush());
}

}  // namespace

bool TRelatorio::SalvarPDF(const std::string& arquivo) const {
    {
        // Trial opening to detect a path that cannot be written. It creates or empties the file,
        // so earlier contents are gone even if a later step fails; the block closes it before the
        // writer opens it.
        QFile teste(Q(arquivo));
        if (!teste.open(QIODevice::WriteOnly)) return false;
    }
    QPdfWriter pdf(Q(arquivo));
    pdf.setResolution(kResolucao);
    pdf.setPageSize(Pagina(*this));
    // Pintar adds the report's margins itself; margins on the device would shift everything a
    // second time.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(Q(Titulo));
    pdf.setCreator(Q(Autor));
    QPainter p;
    if (!p.begin(&pdf)) {
        QFile::remove(Q(arquivo));
        return false;
    }
    Pintar(p);
    // Ending the painter completes the file, trailer included; GravarPropriedades reads it back
    // and so must come after.
    p.end();
    if (!Assunto.empty() || !PalavrasChave.empty() || !Criador.empty() || !Produtor.empty()) {
        if (!GravarPropriedades(arquivo, *this)) {
            // Removes the file, so that a failure does not leave a PDF lacking the requested
            // properties.
            QFile::remove(Q(arquivo));
            return false;
        }
    }
    return true;
}

namespace {
// Shared by printing and preview. An empty name keeps the printer Qt has chosen, and fewer than
// one copy counts as one.
void Preparar(const TRelatorio& r, QPrinter& printer, const std::string& impressora, int copias) {
    if (!impressora.empty()) printer.setPrinterName(Q(impressora));
    printer.setResolution(kResolucao);
    printer.setPageSize(Pagina(r));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setCopyCount(std::max(1, copias));
    printer.setDocName(Q(r.Titulo));
    printer.setCreator(Q(r.Autor));
}
}  // namespace

bool TRelatorio::Imprimir(const std::string& impressora, int copias) const {
    if (QPrinterInfo::availablePrinters().isEmpty()) return false;
    QPrinter printer(QPrinter::HighResolution);
    Preparar(*this, printer, impressora, copias);
    if (!printer.isValid()) return false;
    QPainter p;
    if (!p.begin(&printer)) return false;
    Pintar(p);
    p.end();
    return true;
}

void TRelatorio::Visualizar(const std::string& impressora, int copias) const {
    QPrinter printer(QPrinter::HighResolution);
    Preparar(*this, printer, impressora, copias);
    QPrintPreviewDialog dlg(&printer);
    dlg.setWindowTitle(QString::fromUtf8("Visualização de impressão"));
    // The dialog emits this signal whenever it needs the pages again, so the report is painted
    // anew each time. Capturing this works because exec() returns only after the dialog closes.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, [this](QPrinter* pr) {
        // Set again before painting, since the positions Pintar computes assume this resolution.
        // The painter ends with the lambda, which finishes the pages.
        pr->setResolution(kResolucao);
        QPainter p(pr);
        Pintar(p);
    });
    dlg.exec();
}

// An empty name asks whether there is a default printer; an unknown name yields a null description
// and so false.
bool ImpressoraDisponivel(const std::string& impressora) {
    if (impressora.empty()) return !QPrinterInfo::defaultPrinter().isNull();
    return !QPrinterInfo::printerInfo(Q(impressora)).isNull();
}

// Encodes the bytes as they are, by length; version 0 lets the library pick the smallest symbol
// that holds them. When encoding fails, as with a text too long for a QR code, the result is a
// null image, which Pintar skips.
QImage QRCode(const std::string& texto) {
    QRcode* qr = QRcode_encodeData(static_cast<int>(texto.size()), reinterpret_cast<const unsigned char*>(texto.data()),
                                   0, QR_ECLEVEL_M);
    if (!qr) return QImage();
    const int margem = 1;
    // One pixel per module plus the margin on both sides: a symbol of 21 modules gives an image of
    // 23 x 23, enlarged only when painted.
    const int lado = qr->width + 2 * margem;
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The library stores one byte per module, row by row; its lowest bit says whether the module
    // is dark.
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1) img.setPixel(x + margem, y + margem, qRgb(0, 0, 0));
    QRcode_free(qr);
    return img;
}

// altura is in pixels, while the width follows from the text; the final size is set by whoever
// paints the image. A failure gives a null image.
QImage Code128(const std::string& texto, int altura) {
    zint_symbol* s = ZBarcode_Create();
    if (!s) return QImage();
    s->symbology = BARCODE_CODE128;
    s->show_hrt = 0;
    s->scale = 0.5f;  // one pixel per module
    s->height = 1;
    const int erro =
        ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(texto.data()), static_cast<int>(texto.size()));
    QImage img;
    // Codes below ZINT_ERROR are warnings, with which the symbol is still usable.
    if (erro < ZINT_ERROR && ZBarcode_Buffer(s, 0) < ZINT_ERROR && s->bitmap && s->bitmap_width > 0) {
        // Light modules on each side, which scanners need to find the start and end of a Code 128:
        // a symbol 123 pixels wide gives an image of 143.
        const int quieta = 10;
        img = QImage(s->bitmap_width + 2 * quieta, std::max(1, altura), QImage::Format_RGB32);
        img.fill(Qt::white);
        // The bars are vertical, so one row of the bitmap is enough and each dark column is
        // repeated over the full height.
        for (int x = 0; x < s->bitmap_width; ++x) {
            if (s->bitmap[x * 3] >= 128) continue;  // first row: red channel of a light pixel
            for (int y = 0; y < img.height(); ++y) img.setPixel(x + quieta, y, qRgb(0, 0, 0));
        }
    }
    ZBarcode_Delete(s);
    return img;
}

}  // namespace report
