#pragma once
// The customer lookup (contacts of table contato): by code, by name prefix
// or by CPF/CNPJ; a picker in picking mode, else the entry to the
// registration.
#include <vector>

#include "pos/uFrmConsPadrao.h"

struct TColunaLista;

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
    // The columns of the printed customer list.
    static const std::vector<TColunaLista>& ColunasRelatorio();
    // Enter or double click on a row.
    void EscolheLinha();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Cadastra(int id);
    int IdAtual();
};
