#include "unitDevice_Manager_Locate.h"

#include "unitDevice.h"
#include "unitDevice_Helper.h"
#include "unitDevice_Manager.h"
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Device_Locate.h"
#include "unitEmbedded_Master.h"

#include <QPointer>

#include <memory>

void AddUsbSearchPoints(TDeviceSocketParamList& points, std::initializer_list<std::uint8_t> kinds)
{
    for (std::uint8_t kind : kinds) {
        auto p = std::make_unique<TDeviceSocketParam>();
        p->linkClass = kLinkClassUSB;
        p->connectionKind = kind;
        p->selected = true;
        p->path = ConnectionKindText(kind);
        points.Add(std::move(p));
    }
}

TEDevice* CreateLocatedDevice(IConnectDevices& manager, const TEDeviceLocate& entry)
{
    if (!entry.identity || !entry.point) return nullptr;
    TEDevice* device = manager.CreateDevice(*entry.identity);
    // A device without a link is returned as it is, so a non-null result does not prove the point
    // was applied.
    if (!device || !device->Link()) return device;
    TDevice* link = device->Link();
    // Read before CopyFrom so that a nonzero code outlives the copy.
    const std::uint32_t expected = link->Point().expectedTypeCode;
    link->Point().CopyFrom(*entry.point);
    if (expected) link->Point().expectedTypeCode = expected;
    return device;
}

// ---- The same gauge again ----------------------------------------------------------------------

TGaugeSeat::TGaugeSeat() = default;
TGaugeSeat::~TGaugeSeat() = default;
TGaugeSeat::TGaugeSeat(TGaugeSeat&&) noexcept = default;
TGaugeSeat& TGaugeSeat::operator=(TGaugeSeat&&) noexcept = default;

QString TGaugeSeat::Path() const { return point ? point->path : QString(); }

bool TGaugeSeat::Holds(const TEDevice& device) const
{
    const TDevice* link = device.Link();
    return Valid() && link && link->Point().path.compare(Path(), Qt::CaseInsensitive) == 0 &&
           device.factory.typeCode == typeCode && device.factory.serial == serial;
}

TGaugeSeat SeatOf(const TEDevice& device)
{
    TGaugeSeat seat;
    const TDevice* link = device.Link();
    if (!link || device.factory.serial == 0) return seat;
    seat.point = link->Point().Clone();
    seat.master = device.Identity().master.guid;
    seat.linkClass = device.Identity().linkClass;
    seat.connectionKind = device.Identity().connectionKind;
    seat.typeCode = device.factory.typeCode;
    seat.serial = device.factory.serial;
    return seat;
}

TEDevice* FindConnectedGauge(const IConnectDevices& manager, const QString& path, std::uint32_t typeCode, std::uint32_t serial)
{
    for (int i = 0; i < manager.DeviceCount(); ++i) {
        TEDevice* d = manager.DeviceItem(i);
        if (!d || d->Freeing() || !d->Link() || !d->status.Any(TEDevice::kConnected)) continue;
        if (d->Link()->Point().path.compare(path, Qt::CaseInsensitive) == 0 && d->factory.typeCode == typeCode &&
            d->factory.serial == serial)
            return d;
    }
    return nullptr;
}

TEDevice* FindSameGauge(const IConnectDevices& manager, const TEDevice& device)
{
    if (!device.Link() || device.factory.serial == 0) return nullptr;
    for (int i = 0; i < manager.DeviceCount(); ++i) {
        TEDevice* d = manager.DeviceItem(i);
        if (!d || d == &device || d->Freeing() || !d->Link() || !d->status.Any(TEDevice::kConnected)) continue;
        if (d->Link()->Point().path.compare(device.Link()->Point().path, Qt::CaseInsensitive) == 0 &&
            d->factory.typeCode == device.factory.typeCode && d->factory.serial == device.factory.serial)
            return d;
    }
    return nullptr;
}

TEDevice* ReconnectGauge(IConnectDevices& manager, const TGaugeSeat& seat)
{
    if (!seat.Valid() || FindConnectedGauge(manager, seat.Path(), seat.typeCode, seat.serial)) return nullptr;
    auto masters = GetApplicationMasters();
    TEMaster* master = masters ? masters->FindMaster(seat.master) : nullptr;
    if (!master) return nullptr;
    TEDeviceIdentify type(master->guid);
    type.linkClass = seat.linkClass;
    type.connectionKind = seat.connectionKind;
    TDeviceSocketParamList points;
    points.interfaceGuid = master->guid;
    points.linkClass = seat.linkClass;
    points.connectionKind = seat.connectionKind;
    points.Add(seat.point->Clone());
    TEDeviceLocateList list;
    master->LocateOnPoints(type, points, list);
    if (auto devices = GetApplicationDevices()) devices->ResolveLocateList(list);
    for (int i = 0; i < list.Count(); ++i) {
        const TEDeviceLocate* entry = list.Item(i);
        if (!entry || !entry->identity || entry->identity->factory.typeCode != seat.typeCode ||
            entry->identity->factory.serial != seat.serial)
            continue;
        // Another road may have connected it meanwhile (the locate waits on the line).
        if (FindConnectedGauge(manager, seat.Path(), seat.typeCode, seat.serial)) return nullptr;
        QPointer<TEDevice> device = CreateLocatedDevice(manager, *entry);
        if (!device) return nullptr;
        if (manager.StartDevice(device) != 0 || !device) {
            if (device) manager.ReleaseDevice(device);
            return nullptr;
        }
        return device;
    }
    return nullptr;
}
