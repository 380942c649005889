// The six models and the family driver's operations on the virtual bench: identification records,
// the poll cycle's readings, scheme write and read-back, run and stop, the start-moment question,
// owner and object bindings, and failures reported with the right description.
#include "unitTest_GaugeBench.h"

#include "unitCore_DeviceTime.h"
#include "unitEDevice_MFD_ZORV_Sheme.h"
#include "unitEmbedded_Device.h"
#include "unitSchemes_Encoding.h"
#include "unitSensors_Ids.h"
#include "unitSim_Fault.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace gaugetest;

namespace {
// A task recording every channel every `seconds`, started at once, ring recording.
void FillTask(TEDeviceZORVQuery* q, std::uint32_t seconds, std::uint32_t mask)
{
    // Measuring and writing get the same mask, so no channel is measured without being recorded.
    // The period goes in as milliseconds (15 seconds as 15000) and comes back as a number and its
    // unit.
    q->Record.Params.Measure = std::int32_t(mask);
    q->Record.Params.Write = std::int32_t(mask);
    zorvtask::ExpressPeriod(seconds * 1000, &q->Record.Params.Period, &q->Record.Params.PeriodUOM);
    q->Record.Begin.Condition = zorvbegin::kAtOnce;
    q->Record.End.Condition = zorvend::kForever;
}

// Builds a scheme of the wellhead or downhole class with tasks at periods of 10, 15, 20 seconds
// and so on. Zero tasks gives a valid but empty scheme, which the refusal tests rely on. The
// caller owns the result.
std::unique_ptr<TEDeviceZORVSheme> MakeSheme(bool downhole, int tasks)
{
    std::unique_ptr<TEDeviceZORVSheme> s;
    if (downhole) s = std::make_unique<TEDeviceZORV_G_Sheme>();
    else s = std::make_unique<TEDeviceZORV_U_Sheme>();
    for (int i = 0; i < tasks; ++i) {
        auto* q = static_cast<TEDeviceZORVQuery*>(s->NewQuery());
        FillTask(q, 10 + 5 * std::uint32_t(i), s->ChannelMask() & ~std::uint32_t(zorvchannel::kPressureComp));
        // Every task but the last ends after 100 cycles and goes on to the next; the last keeps
        // the endless condition from FillTask. With three tasks, the first two are chained and the
        // third runs on. A single task is never chained.
        if (i + 1 < tasks) {
            q->Record.End.Condition = zorvend::kCycles;
            q->Record.End.Value = 100;
            q->Record.End.QueryE = zorvexit::kGoto | zorvexit::kNext;
        }
    }
    return s;
}

// Writes a one-task scheme starting at a calendar moment still to be asked (time 0); none on failure.
std::unique_ptr<TEDeviceZORVSheme> WriteCalendarStart(TEDeviceZORV* d)
{
    // The scheme is written while its start moment is still zero, so the write itself must accept
    // an unset moment; asking for it belongs to the run. Callers must check for null before going
    // on.
    auto sheme = MakeSheme(false, 1);
    sheme->Task(0)->Record.Begin.Condition = zorvbegin::kCalendar;
    sheme->Task(0)->Record.Begin.Time = 0;
    d->SetCommandSheme(sheme.get());
    if (d->ExecuteCommand(402) != 0) return nullptr;
    return sheme;
}

// Each test gets its own bench and its own message list, so gauge state, faults and texts do not
// carry over. The device class reports to the operator through a hook that applies to the whole
// class; here it appends to the list, where tests look at the last text.
class GaugeOperations : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench = std::make_unique<Bench>();
        TEDeviceZORV::SetShowMessage([this](const QString& t) { messages << t; });
    }
    void TearDown() override
    {
        // The busy limit belongs to the class, not to a device. A failed ASSERT leaves a test
        // before its own reset, so it is put back here for the next test.
        TEDeviceZORV::SetBusyWaitMs(0);
        bench.reset();
    }
    std::unique_ptr<Bench> bench;
    QStringList messages;
};
}  // namespace

