// The band report on PDF, read back with the system's poppler and zbar tools.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "platform/report/Relatorio.h"
#include "tests/support/PdfTools.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

using namespace report;

// Follows one roll report through three page settings: height taken from the content, a minimum
// height, and a fixed height that splits it. The same bands are saved each time, so only the page
// settings change the result.
TEST(Relatorio, RoloComAlturaDoConteudoTextosColunasELinhas) {
    testsupport::QtApp();
    testsupport::TempDir tmp;
    TRelatorio r;
    r.LarguraPagina = 74;
    r.MargemEsquerda = r.MargemDireita = 2;
    r.Titulo = "Teste";
    r.NovaBanda().Texto("POSTO QUENDOR", TFonte{"Arial", 15, true}, TAlinhamento::Centro).Linha();
    // The function is called with i from 0 to 2, once per band, and prints ITEM 1 to ITEM 3.
    r.Laco(3, [](int i, TBanda& b) {
        b.Colunas({{"ITEM " + std::to_string(i + 1), 2, TAlinhamento::Esquerda}, {"1,00", 1, TAlinhamento::Direita}});
    });
    TBanda& oculta = r.NovaBanda();
    oculta.Texto("NAO APARECE");
    // Set after the text was added, so a band can be hidden at any time before the report is laid
    // out.
    oculta.Visivel = false;
    r.NovaBanda().Texto("Uma frase longa o bastante para quebrar em mais de uma linha dentro da largura do rolo",
                        TFonte{}, TAlinhamento::Esquerda);
    // Taken before AlturaMinima is set, because it is the expected page height of the first PDF
    // and the base for the split below.
    const double curta = r.AlturaConteudo();
    // Index 4 is the hidden band: the heading is 0 and the three items are 1 to 3. It keeps its
    // index but takes no height.
    EXPECT_EQ(0, r.AlturaBanda(4));
    ASSERT_TRUE(r.SalvarPDF(tmp.File("r.pdf")));
    const std::string t = testsupport::TextoPDF(tmp.File("r.pdf"));
    for (const char* s : {"POSTO QUENDOR", "ITEM 1", "ITEM 3", "Uma frase longa"})
        EXPECT_NE(std::string::npos, t.find(s)) << s << "\n" << t;
    EXPECT_EQ(std::string::npos, t.find("NAO APARECE"));
    // No page height was set, so the single page is as tall as its content. The height is rounded
    // because the page sizes are compared as whole numbers.
    EXPECT_EQ(std::vector<std::string>{"74 x " + std::to_string(std::lround(curta))}, testsupport::PaginasPDF(tmp.File("r.pdf")));

    // a minimum height for a short roll; a fixed height breaks between bands
    r.AlturaMinima = 300;
    ASSERT_TRUE(r.SalvarPDF(tmp.File("m.pdf")));
    EXPECT_EQ(std::vector<std::string>{"74 x 300"}, testsupport::PaginasPDF(tmp.File("m.pdf")));
    // Half of the content height can't hold all the bands, so at least two pages are needed. The
    // exact number depends on where the bands break, hence the lower bound.
    r.AlturaPagina = curta / 2;
    EXPECT_GE(r.Paginas(), 2);
    ASSERT_TRUE(r.SalvarPDF(tmp.File("p.pdf")));
    EXPECT_EQ(static_cast<size_t>(r.Paginas()), testsupport::PaginasPDF(tmp.File("p.pdf")).size());

    // A folder that does not exist gives false and no exception.
    EXPECT_FALSE(r.SalvarPDF("/nao/existe/r.pdf"));
}

