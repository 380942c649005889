// The run-to-work wizard on the virtual bench through the real link: the opening checks, the quick
// scheme's task, the page that follows and the moments' checks as tables; a whole start on a bench
// gauge (work mode, the written scheme, a set clock), a start by a typed calendar moment, and
// unplugging the gauge on a page and during the scheme write.
#include "unitEDevice_MFD_ZORV_Dialog_RunToWork.h"
#include "unitRunToWork.h"
#include "unitRunToWork_Logic.h"

#include "unitApp_MainPlugins.h"
#include "unitApp_Services.h"
#include "unitApp_Startup.h"
#include "unitApp_Virtual.h"
#include "UsbBackend.h"
#include "unitDevice_Manager.h"
#include "unitDevice_Manager_Locate.h"
#include "unitEDevice_MFD_ZORV.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitEmbedded_Sheme_Manager.h"
#include "unitGauge_DialogHooks.h"
#include "unitMain.h"
#include "unitSchemes_Encoding.h"
#include "unitSim_Control.h"
#include "unitSim_Fault.h"
#include "unitSim_GaugeCore.h"
#include "unitUI_Boxes.h"

#include "unitTestSupport.h"
#include "unitTestWait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace runtowork;

namespace {

using testsupport::WaitFor;

// Decodes the literal as UTF-8, which the Cyrillic texts compared below need; a Latin-1 conversion
// would turn each letter into two wrong characters.
QString U(const char* text) { return QString::fromUtf8(text); }

// A wall time `seconds` from now, on whole minutes (the edits hold minutes).
TWallTime FromNow(std::int64_t seconds)
{
    // The sum is made in 64 bits so that a negative offset cannot wrap, then the division drops
    // the odd seconds: 4600 becomes 76 * 60 = 4560. The result can lie up to 59 seconds earlier
    // than asked, so callers ask for offsets of an hour or more to stay clear of the present.
    const std::int64_t at = (std::int64_t(devicetime::nowDevice()) + seconds) / 60 * 60;
    return devicetime::fromSeconds(at);
}

// One task every channel of the kind every 10 s, from the start of work, ring recording.
std::unique_ptr<TEDeviceZORVSheme> OneTaskSheme(TEDeviceZORV* g)
{
    // The caller owns the scheme and must keep it alive while a gauge command or a library hook
    // holds its raw pointer. The task made by NewQuery() belongs to the scheme and goes with it.
    auto sheme = std::make_unique<TEDeviceZORVSheme>(g->Identity().group.guid, g->ChannelMask());
    auto* q = static_cast<TEDeviceZORVQuery*>(sheme->NewQuery());
    // The pressure compensation bit is taken out of the mask, and the same bits go into both
    // words, so whatever is measured is also recorded.
    q->Record.Params.Measure = q->Record.Params.Write = std::int32_t(g->ChannelMask() & ~zorvchannel::kPressureComp);
    q->Record.Params.Period = 10;
    q->Record.Params.PeriodUOM = timeunit::kSecond;
    q->Record.Begin.Condition = zorvbegin::kAtOnce;
    q->Record.End.Condition = zorvend::kForever;
    return sheme;
}

// The bench, the services and the simulated gauge live for the whole suite, while each test finds,
// connects and releases its own device object. What a test changes on the bench therefore reaches
// the next one unless TearDown() or Connect() puts it right.
class RunToWork : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString folder = testsupport::scratchDir("runtowork-bench");
        QString message;
        // The bench is put in place before the service list starts, so the services come up with
        // it already there. TearDownTestSuite() goes the other way round.
        s_bench = ApplyVirtualOption({"Vorlane", "--virtual=" + folder + "/bench.json"}, &message);
        ASSERT_NE(s_bench, nullptr) << message.toStdString();
        s_list = new TStartupList(MakeServiceList());
        ASSERT_EQ(s_list->Start(), 0);
        RunSplashSteps(SplashSteps(), {}, {});
        // The pace is a static setting and not one of a single gauge, so TearDownTestSuite() has
        // to put 100 back.
        TEDeviceZORV::SetPacePercent(0);
    }
    static void TearDownTestSuite()
    {
        TEDeviceZORV::SetPacePercent(100);
        // The services stop first, then the USB backend is taken away, and the bench is let go
        // last, so that nothing still running is left with a backend or bench that has gone.
        s_list->Stop();
        delete s_list;
        s_list = nullptr;
        InstallUsbBackend(nullptr);
        s_bench.reset();
    }
    void SetUp() override
    {
        // Message texts are collected here, so a test can check what the operator would have been
        // told without anyone having to answer a box.
        uibox::SetHook([this](uibox::Kind, const QString& text) { boxes << text; });
        // Answers every question for a moment with a refusal and counts it. Tests that start work
        // expect the count to stay 0, because the wizard must already have put any moment into the
        // task.
        TEDeviceZORV::SetAskMoment([this](const QString&, const QString&, TWallTime&) {
            ++asked;
            return false;
        });
    }
    void TearDown() override
    {
        // Hooks go before anything else: their lambdas capture this fixture or locals of the test
        // body, and those locals no longer exist here.
        if (auto library = GetApplicationEmbeddedShemes()) library->SetWindowHooks({});
        SetRunToWorkHook({});
        TEDeviceZORV::SetAskMoment({});
        uibox::SetHook({});
        auto manager = GetConnectDevices();
        // Counts down from the end because a release may shorten the list, and the lower indexes
        // stay valid then. The list need not be empty at once, so the wait below gives the removal
        // time to finish.
        for (int i = manager->DeviceCount() - 1; i >= 0; --i) manager->ReleaseDevice(manager->DeviceItem(i));
        EXPECT_TRUE(WaitFor([&] { return manager->DeviceCount() == 0; }, 10000));
        // Objects given to deleteLater() are destroyed only when their DeferredDelete event is
        // delivered, and ordinary event processing in a nested wait may hold it back. Sending it
        // here frees them before the next test begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Faults are cleared before the gauge is plugged back, so that no leftover rule can act on
        // it. After an unplugging test the next search would find nothing without this; the path
        // is empty when Connect() failed before it learned it.
        s_bench->clearFaults();
        if (!path.isEmpty()) s_bench->plug(path);
    }

    // The wellhead gauge on the bench's direct USB point, connected, stopped and polling.
    TEDeviceZORV* Connect()
    {
        // Searches the USB points, creates and starts the first device found, waits for a poll and
        // stops the gauge if it is working. Any failed step gives nullptr, which callers assert
        // on. On the way it fills `path` and `core`, the test's handles to the bench side of the
        // same gauge.
        auto manager = GetConnectDevices();
        TDeviceSocketParamList points;
        AddUsbSearchPoints(points, {ckUSB});
        TEDeviceLocateList list;
        manager->LocatePoints(points, list);
        if (list.Count() < 1) return nullptr;
        // Held through a QPointer because the device object may be destroyed while it is being
        // started; the check after StartDevice() looks at the pointer as well as at the code.
        QPointer<TEDevice> d = CreateLocatedDevice(*manager, *list.Item(0));
        if (!d) return nullptr;
        TDevice* link = d->Link();
        if (manager->StartDevice(d) != 0 || !d) return nullptr;
        auto* g = qobject_cast<TEDeviceZORV*>(d.data());
        if (!g) return nullptr;
        path = link->Point().path;
        core = s_bench->gauge(g->factory.serial);
        if (core) core->edit([](vsim::GaugeState& s) { s.knobs.instantBusy = true; });
        if (!WaitPolled(g)) return nullptr;
        // An earlier test may have left it working.
        if (g->WorkEngaged() && (g->ExecuteCommand(104) != 0 || !WaitPolled(g))) return nullptr;
        return g;
    }
    static bool WaitPolled(TEDeviceZORV* g, std::uint32_t rounds = 1)
    {
        QPointer<TEDeviceZORV> guard(g);
        // The target is counted from the rounds done at the call: with 7 done and one asked for,
        // the wait ends at 8. A gauge destroyed meanwhile ends the wait at once, and the last `&&
        // guard` turns that into false.
        const std::uint32_t target = g->PollRounds() + rounds;
        return WaitFor([&] { return !guard || guard->PollRounds() >= target; }, 20000) && guard;
    }
    static bool WriteSheme(TEDeviceZORV* g, TEDeviceZORVSheme& sheme)
    {
        // Command 402 takes the scheme through a raw pointer set on the gauge beforehand. It is
        // reset straight after, because the test owns the scheme and may destroy it while the
        // gauge lives on.
        g->SetCommandSheme(&sheme);
        const int code = g->ExecuteCommand(402);
        g->SetCommandSheme(nullptr);
        return code == 0;
    }
    static bool WaitFinished(TfrmEDevice_MFD_ZORV_Dialog_RunToWork& w)
    {
        QPointer<TfrmEDevice_MFD_ZORV_Dialog_RunToWork> guard(&w);
        // True means only that the work is over, not that it went well: a window that was hidden
        // or destroyed ends the wait too. Callers look at Result() or the log to tell these apart.
        return WaitFor([&] { return !guard || guard->Finished() || !guard->isVisible(); }, 30000);
    }
    // On the options page: types the start moment, goes on and waits for the work to succeed.
    static void StartAt(TfrmEDevice_MFD_ZORV_Dialog_RunToWork& w, const TWallTime& at)
    {
        // A failed ASSERT leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(w.CurrentPage(), kOptions);
        // Date and time are two edits, so between the two lines the moment can be a wrong one. At
        // 23:00 a start three hours ahead is 02:00 tomorrow, and only both edits together say so;
        // the Next button is therefore checked after the second.
        w.momentStartDate->setDate(at.date());
        w.momentStartTime->setTime(at.time());
        ASSERT_TRUE(w.NextButton()->isEnabled()) << w.InfoText().toStdString();
        w.Next();
        ASSERT_TRUE(WaitFinished(w));
        ASSERT_EQ(w.Result(), 0) << w.LogText().toStdString();
    }

    static std::shared_ptr<vsim::SimControl> s_bench;
    static TStartupList* s_list;
    QStringList boxes;
    int asked = 0;
    // The gauge's place on the bench, kept apart from the device object because it is still needed
    // when that object is gone: fault rules and unplug() name the gauge by it, and TearDown()
    // plugs it back.
    QString path;
    // The simulated gauge itself. Tests read and change its state here directly, past the link, to
    // check what really arrived. It can be empty when the bench has no gauge with the serial read,
    // so tests that rely on it from the start assert it first.
    std::shared_ptr<vsim::GaugeCore> core;
};
std::shared_ptr<vsim::SimControl> RunToWork::s_bench;
TStartupList* RunToWork::s_list = nullptr;

}  // namespace

