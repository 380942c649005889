// The USB link on its worker thread against the scripted backend: probing, the connect -> exchanges
// -> disconnect cycle with the owner's handlers on the main thread, cancelled requests, exceptions
// in a handler, device exceptions, time-outs, kept partial data and a device that vanishes.
#include "unitTest_ScriptedUsb.h"

#include "unitDevice_Helper_USB.h"
#include "unitDevice_xUSB.h"
#include "unitDevice_xUSB_Repeater_1Wire.h"
#include "unitProtocol_ModBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <deque>

namespace {

constexpr int kMessage = 1424;

bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// The link's owner: records every report and runs a queue of exchange steps from its handlers, as the
// device model does (prepare at phase 0, consume at phase 5, note failures at phase 6).
struct Owner {
    struct Step {
        std::function<void(TProtocolModBus&)> prepare;  // null: post a cancel
        std::function<void(TProtocolModBus&, TDevice&)> done;
    };
    TProtocolModBus protocol;
    std::deque<Step> steps;
    std::vector<std::pair<int, int>> reports;  // (state, phase) when reported
    std::vector<int> failedSteps;
    int stepsDone = 0;
    bool offMainThread = false;
    bool idle = false;  // the queue ran empty
    bool wakeAfterCancel = false;  // a step without traffic wakes the link, as a running script does
    std::function<void()> onPhase0;  // overrides the queue for one test
    std::unique_ptr<TDeviceNotifyFunction> target;

    Owner()
    {
        target = std::make_unique<TDeviceNotifyFunction>([this](int message, TDevice* link) {
            EXPECT_EQ(message, kMessage);
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) offMainThread = true;
            reports.emplace_back(link->State(), link->Phase());
            if (link->State() != dsProtocol) return 0;
            switch (link->Phase()) {
            case psPause:
                if (onPhase0) {
                    onPhase0();
                } else if (steps.empty()) {
                    idle = true;
                    link->PostRequest(rkCancel);
                } else if (steps.front().prepare) {
                    steps.front().prepare(protocol);
                    // The report of entering state 8 comes in phase 0 too: the second post of
                    // the same step is refused while the first is pending, as intended.
                    link->PostRequest(rkExecute);
                } else {
                    link->PostRequest(rkCancel);
                    if (wakeAfterCancel) link->Wake();
                }
                break;
            case psDone:
                if (!steps.empty() && !idle) {
                    if (steps.front().done) steps.front().done(protocol, *link);
                    steps.pop_front();
                    ++stepsDone;
                }
                break;
            case psError:
                failedSteps.push_back(stepsDone);
                if (!steps.empty()) steps.pop_front();
                break;
            default: break;
            }
            return 7;
        });
    }
    bool Reported(int state, int phase = -1) const
    {
        for (const auto& [s, p] : reports)
            if (s == state && (phase < 0 || p == phase)) return true;
        return false;
    }
};

struct LinkTest : ::testing::Test {
    std::shared_ptr<ScriptedUsbBackend> backend = std::make_shared<ScriptedUsbBackend>();
    std::shared_ptr<ScriptedSlave> slave = std::make_shared<ScriptedSlave>();
    std::shared_ptr<ScriptedUsbDevice> device;
    Owner owner;
    TDeviceXUSB* link = nullptr;
    std::uint32_t key = 0;

    void SetUp() override
    {
        InstallUsbBackend(backend);
        device = MakeScriptedDevice(QStringLiteral("GAUGE1"), QStringLiteral("21000017"));
        device->responder = MakeSlaveResponder(slave);
        backend->add(device);
        for (int r = 256; r < 278; ++r) slave->registers[r] = std::uint16_t(r);
        owner.protocol.address = 1;
        owner.protocol.SetRegisterSize(256, 22);
    }
    // The frames the device got so far: a copy taken under the backend's lock, because the link's
    // worker thread appends to the list under it while the test looks.
    QList<QByteArray> Written() const
    {
        std::lock_guard guard(backend->shared()->lock);
        return device->written;
    }
    // A register of the slave, read under its lock (the responder runs on the worker thread).
    std::uint16_t Register(int r) const
    {
        std::lock_guard guard(slave->lock);
        return slave->registers.value(r);
    }

