#pragma once
// "Selecione Produtos Lista de Estoque": the operator builds the product list
// of a partial-stock PAF-ECF registers file in CdsListaEstoque of DmAuxiliar,
// adding products from the product lookup and deleting rows.
#include <memory>

#include "core/uFrmPadrao.h"

class QPushButton;
class QTableView;
namespace db {
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

class TFrmSelListaEstoque : public TFrmPadrao {
public:
    explicit TFrmSelListaEstoque(QWidget* parent = nullptr);
    ~TFrmSelListaEstoque() override;

    QTableView* Grid;
    QPushButton *BtnIncluir, *BtnExcluir;

    // The product lookup over the active products; the chosen one joins the list.
    void BtnIncluirClick();
    // Deletes the current row once the operator confirms it.
    void BtnExcluirClick();

private:
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};
