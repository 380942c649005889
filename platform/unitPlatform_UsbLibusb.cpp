#include "unitPlatform_UsbLibusb.h"

#include "unitCore_Folders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <libusb.h>

#ifdef Q_OS_WIN
#include "unitPlatform_UsbDeviceNotify_Win32.h"
#endif

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// ---- Settings -----------------------------------------------------------------------------------

TEGUID UsbMasterInterfaceGuid()
{
    return TEGUID(0x09799E2D, 0xB78A, 0x4E7D, {0x8F, 0x88, 0xC2, 0xC2, 0x13, 0x84, 0x14, 0xF0});
}

QList<UsbAllowedDevice> DefaultUsbAllowedDevices()
{
    return {{0x1209, 0x0001, UsbMasterInterfaceGuid()}, {0x1209, 0x0002, UsbMasterInterfaceGuid()}};
}

// Comments are cut off before the line is split, so a comma inside a comment makes no entry. For
// example "1209:1;xyz # a,b" yields the pair 0x1209/0x0001 under the master GUID and counts one
// bad entry, "xyz".
QList<UsbAllowedDevice> ParseUsbAllowedDevices(const QString& text, int* skipped)
{
    // Up to four hex digits per id keep both numbers within 16 bits, so the narrowing casts below
    // lose nothing. The GUID part is matched loosely here; TEGUID::fromString has the final say on
    // it.
    static const QRegularExpression entry(
        QStringLiteral("^([0-9A-Fa-f]{1,4}):([0-9A-Fa-f]{1,4})(?:\\s+(\\{[0-9A-Fa-f-]+\\}))?$"));
    QList<UsbAllowedDevice> out;
    int bad = 0;
    for (QString line : text.split(QRegularExpression(QStringLiteral("[\\n\\r]")))) {
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0) line.truncate(hash);
        for (const QString& raw : line.split(QRegularExpression(QStringLiteral("[,;]")))) {
            const QString item = raw.simplified();
            // Blank lines, trailing separators and the gap inside a CR LF pair end up here and do
            // not count as malformed.
            if (item.isEmpty()) continue;
            const QRegularExpressionMatch m = entry.match(item);
            if (!m.hasMatch()) {
                ++bad;
                continue;
            }
            UsbAllowedDevice d;
            d.vendorId = std::uint16_t(m.captured(1).toUInt(nullptr, 16));
            d.productId = std::uint16_t(m.captured(2).toUInt(nullptr, 16));
            d.interfaceGuid = UsbMasterInterfaceGuid();
            if (!m.captured(3).isEmpty()) {
                const auto g = TEGUID::fromString(m.captured(3));
                if (!g) {
                    ++bad;
                    continue;
                }
                d.interfaceGuid = *g;
            }
            // Equality includes the GUID: an exact repeat is dropped, but one pair may stand under
            // two GUIDs, and PathsOf then gives the device two paths.
            if (!out.contains(d)) out.append(d);
        }
    }
    if (skipped) *skipped = bad;
    return out;
}

QList<UsbAllowedDevice> LoadUsbAllowedDevices()
{
    const QByteArray env = qgetenv("VORLANE_USB_DEVICES");
    if (!env.trimmed().isEmpty()) {
        const auto list = ParseUsbAllowedDevices(QString::fromUtf8(env));
        if (!list.isEmpty()) return list;
    }
    for (const QString& dir : folders::SettingsFolders()) {
        QFile f(QDir(dir).filePath(QStringLiteral("vorlane/usb-devices.conf")));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const auto list = ParseUsbAllowedDevices(QString::fromUtf8(f.readAll()));
        if (!list.isEmpty()) return list;
    }
    return DefaultUsbAllowedDevices();
}