// ---- Tables without a gauge ---------------------------------------------------------------------

TEST(RunToWorkLogic, QuickTaskFromTheChoices)
{
    const TWallTime start{2031, 3, 4, 5, 6};
    const TWallTime stop{2031, 3, 5, 7, 8};
    // The begin and end conditions are written as plain numbers, not as the named constants, so
    // the table also pins the values that go into the task.
    struct Row {
        const char* name;
        TQuickChoice choice;
        std::uint16_t begin;
        std::int32_t time, timeUnit;
        std::uint16_t end;
        std::int32_t value, valueUnit;
    };
    // Fills every field, also those the chosen start and stop do not use. The row "at once, ring"
    // carries a delay of 2 hours and a stop after 3 days, yet expects zeros, which proves that
    // unused choices do not leak into the task.
    const auto choice = [&](TQuickChoice::Start s, TQuickChoice::Stop e) {
        TQuickChoice c;
        c.channels = 8 | 16 | 96;
        c.period = 30;
        c.periodUnit = timeunit::kSecond;
        c.start = s;
        c.delay = 2;
        c.delayUnit = timeunit::kHour;
        c.startAt = start;
        c.stop = e;
        c.after = 3;
        c.afterUnit = timeunit::kDay;
        c.stopAt = stop;
        return c;
    };
    // A calendar moment goes into the task as device seconds in a signed 32-bit field, the same
    // field that holds the length of a delay. Its unit is then 0.
    const auto at = [](const TWallTime& w) { return std::int32_t(devicetime::toDevice(w)); };
    const Row rows[] = {
        {"at once, ring", choice(TQuickChoice::kAtOnce, TQuickChoice::kNever), 1, 0, 0, 1, 0, 0},
        {"delay, after", choice(TQuickChoice::kDelay, TQuickChoice::kAfter), 8, 2, timeunit::kHour, 4, 3, timeunit::kDay},
        {"time, time", choice(TQuickChoice::kAtTime, TQuickChoice::kAtStopTime), 2, at(start), 0, 8, at(stop), 0},
        {"at once, time", choice(TQuickChoice::kAtOnce, TQuickChoice::kAtStopTime), 1, 0, 0, 8, at(stop), 0},
    };
    for (const Row& r : rows) {
        const TEDeviceZORVQueryRecord t = QuickTask(r.choice);
        SCOPED_TRACE(r.name);
        EXPECT_EQ(t.Params.Measure, 8 | 16 | 96);
        EXPECT_EQ(t.Params.Write, 8 | 16 | 96);
        EXPECT_EQ(t.Params.Period, 30);
        EXPECT_EQ(t.Params.PeriodUOM, timeunit::kSecond);
        EXPECT_EQ(t.Begin.Condition, r.begin);
        EXPECT_EQ(t.Begin.Time, r.time);
        EXPECT_EQ(t.Begin.TimeUOM, r.timeUnit);
        EXPECT_EQ(t.End.Condition, r.end);
        EXPECT_EQ(t.End.Value, r.value);
        EXPECT_EQ(t.End.ValueUOM, r.valueUnit);
        // Nothing else is set: no sensor conditions, no exits.
        EXPECT_EQ(t.Begin.Sensor, 0);
        EXPECT_EQ(t.End.Sensor, 0);
        EXPECT_EQ(t.End.QueryE, 0);
        EXPECT_EQ(t.End.QueryB, 0);
    }
}

