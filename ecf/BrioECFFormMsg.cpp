/*
 * Shows a driver's wait message in a frameless window that stays on top, and passes the keys
 * pressed there back to the driver. Executar shows the window and starts the work, Pinta replaces
 * the text and resizes around it, and Fechar hides it again. The window starts with no size, so it
 * takes up room only once a text has been painted.
 */
#include "ecf/BrioECFFormMsg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "ecf/BrioECFClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"

namespace ecf {

TBrioECFFormMsg::TBrioECFFormMsg(TBrioECFClass& Driver) : ui::TForm(nullptr), FDriver(Driver) {
    SetBorderStyle(ui::TBorderStyle::bsNone);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SetClientWidth(0);
    SetClientHeight(0);
    setFocusPolicy(Qt::StrongFocus);
    if (TBrioECFComponenteBase* owner = Driver.Owner()) {
        FCor = ui::ToQColor(owner->FormMsgColor());
        if (const QFont* fonte = owner->FormMsgFonte()) FFonte = *fonte;
    }
    // FCor is still invalid when there is no owner or the owner's colour does not convert; the
    // palette's highlight colour then stands in.
    if (!FCor.isValid()) FCor = QApplication::palette().highlight().color();
}

TBrioECFFormMsg::~TBrioECFFormMsg() = default;

bool TBrioECFFormMsg::HaSistemaDeJanelas() {
    // A plain QCoreApplication, or none at all, gives false: the cast of a null instance is null
    // as well.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool TBrioECFFormMsg::AplicacaoMostraJanelaPrincipal() {
    if (!HaSistemaDeJanelas()) return false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !dynamic_cast<TBrioECFFormMsg*>(w)) return true;
    return false;
}

void TBrioECFFormMsg::Executar(const std::function<void()>& Procedimento, bool Modal) {
    FModal = Modal;
    if (Modal) {
        // The timer is set before ShowModal because that call holds this method until the window
        // is dismissed. The procedure therefore runs inside the modal loop, and Fechar ends that
        // loop through the modal result.
        QTimer::singleShot(3, this, Procedimento);
        ShowModal();
    } else {
        Show();
        Procedimento();
    }
}

void TBrioECFFormMsg::Fechar() {
    if (FModal) SetModalResult(ui::mrOk);
    hide();
    if (QWidget* w = QApplication::activeWindow()) w->raise();
}

void TBrioECFFormMsg::Encolher() {
    // With the size back at zero, the next Pinta sees a difference above its 4-pixel limit and so
    // resizes and centres the window again.
    SetClientWidth(0);
    SetClientHeight(0);
}

void TBrioECFFormMsg::Centraliza() {
    QWidget* principal = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !dynamic_cast<TBrioECFFormMsg*>(w)) {
            principal = w;
            break;
        }
    // With no other visible window to centre on, the message stays where it is.
    if (!principal) return;
    const QRect r = principal->frameGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
}

void TBrioECFFormMsg::Pinta(const std::string& Texto) {
    // paintEvent draws a single line of text, so line breaks become blanks. The margins added
    // below, 10 in height and 20 in width, match its offsets of 5 from the top and 10 from the
    // left.
    FTexto = QString::fromStdString(Texto).replace('\n', ' ');
    raise();
    activateWindow();
    const QFontMetrics fm(FFonte);
    const int altura = fm.height() + 10;
    const int largura = fm.horizontalAdvance(FTexto) + 20;
    if (std::abs(altura - ClientHeight()) > 4 || std::abs(largura - ClientWidth()) > 4) {
        SetClientWidth(largura);
        SetClientHeight(altura);
        Centraliza();
    }
    update();
}

void TBrioECFFormMsg::keyPressEvent(QKeyEvent* event) {
    // The driver gets character codes rather than Qt's: Enter is 13, Escape is 27, and letters
    // already have their capital's code in Qt. Other keys send the capital of their text, and
    // those without text keep Qt's number.
    int tecla = event->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
        tecla = 13;
    else if (tecla == Qt::Key_Escape)
        tecla = 27;
    else if (!(tecla >= Qt::Key_A && tecla <= Qt::Key_Z) && !event->text().isEmpty())
        tecla = event->text().toUpper().at(0).unicode();
    FDriver.FormMsgTecla(tecla);
    event->accept();  // every key is swallowed
}

void TBrioECFFormMsg::closeEvent(QCloseEvent* event) {
    if (FDriver.FormMsgEstado() == fmsProcessando) {
        event->ignore();
        return;
    }
    ui::TForm::closeEvent(event);
}

void TBrioECFFormMsg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), FCor);
    p.setPen(palette().windowText().color());
    // Qt draws a rectangle's outline one pixel beyond its width and height, so one pixel is taken
    // off to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(FFonte);
    p.drawText(10, 5 + QFontMetrics(FFonte).ascent(), FTexto);
}

}  // namespace ecf
