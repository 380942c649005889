/*
 * Finds the USB devices that can serve a given connection kind. Enumerate gets the interface paths
 * for the list's GUID from the backend and passes each to ProbePoint, which opens the device,
 * checks its descriptors, strings and pipes, and returns a filled point or nothing. The repeater
 * helper turns the serial-number string into a mode, and that mode decides which kind the device
 * may serve. Every USB access gets its backend from DeviceLinkUsbBackend.
 */
#include "unitDevice_Helper_USB.h"

#include "unitCore_CP1251.h"
#include "unitDeviceLink_Strings.h"
#include "unitPlatform_UsbLibusb.h"

#include <cstring>

std::shared_ptr<UsbBackend> DeviceLinkUsbBackend()
{
    // Runs before every fetch, so callers need no start-up step that chooses a backend.
    UseLibusbBackendByDefault();
    return GetUsbBackend();
}

// ---- Repeater modes -------------------------------------------------------------------------------

bool TServiceHelperRepeater::ModeByIndex(int index, TSockectParamsRepeater& mode) const
{
    // The index is shared by three places: the result of FindMode, the caption offset (31040 + 1
    // is the "MANCH5" caption) and the connection kind set below. A new mode has to extend them
    // together, along with ModeCount.
    if (index < 0 || index > 1) return false;
    mode.mode = std::uint8_t(index);
    mode.modeName = index == 0 ? QStringLiteral("1WIRE") : QStringLiteral("MANCH5");
    mode.modeCaption = DeviceLinkText(devicelinkstr::RepeaterBase + index);
    mode.linkClass = kLinkClassUSB;
    mode.connectionKind = index == 0 ? ckOneWire : ckManchester5;
    return true;
}

int TServiceHelperRepeater::FindMode(const QString& text) const
{
    // Case is ignored but the whole string must match: "manch5" gives 1, while "MANCH5" with a
    // trailing space gives -1 and the device then counts as direct USB.
    const QString t = text.toUpper();
    if (t == QLatin1String("1WIRE")) return 0;
    if (t == QLatin1String("MANCH5")) return 1;
    return -1;
}

// ---- USB points -----------------------------------------------------------------------------------

bool TConnectionHelperUSB::IsAvailable()
{
    const std::shared_ptr<UsbBackend> backend = DeviceLinkUsbBackend();
    if (!backend) {
        m_lastLoadError = QStringLiteral("USB: no backend");
        return false;
    }
    if (!backend->isAvailable()) {
        m_lastLoadError = backend->lastError();
        return false;
    }
    m_lastLoadError.clear();
    return true;
}

bool TConnectionHelperUSB::Enumerate(TDeviceSocketParamList& list)
{
    // Without USB access the list stays as it was, so the answer is still true if it already held
    // points. LastLoadError holds the reason.
    if (!IsAvailable()) return list.Count() > 0;
    const std::shared_ptr<UsbBackend> backend = DeviceLinkUsbBackend();
    for (const QString& path : backend->enumerateInterfaces(list.interfaceGuid))
        if (std::unique_ptr<TDeviceSocketParamUSB> p = ProbePoint(path, list.connectionKind)) list.Add(std::move(p));
    return list.Count() > 0;
}

namespace {

// A string descriptor: its 2-byte header first, then exactly bLength bytes; the text is the low
// byte of each UTF-16 unit (8-bit, code page 1251).
bool ReadString(UsbDeviceHandle& h, std::uint8_t index, QString* text)
{
    std::uint8_t buf[256];
    std::uint32_t n = 0;
    // The first read fetches only the header to learn the length. That length is one byte, at most
    // 255, so the second read fits the buffer.
    if (h.getDescriptor(UsbDescriptorType::String, index, 0, buf, 2, &n) != UsbResult::Ok || n != 2) return false;
    const std::uint8_t length = buf[0];
    if (length < 2) return false;
    n = 0;
    if (h.getDescriptor(UsbDescriptorType::String, index, 0, buf, length, &n) != UsbResult::Ok || n != length)
        return false;
    QByteArray bytes;
    // A descriptor of 12 bytes gives (12 - 2) / 2 = 5 characters, taken from offsets 2, 4, 6, 8
    // and 10. A length of 2 is valid and gives an empty text.
    for (int i = 0; i < (length - 2) / 2; ++i) bytes.append(char(buf[2 + 2 * i]));
    *text = cp1251::decode(bytes);
    return true;
}

}  // namespace

