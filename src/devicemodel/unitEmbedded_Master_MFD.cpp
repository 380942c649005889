#include "unitEmbedded_Master_MFD.h"

#include "unitCore_Operation.h"
#include "unitDevice_Helper_USB.h"
#include "unitDevice_Manager.h"
#include "unitDevice_xUSB_Repeater_1Wire.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Device_MFD.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <memory>

namespace {
// A link that tells, through a flag its device shares, when its thread has ended and let go of
// itself: the device waits for that when it lets its link go. A link its device has released is
// freed by then (its channel closed, its USB backend let go), so nothing of it outlives the wait.
// The device's thread is woken at once rather than at the wait's next re-check.
template <class L> class TSignalledLink : public L {
public:
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);

    TSignalledLink()
    {
        this->SetOnExited([flag = ended] {
            flag->store(true);
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [] { WakeWaiters(); }, Qt::QueuedConnection);
        });
    }
};
}  // namespace

TEDeviceMasterMFD::TEDeviceMasterMFD() : TEMaster(TEDeviceMFD::MasterGuid(), QStringLiteral("MultiFunctional Device")) {}

void TEDeviceMasterMFD::LocateOnKind(const TEDeviceIdentify& type, TEDeviceLocateList& list)
{
    if (type.connectionKind < ckManchester5 || type.connectionKind > ckUSB) return;
    TDeviceSocketParamList points;
    points.interfaceGuid = guid;
    points.linkClass = type.linkClass;
    points.connectionKind = type.connectionKind;
    GetConnectionHelperUSB().Enumerate(points);
    if (points.Count() == 0) return;
    LocateOnPoints(type, points, list);
    GetApplicationDevices()->ResolveLocateList(list);
}

void TEDeviceMasterMFD::LocateOnPoints(const TEDeviceIdentify& type, TDeviceSocketParamList& points, TEDeviceLocateList& list)
{
    for (int i = 0; i < points.Count(); ++i) {
        // A search the caller stopped probes no further point.
        if (locateContext && locateContext->TakeAbort()) break;
        if (const TDeviceSocketParam* p = points.Item(i)) ProbePoint(type, *p, list);
    }
}

void TEDeviceMasterMFD::ProbePoint(const TEDeviceIdentify& type, const TDeviceSocketParam& point, TEDeviceLocateList& list)
{
    // A point a connected gauge works on is not opened a second time (a real gauge refuses the
    // second open, and a probe would cut into its poll): the gauge there is offered as it is.
    if (auto manager = PeekConnectDevices()) {
        bool inUse = false;
        for (int i = 0; i < manager->DeviceCount(); ++i) {
            TEDevice* d = manager->DeviceItem(i);
            if (!d || d->Freeing() || !d->Link() || !d->status.Any(TEDevice::kConnected) ||
                d->Link()->Point().path.compare(point.path, Qt::CaseInsensitive) != 0)
                continue;
            inUse = true;
            if (d->factory.serial == 0) continue;
            auto entry = std::make_unique<TEDeviceLocate>();
            entry->point = d->Link()->Point().Clone();
            entry->identity = d->Identity().Clone();
            entry->identity->factory = d->factory;
            list.Add(std::move(entry));
        }
        if (inUse) return;
    }
    QPointer<TEDeviceMFD> device = new TEDeviceMFD;
    device->Identity().Assign(type);
    device->Identity().connectionKind = point.connectionKind ? point.connectionKind : type.connectionKind;
    device->Identity().linkClass = point.linkClass ? point.linkClass : type.linkClass;
    if (CreateLinkFor(device) == 0 && device) {
        TDevice* link = device->Link();
        const std::uint32_t expected = link->Point().expectedTypeCode;
        link->Point().CopyFrom(point);
        // The repeater link keeps the type code it expects of the repeater itself, so that the
        // repeater's own answer is told from the gauge's.
        if (expected != 0) link->Point().expectedTypeCode = expected;
        device->SetZeroAddress(point.connectionKind == ckManchester5);
        device->SetOperationContext(locateContext);
        device->LocateDevices(list);
        if (device) device->SetOperationContext(nullptr);
        if (device) device->Disconnect();
        if (device) device->DetachLink();
    }
    if (device) device->Release();
}

int TEDeviceMasterMFD::CreateLinkFor(TEDevice* device)
{
    if (!device) return -1;
    const TEDeviceIdentify& id = device->Identity();
    if (id.linkClass != kLinkClassUSB) return -2;
    TDeviceXUSB* link = nullptr;
    std::shared_ptr<std::atomic<bool>> ended;
    switch (id.connectionKind) {
    // Behind either converter the gauge is reached through the repeater link (the Manchester
    // converter with the zero address).
    case ckManchester5: case ckOneWire: {
        auto* l = new TSignalledLink<TDeviceXUSB_Repeater_1Wire>;
        ended = l->ended;
        link = l;
        break;
    }
    case ckUSB: {
        auto* l = new TSignalledLink<TDeviceXUSB>;
        ended = l->ended;
        link = l;
        break;
    }
    default: return -2;
    }
    device->SetLinkEndSignal(ended);
    link->SetName(QStringLiteral("MultiFunctional Device"));
    link->SetPhaseNotifySet(TDevice::PhaseBit(0) | TDevice::PhaseBit(5) | TDevice::PhaseBit(6));
    link->SetTimeOuts(device->GetTimeOuts());
    device->AttachLink(link);
    device->status.Set(TEDevice::kLinkAttached);
    if (id.connectionKind == ckManchester5) device->SetZeroAddress(true);
    return 0;
}
