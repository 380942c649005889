#pragma once
// The libusb backend of the USB seam: real gauges and repeaters.
//
// It looks only at devices whose VID:PID pair is in its allowed list (a setting; default: the
// virtual bench's pairs), gives them Windows-form paths under the interface GUID their entry names,
// and never opens, claims or resets anything else. A device held by a kernel driver is reported Busy:
// the driver is never detached.
#include "UsbBackend.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

struct UsbAllowedDevice {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    TEGUID interfaceGuid;  // the class the device's interface is enumerated under
    bool operator==(const UsbAllowedDevice&) const = default;
};

// {09799E2D-B78A-4E7D-8F88-C2C2138414F0}: the interface class of the gauges' master.
TEGUID UsbMasterInterfaceGuid();

// 1209:0001 (gauge) and 1209:0002 (repeater), both under the master class.
QList<UsbAllowedDevice> DefaultUsbAllowedDevices();

// Entries "VID:PID" or "VID:PID {GUID}" (hexadecimal), separated by ',', ';' or line breaks; '#'
// starts a comment up to the end of the line. Without a GUID the master class is taken. Malformed
// entries are skipped (and counted in *skipped when given).
QList<UsbAllowedDevice> ParseUsbAllowedDevices(const QString& text, int* skipped = nullptr);

// The setting: $VORLANE_USB_DEVICES when set and non-empty, else the first vorlane/usb-devices.conf
// that holds at least one entry, over folders::SettingsFolders() (the user's first, then the
// system's: the XDG configuration folders on Linux, roaming then common app data on Windows), else
// the default.
QList<UsbAllowedDevice> LoadUsbAllowedDevices();

// The path the libusb backend gives a device interface, in the form the device code reads and the
// virtual bench writes: capital markers and digits, \\?\USB#VID_1209&PID_0001#<instance>#{09799E2D-...}.
// (Paths are compared without regard to case; the path parser reads the lower-case Windows form too.)
QString LibusbDevicePath(std::uint16_t vendorId, std::uint16_t productId, const QString& instance,
                         const TEGUID& interfaceGuid);

// The instance part of a path: bus number and port chain, e.g. "1&2.4".
QString LibusbInstance(int bus, const std::uint8_t* ports, int portCount);

std::shared_ptr<UsbBackend> CreateLibusbBackend(const QList<UsbAllowedDevice>& allowed);

// Makes the libusb backend (over LoadUsbAllowedDevices()) what GetUsbBackend() answers when no
// other backend is installed. Keeps a default factory someone else set. Idempotent.
void UseLibusbBackendByDefault();