TEST(RunToWorkLogic, ChannelRowsFollowTheMask)
{
    const std::vector<TChannelRow> wellhead = ChannelRows(zorvchannel::kWellheadMask);
    ASSERT_EQ(wellhead.size(), 3u);
    EXPECT_EQ(wellhead[0].bits, 8u);
    EXPECT_EQ(wellhead[1].bits, 16u);
    // Both pressure bits, 32 and 64, share one row, so the operator ticks pressure once and gets
    // 96.
    EXPECT_EQ(wellhead[2].bits, 96u);
    const std::vector<TChannelRow> downhole = ChannelRows(zorvchannel::kDownholeMask);
    ASSERT_EQ(downhole.size(), 4u);
    EXPECT_EQ(downhole[3].bits, 128u);
    // A mask with one pressure bit offers only that bit.
    const std::vector<TChannelRow> one = ChannelRows(8 | 32);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[1].bits, 32u);
}

TEST(RunToWorkLogic, NextPageTable)
{
    TEDeviceZORVQueryRecord plain;
    plain.Begin.Condition = zorvbegin::kAtOnce;
    plain.End.Condition = zorvend::kForever;
    TEDeviceZORVQueryRecord calendarStart = plain;
    calendarStart.Begin.Condition = zorvbegin::kCalendar;
    TEDeviceZORVQueryRecord calendarStop = plain;
    calendarStop.End.Condition = zorvend::kCalendar;
    // `task` is null where there is no task 1 to go by, and `next` is -1 where the wizard cannot
    // go on. From the choice page a calendar start or stop leads to the options page, and a plain
    // task goes straight to work. The quick page skips the options even with a calendar start,
    // because its moments are typed on that page.
    struct Row {
        int page, option;
        const TEDeviceZORVQueryRecord* task;
        int next;
    } rows[] = {
        {kWelcome, kKeepCurrent, nullptr, kChoice},
        {kChoice, kKeepCurrent, &plain, kWork},
        {kChoice, kFromLibrary, &plain, kWork},
        {kChoice, kKeepCurrent, &calendarStart, kOptions},
        {kChoice, kFromLibrary, &calendarStop, kOptions},
        {kChoice, kKeepCurrent, nullptr, -1},
        {kChoice, kQuickScheme, nullptr, kQuick},
        {kQuick, kQuickScheme, &calendarStart, kWork},
        {kOptions, kKeepCurrent, &calendarStart, kWork},
        {kWork, kKeepCurrent, &plain, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NextPage(r.page, r.option, r.task), r.next) << "page " << r.page << " option " << r.option;
}

TEST(RunToWorkLogic, MomentProblemsTable)
{
    const std::uint32_t now = 1'000'000;
    // `problems` is the number of complaints expected with the clock at 1,000,000. A start at
    // exactly that second is already too late, while a start of 0 means not typed yet and passes.
    // The stop must lie strictly after the start: with a start of 1,000,600, a stop of 1,000,660
    // passes, and 1,000,600 and 1,000,300 do not. With 900,000 and 950,000 the order is right, so
    // only the two past moments count.
    struct Row {
        const char* name;
        std::uint16_t begin;
        std::int32_t start;
        std::uint16_t end;
        std::int32_t stop;
        int problems;
    } rows[] = {
        {"nothing by calendar", 1, 0, 1, 0, 0},
        {"start ahead", 2, 1'000'600, 1, 0, 0},
        {"start still to be asked", 2, 0, 1, 0, 0},
        {"start past", 2, 999'000, 1, 0, 1},
        {"start now", 2, 1'000'000, 1, 0, 1},
        {"stop ahead", 1, 0, 8, 1'000'600, 0},
        {"stop past", 1, 0, 8, 999'999, 1},
        {"stop after start", 2, 1'000'600, 8, 1'000'660, 0},
        {"stop before start", 2, 1'000'600, 8, 1'000'300, 1},
        {"stop at start", 2, 1'000'600, 8, 1'000'600, 1},
        {"both past", 2, 900'000, 8, 950'000, 2},
    };
    for (const Row& r : rows) {
        TEDeviceZORVQueryRecord t;
        t.Begin.Condition = r.begin;
        t.Begin.Time = r.start;
        t.End.Condition = r.end;
        t.End.Value = r.stop;
        EXPECT_EQ(MomentProblems(t, now).size(), r.problems) << r.name;
    }
}

TEST(RunToWorkLogic, ResultLines)
{
    EXPECT_EQ(ResultText(0), U("Успешно"));
    EXPECT_EQ(ResultText(-1), U("Ошибка : -1"));
    EXPECT_EQ(ResultText(-2, U("Не удалось сохранить схему работы")), U("Ошибка : -2\nНе удалось сохранить схему работы"));
}

// ---- Opening checks ------------------------------------------------------------------------------

TEST_F(RunToWork, OpeningChecks)
{
    QObject plain;
    EXPECT_EQ(CheckDevice(nullptr), kNotADevice);
    // An object that exists but is not a gauge must give the same code as no object at all.
    EXPECT_EQ(CheckDevice(&plain), kNotADevice);
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CheckDevice(g), 0);

    // A wizard that cannot start shows the error box with its code and is never made.
    int made = 0;
    // ShowRunToWork() hands the wizard it makes to this hook, so a count still at 0 after both
    // refusals shows that the checks come before the window.
    SetRunToWorkHook([&](TfrmEDevice_MFD_ZORV_Dialog_RunToWork&) { ++made; });
    EXPECT_FALSE(ShowRunToWork(nullptr, nullptr));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], uibox::WorkErrorText(kNotADevice));
    EXPECT_TRUE(boxes[0].contains(U("Код: -1")));

    // A gauge already in work mode is not started again (its scheme would be overwritten).
    auto sheme = OneTaskSheme(g);
    ASSERT_TRUE(WriteSheme(g, *sheme));
    ASSERT_EQ(g->ExecuteCommand(103), 0);
    // The work state is known from polling, so WorkEngaged() and CheckDevice() are asked only
    // after a fresh round has followed the command.
    ASSERT_TRUE(WaitPolled(g));
    ASSERT_TRUE(g->WorkEngaged());
    EXPECT_EQ(CheckDevice(g), kInWork);
    // Emptied so that the size checked below counts the second refusal alone.
    boxes.clear();
    EXPECT_FALSE(ShowRunToWork(nullptr, g));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], U("Рабочий режим уже запущен"));
    EXPECT_EQ(made, 0);
    ASSERT_EQ(g->ExecuteCommand(104), 0);
    ASSERT_TRUE(WaitPolled(g));
    EXPECT_EQ(CheckDevice(g), 0);
}

