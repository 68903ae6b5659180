/*
 * Holds user input back with an event filter on the whole application, and separately counts the
 * printer commands in progress. The filter's existence is itself the blocked state; the count
 * filters nothing and only answers ComandoEmCurso.
 */
#include "platform/ui/BloqueioEntrada.h"

#include <QCoreApplication>
#include <QEvent>
#include <memory>

namespace ui {

namespace {

class TFiltroEntrada : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::InputMethod:
                // True ends the event here; paint and timer events take the default branch, so
                // windows go on redrawing.
                return true;
            default:
                return false;
        }
    }
};

std::unique_ptr<TFiltroEntrada> Filtro;
int ComandosEmCurso = 0;  // the GUI thread's own

}  // namespace

void BlockInput(bool bloquear) {
    QCoreApplication* app = QCoreApplication::instance();
    if (bloquear) {
        // The block is a switch, not a count: a second request changes nothing, and one
        // BlockInput(false) lifts it.
        if (Filtro || !app) return;
        Filtro = std::make_unique<TFiltroEntrada>();
        app->installEventFilter(Filtro.get());
        return;
    }
    if (!Filtro) return;
    if (app) {
        QCoreApplication::processEvents();  // the input queued during the block meets the filter
        app->removeEventFilter(Filtro.get());
    }
    Filtro.reset();
}

bool EntradaBloqueada() { return Filtro != nullptr; }

// Counted so that commands may nest: with two alive, ending the inner one leaves 1, still in
// progress.
TComandoEmCurso::TComandoEmCurso() { ++ComandosEmCurso; }
TComandoEmCurso::~TComandoEmCurso() { --ComandosEmCurso; }
bool ComandoEmCurso() { return ComandosEmCurso > 0; }

}  // namespace ui