QString LibusbDevicePath(std::uint16_t vendorId, std::uint16_t productId, const QString& instance,
                         const TEGUID& interfaceGuid)
{
    // Ids are padded to four digits, so product 0x1 becomes PID_0001. The upper-casing covers this
    // part and the GUID; the instance goes in as given.
    const QString hardware = QStringLiteral("VID_%1&PID_%2")
                                 .arg(vendorId, 4, 16, QLatin1Char('0'))
                                 .arg(productId, 4, 16, QLatin1Char('0'))
                                 .toUpper();
    return QStringLiteral("\\\\?\\USB#") + hardware + QLatin1Char('#') + instance + QLatin1Char('#') +
           interfaceGuid.toString().toUpper();
}

QString LibusbInstance(int bus, const std::uint8_t* ports, int portCount)
{
    QString chain;
    for (int i = 0; i < portCount; ++i) {
        if (i) chain += QLatin1Char('.');
        chain += QString::number(ports[i]);
    }
    // A device without a port chain, such as a root hub, still gets a non-empty instance: on bus 1
    // it is "1&0".
    if (chain.isEmpty()) chain = QStringLiteral("0");
    return QString::number(bus) + QLatin1Char('&') + chain;
}

// ---- The backend --------------------------------------------------------------------------------
namespace {

// Codes without a case of their own, a stall (LIBUSB_ERROR_PIPE) among them, become IoError. A
// caller to whom a stall means something else has to test for it first, as getDescriptor does.
UsbResult MapError(int rc)
{
    switch (rc) {
    case LIBUSB_SUCCESS: return UsbResult::Ok;
    case LIBUSB_ERROR_TIMEOUT: return UsbResult::TimedOut;
    case LIBUSB_ERROR_NO_DEVICE: return UsbResult::NoDevice;
    case LIBUSB_ERROR_NOT_FOUND: return UsbResult::NotFound;
    case LIBUSB_ERROR_ACCESS: return UsbResult::AccessDenied;
    case LIBUSB_ERROR_BUSY: return UsbResult::Busy;
    case LIBUSB_ERROR_INVALID_PARAM: return UsbResult::InvalidArgument;
    case LIBUSB_ERROR_NOT_SUPPORTED: return UsbResult::NotSupported;
    default: return UsbResult::IoError;
    }
}

// The library context, shared by the backend and every handle it opened, so it outlives them all.
struct LibusbContext {
    libusb_context* ctx = nullptr;
    // Starts as a failure and is kept after construction, so that lastError can still name the
    // reason why initialisation failed.
    int initResult = LIBUSB_ERROR_OTHER;
    LibusbContext() { initResult = libusb_init(&ctx); }
    ~LibusbContext()
    {
        if (ctx) libusb_exit(ctx);
    }
    bool ok() const { return initResult == LIBUSB_SUCCESS && ctx; }
};

// One transfer's completion, filled by the callback on whichever thread handles libusb events.
struct Completion {
    // A plain int because libusb_handle_events_completed takes a pointer to one and checks it
    // while waiting.
    int completed = 0;
    libusb_transfer_status status = LIBUSB_TRANSFER_ERROR;
    int actual = 0;
};

void LIBUSB_CALL OnTransferDone(libusb_transfer* t)
{
    auto* c = static_cast<Completion*>(t->user_data);
    c->status = t->status;
    c->actual = t->actual_length;
    // Written last, since a non-zero value lets Transfer leave its loop and read the two fields
    // above.
    c->completed = 1;
}

// Gives one path for each allowed entry that matches the device's ids, narrowed to one interface
// class when onlyGuid is set. An unreadable descriptor or an unlisted device gives an empty list,
// which callers treat as "not ours".
QStringList PathsOf(libusb_device* dev, const QList<UsbAllowedDevice>& allowed, const TEGUID* onlyGuid)
{
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(dev, &d) != LIBUSB_SUCCESS) return {};
    QStringList paths;
    for (const UsbAllowedDevice& a : allowed) {
        if (a.vendorId != d.idVendor || a.productId != d.idProduct) continue;
        if (onlyGuid && !(a.interfaceGuid == *onlyGuid)) continue;
        std::uint8_t ports[8];
        // USB allows at most seven hub tiers, so eight entries hold any chain. A negative result
        // is an error code and is passed on as zero ports.
        const int n = libusb_get_port_numbers(dev, ports, 8);
        const QString instance = LibusbInstance(libusb_get_bus_number(dev), ports, n > 0 ? n : 0);
        paths.append(LibusbDevicePath(d.idVendor, d.idProduct, instance, a.interfaceGuid));
    }
    return paths;
}

