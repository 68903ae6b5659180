#pragma once
// The consumer of the current document: the default customer's data to keep,
// type over or replace by a contact of the register. Confirming fills the
// shared coupon customer (ClienteCupom) that the coupon and the NFC-e name.
#include <functional>

#include "core/uFrmPadrao.h"

class QAction;
class QComboBox;
class QLineEdit;
struct TClienteCupom;

class TFrmIdenticaCliente : public TFrmPadrao {
public:
    explicit TFrmIdenticaCliente(QWidget* parent = nullptr);
    ~TFrmIdenticaCliente() override;

    // Shows the window modally; true when the consumer was confirmed (ClienteCupom filled).
    static bool Executa();

    int IDCLiente = 0;  // the contact chosen
    bool sOK = false;

    QLineEdit *EdtNome, *EdtEndereco, *EdtNumero, *EdtComplemento, *EdtBairro, *EdtCidade, *EdtCEP, *EdtCPF,
        *EdtIdentidade, *EdtPlaca, *EdtOdometro;
    QComboBox* CbxUF;
    QAction *ActConfirmar, *ActCancelar, *ActSelecionar, *ActMenuFiscal;

    void FormShow();
    void FormClose();
    void ActConfirmarExecute();
    void ActCancelarExecute();
    void ActSelecionarExecute();
    // Leaving the CPF box: false, with the warning shown and the box focused, when the document is invalid.
    bool EdtCPFExit();

    // The customer lookup in picking mode: the contact chosen, 0 for none.
    std::function<int()> SelecionaCliente;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CarregaPadrao();
    void PreencheCaixas(const TClienteCupom& c);
    void CopiaCaixas();
    // The CPF box holds an 11-digit CPF or a 14-digit CNPJ that passes its check.
    bool DocumentoValido() const;
};
