// Vorlane: the operator program's entry point.
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vorlane");
    // --quit-after-startup: finish the start-up, then quit (headless checks and the demo).
    if (app.arguments().contains("--quit-after-startup")) QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
