// The device model end to end on the virtual bench, through the real link, worker thread and
// protocol: locating every model on its path, the parameter script and the information tree, the
// completeness statuses, silent lines and repeaters without a gauge, commands, and unplugging at
// every step of the locate and parameter scripts.
#include "unitTest_DeviceBench.h"

#include "unitCore_Operation.h"
#include "unitCore_Process.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Manager.h"
#include "unitEmbedded_Device_Helper_Info.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Master.h"
#include "unitSim_Fault.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <functional>

using namespace benchtest;

namespace {
// Searches depth first: an item is compared before its children, and a whole subtree is finished
// before the next sibling, so the first match in that order wins when an id occurs twice. The
// result points into the list's own items and is valid only while that list lives; an id found
// nowhere gives nullptr.
const TDataInfoItem* FindItem(const TDataInfoList& list, int id)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TDataInfoItem* it = list.Item(i);
        if (it->id == id) return it;
        if (const TDataInfoItem* sub = FindItem(it->Children(), id)) return sub;
    }
    return nullptr;
}

// Gives each test its own virtual bench and device manager, so faults, unplugged paths and edited
// gauge states cannot leak from one test into the next.
class DeviceBench : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench = std::make_unique<Bench>();
        manager = std::make_shared<TConnectDevices>();
    }
    void TearDown() override
    {
        // The manager is shut down and released while the bench still exists, because its links
        // run against the bench's devices; the bench goes last.
        manager->Shutdown();
        manager.reset();
        bench.reset();
    }
    std::unique_ptr<Bench> bench;
    std::shared_ptr<TConnectDevices> manager;
};
}  // namespace

// Three points, one per connection kind, are enough to find six gauges, so a single point can
// yield several. The points carry no path; the search has to fill it in, which the path check
// below verifies.
TEST_F(DeviceBench, LocateFindsAllSixModelsOnTheirPaths)
{
    TDeviceSocketParamList points;
    for (std::uint8_t kind : {ckUSB, ckOneWire, ckManchester5}) {
        auto p = std::make_unique<TDeviceSocketParam>();
        p->linkClass = 3;
        p->connectionKind = kind;
        p->selected = true;
        points.Add(std::move(p));
    }
    TEDeviceLocateList list;
    EXPECT_EQ(manager->LocatePoints(points, list), 6);
    // The order of the located list is not assumed: each model row scans the whole list for its
    // type code. What is assumed is that the model rows and the bench's paths share one index, so
    // row 2 must have serial 21000003 and sit on paths[2].
    for (size_t m = 0; m < Models().size(); ++m) {
        const ModelRow& row = Models()[m];
        bool found = false;
        for (int i = 0; i < list.Count(); ++i) {
            const TEDeviceLocate* e = list.Item(i);
            if (e->identity->factory.typeCode != row.typeCode) continue;
            found = true;
            EXPECT_EQ(e->identity->model.guid, row.guid);
            EXPECT_EQ(e->identity->connectionKind, row.kind);
            EXPECT_EQ(e->identity->factory.serial, 21000001u + m);
            EXPECT_EQ(e->point->path, bench->paths[m]);
            EXPECT_EQ(e->identity->factory.board.Text(), "2.1.0.3");
        }
        // Without this flag a model that was never located would pass, since the checks inside the
        // loop run only on a match.
        EXPECT_TRUE(found) << row.shortName;
    }
}

// The program's panel as the operator meets it: "Прервать" is clicked as soon as a probe shows it.
class ClickingPanel : public TNullProcess {
public:
    // The base takes the parameters first, then the click is made from inside the same call, so
    // the abort is already pending when the probe that showed the panel continues. Both the button
    // and the caption prefix must match; other panels are left alone.
    void ShowWith(const TProcessParams& params) override
    {
        TNullProcess::ShowWith(params);
        if (params.abortButton && params.caption.startsWith(QString::fromUtf8("Поиск прибора на"))) {
            ++offered;
            ClickAbort();
        }
    }
    // Counts the matching panels shown, so a search that went on to a second probe would leave 2
    // here.
    int offered = 0;
};

