// The device widgets on the virtual bench: the gauge widget's live rows, the widget list's layout,
// plugging and unplugging (also in the middle of a poll), a gauge that stops answering, and the
// main window's connected panel with the widgets plugged in.
#include "unitEDevice_ZORV_Vidget.h"
#include "unitEmbedded_Device_VidgetList.h"
#include "unitUI_Devices.h"

#include "unitApp_Services.h"
#include "unitApp_Startup.h"
#include "unitApp_Virtual.h"
#include "UsbBackend.h"
#include "unitDevice_Manager.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitMain.h"
#include "unitSim_Control.h"
#include "unitUI_Boxes.h"
#include "unitRES_controls.h"

#include "unitTestSupport.h"
#include "unitTestWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::WaitFor;

// Waits out the whole ms: the predicate never holds, so WaitFor can end only by its time limit,
// and the false it then returns is dropped.
void Settle(int ms) { WaitFor([] { return false; }, ms); }
QString U8(const char* s) { return QString::fromUtf8(s); }

// Fixture whose bench and started services are shared by the suite, while devices, hooks and the
// silence limit are put back around each test. A test that unplugs a gauge has to plug it in
// again, or the tests after it find fewer gauges than they assert.
class DeviceWidgets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString folder = testsupport::scratchDir("devices-bench");
        QString message;
        // The bench is put in place before the service list starts, so the services start with the
        // virtual backend already there. A null result means the option was refused, and message
        // then holds the reason that the assertion prints.
        s_bench = ApplyVirtualOption({"Vorlane", "--virtual=" + folder + "/bench.json"}, &message);
        ASSERT_NE(s_bench, nullptr) << message.toStdString();
        s_list = new TStartupList(MakeServiceList());
        ASSERT_EQ(s_list->Start(), 0);
        RunSplashSteps(SplashSteps(), {}, {});
        // The hook takes a message box's kind and text and does nothing with them, so no box waits
        // for a user during the run. TearDownTestSuite removes it again.
        uibox::SetHook([](uibox::Kind, const QString&) {});
    }
    static void TearDownTestSuite()
    {
        uibox::SetHook({});
        // The order is the reverse of the set-up: the services stop first, then the USB backend is
        // taken out, and the bench object goes last, so nothing started on it outlives it.
        s_list->Stop();
        delete s_list;
        s_list = nullptr;
        InstallUsbBackend(nullptr);
        s_bench.reset();
    }
    void SetUp() override
    {
        TfrmMain::ResetPlugins();
        TfrmMain::SetConfirmHook([](const QString&) { return true; });
        // Restores the limit before each test, because it is static and
        // AGaugeThatStopsAnsweringShowsSoAndRecovers lowers it to 300 ms. With 8000 ms a slow poll
        // round is not taken for silence.
        TEVidgetView::SetSilenceLimitMs(8000);
    }
    void TearDown() override
    {
        TfrmMain::SetConfirmHook({});
        auto manager = GetConnectDevices();
        // Goes from the last index to the first, so that a device leaving the list during the loop
        // does not shift the ones still to be released.
        for (int i = manager->DeviceCount() - 1; i >= 0; --i) manager->ReleaseDevice(manager->DeviceItem(i));
        // Releasing may finish later than the call, so the count is waited for; the next test has
        // to start with no device in the manager.
        EXPECT_TRUE(WaitFor([&] { return manager->DeviceCount() == 0; }, 10000));
        // Deferred deletes are posted events. Sending them here destroys objects that had
        // deleteLater called on them now, not in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every gauge on the bench, connected and polling.
    static std::vector<QPointer<TEDevice>> ConnectAll()
    {
        // Makes one search point per connection kind, lets the manager turn the points into a list
        // of found gauges, then creates and starts a device for each entry. A device that fails to
        // start is left out, so the tests check the size of the result before they index it.
        auto manager = GetConnectDevices();
        TDeviceSocketParamList points;
        for (std::uint8_t kind : {ckUSB, ckOneWire, ckManchester5}) {
            auto p = std::make_unique<TDeviceSocketParam>();
            p->linkClass = kLinkClassUSB;
            p->connectionKind = kind;
            p->selected = true;
            // A search point has just the kind's text as its path. The path of the gauge itself
            // arrives below, when the found entry's point is copied into the device's link, and
            // that is the one the tests later hand to unplug.
            p->path = ConnectionKindText(kind);
            points.Add(std::move(p));
        }
        TEDeviceLocateList list;
        manager->LocatePoints(points, list);
        std::vector<QPointer<TEDevice>> out;
        for (int i = 0; i < list.Count(); ++i) {
            QPointer<TEDevice> d = manager->CreateDevice(*list.Item(i)->identity);
            if (!d) continue;
            TDevice* link = d->Link();
            // CopyFrom takes over the found point as a whole, expected type code included. A code
            // that CreateDevice has already put on the link is therefore saved first and written
            // back after; a zero means there was none, and the found point's value stays.
            const std::uint32_t expected = link->Point().expectedTypeCode;
            link->Point().CopyFrom(*list.Item(i)->point);
            if (expected) link->Point().expectedTypeCode = expected;
            // StartDevice returns 0 for success. The second test of d is needed because QPointer
            // turns null if the device is destroyed while it is being started.
            if (manager->StartDevice(d) == 0 && d) out.push_back(d);
        }
        return out;
    }

    // Shared by all tests of the fixture. They use it to unplug and plug gauges by path, and its
    // state carries over from one test to the next.
    static std::shared_ptr<vsim::SimControl> s_bench;
    static TStartupList* s_list;
};
std::shared_ptr<vsim::SimControl> DeviceWidgets::s_bench;
TStartupList* DeviceWidgets::s_list = nullptr;

}  // namespace

TEST(GaugeStatusText, StatusWordTable)
{
    // The rows show how the bits combine: 0x0020 is working and 0x1000 added to it gives quick
    // measurements; 0x0100 is waiting, with 0x0200 for time and 0x0400 for the sensor. So 0x0700 =
    // 0x0100 + 0x0200 + 0x0400 waits for either, while 0x0200 alone still reads as stopped.
    struct Row {
        std::uint16_t word;
        const char* text;
    } rows[] = {
        {0x0000, "Остановлен"},
        {0x0020, "В рабочем режиме"},
        {0x1020, "В рабочем режиме (быстрые замеры)"},
        {0x0300, "Ждем запуск по времени"},
        {0x0500, "Ждем запуск по датчику"},
        {0x0700, "Ждем запуск по времени или датчику"},
        {0x0200, "Остановлен"},  // a wait bit without the waiting state
    };
    // On a mismatch the word is printed in decimal, so 0x1020 appears as 4128.
    for (const Row& r : rows) EXPECT_EQ(ZORVStatusText(r.word), QString::fromUtf8(r.text)) << r.word;
}

