#pragma once
// Connection points: one physical way to a device found by enumeration (a USB device path or a COM
// port), and the owning list enumeration fills.
#include "unitCore_GUID.h"
#include "unitDevice_Types.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class TDeviceSocketParam {
public:
    QString name;                    // "USB" for USB points, empty for COM points
    QString serial;                  // identity text of a repeater converter (its serial-number string)
    bool selected = false;           // ticked in the connection wizard
    QString path;                    // device path (USB, upper case) or the port's friendly name (COM)
    std::uint8_t linkClass = 0;      // 3 = USB link; 0 for COM points
    std::uint8_t connectionKind = 0;
    bool repeater = false;
    std::uint32_t expectedTypeCode = 0;  // device type code the link expects at the far end; 0 = none

    TDeviceSocketParam() = default;
    virtual ~TDeviceSocketParam() = default;

    // Copies every field of `source` this class has. Raises EDeviceLink when the source's class
    // cannot be copied from (see the USB point).
    virtual void CopyFrom(const TDeviceSocketParam& source);
    // A new point of the same class with the same fields.
    virtual std::unique_ptr<TDeviceSocketParam> Clone() const;

protected:
    TDeviceSocketParam(const TDeviceSocketParam&) = default;
    TDeviceSocketParam& operator=(const TDeviceSocketParam&) = default;
    void CopyBase(const TDeviceSocketParam& source);
};

class TDeviceSocketParamUSB : public TDeviceSocketParam {
public:
    // Device descriptor facts.
    std::uint16_t usbRelease = 0;       // bcdUSB
    std::uint8_t deviceClass = 0;
    std::uint8_t deviceSubClass = 0;
    std::uint8_t deviceProtocol = 0;
    std::uint8_t maxPacketSize0 = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t deviceRelease = 0;    // bcdDevice
    std::uint32_t manufacturerIndex = 0;
    std::uint32_t productIndex = 0;
    std::uint32_t serialNumberIndex = 0;
    std::uint32_t numConfigurations = 0;
    QString manufacturer;
    QString product;
    QString serialNumber;
    std::uint8_t inPipe = 0;
    std::uint8_t outPipe = 0;

    TDeviceSocketParamUSB();  // name "USB", link class 3, connection kind 3

    // Raises EDeviceLink("TConnectionItemUSB.CopyFrom unknown source") unless `source` is a USB point.
    void CopyFrom(const TDeviceSocketParam& source) override;
    std::unique_ptr<TDeviceSocketParam> Clone() const override;
};

class TDeviceSocketParamCOM : public TDeviceSocketParam {
public:
    std::int32_t portNumber = 0;  // the digits after "COM" in the friendly name

    // Copies the common fields; the port number too when `source` is a COM point.
    void CopyFrom(const TDeviceSocketParam& source) override;
    std::unique_ptr<TDeviceSocketParam> Clone() const override;
};

// An owning list of points, with the enumeration's inputs.
class TDeviceSocketParamList {
public:
    TEGUID interfaceGuid;              // device interface class to enumerate
    std::uint8_t linkClass = 0;        // 3 = USB link
    std::uint8_t connectionKind = 0;   // kind to look for

    TDeviceSocketParamList() = default;
    TDeviceSocketParamList(const TDeviceSocketParamList&) = delete;
    TDeviceSocketParamList& operator=(const TDeviceSocketParamList&) = delete;
    ~TDeviceSocketParamList() { Clear(); }

    void Add(std::unique_ptr<TDeviceSocketParam> point);
    int Count() const { return int(m_items.size()); }
    TDeviceSocketParam* Item(int index) const;  // none when out of range
    void Swap(int a, int b);                    // ignored when either index is out of range
    void Clear();                               // frees from the last to the first
    // Stable sort by `less` (the COM helper sorts by port number).
    template <typename Less> void Sort(Less less);

private:
    std::vector<std::unique_ptr<TDeviceSocketParam>> m_items;
};

template <typename Less> void TDeviceSocketParamList::Sort(Less less)
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&](const auto& a, const auto& b) { return less(*a, *b); });
}
