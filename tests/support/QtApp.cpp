#include "tests/support/QtApp.h"

#include <cstdlib>

#include "platform/ui/Application.h"

namespace testsupport {

ui::TApplication& QtApp() {
    static const bool offscreen = setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
    static ui::TApplication app;
    (void)offscreen;
    return app;
}

}  // namespace testsupport
