// The gauge dialog and the download dialog on the virtual bench, through the real link, worker
// thread and protocol: the actions' enabled states by the service switches and the gauge's state,
// the rows by model, stop / clock / binding end to end, the download of two recorded measurements
// into a scratch store with an abandon, and an unplug while the dialogs are open.
#include "unitEDevice_MFD_ZORV_Dialog_Download.h"
#include "unitEDevice_MFD_ZORV_Dialog_Main.h"
#include "unitEDevice_ZORV_Vidget.h"
#include "unitGauge_DialogHooks.h"

#include "unitApp_Services.h"
#include "unitApp_Startup.h"
#include "unitApp_Virtual.h"
#include "UsbBackend.h"
#include "unitApplicationDB.h"
#include "unitCore_ApplicationSystem.h"
#include "unitCore_DeviceTime.h"
#include "unitCore_Process.h"
#include "unitDevice_Manager.h"
#include "unitDevice_Manager_Locate.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitLocation_Tree.h"
#include "unitSim_Control.h"
#include "unitSim_GaugeCore.h"
#include "unitStorage_Download.h"
#include "unitStorage_MeasureMFD.h"
#include "unitUI_Boxes.h"
#include "unitEmbedded_Sensor.h"
#include "unitSensors_Ids.h"

#include "unitTestFileSizeLimit.h"
#include "unitTestSupport.h"
#include "unitTestWait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QElapsedTimer>
#include <QTableWidget>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

using testsupport::WaitFor;

// The program's progress panel as the operator meets it: what it shows is kept, and its abort can
// be clicked only while it shows the button.
class OperatorPanel : public TNullProcess {
public:
    bool ClickAbortButton()
    {
        if (!IsShown() || !GetParams().abortButton) return false;
        ClickAbort();
        return true;
    }
};

// Puts a panel in the process's place for one test.
struct PanelInPlace {
    std::shared_ptr<OperatorPanel> panel = std::make_shared<OperatorPanel>();
    std::shared_ptr<IProcess> before = GetProcess();
    PanelInPlace() { services::InstallProcess(panel); }
    ~PanelInPlace() { services::InstallProcess(before); }
};

constexpr std::int64_t kHour = 3600'000;

// Builds the words of one task. A period may exceed one 16-bit word, so it is split with the high
// half first: 60000 gives t[2] = 0 and t[3] = 60000, while 100000 would give 1 and 34464. The same
// mask goes into t[0] and t[1], and the words not set here stay zero through the value
// initialisation.
vsim::TaskWords ForeverTask(std::uint16_t write, std::uint32_t periodMs)
{
    vsim::TaskWords t{};
    t[0] = t[1] = write;
    t[2] = std::uint16_t(periodMs >> 16);
    t[3] = std::uint16_t(periodMs);
    t[4] = 1;   // start at the next second
    t[10] = 1;  // work without end
    return t;
}

void SetSwitches(bool su, bool calibrate)
{
    auto system = GetApplicationSystem();
    system->SetSwitch(QStringLiteral("su_mode"), su);
    system->SetSwitch(QStringLiteral("calibrate_mode"), calibrate);
}

// A measurement database over a scratch folder.
struct ScratchStore {
    QString root;
    QString data;
    std::shared_ptr<TApplicationDB> db;
    explicit ScratchStore(const QString& name) : root(testsupport::scratchDir(name)), data(root + QStringLiteral("/Data"))
    {
        // A previous run may have left measurements here; Files() would count them, and new
        // entries could look already stored. The folder is made again at once because the database
        // below is pointed at it.
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        // Two lookups feed the database: the first names a device model and yields nullopt for an
        // unknown one, the second answers a setting by its key. Just the Data directory key has a
        // value; other keys get an empty string. The second lambda holds its own copy of the path,
        // so it does not depend on this struct's lifetime.
        db = std::make_shared<TApplicationDB>(
            [](const TEGUID& model) -> std::optional<TName> {
                if (const TEDeviceIdentify* t = GetApplicationDevices()->FindType(model)) return t->name;
                return std::nullopt;
            },
            [d = data](const QString& n) -> QString { return n == QLatin1String("Configuration.Directories.Data") ? d : QString(); });
    }
    int Files() const
    {
        int n = 0;
        std::function<void(const QString&)> walk = [&](const QString& folder) {
            QDir f(folder);
            for (const QString& sub : f.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) walk(f.filePath(sub));
            n += int(f.entryList({QStringLiteral("*.vl.data")}, QDir::Files).size());
        };
        walk(data);
        return n;
    }
    // Every file under Data by its relative path, with a container's save moment (Stamp, header
    // bytes 6..9) blanked: two downloads of the same entries differ only there.
    QMap<QString, QByteArray> Contents() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly)) continue;
            QByteArray bytes = f.readAll();
            // Four bytes are replaced by four, so the length and all later offsets stay. The size
            // test comes from the range 6..9, which needs at least 10 bytes; files without the
            // MSDF mark are compared as they are.
            if (bytes.startsWith("MSDF") && bytes.size() >= 10) bytes.replace(6, 4, QByteArray(4, '\0'));
            files.insert(QDir(data).relativeFilePath(f.fileName()), bytes);
        }
        return files;
    }
};

class GaugeDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString folder = testsupport::scratchDir("gauge-dialog-bench");
        QString message;
        s_bench = ApplyVirtualOption({"Vorlane", "--virtual=" + folder + "/bench.json"}, &message);
        ASSERT_NE(s_bench, nullptr) << message.toStdString();
        s_list = new TStartupList(MakeServiceList());
        ASSERT_EQ(s_list->Start(), 0);
        RunSplashSteps(SplashSteps(), {}, {});
        // The pace is a static setting of the driver, not of one device, so it has to be put back
        // to 100 in TearDownTestSuite for whatever runs after in this process.
        TEDeviceZORV::SetPacePercent(5);
        // The service switches as the program registers them.
        auto system = GetApplicationSystem();
        // Switching on and reading back finds out whether the switch is known: if it still reads
        // off, it gets registered. A repeated registration is avoided this way, and both switches
        // end up off.
        for (const QString& name : {QStringLiteral("su_mode"), QStringLiteral("calibrate_mode")}) {
            system->SetSwitch(name, true);
            if (!system->IsSwitch(name)) system->RegisterSwitch(name);
            system->SetSwitch(name, false);
        }
    }
    static void TearDownTestSuite()
    {
        TEDeviceZORV::SetPacePercent(100);
        // The reverse of the set-up: the services stop before their list is deleted, and the USB
        // backend is uninstalled before the bench is let go.
        s_list->Stop();
        delete s_list;
        s_list = nullptr;
        InstallUsbBackend(nullptr);
        s_bench.reset();
    }
    void SetUp() override
    {
        s_boxes.clear();
        // Message boxes become text lines in s_boxes, so no test waits for someone to press a
        // button and the exact wording can be checked. Kinds other than Error get the I: prefix.
        // The lambda captures nothing, which works because s_boxes is static.
        uibox::SetHook([](uibox::Kind kind, const QString& text) {
            s_boxes << (kind == uibox::Kind::Error ? QStringLiteral("E:") : QStringLiteral("I:")) + text;
        });
        SetSwitches(false, false);
    }
    void TearDown() override
    {
        // The hooks go first: they may capture locals of the finished test by reference and must
        // not be called once those are gone.
        gaugedialog::Hooks() = {};
        uibox::SetHook({});
        SetSwitches(false, false);
        auto manager = GetConnectDevices();
        for (int i = manager->DeviceCount() - 1; i >= 0; --i) manager->ReleaseDevice(manager->DeviceItem(i));
        EXPECT_TRUE(WaitFor([&] { return manager->DeviceCount() == 0; }, 10000));
        // Objects given to deleteLater() are destroyed by an event loop; this runs the pending
        // deletions now, so that they do not reach into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The gauge on one connection kind (USB: the wellhead ZW1; 1-Wire: the downhole ZD1), polling.
    static TEDeviceZORV* Connect(std::uint8_t kind)
    {
        auto manager = GetConnectDevices();
        TDeviceSocketParamList points;
        AddUsbSearchPoints(points, {kind});
        TEDeviceLocateList list;
        manager->LocatePoints(points, list);
        if (list.Count() < 1) return nullptr;
        // The first device found is taken. QPointer turns null if the device is deleted, so the
        // second test of d after StartDevice catches a device that vanished while it was being
        // started.
        QPointer<TEDevice> d = CreateLocatedDevice(*manager, *list.Item(0));
        if (!d) return nullptr;
        if (manager->StartDevice(d) != 0 || !d) return nullptr;
        auto* g = qobject_cast<TEDeviceZORV*>(d.data());
        // The wait aims at one round more than now, for example 1 when none has been made yet, so
        // that the dialogs find polled values to show.
        const std::uint32_t target = g->PollRounds() + 1;
        WaitFor([&] { return !g || g->PollRounds() >= target; }, 20000);
        return g;
    }

    // The serial number ties the driver's object to the simulated gauge behind it. The result is a
    // reference into the bench, so edits through it are what the driver meets at its next
    // exchange.
    static vsim::GaugeCore& Sim(TEDeviceZORV* device) { return *s_bench->gauge(device->factory.serial); }

    // The wellhead gauge, connected after it recorded one four-hour measurement starting at each of
    // `fromHours` hours ago (and nothing else).
    static TEDeviceZORV* ConnectRecorded(std::initializer_list<std::int64_t> fromHours)
    {
        {
            TEDeviceZORV* probe = Connect(ckUSB);
            if (!probe) return nullptr;
            vsim::GaugeCore& gauge = Sim(probe);
            gauge.edit([](vsim::GaugeState& s) {
                s.images.clear();
                s.recordedUntilMs = 0;
            });
            const std::int64_t now = s_bench->bus().clock().nowMs();
            for (std::int64_t from : fromHours) {
                const QString why = gauge.preRecord({ForeverTask(0x78, 60000)}, now - from * kHour, now - (from - 4) * kHour);
                if (!why.isEmpty()) return nullptr;
            }
            auto manager = GetConnectDevices();
            manager->ReleaseDevice(probe);
            if (!WaitFor([&] { return manager->DeviceCount() == 0; }, 10000)) return nullptr;
        }
        return Connect(ckUSB);
    }

    // Gives the gauge a one-task scheme (a stopped gauge holding it) and reads it into the driver.
    static void GiveSheme(TEDeviceZORV* device)
    {
        Sim(device).edit([](vsim::GaugeState& s) {
            s.tasks = {ForeverTask(0x78, 60000)};
            s.committedTasks = s.tasks;
        });
        device->StopPolling();
        ASSERT_EQ(device->ExecuteCommand(401), 0);
        device->ResumePolling();
    }

    static std::shared_ptr<vsim::SimControl> s_bench;
    static TStartupList* s_list;
    static QStringList s_boxes;
};
std::shared_ptr<vsim::SimControl> GaugeDialogs::s_bench;
TStartupList* GaugeDialogs::s_list = nullptr;
QStringList GaugeDialogs::s_boxes;

}  // namespace

// Digits are grouped in threes from the right with a backtick. The rows cover the edge of a group
// (999 has no mark, 1000 has one) and the sign, which is not counted as a digit: -45678 becomes
// -45`678.
TEST(GaugeDialogText, GroupedDigits)
{
    struct Row {
        std::int64_t value;
        const char* text;
    } rows[] = {{0, "0"}, {999, "999"}, {1000, "1`000"}, {1234567, "1`234`567"}, {-45678, "-45`678"}, {100000000, "100`000`000"}};
    for (const Row& r : rows) EXPECT_EQ(gaugedialog::Grouped(r.value), QString::fromLatin1(r.text)) << r.value;
}