TEST_F(DeviceBench, ASearchStopsAtTheAbortButtonOfItsFirstProbe)
{
    // Builds a new list on each call, so the second search starts from points the stopped one has
    // not touched.
    const auto points = [] {
        auto list = std::make_unique<TDeviceSocketParamList>();
        for (std::uint8_t kind : {ckUSB, ckOneWire, ckManchester5}) {
            auto p = std::make_unique<TDeviceSocketParam>();
            p->linkClass = 3;
            p->connectionKind = kind;
            p->selected = true;
            list->Add(std::move(p));
        }
        return list;
    };
    auto panel = std::make_shared<ClickingPanel>();
    const TOperationContext search{panel, {}, {}};
    QStringList results;
    manager->SetOnStepResult([&](const QString& t) { results << t; });
    // The manager is handed the address of a local context, which therefore has to stay alive
    // until the pointer is withdrawn after the search.
    manager->SetSearchContext(&search);
    auto stopped = points();
    QPointer<TEDevice> found = manager->SearchPoints(*stopped);
    // Withdrawing the context also keeps the clicking panel out of the second search, which must
    // run to its end.
    manager->SetSearchContext(nullptr);
    EXPECT_FALSE(found);
    EXPECT_TRUE(manager->SearchStopped());
    EXPECT_EQ(panel->offered, 1);  // no probe after the stopped one
    EXPECT_FALSE(panel->IsShown());
    // Comparing the whole list shows that the stop is reported exactly once and that no other step
    // result accompanies it.
    EXPECT_EQ(results, QStringList{QString::fromUtf8("Операция прервана")});
    EXPECT_EQ(manager->DeviceCount(), 0);

    // Without the operator's stop the same points give all six gauges.
    auto all = points();
    TEDeviceLocateList list;
    EXPECT_EQ(manager->LocatePoints(*all, list), 6);
    // The flag was true after the first search, so this shows that a new search clears it.
    EXPECT_FALSE(manager->SearchStopped());
}

TEST_F(DeviceBench, EachModelConnectsAndDescribesItself)
{
    for (size_t m = 0; m < Models().size(); ++m) {
        const ModelRow& row = Models()[m];
        SCOPED_TRACE(row.shortName);
        // A QPointer turns null when the object is deleted, so a device destroyed behind the
        // test's back fails the assertion instead of leaving a dangling pointer.
        QPointer<TEDevice> device = manager->ConnectType(*TypeOf(row.model));  // the only one of its model
        ASSERT_TRUE(device);
        EXPECT_TRUE(device->status.Any(TEDevice::kInList));
        ASSERT_EQ(manager->StartDevice(device), 0);
        EXPECT_TRUE(device->status.Any(TEDevice::kComplete));
        EXPECT_EQ(device->factory.serial, 21000001u + m);
        EXPECT_EQ(device->factory.typeCode, row.typeCode);
        // The expected count depends on the connection kind: rows of kind 3 have four sensors, the
        // others five.
        EXPECT_EQ(device->sensors.Count(), row.kind == 3 ? 4 : 5);
        // The cast is unchecked and relies on the manager creating a TEDeviceMFD for each of these
        // models.
        auto* mfd = static_cast<TEDeviceMFD*>(device.data());
        EXPECT_EQ(mfd->Step(), TEDeviceMFD::kScriptPolling);

        TEDeviceHelperInfo info;
        ASSERT_EQ(device->FillInfo(&info), 0);
        EXPECT_EQ(TEDeviceHelperInfo::ValueText(FindItem(info.Items(), 105)), QString::number(21000001 + m));
        EXPECT_EQ(TEDeviceHelperInfo::ValueText(FindItem(info.Items(), 108)), "1.4.2.117");
        EXPECT_EQ(FindItem(info.Items(), 102)->value.toString(), QString::fromUtf8(row.shortName));
        ASSERT_NE(FindItem(info.Items(), 304), nullptr);  // the battery's nominal
        ASSERT_NE(FindItem(info.Items(), 601), nullptr);
        // Unlike the lookups by id above, this one goes by position: the fifth top-level branch
        // must hold exactly one child.
        EXPECT_EQ(info.Items().Item(4)->Children().Count(), 1);  // one RTC sensor

        // Stopping returns the step to 0 and resuming must succeed again, so the disconnect below
        // starts from a device whose polling was resumed rather than left stopped.
        EXPECT_EQ(mfd->StopPolling(), 0);
        EXPECT_EQ(mfd->Step(), 0);
        EXPECT_EQ(mfd->ResumePolling(), 0);
        EXPECT_EQ(manager->DisconnectDevice(device), 0);
        manager->FreeDevice(device);
        // The device has to leave the manager's list by the time FreeDevice returns, before the
        // flush.
        EXPECT_EQ(manager->DeviceCount(), 0);
        Flush();
    }
}