    void TearDown() override
    {
        if (link) Shutdown();
        InstallUsbBackend(nullptr);
        EXPECT_EQ(backend->openHandles(), 0);
    }

    // A link on a probed point, started, reporting to the owner.
    void Start(std::uint16_t readTimeOut = 200)
    {
        auto point = GetConnectionHelperUSB().ProbePoint(device->path, ckUSB);
        ASSERT_TRUE(point);
        link = new TDeviceXUSB;
        link->Point().CopyFrom(*point);
        link->SetProtocol(&owner.protocol);
        TDeviceTimeOuts t;
        t.words = {1000, 10, 0, 0, 0, 3, 0, readTimeOut, 0, 0};
        link->SetTimeOuts(t);
        link->SetProtocolPeriod(2);
        key = GetThreadManager().RegisterThread(link, true);
        link->SetNotify(owner.target.get(), kMessage);
        link->SetPhaseNotifySet(TDevice::PhaseBit(psPause) | TDevice::PhaseBit(psDone) | TDevice::PhaseBit(psError));
    }
    void Connect()
    {
        link->RequestState(dsInitialize);
        ASSERT_TRUE(WaitFor([&] { return link->State() == dsProtocol; }));
    }
    void Shutdown()
    {
        link->RequestState(dsDisconnecting);
        EXPECT_TRUE(WaitFor([&] { return link->State() == dsIdle; }));
        link->SetNotify(nullptr, 0);
        GetThreadManager().ReleaseThread(key);
        link = nullptr;  // freed by its own thread
        EXPECT_TRUE(GetThreadManager().WaitEmpty(5000));
    }
};

}  // namespace

TEST_F(LinkTest, FullCycleOnWorkerWithHandlersOnMainThread)
{
    slave->commands[10011] = QByteArray::fromHex("0102030405");
    owner.steps.push_back({[](TProtocolModBus& p) { p.PrepareRequest(3, 256); },
                           [](TProtocolModBus& p, TDevice&) {
                               EXPECT_EQ(p.ReadWord(256), 256);
                               EXPECT_EQ(p.ReadWord(277), 277);
                           }});
    owner.steps.push_back({[](TProtocolModBus& p) {
                               p.SetRegisterSize(1281, 2);
                               p.WriteLong(1281, 0x00ABCDEF);
                               p.PrepareRequest(16, 1281);
                           },
                           nullptr});
    owner.steps.push_back({nullptr, nullptr});  // a step without traffic
    owner.steps.push_back({[](TProtocolModBus& p) { p.PrepareCommand(61, 10011, 2, 5); },
                           [](TProtocolModBus& p, TDevice&) {
                               EXPECT_EQ(p.LastError(), 0);
                               EXPECT_EQ(p.ReadWord(2), 0x0500);  // the odd last byte is kept
                           }});
    Start();
    Connect();
    ASSERT_TRUE(WaitFor([&] { return owner.idle; }));
    EXPECT_EQ(owner.stepsDone, 4);
    EXPECT_TRUE(owner.failedSteps.empty());
    EXPECT_EQ(Register(1281), 0x00AB);
    EXPECT_EQ(Register(1282), 0xCDEF);
    EXPECT_EQ(Written().size(), 3);  // the cancelled step sent nothing
    EXPECT_EQ(link->Session().notifyResult.load(), 7);
    EXPECT_EQ(link->Session().statistic.write.Packets(), 3u);
    EXPECT_EQ(link->Session().statistic.read.Packets(), 3u);
    EXPECT_EQ(link->OpenFlags(), 7u);
    Shutdown();
    EXPECT_FALSE(owner.offMainThread);
    // The states on the way in and out, in order.
    std::vector<int> states;
    for (const auto& [s, p] : owner.reports)
        if (states.empty() || states.back() != s) states.push_back(s);
    const std::vector<int> expected = {3, 4, 5, 6, 7, 8, 9, 10, 2};
    EXPECT_EQ(states, expected);
}