TEST(GaugeModels, RegisteredWithTheirConstants)
{
    Bench bench;
    // The count is taken once the bench exists, so the models are already registered and the
    // second registration must find each of them.
    const int before = GetApplicationDevices()->TypeCount();
    RegisterGaugeModels_ZORV();  // twice adds nothing
    EXPECT_EQ(GetApplicationDevices()->TypeCount(), before);
    struct Want {
        TZORVModel model;
        const char* shortName;
        std::uint8_t kind;
        std::uint32_t mask;
        std::uint16_t byteTime, retries, readTimeout;
    };
    // The masks are sums of channel bits: 120 is 8+16+32+64, and 248 adds 128, the extra channel
    // of the downhole models. The loop below derives the expected group from this difference.
    const Want want[] = {
        {TZORVModel::ZW1, "ЗВ-1", 3, 120, 1, 10, 25}, {TZORVModel::ZW2, "ЗВ-2", 3, 120, 25, 0, 500},
        {TZORVModel::ZW3, "ЗВ-3", 3, 120, 1, 10, 25}, {TZORVModel::ZD1, "ЗД-1", 2, 248, 200, 10, 50},
        {TZORVModel::ZD2, "ЗД-2", 1, 248, 1700, 10, 250}, {TZORVModel::ZD3, "ЗД-3", 1, 248, 1700, 10, 250},
    };
    for (const Want& w : want) {
        SCOPED_TRACE(w.shortName);
        const TZORVModelInfo* info = zorvmodel::Find(w.model);
        TEDeviceIdentify* type = GetApplicationDevices()->FindType(info->subclass);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->master.guid, TEDeviceMFD::MasterGuid());
        EXPECT_EQ(type->group.guid, w.mask == 248 ? zorvkind::kDownhole : zorvkind::kWellhead);
        EXPECT_EQ(type->name.ShortName, QString::fromUtf8(w.shortName));
        EXPECT_EQ(type->connectionKind, w.kind);
        EXPECT_EQ(type->linkClass, 3);
        // The device is built without a connection, so this checks the constants alone. Until the
        // end of the pass the unique_ptr frees it if an ASSERT leaves the test early.
        std::unique_ptr<TEDevice> device(type->deviceConstructor());
        // The cast yields null when the registered constructor builds some other class, so a wrong
        // registration fails the assertion below and not a later call.
        auto* zorv = qobject_cast<TEDeviceZORV*>(device.get());
        ASSERT_NE(zorv, nullptr);
        EXPECT_EQ(zorv->ChannelMask(), w.mask);
        const TDeviceTimeOuts t = zorv->GetTimeOuts();
        EXPECT_EQ(t.ByteTime(), w.byteTime);
        EXPECT_EQ(t.ReplyRetries(), w.retries);
        EXPECT_EQ(t.words[7], w.readTimeout);
        // The query factory's task belongs to no scheme and carries the kind's mask.
        std::unique_ptr<TEDeviceZORVQuery> q(static_cast<TEDeviceZORVQuery*>(type->hooks[zorvmodel::kQueryHook]()));
        EXPECT_EQ(q->ValidSensor, w.mask);
        // Ownership passes from the unique_ptr to Qt, which deletes the object when deferred
        // deletes are processed. Without release() it would be deleted twice.
        device.release()->deleteLater();
    }
    Flush();
}

// The models are connected one after another on the same bench, and each device is disconnected
// and freed before the next one. The expectations hold for whatever Connect has already read by
// polling; no command is executed here.
TEST_F(GaugeOperations, PollCycleReadsEveryModel)
{
    for (const TZORVModelInfo& m : zorvmodel::Models()) {
        SCOPED_TRACE(m.shortName);
        TEDeviceZORV* d = bench->Connect(m.model);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->status.Any(TEDeviceZORV::kStatusRead));
        EXPECT_GT(d->storage.memorySize, 0u);
        TSensor* t = d->sensors.FindByKind(sensorkind::kT);
        TSensor* p = d->sensors.FindByKind(sensorkind::kP);
        TSensor* pwr = d->sensors.FindByKind(sensorkind::kPWR);
        ASSERT_TRUE(t && p && pwr);
        EXPECT_TRUE(t->Value("Value")->Valid);
        // The bits tie a value to its channel in the masks: 16 and 64 are both part of 120 and of
        // 248, so these two hold for every model.
        EXPECT_EQ(t->Value("Value")->ChannelBit, 16u);
        EXPECT_EQ(p->Value("RAWPT")->ChannelBit, 64u);
        // The bench scenario keeps the gauge at room temperature and near atmospheric pressure.
        EXPECT_GT(t->Value("Value")->AsDouble(), -20.0);
        EXPECT_LT(t->Value("Value")->AsDouble(), 60.0);
        EXPECT_GT(pwr->Value("Present")->AsInt64(), 0);
        EXPECT_FALSE(pwr->Value("Maximum")->Valid);  // 1028 is not in the battery read
        EXPECT_FALSE(d->BatteryMaximumRead());
        // The HR sensor must exist exactly when the model is a downhole one. Comparing the two
        // booleans catches both a missing sensor and a surplus one.
        EXPECT_EQ(d->sensors.FindByKind(sensorkind::kHR) != nullptr, m.downhole);
        EXPECT_TRUE(d->OwnerRead());
        EXPECT_FALSE(d->WorkEngaged());
        // QPointer turns null by itself if the device is destroyed while disconnecting, so
        // FreeDevice is never handed a dangling pointer.
        QPointer<TEDevice> ptr(d);
        bench->manager->DisconnectDevice(d);
        bench->manager->FreeDevice(ptr);
        Flush();
    }
}

// Three tasks make the chain complete: two that end after cycles and lead on, and one that runs
// endlessly. The gauge's own state is checked between write and read, so a write that stores
// nothing cannot hide behind a read that returns old data.
TEST_F(GaugeOperations, SchemeWrittenReadsBackEqual)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    auto sheme = MakeSheme(false, 3);
    d->SetCommandSheme(sheme.get());
    ASSERT_EQ(d->ExecuteCommand(402), 0);
    EXPECT_EQ(bench->gauges[0]->state().tasks.size(), 3);
    ASSERT_EQ(d->ExecuteCommand(401), 0);
    ASSERT_NE(d->CurrentSheme(), nullptr);
    ASSERT_EQ(d->CurrentSheme()->Queries().Count(), 3);
    // The tasks are compared in encoded form, as the words that are exchanged, so settings with no
    // place in those words do not count. The index names the task that differs.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d->CurrentSheme()->Task(i)->Encode(), sheme->Task(i)->Encode()) << i;
    EXPECT_TRUE(messages.isEmpty());
}

