#pragma once
// The supervisor release: an administrator or supervisor (user type 0 or 1)
// consents with name and password. It stays open for as many attempts as the
// supervisor needs; a deactivated account releases nothing. Esc refuses at once.
#include "core/uFrmPadrao.h"

class QLineEdit;

class TFrmLiberacao : public TFrmPadrao {
public:
    explicit TFrmLiberacao(QWidget* parent = nullptr);
    ~TFrmLiberacao() override;

    bool sOk = false;
    int sIDUsuario = 0;

    QLineEdit* EdtUsuario;
    QLineEdit* EdtSenha;

    void FormKeyDown(int& Key);
    void ConfereLiberacao();

private:
    void Falhou(QLineEdit* campo);
};