TEST_F(LinkTest, CancelledRequestRunsPhasesOneFiveZeroWithoutTraffic)
{
    Start();
    Connect();
    ASSERT_TRUE(WaitFor([&] { return owner.idle; }));
    const size_t before = owner.reports.size();
    ASSERT_TRUE(WaitFor([&] { return owner.reports.size() >= before + 4; }));
    // Reports alternate: phase 0 (cancel posted) then phase 5 (the skipped exchange).
    for (size_t i = before; i + 1 < owner.reports.size(); ++i) {
        const int phase = owner.reports[i].second, nextPhase = owner.reports[i + 1].second;
        EXPECT_EQ(nextPhase, phase == psPause ? psDone : psPause);
    }
    EXPECT_TRUE(Written().isEmpty());
}

TEST_F(LinkTest, WakeAtPauseOfStepWithoutTrafficEndsTheRestAfterIt)
{
    // A step that only moves on wakes the link when it posts its cancel. The report of the skipped
    // exchange (phase 5) comes in between and cannot take a request, so it must not swallow that
    // wake-up: with a minute-long period the steps would otherwise sit out a minute each.
    for (int i = 0; i < 3; ++i) owner.steps.push_back({nullptr, nullptr});
    owner.steps.push_back({[](TProtocolModBus& p) { p.PrepareRequest(3, 256); }, nullptr});
    owner.wakeAfterCancel = true;
    Start();
    link->SetProtocolPeriod(60000);
    Connect();
    ASSERT_TRUE(WaitFor([&] { return owner.stepsDone == 4; }, 20000)) << owner.stepsDone << " steps done";
    EXPECT_EQ(Written().size(), 1);
    // An idle owner (no wake-up with its cancel) lets the link rest: no report for a while.
    ASSERT_TRUE(WaitFor([&] { return owner.idle; }));
    const size_t reports = owner.reports.size();
    WaitFor([] { return false; }, 200);
    EXPECT_LE(owner.reports.size(), reports + 2);
}

TEST_F(LinkTest, WakeBeforeAPauseWithARequestPendingEndsTheRestAfterIt)
{
    // The report of entering state 8 posts a cancel and then has work after all (a step that only
    // moves on): it wakes the link. The phase-0 report that follows finds the cancel pending and
    // cannot take the work, so it must not answer that wake-up.
    int calls = 0;
    bool posted = false;
    owner.onPhase0 = [&] {
        switch (++calls) {
        case 1:
            link->PostRequest(rkCancel);
            link->Wake();
            break;
        case 2: EXPECT_FALSE(link->PostRequest(rkCancel)); break;  // the first one is still pending
        default:
            if (posted) return;
            owner.protocol.PrepareRequest(3, 256);
            posted = link->PostRequest(rkExecute);
        }
    };
    Start();
    link->SetProtocolPeriod(60000);
    Connect();
    ASSERT_TRUE(WaitFor([&] { return Written().size() == 1; }, 20000)) << calls << " pause reports";
    link->RequestState(dsDisconnecting);
    ASSERT_TRUE(WaitFor([&] { return link->State() == dsIdle; }));
    owner.onPhase0 = nullptr;
}

TEST_F(LinkTest, ExceptionInHandlerEndsInErrorPhaseWithoutReport)
{
    Start();
    link->SetProtocolPeriod(60000);  // the worker rests after the failing pass until asked for a state
    bool thrown = false;
    int calls = 0;
    owner.onPhase0 = [&] {
        // The first call is the report of entering state 8 (phase 0 as well); an exception there
        // would end the pass in "ECommon". The second is the protocol step's own phase-0 report.
        if (++calls != 2) return;
        thrown = true;
        owner.protocol.PrepareRequest(99, 0);  // unsupported: raises in the handler
    };
    Connect();
    ASSERT_TRUE(WaitFor([&] { return thrown && link->Phase() == psError; }));
    EXPECT_EQ(link->Session().protocolError.code, kLinkErrorException);
    EXPECT_EQ(link->Session().protocolError.message, QStringLiteral("EProtocolExeption"));
    EXPECT_FALSE(owner.Reported(dsProtocol, psError));
    // The next pass runs the error phase: code 1 "Ошибка", reported. It is started by a wake-up,
    // not by a requested state: a state requested before the failing pass has ended replaces its
    // next state at once, and the error phase would never run.
    link->Wake();
    ASSERT_TRUE(WaitFor([&] { return owner.Reported(dsProtocol, psError); }));
    EXPECT_EQ(link->Session().protocolError.count, 2u);
    link->RequestState(dsDisconnecting);
    ASSERT_TRUE(WaitFor([&] { return owner.Reported(dsDisconnecting); }));
    owner.onPhase0 = nullptr;
}