// The program's plug-ins make the gauge dialog's run-to-work action open this wizard.
TEST_F(RunToWork, GaugeDialogOpensTheWizard)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    InstallMainWindowPlugins();
    TEDevice* shown = nullptr;
    SetRunToWorkHook([&](TfrmEDevice_MFD_ZORV_Dialog_RunToWork& w) { shown = w.Device(); });
    gaugedialog::RunToWork(nullptr, g);
    // The plug-ins and the dialog's hook are program-wide, so both are taken back before the
    // check; otherwise later tests would run with them installed.
    TfrmMain::ResetPlugins();
    gaugedialog::Hooks().runToWork = {};
    EXPECT_EQ(shown, g);
}

// ---- Pages ---------------------------------------------------------------------------------------

TEST_F(RunToWork, NavigationAndTheSchemeChoice)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    auto sheme = OneTaskSheme(g);
    // The gauge needs a scheme with a task first: the choice page opens on keeping the current
    // scheme, and Task() has to have something to show there.
    ASSERT_TRUE(WriteSheme(g, *sheme));
    TfrmEDevice_MFD_ZORV_Dialog_RunToWork w(g);
    w.show();
    EXPECT_EQ(w.CurrentPage(), kWelcome);
    EXPECT_FALSE(w.BackButton()->isEnabled());
    w.Next();
    ASSERT_EQ(w.CurrentPage(), kChoice);
    EXPECT_TRUE(w.optKeep->isChecked());
    EXPECT_TRUE(w.syncTime->isChecked());
    ASSERT_NE(w.Task(), nullptr);
    EXPECT_EQ(w.InfoSeverity(), 0);
    EXPECT_TRUE(w.InfoText().contains(U("Остаток памяти без перезаписи "))) << w.InfoText().toStdString();
    EXPECT_TRUE(w.InfoText().contains(U("Остаток батареи: "))) << w.InfoText().toStdString();
    EXPECT_TRUE(w.NextButton()->isEnabled());

    // The library's choice cancelled: back to the gauge's scheme with its option checked.
    int chooses = 0;
    // Stands in for the library window. Returning null is what a cancelled choice looks like to
    // the wizard.
    GetApplicationEmbeddedShemes()->SetWindowHooks({{}, [&](IApplicationEmbeddedShemes&, const TEGUID&) -> TEmbeddedSheme* {
                                                        ++chooses;
                                                        return nullptr;
                                                    }});
    // click() acts as the operator's press and emits clicked(), which a setChecked() call would
    // not do.
    w.optLibrary->click();
    EXPECT_EQ(chooses, 1);
    EXPECT_EQ(w.Option(), kKeepCurrent);
    EXPECT_TRUE(w.optKeep->isChecked());
    EXPECT_FALSE(w.optLibrary->isChecked());

    // A library scheme that starts by calendar routes through the options page.
    auto calendar = OneTaskSheme(g);
    // Only the condition is set and the time stays 0, so the moment is still open and the wizard
    // has to get it on the options page. Task(0) in the code is task 1 in the texts.
    calendar->Task(0)->Record.Begin.Condition = zorvbegin::kCalendar;
    GetApplicationEmbeddedShemes()->SetWindowHooks(
        {{}, [&](IApplicationEmbeddedShemes&, const TEGUID&) -> TEmbeddedSheme* { return calendar.get(); }});
    w.optLibrary->click();
    EXPECT_EQ(w.Option(), kFromLibrary);
    EXPECT_EQ(w.Sheme(), calendar.get());
    w.Next();
    ASSERT_EQ(w.CurrentPage(), kOptions);
    EXPECT_TRUE(w.momentStart->isVisibleTo(&w));
    EXPECT_FALSE(w.momentStop->isVisibleTo(&w));
    // A start already past is refused; one ahead is taken into task 1.
    const TWallTime past = FromNow(-3600);
    w.momentStartDate->setDate(past.date());
    w.momentStartTime->setTime(past.time());
    EXPECT_LT(w.InfoSeverity(), 0);
    EXPECT_FALSE(w.NextButton()->isEnabled());
    const TWallTime ahead = FromNow(2 * 86400);
    w.momentStartDate->setDate(ahead.date());
    w.momentStartTime->setTime(ahead.time());
    EXPECT_EQ(w.InfoSeverity(), 0) << w.InfoText().toStdString();
    EXPECT_EQ(w.Task()->Begin.Time, std::int32_t(devicetime::toDevice(ahead)));
    EXPECT_TRUE(w.NextButton()->isEnabled());
    // The library's scheme itself is not changed.
    EXPECT_EQ(calendar->Task(0)->Record.Begin.Time, 0);

    // "< Назад" returns to the welcome page, which takes the gauge's scheme again.
    w.BackButton()->click();
    EXPECT_EQ(w.CurrentPage(), kWelcome);
    EXPECT_EQ(w.Option(), kKeepCurrent);
    EXPECT_EQ(w.Sheme(), g->CurrentSheme());
    w.close();
}

