// Persistence of the bench and the control API: a scheme and its recording survive a save and a
// reload a simulated day later; damaged files are kept aside; --virtual installs the bench.
#include "testSim_Frames.h"

#include "unitSim_Control.h"

#include "unitCore_DeviceTime.h"
#include "unitTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vsim;
using namespace simtest;

namespace {

constexpr std::int64_t kDay = 86400 * 1000;

TaskWords foreverTask(std::uint16_t write, std::uint32_t periodMs)
{
    TaskWords t{};
    t[0] = t[1] = write;
    t[2] = std::uint16_t(periodMs >> 16);
    t[3] = std::uint16_t(periodMs);
    t[4] = 1;   // start at the next second
    t[10] = 1;  // work without end
    return t;
}

std::shared_ptr<SimControl> newBench(std::int64_t at)
{
    auto bus = std::make_shared<VirtualUsbBus>();
    bus->clock().setManual(at);
    return std::make_shared<SimControl>(bus);
}

}  // namespace

TEST(SimStateStore, RunningSchemeRecordsADayWhileSaved)
{
    const QString file = QDir(testsupport::scratchDir(QStringLiteral("bench-day"))).filePath(QStringLiteral("b.json"));
    QStringList pathsBefore;
    {
        auto c = newBench((benchStart() + 300));
        StateStore::buildDefaultBench(c->bus());
        pathsBefore = c->bus().enumerateInterfaces(masterInterfaceGuid());
        const auto g = c->gauge(21000001);
        ASSERT_TRUE(g);
        g->edit([](GaugeState& s) { s.knobs.instantBusy = true; });
        const QString path = c->pathOfGauge(21000001);
        auto h = c->bus().open(path);
        ASSERT_TRUE(h);
        QVector<std::uint16_t> w{0};
        for (auto v : foreverTask(0x78, 60000)) w.append(v);
        std::uint32_t n = 0;
        for (const QByteArray& req : {cmd61Req(1, 402, w), write16Req(1, 513, {0x5341}), write16Req(1, 514, {0x574F})}) {
            h->writePipe(0x01, req.constData(), std::uint32_t(req.size()), 0, &n);
            QByteArray buf(64, '\0');
            ASSERT_EQ(h->readPipe(0x81, buf.data(), 64, 500, &n), UsbResult::Ok);
        }
        c->advanceBenchClock(5000);
        c->attachStore(file);
        QString err;
        ASSERT_TRUE(c->save(&err)) << err.toStdString();
    }
    auto c = newBench((benchStart() + 300) + 5000 + kDay);
    StateStore store(file);
    QString err;
    ASSERT_TRUE(store.load(c->bus(), &err)) << err.toStdString();
    EXPECT_EQ(c->bus().enumerateInterfaces(masterInterfaceGuid()), pathsBefore);
    const auto g = c->gauge(21000001);
    ASSERT_TRUE(g);
    const GaugeState s = g->state();
    EXPECT_EQ(s.mode, WorkMode::Working);
    EXPECT_EQ(s.tasks.size(), 1);
    EXPECT_EQ(s.committedTasks.size(), 1);
    ASSERT_EQ(s.images.size(), 1);
    // One {T, P, PT} record per minute for a day, a battery record every 100 cycles, one time record.
    const int cycles = int(s.cycle);
    EXPECT_GE(cycles, 1440);
    EXPECT_LE(cycles, 1442);
    const int expectedBytes = 11 * (1 + cycles + (cycles + 99) / 100);
    EXPECT_EQ(s.images[0].bytes.size() - int(s.images[0].dataStart) - 6, expectedBytes);
    EXPECT_TRUE(s.images[0].recording);
    // The other gauges came back too.
    EXPECT_TRUE(c->gauge(21000002));
    EXPECT_TRUE(c->gauge(21000003));
}

TEST(SimStateStore, DefaultBenchIsInTheProgramsLocalDataFolder)
{
    // The local application-data folder the test main pointed at the private folder.
    const QString base = testsupport::privateLocalAppData();
    ASSERT_FALSE(base.isEmpty()) << "the test main sets the local application-data folder";
    EXPECT_EQ(StateStore::defaultPath(), base + QStringLiteral("/Vorlane/VirtualBench.json"));
}