// The gauge's pauses between requests (100 ms per task read here) are spent in the window thread's
// event loop: a timer of the window thread fires while the pause's report is still being handled.
TEST_F(GaugeOperations, PacingPausesLetTheWindowThreadRun)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    auto sheme = MakeSheme(false, 2);
    d->SetCommandSheme(sheme.get());
    ASSERT_EQ(d->ExecuteCommand(402), 0);
    int ticks = 0, ticksInAReport = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (d->InReport()) ++ticksInAReport;
    });
    timer.start(5);
    TEDeviceZORV::SetPacePercent(100);
    const int read = d->ExecuteCommand(401);
    TEDeviceZORV::SetPacePercent(0);
    timer.stop();
    ASSERT_EQ(read, 0);
    ASSERT_NE(d->CurrentSheme(), nullptr);
    EXPECT_EQ(d->CurrentSheme()->Queries().Count(), 2);
    EXPECT_GT(ticks, 0);
    EXPECT_GT(ticksInAReport, 0);
}

// The windows attach the scheme to write through the command-object slot, as they attach the
// location sets; a wrong argument answers -1 and leaves the earlier scheme attached.
TEST_F(GaugeOperations, SchemeAttachedThroughTheCommandObjectSlot)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    // The two family schemes differ in task count on purpose: the number of tasks in the gauge
    // after a write tells which one was attached.
    auto two = MakeSheme(false, 2);
    auto three = MakeSheme(false, 3);
    TEmbeddedSheme foreign(4);  // a scheme, but not of the family
    QObject plain;
    TLocationOwnerSet owner;
    ASSERT_EQ(d->SetCommandObject(402, two.get()), 0);
    struct Case {
        const char* what;
        std::function<int()> attach;
        int result;
        int written;  // tasks in the gauge after the write that follows
    };
    // The rows build on each other and must keep their order. The four refusals leave the two-task
    // scheme attached, so each following write gives 2; the fifth row switches to three tasks, and
    // the last goes back to two. That last row passes a base class pointer, which must be accepted
    // just like the derived one.
    const Case cases[] = {
        {"a scheme of another class", [&] { return d->SetCommandObject(402, &foreign); }, -1, 2},
        {"a plain QObject", [&] { return d->SetCommandObject(402, &plain); }, -1, 2},
        {"a location set", [&] { return d->SetCommandObject(402, &owner); }, -1, 2},
        {"a family scheme for another code", [&] { return d->SetCommandObject(404, three.get()); }, -1, 2},
        {"another scheme of the family", [&] { return d->SetCommandObject(402, three.get()); }, 0, 3},
        {"the first one again", [&] { return d->SetCommandObject(402, static_cast<TEmbeddedSheme*>(two.get())); }, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.attach(), c.result);
        // The result of attaching does not show what is attached now, so each row is followed by a
        // real write, which must succeed even after a refusal.
        ASSERT_EQ(d->ExecuteCommand(402), 0);
        EXPECT_EQ(int(bench->gauges[0]->state().tasks.size()), c.written);
    }
    // Null detaches: the write has nothing to write.
    EXPECT_EQ(d->SetCommandObject(402, nullptr), 0);
    EXPECT_EQ(d->ExecuteCommand(402), -1);
}

// No scheme and an empty scheme are told apart by their codes: -1 when nothing is attached, -2
// when the attached scheme has no tasks.
TEST_F(GaugeOperations, WriteSchemeRefusals)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    d->SetCommandSheme(nullptr);
    EXPECT_EQ(d->ExecuteCommand(402), -1);
    auto empty = MakeSheme(false, 0);
    d->SetCommandSheme(empty.get());
    // The trace is cleared after connecting, which has exchanges of its own; the zero expected
    // below then speaks for this command alone.
    bench->control->clearTrace();
    EXPECT_EQ(d->ExecuteCommand(402), -2);
    EXPECT_EQ(bench->Count(3, 4096), 0);  // ended before any exchange of its own
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QString::fromUtf8("Схема работы пустая"))) << messages.last().toStdString();
}

// Walks through both states and tries each command where it does not fit: a second run, a scheme
// write during work, and a second stop all answer -1. The operator can tell the refusals apart
// only by the text, so the texts are checked too.
TEST_F(GaugeOperations, RunAndStop)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW2);
    ASSERT_NE(d, nullptr);
    auto sheme = MakeSheme(false, 2);
    d->SetCommandSheme(sheme.get());
    ASSERT_EQ(d->ExecuteCommand(402), 0);
    ASSERT_EQ(d->ExecuteCommand(103), 0);
    EXPECT_TRUE(d->WorkEngaged());
    // Again: already running, and the scheme cannot be written meanwhile.
    EXPECT_EQ(d->ExecuteCommand(103), -1);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QString::fromUtf8("Рабочий режим уже запущен")));
    // Refused because the gauge is in work mode; the same scheme was accepted before the run. The
    // stop that follows must still succeed.
    EXPECT_EQ(d->ExecuteCommand(402), -1);
    ASSERT_EQ(d->ExecuteCommand(104), 0);
    EXPECT_FALSE(d->WorkEngaged());
    EXPECT_EQ(d->ExecuteCommand(104), -1);
    EXPECT_TRUE(messages.last().contains(QString::fromUtf8("Рабочий режим не запущен")));
}