TEST_F(DeviceBench, CompletenessStatuses)
{
    struct Case {
        std::function<void(vsim::GaugeState&)> edit;
        int status;
    };
    // Each edit spoils the gauge's stored data, and the expected status names the check that
    // refuses it. A zero serial alone gives 4, but together with a zero board[3] the result is 2,
    // which fixes the board check ahead of the serial check.
    const Case cases[] = {
        {[](vsim::GaugeState& s) { s.board[3] = 0; s.serial = 0; }, 2},  // the first failing check decides
        {[](vsim::GaugeState& s) { s.software[3] = 0; }, 3},
        {[](vsim::GaugeState& s) { s.serial = 0; }, 4},
    };
    for (const Case& c : cases) {
        // A copy of the intact state, put back at the end of the pass; otherwise the damage of one
        // case would add to the next and an earlier check would decide its status.
        auto original = bench->gauges[0]->state();
        bench->gauges[0]->edit(c.edit);
        auto device = MakeDevice(bench->paths[0], ckUSB);
        EXPECT_EQ(device->Connect(), -1);
        EXPECT_EQ(device->Protocol()->execute.status, c.status);
        EXPECT_FALSE(device->status.Any(TEDevice::kComplete));
        bench->gauges[0]->edit([&original](vsim::GaugeState& s) { s = original; });
    }
}

// Two failures that must stay distinguishable: a line that never answers gives -1 with status 100,
// while a repeater with no gauge behind it gives -2. Both leave the list empty.
TEST_F(DeviceBench, SilentLineAndRepeaterWithoutGauge)
{
    vsim::FaultRule rule;
    rule.device = bench->paths[0];
    rule.function = 62;
    rule.count = -1;
    rule.action = vsim::FaultAction::DropReply;
    // Only replies to function 62 on this path are dropped.
    bench->control->injectFault(rule);
    {
        auto device = MakeDevice(bench->paths[0], ckUSB);
        TEDeviceLocateList list;
        EXPECT_EQ(device->LocateDevices(list), -1);
        EXPECT_EQ(device->Protocol()->execute.status, 100);
        EXPECT_EQ(list.Count(), 0);
    }
    // The first device is already destroyed by its block here, and the fault is lifted so that the
    // second part depends on the repeater alone.
    bench->control->clearFaults();
    bench->control->plug(bench->emptyRepeaterPath);
    {
        auto device = MakeDevice(bench->emptyRepeaterPath, ckManchester5);
        TEDeviceLocateList list;
        EXPECT_EQ(device->LocateDevices(list), -2);
        EXPECT_EQ(list.Count(), 0);
    }
}

