#pragma once
// The application object: owns the Qt application and runs the window event loop.
#include <memory>
#include <string>

class QApplication;

namespace ui {

class TApplication {
public:
    // Uses the Qt application that already exists, or creates one.
    TApplication();
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    std::string Title() const;
    void SetTitle(const std::string& title);
    // Handles the window messages waiting now, then returns.
    void ProcessMessages();
    // Runs the event loop until Terminate (or the last window closes); returns at once when
    // Terminate came first.
    int Run();
    // Asks the event loop to end at its next turn.
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Forgets an earlier Terminate (a test program that runs several start-ups in one process).
    void ClearTerminated() { FTerminated = false; }
    QApplication& Qt() const { return *FQt; }

private:
    void Init(int& argc, char** argv);
    std::unique_ptr<QApplication> FOwned;
    QApplication* FQt = nullptr;
    bool FTerminated = false;
};

// The program's application object; null before one is created.
TApplication* Application();
// The application title ("" without an application object).
std::string ApplicationTitle();
// Handles the waiting window messages; does nothing before a Qt application exists.
void ProcessMessages();

}  // namespace ui
