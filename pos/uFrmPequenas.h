#pragma once
// The small windows of the sale screen: the prepaid mobile top-up through the
// TEF manager, the pharmacy-benefit authorisation, the price lookup, the
// message panel and the about box.
#include <string>

#include "core/uFrmPadrao.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class TFrmRecargaPre : public TFrmPadrao {
public:
    explicit TFrmRecargaPre(QWidget* parent = nullptr);
    ~TFrmRecargaPre() override;
    QLineEdit* EdtDDD1;
    QLineEdit* EdtDDD2;
    QLineEdit* EdtCelular1;
    QLineEdit* EdtCelular2;
    QLineEdit* EdtCEP;
    QLabel* PnInforma;
    void FormShow();
    void ActConfirmarExecute();
    void ActCancelarExecute() { Close(); }

private:
    void Limpa();
    bool Confirma();
};

class TFrmAutorizaVidaLink : public TFrmPadrao {
public:
    explicit TFrmAutorizaVidaLink(QWidget* parent = nullptr);
    ~TFrmAutorizaVidaLink() override;
    QLineEdit* EdtAutorizacao;
    QTextEdit* MmItens;
    int sIDPedido = 0;  // the order created from the authorisation
    void ActConsultarExecute();
    void ActConfirmarExecute();
    void ActCancelarExecute();
};

class TFrmPrecoProduto : public TFrmPadrao {
public:
    explicit TFrmPrecoProduto(QWidget* parent = nullptr);
    ~TFrmPrecoProduto() override;
    QLineEdit* EdtCodigo;
    QLineEdit* EdtDescricao;
    QLineEdit* EdtPreco;
    // Leaving the code box with text.
    void Consulta();
};

class TFrmMensageemProd : public TFrmPadrao {
public:
    explicit TFrmMensageemProd(QWidget* parent = nullptr);
    ~TFrmMensageemProd() override;
    QLabel* PnMensagem;
};

class TFrmImforma : public TFrmPadrao {
public:
    explicit TFrmImforma(QWidget* parent = nullptr);
    ~TFrmImforma() override;
};