TEST_F(DeviceBench, OneScriptAtATimeAndCommands)
{
    auto device = MakeDevice(bench->paths[0], ckUSB);
    // Both calls need a connection and must refuse with -1 before Connect has succeeded.
    EXPECT_EQ(device->Disconnect(), -1);  // not connected
    EXPECT_EQ(device->StartPolling(), -1);
    ASSERT_EQ(device->Connect(), 0);
    // Starts at 0 so that the later check for -1 fails in both bad cases: the nested command being
    // accepted, or step 3299 never being reported.
    int nested = 0;
    device->onStep = [&](int step) {
        // The step is reported while the outer ExecuteCommand(201) is still on the stack, so this
        // second command meets a running script and must be refused without disturbing it.
        if (step == 3299) nested = device->ExecuteCommand(201);  // from inside a report
    };
    std::uint32_t serial = 21999999;
    EXPECT_EQ(device->SetCommandValue(201, &serial), 0);
    EXPECT_EQ(device->ExecuteCommand(201), 0);
    EXPECT_EQ(nested, -1);
    // The device object itself must show the new serial after the command, without a reconnect.
    EXPECT_EQ(device->factory.serial, 21999999u);
    // Refusals differ: 999 gives -1000, while 502 gives -1.
    EXPECT_EQ(device->SetCommandValue(999, &serial), -1000);
    std::uint32_t index = 5;
    EXPECT_EQ(device->SetCommandValue(502, &index), -1);
    EXPECT_EQ(device->MeasureIndex(), -1);
    EXPECT_EQ(device->ExecuteCommand(7), -1);
    EXPECT_EQ(device->RunToWork(), -1);
    std::uint32_t zero = 0;
    EXPECT_EQ(device->SetCommandValue(203, &zero), 0);
    EXPECT_EQ(device->ExecuteCommand(203), 0);  // the present time
    // The zero goes out as it was set; it is not replaced by the host's clock before writing.
    EXPECT_EQ(device->Protocol()->WrittenLong(1281), 0u);
    EXPECT_EQ(device->Disconnect(), 0);
}

