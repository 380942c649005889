// The main window on the virtual bench with the program's own start-up list: the enabled-state
// table, the language switch, the folder watching, the connection events, unplugging under a
// waiting operation, the close query and the stored sizes.
#include "unitMain.h"
#include "unitMain_Actions.h"
#include "unitMain_FolderMonitor.h"
#include "unitMain_Mnemonics.h"
#include "unitSTD_AboutBox.h"

#include "unitApp_Services.h"
#include "unitApp_Startup.h"
#include "unitApp_Virtual.h"
#include "UsbBackend.h"
#include "unitConfig_Directories.h"
#include "unitCore_ApplicationSystem.h"
#include "unitCore_SystemLocale.h"
#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitEmbedded_Device.h"
#include "unitSchemes_Library.h"
#include "unitSim_Control.h"
#include "unitSystemConfig.h"
#include "unitUI_Boxes.h"
#include "unitRES_Question.h"

#include "unitTestSupport.h"
#include "unitTestWait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QMouseEvent>
#include <QSet>
#include <QSplitter>
#include <QThread>
#include <QUrlQuery>

#include <QDirIterator>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace {

using testsupport::WaitFor;

// Runs the main window against simulated gauges, with the services and the bench started once for
// the suite. Each window test opens a window with Started, acts through its actions or the bench,
// waits for the effect to reach the window and the device manager, and ends with CloseWindow.
// Settle waits out its full time by giving WaitFor a condition that cannot be met, which suits
// checks that nothing more happens. Configuration, locale, command line and bench are shared
// between tests, so a test that changes them puts them back.
void Settle(int ms) { WaitFor([] { return false; }, ms); }

// An action's caption as the menu shows it (the mnemonic marker is not part of it).
QString Caption(const QAction* a) { return CaptionWithoutMnemonic(a->text()); }

// A dictionary stand-in with the facts the enabled state looks at.
class FakeDictionary : public IMainDictionary {
public:
    // Plain fields that the test sets directly; changing them sends no signal, so the window
    // learns of it when UpdateActions asks again.
    bool items = false, device = false, ascending = true;
    int refreshes = 0;
    // There is no widget to show, so the window has to accept a dictionary that returns null here.
    QWidget* Widget() override { return nullptr; }
    void Refresh() override { ++refreshes; }
    bool HasItems() const override { return items; }
    bool FocusedIsDevice() const override { return device; }
    bool Ascending() const override { return ascending; }
    void SetAscending(bool a) override { ascending = a; }
};

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString folder = testsupport::scratchDir("main-bench");
        QString message;
        // The bench is set up before the services start, so that they come up with the simulated
        // USB side in place. On failure the result is null and message holds the reason.
        s_bench = ApplyVirtualOption({"Vorlane", "--virtual=" + folder + "/bench.json"}, &message);
        ASSERT_NE(s_bench, nullptr) << message.toStdString();
        s_list = new TStartupList(MakeServiceList());
        ASSERT_EQ(s_list->Start(), 0);
        RunSplashSteps(SplashSteps(), {}, {});
        // Message boxes are swallowed, since a modal box would wait for a user and hold up the
        // run.
        uibox::SetHook([](uibox::Kind, const QString&) {});
    }
    static void TearDownTestSuite()
    {
        uibox::SetHook({});
        // The tear-down reverses the set-up: services stop first, then the USB backend is taken
        // out, and the suite's bench pointer goes last, so running services do not lose the
        // backend under them.
        s_list->Stop();
        delete s_list;
        s_list = nullptr;
        InstallUsbBackend(nullptr);
        s_bench.reset();
    }
    void SetUp() override
    {
        // Plugins and action handlers are static, and those of an earlier test may refer to its
        // locals, which are gone by now.
        TfrmMain::ResetPlugins();
        // Closing asks for confirmation; answering yes by default lets CloseWindow finish without
        // a user.
        TfrmMain::SetConfirmHook([](const QString&) { return true; });
    }
    void TearDown() override
    {
        TfrmMain::SetConfirmHook({});
        // No connected gauge outlives a test.
        auto manager = GetConnectDevices();
        // Devices are released some time after their window closes, so the count is given up to
        // five seconds to reach zero. A timeout is not reported as a failure here.
        WaitFor([&] { return manager->DeviceCount() == 0; }, 5000);
        // Qt holds back deleteLater until control returns to a suitable event loop; sending these
        // events explicitly destroys the objects before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A window through its start-up (without the gauge search unless asked).
    static std::unique_ptr<TfrmMain> Started(bool search)
    {
        auto w = std::make_unique<TfrmMain>();
        // Must be set before show, because the start-up that follows decides by it whether to
        // search for gauges.
        w->SetSearchOnStartup(search);
        w->show();
        // Start-up continues after show returns, so the window is handed out once StartupDone
        // reports true.
        EXPECT_TRUE(WaitFor([&] { return w->StartupDone(); }, 60000));
        return w;
    }

    static void CloseWindow(std::unique_ptr<TfrmMain>& w)
    {
        w->close();
        // Hiding may come later than the return of close, so the window is destroyed after it is
        // hidden, not in the middle of closing.
        EXPECT_TRUE(WaitFor([&] { return w->isHidden(); }, 10000));
        w.reset();
    }

    static std::shared_ptr<vsim::SimControl> s_bench;
    static TStartupList* s_list;
};
std::shared_ptr<vsim::SimControl> MainWindow::s_bench;
TStartupList* MainWindow::s_list = nullptr;

}  // namespace