// The table follows two rules: the command actions are on just in the idle state, whatever the
// switches, and the inspector needs idle plus at least one of the two switches. Each row builds
// its own dialog after setting the switches.
TEST_F(GaugeDialogs, ActionsEnabledBySwitchesAndGaugeState)
{
    TEDeviceZORV* device = Connect(ckUSB);
    ASSERT_NE(device, nullptr);
    enum State { idle, running, gone };
    struct Row {
        bool su, calibrate;
        State state;
        bool commands, inspector;
    } rows[] = {
        {false, false, idle, true, false},    {true, false, idle, true, true},     {false, true, idle, true, true},
        {true, true, idle, true, true},       {false, false, running, false, false}, {true, false, running, false, false},
        {false, true, running, false, false}, {false, false, gone, false, false},  {true, true, gone, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "su " << r.su << " calibrate " << r.calibrate << " state " << r.state);
        SetSwitches(r.su, r.calibrate);
        TfrmEDevice_MFD_ZORV_Dialog_Main dialog(nullptr, device);
        ASSERT_EQ(dialog.Prepare(), 0);
        std::map<QString, bool> seen;
        // The states are copied instead of being checked in place, because in the running case
        // they exist just while the command is inside its hook; the comparison follows after the
        // command has returned.
        auto snapshot = [&] {
            for (QAction* a : dialog.findChildren<QAction*>())
                if (!a->objectName().isEmpty()) seen[a->objectName()] = a->isEnabled();
        };
        if (r.state == running) {
            // The wizard's hook runs inside the command: the dialog's actions are off meanwhile.
            gaugedialog::Hooks().runToWork = [&](QWidget*, TEDevice*) { snapshot(); };
            // Calls the hook in the middle of the command. If it did not, seen would stay empty
            // and the actClose expectation below would fail, so the row cannot pass unnoticed.
            dialog.EnterWorkModeWizard();
            gaugedialog::Hooks().runToWork = nullptr;
        } else {
            if (r.state == gone) {
                // The leaving event is handed to the dialog directly; the device itself stays
                // connected, which the later rows and the download dialog below rely on.
                TOnChangeMessage leaving;
                leaving.kind = TOnChangeMessage::kDevice;
                leaving.device = device;
                dialog.HandleDeviceEvent(devevent::kLeaving, leaving);
            }
            snapshot();
        }
        for (const char* name : {"actShemeToDevice", "actTimeSync", "actEnterWorkMode", "actLeaveWorkMode", "actEnterWorkModeS",
                                 "actStorage", "actLocation", "actLocationObject", "actLocationOwner", "actOptionsFWU"})
            EXPECT_EQ(seen[QString::fromLatin1(name)], r.commands) << name;
        EXPECT_EQ(seen[QStringLiteral("actOptionsInspector")], r.inspector);
        EXPECT_TRUE(seen[QStringLiteral("actClose")]);
        if (r.state == gone) EXPECT_EQ(dialog.StatusBarText(), U("Отключено"));
        else EXPECT_EQ(dialog.StatusBarText(), U("Подключено"));
    }

    // The download dialog: "Очистить память прибора" only for the service levels.
    for (bool service : {false, true}) {
        SetSwitches(service, false);
        TfrmEDevice_MFD_ZORV_Dialog_Download download(nullptr, device);
        ASSERT_EQ(download.Prepare(), 0);
        EXPECT_EQ(download.actEraseStorage->isEnabled(), service);
        EXPECT_TRUE(download.actDownload->isEnabled());
    }
}

TEST_F(GaugeDialogs, RowsFollowTheModelsChannelsAndTheServiceColumn)
{
    TEDeviceZORV* wellhead = Connect(ckUSB);
    TEDeviceZORV* downhole = Connect(ckOneWire);
    ASSERT_NE(wellhead, nullptr);
    ASSERT_NE(downhole, nullptr);
    // 120 is 0x78 and 248 is 0xF8: the downhole model has one channel bit more, 0x80, and one row
    // more in the table below, the humidity.
    ASSERT_EQ(wellhead->ChannelMask(), 120u);
    ASSERT_EQ(downhole->ChannelMask(), 248u);
    GiveSheme(wellhead);
    GiveSheme(downhole);
    const QStringList common = {U("Серийный номер"), U("Время устройства"), U("Время системы"), U("Состояние прибора"),
                                U("Температура"), U("Давление")};
    const QStringList tail = {U("Измерений"), U("Метрология"), QString(), U("Привязка"), U("Цех"), U("Бригада"),
                              U("Месторождение"), U("Куст"), U("Скважина")};
    struct Row {
        TEDeviceZORV* device;
        bool su;
        QStringList labels;
        int columns;
    } rows[] = {{wellhead, false, common + tail, 2},
                {downhole, false, common + QStringList{U("Влажность")} + tail, 2},
                {wellhead, true, common + tail, 3}};
    for (const Row& r : rows) {
        SetSwitches(r.su, false);
        TfrmEDevice_MFD_ZORV_Dialog_Main dialog(nullptr, r.device);
        ASSERT_EQ(dialog.Prepare(), 0);
        EXPECT_EQ(dialog.RowLabels(), r.labels);
        EXPECT_EQ(dialog.InfoGrid()->columnCount(), r.columns);
        EXPECT_EQ(dialog.RowValue(TfrmEDevice_MFD_ZORV_Dialog_Main::rowSerial), QString::number(r.device->factory.serial));
        EXPECT_EQ(dialog.ShemeLines().size(), 1);
        EXPECT_TRUE(dialog.ShemeLines().value(0).startsWith(QStringLiteral("#1 : "))) << dialog.ShemeLines().value(0).toStdString();
        EXPECT_TRUE(dialog.MemoryText().contains(U("Остаток памяти без перезаписи")));
        if (r.su) {
            EXPECT_TRUE(dialog.RowValue(TfrmEDevice_MFD_ZORV_Dialog_Main::rowP).contains(QStringLiteral(" / ")));
        }
    }
    // A device that is not a gauge of the family is refused with its code.
    QObject notDevice;
    // The constructor accepts a plain QObject, so the kind of the device is checked at run time by
    // Prepare(), whose result has to be looked at before the dialog is used.
    TfrmEDevice_MFD_ZORV_Dialog_Main refused(nullptr, &notDevice);
    EXPECT_EQ(refused.Prepare(), TfrmEDevice_MFD_ZORV_Dialog_Main::kNotDevice);
}

// The opening checks the battery and clock values the dialog reads; a gauge lacking one is refused
// with its code, and the dialog is not shown (the error box names the code).
TEST_F(GaugeDialogs, OpeningRefusesAGaugeWithoutTheBatteryOrClockValues)
{
    TEDeviceZORV* device = Connect(ckUSB);
    ASSERT_NE(device, nullptr);
    GiveSheme(device);
    device->StopPolling();
    using D = TfrmEDevice_MFD_ZORV_Dialog_Main;
    const struct {
        TEGUID kind;
        const char* value;
        int code;
    } cases[] = {{sensorkind::kPWR, "Present", D::kNoPresent},  {sensorkind::kPWR, "PercentRemaining", D::kNoPercentRemaining},
                 {sensorkind::kPWR, "Nominal", D::kNoNominal},  {sensorkind::kPWR, "Minimum", D::kNoMinimum},
                 {sensorkind::kRTC, "Counter", D::kNoCounter},  {sensorkind::kRTC, "Date", D::kNoDateTime},
                 {sensorkind::kRTC, "Time", D::kNoDateTime}};
    for (const auto& c : cases) {
        TSensorValue* value = device->sensors.FindByKind(c.kind)->Value(QString::fromLatin1(c.value));
        ASSERT_NE(value, nullptr) << c.value;
        value->Name = QStringLiteral("gone");
        {
            TfrmEDevice_MFD_ZORV_Dialog_Main dialog(nullptr, device);
            EXPECT_EQ(dialog.Prepare(), c.code) << c.value;
        }
        s_boxes.clear();
        EXPECT_EQ(ShowGaugeDialog(nullptr, device), c.code) << c.value;
        EXPECT_EQ(s_boxes.size(), 1);
        EXPECT_TRUE(s_boxes.value(0).contains(QStringLiteral("%1").arg(c.code))) << s_boxes.value(0).toStdString();
        value->Name = QString::fromLatin1(c.value);
    }
    TfrmEDevice_MFD_ZORV_Dialog_Main dialog(nullptr, device);
    EXPECT_EQ(dialog.Prepare(), 0);
    device->ResumePolling();
}

