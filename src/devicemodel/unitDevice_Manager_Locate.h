#pragma once
// The two steps every caller takes to reach a gauge it has not met yet: the USB points to search,
// one per connection kind, and the device of a located entry with the located point on its link.
#include "unitCore_GUID.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <initializer_list>
#include <memory>

class IConnectDevices;
class TDeviceSocketParamList;
class TEDevice;
class TEDeviceLocate;

// Adds a selected USB point per connection kind, named by its kind, for LocatePoints.
void AddUsbSearchPoints(TDeviceSocketParamList& points, std::initializer_list<std::uint8_t> kinds);

// Creates the device of `entry` and gives its link the located point; a repeater keeps the type
// code it answers with. Null when the manager creates none. The device is not started.
TEDevice* CreateLocatedDevice(IConnectDevices& manager, const TEDeviceLocate& entry);

// ---- The same gauge again ----------------------------------------------------------------------
// A gauge is the same gauge when its type code and serial number are (its program version may
// change: a firmware update). Where it was connected is its link's point path.

class TDeviceSocketParam;

// A connected gauge as a window remembers it when it leaves by an unplug, so that the same gauge
// arriving on the same path (a replug, a restart into new firmware) is connected again.
struct TGaugeSeat {
    std::unique_ptr<TDeviceSocketParam> point;  // a clone of its link's point
    TEGUID master;
    std::uint8_t linkClass = 0;
    std::uint8_t connectionKind = 0;
    std::uint32_t typeCode = 0;
    std::uint32_t serial = 0;

    TGaugeSeat();
    ~TGaugeSeat();
    TGaugeSeat(TGaugeSeat&&) noexcept;
    TGaugeSeat& operator=(TGaugeSeat&&) noexcept;

    QString Path() const;
    bool Valid() const { return point && serial != 0; }
    // `device` is this gauge at this seat.
    bool Holds(const TEDevice& device) const;
};

// Where and who `device` is now (an invalid seat for a device without a link or identity).
TGaugeSeat SeatOf(const TEDevice& device);

// A device "connected" here is one of the manager's list whose link is up (one whose link failed
// after an unplug nobody was told of does not hold its gauge).
// The connected device that is the same gauge as `device` on the same path (not `device` itself),
// or none: a gauge must not be connected twice.
TEDevice* FindSameGauge(const IConnectDevices& manager, const TEDevice& device);
// The connected device on `path` (compared without regard to case) with this type code and serial.
TEDevice* FindConnectedGauge(const IConnectDevices& manager, const QString& path, std::uint32_t typeCode, std::uint32_t serial);

// Looks for the gauge at its seat and, when the gauge answering there is the same one and is not
// connected already, creates and starts it: the device, polling; none otherwise.
TEDevice* ReconnectGauge(IConnectDevices& manager, const TGaugeSeat& seat);