// An opened device with interface 0 claimed. It owns the libusb handle and the configuration
// descriptor and gives both back in close(); a null m_h marks the closed state, after which
// queries and transfers answer NoDevice. m_lock covers the pending transfers and the closing, but
// is not held while a transfer is waited for, otherwise abortPipe could not get in.
class LibusbHandle final : public UsbDeviceHandle {
public:
    LibusbHandle(std::shared_ptr<LibusbContext> ctx, libusb_device_handle* h, libusb_config_descriptor* cfg,
                 QString path)
        : m_ctx(std::move(ctx)), m_h(h), m_cfg(cfg), m_path(std::move(path))
    {
    }
    ~LibusbHandle() override { close(); }

    QString path() const override { return m_path; }

    UsbResult getDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t languageId, void* buffer,
                            std::uint32_t length, std::uint32_t* transferred) override
    {
        if (transferred) *transferred = 0;
        if (!buffer && length) return UsbResult::InvalidArgument;
        if (!m_h) return UsbResult::NoDevice;
        if (length == 0) return UsbResult::Ok;
        // The length field of a control request has 16 bits, so larger buffers are filled up to
        // 65535 bytes at most.
        const std::uint16_t n = std::uint16_t(std::min<std::uint32_t>(length, 0xFFFF));
        // The request value carries the type in its high byte and the index in its low byte: type
        // 3, index 2 gives 0x0302. The wait is limited to 1000 ms.
        const int rc = libusb_control_transfer(m_h, 0x80 /* IN, standard, device */,
                                               LIBUSB_REQUEST_GET_DESCRIPTOR, std::uint16_t(type << 8 | index),
                                               languageId, static_cast<unsigned char*>(buffer), n, 1000);
        // A device stalls a control request it does not support, so a stall here means that it has
        // no such descriptor.
        if (rc < 0) return rc == LIBUSB_ERROR_PIPE ? UsbResult::NotFound : MapError(rc);
        if (transferred) *transferred = std::uint32_t(rc);
        return UsbResult::Ok;
    }

    UsbResult queryInterfaceSettings(std::uint8_t alt, UsbInterfaceSettings* s) override
    {
        if (!s) return UsbResult::InvalidArgument;
        if (!m_h) return UsbResult::NoDevice;
        // Answered from the configuration descriptor read at opening, so no traffic goes to the
        // device.
        const libusb_interface_descriptor* d = Setting(alt);
        if (!d) return UsbResult::NotFound;
        s->length = d->bLength;
        s->descriptorType = d->bDescriptorType;
        s->interfaceNumber = d->bInterfaceNumber;
        s->alternateSetting = d->bAlternateSetting;
        s->numEndpoints = d->bNumEndpoints;
        s->interfaceClass = d->bInterfaceClass;
        s->interfaceSubClass = d->bInterfaceSubClass;
        s->interfaceProtocol = d->bInterfaceProtocol;
        s->interfaceString = d->iInterface;
        return UsbResult::Ok;
    }

    UsbResult queryPipe(std::uint8_t alt, std::uint8_t index, UsbPipeInfo* p) override
    {
        if (!p) return UsbResult::InvalidArgument;
        if (!m_h) return UsbResult::NoDevice;
        const libusb_interface_descriptor* d = Setting(alt);
        // The index is a position in the setting's endpoint array, not an endpoint address; the
        // address comes back in pipeId.
        if (!d || index >= d->bNumEndpoints) return UsbResult::NotFound;
        const libusb_endpoint_descriptor& e = d->endpoint[index];
        p->pipeType = UsbPipeType(e.bmAttributes & 0x03);  // libusb and WinUSB number the types alike
        p->pipeId = e.bEndpointAddress;
        // The low 11 bits are the packet size; the bits above them count extra transactions per
        // microframe. 0x1400 therefore gives 1024.
        p->maximumPacketSize = std::uint16_t(e.wMaxPacketSize & 0x07FF);
        p->interval = e.bInterval;
        return UsbResult::Ok;
    }

    UsbResult writePipe(std::uint8_t pipeId, const void* data, std::uint32_t length, std::uint32_t timeoutMs,
                        std::uint32_t* transferred) override
    {
        // Bit 7 of an endpoint address is its direction. Refusing IN pipes here also justifies the
        // const_cast below: libusb merely reads the buffer of an OUT transfer.
        if (pipeId & LIBUSB_ENDPOINT_IN) return UsbResult::InvalidArgument;
        // A time-out of 0 stands for 5000 ms, so a write to a device that accepts nothing still
        // comes to an end.
        return Transfer(pipeId, const_cast<void*>(data), length, timeoutMs ? timeoutMs : 5000, transferred);
    }

    UsbResult readPipe(std::uint8_t pipeId, void* buffer, std::uint32_t length, std::uint32_t timeoutMs,
                       std::uint32_t* transferred) override
    {
        if (!(pipeId & LIBUSB_ENDPOINT_IN)) return UsbResult::InvalidArgument;
        // libusb reads 0 as "no limit": the shortest real wait stands for "only what is there".
        return Transfer(pipeId, buffer, length, timeoutMs ? timeoutMs : 1, transferred);
    }

    void abortPipe(std::uint8_t pipeId) override
    {
        // Transfer removes its entry under this lock before it frees the transfer, so a pointer
        // found here stays valid for the cancel call. Cancelling merely asks: the thread waiting
        // in Transfer gets the result, normally Aborted. With nothing pending on the pipe the call
        // does nothing.
        std::lock_guard guard(m_lock);
        auto it = m_pending.find(pipeId);
        if (it != m_pending.end()) libusb_cancel_transfer(it->second);
    }

    void close() override
    {
        std::lock_guard guard(m_lock);
        // Makes a second call harmless, which the destructor relies on after an explicit close().
        if (!m_h) return;
        // The interface has to be released while the handle is still open.
        libusb_release_interface(m_h, 0);
        libusb_close(m_h);
        m_h = nullptr;
        if (m_cfg) libusb_free_config_descriptor(m_cfg);
        m_cfg = nullptr;
    }

