#pragma once
// The discount or surcharge of the next item ("Desconto/Acrescimo"): apply a
// surcharge or a discount, as a value or a percentage.
#include "core/uFrmPadrao.h"

class QLineEdit;
class QRadioButton;
class QGroupBox;

class TFrmRegistraDescAcres : public TFrmPadrao {
public:
    explicit TFrmRegistraDescAcres(QWidget* parent = nullptr);
    ~TFrmRegistraDescAcres() override;

    double xValDesc = 0;
    double xValAcres = 0;
    bool xPercentual = false;
    bool Confirmado = false;

    QRadioButton* RbAcrescimo;
    QRadioButton* RbDesconto;
    QRadioButton* RbReal;
    QRadioButton* RbPercentual;
    QGroupBox* GbValor;
    QLineEdit* EdtValor;

    // Leaving the value edit: false (and a message) when it is not a number or negative.
    bool EdtValorExit();
    void BtnConfirmarClick();
    void BtnCancelarClick();
};