TEST_F(LinkTest, PostRequestRefusedWhileExecuting)
{
    slave->delayMs = 300;
    owner.steps.push_back({[](TProtocolModBus& p) { p.PrepareRequest(3, 256); }, nullptr});
    Start(1000);
    Connect();
    ASSERT_TRUE(WaitFor([&] { return link->Phase() == psExecute; }));
    EXPECT_FALSE(link->PostRequest(rkCancel));
    EXPECT_EQ(link->Session().request.load(), rkExecute);
    ASSERT_TRUE(WaitFor([&] { return owner.idle; }));
    EXPECT_EQ(owner.stepsDone, 1);
}

TEST_F(LinkTest, DeviceExceptionEndsTheReadEarly)
{
    slave->registers.remove(260);  // reading 256..277 now answers exception 2
    int lastError = -1;
    owner.steps.push_back({[](TProtocolModBus& p) { p.PrepareRequest(3, 256); },
                           [&](TProtocolModBus& p, TDevice& l) {
                               lastError = p.LastError();
                               EXPECT_EQ(l.Session().linkError.code, 2);
                               EXPECT_EQ(l.Session().protocolError.code, kLinkErrorException);
                           }});
    Start(5000);  // a long read time-out: only the early exception check can end the read soon
    Connect();
    ASSERT_TRUE(WaitFor([&] { return owner.idle; }, 3000));
    EXPECT_EQ(lastError, 2);
    EXPECT_EQ(link->Session().statistic.read.Errors(), 1u);
}

TEST_F(LinkTest, SilenceTimesOutIntoErrorPhase)
{
    device->responder = nullptr;
    owner.steps.push_back({[](TProtocolModBus& p) { p.PrepareRequest(3, 256); }, nullptr});
    Start(50);
    Connect();
    ASSERT_TRUE(WaitFor([&] { return owner.idle; }));
    EXPECT_EQ(owner.failedSteps.size(), 1u);
    EXPECT_EQ(link->Session().protocolError.message, QStringLiteral("Ошибка"));
    EXPECT_EQ(link->Session().statistic.read.Errors(), 1u);
    EXPECT_EQ(link->State(), dsProtocol);  // a failed exchange does not end the link
}

TEST_F(LinkTest, BytesThatArriveBeforeATimeOutAreKept)
{
    // The whole reply arrives, but the transfer only ends by its time-out.
    device->responder = [this](const QByteArray& f) {
        QList<ScriptedChunk> c = MakeSlaveResponder(slave)(f);
        for (ScriptedChunk& x : c) x.stalls = true;
        return c;
    };
    owner.steps.push_back({[](TProtocolModBus& p) { p.PrepareRequest(3, 256); },
                           [](TProtocolModBus& p, TDevice&) { EXPECT_EQ(p.ReadWord(277), 277); }});
    Start(100);
    Connect();
    ASSERT_TRUE(WaitFor([&] { return owner.idle; }));
    EXPECT_EQ(owner.stepsDone, 1);
    EXPECT_TRUE(owner.failedSteps.empty());
}

