#pragma once
// The registration window template: one edited data set (DataWork) and the
// function-key actions F2 to F7 and F10. A window in the middle of an edit
// does not close until it is confirmed or cancelled.
#include <memory>

#include "core/uFrmPadrao.h"

class QAction;

namespace db {
class TDataSet;
}

class TFrmCadPadrao : public TFrmPadrao {
public:
    explicit TFrmCadPadrao(QWidget* parent = nullptr);
    ~TFrmCadPadrao() override;

    // The edited data set; each descendant binds it when shown.
    db::TDataSet* DataWork = nullptr;

    // The action list, category "Botoes".
    QAction* ActIncluir;
    QAction* ActExcluir;
    QAction* ActConfirmar;
    QAction* ActCancelar;
    QAction* ActPesquisar;
    QAction* ActRelatorio;
    QAction* ActEncerrar;

    virtual void ActIncluirExecute();
    virtual void ActExcluirExecute();
    virtual void ActConfirmarExecute();
    virtual void ActCancelarExecute();
    virtual void ActEncerrarExecute();
    void FormClose(QObject* Sender, bool& CanClose);

protected:
    bool Editando() const;
    // Enter in an edit control (a text box, list, date, number or check box) moves to the
    // next control; the template's key preview runs it, and so must a descendant's own.
    void EnterAvanca(int& Key);
};