TEST_F(RunToWork, QuickSchemeRangeChecks)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    TfrmEDevice_MFD_ZORV_Dialog_RunToWork w(g);
    w.show();
    w.Next();
    // Choosing the quick scheme leads to its page at once, with no Next() in between.
    w.optQuick->click();
    ASSERT_EQ(w.CurrentPage(), kQuick);
    ASSERT_NE(w.Sheme(), nullptr);
    EXPECT_NE(w.Sheme(), g->CurrentSheme());
    ASSERT_EQ(w.channels->count(), 3);  // wellhead: battery, temperature, pressure

    // The rows run in order on one window, and each starts from what the one before left. "100 ms"
    // sets only the number because "50 ms" already set the unit, and "stop by time ahead" relies
    // on the option checked one row earlier. A row moved or left out changes what the following
    // ones test.
    struct Row {
        const char* name;
        std::function<void()> set;
        bool accepted;
        const char* message;
    } rows[] = {
        {"default", [] {}, true, nullptr},
        {"no channel",
         [&] {
             for (int i = 0; i < w.channels->count(); ++i) w.channels->item(i)->setCheckState(Qt::Unchecked);
         },
         false, "Каналы измерений не выбраны"},
        {"one channel", [&] { w.channels->item(1)->setCheckState(Qt::Checked); }, true, nullptr},
        {"50 ms",
         [&] {
             // 50 ms is refused and the next row's 100 ms is taken, so the shortest period allowed
             // lies above 50 and no higher than 100.
             w.period.SetUnit(timeunit::kMillisecond);
             w.period.value->setValue(50);
         },
         false, "Дискретность"},
        {"100 ms", [&] { w.period.value->setValue(100); }, true, nullptr},
        {"stop by time already past",
         [&] {
             const TWallTime past = FromNow(-7200);
             w.stopAtTime->setChecked(true);
             w.stopDate->setDate(past.date());
             w.stopTime->setTime(past.time());
         },
         false, "Время завершения уже прошло"},
        {"stop by time ahead",
         [&] {
             const TWallTime ahead = FromNow(86400);
             w.stopDate->setDate(ahead.date());
             w.stopTime->setTime(ahead.time());
         },
         true, nullptr},
    };
    for (const Row& r : rows) {
        r.set();
        SCOPED_TRACE(r.name);
        EXPECT_EQ(w.NextButton()->isEnabled(), r.accepted) << w.InfoText().toStdString();
        // The button and the severity must agree: a negative severity is what blocks the way on,
        // and zero or more lets the operator go.
        EXPECT_EQ(w.InfoSeverity() >= 0, r.accepted);
        if (r.message) {
            EXPECT_TRUE(w.InfoText().contains(U(r.message))) << w.InfoText().toStdString();
        }
    }
    // The edits follow their options.
    EXPECT_FALSE(w.delay.value->isEnabled());
    EXPECT_FALSE(w.startDate->isEnabled());
    EXPECT_TRUE(w.stopDate->isEnabled());
    EXPECT_FALSE(w.after.value->isEnabled());
    w.startDelay->setChecked(true);
    EXPECT_TRUE(w.delay.value->isEnabled());
    EXPECT_EQ(w.Task()->Begin.Condition, zorvbegin::kDelay);
    w.close();
}

// ---- Execution on the bench ----------------------------------------------------------------------

