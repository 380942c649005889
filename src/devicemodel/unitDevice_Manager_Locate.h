#pragma once
// The two steps every caller takes to reach a gauge it has not met yet: the USB points to search,
// one per connection kind, and the device of a located entry with the located point on its link.
#include <QtGlobal>

#include <cstdint>
#include <initializer_list>

class IConnectDevices;
class TDeviceSocketParamList;
class TEDevice;
class TEDeviceLocate;

// Adds a selected USB point per connection kind, named by its kind, for LocatePoints.
void AddUsbSearchPoints(TDeviceSocketParamList& points, std::initializer_list<std::uint8_t> kinds);

// Creates the device of `entry` and gives its link the located point; a repeater keeps the type
// code it answers with. Null when the manager creates none. The device is not started.
TEDevice* CreateLocatedDevice(IConnectDevices& manager, const TEDeviceLocate& entry);