private:
    // Looks up an alternate setting of the first interface by its position in the array. The
    // result points into m_cfg and is valid until close() frees it; null means there is no
    // descriptor or no such setting.
    const libusb_interface_descriptor* Setting(std::uint8_t alt) const
    {
        if (!m_cfg || m_cfg->bNumInterfaces < 1) return nullptr;
        const libusb_interface& i = m_cfg->interface[0];
        if (alt >= i.num_altsetting) return nullptr;
        return &i.altsetting[alt];
    }

    // Searches alternate setting 0, so a pipe that exists in another setting alone is unknown to
    // Transfer.
    const libusb_endpoint_descriptor* Endpoint(std::uint8_t pipeId) const
    {
        const libusb_interface_descriptor* d = Setting(0);
        if (!d) return nullptr;
        for (int k = 0; k < d->bNumEndpoints; ++k)
            if (d->endpoint[k].bEndpointAddress == pipeId) return &d->endpoint[k];
        return nullptr;
    }

    // Runs one bulk or interrupt transfer to its end in three stages: submit it under the lock,
    // handle libusb events without the lock until the callback has run, then unregister, free and
    // copy out. The Completion and the bounce buffer live on this call's stack, so it must not
    // return between a successful submit and the callback.
    UsbResult Transfer(std::uint8_t pipeId, void* data, std::uint32_t length, std::uint32_t timeoutMs,
                       std::uint32_t* transferred)
    {
        if (transferred) *transferred = 0;
        if (!data && length) return UsbResult::InvalidArgument;
        const bool in = pipeId & LIBUSB_ENDPOINT_IN;
        libusb_transfer* t = nullptr;
        Completion done;
        std::vector<unsigned char> bounce;
        {
            std::lock_guard guard(m_lock);
            if (!m_h) return UsbResult::NoDevice;
            const libusb_endpoint_descriptor* ep = Endpoint(pipeId);
            if (!ep) return UsbResult::InvalidArgument;
            // One transfer per pipe at a time: m_pending holds a single entry per address, and a
            // second one would hide the first from abortPipe.
            if (m_pending.count(pipeId)) return UsbResult::Busy;
            // IN transfers are whole packets: a device may always send a full packet, and a buffer
            // that ends mid-packet would turn that into an overflow. The excess is never copied out.
            std::uint32_t size = length;
            unsigned char* buf = static_cast<unsigned char*>(data);
            const std::uint32_t packet = ep->wMaxPacketSize & 0x07FF;
            if (in && packet && length % packet) {
                // Rounds up to whole packets: 100 bytes with 64-byte packets give (1 + 1) * 64 =
                // 128. If 128 bytes arrive, the caller gets the first 100.
                size = (length / packet + 1) * packet;
                bounce.resize(size);
                buf = bounce.data();
            }
            // libusb takes the length as an int; the check follows the rounding, which may have
            // raised the size.
            if (size > 0x7FFFFFFF) return UsbResult::InvalidArgument;
            t = libusb_alloc_transfer(0);
            if (!t) return UsbResult::IoError;
            const bool interrupt = (ep->bmAttributes & 0x03) == LIBUSB_TRANSFER_TYPE_INTERRUPT;
            if (interrupt)
                libusb_fill_interrupt_transfer(t, m_h, pipeId, buf, int(size), OnTransferDone, &done, timeoutMs);
            else
                libusb_fill_bulk_transfer(t, m_h, pipeId, buf, int(size), OnTransferDone, &done, timeoutMs);
            const int rc = libusb_submit_transfer(t);
            // A transfer that was not accepted gets no callback, so it is freed here and not
            // waited for.
            if (rc != LIBUSB_SUCCESS) {
                libusb_free_transfer(t);
                return MapError(rc);
            }
            // Registered under the same lock as the submit, so abortPipe cannot meet a transfer
            // that is not yet under way.
            m_pending[pipeId] = t;
        }
        // Wait for the completion itself: a time-out or an abort is a cancellation, and libusb calls
        // back only once the cancelled transfer is really finished, so the buffer is ours again.
        while (!done.completed) {
            // The hotplug thread or another transfer's caller may run our callback instead.
            // Passing the flag makes libusb check it before blocking, so this thread does not
            // sleep on a completion that has already happened.
            const int rc = libusb_handle_events_completed(m_ctx->ctx, &done.completed);
            if (rc != LIBUSB_SUCCESS && rc != LIBUSB_ERROR_INTERRUPTED && !done.completed) {
                // Event handling itself failed: cancel and keep waiting for the callback.
                libusb_cancel_transfer(t);
            }
        }
        {
            // Unregister first and free afterwards; in the opposite order abortPipe could cancel a
            // freed transfer.
            std::lock_guard guard(m_lock);
            m_pending.erase(pipeId);
        }
        libusb_free_transfer(t);
        const std::uint32_t got = std::uint32_t(std::max(done.actual, 0));
        const std::uint32_t kept = std::min(got, length);
        if (!bounce.empty() && kept) std::memcpy(data, bounce.data(), kept);
        // Set whatever the status, so a transfer that timed out or was aborted still reports the
        // bytes it moved.
        if (transferred) *transferred = kept;
        switch (done.status) {
        case LIBUSB_TRANSFER_COMPLETED: return UsbResult::Ok;
        case LIBUSB_TRANSFER_TIMED_OUT: return UsbResult::TimedOut;
        case LIBUSB_TRANSFER_CANCELLED: return UsbResult::Aborted;
        case LIBUSB_TRANSFER_NO_DEVICE: return UsbResult::NoDevice;
        default: return UsbResult::IoError;
        }
    }

    // The destructor closes the device before its members go, so this reference keeps the context
    // alive until libusb_close has returned.
    std::shared_ptr<LibusbContext> m_ctx;
    std::mutex m_lock;
    libusb_device_handle* m_h;
    libusb_config_descriptor* m_cfg;
    QString m_path;
    std::map<std::uint8_t, libusb_transfer*> m_pending;
};

