/*
 * Turns the rows of a client data set into a printable A4 list. MontaRelatorioLista sets up the
 * page, writes the heading band, then walks the rows and closes with their count;
 * VisualizaRelatorioLista runs it on a local report and opens the preview. Heading and rows both
 * build their cells through Celula, which keeps the captions above their values.
 */
#include "pos/uRelatorioLista.h"

#include "platform/db/DBClient.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A column's cell, kept apart from the one before it by a narrow gap (a number aligned to the
// right would otherwise run into the text of the next column).
void Celula(std::vector<report::TCelula>& linha, const TColunaLista& coluna, const std::string& texto) {
    // The gap goes before each cell but the first, so three columns make five cells.
    if (!linha.empty()) linha.push_back({std::string(), 0.15, report::TAlinhamento::Esquerda});
    linha.push_back({texto, coluna.Largura, coluna.Alinhamento});
}

}  // namespace

void MontaRelatorioLista(report::TRelatorio& relatorio, const std::string& titulo, db::TClientDataSet& dados,
                         const std::vector<TColunaLista>& colunas) {
    relatorio.LarguraPagina = 210;
    relatorio.AlturaPagina = 297;
    relatorio.MargemEsquerda = relatorio.MargemDireita = 10;
    relatorio.MargemSuperior = relatorio.MargemInferior = 10;
    relatorio.Titulo = titulo;
    report::TFonte grande;
    grande.Tamanho = 12;
    grande.Negrito = true;
    report::TFonte negrito;
    negrito.Negrito = true;
    std::vector<report::TCelula> cabecalho;
    for (const TColunaLista& c : colunas) Celula(cabecalho, c, c.Titulo);
    relatorio.NovaBanda()
        .Texto(titulo, grande, report::TAlinhamento::Centro)
        .Texto("Emitido em " + rtl::FormatDateTime("dd/mm/yyyy hh:nn", rtl::Now()), {}, report::TAlinhamento::Direita)
        .Espaco(2)
        .Colunas(cabecalho, negrito)
        .Linha();
    // A closed data set gives a report with the heading alone.
    if (!dados.Active()) return;
    // The row to return to at the end; 0 stands for an empty set, which has none.
    const int atual = dados.IsEmpty() ? 0 : dados.RecNo();
    const int total = dados.RecordCount();
    relatorio.Laco(total, [&](int i, report::TBanda& banda) {
        // Record numbers start at 1, the loop index at 0.
        dados.SetRecNo(i + 1);
        std::vector<report::TCelula> linha;
        for (const TColunaLista& c : colunas) {
            // A column whose field is missing prints blank, so the columns after it stay in place.
            const db::TField* f = dados.FindField(c.Campo);
            Celula(linha, c, f ? rtl::Trim(f->DisplayText()) : std::string());
        }
        banda.Colunas(linha);
    });
    relatorio.NovaBanda().Linha().Texto(std::to_string(total) + " registro(s)", negrito);
    if (atual > 0) dados.SetRecNo(atual);
}

void VisualizaRelatorioLista(const std::string& titulo, db::TClientDataSet& dados,
                             const std::vector<TColunaLista>& colunas) {
    report::TRelatorio relatorio;
    MontaRelatorioLista(relatorio, titulo, dados, colunas);
    relatorio.Visualizar("", 1);
}
