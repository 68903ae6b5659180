#pragma once
// The customer registration (table contato, through CdsContatos of
// DmClientes) with its additional contacts, and the binding of plain edits to
// the fields of a data set that both use.
#include <map>
#include <memory>
#include <string>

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

// Edits named by their fields; loaded from and written to the current record.
class TCamposTela {
public:
    // Adds "caption: [edit]" rows to the page's form layout.
    void Adiciona(QWidget* pagina, std::initializer_list<std::pair<const char*, const char*>> campos);
    QLineEdit* operator[](const std::string& campo) const { return FEdits.at(campo); }
    void Carrega(const db::TDataSet& ds);
    void Grava(db::TDataSet& ds);

private:
    std::map<std::string, QLineEdit*> FEdits;
};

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