TEST_F(RunToWork, QuickSchemeStartsTheGauge)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(core);
    // Gives the clock step something to correct. Without the shift the comparison at the end would
    // pass even if the clock had never been set.
    core->edit([](vsim::GaugeState& s) { s.clockOffsetMs -= 3'600'000; });  // an hour behind
    bool started = false;
    // The whole run is driven from inside ShowRunToWork(). A failed ASSERT in the lambda leaves
    // only the lambda, so `started` is set on its last line and tells the test that the steps were
    // gone through to the end.
    SetRunToWorkHook([&](TfrmEDevice_MFD_ZORV_Dialog_RunToWork& w) {
        w.show();
        w.Next();
        w.optQuick->click();
        ASSERT_EQ(w.CurrentPage(), kQuick);
        w.period.SetUnit(timeunit::kSecond);
        w.period.value->setValue(5);
        ASSERT_TRUE(w.NextButton()->isEnabled()) << w.InfoText().toStdString();
        w.Next();
        ASSERT_EQ(w.CurrentPage(), kWork);
        EXPECT_FALSE(w.CancelButton()->isEnabled());
        ASSERT_TRUE(WaitFinished(w));
        EXPECT_EQ(w.Result(), 0) << w.LogText().toStdString();
        EXPECT_TRUE(w.ShemeWritten());
        EXPECT_FALSE(w.CancelButton()->isVisible());
        EXPECT_EQ(w.FinishButton()->text(), U("Закрыть"));
        const QStringList lines = w.LogText().split(QLatin1Char('\n'));
        // Pins the order of the steps as well as their texts: the scheme is written first, then
        // the clock is calibrated and set, and work mode comes last. Empty strings are the blank
        // lines between the groups, and the last one comes from the line break that ends the log.
        const QStringList want = {U("Выполняется перевод прибора в рабочий режим..."), QString(),
                                  U("Запись схемы работы..."), U("Успешно"), QString(),
                                  U("Калибровка часов прибора..."), U("Успешно"),
                                  U("Синхронизация часов прибора..."), U("Успешно"), QString(),
                                  U("Переход в рабочий режим..."), U("Успешно"), QString()};
        EXPECT_EQ(lines, want);
        w.FinishButton()->click();
        started = true;
    });
    EXPECT_TRUE(ShowRunToWork(nullptr, g));
    EXPECT_TRUE(started);
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(WaitPolled(g));
    EXPECT_TRUE(g->WorkEngaged());
    const vsim::GaugeState s = core->state();
    EXPECT_NE(s.mode, vsim::WorkMode::Stopped);
    ASSERT_EQ(s.tasks.size(), 1);
    TEDeviceZORVQueryRecord want;
    want.Params.Measure = want.Params.Write = std::int32_t(zorvchannel::kWellheadMask);
    want.Params.Period = 5;
    want.Params.PeriodUOM = timeunit::kSecond;
    want.Begin.Condition = zorvbegin::kAtOnce;
    want.End.Condition = zorvend::kForever;
    // Comparing the encoded words covers the whole task, including fields left at their defaults,
    // and not just the ones set above.
    EXPECT_EQ(s.tasks[0], zorvtask::Encode(want));
    // The clock was set: the gauge reads the local time again, not an hour behind.
    EXPECT_TRUE(s.clockSet);
    const auto gaugeNow = std::int64_t(core->rtcSeconds(s_bench->bus().clock().nowMs()));
    // Two minutes leave room for a slow run and are still far below the 3600 seconds of the shift,
    // so a clock left as it was fails here.
    EXPECT_LT(std::llabs(gaugeNow - std::int64_t(devicetime::nowDevice())), 120);
}

// A calendar start typed for the gauge's own scheme reaches the gauge, although the scheme was
// kept: the write step runs with the moment in task 1, and the gauge waits for it.
TEST_F(RunToWork, TypedCalendarMomentIsWritten)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    auto sheme = OneTaskSheme(g);
    sheme->Task(0)->Record.Begin.Condition = zorvbegin::kCalendar;
    // A zero time leaves the calendar start open, as in the row "start still to be asked" above,
    // so the gauge's own scheme sends the wizard to the options page.
    sheme->Task(0)->Record.Begin.Time = 0;
    ASSERT_TRUE(WriteSheme(g, *sheme));
    const TWallTime at = FromNow(3 * 3600);
    TfrmEDevice_MFD_ZORV_Dialog_RunToWork w(g);
    w.show();
    w.Next();
    EXPECT_EQ(w.Option(), kKeepCurrent);
    // With this box cleared the log must not contain the clock step, which is checked after the
    // start.
    w.syncTime->setChecked(false);
    w.Next();
    ASSERT_NO_FATAL_FAILURE(StartAt(w, at));
    EXPECT_TRUE(w.ShemeWritten());
    EXPECT_FALSE(w.LogText().contains(U("Синхронизация часов прибора")));
    EXPECT_EQ(asked, 0);  // nobody was asked for the moment again
    ASSERT_TRUE(WaitPolled(g));
    // The status word is masked first, so other bits do not matter, but both waiting bits have to
    // be set; one of them alone fails.
    EXPECT_EQ(g->StatusWord() & (TEDeviceZORV::kWaitStart | TEDeviceZORV::kWaitTime),
              TEDeviceZORV::kWaitStart | TEDeviceZORV::kWaitTime);
    const vsim::GaugeState s = core->state();
    EXPECT_EQ(s.mode, vsim::WorkMode::Waiting);
    ASSERT_EQ(s.tasks.size(), 1);
    EXPECT_EQ(zorvtask::Decode(s.tasks[0]).BeginCopy.Time, std::int32_t(devicetime::toDevice(at)));
}

// A gauge that refuses the scheme: the step's error ends the work, nothing after it runs.
TEST_F(RunToWork, RefusedWriteEndsTheWork)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    // The rule is bound to this gauge's path and to sub-command 402, the scheme write, so the
    // refusal hits the step under test and not the commands around it.
    vsim::FaultRule rule;
    rule.device = path;
    rule.function = 61;
    rule.subCommand = 402;
    rule.action = vsim::FaultAction::CommandStatus;
    rule.arg = 3;
    rule.count = -1;
    s_bench->injectFault(rule);
    TfrmEDevice_MFD_ZORV_Dialog_RunToWork w(g);
    w.show();
    w.Next();
    w.optQuick->click();
    w.Next();
    ASSERT_TRUE(WaitFinished(w));
    EXPECT_NE(w.Result(), 0);
    EXPECT_FALSE(w.ShemeWritten());
    const QString log = w.LogText();
    // The error must stand directly below the title of the step it belongs to. The code after the
    // colon is left open on purpose of the match, which ends before it.
    EXPECT_TRUE(log.contains(U("Запись схемы работы...\nОшибка : "))) << log.toStdString();
    EXPECT_TRUE(log.contains(U("Не удалось сохранить схему работы"))) << log.toStdString();
    EXPECT_FALSE(log.contains(U("Калибровка часов прибора")));
    EXPECT_FALSE(log.contains(U("Переход в рабочий режим")));
    EXPECT_TRUE(w.FinishButton()->isEnabled());
    EXPECT_EQ(w.FinishButton()->text(), U("Закрыть"));
    s_bench->clearFaults();
    ASSERT_TRUE(WaitPolled(g));
    // The refused start must leave the gauge as it was. The poll above makes this the gauge's
    // present state and not one remembered from before the attempt.
    EXPECT_FALSE(g->WorkEngaged());
    w.FinishButton()->click();
    EXPECT_FALSE(w.isVisible());
}

