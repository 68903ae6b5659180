#pragma once
// The customer registration (table contato, through CdsContatos of
// DmClientes) with its additional contacts.
#include <map>
#include <memory>
#include <string>

#include "pos/uCamposTela.h"
#include "pos/uFrmCadPadrao.h"

class QComboBox;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QWidget;

namespace db {
class TDataSource;
}
namespace ui {
class TDataGridModel;
}

class TFrmCadastroCliente : public TFrmCadPadrao {
public:
    explicit TFrmCadastroCliente(QWidget* parent = nullptr);
    ~TFrmCadastroCliente() override;

    int sIDCliente = 0;  // to edit, 0 for new; the saved id after confirming

    QTabWidget* PgCliente;
    TCamposTela Campos;
    QCheckBox* ChkAtivo;
    QComboBox* CbxTipoContato;  // C, F, A
    QPlainTextEdit* MmObservacoes;
    QAction* ActConsultarCep;
    QAction* ActContatosADC;

    void FormShow();
    // Leaving the fields with their checks; false when the exit is refused.
    bool SaiDocumento();
    bool SaiCEP(bool entrega);
    bool SaiCodCidade();
    void ActConsultarCepExecute();
    void ActConfirmarExecute() override;
    void ActCancelarExecute() override;
    void ActPesquisarExecute();
    void ActContatosADCExecute();

private:
    void Carrega();
    void GravaNoRegistro();
};

class TFrmContatosADC : public TFrmCadPadrao {
public:
    explicit TFrmContatosADC(QWidget* parent = nullptr);
    ~TFrmContatosADC() override;
    int sIDContato = 0;
    QTabWidget* PgContatos;  // "Contatos Cadastrados", "Cadastro"
    QTableView* GridContatos;
    TCamposTela Campos;
    void ActIncluirExecute() override;
    void ActConfirmarExecute() override;

private:
    std::unique_ptr<db::TDataSource> FFonte;
    std::unique_ptr<ui::TDataGridModel> FModelo;
};