TEST_F(DeviceWidgets, ListShowsLiveRowsArrangesAndLetsGoOnUnplugMidPoll)
{
    auto devices = ConnectAll();
    ASSERT_EQ(devices.size(), 3u);
    QWidget box;
    box.resize(520, 400);
    // Declared after the box, so it is destroyed before the box its widgets sit in.
    TVidgetList list(&box);
    for (auto& d : devices) ASSERT_NE(list.AddDevice(d), nullptr);
    EXPECT_EQ(list.AddDevice(devices[0]), list.Item(0));  // one widget per device
    EXPECT_EQ(list.AddDevice(&box), nullptr);             // not a device
    ASSERT_EQ(list.Count(), 3);

    // Live rows from the poll cycle.
    auto* first = qobject_cast<TEDeviceZORV_Vidget*>(list.Item(0));
    ASSERT_NE(first, nullptr);
    auto* gauge = qobject_cast<TEDeviceZORV*>(devices[0].data());
    // The target is one round above the present count, so the wait ends only after a round that
    // was completed with the widget already listening. Checking at once could read rows that no
    // report has filled yet.
    const std::uint32_t target = gauge->PollRounds() + 1;
    ASSERT_TRUE(WaitFor([&] { return gauge->PollRounds() >= target; }, 20000));
    Settle(50);
    EXPECT_TRUE(first->Caption().endsWith(QString::fromUtf8(" №") + QString::number(gauge->factory.serial)));
    // Compared with the text for the gauge's present status word, not with a fixed one, because
    // the bench decides whether the gauge is working, waiting or stopped.
    EXPECT_EQ(first->Values().Value(TEDeviceZORV_Vidget::rowStatus), ZORVStatusText(gauge->StatusWord()));
    EXPECT_NE(first->Values().Value(TEDeviceZORV_Vidget::rowTemperature), QString());
    EXPECT_NE(first->Values().Value(TEDeviceZORV_Vidget::rowClock), QString());
    EXPECT_EQ(first->Values().Name(TEDeviceZORV_Vidget::rowBattery), QString::fromUtf8("Батарея"));
    // An index outside the rows gives a marker text instead of reading past the end: "nIDX!" for a
    // name and "vIDX!" for a value. Both ends are tried, 9 above the range and -1 below it.
    EXPECT_EQ(first->Values().Name(9), QStringLiteral("nIDX!"));
    EXPECT_EQ(first->Values().Value(-1), QStringLiteral("vIDX!"));
    EXPECT_EQ(first->ButtonOf(TEDeviceZORV_Vidget::btnStartStop)->toolTip(),
              gauge->WorkEngaged() ? QString::fromUtf8("Остановить") : QString::fromUtf8("Запустить"));

    // Arrange: rows of widgets 8 apart that wrap at the box's right edge.
    list.Arrange();
    // QRect::right() is the last pixel inside, left + width - 1, hence the + 1 in the expected
    // positions. A first widget 200 wide at x = 8 has right() = 207, and the next one starts at
    // 207 + 1 + 8 = 216.
    const QRect a = list.Item(0)->GetBounds(), b = list.Item(1)->GetBounds(), c = list.Item(2)->GetBounds();
    EXPECT_EQ(a.topLeft(), QPoint(8, 8));
    // The widget sizes are not fixed here, so the test works out which layout to expect. The box
    // is 520 wide and its right() is 519: two widgets of 200 need 8 + 200 + 8 + 200 = 416 and
    // share a row, two of 260 need 536 and the second one wraps.
    if (8 + a.width() + 8 + b.width() <= box.contentsRect().right()) EXPECT_EQ(b.topLeft(), QPoint(a.right() + 1 + 8, 8));
    else EXPECT_EQ(b.topLeft(), QPoint(8, a.bottom() + 1 + 8));
    EXPECT_GE(c.top(), 8);
    EXPECT_TRUE(list.Item(0)->Status().Any(TEVidgetView::kSizable));

    // Unplug in the middle of a poll round: the widget lets go on 1327, the device goes, the list
    // forgets the widget once its owner deletes it.
    QPointer<TEVidgetView> second = list.Item(1);
    QPointer<TEDevice> secondDevice = devices[1];
    auto* g2 = qobject_cast<TEDeviceZORV*>(secondDevice.data());
    // A copy of the path, because it is needed to plug the gauge back in long after the device and
    // its link are gone.
    const QString path = secondDevice->Link()->Point().path;
    const std::uint32_t before = g2->PollRounds();
    // Waits for the counter to move, which marks the end of a round. The short pause after it then
    // places the unplug inside the following round, while requests are under way.
    ASSERT_TRUE(WaitFor([&] { return !g2 || g2->PollRounds() != before; }, 20000));
    Settle(15);  // inside the next round
    ASSERT_TRUE(s_bench->unplug(path));
    // The widget outlives its device: it drops the device pointer, takes the kDeviceGone state and
    // shows the disconnected text, but stays in the list until somebody deletes it.
    EXPECT_TRUE(WaitFor([&] { return second && second->Device() == nullptr; }, 5000));
    EXPECT_TRUE(second->Status().Any(TEVidgetView::kDeviceGone));
    EXPECT_EQ(second->Values().Value(TEDeviceZORV_Vidget::rowStatus), QString::fromUtf8("Отключен"));
    // Without a main window the test frees it, as the main window does on 1328.
    auto manager = GetConnectDevices();
    if (secondDevice) manager->ReleaseDevice(secondDevice);
    EXPECT_TRUE(WaitFor([&] { return secondDevice.isNull(); }, 5000));
    // The widget is deleted directly, without telling the list. The count of 2 right after shows
    // that the list notices the destruction by itself and keeps no dangling entry.
    delete second.data();
    EXPECT_EQ(list.Count(), 2);
    list.Arrange();
    EXPECT_EQ(list.Item(0)->GetBounds().topLeft(), QPoint(8, 8));
    // The bench is shared by the suite, so the gauge is put back; later tests assert three gauges.
    ASSERT_TRUE(s_bench->plug(path));

    // Close all: the devices are released, the widgets go.
    list.CloseAll();
    // The list is empty as soon as CloseAll returns, while the devices go in their own time and
    // are waited for. The deferred deletes are then sent while the box and the list still exist.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(WaitFor([&] { return manager->DeviceCount() == 0; }, 10000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Counts the paint requests a widget and its children get.
class PaintCounter : public QObject {
public:
    int updates = 0;
    // Counts and returns false, so the event still reaches its widget and painting goes on as
    // usual. An event filter sees just the events of the objects it is installed on, which is why
    // the test installs it on the widget and on every child.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::UpdateLater || event->type() == QEvent::Paint)
            ++updates;
        return false;
    }
};