TEST(Relatorio, QRCodeDesenhadoDecodificaNoTextoExato) {
    testsupport::QtApp();
    testsupport::TempDir tmp;
    const std::string url = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
                            "ConsultaQRCode.aspx?chNFe=35170358716523000119650010000000421123456780&nVersao=100"
                            "&tpAmb=2&dhEmi=323031372d30332d31355431303a32303a33302d30333a3030&vNF=46.19&vICMS=0.00"
                            "&digVal=6c6f72656d&cIdToken=000001&cHashQRCode=ABCDEF0123456789";
    const QImage qr = QRCode(url);
    // Stops here on a null image, since the pixel checks below need a real one.
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.width(), qr.height());
    // Each module is one pixel and the white border is one module wide, so the pattern starts at
    // (1, 1).
    EXPECT_EQ(qRgb(255, 255, 255), qr.pixel(0, 0));  // the quiet zone
    EXPECT_EQ(qRgb(0, 0, 0), qr.pixel(1, 1));        // the finder pattern
    TRelatorio r;
    r.NovaBanda().Texto("Consulta via leitor de QR Code", TFonte{}, TAlinhamento::Centro).Imagem(qr, 40);
    ASSERT_TRUE(r.SalvarPDF(tmp.File("q.pdf")));
    // Comparing whole lists demands exactly one code on the page, with its text unchanged.
    EXPECT_EQ(std::vector<std::string>{url}, testsupport::QRCodesPDF(tmp.File("q.pdf")));
}

// Lays out two boxed cells and a forced second page on a fixed sheet of 210 x 297, the A4 size in
// millimetres, then checks the text page by page, the bar code and the document properties.
TEST(Relatorio, CaixasQuebraForcadaCode128EPropriedadesDoPDF) {
    testsupport::QtApp();
    testsupport::TempDir tmp;
    TRelatorio r;
    r.LarguraPagina = 210;
    r.AlturaPagina = 297;
    r.MargemEsquerda = r.MargemDireita = r.MargemSuperior = r.MargemInferior = 5;
    TCaixa barras;
    barras.Largura = 2;
    barras.Imagem = std::make_shared<QImage>(Code128("35261258716523000119550010000012341123456786"));
    ASSERT_FALSE(barras.Imagem->isNull());
    TCaixa nome;
    nome.Rotulo = "NOME / RAZÃO SOCIAL";
    // The line feed starts a second line inside the box, which is looked for in the PDF below.
    nome.Texto = "POSTO QUENDOR LTDA\nSEGUNDA LINHA";
    r.NovaBanda().Caixas({nome, barras}, 15);
    TBanda b;
    b.Texto("SEGUNDA FOLHA");
    // Puts this band at the top of a new sheet even if the first has room left.
    b.NovaPagina = true;
    // a band measured before it joins the report is as high as in it
    const double h = r.Medir(b);
    // The band is moved into the report, so b must not be used after this; its height was measured
    // beforehand for that reason.
    r.Adicionar(std::move(b));
    EXPECT_DOUBLE_EQ(h, r.AlturaBanda(1));
    // The 15 given to Caixas is a minimum height; the content may make the band taller.
    EXPECT_GE(r.AlturaBanda(0), 15);
    EXPECT_EQ(2, r.Paginas());
    r.Titulo = "Nota Fiscal Eletrônica";
    r.Autor = "Quendor";
    r.Assunto = "Assunto";
    r.PalavrasChave = "chave";
    r.Produtor = "Produtor";
    const std::string arq = tmp.File("c.pdf");
    ASSERT_TRUE(r.SalvarPDF(arq));
    EXPECT_EQ((std::vector<std::string>{"210 x 297", "210 x 297"}), testsupport::PaginasPDF(arq));
    const std::string p1 = testsupport::TextoPaginaPDF(arq, 1);
    EXPECT_NE(std::string::npos, p1.find("NOME / RAZÃO SOCIAL")) << p1;
    EXPECT_NE(std::string::npos, p1.find("SEGUNDA LINHA")) << p1;
    EXPECT_NE(std::string::npos, testsupport::TextoPaginaPDF(arq, 2).find("SEGUNDA FOLHA"));
    // The decoder puts the kind of code before the digits, so this also checks that the bars are
    // Code 128.
    EXPECT_EQ(std::vector<std::string>{"CODE-128:35261258716523000119550010000012341123456786"},
              testsupport::CodigosPDF(arq));
    const std::string info = testsupport::InfoPDF(arq);
    // The runs of blanks copy the column layout of the tool's output and must match it exactly.
    for (const char* s : {"Title:           Nota Fiscal Eletrônica", "Author:          Quendor", "Subject:         Assunto",
                          "Keywords:        chave", "Creator:         Quendor", "Producer:        Produtor"})
        EXPECT_NE(std::string::npos, info.find(s)) << s << "\n" << info;
}

}  // namespace