TEST_F(MainWindow, EnabledStateTableForTheStoreAndTheGauges)
{
    // The table of the enabled rules: always on, always off, on with items, on with a focused device, on with gauges.
    const QStringList always{"actFileExit", "actFileAbout", "actFileLocale", "actSetupCommon", "actSetupDict",
                             "actSetupAutomatic", "actSetupBattery", "actDeviceSheme", "actDeviceShemeEdit", "actDict",
                             "actDictOrderByDuplo", "actDictRefresh", "actDictShow", "actDictHide", "actDictShowHide",
                             "actDictNew"};
    const QStringList never{"actFileReport", "actFileNewDB", "actFileSelectDB", "actFileCreateBackup",
                            "actFileRestoreBackup", "actDeviceShemeImport", "actDeviceShemeExport"};
    const QStringList withDevice{"actDictEdit", "actDictDelete"};
    const QStringList withItems{"actDictFind", "actDictOrderSwitch", "actDictOrderBy", "actDictOrderByAsc",
                                "actDictOrderByDesc", "actDictExpand", "actDictCollapse"};
    const QStringList withGauges{"actDictFeature", "actDictConnectedArrange", "actDictConnectedCloseAll"};

    auto w = Started(false);
    auto* dict = new FakeDictionary;
    w->SetDictionary(std::unique_ptr<IMainDictionary>(dict));
    struct Case {
        bool items, device, gauges;
    };
    const Case cases[] = {{false, false, false}, {true, false, false}, {true, true, false}, {true, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        dict->items = c.items;
        dict->device = c.device;
        if (c.gauges && w->GaugeCount() == 0) {
            ASSERT_EQ(w->SearchGauges(), 3);
        }
        if (!c.gauges && w->GaugeCount() > 0) w->CloseAllGauges();
        w->UpdateActions();
        const std::string at = "items " + std::to_string(c.items) + " device " + std::to_string(c.device) + " gauges " + std::to_string(c.gauges);
        for (const QString& n : always) EXPECT_TRUE(w->Action(n)->isEnabled()) << n.toStdString() << " " << at;
        for (const QString& n : never) EXPECT_FALSE(w->Action(n)->isEnabled()) << n.toStdString() << " " << at;
        for (const QString& n : withDevice) EXPECT_EQ(w->Action(n)->isEnabled(), c.items && c.device) << n.toStdString() << " " << at;
        for (const QString& n : withItems) EXPECT_EQ(w->Action(n)->isEnabled(), c.items) << n.toStdString() << " " << at;
        for (const QString& n : withGauges) EXPECT_EQ(w->Action(n)->isEnabled(), c.gauges) << n.toStdString() << " " << at;
        EXPECT_EQ(w->EmptyLabelsShown(), !c.gauges) << at;
    }
    // Every action has its image where one is given, and a caption.
    for (const QString& n : w->ActionNames()) {
        if (n == "actFileSelectDB") continue;
        EXPECT_FALSE(w->Action(n)->text().isEmpty()) << n.toStdString();
    }
    EXPECT_FALSE(w->Action("actDictNew")->icon().isNull());
    EXPECT_EQ(Caption(w->Action("actDeviceConnect")), QStringLiteral("Выполнить поиск"));
    EXPECT_EQ(w->Action("actDeviceConnect")->toolTip(), QStringLiteral("Выполнить поиск подключенных в данный момент приборов"));
    w->CloseAllGauges();
    CloseWindow(w);
}

TEST_F(MainWindow, StartupFindsTheBenchGaugesAndConnectionEventsUpdateThePanel)
{
    auto w = Started(true);
    ASSERT_EQ(w->GaugeCount(), 3);
    EXPECT_FALSE(w->EmptyLabelsShown());
    EXPECT_TRUE(w->Action("actDictConnectedCloseAll")->isEnabled());
    EXPECT_EQ(GetConnectDevices()->DeviceCount(), 3);

    // 1327/1328: the unplugged gauge's place goes, its device is released.
    const QString path = s_bench->pathOfGauge(21000001);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(s_bench->unplug(path));
    EXPECT_TRUE(WaitFor([&] { return w->GaugeCount() == 2; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return GetConnectDevices()->DeviceCount() == 2; }, 5000));
    // 1326: the unplugged gauge arriving again on its path is connected again and shown, once.
    int changes = 0;
    QObject::connect(w.get(), &TfrmMain::gaugesChanged, [&] { ++changes; });
    ASSERT_TRUE(s_bench->plug(path));
    EXPECT_TRUE(WaitFor([&] { return changes > 0; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return w->GaugeCount() == 3; }, 10000));
    EXPECT_EQ(GetConnectDevices()->DeviceCount(), 3);
    // Searching again adds nothing: every gauge present is shown already.
    EXPECT_EQ(w->SearchGauges(), 0);
    EXPECT_EQ(w->GaugeCount(), 3);

    w->Action("actDictConnectedCloseAll")->trigger();
    EXPECT_EQ(w->GaugeCount(), 0);
    EXPECT_TRUE(w->EmptyLabelsShown());
    EXPECT_TRUE(WaitFor([&] { return GetConnectDevices()->DeviceCount() == 0; }, 10000));
    CloseWindow(w);
}

TEST_F(MainWindow, UnplugDuringAWaitingOperationLeavesTheProgramRunning)
{
    auto w = Started(false);
    ASSERT_EQ(w->SearchGauges(), 3);
    // Holder counts, pending releases and access by index are used through the concrete manager
    // class below.
    auto manager = std::dynamic_pointer_cast<TConnectDevices>(GetConnectDevices());
    ASSERT_NE(manager, nullptr);
    // QPointer turns null when the device is destroyed, so it shows whether the device still
    // exists without keeping it alive.
    QPointer<TEDevice> device;
    // The serial number is looked for both in the device's own factory data and in its Identity.
    for (int i = 0; i < manager->DeviceCount(); ++i)
        if (manager->DeviceItem(i)->factory.serial == 21000002 || manager->DeviceItem(i)->Identity().factory.serial == 21000002)
            device = manager->DeviceItem(i);
    ASSERT_FALSE(device.isNull());
    const QString path = device->Link()->Point().path;

    // A dialog holds the gauge and waits on an operation; the gauge is unplugged meanwhile.
    QObject dialog;
    // The hold is tied to the dialog object and counts as one holder; while it lasts, a release of
    // the device has to wait.
    TDeviceHold hold(device, &dialog);
    EXPECT_EQ(manager->HolderCount(device), 1);
    // The unplugging is queued, not done here: it runs when events are next processed, which is
    // meant to happen while ExecuteCommand waits.
    QTimer::singleShot(0, [&] { s_bench->unplug(path); });
    auto* gauge = qobject_cast<TEDeviceZORV*>(device.data());
    ASSERT_NE(gauge, nullptr);
    gauge->StopPolling();
    // The pointer is tested again in case the device went meanwhile. The return code is ignored,
    // since it depends on how far the command got before the unplugging.
    const int rc = device ? device->ExecuteCommand(501) : 0;  // the measurement list: waits on the gauge
    (void)rc;
    // The operation came back to a living device: nothing was freed under it.
    ASSERT_FALSE(device.isNull());
    EXPECT_TRUE(WaitFor([&] { return w->GaugeCount() == 2; }, 5000));
    // Leaves time for a wrong early deletion to show; without the pause, a device about to be
    // deleted would still pass the next check.
    Settle(300);
    EXPECT_FALSE(device.isNull());  // still held by the dialog
    // The window has dropped the gauge, but the release waits for the holder, so exactly one is
    // pending.
    EXPECT_EQ(manager->PendingReleases(), 1);
    hold.Reset();
    EXPECT_TRUE(WaitFor([&] { return device.isNull(); }, 5000));
    EXPECT_EQ(manager->PendingReleases(), 0);
    EXPECT_TRUE(w->isVisible());

    // A holder that goes lets go by itself.
    QPointer<TEDevice> other = manager->DeviceItem(0);
    ASSERT_FALSE(other.isNull());
    {
        auto* window = new QObject;
        // The release is requested while the window object still holds the device, so it must
        // wait. Deleting that object ends the hold without an explicit call, and the device then
        // goes.
        manager->HoldDevice(other, window);
        manager->ReleaseDevice(other);
        Settle(250);
        EXPECT_FALSE(other.isNull());
        delete window;
    }
    EXPECT_TRUE(WaitFor([&] { return other.isNull(); }, 5000));
    // The bench is shared by the suite, and other tests expect to find three gauges on it.
    s_bench->plug(path);
    w->CloseAllGauges();
    CloseWindow(w);
}

TEST_F(MainWindow, LanguageSwitchReTranslatesTheActions)
{
    const QString folder = testsupport::scratchDir("main-languages");
    QFile file(folder + "/Vorlane.en.lng");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[INFO_ON_LOCALE]\r\nLOCALE_LANG=9\r\nLOCALE_SUBLANG=1\r\n[STRINGTABLE]\r\n1002=Exit\r\n167=About\r\n9201=Add\r\n");
    file.close();
    TSystemLocaleOptions options;
    options.languageFolders = QStringList{folder};
    options.userPrimary = 25;
    services::InstallSystemLocale(std::make_shared<TSystemLocale>(options));
    ASSERT_EQ(GetSystemLocale()->Count(), 2);

    auto w = Started(false);
    EXPECT_EQ(Caption(w->Action("actFileExit")), QStringLiteral("Закончить работу"));
    const QList<QAction*> entries = w->LanguageMenu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(w->LanguagePopup()->actions().size(), 2);
    QAction* english = nullptr;
    for (QAction* a : entries)
        if (!a->isChecked()) english = a;
    ASSERT_NE(english, nullptr);
    english->trigger();
    EXPECT_EQ(Caption(w->Action("actFileExit")), QStringLiteral("Exit"));
    EXPECT_EQ(Caption(w->Action("actFileAbout")), QStringLiteral("About"));
    EXPECT_EQ(Caption(w->Action("actDictNew")), QStringLiteral("Add"));
    int checked = 0;
    for (QAction* a : w->LanguageMenu()->actions()) checked += a->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    GetSystemLocale()->SelectLanguage(25);
    Settle(50);
    w->Retranslate();
    EXPECT_EQ(Caption(w->Action("actFileExit")), QStringLiteral("Закончить работу"));
    CloseWindow(w);
    services::InstallSystemLocale(std::make_shared<TSystemLocale>());
}

TEST_F(MainWindow, AFolderAddedToDataGivesOneRefreshAfterTheDelay)
{
    auto w = Started(false);
    ASSERT_TRUE(w->FolderMonitor()->Running());
    // Start-up may already have refreshed the window, so the count is compared with this value
    // instead of zero.
    const int before = w->RefreshCount();
    const QString data = GetSystemConfig()->Directories()->DataPath();
    // One call creates two nested folders, and these separate changes on disk have to be gathered
    // into a single refresh.
    ASSERT_TRUE(QDir().mkpath(QDir(data).filePath("{11111111-2222-3333-4444-555555555555}/21000009")));
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(WaitFor([&] { return w->RefreshCount() > before; }, 5000));
    // The clock starts after the folders were made, so the measured time can be a little shorter
    // than the real delay.
    EXPECT_GE(t.elapsed(), 800);  // the delay
    // A second refresh for the same change would arrive during this pause and make the next check
    // fail.
    Settle(1500);
    EXPECT_EQ(w->RefreshCount(), before + 1);
    // The new folders are watched from now on: a file in the new month folder is seen too.
    const QString month = QDir(data).filePath("{11111111-2222-3333-4444-555555555555}/21000009/2026/12");
    ASSERT_TRUE(QDir().mkpath(month));
    // The two levels 2026 and 12 are new as well, yet together they may add just one refresh,
    // taking the count to before + 2.
    ASSERT_TRUE(WaitFor([&] { return w->RefreshCount() == before + 2; }, 5000));
    // The data folder belongs to the shared configuration, so the folders made here are removed
    // again.
    QDir(QDir(data).filePath("{11111111-2222-3333-4444-555555555555}")).removeRecursively();
    CloseWindow(w);
}

TEST(MainFolderMonitor, ChangesDuringARefreshGiveOneMoreRefreshNotALoop)
{
    const QString folder = testsupport::scratchDir("monitor-loop");
    TMainFolderMonitor monitor;
    monitor.SetFolder(folder);
    // A short delay keeps the test quick and leaves room in the later pause for several reports,
    // should the monitor loop.
    monitor.SetDelay(200);
    ASSERT_TRUE(monitor.Start());
    int reports = 0;
    // The refresh itself writes into the tree, as a cache writer would.
    QObject::connect(&monitor, &TMainFolderMonitor::changed, [&] {
        ++reports;
        // The monitor is stopped around its own write and started again afterwards. The counter in
        // the name makes each write a new file, cache1.ini and then cache2.ini, so a change that
        // is picked up cannot go unnoticed.
        monitor.Stop();
        testsupport::writeAll(folder + "/cache" + QString::number(reports) + ".ini", "x");
        monitor.Start();
    });
    testsupport::writeAll(folder + "/outside.txt", "y");
    ASSERT_TRUE(WaitFor([&] { return reports >= 1; }, 3000));
    Settle(1500);
    // One report answers the outside file and one more is tolerated. With a delay of 200 ms, a
    // loop could have reported about seven times in the 1500 ms pause.
    EXPECT_LE(reports, 2);

    TMainFolderMonitor missing;
    missing.SetFolder(folder + "/nope");
    // A folder that does not exist makes Start return false and leaves the monitor stopped.
    EXPECT_FALSE(missing.Start());
    EXPECT_FALSE(missing.Running());
}

// In a tree whose folders were last changed long ago (their listings are kept and trusted), a
// folder made or removed deep inside is watched or dropped after the change is reported, and a
// file written in the new folder is reported too.
TEST(MainFolderMonitor, FoldersMadeOrRemovedInAnOldTreeAreFollowed)
{
    const QString folder = testsupport::scratchDir("monitor-old-tree");
    QDir().mkpath(folder + "/{G}/42/2026/11");
    QDir().mkpath(folder + "/{G}/42/2026/12");
    // Where a folder's time cannot be set the monitor lists it every time; the steps hold either way.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code ignored;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) std::filesystem::last_write_time(std::filesystem::path(it.next().toStdWString()), old, ignored);
    std::filesystem::last_write_time(std::filesystem::path(folder.toStdWString()), old, ignored);

    TMainFolderMonitor monitor;
    monitor.SetFolder(folder);
    monitor.SetDelay(100);
    ASSERT_TRUE(monitor.Start());
    EXPECT_EQ(monitor.WatchedFolders(), 6);
    int reports = 0;
    QObject::connect(&monitor, &TMainFolderMonitor::changed, [&] { ++reports; });
    Settle(400);  // past the quiet time after the start

    const struct {
        const char* what;
        std::function<void()> change;
        int watched;
    } steps[] = {
        {"a new year and month", [&] { QDir().mkpath(folder + "/{G}/42/2027/01"); }, 8},
        {"a file in the new month", [&] { testsupport::writeAll(folder + "/{G}/42/2027/01/01-09-00-00.vl.data", "x"); }, 8},
        {"a month removed", [&] { QDir(folder + "/{G}/42/2026/11").removeRecursively(); }, 7},
        {"a new gauge", [&] { QDir().mkpath(folder + "/{G}/43/2027/01"); }, 10},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
#ifdef _WIN32
        // Under wine the removal of a folder that is itself watched is not reported within the
        // wait (seen in the cross-built tests; not checked on real Windows): the step is left out
        // there, and the watch counts of the later steps are one higher.
        if (QLatin1String(step.what) == QLatin1String("a month removed")) continue;
        const int watched = step.watched + (QLatin1String(step.what) == QLatin1String("a new gauge") ? 1 : 0);
#else
        const int watched = step.watched;
#endif
        const int before = reports;
        step.change();
        ASSERT_TRUE(WaitFor([&] { return reports > before; }, 3000));
        EXPECT_EQ(monitor.WatchedFolders(), watched);
    }
}

TEST_F(MainWindow, MissingDataFolderGivesAnEmptyWindow)
{
    TConfigItemDirectories* dirs = GetSystemConfig()->Directories();
    const QString data = dirs->DataPath();
    // The path is changed before the window exists, so start-up itself meets the missing folder.
    // It still has to refresh once, without a running monitor.
    dirs->SetDataPath(testsupport::scratchDir("main-nodata") + "/absent/");
    auto w = Started(false);
    EXPECT_GE(w->RefreshCount(), 1);
    EXPECT_FALSE(w->FolderMonitor()->Running());
    EXPECT_TRUE(w->EmptyLabelsShown());
    CloseWindow(w);
    // Puts back the shared data path for the tests that follow, once the window that used the
    // other one is closed.
    dirs->SetDataPath(data);
}

TEST_F(MainWindow, TheExitQuestionIsRussianAndEnterTakesItsVisibleDefaultNo)
{
    auto w = Started(false);
    TfrmMain::SetConfirmHook({});  // the window's own question box
    w->activateWindow();
    QStringList buttons;
    QString text, defaultButton;
    bool focused = false, frameShown = false;
    int asked = 0;
    question::SetHook([&](QMessageBox& box) {
        ++asked;
        text = box.text();
        for (QAbstractButton* b : box.buttons()) buttons << b->text();
        buttons.sort();
        QPushButton* def = box.defaultButton();
        ASSERT_NE(def, nullptr);
        defaultButton = def->text();
        focused = box.focusWidget() == def;
        QStyleOptionButton option;
        option.initFrom(def);
        frameShown = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box.focusWidget() ? box.focusWidget() : &box, &enter);
    });
    w->close();
    Settle(100);
    question::SetHook({});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(text, QStringLiteral("Вы действительно желаете закончить работу в программе?"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    EXPECT_EQ(defaultButton, QStringLiteral("&Нет"));
    EXPECT_TRUE(focused);
    EXPECT_TRUE(frameShown);
    EXPECT_TRUE(w->isVisible());  // Enter answered "Нет"
    TfrmMain::SetConfirmHook([](const QString&) { return true; });
    CloseWindow(w);
}

TEST_F(MainWindow, AltAndALetterOpensItsMenu)
{
    auto w = Started(false);
    w->activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == w.get(); }, 5000));
    // Every heading of the menu bar has a letter of its own, and so has every entry of a menu.
    QMenuBar* bar = w->menuBar();
    QSet<QChar> letters;
    for (QAction* heading : bar->actions()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(heading->text());
        ASSERT_FALSE(mnemonic.isEmpty()) << heading->text().toStdString();
        EXPECT_FALSE(letters.contains(heading->text().at(heading->text().indexOf(QLatin1Char('&')) + 1).toLower()));
        letters.insert(heading->text().at(heading->text().indexOf(QLatin1Char('&')) + 1).toLower());
        ASSERT_NE(heading->menu(), nullptr);
        QSet<QChar> entries;
        for (QAction* a : heading->menu()->actions()) {
            if (a->isSeparator()) continue;
            const qsizetype at = a->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(at, 0) << a->text().toStdString();
            EXPECT_FALSE(entries.contains(a->text().at(at + 1).toLower())) << a->text().toStdString();
            entries.insert(a->text().at(at + 1).toLower());
        }
    }
    EXPECT_EQ(Caption(w->Action("actFile")), QStringLiteral("Файл"));  // the caption itself is unchanged

    // Alt and the letter of "Справочник" opens that menu.
    QAction* dict = w->Action("actDict");
    const QChar letter = dict->text().at(dict->text().indexOf(QLatin1Char('&')) + 1);
    QKeyEvent press(QEvent::KeyPress, int(letter.toUpper().unicode()), Qt::AltModifier, QString(letter.toLower()));
    QApplication::sendEvent(w.get(), &press);
    EXPECT_TRUE(WaitFor([&] { return dict->menu()->isVisible(); }, 5000));
    dict->menu()->close();
    CloseWindow(w);
}