TEST(SimStateStore, DamagedFileIsLeftAsItIs)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("bench-bad"));
    const QString file = QDir(dir).filePath(QStringLiteral("VirtualBench.json"));
    const QByteArray cases[] = {QByteArray("{not json"), QByteArray("{\"format\":1,\"generator\":1,\"devices\":[{\"kind\":\"toaster\"}]}"),
                                QByteArray("{\"format\":1,\"generator\":1,\"devices\":[{\"kind\":\"gauge\",\"gauge\":{\"model\":\"ZX9\"}}]}"),
                                QByteArray("{\"format\":1,\"generator\":1,\"devices\":[{\"kind\":\"gauge\",\"gauge\":{\"model\":\"ZW1\","
                                           "\"images\":[{\"sequence\":1,\"size\":100}]}}]}"),
                                QByteArray("Time;P;T\n0;1.0;20.0\n")};
    for (const auto& content : cases) {
        ASSERT_TRUE(testsupport::writeAll(file, content));
        auto c = newBench((benchStart() + 300));
        QString err;
        EXPECT_FALSE(StateStore(file).load(c->bus(), &err));
        EXPECT_TRUE(err.contains(file)) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("reset"))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bad")));
        EXPECT_EQ(testsupport::readAll(file), content);
    }
    // The option refuses it too and leaves the file alone.
    ASSERT_TRUE(testsupport::writeAll(file, "garbage"));
    QString warning, error;
    EXPECT_FALSE(InstallVirtualBench(file, {}, &warning, &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(testsupport::readAll(file), QByteArray("garbage"));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".bad")));
}

TEST(SimStateStore, WhatIsNotABenchIsRefused)
{
    const QString dir = testsupport::scratchDir(QStringLiteral("bench-refused"));
    QDir(dir).mkpath(QStringLiteral("folder"));
    QFile::link(QDir(dir).filePath(QStringLiteral("nowhere")), QDir(dir).filePath(QStringLiteral("dangling")));
    const QString cases[] = {QDir(dir).filePath(QStringLiteral("missing/VirtualBench.json")),
                             QDir(dir).filePath(QStringLiteral("dangling")), QStringLiteral("/dev/null")};
    for (const auto& path : cases) {
        QString warning, error;
        EXPECT_FALSE(InstallVirtualBench(path, {}, &warning, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty()) << path.toStdString();
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bad")));
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("nowhere"))));
    // A fresh file in an existing folder is still created with the default bench.
    QString warning, error;
    const QString fresh = QDir(dir).filePath(QStringLiteral("fresh.json"));
    auto c = InstallVirtualBench(fresh, {}, &warning, &error);
    ASSERT_TRUE(c) << error.toStdString();
    EXPECT_EQ(GetUsbBackend()->enumerateInterfaces(masterInterfaceGuid()).size(), 3);
    EXPECT_TRUE(QFileInfo(fresh).isFile());
    InstallUsbBackend(nullptr);
}

TEST(SimControl, PreRecordSeedsHistory)
{
    auto c = newBench((benchStart() + 300) + 10 * kDay);
    StateStore::buildDefaultBench(c->bus());
    EXPECT_FALSE(c->preRecord(99, {foreverTask(0x78, 1000)}, (benchStart() + 300), (benchStart() + 300) + 1000).isEmpty());
    EXPECT_FALSE(c->preRecord(21000002, {foreverTask(0x78, 10)}, (benchStart() + 300), (benchStart() + 300) + 1000).isEmpty());
    EXPECT_TRUE(c->preRecord(21000002, {foreverTask(0xF8, 10000)}, (benchStart() + 300), (benchStart() + 300) + 3600 * 1000).isEmpty());
    const GaugeState s = c->gauge(21000002)->state();
    EXPECT_EQ(s.mode, WorkMode::Stopped);
    EXPECT_TRUE(s.tasks.isEmpty());
    ASSERT_EQ(s.images.size(), 1);
    EXPECT_FALSE(s.images[0].recording);
    EXPECT_EQ(s.images[0].onTime, std::uint32_t((benchStart() + 300) / 1000 + 1));
    // 360 cycles of {T, P, PT} + {HR}, battery every 100 cycles, one time record.
    EXPECT_EQ(s.images[0].bytes.size() - int(s.images[0].dataStart) - 6, 11 * (1 + 2 * 360 + 4));

    // Memory only grows: history that would overlap or precede what the gauge holds is refused and
    // changes nothing; a span after it is taken.
    const std::int64_t hourEnd = (benchStart() + 300) + 3600 * 1000;
    const std::int64_t refusedStarts[] = {benchStart() + 300, hourEnd - 1000, benchStart() - kDay};
    for (std::int64_t from : refusedStarts) {
        EXPECT_TRUE(c->preRecord(21000002, {foreverTask(0xF8, 10000)}, from, from + 600 * 1000).contains(QStringLiteral("already holds")));
        EXPECT_EQ(c->gauge(21000002)->state().images.size(), 1);
    }
    EXPECT_TRUE(c->preRecord(21000002, {foreverTask(0xF8, 10000)}, hourEnd, hourEnd + 600 * 1000).isEmpty());
    EXPECT_EQ(c->gauge(21000002)->state().images.size(), 2);
}

