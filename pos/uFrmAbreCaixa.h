#pragma once
// The till opening ("Abre caixa"): appends the till's row to the commerce
// module's shifts with the till number, the printer serial and the logged-in
// operator, asks for the employee and the opening value, and saves the row on
// confirm. Cancel (or Esc) discards the row. sValor holds the opening value,
// 0 when cancelled.
#include "core/uFrmPadrao.h"

class QComboBox;
class QLineEdit;

class TFrmAbreCaixa : public TFrmPadrao {
public:
    explicit TFrmAbreCaixa(QWidget* parent = nullptr);
    ~TFrmAbreCaixa() override;

    double sValor = 0;
    QComboBox* CbFuncionario;  // the employees, by name; the item's data is the ID
    QLineEdit* EdtValor;       // "Valor de Abertura"

    void FormShow();
    void FormKeyDown(int& Key);
    void Confirma();
    void Cancela();
};