// A gauge that refuses every register read of the poll cycle (exception 04) leaves the dialog's
// and the widget's rows showing nothing read, never the 0s the driver starts with (a stopped
// gauge, 01/01/2000, 0 bytes).
TEST_F(GaugeDialogs, ValuesTheGaugeRefusedAreShownAsNotRead)
{
    const QString path = s_bench->pathOfGauge(21000001);
    vsim::FaultRule refuse;
    refuse.device = path;
    refuse.function = 3;
    refuse.regFirst = 1024;  // every block the poll reads; the connection's reads stay below
    refuse.regLast = 8206;
    refuse.count = -1;
    refuse.action = vsim::FaultAction::Exception;
    refuse.arg = 4;
    s_bench->injectFault(refuse);
    TEDeviceZORV* device = Connect(ckUSB);
    ASSERT_NE(device, nullptr);
    GiveSheme(device);       // the scheme read (register 770) is answered
    device->StopPolling();   // the rows are read while nothing changes them
    EXPECT_FALSE(device->PollRead(TEDeviceZORV::TPollBlock::Status));
    EXPECT_EQ(device->PollRefusal(TEDeviceZORV::TPollBlock::Clock), 4);
    EXPECT_TRUE(device->PollRead(TEDeviceZORV::TPollBlock::MeasureCount));  // function 61 was answered
    TfrmEDevice_MFD_ZORV_Dialog_Main dialog(nullptr, device);
    ASSERT_EQ(dialog.Prepare(), 0);
    using D = TfrmEDevice_MFD_ZORV_Dialog_Main;
    EXPECT_EQ(dialog.RowValue(D::rowDeviceTime), QStringLiteral("--:--:-- --:--:--"));
    EXPECT_EQ(dialog.RowValue(D::rowStatus), QString());
    EXPECT_TRUE(dialog.RowValue(D::rowT).startsWith(QStringLiteral("---"))) << dialog.RowValue(D::rowT).toStdString();
    EXPECT_EQ(dialog.RowValue(D::rowP), QString());
    EXPECT_EQ(dialog.RowValue(D::rowMetrology), device->factory.software.Text() + QStringLiteral(" / ---"));
    EXPECT_TRUE(dialog.MemoryText().endsWith(QStringLiteral("\t---"))) << dialog.MemoryText().toStdString();
    TEDeviceZORV_Vidget widget(device, 1);
    widget.RefreshView();
    EXPECT_EQ(widget.Values().Value(TEDeviceZORV_Vidget::rowClock), QStringLiteral("--:--:-- --:--:--"));
    EXPECT_EQ(widget.Values().Value(TEDeviceZORV_Vidget::rowStatus), QString());
    EXPECT_EQ(widget.Values().Value(TEDeviceZORV_Vidget::rowBattery), QStringLiteral("---/---"));
    for (const QString& row : {dialog.RowValue(D::rowDeviceTime), dialog.RowValue(D::rowStatus),
                               widget.Values().Value(TEDeviceZORV_Vidget::rowBattery)}) {
        EXPECT_FALSE(row.contains(QStringLiteral("2000"))) << row.toStdString();
        EXPECT_FALSE(row.contains(U("Остановлен"))) << row.toStdString();
    }

    // Answered again: the next round's readings take their place.
    s_bench->clearFaults();
    device->ResumePolling();
    const std::uint32_t target = device->PollRounds() + 1;
    ASSERT_TRUE(WaitFor([&] { return device->PollRounds() >= target; }, 20000));
    dialog.RefreshValues();
    EXPECT_EQ(dialog.RowValue(D::rowStatus), U("Остановлен"));
    EXPECT_NE(dialog.RowValue(D::rowDeviceTime), QStringLiteral("--:--:-- --:--:--"));
}

TEST_F(GaugeDialogs, StopClockAndObjectBindingReachTheGauge)
{
    TEDeviceZORV* device = Connect(ckUSB);
    ASSERT_NE(device, nullptr);
    GiveSheme(device);
    TfrmEDevice_MFD_ZORV_Dialog_Main dialog(nullptr, device);
    ASSERT_EQ(dialog.Prepare(), 0);
    EXPECT_EQ(dialog.ShemeLines().size(), 1);

    // Run, then stop: the gauge leaves its work mode and the status row says so.
    if (!device->WorkEngaged()) {
        dialog.EnterWorkMode();
        ASSERT_TRUE(device->WorkEngaged()) << s_boxes.join('|').toStdString();
    }
    dialog.LeaveWorkMode();
    EXPECT_FALSE(device->WorkEngaged());
    EXPECT_EQ(Sim(device).statusWord(s_bench->bus().clock().nowMs()) & TEDeviceZORV::kWorkEngaged, 0);
    EXPECT_EQ(dialog.RowValue(TfrmEDevice_MFD_ZORV_Dialog_Main::rowStatus), U("Остановлен"));

    // Clock: a cancelled question sends nothing; a typed moment reaches the gauge's clock.
    int asked = 0;
    QDateTime typed(QDate(2031, 5, 6), QTime(7, 8, 9));
    bool answer = false;
    // typed and answer are captured by reference, so the lines below change the user's reply
    // without installing the hook again. useSystem = false makes the dialog take the typed moment
    // and not the system time.
    gaugedialog::Hooks().askClock = [&](QWidget*, QDateTime& value, bool& useSystem) {
        ++asked;
        value = typed;
        useSystem = false;
        return answer;
    };
    const std::uint32_t before = Sim(device).rtcSeconds(s_bench->bus().clock().nowMs());
    dialog.SyncTime();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(s_boxes.isEmpty());
    // The clock kept running, so the two readings may differ by a few seconds. They are widened to
    // signed 64-bit first: as unsigned 32-bit values, a difference of -1 would wrap to 4294967295.
    EXPECT_LT(std::abs(std::int64_t(Sim(device).rtcSeconds(s_bench->bus().clock().nowMs())) - std::int64_t(before)), 5);
    answer = true;
    dialog.SyncTime();
    const std::uint32_t want = devicetime::toDevice(TWallTime::from(typed.date(), typed.time()));
    const std::uint32_t now = Sim(device).rtcSeconds(s_bench->bus().clock().nowMs());
    EXPECT_GE(now, want);
    EXPECT_LT(now - want, 10u);
    EXPECT_EQ(s_boxes, QStringList{U("I:Дата и время успешно установлены")});
    // A moment before 2000 is refused before anything is sent.
    s_boxes.clear();
    // answer is still true, so it is the moment that gets refused and not the question that is
    // cancelled.
    typed = QDateTime(QDate(1999, 12, 31), QTime(23, 0));
    dialog.SyncTime();
    EXPECT_EQ(s_boxes, QStringList{U("E:Ошибка при работе\rНеверное значение времени")});

    // Object binding: field, pad and well as picked; the gauge keeps them and the rows show them.
    s_boxes.clear();
    gaugedialog::Hooks().pickObject = [](QWidget*, TLocationObjectData& chosen) {
        chosen.Level = 3;
        chosen.Field().ID = 123;
        chosen.Pad().ID = 45;
        chosen.Well().ID = 6789;
        return true;
    };
    dialog.BindObject();
    EXPECT_EQ(s_boxes, QStringList{U("I:Параметры успешно сохранены")});
    EXPECT_EQ(device->ObjectIds(), (std::array<std::uint32_t, 3>{123, 45, 6789}));
    // The gauge keeps the object in slots 2 to 4 in the order field, pad, well. The owner was not
    // bound, which is why the shop row still reads ---.
    const auto stored = Sim(device).state().committedLocations;
    EXPECT_EQ(stored[2], 123u);
    EXPECT_EQ(stored[3], 45u);
    EXPECT_EQ(stored[4], 6789u);
    EXPECT_NE(dialog.RowValue(TfrmEDevice_MFD_ZORV_Dialog_Main::rowWell), QStringLiteral("---"));
    EXPECT_EQ(dialog.RowValue(TfrmEDevice_MFD_ZORV_Dialog_Main::rowShop), QStringLiteral("---"));
    EXPECT_TRUE(dialog.actLocationObject->isEnabled());
}