TEST_F(DeviceWidgets, ARefreshWithNothingChangedRepaintsNothingAndKeepsThePictures)
{
    auto devices = ConnectAll();
    ASSERT_FALSE(devices.empty());
    auto* gauge = qobject_cast<TEDeviceZORV*>(devices[0].data());
    ASSERT_NE(gauge, nullptr);
    QWidget box;
    box.resize(520, 400);
    TVidgetList list(&box);
    auto* w = qobject_cast<TEDeviceZORV_Vidget*>(list.AddDevice(devices[0]));
    ASSERT_NE(w, nullptr);
    // The box has to be visible: a hidden widget gets no paint events, and the count would be zero
    // whatever RefreshView did.
    box.show();
    // The reports stop: what the widget shows stays as the last round left it.
    gauge->StopPolling();
    // Brings the widget up to the last report before anything is measured. The pause after it lets
    // the repaints already asked for run out, so they are not counted against the refreshes below.
    w->RefreshView();
    Settle(50);
    QToolButton* startStop = w->ButtonOf(TEDeviceZORV_Vidget::btnStartStop);
    // cacheKey identifies the icon's contents and changes when another picture is set. The same
    // key after the refreshes proves that the button kept its icon and was not given an
    // equal-looking new one.
    const qint64 picture = startStop->icon().cacheKey();
    PaintCounter counter;
    for (QWidget* child : w->findChildren<QWidget*>()) child->installEventFilter(&counter);
    w->installEventFilter(&counter);
    // Runs the refresh many times with the same data. A widget that wrote its texts, tips or icons
    // without comparing them first would ask for repaints here, and the counter would leave zero.
    for (int i = 0; i < 200; ++i) w->RefreshView();  // a second of link reports, before
    Settle(50);
    EXPECT_EQ(counter.updates, 0);
    EXPECT_EQ(startStop->icon().cacheKey(), picture);
    gauge->StartPolling();
}

// Each of the six buttons has a picture of its own (none the generic one), and the start/stop
// button shows the start or the stop picture by the gauge's work mode.
TEST_F(DeviceWidgets, TheButtonsShowPicturesOfTheirOwn)
{
    auto devices = ConnectAll();
    ASSERT_FALSE(devices.empty());
    auto* gauge = qobject_cast<TEDeviceZORV*>(devices[0].data());
    ASSERT_NE(gauge, nullptr);
    // Built directly, without a list or a parent. As a local it is destroyed before TearDown
    // releases the gauge it points to.
    TEDeviceZORV_Vidget w(gauge, 1);
    // QIcon has no comparison of its own, so each icon is drawn at 16 x 16 and compared pixel by
    // pixel.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    // An action number without a picture gives the generic icon, which serves as the one no button
    // may show.
    const QImage generic = picture(ActionIcon(99999));
    std::vector<QImage> shown;
    for (int tag = 1; tag <= 6; ++tag) {
        const QImage image = picture(w.ButtonOf(tag)->icon());
        EXPECT_FALSE(image.isNull()) << tag;
        EXPECT_NE(image, generic) << tag;
        // Compares the picture with all the earlier ones, so the six buttons are checked in 0 + 1
        // + 2 + 3 + 4 + 5 = 15 pairs. Tags start at 1 and the vector at 0, hence i + 1 in the
        // message.
        for (size_t i = 0; i < shown.size(); ++i) EXPECT_NE(image, shown[i]) << tag << " and " << i + 1;
        shown.push_back(image);
    }
    const QImage start = picture(ActionIcon(12)), stop = picture(ActionIcon(13));
    EXPECT_NE(start, stop);
    EXPECT_NE(stop, generic);
    w.RefreshView();
    // The expected picture follows the gauge's work mode at this moment. Start and stop were shown
    // to differ above, so a button stuck on the wrong one fails.
    EXPECT_EQ(picture(w.ButtonOf(TEDeviceZORV_Vidget::btnStartStop)->icon()), gauge->WorkEngaged() ? stop : start);
}

TEST_F(DeviceWidgets, AGaugeThatStopsAnsweringShowsSoAndRecovers)
{
    // Lowered before the widget exists, so the silence is noticed within a fraction of a second
    // instead of 8 seconds. SetUp restores the usual limit for the next test.
    TEVidgetView::SetSilenceLimitMs(300);
    auto devices = ConnectAll();
    ASSERT_FALSE(devices.empty());
    QWidget box;
    TVidgetList list(&box);
    auto* w = qobject_cast<TEDeviceZORV_Vidget*>(list.AddDevice(devices[0]));
    ASSERT_NE(w, nullptr);
    // Stopping the polling stands in for a gauge that falls silent: the device stays connected,
    // but no reports arrive. The widget then has to reach the no-answer state on its own, as no
    // event tells it so.
    devices[0]->StopPolling();
    EXPECT_TRUE(WaitFor([&] { return w->Status().Any(TEVidgetView::kNoAnswer); }, 5000));
    EXPECT_EQ(w->Values().Value(TEDeviceZORV_Vidget::rowStatus), QString::fromUtf8("Нет связи с прибором"));
    devices[0]->StartPolling();
    // The state must clear without any call on the widget: polling runs again and the first
    // reports bring it back. The row is then checked to have left the no-connection text, not for
    // one particular status.
    EXPECT_TRUE(WaitFor([&] { return !w->Status().Any(TEVidgetView::kNoAnswer); }, 20000));
    EXPECT_NE(w->Values().Value(TEDeviceZORV_Vidget::rowStatus), QString::fromUtf8("Нет связи с прибором"));
}

