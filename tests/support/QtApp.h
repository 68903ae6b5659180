#pragma once
// The one Qt application of a test program, on the offscreen platform.
namespace ui {
class TApplication;
}

namespace testsupport {

// Creates the application object on first use (QT_QPA_PLATFORM=offscreen unless
// already set) and keeps it for the life of the test program.
ui::TApplication& QtApp();

// Ends it before main returns (Qt cannot be torn down among the static destructors).
void ShutdownQtApp();

}  // namespace testsupport