// Closing while the scheme write runs: the write ends first, nothing after it starts, the gauge
// stays stopped and polled.
TEST_F(RunToWork, CloseDuringTheWriteWaitsForIt)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    vsim::FaultRule rule;
    rule.device = path;
    rule.function = 61;
    rule.subCommand = 402;
    // Stretches the write, so that the timer below gets a chance to close the window while this
    // step is still running.
    rule.action = vsim::FaultAction::Delay;
    rule.arg = 300;
    s_bench->injectFault(rule);
    TfrmEDevice_MFD_ZORV_Dialog_RunToWork w(g);
    w.show();
    w.Next();
    w.optQuick->click();
    bool closeAsked = false;
    bool stillShownAfterClose = false;
    QTimer watch;
    // Closes the window from the event loop as soon as the log shows the write. The flag lets this
    // happen once only, and visibility is read right after reject(): a window that did not wait
    // for the write would already be hidden there.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!closeAsked && w.LogText().contains(U("Запись схемы работы"))) {
            closeAsked = true;
            w.reject();
            stillShownAfterClose = w.isVisible();
        }
    });
    // Started before Next(), so that it can fire whether the work runs inside that call or during
    // the wait after it.
    watch.start(2);
    w.Next();
    EXPECT_TRUE(WaitFor([&] { return !w.isVisible(); }, 30000));
    watch.stop();
    EXPECT_TRUE(closeAsked);
    EXPECT_TRUE(stillShownAfterClose);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.LogText().contains(U("Калибровка часов прибора"))) << w.LogText().toStdString();
    EXPECT_FALSE(w.Executing());
    ASSERT_TRUE(WaitPolled(g));
    EXPECT_FALSE(g->WorkEngaged());
}

// ---- Unplugging ----------------------------------------------------------------------------------

TEST_F(RunToWork, UnplugOnAPageEndsTheWizard)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    // Made on the heap and deleted at the end by the test, so its result and flags can still be
    // read after it has closed itself.
    auto* w = new TfrmEDevice_MFD_ZORV_Dialog_RunToWork(g);
    QPointer<TfrmEDevice_MFD_ZORV_Dialog_RunToWork> guard(w);
    w->show();
    w->Next();
    ASSERT_TRUE(s_bench->unplug(path));
    EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }, 10000));
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_TRUE(w->DeviceGone());
    EXPECT_EQ(w->Device(), nullptr);
    EXPECT_TRUE(boxes.contains(U("Устройство было отключено")));
    // The wizard let go: the manager frees the gauge.
    auto manager = GetConnectDevices();
    EXPECT_TRUE(WaitFor([&] { return manager->DeviceCount() == 0; }, 10000));
    delete w;
}

TEST_F(RunToWork, UnplugDuringTheSchemeWrite)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    // Becomes null when the gauge object is destroyed, which is how the end of the test sees that
    // the wizard no longer keeps it alive.
    QPointer<TEDevice> device(g);
    auto* w = new TfrmEDevice_MFD_ZORV_Dialog_RunToWork(g);
    w->show();
    w->Next();
    w->optQuick->click();
    ASSERT_TRUE(w->NextButton()->isEnabled());
    // The gauge goes at the scheme write's request.
    vsim::FaultRule rule;
    rule.device = path;
    rule.function = 61;
    rule.subCommand = 402;
    rule.action = vsim::FaultAction::Unplug;
    s_bench->injectFault(rule);
    w->Next();
    EXPECT_TRUE(WaitFor([&] { return !w->isVisible(); }, 30000));
    EXPECT_TRUE(w->DeviceGone());
    // Work cut short by unplugging is not counted as finished, although the window has closed.
    // Finished() is kept for work that ran to a result.
    EXPECT_FALSE(w->Finished());
    // It went while the write waited on it: the step ended, nothing after it ran.
    EXPECT_TRUE(w->LogText().endsWith(U("Запись схемы работы...\nУстройство было отключено..."))) << w->LogText().toStdString();
    EXPECT_TRUE(boxes.contains(U("Устройство было отключено")));
    auto manager = GetConnectDevices();
    EXPECT_TRUE(WaitFor([&] { return manager->DeviceCount() == 0; }, 10000));
    // Nothing holds the gauge any more: released as the main window does on removal, it is freed.
    if (device) manager->ReleaseDevice(device);
    EXPECT_TRUE(WaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return device.isNull();
        },
        10000));
    delete w;
}

