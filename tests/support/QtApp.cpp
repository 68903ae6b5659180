/*
 * Holds the program's Qt application in a function-local pointer, made on first request and
 * dropped by ShutdownQtApp; a later request would make a new one.
 */
#include "tests/support/QtApp.h"

#include <cstdlib>
#include <memory>

#include "platform/ui/Application.h"

namespace testsupport {

namespace {
std::unique_ptr<ui::TApplication>& App() {
    static std::unique_ptr<ui::TApplication> app;
    return app;
}
}  // namespace

ui::TApplication& QtApp() {
    if (!App()) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        App() = std::make_unique<ui::TApplication>();
    }
    return *App();
}

void ShutdownQtApp() { App().reset(); }

}  // namespace testsupport
