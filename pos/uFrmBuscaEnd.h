#pragma once
// The address helpers of the customer registration: the web address search
// TFrmBuscaEnd (by postal code or by street), the choice among the local
// addresses of a postal code TFrmSelEndereco and the IBGE municipality
// search TFrmMunicipio.
#include <memory>
#include <string>

#include "core/uFrmPadrao.h"
#include "platform/db/DBClient.h"
#include "platform/db/SqlExpr.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;

namespace db {
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

class TFrmBuscaEnd : public TFrmPadrao {
public:
    explicit TFrmBuscaEnd(QWidget* parent = nullptr);
    ~TFrmBuscaEnd() override;

    QComboBox* CbxOpcao;  // "0 - Por Cep", "1 - Por Logradouro"
    QLabel* LbPesquisa;
    QLineEdit* EdtPesquisa;
    QLineEdit* EdtUF;
    QLineEdit* EdtQtdReg;
    QTableWidget* GridEnderecos;  // CEP, ENDERECO, CIDADE, BAIRRO, UF

    // The chosen address, and the credentials of the by-postal-code service.
    std::string sCEP, sEndereco, sBairro, sCidade, sUF;
    std::string sUsuario, sSenha;

    void ActPesquisarExecute();
    void ActEncerrarExecute() { Close(); }
    // Enter or double click on a row.
    void EscolheLinha();
    int Linhas() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string FUltimaBusca;  // option and text of the last search
    void AdicionaLinha(const std::string& cep, const std::string& endereco, const std::string& cidade,
                       const std::string& bairro, const std::string& uf);
};

// Lists the rows of CdsEndereco of DmClientes loaded by the caller; Enter
// confirms the current row (sOK), any other key closes without one.
class TFrmSelEndereco : public TFrmPadrao {
public:
    explicit TFrmSelEndereco(QWidget* parent = nullptr);
    ~TFrmSelEndereco() override;
    bool sOK = false;
    QTableView* GridEndereco;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};

class TFrmMunicipio : public TFrmPadrao {
public:
    explicit TFrmMunicipio(QWidget* parent = nullptr);
    ~TFrmMunicipio() override;
    std::string sCodCidade;
    QComboBox* CbxUF;
    QLineEdit* EdtCidade;
    QTableView* GridMunicipios;
    db::TSQLQuery QryMunicipio;
    db::TDataSetProvider DspMunicipio;
    db::TClientDataSet CdsMunicipio;

    void Localizar();
    void EscolheLinha();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};
