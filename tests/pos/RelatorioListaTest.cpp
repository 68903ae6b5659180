// The Print button of the customer and product lookups: the listed rows in the report preview,
// and the same report as a PDF.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <functional>
#include <memory>

#include "pos/uFrmClientes.h"
#include "pos/uFrmProdutos.h"
#include "pos/uRelatorioLista.h"
#include "tests/pos/JanelaModal.h"
#include "tests/pos/PosTeste.h"
#include "tests/support/PdfTools.h"

namespace {

struct Caso {
    const char* nome;
    std::function<std::unique_ptr<TFrmConsPadrao>()> janela;
    const std::vector<TColunaLista>& colunas;
    std::string titulo;
    std::string consulta;  // the first row's code and name, from the data base, as a line of the list
};

TEST(RelatorioLista, ImprimirMostraAListaEAMesmaListaViraPDF) {
    postest::Modulos m;
    m.dialogs->AcknowledgeMessages();
    const std::vector<Caso> casos = {
        {"clientes", [] { return std::make_unique<TFrmClientes>(); }, TFrmClientes::ColunasRelatorio(),
         "Relatório de Clientes", "select first 1 id || ' ' || nome from contato order by id"},
        {"produtos", [] { return std::make_unique<TFrmProdutos>(); }, TFrmProdutos::ColunasRelatorio(),
         "Relatório de Produtos", "select first 1 id || ' ' || descricao from produtos where ativo = 'T' order by id"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<TFrmConsPadrao> janela = c.janela();
        janela->Show();
        janela->CbxTipoPesq->setCurrentText(QString::fromUtf8("Descrição"));
        janela->EdtLocalizar->setText("");
        janela->ActLocalizarExecute();
        ASSERT_FALSE(janela->CdsConsulta.IsEmpty());
        const int linhas = janela->CdsConsulta.RecordCount();
        postest::Captura(*janela, std::string("lista_") + c.nome);
        // The button opens the preview of the list.
        std::string titulo;
        postest::QuandoAbrir<QPrintPreviewDialog>([&](QPrintPreviewDialog& d) {
            titulo = d.windowTitle().toStdString();
            d.resize(1024, 768);
            postest::Captura(d, std::string("previa_") + c.nome);
            d.reject();
        });
        janela->SbImprimir->click();
        EXPECT_EQ(titulo, "Visualização de impressão");
        // The same report as a PDF: its title, the captions (each apart from the next) and the rows.
        report::TRelatorio relatorio;
        MontaRelatorioLista(relatorio, c.titulo, janela->CdsConsulta, c.colunas);
        const std::string pdf = m.pasta.File(std::string(c.nome) + ".pdf");
        ASSERT_TRUE(relatorio.SalvarPDF(pdf));
        const std::string texto = testsupport::TextoCorridoPDF(pdf);
        EXPECT_NE(texto.find(c.titulo), std::string::npos) << texto;
        std::string titulos;
        for (const TColunaLista& col : c.colunas) titulos += (titulos.empty() ? "" : " ") + col.Titulo;
        EXPECT_NE(texto.find(titulos), std::string::npos) << texto;
        EXPECT_NE(texto.find(m.Valor(c.consulta)), std::string::npos) << texto;
        EXPECT_NE(texto.find(std::to_string(linhas) + " registro(s)"), std::string::npos) << texto;
        EXPECT_EQ(testsupport::PaginasPDF(pdf).at(0), "210 x 297");
        EXPECT_TRUE(m.dialogs->Texts().empty()) << testing::PrintToString(m.dialogs->Texts());
    }
}

}  // namespace