// The scheme was written with its start moment unset, so the run has to ask. The first attempt is
// refused by the operator and the second is answered, on the same device and scheme, which also
// shows that a refusal leaves the run repeatable.
TEST_F(GaugeOperations, StartMomentIsAskedAndReachesTheGauge)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    auto sheme = WriteCalendarStart(d);
    ASSERT_NE(sheme, nullptr);

    // Refused: -4 and nothing is sent.
    QString prompt;
    // Returning false is the operator's refusal; the moment argument is left untouched and must
    // then not be used.
    TEDeviceZORV::SetAskMoment([&](const QString& p, const QString&, TWallTime&) {
        prompt = p;
        return false;
    });
    bench->control->clearTrace();
    EXPECT_EQ(d->ExecuteCommand(103), -4);
    EXPECT_EQ(prompt, QString::fromUtf8("Для записи задания необходимо установить дату и время запуска"));
    // Counts requests of function 16 to any register, so neither a setting nor a mode change may
    // have gone out before the refusal.
    EXPECT_EQ(bench->Count(16), 0);

    // Given: the scheme with the moment is written before the run.
    const TWallTime when = devicetime::fromDevice(devicetime::nowDevice() + 3600);
    TEDeviceZORV::SetAskMoment([&](const QString&, const QString&, TWallTime& m) {
        m = when;
        return true;
    });
    ASSERT_EQ(d->ExecuteCommand(103), 0);
    const auto tasks = bench->gauges[0]->state().tasks;
    ASSERT_EQ(tasks.size(), 1);
    // Words 5 and 6 of a task hold the start moment, high word first. For example 12512 and 13568
    // give 12512 * 65536 + 13568 = 820000000. The cast comes before the shift so that a high word
    // with its top bit set does not overflow a signed int.
    EXPECT_EQ(std::uint32_t(tasks[0][5]) << 16 | tasks[0][6], devicetime::toDevice(when));
    EXPECT_TRUE(d->WorkEngaged());
    EXPECT_EQ(d->ExecuteCommand(104), 0);
}

TEST_F(GaugeOperations, RunWithATypedMomentKeepsTheOtherTasksMoments)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    // Task 1 starts at a moment still to be asked; task 2 starts and stops at its own moments.
    auto sheme = MakeSheme(false, 2);
    // The second task starts two hours from now and stops an hour later, while the moment typed
    // below is one hour from now. The three values differ, so one written in another's place is
    // noticed.
    const std::uint32_t start2 = devicetime::nowDevice() + 7200, stop2 = start2 + 3600;
    sheme->Task(0)->Record.Begin.Condition = zorvbegin::kCalendar;
    sheme->Task(0)->Record.Begin.Time = 0;
    TEDeviceZORVQueryRecord& second = sheme->Task(1)->Record;
    second.Begin.Condition = zorvbegin::kCalendar;
    second.Begin.Time = std::int32_t(start2);
    second.End.Condition = zorvend::kCalendar;
    second.End.Value = std::int32_t(stop2);
    d->SetCommandSheme(sheme.get());
    ASSERT_EQ(d->ExecuteCommand(402), 0);
    ASSERT_EQ(d->ExecuteCommand(401), 0);  // the scheme the run writes is the one decoded from the gauge

    const TWallTime when = devicetime::fromDevice(devicetime::nowDevice() + 3600);
    int asked = 0;
    TEDeviceZORV::SetAskMoment([&](const QString&, const QString&, TWallTime& m) {
        ++asked;
        m = when;
        return true;
    });
    ASSERT_EQ(d->ExecuteCommand(103), 0);
    // Only the first task has an unset moment. A second question would mean that the moments of
    // the other task were lost when the scheme was decoded.
    EXPECT_EQ(asked, 1);
    const auto tasks = bench->gauges[0]->state().tasks;
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(std::uint32_t(tasks[0][5]) << 16 | tasks[0][6], devicetime::toDevice(when));
    EXPECT_EQ(std::uint32_t(tasks[1][5]) << 16 | tasks[1][6], start2);
    // Words 11 and 12 hold the end value in the same high-word-first form as the start. With a
    // calendar end condition this value is a moment; for the chained tasks of MakeSheme it is the
    // cycle count 100.
    EXPECT_EQ(std::uint32_t(tasks[1][11]) << 16 | tasks[1][12], stop2);

    // Already in work mode: said so at once, no moment asked for (the decoded task 1 has none).
    ASSERT_EQ(d->ExecuteCommand(401), 0);
    // The counter is set back so that the question from the successful run is not counted again.
    asked = 0;
    EXPECT_EQ(d->ExecuteCommand(103), -1);
    EXPECT_EQ(asked, 0);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QString::fromUtf8("Рабочий режим уже запущен")));
    EXPECT_EQ(d->ExecuteCommand(104), 0);
}

