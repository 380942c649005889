#pragma once
// The program's run from start to end: module initialisation (the start-up list), the main window's
// preparations, the splash steps, the message loop, and the shut-down in reverse.
#include <QApplication>

// The application object: every event passes through the exception hook, so no exception crosses
// the event loop.
class TVorlaneApplication : public QApplication {
public:
    TVorlaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

// The option that ends the program once its start-up has finished (headless checks, the demo).
// It is not one of the program's command-line words and is ignored by ParseCommandLine.
inline constexpr const char* kQuitAfterStartupOption = "--quit-after-startup";

int RunProgram(QApplication& app);