TEST_F(GaugeDialogs, DownloadDialogStoresTwoMeasurementsAndAbandonsMidWay)
{
    // Two recorded measurements on the wellhead gauge, taken before it is connected.
    {
        TEDeviceZORV* probe = Connect(ckUSB);
        ASSERT_NE(probe, nullptr);
        vsim::GaugeCore& gauge = Sim(probe);
        // No history left by the tests before (a stop records a short measurement).
        gauge.edit([](vsim::GaugeState& s) {
            s.images.clear();
            s.recordedUntilMs = 0;
        });
        const std::int64_t now = s_bench->bus().clock().nowMs();
        for (std::int64_t from : {30, 24}) {
            const QString why = gauge.preRecord({ForeverTask(0x78, 60000)}, now - from * kHour, now - (from - 4) * kHour);
            ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        }
        auto manager = GetConnectDevices();
        manager->ReleaseDevice(probe);
        ASSERT_TRUE(WaitFor([&] { return manager->DeviceCount() == 0; }, 10000));
    }
    TEDeviceZORV* device = Connect(ckUSB);
    ASSERT_NE(device, nullptr);

    // Abandon: the first cancel is answered "No" (it goes on), the second "Yes" in the second entry.
    {
        ScratchStore store(QStringLiteral("gauge-dialog-abandon"));
        TfrmEDevice_MFD_ZORV_Dialog_Download dialog(nullptr, device, store.db);
        ASSERT_EQ(dialog.Prepare(), 0);
        ASSERT_EQ(dialog.ReadDirectory(), 0);
        ASSERT_EQ(dialog.Grid()->rowCount(), 2);
        EXPECT_EQ(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colActions),
                  QStringList({U("Новое. Загрузить"), U("Новое. Загрузить")}));
        dialog.Service().List()->BlockSize = 256;  // several blocks per measurement
        QStringList questions;
        gaugedialog::Hooks().askYesNo = [&](QWidget*, const QString& q) {
            questions << q;
            return questions.size() > 1;
        };
        int requested = 0;
        QTimer poke;
        QObject::connect(&poke, &QTimer::timeout, [&] {
            TMeasureListMFD* list = dialog.Service().List();
            if (!list || list->Count() < 2) return;
            if (requested == 0 && list->Item(0)->IsBusy()) ++requested, dialog.RequestAbort();
            if (requested == 1 && list->Item(1)->IsBusy()) ++requested, dialog.RequestAbort();
        });
        poke.start(1);
        dialog.Download();
        poke.stop();
        EXPECT_EQ(questions, QStringList({U("Прервать выгрузку?"), U("Прервать выгрузку?")}));
        EXPECT_EQ(store.Files(), 1);
        EXPECT_EQ(dialog.Messages(), QStringList{U("Отказ от выгрузки\rСохранено измерений: 1")});
        EXPECT_EQ(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colActions),
                  QStringList({U("Есть в системе. Не загружать"), U("Новое. Загрузить")}));
        EXPECT_TRUE(dialog.actDownload->isEnabled());
    }

    // A fresh store: both stored; then nothing is new.
    ScratchStore store(QStringLiteral("gauge-dialog-download"));
    TfrmEDevice_MFD_ZORV_Dialog_Download dialog(nullptr, device, store.db);
    ASSERT_EQ(dialog.Prepare(), 0);
    EXPECT_TRUE(dialog.windowTitle().endsWith(U(" --- Выгрузка данных")));
    ASSERT_EQ(dialog.ReadDirectory(), 0);
    dialog.UnselectAll();
    EXPECT_EQ(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colCheck), QStringList({QString(), QString()}));
    EXPECT_EQ(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colActions),
              QStringList({U("Новое. Не загружать"), U("Новое. Не загружать")}));
    dialog.SelectAll();
    dialog.Download();
    EXPECT_EQ(store.Files(), 2);
    EXPECT_TRUE(dialog.Messages().isEmpty()) << dialog.Messages().join('|').toStdString();
    EXPECT_EQ(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colActions),
              QStringList({U("Есть в системе. Не загружать"), U("Есть в системе. Не загружать")}));
    const TMeasureMFD* first = dialog.Service().List()->Item(0);
    EXPECT_EQ(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colSize)[0], gaugedialog::Grouped(first->Entry.Size));
    dialog.SelectNew();
    EXPECT_EQ(dialog.Messages(), QStringList{U("Новых измерений нет")});
    EXPECT_EQ(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colCheck), QStringList({QString(), QString()}));

    // The command line's download of the same entries (its steps: check, directory, all, download)
    // stores the same files, byte for byte apart from the save moment.
    ScratchStore cli(QStringLiteral("gauge-dialog-download-cli"));
    TZORVDownload service(device, cli.db);
    ASSERT_EQ(service.Check(), 0);
    ASSERT_EQ(service.ReadDirectory(), 0);
    download::SelectAll(*service.List());
    const TDownloadSummary summary = service.Download();
    EXPECT_EQ(summary.stored, 2);
    const QMap<QString, QByteArray> byDialog = store.Contents(), byCli = cli.Contents();
    EXPECT_EQ(byDialog.keys(), byCli.keys());
    for (auto it = byDialog.cbegin(); it != byDialog.cend(); ++it)
        EXPECT_TRUE(it.value() == byCli.value(it.key())) << it.key().toStdString() << " differs";
}

