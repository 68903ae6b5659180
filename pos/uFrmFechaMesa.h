#pragma once
// The restaurant's open tables: the conference of one is printed, or one is
// closed into an order that the sale screen then issues (sIDPedido).
#include <memory>

#include "core/uFrmPadrao.h"

class QAction;
class QTableView;
namespace db {
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

class TFrmFechaMesa : public TFrmPadrao {
public:
    explicit TFrmFechaMesa(QWidget* parent = nullptr);
    ~TFrmFechaMesa() override;

    // Shows the window modally; the order made of the table closed, 0 when none was closed.
    static int Executa();

    int sIDPedido = 0;

    QTableView *GridMesas, *GridItens;
    QAction *ActConferir, *ActFechar, *ActEncerrar, *ActMenuFiscal;

    void FormShow();
    void ActConferirExecute();
    void ActFecharExecute();
    void GridMesasTitleClick(int Column);

private:
    // The table of the selected row is the current one; false without a table or items.
    bool MesaComItens();
    void ArrumaMesas();
    void ArrumaItens();
    std::unique_ptr<db::TDataSource> FFonteMesas, FFonteItens;
    std::unique_ptr<ui::TDataGridModel> FModeloMesas, FModeloItens;
};