TEST_F(MainWindow, CloseQueryAndTheStoredSizes)
{
    auto w = Started(false);
    int asked = 0;
    bool answer = false;
    TfrmMain::SetConfirmHook([&](const QString& text) {
        ++asked;
        EXPECT_EQ(text, QStringLiteral("Вы действительно желаете закончить работу в программе?"));
        return answer;
    });
    w->close();
    Settle(100);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w->isVisible());  // No keeps the program running

    // Hiding the left panel through the splitter's action; sizes are stored at the tear-down.
    w->Action("actDictShowHide")->trigger();
    EXPECT_FALSE(w->LeftPanelVisible());
    EXPECT_EQ(Caption(w->Action("actDictShowHide")), QStringLiteral("Показать панель"));
    answer = true;
    w->close();
    EXPECT_TRUE(WaitFor([&] { return w->isHidden(); }, 5000));
    EXPECT_EQ(asked, 2);
    TConfigItemMain* main = GetSystemConfig()->Main();
    EXPECT_FALSE(main->DictView()->m_visible);
    EXPECT_GE(main->ConnectVidget()->m_height, 48);
    w.reset();

    auto again = Started(false);
    EXPECT_FALSE(again->LeftPanelVisible());
    again->Action("actDictShowHide")->trigger();
    EXPECT_TRUE(again->LeftPanelVisible());
    // IDE mode: no question.
    GetApplicationSystem()->ParseCommandLine(QStringList{"IDE_MODE"});
    asked = 0;
    again->close();
    EXPECT_TRUE(WaitFor([&] { return again->isHidden(); }, 5000));
    EXPECT_EQ(asked, 0);
    GetApplicationSystem()->ParseCommandLine(QStringList{});
    again.reset();
}