TEST_F(DeviceWidgets, MainWindowPanelGetsGaugeWidgetsThatFollowPlugAndUnplug)
{
    // SetUp has reset the main window's plugins, so a test that needs the device windows installs
    // them again, before the window is created.
    InstallDeviceWindows();
    auto w = std::make_unique<TfrmMain>();
    w->SetSearchOnStartup(true);
    w->show();
    ASSERT_TRUE(WaitFor([&] { return w->StartupDone(); }, 60000));
    ASSERT_EQ(w->GaugeCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(qobject_cast<TEDeviceZORV_Vidget*>(w->GaugeWidget(i)), nullptr);

    // Asks the bench for the place of the gauge with this serial number; an empty path would mean
    // the bench has no such gauge.
    const QString path = s_bench->pathOfGauge(21000001);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(s_bench->unplug(path));
    // The widgets and the devices are counted separately, because the panel and the manager each
    // let go in their own time; a widget gone while its device stayed behind would show in the
    // second wait.
    EXPECT_TRUE(WaitFor([&] { return w->GaugeCount() == 2; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return GetConnectDevices()->DeviceCount() == 2; }, 5000));
    // Plugged in again: the same gauge comes back by itself, with a widget of its own.
    ASSERT_TRUE(s_bench->plug(path));
    EXPECT_TRUE(WaitFor([&] { return w->GaugeCount() == 3; }, 10000));
    // A search with all the gauges already connected returns 0 and must add no second widget for
    // any of them.
    EXPECT_EQ(w->SearchGauges(), 0);
    EXPECT_EQ(w->GaugeCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(qobject_cast<TEDeviceZORV_Vidget*>(w->GaugeWidget(i)), nullptr);

    // "Закрыть" on a widget lets the manager release its gauge; the panel follows.
    auto* widget = qobject_cast<TEDeviceZORV_Vidget*>(w->GaugeWidget(0));
    ASSERT_NE(widget, nullptr);
    // The button ends with the widget itself being removed, so the pointer must not be used after
    // this line; the test goes on with the panel's count alone.
    widget->RunButton(TEDeviceZORV_Vidget::btnClose);
    EXPECT_TRUE(WaitFor([&] { return w->GaugeCount() == 2; }, 5000));

    w->CloseAllGauges();
    EXPECT_TRUE(WaitFor([&] { return GetConnectDevices()->DeviceCount() == 0; }, 10000));
    w->close();
    EXPECT_TRUE(WaitFor([&] { return w->isHidden(); }, 10000));
    w.reset();
}

// ---- The device choice and the connection wizard --------------------------------------------------

#include "unitEmbedded_Device_Connect.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Device_SelectDevice.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include "unitCore_StringTable.h"

namespace {

// Builds a search result by hand, so the choice can be tested without the bench. The type code
// goes into both the model and the factory parameters, and the link serial is "R" plus the number:
// Entry(0x11, "ZW1", 101) later reads "101 (MBA:1)" and "USB, R101" in the grid.
std::unique_ptr<TEDeviceLocate> Entry(std::uint32_t typeCode, const char* name, std::uint32_t serial)
{
    auto e = std::make_unique<TEDeviceLocate>();
    e->identity->model.guid = TEGUID(typeCode, 1, 2, {});
    e->identity->name.Name = QString::fromUtf8(name);
    e->identity->factory.serial = serial;
    e->identity->factory.address = 1;
    e->identity->factory.typeCode = typeCode;
    e->point = std::make_unique<TDeviceSocketParamUSB>();
    e->point->serial = QStringLiteral("R%1").arg(serial);
    return e;
}

}  // namespace

TEST(DeviceChoice, RulesTable)
{
    const TEGUID modelA(0x11, 1, 2, {}), modelB(0x22, 1, 2, {});
    // One call of Decide per row. Exactly one entry of the wanted model is taken without a
    // question; otherwise a list that is not empty is put to the user. An answer is an index into
    // the list: 5 in a list of one is out of range and comes back as -2, the same as a cancel.
    struct Row {
        const char* what;
        std::vector<std::uint32_t> types;
        TEGUID wanted;
        int answer;        // what the user answers; -100: not asked expected
        int expected;
        bool asked;
    } rows[] = {
        {"empty list", {}, modelA, 0, -1, false},
        {"one of the wanted model: no question", {0x11, 0x22}, modelA, -100, 0, false},
        {"two of the wanted model: asked", {0x11, 0x11}, modelA, 1, 1, true},
        {"no wanted model (a search): asked", {0x11}, TEGUID(), 0, 0, true},
        {"none of the wanted model: asked", {0x22, 0x33}, modelA, 1, 1, true},
        {"cancelled", {0x11, 0x11}, modelA, -2, -2, true},
        {"answer out of range", {0x22}, modelA, 5, -2, true},
    };
    for (const Row& r : rows) {
        TEDeviceLocateList list;
        for (size_t i = 0; i < r.types.size(); ++i) list.Add(Entry(r.types[i], "M", 100 + std::uint32_t(i)));
        list.wantedModel = r.wanted;
        bool asked = false;
        // The callback plays the user and records that it was called, so a right index reached
        // through a needless question still fails the row.
        const int got = devicechoice::Decide(list, [&](const TEDeviceLocateList&) {
            asked = true;
            return r.answer;
        });
        EXPECT_EQ(got, r.expected) << r.what;
        EXPECT_EQ(asked, r.asked) << r.what;
    }
    (void)modelB;
}

TEST(DeviceChoice, DialogGridAndAnswers)
{
    TEDeviceLocateList list;
    list.Add(Entry(0x11, "ZW1", 101));
    list.Add(Entry(0x11, "ZW1", 102));
    list.Add(Entry(0xABC, "", 7));
    // With blank factory parameters and an empty name, the first column falls back to the model's
    // type code as eight hex digits, and the serial column says that there is no factory data.
    list.Item(2)->identity->factory = TFactoryParams();  // no factory parameters
    list.Item(2)->identity->model.guid = TEGUID(0xABC, 1, 2, {});
    EXPECT_EQ(TfrmEDevice_SelectDevice::CellText(list, 2, 0), QStringLiteral("0x00000ABC"));
    EXPECT_EQ(TfrmEDevice_SelectDevice::CellText(list, 2, 1), QStringLiteral("No Factory"));
    EXPECT_EQ(TfrmEDevice_SelectDevice::CellText(list, 0, 1), QStringLiteral("101 (MBA:1)"));
    EXPECT_EQ(TfrmEDevice_SelectDevice::CellText(list, 0, 3), QStringLiteral("USB, R101"));
    // The list has three entries, so row 5 lies past its end and gives a placeholder text instead
    // of an access out of range.
    EXPECT_EQ(TfrmEDevice_SelectDevice::CellText(list, 5, 0), QStringLiteral("N/A"));

    int shownRows = 0;
    // The hook receives the finished dialog in place of a user, and the number it returns counts
    // as the dialog's result. It captures locals by reference, so it has to be replaced or cleared
    // before they go out of scope.
    selectdevice::SetRunHook([&](TfrmEDevice_SelectDevice& d) {
        shownRows = d.Grid()->rowCount();
        d.Grid()->selectRow(1);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(ChooseDevice(list), 1);
    EXPECT_EQ(shownRows, 3);
    selectdevice::SetRunHook([](TfrmEDevice_SelectDevice& d) {
        d.Grid()->selectRow(0);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ChooseDevice(list), -2);  // "Отказ пользователя"
    selectdevice::SetRunHook([](TfrmEDevice_SelectDevice& d) {
        d.Grid()->clearSelection();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(ChooseDevice(list), -1);  // OK with no row: nothing chosen
    TEDeviceLocateList empty;
    EXPECT_EQ(ChooseDevice(empty), -1);

    // OK takes only a row of the wanted model (any row when none is wanted); the focused row has
    // the dialog's own colour.
    struct Case {
        const char* what;
        bool wantFirstModel;
        int row;
        bool okEnabled;
    };
    // Rows 0 and 1 have type 0x11 and row 2 has 0xABC. With the model of row 0 wanted, row 1
    // enables OK and row 2 does not; with nothing wanted, row 2 is as good as any other.
    for (const Case& c : {Case{"wanted model", true, 1, true}, Case{"another model", true, 2, false},
                          Case{"no model wanted", false, 2, true}}) {
        list.wantedModel = c.wantFirstModel ? list.Item(0)->identity->model.guid : TEGUID();
        // Both start as the opposite of what is expected, so a hook that never ran would fail the
        // case instead of passing by chance.
        bool enabled = !c.okEnabled, doubleClickTook = !c.okEnabled;
        QColor focused;
        selectdevice::SetRunHook([&](TfrmEDevice_SelectDevice& d) {
            d.Grid()->selectRow(c.row);
            enabled = d.OkButton()->isEnabled();
            focused = d.Grid()->palette().color(QPalette::Active, QPalette::Highlight);
            // Sets the result to rejected first, so that an accepted result after the signal can
            // come only from the double click.
            d.setResult(QDialog::Rejected);
            emit d.Grid()->cellDoubleClicked(c.row, 0);  // acts as OK only when OK is enabled
            doubleClickTook = d.result() == QDialog::Accepted;
            return int(QDialog::Accepted);
        });
        // The hook returns Accepted even where OK is disabled. ChooseDevice must therefore check
        // the row itself: row 2 with another model wanted gives -1, not 2.
        EXPECT_EQ(ChooseDevice(list), c.okEnabled ? c.row : -1) << c.what;
        EXPECT_EQ(enabled, c.okEnabled) << c.what;
        EXPECT_EQ(doubleClickTook, c.okEnabled) << c.what;
        EXPECT_EQ(focused, QColor(205, 231, 255)) << c.what;  // TColor 16771277
    }
    selectdevice::SetRunHook({});
}

// An exception out of the connection sequence (here: out of the device choice, which both
// ConnectType and SearchPoints ask) leaves no device, gives the buttons back, and the manager keeps
// none of the wizard's callbacks.
TEST_F(DeviceWidgets, WizardSurvivesAnExceptionOutOfTheConnectionSequence)
{
    // ZW2 is a USB model; the bench's direct gauge is a ZW1, so connecting a ZW2 asks the choice.
    int zw2 = -1;
    for (int i = 0; i < GetApplicationDevices()->TypeCount(); ++i)
        if (GetApplicationDevices()->TypeItem(i)->model.guid.data1 == 0x774901F2u) zw2 = i;
    ASSERT_GE(zw2, 0);
    // The concrete class is needed because Choose, called further down, is used to see whether the
    // wizard's callback is still installed.
    auto* manager = dynamic_cast<TConnectDevices*>(GetConnectDevices().get());
    ASSERT_NE(manager, nullptr);
    for (const bool search : {false, true}) {
        SCOPED_TRACE(search ? "SearchPoints" : "ConnectType");
        selectdevice::SetRunHook([](TfrmEDevice_SelectDevice&) -> int { throw std::runtime_error("the choice failed"); });
        bool reached = false;
        // Drives the wizard from inside its modal run. A known type goes from the type page
        // straight to the work page, while a search passes the page of connection kinds first and
        // needs one of them ticked.
        connectwizard::SetRunHook([&](TfrmEDevice_Connect& w) {
            w.Next();
            if (search) {
                w.SetSeek(true);
                w.Next();
                w.TickSocketType(0, true);
            } else {
                w.SelectDeviceType(zw2);
            }
            w.Next();
            EXPECT_EQ(w.CurrentPage(), TfrmEDevice_Connect::pageWork);
            // Both conditions are needed: an action may still be waiting to begin while the wizard
            // is not busy, or be running with nothing more pending.
            EXPECT_TRUE(WaitFor([&] { return w.PendingAction() == 0 && !w.Busy(); }, 30000));
            EXPECT_EQ(w.Device(), nullptr);
            EXPECT_TRUE(w.BackButton()->isEnabled());
            EXPECT_TRUE(w.CancelButton()->isEnabled());
            EXPECT_FALSE(w.NextButton()->isEnabled());
            EXPECT_FALSE(w.FinishButton()->isEnabled());
            if (!w.Log().empty()) {
                EXPECT_EQ(w.Log().back().code, -1);
            }
            // Back leaves the work page for the welcome page, not for the page before it, so the
            // user starts over with a fresh choice.
            w.Back();
            EXPECT_EQ(w.CurrentPage(), TfrmEDevice_Connect::pageWelcome);
            // RunConnectWizard also returns null when nothing was done, so this flag proves that
            // the hook ran to its end and the exception did not cut it short.
            reached = true;
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(RunConnectWizard(), nullptr);
        EXPECT_TRUE(reached);
        EXPECT_EQ(manager->DeviceCount(), 0);
        // A later choice asks nobody: the wizard's choice callback is gone.
        int asked = 0;
        selectdevice::SetRunHook([&](TfrmEDevice_SelectDevice&) {
            ++asked;
            return int(QDialog::Accepted);
        });
        // Two models and no wanted one is a case that devicechoice::Decide puts to the user. A
        // result of -1 with nobody asked therefore shows that the manager no longer holds a
        // callback to ask with.
        TEDeviceLocateList list;
        list.Add(Entry(0x11, "A", 1));
        list.Add(Entry(0x22, "B", 2));
        EXPECT_EQ(manager->Choose(list), -1);
        EXPECT_EQ(asked, 0);
    }
    connectwizard::SetRunHook({});
    selectdevice::SetRunHook({});
}

TEST_F(DeviceWidgets, WizardFindsAGaugeBehindEachConnectionKind)
{
    selectdevice::SetRunHook([](TfrmEDevice_SelectDevice& d) {
        d.Grid()->selectRow(0);
        return int(QDialog::Accepted);
    });
    std::vector<std::uint32_t> serials;
    // Each pass ticks a single connection kind, so the gauge found can only be the one behind that
    // kind. The serial numbers are collected and compared after the loop.
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<QString> steps;
        connectwizard::SetRunHook([&](TfrmEDevice_Connect& w) {
            EXPECT_EQ(w.SocketTypeCount(), 3);
            w.Next();
            EXPECT_EQ(w.CurrentPage(), TfrmEDevice_Connect::pageSelectConnectType);
            w.SetSeek(true);
            w.Next();
            EXPECT_EQ(w.CurrentPage(), TfrmEDevice_Connect::pageSelectSocketType);
            EXPECT_FALSE(w.NextButton()->isEnabled());  // nothing ticked yet
            w.TickSocketType(kind, true);
            EXPECT_TRUE(w.NextButton()->isEnabled());
            w.Next();
            EXPECT_EQ(w.CurrentPage(), TfrmEDevice_Connect::pageWork);
            EXPECT_TRUE(WaitFor([&] { return w.PendingAction() == 0 && !w.Busy(); }, 30000));
            for (const auto& r : w.Log()) steps.push_back(r.step);
            // Leaves the wizard when nothing was found; the assertion after RunConnectWizard then
            // reports which kind failed.
            if (!w.Device()) return int(QDialog::Rejected);
            EXPECT_TRUE(w.NextButton()->isEnabled());
            // The first Next on the work page ran the search; this one starts the found gauge and
            // builds its widget, which is why the wait is repeated before Finish is checked.
            w.Next();
            EXPECT_TRUE(WaitFor([&] { return w.PendingAction() == 0 && !w.Busy(); }, 30000));
            EXPECT_NE(w.Vidget(), nullptr);
            EXPECT_TRUE(w.FinishButton()->isEnabled());
            w.FinishWizard();
            return w.result();
        });
        QPointer<TEDevice> device = RunConnectWizard();
        ASSERT_FALSE(device.isNull()) << "kind " << kind;
        EXPECT_FALSE(steps.empty());
        EXPECT_TRUE(device->status.Any(TEDevice::kConnected) || device->Link());
        serials.push_back(device->factory.serial);
        // The gauge is released and its destruction awaited before the next pass, so every search
        // begins with nothing connected.
        GetConnectDevices()->ReleaseDevice(device);
        EXPECT_TRUE(WaitFor([&] { return device.isNull(); }, 10000));
    }
    // Three different gauges: the direct one, the one behind 1-Wire, the one behind Manchester.
    std::sort(serials.begin(), serials.end());
    // unique moves repeated neighbours out and returns the new end, which equals the old end only
    // when there were none; it needs the sorted order. Serials 1, 2, 2 would give an iterator to
    // the third element and fail.
    EXPECT_EQ(std::unique(serials.begin(), serials.end()), serials.end());

    // Cancelled at the choice: no device, nothing left connected.
    selectdevice::SetRunHook([](TfrmEDevice_SelectDevice&) { return int(QDialog::Rejected); });
    // Copied out inside the hook, because the wizard is gone once RunConnectWizard returns.
    std::vector<TfrmEDevice_Connect::LogRow> log;
    connectwizard::SetRunHook([&](TfrmEDevice_Connect& w) {
        w.Next();
        w.SetSeek(true);
        w.Next();
        w.TickSocketType(0, true);
        w.Next();
        EXPECT_TRUE(WaitFor([&] { return w.PendingAction() == 0 && !w.Busy(); }, 30000));
        log = w.Log();
        EXPECT_FALSE(w.NextButton()->isEnabled());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(RunConnectWizard(), nullptr);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().result, QString::fromUtf8("Отказ пользователя"));
    EXPECT_TRUE(WaitFor([&] { return GetConnectDevices()->DeviceCount() == 0; }, 10000));
    connectwizard::SetRunHook({});
    selectdevice::SetRunHook({});
}

// The wizard's fixed texts: the welcome page from strings 5001 and 5005; the log's result column in
// bold, "Error" in red only for a failed step without a result text, as wide as its widest text + 32
// (at least 128) with the step column taking the rest; the last page's outcome texts for a start
// that works and one that fails (the gauge unplugged between the search and the start).
TEST_F(DeviceWidgets, WizardShowsItsFixedTextsAndTheLogByItsRules)
{
    selectdevice::SetRunHook([](TfrmEDevice_SelectDevice& d) {
        d.Grid()->selectRow(0);
        return int(QDialog::Accepted);
    });
    const QString q = QStringLiteral("\"");
    const QString started = U8("Подключение к прибору выполнено успешно\nПросмотрите текущие данные прибора и, если все верно,\n"
                               "нажмите ") + q + U8("Готово") + q + U8(" для работы с прибором\n\n\nЕсли данные прибора не "
                               "соответствуют необходимому\nнажмите ") + q + U8("Назад") + q + U8(" для поиска другого прибора\n\n\n"
                               "Нажмите ") + q + U8("Отмена") + q + U8(" для отказа от работы с прибором");
    const QString failed = U8("Не удалось подключиться к прибору\n\n\nНажмите ") + q + U8("Назад") + q +
                           U8(" для поиска другого прибора\n\n\nНажмите ") + q + U8("Отмена") + q + U8(" для отказа от работы с прибором");
    for (const bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "unplugged before the start" : "started");
        // Lives outside the hook because the gauge has to be plugged back in after the wizard has
        // closed.
        QString path;
        connectwizard::SetRunHook([&](TfrmEDevice_Connect& w) {
            // The wizard gets a size and is shown, since the column widths checked below depend on
            // a viewport that has been laid out.
            w.resize(620, 440);
            w.show();
            auto* explain = w.findChild<QLabel*>(QStringLiteral("lblExplain"));
            auto* proceed = w.findChild<QLabel*>(QStringLiteral("lblProceed"));
            // The string table breaks lines with carriage returns and the label with line feeds,
            // so the expected text is converted before the comparison.
            EXPECT_TRUE(explain && explain->text() == QString(BuiltinString(5001)).replace(QLatin1Char('\r'), QLatin1Char('\n')));
            EXPECT_TRUE(explain && explain->text().startsWith(U8("Этот мастер помогает выполнить все необходимые операции\n")));
            EXPECT_TRUE(explain && explain->text().endsWith(U8("\n\n• регистрация прибора в системе")));
            EXPECT_TRUE(proceed && proceed->text() == U8("Для продолжения нажмите кнопку 'Далее >'"));
            w.Next();
            w.SetSeek(true);
            w.Next();
            w.TickSocketType(0, true);
            w.Next();
            EXPECT_TRUE(WaitFor([&] { return w.PendingAction() == 0 && !w.Busy(); }, 30000));
            QTreeWidget* log = w.LogView();
            EXPECT_EQ(log->topLevelItemCount(), int(w.Log().size()));
            QFont bold = log->font();
            bold.setBold(true);
            int widest = 0;
            for (int i = 0; i < log->topLevelItemCount(); ++i) {
                const auto& row = w.Log()[size_t(i)];
                QTreeWidgetItem* item = log->topLevelItem(i);
                // A result text wins whatever the code is. Without one, -1 reads "Error" in red, 1
                // reads "OK" and 0 leaves the cell empty. A cancelled choice has a text of its
                // own, so it is not red.
                const QString expected = !row.result.isEmpty() ? row.result
                                         : row.code < 0        ? QStringLiteral("Error")
                                         : row.code > 0        ? QStringLiteral("OK")
                                                               : QString();
                EXPECT_EQ(item->text(0), row.step);
                EXPECT_EQ(item->text(1), expected) << i;
                EXPECT_TRUE(item->font(1).bold()) << i;
                const bool red = item->foreground(1).color() == QColor(Qt::red);
                EXPECT_EQ(red, row.result.isEmpty() && row.code < 0) << i;
                // Measured with the bold font, because that is how the column is drawn; the plain
                // font would give a narrower width and a false mismatch.
                widest = std::max(widest, QFontMetrics(bold).horizontalAdvance(expected));
            }
            // A widest text of 80 pixels gives 112 and is raised to 128; one of 120 gives 152 and
            // is used as it is.
            EXPECT_EQ(log->columnWidth(1), std::max(widest + 32, 128));
            EXPECT_EQ(log->columnWidth(0), log->viewport()->width() - log->columnWidth(1));
            if (!w.Device()) return int(QDialog::Rejected);
            path = w.Device()->Link()->Point().path;
            if (unplug) {
                EXPECT_TRUE(s_bench->unplug(path));
                // Gives the device up to 3 seconds to notice the unplug. The result is not
                // checked, because the start that follows must fail in either case.
                WaitFor([&] { return !w.Device() || !w.Device()->status.Any(TEDevice::kConnected); }, 3000);
            }
            w.Next();
            EXPECT_TRUE(WaitFor([&] { return w.PendingAction() == 0 && !w.Busy(); }, 30000));
            EXPECT_EQ(w.ConnectedDevice()->text(), unplug ? failed : started);
            EXPECT_FALSE(w.OutcomePicture()->pixmap().isNull());
            // The two runs are mirror images: after a good start Finish is enabled and both device
            // and widget exist, after a failed one Finish is disabled and neither is left.
            EXPECT_EQ(w.FinishButton()->isEnabled(), !unplug);
            EXPECT_EQ(w.Device() == nullptr, unplug);
            EXPECT_EQ(w.Vidget() == nullptr, unplug);
            if (unplug) return int(QDialog::Rejected);
            w.FinishWizard();
            return w.result();
        });
        QPointer<TEDevice> device = RunConnectWizard();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(device.isNull(), unplug);
        if (device) GetConnectDevices()->ReleaseDevice(device);
        // Puts the gauge back on the shared bench; without it the next test would look for a gauge
        // that is not there.
        if (unplug) EXPECT_TRUE(s_bench->plug(path));
        EXPECT_TRUE(WaitFor([&] { return GetConnectDevices()->DeviceCount() == 0; }, 10000));
    }
    connectwizard::SetRunHook({});
    selectdevice::SetRunHook({});
}

// ---- The measurement list working with a connected gauge -------------------------------------------

#include "unitDictionary_View.h"
#include "unitEDevice_MFD_ZORV_Dialog_Main.h"
#include "unitGauge_DialogHooks.h"
#include "unitGauge_Dialogs.h"
#include "unitMeasureDataVide_ZORV.h"
#include "unitZORV_Resource.h"

// A click on the dictionary's header changes the sort; the main window's ascending and descending
// ticks follow it at once.
TEST_F(DeviceWidgets, ADictionaryHeaderClickMovesTheMainWindowsSortTicks)
{
    InstallDictionaryWindow();
    auto w = std::make_unique<TfrmMain>();
    // No gauges are needed here, so the startup search is switched off and the window is ready
    // sooner.
    w->SetSearchOnStartup(false);
    w->show();
    ASSERT_TRUE(WaitFor([&] { return w->StartupDone(); }, 60000));
    auto* dictionary = dynamic_cast<TDictionaryView*>(w->Dictionary());
    ASSERT_NE(dictionary, nullptr);
    QAction* asc = w->Action(QStringLiteral("actDictOrderByAsc"));
    QAction* desc = w->Action(QStringLiteral("actDictOrderByDesc"));
    ASSERT_TRUE(asc && desc);
    QHeaderView* header = dictionary->Tree()->header();
    // Clicking the column that is already sorted turns the direction round, while another column
    // would change the sort key. Two clicks cover both directions and end where they began.
    const int column = dictionary->SortBy();
    for (int click = 0; click < 2; ++click) {
        const bool wasAscending = dictionary->Ascending();
        // Emits the header's signal directly instead of sending a mouse click, so the test does
        // not depend on where the section is drawn. The ticks are checked with no wait between, as
        // they must follow at once.
        emit header->sectionClicked(column);
        EXPECT_EQ(dictionary->Ascending(), !wasAscending) << click;
        EXPECT_EQ(asc->isChecked(), dictionary->Ascending()) << click;
        EXPECT_EQ(desc->isChecked(), !dictionary->Ascending()) << click;
    }
    w->close();
    EXPECT_TRUE(WaitFor([&] { return w->isHidden(); }, 10000));
    w.reset();
}

// "Из прибора" and "Загрузить" of the measurement list: several connected gauges give the device
// choice, one is taken at once, none asks whether to search (and a gauge found by hand is taken);
// the gauge obtained opens its main dialog.
TEST_F(DeviceWidgets, MeasureListWorksWithAConnectedGauge)
{
    InstallDeviceWindows();
    InstallGaugeDialogs();
    InstallDictionaryWindow();
    std::vector<QPointer<TEDevice>> opened;
    // Takes the place of showing the dialog: the gauge behind it is noted and the call returns at
    // once. A dialog of another class is noted as null, so it would fail the comparisons below.
    gaugedialog::Hooks().runModal = [&](QDialog& dialog) {
        auto* main = qobject_cast<TfrmEDevice_MFD_ZORV_Dialog_Main*>(&dialog);
        opened.emplace_back(main ? main->Device() : nullptr);
    };
    QStringList asked;
    bool answer = true;
    // Notes each question and returns whatever answer holds at that moment, so the test switches
    // between Yes and No by changing the variable.
    TfrmMain::SetConfirmHook([&](const QString& question) {
        asked << question;
        return answer;
    });
    int choices = 0;
    QStringList listed;
    int pick = 1;
    // One hook serves the whole test: pick is the row to take, and a negative value cancels. The
    // serial column is copied each time, so listed always shows the latest choice.
    selectdevice::SetRunHook([&](TfrmEDevice_SelectDevice& d) {
        ++choices;
        listed.clear();
        for (int row = 0; row < d.Grid()->rowCount(); ++row)
            listed << (d.Grid()->item(row, 1) ? d.Grid()->item(row, 1)->text() : QString());
        if (pick < 0) return int(QDialog::Rejected);
        d.Grid()->selectRow(pick);
        return int(QDialog::Accepted);
    });

    auto w = std::make_unique<TfrmMain>();
    w->SetSearchOnStartup(true);
    w->show();
    ASSERT_TRUE(WaitFor([&] { return w->StartupDone(); }, 60000));
    auto manager = GetConnectDevices();
    ASSERT_EQ(manager->DeviceCount(), 3);
    // The gauges are registered: the dictionary shows them; the first one's list is opened.
    w->RefreshDictionary();
    auto* dictionary = dynamic_cast<TDictionaryView*>(w->Dictionary());
    ASSERT_NE(dictionary, nullptr);
    TEDevice* first = manager->DeviceItem(0);
    // Focusing the gauge's row in the dictionary makes the main window show that gauge's
    // measurement list, which MeasureArea returns on the next line.
    dictionary->Focus(dictionary->Items().FindDevice(first->Identity().model.guid, first->factory.serial));
    auto* list = qobject_cast<TMeasureDataVide_ZORV*>(w->MeasureArea());
    ASSERT_NE(list, nullptr);

    // Three gauges: the choice lists them all with their serial numbers; the second is opened.
    QPointer<TEDevice> second = manager->DeviceItem(1);
    list->Resource()->actMeasureAddDevice->trigger();
    EXPECT_EQ(choices, 1);
    ASSERT_EQ(listed.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(listed[i].startsWith(QString::number(manager->DeviceItem(i)->factory.serial))) << listed[i].toStdString();
    ASSERT_EQ(opened.size(), 1u);
    // Row 1 was picked, and the choice lists the gauges in the manager's order, so the dialog must
    // belong to DeviceItem(1).
    EXPECT_EQ(opened[0], second);
    EXPECT_TRUE(asked.isEmpty());
    // Cancelled: nothing opens.
    pick = -1;
    // The other action goes through the same choice. The cancel raises the number of choices to 2
    // but leaves the number of opened dialogs at 1.
    list->Resource()->actMeasureAdd->trigger();
    EXPECT_EQ(choices, 2);
    EXPECT_EQ(opened.size(), 1u);

    // One gauge: no choice, its dialog opens.
    manager->ReleaseDevice(manager->DeviceItem(2));
    // The higher index was released first, so index 0 still means the same gauge here and the
    // second one is left.
    manager->ReleaseDevice(manager->DeviceItem(0));
    ASSERT_TRUE(WaitFor([&] { return manager->DeviceCount() == 1; }, 10000));
    QPointer<TEDevice> only = manager->DeviceItem(0);
    list->Resource()->actMeasureAddDevice->trigger();
    EXPECT_EQ(choices, 2);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], only);

    // None: the question; No leaves it there, Yes runs the connection wizard and its gauge opens.
    manager->ReleaseDevice(only);
    ASSERT_TRUE(WaitFor([&] { return manager->DeviceCount() == 0; }, 10000));
    answer = false;
    list->Resource()->actMeasureAddDevice->trigger();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Нет подключенных приборов\nВыполнить поиск?"));
    EXPECT_EQ(opened.size(), 2u);
    answer = true;
    // The earlier cancel left pick at -1. The wizard's search asks the same choice hook, so
    // without this line the found gauge would be refused.
    pick = 0;
    bool wizardRan = false;
    connectwizard::SetRunHook([&](TfrmEDevice_Connect& wizard) {
        wizardRan = true;
        wizard.Next();
        wizard.SetSeek(true);
        wizard.Next();
        wizard.TickSocketType(0, true);  // USB: the direct gauge
        wizard.Next();
        EXPECT_TRUE(WaitFor([&] { return wizard.PendingAction() == 0 && !wizard.Busy(); }, 30000));
        if (!wizard.Device()) return int(QDialog::Rejected);
        wizard.Next();
        EXPECT_TRUE(WaitFor([&] { return wizard.PendingAction() == 0 && !wizard.Busy(); }, 30000));
        wizard.FinishWizard();
        return wizard.result();
    });
    list->Resource()->actMeasureAddDevice->trigger();
    EXPECT_TRUE(wizardRan);
    EXPECT_EQ(asked.size(), 2);
    ASSERT_EQ(manager->DeviceCount(), 1);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], QPointer<TEDevice>(manager->DeviceItem(0)));
    // The USB kind leads to the direct gauge, recognised by its serial number; the panel has
    // received it as well and shows one widget.
    EXPECT_EQ(manager->DeviceItem(0)->factory.serial, 21000001u);
    EXPECT_EQ(w->GaugeCount(), 1);

    // The hooks capture locals of this test by reference, so they are removed before those go out
    // of scope. The confirmation gets a plain yes in place of its hook, for any question asked
    // while the window closes.
    connectwizard::SetRunHook({});
    selectdevice::SetRunHook({});
    gaugedialog::Hooks().runModal = {};
    TfrmMain::SetConfirmHook([](const QString&) { return true; });
    w->CloseAllGauges();
    w->close();
    EXPECT_TRUE(WaitFor([&] { return w->isHidden(); }, 10000));
    w.reset();
}

// A gauge already shown in the connected panel is not connected a second time by the wizard, on
// either road: the known type (connect at once) and the search of a connection kind. The choice
// offers it as it is, the wizard says so and ends without a device; the panel keeps one widget and
// the manager one device per gauge. The panel asked to add the same gauge again brings the first
// widget forward instead.
TEST_F(DeviceWidgets, AGaugeConnectedAlreadyIsNotConnectedAgain)
{
    InstallDeviceWindows();
    auto w = std::make_unique<TfrmMain>();
    w->SetSearchOnStartup(true);
    w->show();
    ASSERT_TRUE(WaitFor([&] { return w->StartupDone(); }, 60000));
    ASSERT_EQ(w->GaugeCount(), 3);
    auto manager = GetConnectDevices();
    ASSERT_EQ(manager->DeviceCount(), 3);
    QPointer<TEDevice> direct;
    for (int i = 0; i < manager->DeviceCount(); ++i)
        if (manager->DeviceItem(i)->Identity().connectionKind == ckUSB) direct = manager->DeviceItem(i);
    ASSERT_FALSE(direct.isNull());
    int typeRow = -1;
    for (int i = 0; i < GetApplicationDevices()->TypeCount(); ++i)
        if (GetApplicationDevices()->TypeItem(i)->TypeCode() == direct->factory.typeCode &&
            GetApplicationDevices()->TypeItem(i)->connectionKind == ckUSB)
            typeRow = i;
    ASSERT_GE(typeRow, 0);

    selectdevice::SetRunHook([](TfrmEDevice_SelectDevice& d) {
        d.Grid()->selectRow(0);
        return int(QDialog::Accepted);
    });
    for (bool search : {false, true}) {
        SCOPED_TRACE(search ? "search" : "known type");
        std::vector<TfrmEDevice_Connect::LogRow> log;
        // Starts as true, so a wizard that never ran fails the check below instead of looking like
        // a refusal.
        bool gotDevice = true;
        connectwizard::SetRunHook([&](TfrmEDevice_Connect& wz) {
            wz.Next();
            if (search) {
                wz.SetSeek(true);
                wz.Next();
                wz.TickSocketType(0, true);  // USB
            } else {
                wz.SetSeek(false);
                wz.SelectDeviceType(typeRow);
            }
            wz.Next();
            EXPECT_TRUE(WaitFor([&] { return wz.PendingAction() == 0 && !wz.Busy(); }, 30000));
            log = wz.Log();
            gotDevice = wz.Device() != nullptr;
            EXPECT_FALSE(wz.NextButton()->isEnabled());
            return int(QDialog::Rejected);
        });
        // The action returns after the wizard has closed, so the log and the flag filled by the
        // hook can be read on the next lines.
        w->Action(QStringLiteral("actDeviceConnect"))->trigger();
        EXPECT_FALSE(gotDevice);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().result, QString::fromUtf8("Прибор уже подключен"));
        EXPECT_EQ(log.back().code, -1);
        // Gives a late device or widget time to appear. Counting at once could pass before a
        // second connection had reached the panel.
        Settle(200);
        EXPECT_EQ(manager->DeviceCount(), 3);
        EXPECT_EQ(w->GaugeCount(), 3);
        // The guarded pointer is still set, so the refusal has left the first device alive and not
        // replaced it by a new one.
        EXPECT_FALSE(direct.isNull());
    }
    connectwizard::SetRunHook({});
    selectdevice::SetRunHook({});

    // The same device handed to the panel again: still one widget, the first one focused.
    w->AddGauge(direct);
    // The panel recognises the device by the widget it already has, so the count stays at 3.
    EXPECT_EQ(w->GaugeCount(), 3);

    w->CloseAllGauges();
    EXPECT_TRUE(WaitFor([&] { return GetConnectDevices()->DeviceCount() == 0; }, 10000));
    w->close();
    EXPECT_TRUE(WaitFor([&] { return w->isHidden(); }, 10000));
    w.reset();
}