// Calls the check directly, without a run, so the codes come from the scheme alone. A missing
// scheme and one without tasks both give -3.
TEST_F(GaugeOperations, NoSchemeTaskIsAnEmptyScheme)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    auto empty = MakeSheme(false, 0);
    EXPECT_EQ(d->CheckStartParameters(empty.get()), -3);
    EXPECT_EQ(d->CheckStartParameters(nullptr), -3);
    auto stopByDate = MakeSheme(false, 1);
    // Only the end condition changes, and the start stays at once, so the single question left is
    // the stop moment. Refusing it gives -5, where a refused start moment makes the run give -4.
    stopByDate->Task(0)->Record.End.Condition = zorvend::kCalendar;
    TEDeviceZORV::SetAskMoment([](const QString&, const QString&, TWallTime&) { return false; });
    EXPECT_EQ(d->CheckStartParameters(stopByDate.get()), -5);
}

// Writes the owner and object sets, then reads them into separate sets, so the values compared can
// only have come through the gauge. The model is the fourth on the bench, hence gauge index 3.
TEST_F(GaugeOperations, OwnerAndObjectRoundTrip)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZD1);
    ASSERT_NE(d, nullptr);
    TLocationOwnerSet owner;
    owner.SetIds({1111, 2222});
    TLocationObjectSet object;
    object.SetIds({3333, 4444});  // two items: the third register gets 0
    // The slot for command 404 takes an owner set only. The refusal must not block the right set,
    // which is attached next.
    EXPECT_EQ(d->SetCommandObject(404, &object), -1);  // wrong class
    ASSERT_EQ(d->SetCommandObject(404, &owner), 0);
    ASSERT_EQ(d->SetCommandObject(406, &object), 0);
    // A value other than zero is planted where the third object ID is stored. The zero read back
    // later then proves that a set of two items writes the third place too, and does not merely
    // leave it alone.
    bench->gauges[3]->edit([](vsim::GaugeState& s) { s.locations[4] = 99; });
    ASSERT_EQ(d->ExecuteCommand(404), 0);
    ASSERT_EQ(d->ExecuteCommand(406), 0);
    TLocationOwnerSet ownerBack;
    TLocationObjectSet objectBack;
    // The reads 403 and 405 fill whatever set is attached under the write codes 404 and 406. The
    // device works on the attached object itself, so a set must outlive the commands that use it.
    d->SetCommandObject(404, &ownerBack);
    d->SetCommandObject(406, &objectBack);
    ASSERT_EQ(d->ExecuteCommand(403), 0);
    ASSERT_EQ(d->ExecuteCommand(405), 0);
    EXPECT_EQ(ownerBack.Ids(), (std::vector<std::uint32_t>{1111, 2222}));
    EXPECT_EQ(objectBack.Ids(), (std::vector<std::uint32_t>{3333, 4444, 0}));
    // No location has these IDs: the items keep the IDs and have no caption (never a made-up one).
    ASSERT_EQ(d->OwnerItems().size(), 2u);
    EXPECT_EQ(d->OwnerItems()[0].ID, 1111u);
    EXPECT_TRUE(d->OwnerItems()[0].Caption.isEmpty());
    ASSERT_EQ(d->ObjectItems().size(), 3u);
    EXPECT_EQ(d->ObjectItems()[2].ID, 0u);
    EXPECT_EQ(d->ObjectItems()[2].LevelName, QStringLiteral("Pore"));
    d->ResumePolling();
}

TEST_F(GaugeOperations, GaugeWithoutLocations)
{
    // The switch has to be set before Connect, because the device finds out about location support
    // while connecting and remembers the answer.
    bench->gauges[0]->edit([](vsim::GaugeState& s) { s.knobs.locationsSupported = false; });
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->LocationsSupported());
    // A poll is waited for before the trace is cleared, so what is counted afterwards is regular
    // polling and not the question asked while connecting.
    Bench::WaitPoll(d, 1);
    bench->control->clearTrace();
    Bench::WaitPoll(d, 1);
    EXPECT_EQ(bench->Count(3, 2304), 0);  // never asked again
    TLocationOwnerSet owner;
    owner.SetIds({1});
    d->SetCommandObject(404, &owner);
    EXPECT_EQ(d->ExecuteCommand(404), -1);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), QString::fromUtf8("Нет поддержки этой возможности в приборе"));
}

// Stop answers -1 both when the gauge is silent and when it is not running. The gauge is in fact
// not running here, so the test shows that the link failure decides the text and the other reason
// is not mentioned.
TEST_F(GaugeOperations, SilentGaugeGivesALinkDescription)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    vsim::FaultRule rule;
    rule.device = bench->paths[0];
    // A count of -1 keeps the rule in force for every request. This model has ten retries, so a
    // rule that ran out would let a later attempt through and hide the silence.
    rule.count = -1;
    rule.action = vsim::FaultAction::DropReply;
    bench->control->injectFault(rule);
    EXPECT_EQ(d->ExecuteCommand(104), -1);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QString::fromUtf8("Нет связи с прибором"))) << messages.last().toStdString();
    EXPECT_FALSE(messages.last().contains(QString::fromUtf8("Рабочий режим не запущен")));
    bench->control->clearFaults();
}