// The program's start-up loads the scheme library: a scheme saved in the folder is listed before any
// window asks for it, and the answer to the empty library's offer holds in the next session.
TEST_F(MainWindow, StartupLoadsTheSchemeLibraryAndTheNextStartKeepsTheOffersAnswer)
{
    const QString folder = GetSystemConfig()->ResolveValue(QStringLiteral("Configuration.Directories.Sheme"));
    const QString extension = GetSystemConfig()->ResolveValue(QStringLiteral("Configuration.DirectoriesEXT.Sheme"));
    ASSERT_FALSE(folder.isEmpty());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    auto schemeFiles = [&] { return QDir(folder).entryList({"*." + extension}, QDir::Files); };
    {
        // Saved by an earlier session (a library of its own, on the same folder).
        TApplicationEmbeddedShemes earlier;
        RegisterShemeKinds_ZORV(earlier);
        earlier.SetFolder(folder);
        earlier.SetExtension(extension);
        ASSERT_NE(earlier.CreateSheme(zorvkind::kDownhole, QString::fromUtf8("Забой, сутки"), QString()), nullptr);
    }
    ASSERT_EQ(schemeFiles().size(), 1);
    EXPECT_EQ(GetApplicationEmbeddedShemes()->ShemeCount(), 0);

    int asked = 0;
    bool yes = false, tick = false;
    TfrmEmbeddedShemeSetup::SetQuestionHook([&](const QString&, bool* dontShowAgain) {
        ++asked;
        if (dontShowAgain) *dontShowAgain = tick;
        return yes;
    });
    auto openLibraryWindow = [] {
        TfrmEmbeddedShemeSetup window(*GetApplicationEmbeddedShemes(), false);
        window.show();
        window.reject();
    };
    auto nextSession = [&](std::unique_ptr<TfrmMain>& w) {
        CloseWindow(w);
        s_list->Stop();  // saves the configuration
        ASSERT_EQ(s_list->Start(), 0);
        w = Started(false);
    };

    auto w = Started(false);
    {
        const auto library = GetApplicationEmbeddedShemes();
        ASSERT_EQ(library->ShemeCount(), 1);
        EXPECT_EQ(library->Sheme(0)->Name, QString::fromUtf8("Забой, сутки"));
        ASSERT_NE(library->SetupItem(), nullptr);
        ASSERT_TRUE(library->SetupItem()->m_emptyShemes);
        // A new scheme goes into the configured folder.
        EXPECT_NE(library->CreateSheme(zorvkind::kWellhead, QString::fromUtf8("Устье"), QString()), nullptr);
        EXPECT_EQ(schemeFiles().size(), 2);
        while (library->ShemeCount() > 0) library->DeleteSheme(library->Sheme(0));
    }

    // An empty library, "yes": the defaults are made once; the next session lists them and asks nothing.
    yes = true;
    openLibraryWindow();
    EXPECT_EQ(asked, 1);
    const int defaults = int(schemeFiles().size());
    EXPECT_EQ(defaults, 12);
    nextSession(w);
    EXPECT_EQ(GetApplicationEmbeddedShemes()->ShemeCount(), defaults);
    openLibraryWindow();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(int(schemeFiles().size()), defaults);

    // Empty again, "Больше не показывать" ticked: the next session does not offer the defaults.
    {
        const auto library = GetApplicationEmbeddedShemes();
        while (library->ShemeCount() > 0) library->DeleteSheme(library->Sheme(0));
    }
    yes = false;
    tick = true;
    openLibraryWindow();
    EXPECT_EQ(asked, 2);
    nextSession(w);
    ASSERT_NE(GetApplicationEmbeddedShemes()->SetupItem(), nullptr);
    EXPECT_FALSE(GetApplicationEmbeddedShemes()->SetupItem()->m_emptyShemes);
    openLibraryWindow();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(GetApplicationEmbeddedShemes()->ShemeCount(), 0);

    GetApplicationEmbeddedShemes()->SetupItem()->m_emptyShemes = true;
    TfrmEmbeddedShemeSetup::SetQuestionHook({});
    CloseWindow(w);
}

