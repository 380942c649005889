// vorlane-screens: the screens tour. Starts the program's services (on the virtual gauge bench with
// --virtual[=BENCH]), makes every registered screen, saves it as <name>.png into the output folder
// and writes index.html. Exits non-zero when a screen cannot be made.
//   vorlane-screens [--out=DIR] [--only=REGEX] [--list] [--virtual[=BENCH]]
#include "unitScreens.h"

#include "unitApp_QtTranslations.h"
#include "unitApp_Services.h"
#include "unitApp_Startup.h"
#include "unitApp_Virtual.h"
#include "unitCore_ApplicationSystem.h"
#include "unitProcess.h"
#include "unitSim_Control.h"
#include "unitSystemConfig.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// Takes the registered screens in name order and makes, grabs and deletes them one at a time. The
// bench and the services are started before the first screen is made, since screens draw on them.
// Each screen gets its own context, which carries the bench and data folder in and brings the
// failure text, the popup flag and the cleanup back. A failing screen is counted and the tour goes
// on. The exit code is 2 when the output folder or the virtual bench cannot be set up, 1 after
// counted failures and 0 otherwise.
QString Option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& a : args)
        if (a.startsWith(prefix)) return a.mid(prefix.size());
    return fallback;
}

// Flushed after each line, so progress shows at once even when stdout is a pipe or a file.
void Out(const QString& text) { std::fprintf(stdout, "screens: %s\n", text.toLocal8Bit().constData()); std::fflush(stdout); }
void Err(const QString& text) { std::fprintf(stderr, "screens: %s\n", text.toLocal8Bit().constData()); }

// Without popups the widget renders itself, so windows lying over it do not matter. Open menus are
// top-level windows of their own, so with popups the pixels are read from the screen instead.
// Without a screen the result is a null image, which main() counts as a failure.
QImage Grab(QWidget* w, bool withPopups)
{
    if (!withPopups) return w->grab().toImage();
    QRect area = w->frameGeometry();
    // The area grows to hold each visible menu: a window ending at x = 1240 with a menu reaching
    // 1300 is grabbed up to 1300.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QMenu*>(top)) area |= top->frameGeometry();
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return {};
    area &= screen->geometry();
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QString HtmlEscape(const QString& s) { return s.toHtmlEscaped(); }

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlane"));
    InstallQtTranslations(app, QtTranslationFolders());  // Qt's own texts as the program shows them
    const QStringList args = app.arguments();

    std::vector<TScreen> screens = TScreenRegistry::instance().screens();
    std::sort(screens.begin(), screens.end(), [](const TScreen& a, const TScreen& b) { return a.name < b.name; });
    const QRegularExpression only(Option(args, QStringLiteral("only"), QStringLiteral(".*")));
    if (args.contains(QStringLiteral("--list"))) {
        for (const TScreen& s : screens) std::printf("%s\t%s\n", qPrintable(s.name), qPrintable(s.description));
        return 0;
    }
    const QString outDir = QDir(Option(args, QStringLiteral("out"), QStringLiteral("screenshots"))).absolutePath();
    if (!QDir().mkpath(outDir)) {
        Err(QStringLiteral("cannot make the output folder ") + outDir);
        return 2;
    }

    // The program's start-up, as Vorlane runs it (without the splash and the main window).
    QString benchMessage;
    TScreenContext base;
    base.bench = ApplyVirtualOption(args, &benchMessage);
    if (FindVirtualOption(args) && !base.bench) {
        Err(QStringLiteral("virtual bench: ") + benchMessage);
        return 2;
    }
    services::UseProcessPanel();
    TStartupList serviceList = MakeServiceList();
    serviceList.Start([](const QString& row, const QString& message) { Err(QStringLiteral("start-up row ") + row + QStringLiteral(": ") + message); });
    GetApplicationSystem()->ParseCommandLine();
    RunSplashSteps(SplashSteps(), {}, [](const QString& m) { Err(QStringLiteral("start-up step failed: ") + m); });
    if (TSystemConfig* config = GetSystemConfig()) base.dataFolder = config->Directories()->DataPath();

    struct Made {
        QString name, description;
    };
    std::vector<Made> made;
    int failures = 0;
    for (const TScreen& s : screens) {
        if (!only.match(s.name).hasMatch()) continue;
        TScreenContext ctx;
        ctx.bench = base.bench;
        ctx.dataFolder = base.dataFolder;
        QWidget* w = nullptr;
        try {
            w = s.make(ctx);
        } catch (const std::exception& e) {
            ctx.failure = QString::fromLocal8Bit(e.what());
        }
        if (!w) {
            Err(s.name + QStringLiteral(": cannot be made") + (ctx.failure.isEmpty() ? QString() : QStringLiteral(": ") + ctx.failure));
            ++failures;
            continue;
        }
        if (!w->isVisible()) w->show();
        if (!ctx.grabWithPopups) {  // activating the window would close an open menu
            w->raise();
            w->activateWindow();
        }
        ctx.Settle(400);
        const QImage image = Grab(w, ctx.grabWithPopups);
        const QString file = outDir + QLatin1Char('/') + s.name + QStringLiteral(".png");
        if (image.isNull() || image.width() < 8 || image.height() < 8 || !image.save(file, "PNG")) {
            Err(s.name + QStringLiteral(": the picture could not be taken or saved"));
            ++failures;
        } else {
            Out(s.name + QStringLiteral(".png ") + QString::number(image.width()) + QLatin1Char('x') + QString::number(image.height()));
            made.push_back({s.name, s.description});
        }
        if (ctx.cleanup) ctx.cleanup();
        delete w;
        ctx.Settle(50);
    }

    QFile index(outDir + QStringLiteral("/index.html"));
    if (index.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream html(&index);
        html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Vorlane screens</title>\n"
                "<style>body{font-family:sans-serif;background:#f4f4f4}figure{display:inline-block;margin:12px;"
                "vertical-align:top;background:#fff;padding:8px}img{max-width:900px;border:1px solid #ccc}</style>"
                "</head><body>\n<h1>Vorlane screens</h1>\n";
        for (const Made& m : made)
            html << "<figure><img src=\"" << m.name << ".png\" alt=\"" << HtmlEscape(m.name) << "\"><figcaption><b>"
                 << HtmlEscape(m.name) << "</b>: " << HtmlEscape(m.description) << "</figcaption></figure>\n";
        html << "</body></html>\n";
    } else {
        Err(QStringLiteral("cannot write index.html"));
        ++failures;
    }

    serviceList.Stop([](const QString&, const QString&) {});
    Out(QString::number(made.size()) + QStringLiteral(" screen(s) made, ") + QString::number(failures) + QStringLiteral(" failed; ") + outDir + QStringLiteral("/index.html"));
    return failures == 0 ? 0 : 1;
}
