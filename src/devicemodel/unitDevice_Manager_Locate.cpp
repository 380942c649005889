/*
 * Prepares a USB search and turns a located entry into a device whose link carries the entry's
 * point; starting it is left to the caller.
 */
#include "unitDevice_Manager_Locate.h"

#include "unitDevice.h"
#include "unitDevice_Helper.h"
#include "unitDevice_Manager.h"
#include "unitEmbedded_Device.h"
#include "unitEmbedded_Device_Identify.h"
#include "unitEmbedded_Device_Locate.h"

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