TEST_F(MainWindow, PluginsRouteActionsAndFillThePlaces)
{
    int scheme = 0;
    // Handlers and plugins are registered on the class before a window exists; the window created
    // afterwards picks them up.
    TfrmMain::SetActionHandler("actDeviceShemeEdit", [&](TfrmMain&) { ++scheme; });
    QPointer<QWidget> area;
    TfrmMain::AddPlugin([&](TfrmMain& window) {
        // The label has no parent when it is made and is handed to the window at once; the
        // QPointer allows a later check that it is still there.
        area = new QLabel("measurements");
        window.SetMeasureArea(area);
    });
    auto w = Started(false);
    w->Action("actDeviceShemeEdit")->trigger();
    EXPECT_EQ(scheme, 1);
    ASSERT_FALSE(area.isNull());
    EXPECT_EQ(w->MeasureArea(), area.data());
    // Filling the measurement area must also set the matching state flag, not just store the
    // widget.
    EXPECT_TRUE(w->State().Any(TfrmMain::kMeasureListShown));
    CloseWindow(w);
}

TEST_F(MainWindow, ClockPaneWithoutAKnownToolSaysItIsNotAvailable)
{
    // The result depends on the machine. Where a clock tool is found, the clicks on the clock pane
    // are left out, as they could start that program.
    const TClockTool tool = FindClockTool();
    auto w = Started(false);
    QStringList boxes;
    uibox::SetHook([&](uibox::Kind, const QString& text) { boxes << text; });
    // Press and release form one click. sendEvent does not take ownership, so the same two stack
    // objects serve both panes.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    if (tool.program.isEmpty()) {
        QCoreApplication::sendEvent(w->ClockPane(), &press);
        QCoreApplication::sendEvent(w->ClockPane(), &release);
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Настройка системных даты и времени здесь недоступна")});
    }
    // The language pane's click opens the language pop-up.
    QCoreApplication::sendEvent(w->LanguagePane(), &press);
    QCoreApplication::sendEvent(w->LanguagePane(), &release);
    EXPECT_TRUE(w->LanguagePopup()->isVisible());
    // The pop-up is hidden before the window closes, so an open menu cannot interfere with
    // closing.
    w->LanguagePopup()->hide();
    // Goes back to the suite's silent hook, not an empty one, because message boxes must stay
    // suppressed for the remaining tests. It also drops the reference to the local list.
    uibox::SetHook([](uibox::Kind, const QString&) {});
    CloseWindow(w);
}