TEST_F(GaugeDialogs, TheDownloadProgressHasItsAbortButtonAndYesKeepsWhatWasStored)
{
    TEDeviceZORV* device = ConnectRecorded({30, 24, 18});
    ASSERT_NE(device, nullptr);
    PanelInPlace place;
    ScratchStore store(QStringLiteral("gauge-dialog-abort-button"));
    TfrmEDevice_MFD_ZORV_Dialog_Download dialog(nullptr, device, store.db);
    ASSERT_EQ(dialog.Prepare(), 0);
    ASSERT_EQ(dialog.ReadDirectory(), 0);
    ASSERT_EQ(dialog.Grid()->rowCount(), 3);
    dialog.Service().List()->BlockSize = 256;  // several blocks per measurement
    QStringList questions;
    gaugedialog::Hooks().askYesNo = [&](QWidget*, const QString& q) {
        questions << q;
        return true;
    };
    // The operator clicks "Прервать" on the panel while the second measurement is half read.
    bool clicked = false;
    QString captionAtClick;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        TMeasureListMFD* list = dialog.Service().List();
        if (clicked || !list || list->Count() < 3) return;
        const TMeasureMFD* second = list->Item(1);
        if (second->IsBusy() && second->BytesReceived > 0 && place.panel->ClickAbortButton()) {
            clicked = true;
            captionAtClick = place.panel->GetParams().caption;
        }
    });
    poke.start(1);
    dialog.Download();
    poke.stop();
    ASSERT_TRUE(clicked) << "the download's progress never showed its abort button";
    EXPECT_TRUE(captionAtClick.startsWith(U("Размер измерения"))) << captionAtClick.toStdString();
    EXPECT_EQ(questions, QStringList{U("Прервать выгрузку?")});
    EXPECT_FALSE(place.panel->IsShown());
    // The first measurement stays stored, the one being read and the one after are not; the
    // operator is told both.
    EXPECT_EQ(store.Files(), 1);
    EXPECT_EQ(dialog.Messages(), QStringList{U("Отказ от выгрузки\rСохранено измерений: 1")});
    EXPECT_TRUE(s_boxes.contains(U("E:Отказ от выгрузки\rСохранено измерений: 1")));
    EXPECT_EQ(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colActions),
              QStringList({U("Есть в системе. Не загружать"), U("Новое. Загрузить"), U("Новое. Загрузить")}));
    EXPECT_TRUE(dialog.actDownload->isEnabled());
}

TEST_F(GaugeDialogs, UnplugDuringADownloadClosesItsProgressThenTellsAndLeavesNoRowWithoutAnEntry)
{
    PanelInPlace place;  // before the gauge connects: whatever shows its progress shows it here
    TEDeviceZORV* device = ConnectRecorded({30, 24});
    ASSERT_NE(device, nullptr);
    const QString path = device->Link()->Point().path;
    ScratchStore store(QStringLiteral("gauge-dialog-unplug-download"));
    TfrmEDevice_MFD_ZORV_Dialog_Download dialog(nullptr, device, store.db);  // opened from the main window
    ASSERT_EQ(dialog.Prepare(), 0);
    ASSERT_EQ(dialog.ReadDirectory(), 0);
    ASSERT_EQ(dialog.Grid()->rowCount(), 2);
    dialog.Service().List()->BlockSize = 256;
    int told = 0;
    bool progressAtMessage = false;
    uibox::SetHook([&](uibox::Kind kind, const QString& text) {
        s_boxes << (kind == uibox::Kind::Error ? QStringLiteral("E:") : QStringLiteral("I:")) + text;
        if (text == U("Устройство было отключено")) {
            ++told;
            progressAtMessage = place.panel->IsShown();
        }
    });
    bool unplugged = false;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        TMeasureListMFD* list = dialog.Service().List();
        if (unplugged || !list || list->Count() < 1) return;
        if (list->Item(0)->IsBusy() && list->Item(0)->BytesReceived > 0) {
            unplugged = true;
            s_bench->unplug(path);
        }
    });
    poke.start(1);
    dialog.Download();
    poke.stop();
    ASSERT_TRUE(unplugged);
    EXPECT_TRUE(WaitFor([&] { return told > 0; }, 5000));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(progressAtMessage) << "the message was shown behind the progress window";
    EXPECT_FALSE(place.panel->IsShown());
    EXPECT_FALSE(dialog.Running());
    EXPECT_EQ(store.Files(), 0);
    EXPECT_EQ(dialog.Grid()->rowCount(), 0);
    EXPECT_FALSE(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colActions).contains(U("?NIL")));
    for (QAction* a : {dialog.actReload, dialog.actSelectAll, dialog.actUnSelectAll, dialog.actSelectNew, dialog.actDownload})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(dialog.actClose->isEnabled());
    ASSERT_TRUE(s_bench->plug(path));
}

