#pragma once
// The value of a withdrawal or a supply ("Movimento Caixa"): one money field.
// Enter confirms, Esc cancels; sValor holds the value, 0 when cancelled. A
// text that is not a number keeps the dialog open.
#include "core/uFrmPadrao.h"

class QLineEdit;

class TFrmValSupSangria : public TFrmPadrao {
public:
    explicit TFrmValSupSangria(QWidget* parent = nullptr);
    ~TFrmValSupSangria() override;

    double sValor = 0;
    QLineEdit* EdtValor;  // "Valor Movimento"

    void FormKeyDown(int& Key);
    void Confirma();
    void Cancela();
};