TEST(AboutBox, LinksOpenTheBrowserAndAMailWithSubjectAndBody)
{
    // A fixed time makes the mail body predictable: 14 December 2026 at 10:05 becomes 14/12/2026
    // 10:05, day first.
    const QDateTime now(QDate(2026, 12, 14), QTime(10, 5));
    EXPECT_EQ(TSTD_AboutBox::LinkUrl("https://vorlane.example/", now), QUrl("https://vorlane.example/"));
    // A plain http link gives an empty URL, while the https one above comes back unchanged.
    EXPECT_TRUE(TSTD_AboutBox::LinkUrl("http://insecure.example/", now).isEmpty());
    const QUrl mail = TSTD_AboutBox::LinkUrl("mailto:support@vorlane.example", now);
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("support@vorlane.example"));
    const QUrlQuery q(mail);
    // The query is percent-encoded in the URL, so it is decoded before comparing. The subject is
    // checked by its beginning, up to the opening quote.
    EXPECT_TRUE(q.queryItemValue("subject", QUrl::FullyDecoded).startsWith(QStringLiteral("Необходима техподдержка по системе '")));
    EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded), QStringLiteral("System DateTime---> 14/12/2026 10:05"));
}

// A gauge of the panel that is unplugged and plugged in again comes back by itself, once, also
// when its arrival is told twice; a gauge the operator closed stays closed when it arrives again.
TEST_F(MainWindow, AReplugBringsTheGaugeBackOnceAndAClosedOneStaysClosed)
{
    auto w = Started(false);
    ASSERT_EQ(w->SearchGauges(), 3);
    auto manager = std::dynamic_pointer_cast<TConnectDevices>(GetConnectDevices());
    ASSERT_NE(manager, nullptr);
    QString path;
    QPointer<TEDevice> back;
    // The direct gauge and the two behind their repeaters (the repeater is what is unplugged).
    for (std::uint32_t serial : {21000001u, 21000002u, 21000003u}) {
        SCOPED_TRACE(serial);
        path.clear();
        for (int i = 0; i < manager->DeviceCount(); ++i)
            if (manager->DeviceItem(i)->factory.serial == serial) path = manager->DeviceItem(i)->Link()->Point().path;
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(s_bench->unplug(path, 300));
        EXPECT_TRUE(WaitFor([&] { return w->GaugeCount() == 2; }, 5000));
        EXPECT_TRUE(WaitFor([&] { return w->GaugeCount() == 3; }, 10000));
        // The arrival told once more: nothing is connected twice.
        manager->InterfaceArrived(path);
        Settle(1500);
        EXPECT_EQ(w->GaugeCount(), 3);
        ASSERT_EQ(manager->DeviceCount(), 3);
        int onPath = 0;
        back.clear();
        for (int i = 0; i < manager->DeviceCount(); ++i)
            if (manager->DeviceItem(i)->Link()->Point().path.compare(path, Qt::CaseInsensitive) == 0) {
                ++onPath;
                back = manager->DeviceItem(i);
            }
        EXPECT_EQ(onPath, 1);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back->factory.serial, serial);
        EXPECT_TRUE(back->status.Any(TEDevice::kConnected));
    }

    // Closed by the operator, then unplugged and plugged in: not taken back.
    manager->ReleaseDevice(back);
    EXPECT_TRUE(WaitFor([&] { return w->GaugeCount() == 2 && manager->DeviceCount() == 2; }, 5000));
    ASSERT_TRUE(s_bench->unplug(path, 300));
    Settle(2000);
    EXPECT_EQ(w->GaugeCount(), 2);
    EXPECT_EQ(manager->DeviceCount(), 2);

    w->CloseAllGauges();
    CloseWindow(w);
}
