#pragma once
// UsbBackend: the one seam between the device link and USB.
//
// The link code (enumeration, probing, TDeviceXUSB) is platform-free: it asks this interface for
// exactly what the Windows setup API and WinUSB gave it, and nothing more:
//   - the present device interfaces of an interface-class GUID, as device paths in the Windows form
//     \\?\usb#vid_XXXX&pid_XXXX#<instance>#{GUID}  (enumerateInterfaces);
//   - opening one path (open) and, on the opened device: a descriptor by (type, index, language)
//     (getDescriptor), interface settings and pipes (queryInterfaceSettings, queryPipe), a
//     synchronous pipe write with a time-out (writePipe), a pipe read with a bounded wait
//     (readPipe) that another thread may abort (abortPipe), and closing (close / destruction);
//   - arrival and removal of device interfaces, with the same paths (interfaceArrived/Removed).
//
// Two implementations exist: the libusb backend (platform/, real gauges; the default) and the
// virtual gauge bench (sim/), which installs itself with InstallUsbBackend().
//
// This interface is stable: later changes only add to it.
#include "unitCore_GUID.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

// Outcome of every backend operation. Only Ok means the operation did what was asked.
enum class UsbResult : int {
    Ok = 0,
    TimedOut = 1,         // nothing (or not all) arrived within the time given; see readPipe/writePipe
    Aborted = 2,          // abortPipe() ended the transfer
    NoDevice = 3,         // the device has gone (unplugged) or the handle is closed
    NotFound = 4,         // no such path, descriptor, interface setting or pipe
    AccessDenied = 5,     // the system refused access (permissions, udev rule missing)
    Busy = 6,             // the device is held by someone else (kernel driver, another program)
    InvalidArgument = 7,  // a null pointer, an unknown pipe id, a path not in the Windows form
    IoError = 8,          // the transfer failed on the bus (stall, babble, CRC, ...)
    NotSupported = 9,     // the backend cannot do this here
};

// Short English name of a result ("Ok", "TimedOut", ...), for logs and the CLI.
const char* UsbResultName(UsbResult result);

// Descriptor types, as the USB standard numbers them (the `type` of getDescriptor).
namespace UsbDescriptorType {
constexpr std::uint8_t Device = 1;
constexpr std::uint8_t Configuration = 2;
constexpr std::uint8_t String = 3;
constexpr std::uint8_t Interface = 4;
constexpr std::uint8_t Endpoint = 5;
}  // namespace UsbDescriptorType

// Pipe types, numbered as WinUSB numbers them (USBD_PIPE_TYPE).
enum class UsbPipeType : std::uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

// The interface descriptor of one alternate setting (the 9-byte USB_INTERFACE_DESCRIPTOR).
struct UsbInterfaceSettings {
    std::uint8_t length = 0;             // bLength, 9
    std::uint8_t descriptorType = 0;     // bDescriptorType, 4
    std::uint8_t interfaceNumber = 0;    // bInterfaceNumber
    std::uint8_t alternateSetting = 0;   // bAlternateSetting
    std::uint8_t numEndpoints = 0;       // bNumEndpoints (endpoint 0 not counted)
    std::uint8_t interfaceClass = 0;     // bInterfaceClass
    std::uint8_t interfaceSubClass = 0;  // bInterfaceSubClass
    std::uint8_t interfaceProtocol = 0;  // bInterfaceProtocol
    std::uint8_t interfaceString = 0;    // iInterface
};

// One pipe (endpoint) of an alternate setting (WINUSB_PIPE_INFORMATION).
struct UsbPipeInfo {
    UsbPipeType pipeType = UsbPipeType::Control;
    std::uint8_t pipeId = 0;              // endpoint address; bit 7 set = IN (device to host)
    std::uint16_t maximumPacketSize = 0;  // wMaxPacketSize
    std::uint8_t interval = 0;            // bInterval
};

// One opened device (a path opened for reading and writing; on Windows: the file handle plus the
// WinUSB interface handle of interface 0). Destroying the handle closes it.
//
// Threads: one thread at a time uses a handle, except abortPipe(), which any thread may call at any
// time (the worker reads while the owner aborts). close() must not run while another thread is
// inside a transfer on the same handle; abort first.
class UsbDeviceHandle {
public:
    virtual ~UsbDeviceHandle() = default;

    // The path this handle was opened with, as the backend enumerates it.
    virtual QString path() const = 0;

