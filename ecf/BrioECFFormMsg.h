#pragma once
// The small borderless window that shows the wait messages of a driver.
#include <QColor>
#include <QFont>
#include <functional>
#include <string>

#include "platform/ui/Forms.h"

namespace ecf {

class TBrioECFClass;

class TBrioECFFormMsg : public ui::TForm {
public:
    explicit TBrioECFFormMsg(TBrioECFClass& Driver);
    ~TBrioECFFormMsg() override;

    // Whether a Qt application exists, so that windows can be made.
    static bool HaSistemaDeJanelas();
    // Whether the application shows a window of its own (the wait window needs one).
    static bool AplicacaoMostraJanelaPrincipal();
    // Shows the window and runs the procedure: modally from a 3 ms timer, or at once after a
    // plain show.
    void Executar(const std::function<void()>& Procedimento, bool Modal);
    void Fechar();
    void Encolher();
    // Sizes the window to the text (when it changed by more than 4 pixels) and draws it.
    void Pinta(const std::string& Texto);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Centraliza();
    TBrioECFClass& FDriver;
    QString FTexto;
    QColor FCor;
    QFont FFonte;
    bool FModal = false;
};

}  // namespace ecf