TEST_F(LinkTest, VanishingDeviceEndsExchangeAndLinkInError)
{
    slave->delayMs = 200;
    owner.steps.push_back({[](TProtocolModBus& p) { p.PrepareRequest(3, 256); }, nullptr});
    Start(1000);
    Connect();
    ASSERT_TRUE(WaitFor([&] { return link->Phase() == psExecute; }));
    backend->unplug(device->path);
    ASSERT_TRUE(WaitFor([&] { return owner.Reported(dsECommon); }));
    EXPECT_TRUE(owner.Reported(dsProtocol, psError));
    ASSERT_TRUE(WaitFor([&] { return link->State() == dsIdle; }));
    EXPECT_EQ(link->OpenFlags(), 0u);
    EXPECT_EQ(backend->openHandles(), 0);
}

TEST_F(LinkTest, FailedChecksStopInTheirErrorStates)
{
    struct Case {
        const char* name;
        std::function<void(TDeviceSocketParamUSB&)> spoil;
        int errorState;
    };
    const Case cases[] = {
        {"vendor 0", [](TDeviceSocketParamUSB& p) { p.vendorId = 0; }, dsESoftware},
        {"reserved pipe", [](TDeviceSocketParamUSB& p) { p.inPipe = 0xF8; }, dsESoftware},
        {"no path", [](TDeviceSocketParamUSB& p) { p.path.clear(); }, dsESoftware},
        {"path of nothing", [](TDeviceSocketParamUSB& p) { p.path += QStringLiteral("X"); }, dsEConnect},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto point = GetConnectionHelperUSB().ProbePoint(device->path, ckUSB);
        ASSERT_TRUE(point);
        c.spoil(*point);
        link->Point().CopyFrom(*point);
        owner.reports.clear();
        link->RequestState(dsInitialize);
        ASSERT_TRUE(WaitFor([&] { return owner.Reported(dsIdle); }));
        EXPECT_TRUE(owner.Reported(c.errorState));
        EXPECT_FALSE(owner.Reported(dsProtocol));
    }
}

TEST_F(LinkTest, IdleLinkAnswersARequestedStateWithoutWaitingOutItsPeriod)
{
    Start();
    link->RequestState(dsIdle);
    ASSERT_TRUE(WaitFor([&] { return link->State() == dsIdle; }));
    // Catch the start of a fresh idle pass (1000 ms period), then ask for a state at once.
    const std::uint64_t seen = link->Session().lastPassTick.load();
    ASSERT_TRUE(WaitFor([&] { return link->Session().lastPassTick.load() != seen; }));
    const std::uint64_t idlePass = link->Session().lastPassTick.load();
    owner.reports.clear();
    link->RequestState(dsDisconnecting);
    ASSERT_TRUE(WaitFor([&] { return owner.Reported(dsDisconnecting); }));
    // The pass that answered began when the request broke the idle wait, not after the period.
    EXPECT_LT(link->Session().lastPassTick.load() - idlePass, 1000u);
}

TEST(LinkTimeOuts, ReadTimeOutFormula)
{
    TDeviceTimeOuts t;
    t.words[TDeviceTimeOuts::wByteTime] = 1700;
    t.words[TDeviceTimeOuts::wReadTimeOut] = 500;
    EXPECT_EQ(TDeviceXUSB::ReadTimeOutMs(t, 4, 38), 564u);
    t.words[TDeviceTimeOuts::wCountSentBytes] = 1;
    EXPECT_EQ(TDeviceXUSB::ReadTimeOutMs(t, 4, 38), 680u);
    t.words[TDeviceTimeOuts::wCountSentBytes] = 0x100;  // only the low byte is the flag
    EXPECT_EQ(TDeviceXUSB::ReadTimeOutMs(t, 4, 38), 564u);
}

TEST(LinkIdentity, UsbAndRepeaterLinks)
{
    TDeviceXUSB usb;
    EXPECT_EQ(usb.identityText, QStringLiteral("{764C8729-6C69-48FB-A73E-BFBFE8449D3D}"));
    EXPECT_EQ(usb.description, QStringLiteral("USB based device"));
    EXPECT_EQ(usb.Point().name, QStringLiteral("USB"));
    EXPECT_EQ(usb.State(), dsNone);
    TDeviceXUSB_Repeater_1Wire rep;
    EXPECT_EQ(rep.Point().expectedTypeCode, 0x877AAD14u);
}
