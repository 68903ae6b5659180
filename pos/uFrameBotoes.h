#pragma once
// The button frames of the registration windows: one button per action of
// the window's template (F2 Incluir ... F10 Encerrar), laid out in a row or in
// a column. Each action run refreshes which buttons may be used now.
#include <QFrame>

class QBoxLayout;
class QPushButton;
class TFrmCadPadrao;

class TFrameBotao : public QFrame {
public:
    QPushButton* BtnIncluir;
    QPushButton* BtnExcluir;
    QPushButton* BtnConfirmar;
    QPushButton* BtnCancelar;
    QPushButton* BtnPesquisar;
    QPushButton* BtnRelatorio;
    QPushButton* BtnEncerrar;

    // Incluir outside an edit, Confirmar and Cancelar during one, Excluir with rows.
    void Atualiza();

protected:
    TFrameBotao(TFrmCadPadrao& form, Qt::Orientation orientacao);
    void showEvent(QShowEvent* event) override;

private:
    TFrmCadPadrao& FForm;
};

class TFrameBotaoHorizontal : public TFrameBotao {
public:
    explicit TFrameBotaoHorizontal(TFrmCadPadrao& form) : TFrameBotao(form, Qt::Horizontal) {}
};

class TFrameBotaoVertical : public TFrameBotao {
public:
    explicit TFrameBotaoVertical(TFrmCadPadrao& form) : TFrameBotao(form, Qt::Vertical) {}
};
