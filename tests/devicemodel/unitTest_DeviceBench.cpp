/*
 * Builds a simulated USB bus with one gauge per row of the model table and makes it the backend
 * that the device code talks to. The table drives everything: it supplies the registered device
 * types, the way each gauge is attached, and the index shared by the gauge and path lists.
 * Constructing a bench registers the types, fills the bus and only then installs the backend;
 * destroying it drains pending Qt deletions before the backend is taken away. Devices made for a
 * path must therefore be released while their bench is still alive.
 */
#include "unitTest_DeviceBench.h"

#include "UsbBackend.h"
#include "unitDevice_Helper_USB.h"
#include "unitEmbedded_Master.h"
#include "unitSensors_Register.h"

#include <QCoreApplication>
#include <QEvent>

namespace benchtest {

const std::vector<ModelRow>& Models()
{
    // The row order is also the order of the bench's gauges and paths, so tests index by it. The
    // type code must equal the first field of the GUID.
    static const std::vector<ModelRow> rows = {
        {vsim::GaugeModel::ZW1, 0xBE526075, TEGUID(0xBE526075, 0x60D9, 0x409C, {0x96, 0x15, 0xED, 0x37, 0x41, 0xCF, 0x95, 0x1C}), "ЗВ-1", 3},
        {vsim::GaugeModel::ZW2, 0x774901F2, TEGUID(0x774901F2, 0x0187, 0x428F, {0x91, 0x58, 0x4B, 0x4C, 0x92, 0xEA, 0x1F, 0xD6}), "ЗВ-2", 3},
        {vsim::GaugeModel::ZW3, 0x127C6AD5, TEGUID(0x127C6AD5, 0xEB87, 0x46BF, {0xBA, 0x66, 0x2C, 0x4E, 0xD2, 0xF4, 0x84, 0x9D}), "ЗВ-3", 3},
        {vsim::GaugeModel::ZD1, 0x90B7F236, TEGUID(0x90B7F236, 0x1530, 0x4DDD, {0x81, 0xC8, 0xAC, 0x48, 0x45, 0xDA, 0x04, 0xFD}), "ЗД-1", 2},
        {vsim::GaugeModel::ZD2, 0x0D066D4A, TEGUID(0x0D066D4A, 0xB762, 0x4D8E, {0xAF, 0xCB, 0x37, 0x83, 0xCA, 0x40, 0x05, 0xC2}), "ЗД-2", 1},
        {vsim::GaugeModel::ZD3, 0xE6984FEE, TEGUID(0xE6984FEE, 0x800E, 0x445A, {0x82, 0x2F, 0x71, 0xB2, 0x76, 0xBE, 0x1C, 0xFA}), "ЗД-3", 1},
    };
    return rows;
}

void RegisterTypes()
{
    static bool done = false;
    RegisterEmbeddedSensorModels();
    GetApplicationMasters();
    // The registry outlives a single bench, and this function runs for each one, so the flag keeps
    // the same types from being registered again.
    if (done) return;
    done = true;
    for (const ModelRow& m : Models()) {
        auto t = std::make_unique<TEDeviceIdentifyMFD>(TEDeviceMFD::MasterGuid());
        t->master.name = QStringLiteral("MultiFunctional Device");
        t->group = {TEGUID(0x9F5442E8, 0x052D, 0x46B2, {0x97, 0x26, 0xEA, 0x39, 0x3F, 0x9B, 0x7B, 0x67}), QStringLiteral("Манометр-термометр")};
        t->model = {m.guid, QString::fromUtf8(m.shortName)};
        t->vendor = {TEGUID(), QStringLiteral("Кервит")};
        t->name.Name = QString::fromUtf8(m.shortName);
        t->linkClass = 3;
        t->connectionKind = m.kind;
        t->deviceConstructor = [] { return static_cast<TEDevice*>(new StepDevice); };
        GetApplicationDevices()->RegisterType(std::move(t));
    }
}

const TEDeviceIdentify* TypeOf(vsim::GaugeModel model)
{
    // The lookup goes through the registry, so the types have to be registered first; a model
    // outside the table gives null.
    for (const ModelRow& m : Models())
        if (m.model == model) return GetApplicationDevices()->FindType(m.guid);
    return nullptr;
}

Bench::Bench()
{
    RegisterTypes();
    bus = std::make_shared<vsim::VirtualUsbBus>();
    bus->clock().setReal();
    int n = 0;
    int repeaters = 0;
    for (const ModelRow& m : Models()) {
        auto g = std::make_shared<vsim::GaugeCore>(m.model, n++);
        g->edit([](vsim::GaugeState& s) { s.knobs.instantBusy = true; });
        gauges.push_back(g);
        if (m.kind == 3) {
            paths.push_back(bus->addDirectGauge(g)->path().toUpper());
        } else {
            // Each gauge that is not direct gets a repeater of its own. The counter gives ZD1, ZD2
            // and ZD3 the numbers 0, 1 and 2, and the empty repeater below takes 3.
            auto rep = std::make_shared<vsim::RepeaterCore>(m.kind == 2 ? vsim::RepeaterMode::OneWire : vsim::RepeaterMode::Manchester, repeaters++);
            rep->attachGauge(g);
            paths.push_back(bus->addRepeater(rep)->path().toUpper());
        }
    }
    emptyRepeater = std::make_shared<vsim::RepeaterCore>(vsim::RepeaterMode::Manchester, repeaters++);
    emptyRepeaterPath = bus->addRepeater(emptyRepeater, {}, false)->path().toUpper();
    control = std::make_shared<vsim::SimControl>(bus);
    InstallUsbBackend(bus);
}

Bench::~Bench()
{
    // Objects waiting for deferred deletion may still use the backend, so they go first.
    Flush();
    InstallUsbBackend(nullptr);
}

std::unique_ptr<StepDevice, void (*)(StepDevice*)> MakeDevice(const QString& path, std::uint8_t kind)
{
    auto* d = new StepDevice;
    d->Identity().linkClass = 3;
    d->Identity().connectionKind = kind;
    TEMaster* master = GetApplicationMasters()->FindMaster(TEDeviceMFD::MasterGuid());
    if (master->CreateLinkFor(d) == 0) {
        // Copying the probed point overwrites the whole link point, including the type code the
        // new link expects. It is saved here and put back unless it was zero, in which case the
        // probed value stays.
        const std::uint32_t expected = d->Link()->Point().expectedTypeCode;
        if (auto point = GetConnectionHelperUSB().ProbePoint(path, kind)) d->Link()->Point().CopyFrom(*point);
        if (expected) d->Link()->Point().expectedTypeCode = expected;
    }
    // Releasing may only schedule the deletion, so the deleter flushes to have the device gone
    // when the pointer is reset.
    return {d, [](StepDevice* p) {
                if (p) p->Release();
                Flush();
            }};
}

void Flush()
{
    // Outside a running event loop processEvents leaves deferred deletions alone, so they are sent
    // explicitly. The rounds repeat because a deletion can post further events or deletions.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace benchtest
