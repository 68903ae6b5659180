#pragma once
// The customer lookup (contacts of table contato): by code, by name prefix
// or by CPF/CNPJ; a picker in picking mode, else the entry to the
// registration.
#include "pos/uFrmConsPadrao.h"

class TFrmClientes : public TFrmConsPadrao {
public:
    explicit TFrmClientes(QWidget* parent = nullptr);
    ~TFrmClientes() override;

    int sCodCli = 0;  // the picked id

    void ActLocalizarExecute() override;
    void ActNovoExecute() override;
    void ActAlterarExecute() override;
    void ActExcluirExecute() override;
    void ActImprimirExecute() override;
    // Enter or double click on a row.
    void EscolheLinha();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Cadastra(int id);
    int IdAtual();
};
