#pragma once
// The value dialog of a payment line ("Valor da Forma de Pagamento"): one
// money field; a value of 0 or less keeps the dialog open.
#include <string>

#include "core/uFrmPadrao.h"

class QLabel;
class QLineEdit;

class TFrmValorFormaPag : public TFrmPadrao {
public:
    explicit TFrmValorFormaPag(QWidget* parent = nullptr);
    ~TFrmValorFormaPag() override;

    bool sOK = false;
    double sValor = 0;
    QLabel* LbForma;
    QLineEdit* EdtValor;

    void Confirma();
    void FormKeyDown(int& Key);

    // Shows the dialog modally with the kind's caption and the value to start from.
    static bool Pergunta(const std::string& caption, double& valor);
};
