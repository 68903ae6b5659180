#pragma once
// The login window of the start-up: user name (typed in upper case), password
// (shown as "#") and, when asked, the company. Three failed attempts, a
// deactivated user's included, close it refused.
#include "core/uFrmPadrao.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmLoginUsuario : public TFrmPadrao {
public:
    explicit TFrmLoginUsuario(QWidget* parent = nullptr);
    ~TFrmLoginUsuario() override;

    bool sOK = false;
    bool sSelEmpresa = true;
    int sContador = 0;

    QGroupBox* GroupBox1;
    QLabel* LbEmpresa;
    QComboBox* CbxEmpresa;
    QLineEdit* EdtUsuario;
    QLineEdit* EdtSenha;
    QPushButton* BtnConfirmar;
    QPushButton* BtnCancelar;

    void FormShow(QObject* Sender);
    void BtnConfirmarClick();
    void BtnCancelarClick();

private:
    // The first login with the installation's initial password sets a new one; false when it was not set.
    bool TrocaSenhaInicial();
    void VoltaAoUsuario();
};

// Shared by the login and the release: the "#" echo of a password box, and
// the user box that turns what is typed into upper case.
void ConfiguraCaixaSenha(QLineEdit* edit);
void ConfiguraCaixaUsuario(QLineEdit* edit);