TEST_F(GaugeDialogs, UnplugDuringTheDirectoryReadEndsItAndTellsAfterItsProgressWent)
{
    PanelInPlace place;  // before the gauge connects: whatever shows its progress shows it here
    TEDeviceZORV* device = ConnectRecorded({60, 54, 48, 42, 36, 30});
    ASSERT_NE(device, nullptr);
    const QString path = device->Link()->Point().path;
    ScratchStore store(QStringLiteral("gauge-dialog-unplug-directory"));
    TfrmEDevice_MFD_ZORV_Dialog_Download dialog(nullptr, device, store.db);
    ASSERT_EQ(dialog.Prepare(), 0);
    int told = 0;
    bool progressAtMessage = false;
    uibox::SetHook([&](uibox::Kind kind, const QString& text) {
        s_boxes << (kind == uibox::Kind::Error ? QStringLiteral("E:") : QStringLiteral("I:")) + text;
        if (text == U("Устройство было отключено")) {
            ++told;
            progressAtMessage = place.panel->IsShown();
        }
    });
    // The gauge goes once the first entry has been listed.
    bool unplugged = false;
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [&] {
        TMeasureListMFD* list = dialog.Service().List();
        if (unplugged || !dialog.Running() || !list || list->Count() < 1) return;
        unplugged = true;
        s_bench->unplug(path);
    });
    poke.start(0);
    const int rc = dialog.ReadDirectory();
    poke.stop();
    ASSERT_TRUE(unplugged);
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(WaitFor([&] { return told > 0; }, 5000));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(progressAtMessage) << "the message was shown behind the progress window";
    EXPECT_FALSE(place.panel->IsShown());
    EXPECT_EQ(dialog.Grid()->rowCount(), 0);
    EXPECT_TRUE(dialog.actClose->isEnabled());
    EXPECT_FALSE(dialog.actReload->isEnabled());
    ASSERT_TRUE(s_bench->plug(path));
}

// A store with no room for the measurement: the dialog's error box says so after the code, and
// nothing of the measurement is left in the store.
TEST_F(GaugeDialogs, DownloadIntoAFullStoreSaysTheDiskIsFull)
{
    VORLANE_NEEDS_FILE_SIZE_LIMIT();
    {
        TEDeviceZORV* probe = Connect(ckUSB);
        ASSERT_NE(probe, nullptr);
        vsim::GaugeCore& gauge = Sim(probe);
        gauge.edit([](vsim::GaugeState& s) {
            s.images.clear();
            s.recordedUntilMs = 0;
        });
        const std::int64_t now = s_bench->bus().clock().nowMs();
        const QString why = gauge.preRecord({ForeverTask(0x78, 60000)}, now - 30 * kHour, now - 6 * kHour);
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        auto manager = GetConnectDevices();
        manager->ReleaseDevice(probe);
        ASSERT_TRUE(WaitFor([&] { return manager->DeviceCount() == 0; }, 10000));
    }
    TEDeviceZORV* device = Connect(ckUSB);
    ASSERT_NE(device, nullptr);
    ScratchStore store(QStringLiteral("gauge-dialog-full-store"));
    TfrmEDevice_MFD_ZORV_Dialog_Download dialog(nullptr, device, store.db);
    ASSERT_EQ(dialog.Prepare(), 0);
    ASSERT_EQ(dialog.ReadDirectory(), 0);
    ASSERT_EQ(dialog.Grid()->rowCount(), 1);
    dialog.SelectAll();
    {
        testsupport::FileSizeLimit guard(8192);  // a day of one-minute records needs several times more
        dialog.Download();
    }
    ASSERT_EQ(dialog.Messages().size(), 1) << dialog.Messages().join('|').toStdString();
    const QStringList lines = dialog.Messages().at(0).split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 3) << dialog.Messages().at(0).toStdString();
    EXPECT_EQ(lines.at(0), U("Ошибка в работе"));
    EXPECT_TRUE(lines.at(1).startsWith(U("Код: -"))) << lines.at(1).toStdString();
    EXPECT_EQ(lines.at(2), U("Недостаточно места на диске"));
    EXPECT_TRUE(s_boxes.contains(QStringLiteral("E:") + dialog.Messages().at(0))) << s_boxes.join('|').toStdString();
    EXPECT_EQ(store.Files(), 0);
    EXPECT_EQ(dialog.Column(TfrmEDevice_MFD_ZORV_Dialog_Download::colActions), QStringList({U("Новое. Загрузить")}));
}

TEST_F(GaugeDialogs, UnplugClosesTheDownloadDialogFirstThenTells)
{
    TEDeviceZORV* device = Connect(ckUSB);
    ASSERT_NE(device, nullptr);
    const QString path = device->Link()->Point().path;
    QStringList order;
    bool downloadSeen = false;
    gaugedialog::Hooks().runModal = [&](QDialog& d) {
        if (auto* main = qobject_cast<TfrmEDevice_MFD_ZORV_Dialog_Main*>(&d)) {
            main->show();
            // The download dialog opens from the gauge dialog; the gauge goes while it is up.
            QTimer::singleShot(300, [&] { s_bench->unplug(path); });
            main->OpenDownload();
            order << QStringLiteral("download closed");
            EXPECT_TRUE(WaitFor([&] { return s_boxes.contains(U("I:Устройство было отключено")); }, 5000));
            order << QStringLiteral("told");
            EXPECT_EQ(main->StatusBarText(), U("Отключено"));
            EXPECT_FALSE(main->actStorage->isEnabled());
            EXPECT_TRUE(main->actClose->isEnabled());
            main->reject();
            return;
        }
        downloadSeen = true;
        d.exec();
    };
    EXPECT_EQ(ShowGaugeDialog(nullptr, device), 0);
    EXPECT_TRUE(downloadSeen);
    EXPECT_EQ(order, QStringList({QStringLiteral("download closed"), QStringLiteral("told")}));
    EXPECT_EQ(s_boxes.count(U("I:Устройство было отключено")), 1);  // the gauge dialog tells, not its child
    ASSERT_TRUE(s_bench->plug(path));
}

// ---- Firmware from the gauge dialog, with the main window's connected panel -----------------------

#include "unitEmbedded_Device_MFD_Firmware.h"
#include "unitFirmware_Update.h"
#include "unitMain.h"
#include "unitProcess.h"
#include "unitSim_Firmware.h"

#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWindow>

namespace {

// Nothing more is to happen: the loop runs a while so that a second reconnection would show.
void Settle(int ms) { WaitFor([] { return false; }, ms); }

const std::array<std::uint16_t, 4> kNewSoftware{2, 0, 0, 9};

// A click as the window system delivers it: to the panel's window, where a modal dialog blocks
// the windows that are not its own.
void ClickThroughWindow(QWidget& w, QPoint local)
{
    QWindow* window = w.windowHandle();
    if (!window) return;
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(w.mapToGlobal(local)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &e);
    }
}

