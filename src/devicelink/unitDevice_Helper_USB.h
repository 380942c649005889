#pragma once
// USB connection points: enumeration of the device interfaces of a class GUID, and the probe that
// decides whether a device is one of ours (one configuration, one interface, a bulk pipe each way,
// readable strings) and which connection kind it serves (a repeater tells its mode, "1WIRE" or
// "MANCH5", in its serial-number string). The repeater's modes. All over the UsbBackend seam.
#include "unitDevice_Helper.h"
#include "unitDevice_Types.h"

#include "UsbBackend.h"

#include <QString>

#include <memory>

// The backend the device link uses: the installed one (the virtual bench), else libusb.
std::shared_ptr<UsbBackend> DeviceLinkUsbBackend();

class TConnectionHelperUSB {
public:
    // Whether USB access works (loads it on the first call).
    bool IsAvailable();
    // Why it does not, when it does not.
    QString LastLoadError() const { return m_lastLoadError; }

    // Adds a point for every present interface of the list's GUID that passes the probe for the
    // list's connection kind; true when the list is non-empty afterwards.
    bool Enumerate(TDeviceSocketParamList& list);
    // A new point for `path` when the device there passes every check for `connectionKind`, else
    // none. The device is opened for the probe and released whatever the outcome.
    std::unique_ptr<TDeviceSocketParamUSB> ProbePoint(const QString& path, std::uint8_t connectionKind);
    std::unique_ptr<TDeviceSocketParamUSB> NewPoint() const { return std::make_unique<TDeviceSocketParamUSB>(); }

private:
    QString m_lastLoadError;
};

class TServiceHelperRepeater {
public:
    int ModeCount() const { return 2; }
    // Fills `mode` for index 0 ("1WIRE") or 1 ("MANCH5"); other indexes leave it untouched.
    bool ModeByIndex(int index, TSockectParamsRepeater& mode) const;
    // The mode whose name equals the upper-cased `text`; -1 when none.
    int FindMode(const QString& text) const;
};

TConnectionHelperUSB& GetConnectionHelperUSB();
TServiceHelperRepeater& GetServiceHelperRepeater();