// The limited counterpart of a lasting refusal: the rule is used up after two answers, so the read
// must get past it by itself and still deliver the task.
TEST_F(GaugeOperations, RefusedTaskReadRepeats)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    vsim::FaultRule rule;
    rule.device = bench->paths[0];
    rule.function = 61;
    rule.subCommand = 401;
    rule.action = vsim::FaultAction::CommandStatus;
    rule.arg = 3;
    rule.count = 2;
    // The gauge gets exactly one task, all zeros, so the scheme read has something to ask for. Its
    // content does not matter, because only the number of decoded tasks is checked.
    bench->gauges[0]->edit([](vsim::GaugeState& s) {
        s.tasks.clear();
        s.tasks.append(vsim::TaskWords{});
    });
    bench->control->injectFault(rule);
    // Refused twice, then answered: the read repeats (bounded) and completes.
    EXPECT_EQ(d->ExecuteCommand(401), 0);
    EXPECT_EQ(d->CurrentSheme()->Queries().Count(), 1);
}

// A step the gauge answers with an error status is not sent again: the operation ends with -1 and
// says the gauge refused, instead of going on as if the step had been done. Only the task length
// read asks again (the whole scheme read then completes).
TEST_F(GaugeOperations, RefusedStepsEndTheOperationOnce)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    auto sheme = MakeSheme(false, 2);
    ASSERT_EQ(d->SetCommandObject(402, sheme.get()), 0);
    TLocationObjectSet object;
    object.SetIds({5, 6, 7});
    ASSERT_EQ(d->SetCommandObject(406, &object), 0);
    // Builds one refusal. Function 61 carries sub-commands and is refused by a status inside the
    // reply; register requests are refused by a protocol exception. A value of -1 leaves that
    // filter open. The device is filled in later, in the loop.
    const auto refuse = [](int function, int sub, int reg) {
        vsim::FaultRule r;
        r.function = function;
        r.subCommand = sub;
        r.regFirst = r.regLast = reg;
        r.action = function == 61 ? vsim::FaultAction::CommandStatus : vsim::FaultAction::Exception;
        r.arg = 3;
        return r;
    };
    struct Case {
        const char* what;
        int command;
        vsim::FaultRule rule;
        int result;
        int sent;  // requests of the refused kind on the wire
        // Counted through a function because the number is needed after the command has run, while
        // the table is built before.
        std::function<int()> count;
    };
    // Each refusal must show up as a single request. The task length row is the exception with 5:
    // two tasks need two requests each, and the refused one is sent again. That row alone ends
    // with 0.
    const Case cases[] = {
        {"task write", 402, refuse(61, 402, -1), -1, 1, [&] { return int(bench->Commands(402).size()); }},
        {"settings store before work", 103, refuse(16, -1, 513), -1, 1, [&] { return bench->Count(16, 513); }},
        {"task count read", 401, refuse(3, -1, 770), -1, 1, [&] { return bench->Count(3, 770); }},
        {"task length read", 401, refuse(61, 401, -1), 0, 2 * 2 + 1, [&] { return int(bench->Commands(401).size()); }},
        {"object write", 406, refuse(16, -1, 2308), -1, 1, [&] { return bench->Count(16, 2308); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The write row needs no preparation, since its own write is what gets refused. For the
        // others the scheme is written before the trace is cleared, so these requests do not enter
        // the count.
        if (c.command != 402) {
            ASSERT_EQ(d->ExecuteCommand(402), 0);  // the gauge holds the two tasks
        }
        // Taken before the command so that a refused object write can be shown to leave the
        // device's own record as it was.
        const std::array<std::uint32_t, 3> objectBefore = d->ObjectIds();
        bench->control->clearFaults();
        bench->control->clearTrace();
        messages.clear();
        vsim::FaultRule rule = c.rule;
        rule.device = bench->paths[0];
        bench->control->injectFault(rule);
        EXPECT_EQ(d->ExecuteCommand(c.command), c.result);
        EXPECT_EQ(c.count(), c.sent);
        if (c.result != 0) {
            ASSERT_FALSE(messages.isEmpty());
            // Run, stop and scheme write describe the failure; the others show their first line.
            const bool described = c.command == 402 || c.command == 103;
            // The comparison works both ways: the refusal text must be there for 402 and 103, and
            // must be absent for the reads and the object write.
            EXPECT_EQ(messages.last().contains(QString::fromUtf8("Прибор отклонил команду")), described)
                << messages.last().toStdString();
            EXPECT_EQ(d->ObjectIds(), objectBefore);  // nothing taken as written
        }
        // Checked for every row, as neither a refused run nor any of the other commands may leave
        // the device believing it is in work mode.
        EXPECT_FALSE(d->WorkEngaged());
    }
    bench->control->clearFaults();
}

// Covers both ends of the task count. Zero tasks is a good answer that gives an empty scheme and
// result 0, while a count above what a scheme can hold ends the read with -1. In neither case is a
// single task requested.
TEST_F(GaugeOperations, SchemeReadOfEmptyAndOverfullGauges)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW3);
    ASSERT_NE(d, nullptr);
    bench->gauges[2]->edit([](vsim::GaugeState& s) { s.tasks.clear(); });
    bench->control->clearTrace();
    ASSERT_EQ(d->ExecuteCommand(401), 0);
    EXPECT_EQ(d->CurrentSheme()->Queries().Count(), 0);
    EXPECT_EQ(bench->Commands(401).size(), 0u);  // 4020, 4021, 4022, 4025
    // A gauge claiming more tasks than a scheme holds is not believed.
    auto sheme = MakeSheme(false, 1);
    // The 31 tasks are copies of a properly encoded one, so their number is the only ground for
    // refusing them. The 18 words are copied one by one because the simulator has its own task
    // type; what it holds beyond them stays zero.
    const TZORVTaskWords one = sheme->Task(0)->Encode();
    bench->gauges[2]->edit([&](vsim::GaugeState& s) {
        vsim::TaskWords t{};
        for (int i = 0; i < 18; ++i) t[i] = one[size_t(i)];
        s.tasks = QVector<vsim::TaskWords>(31, t);
    });
    bench->control->clearTrace();
    EXPECT_EQ(d->ExecuteCommand(401), -1);
    // The read must stop at the claimed count. Had it started on the tasks and given up later,
    // requests would appear here.
    EXPECT_EQ(bench->Commands(401).size(), 0u);
}

