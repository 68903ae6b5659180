#pragma once
// The manual notes ("Movimento Manual", table registro61 through CdsReg61 of
// the commerce module): a note of a product sold without the printer, its
// amount added to the day's cash in the PAF-ECF registers and, for a fuel
// product, a dispensing stored with the note's number. In contingency (a
// fuel station, the intervention window) the product comes from the fuel
// list, with CFOP 5929.
#include <functional>

#include "pos/uCamposTela.h"
#include "pos/uFrmCadPadrao.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TFrmCadReg61 : public TFrmCadPadrao {
public:
    explicit TFrmCadReg61(QWidget* parent = nullptr);
    ~TFrmCadReg61() override;

    bool sContigencia = false;  // set by the opener before showing

    QTabWidget* PgCadastro;  // "Cadastro", "Consulta"
    TCamposTela Campos;
    QComboBox* CbCliente;    // the customers, "name - id"; the item's data is the id
    QPushButton* BtnProduto;  // "..."
    QDateEdit *EdtDataIni, *EdtDataFim;
    QPushButton* BtnLocalizar;  // "Localizar Registros"
    QTableWidget* GridNotas;
    QFrame* PnBotoes;

    // The product picker (the fuel list in contingency, the product lookup
    // otherwise): the product id, 0 when nothing was picked. Tests put
    // others in place.
    std::function<int()> EscolheProduto;

    void FormShow();
    void ActIncluirExecute() override;
    void ActExcluirExecute() override;
    void ActConfirmarExecute() override;
    void ActCancelarExecute() override;
    void ActPesquisarExecute();
    void LocalizarRegistros();
    void BtnProdutoClick();
    // Leaving "Quantidade", "Valor" or "Total": the total and the ICMS of the note.
    void CalculaTotal();

private:
    void Carrega();
    void GravaCliente();
    void PreencheGrade();
    void Habilita();
    int FIDProduto = 0;  // the product picked last
};
