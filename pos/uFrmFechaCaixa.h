#pragma once
// The till closing ("Fechamento de Caixa"): the amounts the operator counted in
// cash, card, cheque and others. Enter moves to the next field and confirms on
// the last; Esc cancels. The four results are 0 when cancelled. A text that is
// not a number, or a negative amount, keeps the dialog open.
#include "core/uFrmPadrao.h"

class QLineEdit;

class TFrmFechaCaixa : public TFrmPadrao {
public:
    explicit TFrmFechaCaixa(QWidget* parent = nullptr);
    ~TFrmFechaCaixa() override;

    double sDinheiro = 0, sCartao = 0, sCheque = 0, sOutros = 0;
    QLineEdit* EdtDinheiro;  // "VALOR EM DINHEIRO"
    QLineEdit* EdtCartao;    // "VALOR EM CARTAO"
    QLineEdit* EdtCheque;    // "VALOR EM CHEQUE"
    QLineEdit* EdtOutros;    // "OUTROS VALORES"

    void FormKeyDown(int& Key);
    void Confirma();
    void Cancela();
};