// Damages the tasks after a good write, so the program's scheme still looks right and only the
// gauge can object. The task starts at once, so no moment has to be written; a fresh write of the
// scheme during the run would repair the damage and hide it.
TEST_F(GaugeOperations, GaugeRefusingWorkModeIsADamagedScheme)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    auto sheme = MakeSheme(false, 1);
    d->SetCommandSheme(sheme.get());
    ASSERT_EQ(d->ExecuteCommand(402), 0);
    // The gauge's own copy is spoiled behind the program's back: "WO" is refused.
    bench->gauges[0]->edit([](vsim::GaugeState& s) {
        for (auto& t : s.tasks) t = vsim::TaskWords{};
    });
    // For a run, -2 means the gauge would not enter work mode, as opposed to -1 for one that is
    // already running.
    EXPECT_EQ(d->ExecuteCommand(103), -2);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QString::fromUtf8("Схема работы повреждена"))) << messages.last().toStdString();
    EXPECT_FALSE(d->WorkEngaged());
}

// What an operator does with every model, through its own path.
TEST_F(GaugeOperations, EveryModelRoundTrips)
{
    for (const TZORVModelInfo& m : zorvmodel::Models()) {
        SCOPED_TRACE(m.shortName);
        TEDeviceZORV* d = bench->Connect(m.model);
        ASSERT_NE(d, nullptr);
        // The scheme class must match the model, since the downhole models have one channel more
        // in their mask.
        auto sheme = MakeSheme(m.downhole, 3);
        d->SetCommandSheme(sheme.get());
        ASSERT_EQ(d->ExecuteCommand(402), 0);
        ASSERT_EQ(d->ExecuteCommand(401), 0);
        ASSERT_EQ(d->CurrentSheme()->Queries().Count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(d->CurrentSheme()->Task(i)->Encode(), sheme->Task(i)->Encode());

        ASSERT_EQ(d->ExecuteCommand(103), 0);
        EXPECT_TRUE(d->WorkEngaged());
        ASSERT_EQ(d->ExecuteCommand(104), 0);
        EXPECT_FALSE(d->WorkEngaged());

        const std::uint32_t when = 820000000;
        std::uint32_t value = when;
        // Polling is stopped while the clock is set and has to be resumed before WaitPoll, because
        // the new time is only seen through a fresh poll.
        d->StopPolling();
        ASSERT_EQ(d->SetCommandValue(203, &value), 0);
        ASSERT_EQ(d->ExecuteCommand(203), 0);
        d->ResumePolling();
        ASSERT_TRUE(Bench::WaitPoll(d, 1));
        const std::int64_t clock = d->sensors.FindByKind(sensorkind::kRTC)->Value("Counter")->AsInt64();
        EXPECT_GE(clock, std::int64_t(when));
        // The clock keeps running between the write and the poll, so a window of 30 seconds is
        // accepted and not one exact value.
        EXPECT_LE(clock, std::int64_t(when) + 30);

        TLocationOwnerSet owner;
        // The first owner ID depends on the model, so an answer left over from the previous gauge
        // would not match.
        owner.SetIds({700 + std::uint32_t(m.model), 800});
        TLocationObjectSet object;
        object.SetIds({1, 2, 3});
        d->SetCommandObject(404, &owner);
        d->SetCommandObject(406, &object);
        ASSERT_EQ(d->ExecuteCommand(404), 0);
        ASSERT_EQ(d->ExecuteCommand(406), 0);
        // The same sets stay attached for reading. They are zeroed first, so the expected IDs can
        // only appear if the reads really fill them.
        owner.SetIds({0, 0});
        object.SetIds({0, 0, 0});
        ASSERT_EQ(d->ExecuteCommand(403), 0);
        ASSERT_EQ(d->ExecuteCommand(405), 0);
        EXPECT_EQ(owner.Ids(), (std::vector<std::uint32_t>{700 + std::uint32_t(m.model), 800}));
        EXPECT_EQ(object.Ids(), (std::vector<std::uint32_t>{1, 2, 3}));
        d->ResumePolling();

        QPointer<TEDevice> ptr(d);
        bench->manager->DisconnectDevice(d);
        bench->manager->FreeDevice(ptr);
        Flush();
    }
}

// A gauge that never clears its busy bit ends the operation with -1 and says so, instead of
// borrowing the text of the operation's own -1.
TEST_F(GaugeOperations, GaugeStayingBusyIsDescribedAsSuch)
{
    struct Case {
        const char* name;
        int command;        // the operation
        int commandReg;     // the command register whose write makes the gauge stick
        std::uint16_t bits; // the busy bit the operation waits on
        // The text that normally explains a -1 from this command. It must not appear, because here
        // the -1 has another cause.
        const char* notText;
    };
    const Case cases[] = {
        {"run, settings never stored", 103, 513, TEDeviceZORV::kBusyStore, "Рабочий режим уже запущен"},
        {"stop, mode never left", 104, 515, TEDeviceZORV::kBusyMode, "Рабочий режим не запущен"},
    };
    // A short limit lets the wait for the busy bit run out within the test; zero puts the setting
    // back afterwards.
    TEDeviceZORV::SetBusyWaitMs(300);
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    auto sheme = MakeSheme(false, 1);
    d->SetCommandSheme(sheme.get());
    ASSERT_EQ(d->ExecuteCommand(402), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stop needs a running gauge, so the run comes first, before the fault is set. This also
        // shows that the failed run of the first row left the gauge able to start.
        if (c.command == 104) {
            ASSERT_EQ(d->ExecuteCommand(103), 0);
        }
        vsim::FaultRule rule;
        rule.device = bench->paths[0];
        rule.function = 16;
        rule.regFirst = c.commandReg;
        rule.action = vsim::FaultAction::StickyBusy;
        rule.arg = c.bits;
        rule.arg2 = 60000;
        bench->control->injectFault(rule);
        messages.clear();
        EXPECT_EQ(d->ExecuteCommand(c.command), -1);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages.last().contains(QString::fromUtf8("Прибор не завершил операцию"))) << messages.last().toStdString();
        EXPECT_FALSE(messages.last().contains(QString::fromUtf8(c.notText)));
        bench->control->clearFaults();
        // The stuck bits are part of the gauge's state and do not go away with the rule. Left in
        // place, they would hold up the next row's run.
        bench->gauges[0]->edit([](vsim::GaugeState& s) { s.stickyBits = 0; });
    }
    TEDeviceZORV::SetBusyWaitMs(0);
}