class LibusbBackend final : public UsbBackend {
public:
    explicit LibusbBackend(QList<UsbAllowedDevice> allowed)
        : m_ctx(std::make_shared<LibusbContext>()), m_allowed(std::move(allowed))
    {
    }
    // The thread and the hotplug callback both use this object, so they are stopped before any
    // member is destroyed.
    ~LibusbBackend() override { StopNotifications(); }

    QString backendName() const override { return QStringLiteral("libusb"); }
    bool isAvailable() const override { return m_ctx->ok(); }
    QString lastError() const override
    {
        return m_ctx->ok() ? QString() : QStringLiteral("libusb: ") + QString::fromUtf8(libusb_error_name(m_ctx->initResult));
    }

    QStringList enumerateInterfaces(const TEGUID& guid) override
    {
        QStringList out;
        if (!m_ctx->ok()) return out;
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(m_ctx->ctx, &list);
        // A failed listing returns a negative count: the loop is skipped and the result stays
        // empty.
        for (ssize_t i = 0; i < n; ++i) out += PathsOf(list[i], m_allowed, &guid);
        if (list) libusb_free_device_list(list, 1);
        return out;
    }

    // Lists the devices afresh and compares paths without regard to case, so a path kept from
    // earlier works as long as the device sits on the same port. Each failure past libusb_open
    // gives back the descriptor and the handle before it returns.
    std::unique_ptr<UsbDeviceHandle> open(const QString& path, UsbResult* result) override
    {
        auto fail = [&](UsbResult r) {
            if (result) *result = r;
            return std::unique_ptr<UsbDeviceHandle>();
        };
        if (!m_ctx->ok()) return fail(UsbResult::NotSupported);
        if (!path.startsWith(QStringLiteral("\\\\"))) return fail(UsbResult::InvalidArgument);
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(m_ctx->ctx, &list);
        libusb_device* found = nullptr;
        QString foundPath;
        for (ssize_t i = 0; i < n && !found; ++i)
            for (const QString& p : PathsOf(list[i], m_allowed, nullptr))
                if (p.compare(path, Qt::CaseInsensitive) == 0) {
                    // Freeing the list below drops its references; this extra one keeps the device
                    // alive until libusb_open has taken its own.
                    found = libusb_ref_device(list[i]);
                    foundPath = p;
                    break;
                }
        if (list) libusb_free_device_list(list, 1);
        if (!found) return fail(UsbResult::NotFound);

        libusb_device_handle* h = nullptr;
        int rc = libusb_open(found, &h);
        libusb_config_descriptor* cfg = nullptr;
        // A missing configuration descriptor does not stop the opening. The handle then answers
        // NotFound to interface and pipe queries and InvalidArgument to transfers.
        if (rc == LIBUSB_SUCCESS && libusb_get_active_config_descriptor(found, &cfg) != LIBUSB_SUCCESS) cfg = nullptr;
        libusb_unref_device(found);
        if (rc != LIBUSB_SUCCESS) return fail(MapError(rc));
        // Someone else's driver holds the interface: leave it alone.
        if (libusb_kernel_driver_active(h, 0) == 1) {
            if (cfg) libusb_free_config_descriptor(cfg);
            libusb_close(h);
            return fail(UsbResult::Busy);
        }
        // Reached when no kernel driver is active and also when the platform cannot tell; the
        // claim itself then decides.
        rc = libusb_claim_interface(h, 0);
        if (rc != LIBUSB_SUCCESS) {
            if (cfg) libusb_free_config_descriptor(cfg);
            libusb_close(h);
            return fail(MapError(rc));
        }
        if (result) *result = UsbResult::Ok;
        // The handle takes over h and cfg and shares the context, so it may outlive this backend.
        return std::make_unique<LibusbHandle>(m_ctx, h, cfg, foundPath);
    }

