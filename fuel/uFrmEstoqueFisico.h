#pragma once
// The physical stock of every tank, typed by the operator at the month's last
// Z reduction; closing compares it with the book stock (tank losses) and is
// refused while a tank has none.
#include <memory>

#include "core/uFrmPadrao.h"

class QTableView;
namespace db {
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

class TFrmEstoqueFisico : public TFrmPadrao {
public:
    explicit TFrmEstoqueFisico(QWidget* parent = nullptr);
    ~TFrmEstoqueFisico() override;
    QTableView* GridTanques;
    // Enter on a tank: asks its stock.
    void InformaEstoque();
    // The closing check; false keeps the window open.
    bool PodeFechar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reabre();
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};
