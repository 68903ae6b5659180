/*
 * Implements the form window: size and border, placement, modal running, closing and the key
 * preview. Size and border style are stored first and then pushed to Qt by one routine, while the
 * position waits until the form is shown. A modal run blocks in a local event loop that
 * SetModalResult ends, and closing the window goes through that same call. The bound handlers are
 * called from the Qt event overrides and from the key filter, which lives only while key preview
 * is on.
 */
#include "platform/ui/Forms.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QColor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"

namespace ui {

// Red is the low byte and blue the third: 0x800000 gives red 0, green 0, blue 128.
QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

namespace {

// The key preview of one form: an application filter that hands the form the
// keys meant for its focused control.
class TPreviaTeclas : public QObject {
public:
    explicit TPreviaTeclas(TForm& form) : FForm(form) {}
    // Returning true swallows the key, false lets Qt deliver it. An action's shortcut comes first,
    // and OnKeyDown then does not see that key.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!widget || widget->window() != &FForm) return false;
        // A key climbs the parents of the control it was not used by: it is seen once, at the first.
        QWidget* focus = QApplication::focusWidget();
        // With no focused widget the key counts only when it is sent to the form itself.
        if (focus ? widget != focus : widget != &FForm) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A key typed by the program itself meets no shortcut on its way: the form's actions take it here.
        const QKeySequence tecla(key->modifiers() | key->key());
        for (QAction* a : FForm.actions()) {
            if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == tecla) {
                a->trigger();
                return true;
            }
        }
        if (!FForm.OnKeyDown) return false;
        int k = key->key();
        FForm.OnKeyDown(&FForm, k, key->modifiers());
        return k == 0;
    }

private:
    TForm& FForm;
};

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    FClientWidth = width();
    FClientHeight = height();
}

// The filter holds a reference to the form, so it is removed while the form is still whole.
TForm::~TForm() { SetKeyPreview(false); }

std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TForm::SetBorderStyle(TBorderStyle style) {
    FBorderStyle = style;
    Qt::WindowFlags flags = Qt::Window;
    switch (style) {
        case TBorderStyle::bsNone: flags |= Qt::FramelessWindowHint; break;
        case TBorderStyle::bsSingle:
        case TBorderStyle::bsDialog:
            flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            break;
        case TBorderStyle::bsToolWindow:
        case TBorderStyle::bsSizeToolWin: flags = Qt::Tool; break;
        case TBorderStyle::bsSizeable: break;
    }
    // setWindowFlags hides a visible window, so the state is read before it and the form shown
    // again after it.
    const bool visible = isVisible();
    setWindowFlags(flags);
    ApplySize();
    if (visible) show();
}

void TForm::SetPosition(TPosition position) { FPosition = position; }

void TForm::SetClientWidth(int width) {
    FClientWidth = width;
    ApplySize();
}

void TForm::SetClientHeight(int height) {
    FClientHeight = height;
    ApplySize();
}

void TForm::ApplySize() {
    const bool fixed = FBorderStyle != TBorderStyle::bsSizeable && FBorderStyle != TBorderStyle::bsSizeToolWin;
    if (fixed) {
        setFixedSize(FClientWidth, FClientHeight);
    } else {
        // setFixedSize leaves equal minimum and maximum sizes behind. They are lifted first, or
        // the resize would be held to the old fixed size.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(FClientWidth, FClientHeight);
    }
}

void TForm::ApplyPosition() {
    if (FPosition == TPosition::poDesigned) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    // Centres on the window that holds the parent. Without a parent the form falls through to the
    // primary screen. A 400 by 300 form around a centre of (960, 540) moves to (760, 390).
    if (FPosition == TPosition::poMainFormCenter || FPosition == TPosition::poOwnerFormCenter) {
        if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
            QRect r = owner->frameGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
            return;
        }
    }
    if (!screen) return;
    const QRect area = FPosition == TPosition::poDesktopCenter ? screen->virtualGeometry() : screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TForm::Show() {
    ApplyPosition();
    show();
    raise();
}

int TForm::ShowModal() {
    // The window that was active gets the focus back once this one closes,
    // also where no window manager gives it back.
    QPointer<QWidget> antes = QApplication::activeWindow();
    if (!antes)  // a box that has just closed may have left none active yet
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && dynamic_cast<TForm*>(w)) antes = w;
    // Cleared before Show, because an OnShow handler may already set a result. There is no loop to
    // quit at that moment, so the test after Show skips the loop instead of waiting in it. The
    // modality too must be set before the window is visible to take effect.
    FModalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    Show();
    if (FModalResult == mrNone) {
        QEventLoop loop;
        FModalLoop = &loop;
        loop.exec();
        FModalLoop = nullptr;
    }
    // A run ended by SetModalResult only hides the form: no close event is sent, so OnCloseQuery
    // and OnClose are not called on this path.
    hide();
    setWindowModality(Qt::NonModal);
    if (antes && antes != this && antes->isVisible()) antes->activateWindow();
    return FModalResult;
}

void TForm::SetModalResult(int result) {
    FModalResult = result;
    if (result != mrNone && FModalLoop) FModalLoop->quit();
}

void TForm::Close() { close(); }

void TForm::SetKeyPreview(bool on) {
    if (on == KeyPreview()) return;
    if (on) {
        FPreview = std::make_unique<TPreviaTeclas>(*this);
        QCoreApplication::instance()->installEventFilter(FPreview.get());
    } else {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(FPreview.get());
        FPreview.reset();
    }
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimizing, and do
    // not count as showing the form.
    if (!event->spontaneous() && OnShow) OnShow(this);
}

void TForm::closeEvent(QCloseEvent* event) {
    if (OnCloseQuery) {
        bool podeFechar = true;
        OnCloseQuery(this, podeFechar);
        if (!podeFechar) {
            event->ignore();
            return;
        }
    }
    if (OnClose) OnClose(this);
    QWidget::closeEvent(event);
    // A result already set, for example by OnClose, is kept. Only a close without one becomes
    // mrCancel.
    if (FModalLoop && FModalResult == mrNone) SetModalResult(mrCancel);
}

}  // namespace ui