class GaugeFirmware : public GaugeDialogs {
protected:
    void SetUp() override
    {
        GaugeDialogs::SetUp();
        panel = std::make_shared<TProcess>();
        services::InstallProcess(panel);
        firmware::SetChunkRestMs(10);
        TfrmMain::ResetPlugins();
        TfrmMain::SetConfirmHook([](const QString&) { return true; });
        window = std::make_unique<TfrmMain>();
        window->SetSearchOnStartup(false);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->StartupDone(); }, 60000));
        ASSERT_EQ(window->SearchGauges(), 3);
        auto manager = GetConnectDevices();
        for (int i = 0; i < manager->DeviceCount(); ++i)
            if (manager->DeviceItem(i)->Identity().connectionKind == ckUSB) gauge = qobject_cast<TEDeviceZORV*>(manager->DeviceItem(i));
        ASSERT_FALSE(gauge.isNull());
        serial = gauge->factory.serial;
        oldSoftware = Sim(gauge).state().software;
        Sim(gauge).edit([](vsim::GaugeState& s) { s.knobs.loaderChunkBytes = 512; });
        file = dir.filePath(QStringLiteral("zw1.fwu"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vsim::makeFirmwareFile(gauge->factory.typeCode, kNewSoftware, 850000000, 4000));
        f.close();
        gaugedialog::Hooks().chooseFirmwareFile = [this](QWidget*) { return file; };
        gaugedialog::Hooks().updateFirmware = firmwareui::RunFirmwareUpdate;
        firmwareui::Hooks().askYesNo = [this](QWidget*, const QString& q) {
            questions << q;
            return abandon;
        };
    }
    void TearDown() override
    {
        firmwareui::Hooks() = {};
        if (window) {
            window->close();
            EXPECT_TRUE(WaitFor([&] { return window->isHidden(); }, 10000));
            window.reset();
        }
        TfrmMain::SetConfirmHook({});
        TfrmMain::ResetPlugins();
        firmware::SetChunkRestMs(-1);
        GaugeDialogs::TearDown();
        services::ReleaseProcess();
        panel.reset();
    }

    // The gauge dialog run modally over the main window; `drive` works in it.
    void RunDialog(const std::function<void(TfrmEDevice_MFD_ZORV_Dialog_Main&)>& drive)
    {
        gaugedialog::Hooks().runModal = [&](QDialog& d) {
            auto* main = qobject_cast<TfrmEDevice_MFD_ZORV_Dialog_Main*>(&d);
            ASSERT_NE(main, nullptr);
            QTimer::singleShot(0, main, [&, main] {
                drive(*main);
                main->reject();
            });
            d.exec();
        };
        EXPECT_EQ(ShowGaugeDialog(window.get(), gauge), 0);
    }

    std::shared_ptr<TProcess> panel;
    std::unique_ptr<TfrmMain> window;
    QPointer<TEDeviceZORV> gauge;
    std::uint32_t serial = 0;
    std::array<std::uint16_t, 4> oldSoftware{};
    QTemporaryDir dir;
    QString file;
    bool abandon = false;
    QStringList questions;
};

}  // namespace

// A good update: the gauge restarts into its new program (it leaves the bus and comes back). The
// operator reads the outcome, not "Устройство было отключено"; the gauge comes back into the
// connected panel once, and the dialog shows it again with its new program version.
TEST_F(GaugeFirmware, OutcomeIsToldAfterTheRestartAndTheGaugeComesBack)
{
    bool restarted = false, adopted = false;
    QString versionRow;
    RunDialog([&](TfrmEDevice_MFD_ZORV_Dialog_Main& d) {
        d.UpdateFirmware();
        EXPECT_TRUE(s_boxes.contains(U("I:Обновление выполнено")));
        // The restart: the gauge leaves the panel, then comes back to it and to this dialog.
        EXPECT_TRUE(WaitFor([&] { return window->GaugeCount() == 2; }, 10000));
        EXPECT_FALSE(d.Connected());
        EXPECT_TRUE(d.AwaitingRestart());
        restarted = WaitFor([&] { return window->GaugeCount() == 3 && d.Connected(); }, 20000);
        adopted = d.Connected() && d.Device() && d.Device()->factory.serial == serial;
        versionRow = d.RowValue(TfrmEDevice_MFD_ZORV_Dialog_Main::rowMetrology);
        EXPECT_EQ(d.StatusBarText(), U("Подключено"));
        EXPECT_TRUE(d.actOptionsFWU->isEnabled());
    });
    EXPECT_FALSE(s_boxes.contains(U("I:Устройство было отключено"))) << s_boxes.join(" | ").toStdString();
    EXPECT_EQ(s_boxes.count(U("I:Обновление выполнено")), 1);
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(adopted);
    EXPECT_TRUE(versionRow.startsWith(QStringLiteral("2.0.0.9"))) << versionRow.toStdString();
    EXPECT_EQ(s_bench->gauge(serial)->state().software, kNewSoftware);
    // Once: one device and one widget for the gauge, also after a while.
    Settle(1500);
    EXPECT_EQ(window->GaugeCount(), 3);
    int same = 0;
    auto manager = GetConnectDevices();
    for (int i = 0; i < manager->DeviceCount(); ++i)
        if (manager->DeviceItem(i)->factory.serial == serial) ++same;
    EXPECT_EQ(same, 1);
    EXPECT_EQ(manager->DeviceCount(), 3);
}

// The progress panel's "Прервать", clicked as the window system delivers it while the gauge dialog
// runs modally: "Прервать обновление?" is asked, Yes abandons the update, the old program stays
// and the gauge stays connected and answering; a second update then completes.
TEST_F(GaugeFirmware, AbortOnTheProgressPanelStopsTheUpdate)
{
    bool clicked = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // The update's panel, once some of the file has gone.
        const TProcessParams p = panel->GetParams();
        if (clicked || !panel->isVisible() || !p.abortButton || p.caption != U("Обновление...") || p.position <= 0) return;
        clicked = true;
        ClickThroughWindow(*panel, panel->Layout().abort.center());
    });
    clicker.start(1);
    abandon = true;
    bool answering = false;
    RunDialog([&](TfrmEDevice_MFD_ZORV_Dialog_Main& d) {
        d.UpdateFirmware();
        clicker.stop();
        EXPECT_TRUE(d.Connected());
        EXPECT_TRUE(d.actOptionsFWU->isEnabled());
        // Sane: the gauge answers its ordinary requests again (the poll runs rounds).
        if (!gauge) return;
        gauge->StartPolling();
        const std::uint32_t target = gauge->PollRounds() + 2;
        answering = WaitFor([&] { return !gauge || gauge->PollRounds() >= target; }, 20000) && gauge;
    });
    EXPECT_TRUE(clicked);
    EXPECT_EQ(questions, QStringList{U("Прервать обновление?")});
    EXPECT_TRUE(s_boxes.contains(U("E:Отказ от обновления"))) << s_boxes.join(" | ").toStdString();
    EXPECT_EQ(s_bench->gauge(serial)->state().software, oldSoftware);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(answering);
    EXPECT_FALSE(s_boxes.contains(U("I:Устройство было отключено")));
}
