#pragma once
// The printed list of a lookup window: its title, the date it was printed, the column
// captions and one line per row of the window's result, on A4 pages.
#include <string>
#include <vector>

#include "platform/report/Relatorio.h"

namespace db {
class TClientDataSet;
}

struct TColunaLista {
    std::string Campo;    // the field of the data set
    std::string Titulo;   // its caption
    double Largura = 1;   // share of the line
    report::TAlinhamento Alinhamento = report::TAlinhamento::Esquerda;
};

// The list of every row of `dados`; the data set is left on the row it was on.
void MontaRelatorioLista(report::TRelatorio& relatorio, const std::string& titulo, db::TClientDataSet& dados,
                         const std::vector<TColunaLista>& colunas);
// The list shown in the preview window, from which it prints (or becomes a PDF through the printer box).
void VisualizaRelatorioLista(const std::string& titulo, db::TClientDataSet& dados,
                             const std::vector<TColunaLista>& colunas);