    // Reads descriptor (type, index, languageId) into `buffer`, at most `length` bytes; *transferred
    // gets the number of bytes copied, min(length, the descriptor's size). String descriptors are
    // raw (bLength, 3, UTF-16LE units). Ok, NotFound (the device has no such descriptor), NoDevice.
    virtual UsbResult getDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t languageId,
                                    void* buffer, std::uint32_t length, std::uint32_t* transferred) = 0;

    // The interface descriptor of alternate setting `alternateSetting` of interface 0.
    // NotFound when there is no such setting.
    virtual UsbResult queryInterfaceSettings(std::uint8_t alternateSetting, UsbInterfaceSettings* settings) = 0;

    // The pipe at `pipeIndex` (0 .. numEndpoints-1) of that alternate setting. NotFound past the end.
    virtual UsbResult queryPipe(std::uint8_t alternateSetting, std::uint8_t pipeIndex, UsbPipeInfo* pipe) = 0;

    // Writes `length` bytes to OUT pipe `pipeId` and waits until they are sent or `timeoutMs` has
    // passed (0 = the backend's own limit of 5000 ms). *transferred gets the bytes the device took
    // (on TimedOut too: the part sent before the time-out). A pending write is cancelled and the
    // cancellation has completed before this returns: `data` is not touched afterwards.
    virtual UsbResult writePipe(std::uint8_t pipeId, const void* data, std::uint32_t length,
                                std::uint32_t timeoutMs, std::uint32_t* transferred) = 0;

    // Reads from IN pipe `pipeId` into `buffer` (at most `length` bytes) and waits up to `timeoutMs`
    // for the transfer to complete (0 = do not wait: only data already there). One call is one
    // transfer: it completes when `length` bytes have arrived or the device ends the transfer early
    // (a short packet), and *transferred tells how many bytes are in `buffer`.
    //   Ok        the transfer completed; *transferred may be less than `length`.
    //   TimedOut  no completion in time; the transfer has been cancelled, the cancellation has
    //             completed, and *transferred counts the bytes that did arrive (they are in buffer).
    //   Aborted   abortPipe() ended the wait; same guarantees as TimedOut.
    //   NoDevice  the device has gone.
    // In every case the backend no longer touches `buffer` once this returns, so the caller may
    // reuse it at once. The caller need not round `length` to the packet size (the backend does,
    // and never writes past `length`). A device that sends more than `length` loses the excess.
    virtual UsbResult readPipe(std::uint8_t pipeId, void* buffer, std::uint32_t length,
                               std::uint32_t timeoutMs, std::uint32_t* transferred) = 0;

    // Ends a read or write waiting on pipe `pipeId` (it returns Aborted). Any thread; harmless when
    // nothing is pending. An abort that arrives while no transfer is pending is not remembered.
    virtual void abortPipe(std::uint8_t pipeId) = 0;

    // Releases the device (WinUsb_Free + CloseHandle). Later calls on the handle give NoDevice.
    // Calling it twice is harmless.
    virtual void close() = 0;
};

// A USB access method. Enumeration and open may be called from any thread; each returned handle
// then follows the rules above.
class UsbBackend : public QObject {
    Q_OBJECT
public:
    explicit UsbBackend(QObject* parent = nullptr) : QObject(parent) {}
    ~UsbBackend() override = default;

    // Short name for logs: "libusb", "virtual", ...
    virtual QString backendName() const = 0;

    // Whether the backend can work at all (libusb: the library initialised). An unavailable backend
    // enumerates nothing and opens nothing. lastError() tells why, in one line of English.
    virtual bool isAvailable() const { return true; }
    virtual QString lastError() const { return {}; }

    // Paths of the present device interfaces of class `interfaceGuid`, in enumeration order, in the
    // Windows form \\?\usb#vid_XXXX&pid_XXXX#<instance>#{GUID}, with {GUID} = interfaceGuid's text.
    // The case of the letters is the backend's choice (Windows gives lower case, the link keeps
    // paths upper-cased); empty when there are none.
    virtual QStringList enumerateInterfaces(const TEGUID& interfaceGuid) = 0;

    // Opens the device behind `path` (compared without regard to case). Returns null on failure, with
    // the reason in *result when given (NotFound, AccessDenied, Busy, NoDevice, InvalidArgument).
    virtual std::unique_ptr<UsbDeviceHandle> open(const QString& path, UsbResult* result = nullptr) = 0;

    // Starts arrival/removal reporting (libusb: hotplug where libusb has it; on Windows the system's
    // device-interface notifications, delivered through the calling thread's event loop). Returns
    // false when the backend cannot report; the signals then never fire. Idempotent.
    virtual bool startNotifications() = 0;

Q_SIGNALS:
    // A device interface appeared or went away. `path` is the same string enumerateInterfaces gives
    // (and gave) for it. Emitted from any thread: connect with the default (auto) connection and the
    // slot runs on the receiver's thread.
    void interfaceArrived(const QString& path);
    void interfaceRemoved(const QString& path);
};

// The Windows form of a device-interface path, as Windows writes it (lower case except `instance`,
// which is kept as given): \\?\usb#vid_1209&pid_0001#<instance>#{09799e2d-...}.
// `instance` must not contain '#'.
QString UsbDevicePath(std::uint16_t vendorId, std::uint16_t productId, const QString& instance,
                      const TEGUID& interfaceGuid);

// ---- Process-wide selection ------------------------------------------------------------------
// The backend in use. Links take a reference when they open, so replacing the backend never pulls a
// device out from under an open link.
//
// InstallUsbBackend(b): from now on GetUsbBackend() answers `b` (the virtual bench does this);
// InstallUsbBackend(nullptr) returns to the default.
// SetDefaultUsbBackendFactory(f): what GetUsbBackend() makes, once, when nothing is installed. The
// libusb backend registers itself here through UseLibusbBackendByDefault() (unitPlatform_UsbLibusb.h),
// which the device link calls before its first USB access.
// GetUsbBackend(): the installed backend, else the default one, else null.
void InstallUsbBackend(std::shared_ptr<UsbBackend> backend);
std::shared_ptr<UsbBackend> InstalledUsbBackend();
void SetDefaultUsbBackendFactory(std::function<std::shared_ptr<UsbBackend>()> factory);
bool HasDefaultUsbBackendFactory();
std::shared_ptr<UsbBackend> GetUsbBackend();