// The operator's road: a scheme saved in the library and read back from its file, chosen in the
// wizard with a calendar start typed on the options page, written and started. The gauge then holds
// the same task words its scheme read shows (what `vorlane-cli scheme read` prints), waits, and once
// its clock reaches the moment records from exactly that second.
TEST_F(RunToWork, ALibrarySchemeStartsByCalendarAndRecordsFromTheMoment)
{
    TEDeviceZORV* g = Connect();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(core);
    auto library = GetApplicationEmbeddedShemes();
    ASSERT_TRUE(library);
    // A library folder of its own, given back to the program's afterwards.
    struct FolderBack {
        std::shared_ptr<IApplicationEmbeddedShemes> library;
        QString folder;
        // Runs even when an ASSERT leaves the test early. The wizard is declared later and so is
        // destroyed first, which matters because the reload here frees the library schemes it may
        // still point to.
        ~FolderBack()
        {
            library->SetFolder(folder);
            library->LoadFolder();
        }
    } back{library, library->Folder()};
    const QString folder = testsupport::scratchDir(QStringLiteral("runtowork-library"));
    // Emptied first, so that a scheme left by an earlier run cannot be counted or found instead of
    // the one made here.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    library->SetFolder(folder);
    int code = 0;
    const QString name = QStringLiteral("road");
    auto* made = dynamic_cast<TEDeviceZORVSheme*>(library->CreateSheme(g->Identity().group.guid, name, U("Кривая восстановления"), &code));
    ASSERT_NE(made, nullptr) << code;
    // The library's reload below frees `made` and its task: what is checked later is kept here.
    const auto channels = std::int32_t(g->ChannelMask() & ~zorvchannel::kPressureComp);
    auto* q = static_cast<TEDeviceZORVQuery*>(made->NewQuery());
    q->Record.Params.Measure = q->Record.Params.Write = channels;
    q->Record.Params.Period = 10;
    q->Record.Params.PeriodUOM = timeunit::kSecond;
    q->Record.Begin.Condition = zorvbegin::kCalendar;
    q->Record.End.Condition = zorvend::kForever;
    ASSERT_EQ(made->Save(), 0);
    // The reload builds the schemes anew from their files, so `listed` below is what was saved and
    // not the object still in memory. It stays valid until the folder is loaded again, which
    // happens only when the test ends.
    ASSERT_GT(library->LoadFolder(), 0);
    TEmbeddedSheme* listed = nullptr;
    for (int i = 0; i < library->ShemeCount(); ++i)
        if (library->Sheme(i)->Name == name) listed = library->Sheme(i);
    ASSERT_NE(listed, nullptr);
    library->SetWindowHooks({{}, [&](IApplicationEmbeddedShemes&, const TEGUID&) { return listed; }});

    const TWallTime at = FromNow(3 * 3600);
    const auto moment = std::uint32_t(devicetime::toDevice(at));
    TfrmEDevice_MFD_ZORV_Dialog_RunToWork w(g);
    w.show();
    w.Next();
    w.optLibrary->click();
    ASSERT_EQ(w.Option(), kFromLibrary);
    w.Next();
    ASSERT_NO_FATAL_FAILURE(StartAt(w, at));
    ASSERT_TRUE(WaitPolled(g));
    EXPECT_EQ(core->state().mode, vsim::WorkMode::Waiting);

    // The gauge's words are the library task's with the moment; the scheme read shows them again.
    const vsim::GaugeState waiting = core->state();
    ASSERT_EQ(waiting.tasks.size(), 1);
    const TEDeviceZORVQueryRecord held = zorvtask::Decode(waiting.tasks[0]);
    EXPECT_EQ(held.Params.Measure, channels);
    EXPECT_EQ(zorvtask::PeriodMs(held.Params), 10'000);
    EXPECT_EQ(held.BeginCopy.Condition, zorvbegin::kCalendar);
    EXPECT_EQ(held.BeginCopy.Time, std::int32_t(moment));
    g->StopPolling();
    // Command 401 reads the scheme from the gauge anew, with polling held while it runs.
    // CurrentSheme() then shows what the gauge holds, not what was sent to it.
    ASSERT_EQ(g->ExecuteCommand(401), 0);
    g->ResumePolling();
    ASSERT_NE(g->CurrentSheme(), nullptr);
    ASSERT_EQ(g->CurrentSheme()->Queries().Count(), 1);
    EXPECT_EQ(zorvtask::HeldWords(g->CurrentSheme()->Task(0)->Record), waiting.tasks[0]);
    // The library's file is not changed by the typed moment.
    auto reread = library->NewSheme(g->Identity().group.guid);
    ASSERT_TRUE(reread);
    reread->Folder = listed->Folder;
    reread->FileName = listed->FileName;
    reread->Extension = listed->Extension;
    ASSERT_EQ(reread->Load(), 0);
    EXPECT_EQ(static_cast<TEDeviceZORVSheme*>(reread.get())->Task(0)->Record.Begin.Time, 0);

    // The gauge's clock is put two seconds before the moment: once it passes, the gauge records
    // from exactly that second.
    const std::int64_t now = s_bench->bus().clock().nowMs();
    // Worked in 64-bit milliseconds, because device seconds times 1000 do not fit 32 bits. With
    // the moment at 10,000 s and the gauge at 4,000 s the shift is 10,000,000 - 2,000 - 4,000,000
    // = 5,998,000 ms, and the gauge then reads 9,998 s.
    const std::int64_t shift = std::int64_t(moment) * 1000 - 2'000 - std::int64_t(core->rtcSeconds(now)) * 1000;
    core->edit([&](vsim::GaugeState& s) { s.clockOffsetMs += shift; });
    EXPECT_TRUE(WaitFor(
        [&] {
            // The simulated gauge is brought up to the bench's time before its mode is read, so
            // each check sees the state of that instant.
            core->advanceTo(s_bench->bus().clock().nowMs());
            return core->state().mode == vsim::WorkMode::Working;
        },
        15000));
    const vsim::GaugeState working = core->state();
    ASSERT_FALSE(working.images.empty());
    // The check may notice the change some time after it happened, so the start is taken from the
    // recorded image, which must carry the typed second exactly.
    EXPECT_EQ(working.images.back().onTime, moment);
    EXPECT_TRUE(working.images.back().recording);
    // Back to the present for the tests after this one.
    ASSERT_EQ(g->ExecuteCommand(104), 0);
    // The same shift is taken off again, since the simulated gauge and its clock are shared by the
    // whole suite.
    core->edit([&](vsim::GaugeState& s) { s.clockOffsetMs -= shift; });
    w.close();
}
