#pragma once
// The pick lists of the fuel forms: the nozzles with their fuel products
// (TFrmProdPosto, for the dispensings typed during a communication loss and
// the manual notes) and the pending nozzle losses (TFrmDescontinuidade, for
// the loss settling). Enter picks the current row, Esc picks nothing.
#include <memory>
#include <string>
#include <vector>

#include "core/uFrmPadrao.h"
#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"

class QTableView;
namespace db {
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

class TFrmListaPosto : public TFrmPadrao {
public:
    TFrmListaPosto(const char* titulo, std::vector<std::string> sql,
                   std::vector<std::pair<std::string, std::string>> colunas, QWidget* parent);
    ~TFrmListaPosto() override;
    QTableView* Grid;
    db::TSQLQuery Qry;
    db::TDataSetProvider Dsp;
    db::TClientDataSet Cds;
    // Enter on the grid; Esc closes with nothing picked.
    void Escolhe();
    void Cancela();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The row was picked (true: close); false keeps the window open.
    virtual bool EscolheLinha() = 0;
    virtual void NadaEscolhido() = 0;

private:
    void AjustaColunas();
    std::vector<std::string> FSql;
    std::vector<std::pair<std::string, std::string>> FColunas;
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};

class TFrmProdPosto : public TFrmListaPosto {
public:
    explicit TFrmProdPosto(QWidget* parent = nullptr);
    int sIDProduto = 0;

protected:
    bool EscolheLinha() override;
    void NadaEscolhido() override { sIDProduto = 0; }
};

class TFrmDescontinuidade : public TFrmListaPosto {
public:
    explicit TFrmDescontinuidade(QWidget* parent = nullptr);
    int sIDPerda = 0;

protected:
    bool EscolheLinha() override;
    void NadaEscolhido() override { sIDPerda = 0; }
};
