/*
 * Defines the numbered start-up steps and runs them in number order, showing a step's text before
 * its action. Step 3 prepares the pictures: it sets the application icon, installs the picture
 * loader and then registers the progress icons with their animations. The runner stops at the
 * first exception, hands its message to the caller's handler and returns the step's number.
 */
#include "unitApp_Startup.h"

#include "unitCore_DateFormat.h"
#include "unitCore_Process.h"
#include "unitProcess.h"
#include "unitRES_controls.h"

#include <QApplication>

#include <exception>

void RegisterProgressIcons()
{
    const auto process = GetProcess();
    static const char* const names[8] = {"img_48x48_TableOnDB", "img_48x48_Doc",  "img_48x48_HardwareChip",
                                         "img_48x48_Net_P",     "img_48x48_Net_J", "img_32x32_Lupe",
                                         "img_24x24_Disk",      "img_24x24_Exec"};
    // Icon numbers start at 1, so names[0] is icon 1 and names[5] is icon 6, the one that circles
    // below.
    for (int i = 0; i < 8; ++i) process->RegisterIcon(i + 1, QString::fromLatin1(names[i]));
    TProcessIconAnimation blink;
    blink.mode = TProcessIconAnimation::kBlinking;
    blink.periodMs = 500;
    blink.x = 2;
    blink.y = 2;
    for (int n : {5, 7, 8}) process->SetIconAnimation(n, blink);
    TProcessIconAnimation circle;
    circle.mode = TProcessIconAnimation::kCircling;
    circle.periodMs = 5;
    circle.radius = 16;
    circle.stepDegrees = 1;
    circle.x = 12;
    circle.y = 12;
    process->SetIconAnimation(6, circle);
}

std::vector<TSplashStep> SplashSteps()
{
    return {
        {1, QStringLiteral("Initalization"), [] { dateformat::FixFormats(); }},
        {2, QStringLiteral("Create resource"), {}},
        // The resource module (form preparation, image lists, named images), the application icon,
        // the progress window's pictures from the named images.
        {3, QStringLiteral("Create configuration"), [] {
             TRES_controls* res = RES_controls();
             QApplication::setWindowIcon(res->LoadIcon(QStringLiteral("MAINICON")));
             TProcess::SetPictureLoader([](const QString& name) {
                 QImage image;
                 RES_controls()->LoadPNG(name, image);
                 return image;
             });
             RegisterProgressIcons();
         }},
        // The report data module joins this step when reports are built.
        {4, QStringLiteral("Create datastorage system"), {}},
        {10, QStringLiteral("Create embedded system"), {}},
        {100, QStringLiteral("Create sensors system"), {}},
        {200, QStringLiteral("Create devices system"), {}},
    };
}

int RunSplashSteps(const std::vector<TSplashStep>& steps, const std::function<void(const QString&)>& show,
                   const std::function<void(const QString&)>& onError)
{
    // Order comes from the number, not from the position in the list; steps sharing a number run
    // in list order, and a number outside 1 to 500 is skipped. Gaps, such as 11 to 99, cost just
    // an empty pass.
    for (int n = 1; n <= kLastSplashStep; ++n) {
        for (const TSplashStep& s : steps) {
            if (s.number != n) continue;
            QString failure;
            try {
                if (!s.text.isEmpty() && show) show(s.text);
                if (s.action) s.action();
                continue;
            } catch (const std::exception& e) {
                failure = QString::fromLocal8Bit(e.what());
            } catch (...) {
                failure = QStringLiteral("unknown exception");
            }
            // The handler is called outside the try block, so an exception thrown by it leaves
            // this function.
            if (onError) onError(failure);
            return n;
        }
    }
    return 0;
}