// The connection sequence reports a code for every step it passes, as the wizard's log shows "OK"
// for each; a failing step reports its code and ends the sequence.
TEST_F(DeviceBench, EveryPassingConnectionStepReportsZero)
{
    struct Row {
        QString step;
        int code;  // 1 when no code was reported for the step
    };
    std::vector<Row> log;
    manager->SetOnStep([&](const QString& t) { log.push_back({t, 1}); });
    // A result carries only a code, so it is credited to the step logged last. This relies on each
    // step being announced before its result: the step is stored with 1, and a following 0
    // overwrites it. A step left at 1 never reported.
    manager->SetOnResult([&](int code) {
        if (!log.empty()) log.back().code = code;
    });
    const auto u = [](const char* t) { return QString::fromUtf8(t); };
    // A copy, so clearing the connection kind does not alter the type that the other case uses.
    TEDeviceIdentify unconfigured = *TypeOf(vsim::GaugeModel::ZW1);
    unconfigured.connectionKind = ckNone;
    struct Case {
        const char* what;
        const TEDeviceIdentify* type;
        bool connects;
        std::vector<Row> rows;
    };
    // The rows fix the order as well as the codes. The master check appears twice, before the
    // request for connected gauges and again after the choice. The failing case has a single row
    // because -2 ends the sequence at its first step.
    const Case cases[] = {
        {"the only gauge of its model", TypeOf(vsim::GaugeModel::ZW1), true,
         {{u("Канал подключения"), 0}, {u("Проверка мастер-прибора"), 0}, {u("Запрос подключенных приборов"), 0},
          {u("Обработка списка и выбор прибора"), 0}, {u("Проверка мастер-прибора"), 0}, {u("Создание прибора"), 0},
          {u("Создание канала для работы"), 0}, {u("Подключение прибора к каналу"), 0}}},
        {"no connection kind", &unconfigured, false, {{u("Канал подключения"), -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        QPointer<TEDevice> device = manager->ConnectType(*c.type);
        EXPECT_EQ(!device.isNull(), c.connects);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(log.size(), c.rows.size());
        for (size_t i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].step, c.rows[i].step) << i;
            EXPECT_EQ(log[i].code, c.rows[i].code) << log[i].step.toStdString();
        }
        if (device) manager->FreeDevice(device);
        Flush();
    }
    // Both callbacks capture the local log by reference, while the manager lives on into TearDown;
    // they are removed before the log goes out of scope.
    manager->SetOnStep({});
    manager->SetOnResult({});
}

// When the link leaves the protocol while only the poll cycle runs (no script), the device forgets
// the poll step and any request it had posted: the next connection starts from step 0 and its
// parameter script runs as on a first connection.
TEST_F(DeviceBench, LinkLeavingTheProtocolForgetsThePollStep)
{
    struct Case {
        const char* what;
        std::function<void(TEDeviceMFD*)> leave;
    };
    // One orderly exit requested on the link and one loss of the gauge under it; the same
    // expectations must hold after both.
    const Case cases[] = {
        {"disconnect", [](TEDeviceMFD* d) { d->Link()->RequestState(dsDisconnecting); }},
        {"link failure", [this](TEDeviceMFD*) { bench->bus->unplug(bench->paths[0]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = MakeDevice(bench->paths[0], ckUSB);
        // A poll cycle with traffic: the status block again and again.
        device->SetRequestBuilder([d = device.get()](TEDeviceRequest& r) {
            // Outside the polling step the request is left untouched, so this traffic belongs to
            // the poll cycle and not to the connection scripts.
            if (d->Step() != TEDeviceMFD::kScriptPolling) return;
            r.kind = TEDeviceRequest::kRegisters;
            r.start = 256;
            r.count = 22;
        });
        device->SetReplyHandler([] { return true; });
        ASSERT_EQ(device->Connect(), 0);
        ASSERT_EQ(device->StartPolling(), 0);
        ASSERT_EQ(device->Step(), TEDeviceMFD::kScriptPolling);
        TDevice* link = device->Link();
        c.leave(device.get());
        QElapsedTimer waited;
        waited.start();
        // The loop keeps the Qt event queue running while the link winds down, and the limit of 10
        // seconds turns a link that never gets idle into a failed assertion instead of a hang.
        while (link->State() != dsIdle && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        ASSERT_EQ(link->State(), dsIdle);
        EXPECT_EQ(device->Step(), 0);
        // A request still posted here would be carried over into the next connection.
        EXPECT_EQ(link->Session().request.load(), rkNone);
        bench->bus->plug(bench->paths[0]);
        Flush();
        // The same device object is connected again, so a leftover step or request would show up
        // as a failure here.
        EXPECT_EQ(device->Connect(), 0);
        EXPECT_EQ(device->factory.serial, 21000001u);
        EXPECT_EQ(device->Disconnect(), 0);
    }
}

// The read-back after a command is asked at the pending address (the address the device has after
// the command), not at whatever address the command itself was sent to; the parameter script's bar
// counts two steps per sensor, four per table and two per task.
TEST_F(DeviceBench, CommandReadBackGoesToThePendingAddress)
{
    auto device = MakeDevice(bench->paths[0], ckUSB);
    int total = -2;
    std::uint32_t records = 0;
    device->onStep = [&](int step) {
        // The value -2 marks the total as not yet taken, so only the first report of step 203 is
        // recorded and later runs of the script cannot overwrite it.
        if (step == 203 && total == -2) {
            total = GetProcess()->GetParams().maximum;
            const TProtocolModBus* p = device->Protocol();
            // Rebuilds the bar's maximum from the three counts the device sent. With 5 sensors, 2
            // tables and 1 task it would be 10 + 8 + 2 = 20.
            records = 2u * p->ReadWord(768) + 4u * p->ReadWord(769) + 2u * p->ReadWord(770);
        }
    };
    ASSERT_EQ(device->Connect(), 0);
    EXPECT_GT(records, 0u);
    EXPECT_EQ(total, int(records));
    device->onStep = [&](int step) {
        // Spoils the current address in the middle of the command script. The read-back can then
        // succeed only if the script switches to the pending address itself.
        if (step == 3201) device->Protocol()->address = 77;  // nobody answers there
    };
    std::uint32_t serial = 21000777;
    ASSERT_EQ(device->SetCommandValue(201, &serial), 0);
    // Taken after the new serial is set and before the command runs, since the test compares it
    // with the address in use once the command has ended.
    const std::uint16_t pending = device->PendingAddress();
    EXPECT_EQ(device->ExecuteCommand(201), 0);
    EXPECT_EQ(device->Protocol()->address, pending);
    EXPECT_EQ(device->factory.serial, 21000777u);
    // Removed so that the address is not tampered with during the disconnect.
    device->onStep = nullptr;
    EXPECT_EQ(device->Disconnect(), 0);
}

// Unplugging at each step of the parameter script ends it with -1; the manager's subscribers see
// 1327 then 1328, and the device they free goes once, after its script has returned.
TEST_F(DeviceBench, UnplugAtEachParameterStep)
{
    manager->WatchBackend(bench->bus);
    for (int target : {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 214}) {
        SCOPED_TRACE(target);
        QPointer<TEDevice> device = manager->CreateDevice(*TypeOf(vsim::GaugeModel::ZW1));
        ASSERT_TRUE(device);
        auto* link = device->Link();
        // CopyFrom replaces the whole point, including the type code the manager set for this
        // model, so that code is saved first and restored after the copy.
        const std::uint32_t expected = link->Point().expectedTypeCode;
        link->Point().CopyFrom(*GetConnectionHelperUSB().ProbePoint(bench->paths[0], ckUSB));
        link->Point().expectedTypeCode = expected;
        std::vector<int> events;
        int destroyed = 0;
        QObject::connect(device, &QObject::destroyed, [&destroyed] { ++destroyed; });
        QObject window;
        manager->Subscribe(&window, 1324, "test", [&](int, int code, const TOnChangeMessage& r) {
            // Messages about other devices are ignored, so the list holds only this device's
            // events.
            if (r.device != device.data()) return;
            events.push_back(code);
            // Connect is still on the stack when this runs. The device may leave the manager at
            // once, but its deletion has to wait until the script has returned, or the script
            // would go on in a destroyed object.
            if (code == 1328) manager->FreeDevice(device);  // from inside the removal
        });
        // The cast is unchecked: it needs CreateDevice to hand out the bench's StepDevice, which
        // provides the step hook.
        static_cast<StepDevice*>(device.data())->onStep = [&](int step) {
            if (step == target) bench->bus->unplug(bench->paths[0]);
        };
        QPointer<TEDevice> holder = device;
        EXPECT_EQ(holder->Connect(), -1);
        // Pending deletions have to be carried out before the checks that the pointer is null and
        // the destroyed count is exactly 1.
        Flush();
        EXPECT_TRUE(holder.isNull());
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(events, (std::vector<int>{1327, 1328}));
        EXPECT_EQ(manager->DeviceCount(), 0);
        // The handler refers to locals of this pass, so it is removed before they disappear.
        manager->Unsubscribe(&window, 1324);
        // Brings the gauge back, as the next target step needs a device that answers from the
        // start.
        bench->bus->plug(bench->paths[0]);
    }
}

// The same idea for the locate script, with a device the test owns itself. Even when the gauge
// vanishes at step 104, the last one tried, the result is -1 and no partly located entry stays in
// the list.
TEST_F(DeviceBench, UnplugAtEachLocateStep)
{
    for (int target : {100, 101, 103, 104}) {
        SCOPED_TRACE(target);
        auto device = MakeDevice(bench->paths[3], ckOneWire);
        device->onStep = [&](int step) {
            if (step == target) bench->bus->unplug(bench->paths[3]);
        };
        TEDeviceLocateList list;
        EXPECT_EQ(device->LocateDevices(list), -1);
        EXPECT_EQ(list.Count(), 0);
        bench->bus->plug(bench->paths[3]);
    }
}
