// The program's start-up: the service list, the splash steps, the splash window, the exception hook.
#include "unitApp_ExceptionHook.h"
#include "unitApp_Services.h"
#include "unitApp_Splash.h"
#include "unitApp_Startup.h"

#include "unitCore_DeadLog.h"
#include "unitCore_Process.h"
#include "unitCore_StringTable.h"
#include "unitCore_SystemLog.h"

#include "unitTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

TEST(ServiceList, RowsInTheFixedOrderAndTheLogClosesAtTheEnd)
{
    TStartupList list = MakeServiceList();
    QStringList names;
    for (const TStartupRow& r : list.Rows()) names << r.name;
    // The rows keep the fixed order; other areas' rows sit between them at their numbered places.
    const QStringList fixedOrder{"Strings",         "WindowsNames",       "ApplicationSystem", "WindowsMessages",
                                 "EmbeddedSensors", "TableSensorUOM",     "EmbeddedShemes",    "ApplicationMasters",
                                 "DBCC",            "ApplicationDevices", "ConnectDevices",    "SensorsBattery",
                                 "Process",         "ApplicationDB",      "SensorsOther",      "SystemConfig",
                                 "ShemeKindsZORV",  "GaugeModelsZORV"};
    qsizetype previous = -1;
    for (const QString& name : fixedOrder) {
        const qsizetype at = names.indexOf(name);
        EXPECT_GT(at, previous) << name.toStdString();
        previous = at;
    }
    EXPECT_EQ(names.removeDuplicates(), 0);

    QDir(DefaultLogFolder()).removeRecursively();
    EXPECT_EQ(list.Start(), 0);
    EXPECT_EQ(BuiltinString(9204), QString::fromUtf8("Изменение"));  // the windows' texts are in the table
    const QStringList files = QDir(DefaultLogFolder()).entryList({"*.txt"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_FALSE(testsupport::readAll(DefaultLogFolder() + files[0]).contains("Stop:"));
    list.Stop();
    EXPECT_TRUE(testsupport::readAll(DefaultLogFolder() + files[0]).contains("\r\n\r\nStop:"));
}

TEST(SplashSteps, TheProgramsStepsInOrder)
{
    QStringList texts;
    QList<int> numbers;
    for (const TSplashStep& s : SplashSteps()) {
        texts << s.text;
        numbers << s.number;
    }
    EXPECT_EQ(texts, (QStringList{"Initalization", "Create resource", "Create configuration", "Create datastorage system",
                                  "Create embedded system", "Create sensors system", "Create devices system"}));
    EXPECT_EQ(numbers, (QList<int>{1, 2, 3, 4, 10, 100, 200}));

    // Step 3 registers the progress icons with their animations.
    services::ReleaseProcess();
    EXPECT_EQ(RunSplashSteps(SplashSteps(), {}, {}), 0);
    auto* process = dynamic_cast<TNullProcess*>(GetProcess().get());
    ASSERT_NE(process, nullptr);
    for (int i = 1; i <= 8; ++i) EXPECT_TRUE(process->HasIcon(i)) << i;
    EXPECT_EQ(process->IconAnimation(5), (TProcessIconAnimation{2, 500, 0, 0, 2, 2}));
    EXPECT_EQ(process->IconAnimation(6), (TProcessIconAnimation{1, 5, 16, 1, 12, 12}));
    EXPECT_EQ(process->IconAnimation(1), TProcessIconAnimation{});
    services::ReleaseProcess();
}

TEST(SplashSteps, AFailingStepEndsTheCounting)
{
    QStringList shown;
    QStringList errors;
    QList<int> done;
    std::vector<TSplashStep> steps{
        {1, "one", [&] { done << 1; }},
        {3, "three", [&] { throw std::runtime_error("no resources"); }},
        {4, "four", [&] { done << 4; }},
        {500, "", [&] { done << 500; }},
    };
    EXPECT_EQ(RunSplashSteps(steps, [&](const QString& t) { shown << t; }, [&](const QString& e) { errors << e; }), 3);
    EXPECT_EQ(shown, (QStringList{"one", "three"}));
    EXPECT_EQ(done, QList<int>{1});
    EXPECT_EQ(errors, QStringList{"no resources"});

    steps.erase(steps.begin() + 1);
    done.clear();
    EXPECT_EQ(RunSplashSteps(steps, {}, {}), 0);
    EXPECT_EQ(done, (QList<int>{1, 4, 500}));  // step 500 is the last one counted
}

TEST(TSTD_Splash, PlacementLabelsLogAndCloseHides)
{
    TSTD_Splash s;
    const QPoint at = s.PlaceOn(QRect(0, 0, 1920, 1080));
    EXPECT_EQ(at, QPoint((1920 - s.width()) / 2, 540 - s.height()));  // lower edge on the middle line
    EXPECT_EQ(s.lblName->text(), "Vorlane");
    EXPECT_EQ(s.lblVersion->text(), "v1.0.0 (1.0.0.0)");

    s.ShowText("Initalization");
    s.ShowText("");
    s.ShowText("Create resource");
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.LogLines(), (QStringList{"Initalization", "Create resource"}));

    EXPECT_FALSE(s.close());  // closing is refused...
    EXPECT_FALSE(s.isVisible());  // ...and only hides
}

TEST(TSTD_Splash, DraggingAnywhereMovesIt)
{
    // A hidden window takes its new place at once (a shown one learns it from the platform later).
    TSTD_Splash s;
    s.move(100, 100);
    const QPoint start = s.pos();
    const QPointF inside = s.memoLog->geometry().center();  // the log box answers as caption too
    // Each event is made right before it is sent: Qt keeps one shared point per mouse.
    auto send = [&](QEvent::Type type, QPointF travel, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, inside, start + inside + travel, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&s, &e);
    };
    send(QEvent::MouseButtonPress, {0, 0}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {30, 50}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {30, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(s.pos(), start + QPoint(30, 50));
    send(QEvent::MouseMove, {60, 60}, Qt::NoButton, Qt::NoButton);  // after the release it no longer drags
    EXPECT_EQ(s.pos(), start + QPoint(30, 50));
}

TEST(ExceptionHook, OneBoxAtATimeTheRestOnlyInTheDeadLog)
{
    const QString folder = deadlog::Folder();
    QDir(folder).removeRecursively();
    TExceptionHook& hook = TExceptionHook::instance();
    QStringList boxes;
    hook.SetBox([&](const QString& text) {
        boxes << text;
        // While this box is open a timer throws twice more.
        EXPECT_TRUE(hook.BoxShowing());
        hook.Handle("second");
        TExceptionHook::DeliverGuarded([]() -> bool { throw std::runtime_error("third"); });
    });
    EXPECT_FALSE(TExceptionHook::DeliverGuarded([]() -> bool { throw std::runtime_error("first"); }));
    hook.SetBox({});
    EXPECT_FALSE(hook.BoxShowing());
    EXPECT_EQ(boxes, QStringList{"hook\rfirst"});

    const QStringList files = QDir(folder).entryList({"*.dead.log"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString all = QString::fromLatin1(testsupport::readAll(folder + "/" + files[0]));
    // The two that came while the box was open are written first; the first after its box closed.
    EXPECT_EQ(all.count("{AE24726F-FF55-4664-8B2F-277BAD344B1A}"), 3);
    EXPECT_LT(all.indexOf("hook\r\nsecond"), all.indexOf("hook\r\nthird"));
    EXPECT_LT(all.indexOf("hook\r\nthird"), all.indexOf("hook\r\nfirst"));
    EXPECT_TRUE(TExceptionHook::DeliverGuarded([] { return true; }));
}

TEST(ExceptionHook, BoxesAreSuppressedOffscreen)
{
    EXPECT_TRUE(TExceptionHook::ModalBoxesSuppressed());
    ShowErrorBox("does not block");  // goes to stderr
}
