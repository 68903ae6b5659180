/*
 * Wraps the process's one QApplication, borrowing the one that exists or creating its own, whose
 * event delivery catches exceptions thrown by handlers. A wrapper built while none is registered
 * becomes the one Application() and ApplicationTitle() use, until its destruction. Run and
 * Terminate share a flag, so the order they come in does not matter.
 */
#include "platform/ui/Application.h"

#include <QApplication>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"

namespace ui {

namespace {
TApplication* gApplication = nullptr;

// An error that escapes a window's handler is shown to the operator and the
// program goes on, where it would otherwise end the event loop and the
// program with it; an abort ends its operation silently.
class TQtApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const rtl::EAbort&) {
        } catch (const std::exception& e) {
            // Showing the box can throw too, and that must not leave notify either.
            try {
                MessageDlg(e.what(), TMsgDlgType::mtError, mbOK);
            } catch (...) {
            }
        }
        return false;
    }
};

// Qt keeps references to argc and argv for the application's whole life, so these have static
// storage.
int gArgc = 1;
char gArg0[] = "quendor";
char* gArgv[] = {gArg0, nullptr};
}  // namespace

TApplication::TApplication() { Init(gArgc, gArgv); }

TApplication::TApplication(int& argc, char** argv) { Init(argc, argv); }

void TApplication::Init(int& argc, char** argv) {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // FOwned stays empty here, so destroying this wrapper leaves the borrowed application
        // running.
        FQt = existing;
    } else {
        FOwned = std::make_unique<TQtApplication>(argc, argv);
        FQt = FOwned.get();
    }
    if (!gApplication) gApplication = this;
}

TApplication::~TApplication() {
    if (gApplication == this) gApplication = nullptr;
}

std::string TApplication::Title() const { return QGuiApplication::applicationDisplayName().toStdString(); }

void TApplication::SetTitle(const std::string& title) {
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(title));
}

void TApplication::ProcessMessages() { ui::ProcessMessages(); }

void ProcessMessages() {
    if (!QCoreApplication::instance()) return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TApplication::Run() {
    if (FTerminated) return 0;
    return QApplication::exec();
}

void TApplication::Terminate() {
    // quit() has no effect on a loop not yet started; the flag makes a later Run return 0, until
    // ClearTerminated.
    FTerminated = true;
    QCoreApplication::quit();
}

TApplication* Application() { return gApplication; }

std::string ApplicationTitle() { return gApplication ? gApplication->Title() : std::string(); }

}  // namespace ui
