/*
 * Shows a message box whose title and icon follow the kind given, and raises a window found by its
 * exact title.
 */
#include "fuel/uFuncoesPosto.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include "platform/rtl/StrUtils.h"
#include "platform/ui/Dialogs.h"

void MensagemAlerta(const std::string& Texto, const std::string& Tipo) {
    std::string texto = Texto;
    // Without an application object there are no arguments to read, so the text stays as given.
    const QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    // Index 0 is the program itself. With "Caixa 1" at index 2 and the text "Sem papel", the box
    // gets "Caixa 1,", two carriage returns and "Sem papel".
    if (args.size() > 2 && !args.at(2).trimmed().isEmpty())
        texto = args.at(2).toStdString() + ",\r\r" + Texto;
    if (Tipo == "ATENCAO") ui::MessageBox(texto, "Atenção!", ui::MB_ICONWARNING);
    else if (Tipo == "INFORMACAO") ui::MessageBox(texto, "Informação!", ui::MB_ICONINFORMATION);
    else if (Tipo == "ERRO") ui::MessageBox(texto, "Erro!", ui::MB_ICONERROR);
}

bool AtivaJanelaAplicacao(const std::string& Titulo) {
    // Only a widget application has top-level windows to search.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().toStdString() == Titulo) {
            w->raise();
            w->activateWindow();
            break;
        }
    return true;
}
