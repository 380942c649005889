/*
 * Puts one simulated gauge per known model on a virtual USB bus and hands tests a device that is
 * connected and already polled. Gauges and their paths are stored in the order of
 * zorvmodel::Models(), so one index serves both. Requests seen on the bus land in a trace, which
 * Commands and Count filter afterwards.
 */
#include "unitTest_GaugeBench.h"

#include "UsbBackend.h"
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Master.h"
#include "unitSensors_Register.h"

#include <QCoreApplication>
#include <QEvent>

namespace gaugetest {

Bench::Bench()
{
    RegisterEmbeddedSensorModels();
    GetApplicationMasters();
    RegisterGaugeModels_ZORV();
    TEDeviceZORV::SetPacePercent(0);
    bus = std::make_shared<vsim::VirtualUsbBus>();
    bus->clock().setReal();
    int n = 0, repeaters = 0;
    for (const TZORVModelInfo& m : zorvmodel::Models()) {
        auto g = std::make_shared<vsim::GaugeCore>(vsim::GaugeModel(int(m.model)), n++);
        g->edit([](vsim::GaugeState& s) { s.knobs.instantBusy = true; });
        gauges.push_back(g);
        // Kind 3 sits on the bus directly; the others hang behind a repeater, and the path stored
        // is then the repeater's.
        if (m.connectionKind == 3) {
            paths.push_back(bus->addDirectGauge(g)->path().toUpper());
        } else {
            auto rep = std::make_shared<vsim::RepeaterCore>(
                m.connectionKind == 2 ? vsim::RepeaterMode::OneWire : vsim::RepeaterMode::Manchester, repeaters++);
            rep->attachGauge(g);
            paths.push_back(bus->addRepeater(rep)->path().toUpper());
        }
    }
    control = std::make_shared<vsim::SimControl>(bus);
    InstallUsbBackend(bus);
    manager = std::make_shared<TConnectDevices>();
}

Bench::~Bench()
{
    manager->Shutdown();
    manager.reset();
    // Deferred deletions must run while the virtual bus is still installed.
    Flush();
    InstallUsbBackend(nullptr);
    // These handlers are static and may capture a test's locals by reference, so they must not
    // outlive it.
    TEDeviceZORV::SetAskMoment({});
    TEDeviceZORV::SetShowMessage({});
}

TEDeviceZORV* Bench::Connect(TZORVModel model)
{
    const TZORVModelInfo* info = zorvmodel::Find(model);
    TEDeviceIdentify* type = GetApplicationDevices()->FindType(info->subclass);
    if (!type) return nullptr;
    QPointer<TEDevice> device = manager->ConnectType(*type);
    if (!device || manager->StartDevice(device) != 0) return nullptr;
    auto* zorv = qobject_cast<TEDeviceZORV*>(device.data());
    if (zorv && !WaitPoll(zorv)) return nullptr;
    return zorv;
}

bool Bench::WaitPoll(TEDeviceZORV* device, std::uint32_t rounds)
{
    // Counted from now: with 7 rounds done and 1 requested, it waits for 8.
    const std::uint32_t target = device->PollRounds() + rounds;
    return WaitUntil([&] { return device->PollRounds() >= target; }, 20000);
}

std::vector<QByteArray> Bench::Commands(int subCommand) const
{
    std::vector<QByteArray> out;
    for (const vsim::TraceEntry& e : control->trace()) {
        if (e.kind != vsim::TraceEntry::Kind::Request) continue;
        const QByteArray& b = e.bytes;
        if (b.size() < 4 || std::uint8_t(b[1]) != 61) continue;
        // High byte first: 0x01 0x91 gives 401.
        const int cmd = (std::uint8_t(b[2]) << 8) | std::uint8_t(b[3]);
        if (cmd == subCommand) out.push_back(b);
    }
    return out;
}

int Bench::Count(int function, int firstRegister) const
{
    int n = 0;
    for (const vsim::TraceEntry& e : control->trace()) {
        if (e.kind != vsim::TraceEntry::Kind::Request) continue;
        const QByteArray& b = e.bytes;
        if (b.size() < 4 || std::uint8_t(b[1]) != function) continue;
        const int reg = (std::uint8_t(b[2]) << 8) | std::uint8_t(b[3]);
        // A negative register matches every request of the function; otherwise only the starting
        // register counts, not a range covering it.
        if (firstRegister < 0 || reg == firstRegister) ++n;
    }
    return n;
}

void Flush()
{
    // processEvents alone can leave deleteLater objects alive; repeating also drains work posted
    // by those deletions.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace gaugetest