// The moment typed for a calendar start is kept only once the gauge holds it: a failed write
// leaves it unset, so the next run asks again and writes it, rather than starting a gauge whose
// task never received it.
TEST_F(GaugeOperations, StartMomentNotKeptWhenTheWriteFails)
{
    TEDeviceZORV* d = bench->Connect(TZORVModel::ZW1);
    ASSERT_NE(d, nullptr);
    auto sheme = WriteCalendarStart(d);
    ASSERT_NE(sheme, nullptr);

    int asked = 0;
    const TWallTime when = devicetime::fromDevice(devicetime::nowDevice() + 7200);
    TEDeviceZORV::SetAskMoment([&](const QString&, const QString&, TWallTime& m) {
        ++asked;
        m = when;
        return true;
    });
    // The rule refuses each task write without limit, while connecting and the first scheme write
    // are already done. The run therefore gets as far as asking for the moment and fails when it
    // tries to store it.
    vsim::FaultRule rule;
    rule.device = bench->paths[0];
    rule.function = 61;
    rule.subCommand = 402;
    rule.action = vsim::FaultAction::CommandStatus;
    rule.arg = 3;
    rule.count = -1;
    bench->control->injectFault(rule);
    // Any failure code will do here; what counts is that the gauge is not started and the moment
    // in the scheme is back at zero.
    EXPECT_NE(d->ExecuteCommand(103), 0);
    EXPECT_FALSE(d->WorkEngaged());
    EXPECT_EQ(d->CurrentSheme()->Task(0)->Record.Begin.Time, 0);
    bench->control->clearFaults();

    ASSERT_EQ(d->ExecuteCommand(103), 0);
    // Two questions, one for each run. A count of 1 would mean the moment from the failed attempt
    // was kept and taken as already written.
    EXPECT_EQ(asked, 2);
    const auto tasks = bench->gauges[0]->state().tasks;
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(std::uint32_t(tasks[0][5]) << 16 | tasks[0][6], devicetime::toDevice(when));
    EXPECT_EQ(d->ExecuteCommand(104), 0);
}