std::unique_ptr<TDeviceSocketParamUSB> TConnectionHelperUSB::ProbePoint(const QString& path, std::uint8_t kind)
{
    const std::shared_ptr<UsbBackend> backend = DeviceLinkUsbBackend();
    if (!backend) return nullptr;
    // The handle is owned locally, so each return below, early or not, releases the device.
    std::unique_ptr<UsbDeviceHandle> h = backend->open(path);
    if (!h) return nullptr;

    // Device descriptor: exactly 18 bytes, type 1, one configuration.
    std::uint8_t dev[18];
    std::uint32_t n = 0;
    if (h->getDescriptor(UsbDescriptorType::Device, 0, 0, dev, 18, &n) != UsbResult::Ok || n != 18 || dev[1] != 1 ||
        dev[17] != 1)
        return nullptr;
    // Configuration descriptor header: exactly 9 bytes, type 2, one interface.
    std::uint8_t cfg[9];
    n = 0;
    if (h->getDescriptor(UsbDescriptorType::Configuration, 0, 0, cfg, 9, &n) != UsbResult::Ok || n != 9 ||
        cfg[1] != 2 || cfg[4] != 1)
        return nullptr;

    auto point = std::make_unique<TDeviceSocketParamUSB>();
    // Two-byte descriptor fields come low byte first: 0x00, 0x02 reads as 0x0200.
    point->usbRelease = std::uint16_t(dev[2] | dev[3] << 8);
    point->deviceClass = dev[4];
    point->deviceSubClass = dev[5];
    point->deviceProtocol = dev[6];
    point->maxPacketSize0 = dev[7];
    point->vendorId = std::uint16_t(dev[8] | dev[9] << 8);
    point->productId = std::uint16_t(dev[10] | dev[11] << 8);
    point->deviceRelease = std::uint16_t(dev[12] | dev[13] << 8);
    point->manufacturerIndex = dev[14];
    point->productIndex = dev[15];
    point->serialNumberIndex = dev[16];
    point->numConfigurations = dev[17];
    // One unreadable string rejects the device. The serial number is needed further down, since it
    // alone tells a repeater from other devices.
    if (!ReadString(*h, dev[14], &point->manufacturer) || !ReadString(*h, dev[15], &point->product) ||
        !ReadString(*h, dev[16], &point->serialNumber))
        return nullptr;

    // Interface 0: type 4 and at least one endpoint; a bulk pipe each way (the last one wins).
    UsbInterfaceSettings settings;
    if (h->queryInterfaceSettings(0, &settings) != UsbResult::Ok || settings.descriptorType != 4 ||
        settings.numEndpoints == 0)
        return nullptr;
    bool haveIn = false, haveOut = false;
    for (std::uint8_t i = 0; i < settings.numEndpoints; ++i) {
        UsbPipeInfo pipe;
        // A pipe that cannot be queried or is not bulk is passed over without rejecting the
        // device; only a missing direction does that, after the loop.
        if (h->queryPipe(0, i, &pipe) != UsbResult::Ok || pipe.pipeType != UsbPipeType::Bulk) continue;
        // Bit 7 of an endpoint address gives the direction: 0x81 is towards the host, 0x02 towards
        // the device.
        if (pipe.pipeId & 0x80) {
            point->inPipe = pipe.pipeId;
            haveIn = true;
        } else {
            point->outPipe = pipe.pipeId;
            haveOut = true;
        }
    }
    if (!haveIn || !haveOut) return nullptr;

    // A repeater serves only the kind of its mode; any other device only direct USB.
    switch (GetServiceHelperRepeater().FindMode(point->serialNumber)) {
    // The check works both ways: a "1WIRE" repeater is refused when direct USB is asked for, and
    // an ordinary device is refused for either repeater kind.
    case 0:
        if (kind != ckOneWire) return nullptr;
        break;
    case 1:
        if (kind != ckManchester5) return nullptr;
        break;
    default:
        if (kind != ckUSB) return nullptr;
        break;
    }
    // After the switch, a kind other than direct USB can only mean a repeater of the matching
    // mode.
    if (kind != ckUSB) {
        point->repeater = true;
        point->expectedTypeCode = 0;
        point->serial = point->serialNumber;
    }
    // Replaces the direct USB kind set by the constructor; the link class stays USB for repeaters
    // too.
    point->connectionKind = kind;
    // The device was opened with the path as given; only the stored copy is upper-cased, so
    // compare with it in upper case.
    point->path = path.toUpper();
    return point;
}

TConnectionHelperUSB& GetConnectionHelperUSB()
{
    static TConnectionHelperUSB helper;
    return helper;
}

TServiceHelperRepeater& GetServiceHelperRepeater()
{
    static TServiceHelperRepeater helper;
    return helper;
}
