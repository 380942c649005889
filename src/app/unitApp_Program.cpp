#include "unitApp_Program.h"

#include "unitApp_ChartOption.h"
#include "unitApp_ExceptionHook.h"
#include "unitApp_MainPlugins.h"
#include "unitApp_QtTranslations.h"
#include "unitApp_Services.h"
#include "unitApp_Splash.h"
#include "unitApp_Startup.h"
#include "unitApp_Virtual.h"

#include "unitCore_ApplicationSystem.h"
#include "unitCore_ProgramEnd.h"
#include "unitCore_SystemLocale.h"
#include "unitCore_SystemLog.h"
#include "unitMain.h"
#include "unitProcess.h"

#include <QTimer>
#include <QWidget>

#include <cstdio>

bool TVorlaneApplication::notify(QObject* receiver, QEvent* event)
{
    return TExceptionHook::DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}

namespace {

void reportRowFailure(const QString& row, const QString& message)
{
    const QString text = QStringLiteral("Start-up row ") + row + QStringLiteral(" failed: ") + message;
    std::fprintf(stderr, "Vorlane: %s\n", text.toLocal8Bit().constData());
    try {
        GetSystemLog()->Write(logcodes::kCoreNote, text, 0);
    } catch (...) {
    }
}

// What the main window's creation does before the splash, as far as the areas built so far go:
// the switches and the command line (the configuration load installs the resolvers). The main
// window's creation loads the scheme library and starts the folder monitor.
void prepareApplicationSystem()
{
    const auto system = GetApplicationSystem();
    system->RegisterSwitch(QStringLiteral("su_mode"));
    system->RegisterSwitch(QStringLiteral("calibrate_mode"));
    system->ParseCommandLine();
}

}  // namespace

int RunProgram(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Vorlane"));
    programend::Watch(app);  // the program's own quit and the session's end close windows unasked
    InstallQtTranslations(app, QtTranslationFolders());
    const bool quitAfterStartup = app.arguments().contains(QString::fromLatin1(kQuitAfterStartupOption));

    // The locale's change notification reaches every top-level window.
    TSystemLocale::SetBroadcast([](int type, int primary) {
        for (QWidget* w : QApplication::topLevelWidgets()) QCoreApplication::postEvent(w, new TLocaleChangedEvent(type, primary));
    });

    // --virtual[=BENCH]: the virtual gauge bench stands in for USB; installed before the device
    // manager (row 14) starts watching the backend.
    QString benchMessage;
    const auto bench = ApplyVirtualOption(app.arguments(), &benchMessage);
    if (FindVirtualOption(app.arguments()) && (!bench || !benchMessage.isEmpty()))
        std::fprintf(stderr, "Vorlane: virtual bench: %s\n", benchMessage.toLocal8Bit().constData());

    // The progress window is the widget panel (row 16 creates it).
    services::UseProcessPanel();

    // 1. Module initialisation: the services in their fixed order.
    TStartupList serviceList = MakeServiceList();
    serviceList.Start(&reportRowFailure);

    // 2. The main window's preparations.
    prepareApplicationSystem();

    // 3. The splash steps; a failing step is shown and ends the counting, the program still runs.
    RunSplashSteps(SplashSteps(), &splash::ShowText, [](const QString& message) {
        ShowErrorBox(message, QApplication::applicationName());
    });

    // 4. The main window and the message loop; the main window closes the splash at the end of its
    //    deferred start-up, and closing it ends the program (after its close query).
    std::unique_ptr<TfrmMain> mainWindow;
    if (quitAfterStartup) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    } else if (OpenChartOption(app.arguments())) {
        // --chart FILE: the chart window on that file instead of the main window.
    } else {
        TfrmMain::SetSplashCloser([] { splash::Close(); });
        InstallMainWindowPlugins();
        mainWindow = std::make_unique<TfrmMain>();
        mainWindow->show();
    }
    const int rc = app.exec();

    // 5. The end: the main window (its tear-down releases the gauges it shows), the splash, then the
    //    services in reverse order.
    mainWindow.reset();
    TfrmMain::SetSplashCloser({});
    splash::Close();
    serviceList.Stop(&reportRowFailure);
    TSystemLocale::SetBroadcast({});
    return rc;
}