// A program running on a bench (a download through --virtual) and the bench tool editing the same
// file: the tool's edits reach the running bench within a tick, the running bench's own changes
// survive its next save, and only one of them writes at a time.
TEST(SimStateStore, EditsFromAnotherProgramReachARunningBench)
{
    const QString file = QDir(testsupport::scratchDir(QStringLiteral("bench-shared"))).filePath(QStringLiteral("b.json"));
    QString warning, error;
    auto running = InstallVirtualBench(file, {}, &warning, &error);
    ASSERT_TRUE(running) << error.toStdString();
    const QString repeater2 = running->pathOfGauge(21000002);
    ASSERT_FALSE(repeater2.isEmpty());
    // The running program's own change, not saved yet.
    ASSERT_TRUE(running->setGaugeClock(21000003, 1'000'000'000));

    {
        // The tool: lock, load, edit, save.
        BenchLock lock(file);
        ASSERT_TRUE(lock.acquire(0, &error)) << error.toStdString();
        BenchLock second(file);
        QString busy;
        EXPECT_FALSE(second.acquire(0, &busy));
        EXPECT_TRUE(busy.contains(QString::number(QCoreApplication::applicationPid()))) << busy.toStdString();
        running->setStoreLockWait(50);
        EXPECT_FALSE(running->save(nullptr)) << "a save must wait for the lock";

        auto bus = std::make_shared<VirtualUsbBus>();
        StateStore store(file);
        ASSERT_TRUE(store.load(*bus, &error)) << error.toStdString();
        SimControl tool(bus);
        tool.attachStore(store);
        tool.setStoreLockHeld(true);
        ASSERT_TRUE(tool.unplug(tool.pathOfGauge(21000002)));
        tool.markGaugeEdited(21000002);
        tool.gauge(21000001)->edit([](GaugeState& s) { s.charge = 0.25; });
        tool.markGaugeEdited(21000001);
        ASSERT_TRUE(tool.save(&error)) << error.toStdString();
    }

    ASSERT_TRUE(running->bus().findDevice(repeater2)->isPlugged());
    running->bus().tick();  // the next tick sees the file changed
    EXPECT_FALSE(running->bus().findDevice(repeater2)->isPlugged());
    EXPECT_NEAR(running->gauge(21000001)->state().charge, 0.25, 1e-6);
    EXPECT_TRUE(running->gauge(21000003)->state().clockSet);

    // Both programs' changes are in the file now.
    auto bus = std::make_shared<VirtualUsbBus>();
    ASSERT_TRUE(StateStore(file).load(*bus, &error)) << error.toStdString();
    SimControl reread(bus);
    EXPECT_FALSE(bus->findDevice(repeater2)->isPlugged());
    EXPECT_NEAR(reread.gauge(21000001)->state().charge, 0.25, 1e-6);
    EXPECT_TRUE(reread.gauge(21000003)->state().clockSet);
    InstallUsbBackend(nullptr);
}

// A device's standing fault rules (the bench tool's) are kept in the bench file and act in the
// program that loads it; a program's own rules are not saved.
TEST(SimStateStore, StandingFaultRulesAreSavedWithTheDevice)
{
    const QString file = QDir(testsupport::scratchDir(QStringLiteral("bench-standing-faults"))).filePath(QStringLiteral("b.json"));
    QString error;
    {
        auto bench = newBench(benchStart());
        StateStore::buildDefaultBench(bench->bus());
        const auto dev = bench->bus().findDevice(bench->pathOfGauge(21000001));
        ASSERT_TRUE(dev);
        FaultRule refuse;
        refuse.function = 3;
        refuse.regFirst = 4096;
        refuse.regLast = 4106;
        refuse.count = -1;
        refuse.action = FaultAction::Exception;
        refuse.arg = 4;
        dev->setStandingFaults({refuse});
        FaultRule own = refuse;
        own.regFirst = own.regLast = 256;
        bench->injectFault(own);
        StateStore store(file);
        ASSERT_TRUE(store.save(bench->bus(), &error)) << error.toStdString();
    }
    auto bus = std::make_shared<VirtualUsbBus>();
    bus->clock().setManual(benchStart());
    ASSERT_TRUE(StateStore(file).load(*bus, &error)) << error.toStdString();
    SimControl loaded(bus);
    const auto dev = bus->findDevice(loaded.pathOfGauge(21000001));
    ASSERT_TRUE(dev);
    ASSERT_EQ(dev->standingFaults().size(), 1);
    EXPECT_EQ(faultRuleJson(dev->standingFaults().at(0)),
              QJsonObject({{"action", "Exception"}, {"arg", 4}, {"count", -1}, {"function", 3}, {"regFirst", 4096}, {"regLast", 4106}}));
    EXPECT_EQ(bus->faults().ruleCount(), 0);
    // It fires on every matching frame of that device, and only there.
    auto ask = [](const std::shared_ptr<VirtualUsbDevice>& d, const QByteArray& request) {
        std::uint32_t n = 0;
        d->writePipe(0x01, request, &n);
        QByteArray reply(512, '\0');
        d->readPipe(0x81, reply.data(), 512, 200, &n);
        return reply.left(int(n));
    };
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(isException(ask(dev, readReq(1, 4096, 11)), 4)) << i;
    EXPECT_FALSE(isException(ask(dev, readReq(1, 256, 22)), 4));
    const auto other = bus->findDevice(loaded.pathOfGauge(21000002));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->standingFaults().isEmpty());
}