    bool startNotifications() override
    {
        std::lock_guard guard(m_notifyLock);
        if (m_hotplugOn) return true;
#ifdef Q_OS_WIN
        // libusb has no hot-plug on Windows: the system's device-interface notifications instead.
        if (!m_ctx->ok()) return false;
        if (!m_notifier) m_notifier = MakeWindowsNotifier();
        return m_notifier->start();
#endif
        if (!m_ctx->ok() || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) return false;
        const int rc = libusb_hotplug_register_callback(
            m_ctx->ctx, libusb_hotplug_event(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            libusb_hotplug_flag(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            &LibusbBackend::OnHotplug, this, &m_hotplugHandle);
        if (rc != LIBUSB_SUCCESS) return false;
        m_hotplugOn = true;
        m_run = true;
        m_events = std::thread([this] {
            while (m_run.load()) {
                timeval tv{0, 100000};
                libusb_handle_events_timeout_completed(m_ctx->ctx, &tv, nullptr);
            }
        });
        return true;
    }

private:
#ifdef Q_OS_WIN
    // A change of a watched class rescans every allowed class, so the signals carry the paths
    // enumerateInterfaces gives.
    std::unique_ptr<UsbDeviceNotifierWin32> MakeWindowsNotifier()
    {
        QList<TEGUID> classes;
        for (const UsbAllowedDevice& a : m_allowed)
            if (!classes.contains(a.interfaceGuid)) classes.append(a.interfaceGuid);
        return std::make_unique<UsbDeviceNotifierWin32>(
            classes,
            [this, classes] {
                QStringList all;
                for (const TEGUID& c : classes) all += enumerateInterfaces(c);
                return all;
            },
            [this](const QString& path, bool arrived) {
                if (arrived)
                    Q_EMIT interfaceArrived(path);
                else
                    Q_EMIT interfaceRemoved(path);
            });
    }
#endif

    void StopNotifications()
    {
        std::lock_guard guard(m_notifyLock);
#ifdef Q_OS_WIN
        m_notifier.reset();  // unregisters and destroys its window before the context goes
#endif
        if (!m_hotplugOn) return;
        m_run = false;
        libusb_hotplug_deregister_callback(m_ctx->ctx, m_hotplugHandle);  // also wakes the event thread
        if (m_events.joinable()) m_events.join();
        m_hotplugOn = false;
    }

    // Runs on whichever thread is handling libusb events, the backend's own or one waiting in
    // Transfer, so the signals are emitted from there. A device listed under two GUIDs gives two
    // signals.
    static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* dev, libusb_hotplug_event event, void* self)
    {
        auto* b = static_cast<LibusbBackend*>(self);
        // Only descriptors libusb already holds are read here; allowed pairs only.
        for (const QString& p : PathsOf(dev, b->m_allowed, nullptr)) {
            if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED)
                Q_EMIT b->interfaceArrived(p);
            else
                Q_EMIT b->interfaceRemoved(p);
        }
        return 0;  // stay registered
    }

    std::shared_ptr<LibusbContext> m_ctx;
    const QList<UsbAllowedDevice> m_allowed;
    std::mutex m_notifyLock;
    bool m_hotplugOn = false;
    libusb_hotplug_callback_handle m_hotplugHandle = 0;
    std::atomic<bool> m_run{false};
    std::thread m_events;
#ifdef Q_OS_WIN
    std::unique_ptr<UsbDeviceNotifierWin32> m_notifier;
#endif
};

}  // namespace

std::shared_ptr<UsbBackend> CreateLibusbBackend(const QList<UsbAllowedDevice>& allowed)
{
    return std::make_shared<LibusbBackend>(allowed);
}

void UseLibusbBackendByDefault()
{
    static std::once_flag once;
    // The setting is read when the factory runs, not here, so the variable and the files may still
    // change until a backend is first created.
    std::call_once(once, [] {
        if (!HasDefaultUsbBackendFactory())
            SetDefaultUsbBackendFactory([] { return CreateLibusbBackend(LoadUsbAllowedDevices()); });
    });
}
