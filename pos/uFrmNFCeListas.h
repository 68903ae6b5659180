#pragma once
// The NFC-e lists of the sale screen: the chooser of an order whose NFC-e was
// never completed, the chooser of an NFC-e issued today, and the list of the
// NFC-e issued in contingency, which sends them, rebuilds a lost XML or
// records by hand a protocol obtained elsewhere.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/uFrmPadrao.h"
#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"

class QAction;
class QEvent;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace db {
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

// What the three lists share: one query chain over the orders and a read-only grid of it.
class TFrmListaNFCe : public TFrmPadrao {
public:
    explicit TFrmListaNFCe(QWidget* parent = nullptr);
    ~TFrmListaNFCe() override;

    QTableView* GridDados;
    db::TSQLQuery QryLista;
    db::TDataSetProvider DspLista;
    db::TClientDataSet CdsLista;

    // Reads the list again and puts the cursor on the first row.
    void AbreLista();
    // The row under the grid's cursor made the data set's current row; false for an empty list.
    bool LinhaAtual();

protected:
    // The query of the list and the captions of its shown columns (the rest is hidden).
    virtual std::vector<std::string> SQL() const = 0;
    virtual std::vector<std::pair<std::string, std::string>> Colunas() const = 0;
    // The colour of a row's text by its status (issued list); none by default.
    virtual int CorLinha(int) const { return 0; }
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;

private:
    friend class TModeloCores;
};

// A chooser: Enter or a double click chooses the row (sIDPedido), Esc leaves with 0.
class TFrmEscolheNFCe : public TFrmListaNFCe {
public:
    explicit TFrmEscolheNFCe(QWidget* parent = nullptr);
    int sIDPedido = 0;
    void Escolhe();

protected:
    // False keeps the window open (a row that cannot be chosen).
    virtual bool PodeEscolher() { return true; }
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TFrmNFCePendente : public TFrmEscolheNFCe {
public:
    explicit TFrmNFCePendente(QWidget* parent = nullptr);

protected:
    std::vector<std::string> SQL() const override;
    std::vector<std::pair<std::string, std::string>> Colunas() const override;
};

class TFrmNFCeEmitida : public TFrmEscolheNFCe {
public:
    explicit TFrmNFCeEmitida(QWidget* parent = nullptr);

protected:
    std::vector<std::string> SQL() const override;
    std::vector<std::pair<std::string, std::string>> Colunas() const override;
    bool PodeEscolher() override;
    int CorLinha(int registro) const override;
};

class TFrmListaContigencia : public TFrmListaNFCe {
public:
    explicit TFrmListaContigencia(QWidget* parent = nullptr);

    QAction* ActEnviar;
    QAction* ActAjustar;
    QAction* ActFechar;
    QGroupBox* PnAjuste;
    QLineEdit* EdtProtocolo;
    QLineEdit* EdtRecibo;
    QGroupBox* RgTipoEmissao;
    QRadioButton* TiposEmissao[9];
    QPushButton* BtnConfirmar;
    QPushButton* BtnCancelar;

    void ActEnviarExecute();
    void InformaAutorizacao(int id);
    void ActAjustarExecute();
    void BtnConfirmarClick();
    void BtnCancelarClick();
    int TipoEmissaoEscolhido() const;  // item index, -1 with none

protected:
    std::vector<std::string> SQL() const override;
    std::vector<std::pair<std::string, std::string>> Colunas() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reabre();
    int FIDAjuste = 0;
};
