// Process-wide backend selection and the small helpers of the USB seam.
#include "UsbBackend.h"

#include <mutex>

const char* UsbResultName(UsbResult result)
{
    switch (result) {
    case UsbResult::Ok: return "Ok";
    case UsbResult::TimedOut: return "TimedOut";
    case UsbResult::Aborted: return "Aborted";
    case UsbResult::NoDevice: return "NoDevice";
    case UsbResult::NotFound: return "NotFound";
    case UsbResult::AccessDenied: return "AccessDenied";
    case UsbResult::Busy: return "Busy";
    case UsbResult::InvalidArgument: return "InvalidArgument";
    case UsbResult::IoError: return "IoError";
    case UsbResult::NotSupported: return "NotSupported";
    }
    return "Unknown";
}

QString UsbDevicePath(std::uint16_t vendorId, std::uint16_t productId, const QString& instance,
                      const TEGUID& interfaceGuid)
{
    return QStringLiteral("\\\\?\\usb#vid_%1&pid_%2#%3#%4")
        .arg(vendorId, 4, 16, QLatin1Char('0'))
        .arg(productId, 4, 16, QLatin1Char('0'))
        .arg(instance, interfaceGuid.toString().toLower());
}

namespace {

struct BackendSlot {
    std::mutex lock;
    std::shared_ptr<UsbBackend> installed;
    std::shared_ptr<UsbBackend> defaultBackend;
    std::function<std::shared_ptr<UsbBackend>()> factory;
};

BackendSlot& slot()
{
    static BackendSlot s;
    return s;
}

}  // namespace

void InstallUsbBackend(std::shared_ptr<UsbBackend> backend)
{
    BackendSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.installed = std::move(backend);
}

std::shared_ptr<UsbBackend> InstalledUsbBackend()
{
    BackendSlot& s = slot();
    std::lock_guard guard(s.lock);
    return s.installed;
}

void SetDefaultUsbBackendFactory(std::function<std::shared_ptr<UsbBackend>()> factory)
{
    BackendSlot& s = slot();
    std::lock_guard guard(s.lock);
    s.factory = std::move(factory);
    s.defaultBackend.reset();
}

bool HasDefaultUsbBackendFactory()
{
    BackendSlot& s = slot();
    std::lock_guard guard(s.lock);
    return bool(s.factory);
}

std::shared_ptr<UsbBackend> GetUsbBackend()
{
    BackendSlot& s = slot();
    std::lock_guard guard(s.lock);
    if (s.installed) return s.installed;
    if (!s.defaultBackend && s.factory) s.defaultBackend = s.factory();
    return s.defaultBackend;
}
