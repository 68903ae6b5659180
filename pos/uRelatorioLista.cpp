#include "pos/uRelatorioLista.h"

#include "platform/db/DBClient.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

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
    for (const TColunaLista& c : colunas) cabecalho.push_back({c.Titulo, c.Largura, c.Alinhamento});
    relatorio.NovaBanda()
        .Texto(titulo, grande, report::TAlinhamento::Centro)
        .Texto("Emitido em " + rtl::FormatDateTime("dd/mm/yyyy hh:nn", rtl::Now()), {}, report::TAlinhamento::Direita)
        .Espaco(2)
        .Colunas(cabecalho, negrito)
        .Linha();
    if (!dados.Active()) return;
    const int atual = dados.IsEmpty() ? 0 : dados.RecNo();
    const int total = dados.RecordCount();
    relatorio.Laco(total, [&](int i, report::TBanda& banda) {
        dados.SetRecNo(i + 1);
        std::vector<report::TCelula> linha;
        for (const TColunaLista& c : colunas) {
            const db::TField* f = dados.FindField(c.Campo);
            linha.push_back({f ? rtl::Trim(f->DisplayText()) : std::string(), c.Largura, c.Alinhamento});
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
