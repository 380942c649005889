/*
 * Keeps the list of virtual devices, hands out handles that forward USB calls to them, and lets
 * devices leave and come back at set times. A handle shares ownership of its device, so a device
 * taken off the bus lives on while a handle holds it. Timed departures and returns wait in two
 * lists under m_mutex; checkReplugs() works them off from the tick, from single-shot timers, and
 * before an enumeration or open. Signals are emitted with the mutex released, so a slot may call
 * back into the bus.
 */
#include "unitSim_VirtualUsbBus.h"

#include <QMutexLocker>
#include <QTimer>

#include <atomic>

namespace vsim {

namespace {

class VirtualUsbHandle : public UsbDeviceHandle {
public:
    VirtualUsbHandle(std::shared_ptr<VirtualUsbDevice> device, QString path)
        : m_device(std::move(device)), m_path(std::move(path))
    {
    }
    ~VirtualUsbHandle() override { close(); }

    QString path() const override { return m_path; }

    UsbResult getDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t languageId, void* buffer,
                            std::uint32_t length, std::uint32_t* transferred) override
    {
        Q_UNUSED(languageId);  // strings are answered for any language id
        std::uint32_t dummy = 0;
        // The local stands in for a null count pointer, so the count can be zeroed before an early
        // return and the device gets a valid pointer.
        if (!transferred) transferred = &dummy;
        *transferred = 0;
        if (m_closed) return UsbResult::NoDevice;
        return m_device->getDescriptor(type, index, buffer, length, transferred);
    }
    UsbResult queryInterfaceSettings(std::uint8_t alt, UsbInterfaceSettings* s) override
    {
        if (m_closed) return UsbResult::NoDevice;
        return m_device->queryInterfaceSettings(alt, s);
    }
    UsbResult queryPipe(std::uint8_t alt, std::uint8_t index, UsbPipeInfo* pipe) override
    {
        if (m_closed) return UsbResult::NoDevice;
        return m_device->queryPipe(alt, index, pipe);
    }
    UsbResult writePipe(std::uint8_t pipeId, const void* data, std::uint32_t length, std::uint32_t timeoutMs,
                        std::uint32_t* transferred) override
    {
        Q_UNUSED(timeoutMs);  // a write completes at once
        std::uint32_t dummy = 0;
        if (!transferred) transferred = &dummy;
        *transferred = 0;
        if (m_closed) return UsbResult::NoDevice;
        // Null data is accepted only with length 0, which makes an empty frame. QByteArray copies
        // the bytes, so the frame does not depend on the caller's buffer.
        if (!data && length) return UsbResult::InvalidArgument;
        return m_device->writePipe(pipeId, QByteArray(static_cast<const char*>(data), qsizetype(length)), transferred);
    }
    UsbResult readPipe(std::uint8_t pipeId, void* buffer, std::uint32_t length, std::uint32_t timeoutMs,
                       std::uint32_t* transferred) override
    {
        std::uint32_t dummy = 0;
        if (!transferred) transferred = &dummy;
        *transferred = 0;
        if (m_closed) return UsbResult::NoDevice;
        if (!buffer && length) return UsbResult::InvalidArgument;
        return m_device->readPipe(pipeId, buffer, length, timeoutMs, transferred);
    }
    void abortPipe(std::uint8_t pipeId) override
    {
        // The device's abort takes no pipe id, so an abort has the same effect whichever pipe is
        // named.
        Q_UNUSED(pipeId);
        if (!m_closed) m_device->abortPipe();
    }
    void close() override
    {
        // exchange() returns the old value, so an explicit close followed by the destructor, or
        // two threads closing together, reports closed() to the device once.
        if (m_closed.exchange(true)) return;
        m_device->closed();
    }

private:
    std::shared_ptr<VirtualUsbDevice> m_device;
    QString m_path;
    std::atomic<bool> m_closed{false};
};

}  // namespace

VirtualUsbBus::VirtualUsbBus(QObject* parent) : UsbBackend(parent)
{
    m_clock.setReal();
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &VirtualUsbBus::tick);
    m_tick->start();
}

VirtualUsbBus::~VirtualUsbBus() = default;

// The context holds plain pointers to bus members and callbacks that capture this, so a device may
// use it only while the bus exists.
BenchContext VirtualUsbBus::context()
{
    BenchContext c;
    c.clock = &m_clock;
    c.trace = &m_trace;
    c.faults = &m_faults;
    c.line = &m_line;
    c.unplugRequest = [this](const QString& path, int replugMs) { unplug(path, replugMs); };
    c.rebootRequest = [this](const QString& path, int afterMs, int awayMs) {
        {
            QMutexLocker lock(&m_mutex);
            // awayMs later becomes the replugMs of unplug(), so 0 here means the device does not
            // come back by itself.
            m_leaves.append({path, QDeadlineTimer(afterMs), awayMs});
        }
        // The queued call sets the timer on the bus's thread, whichever thread asks. The extra
        // millisecond lets the deadline pass first: 500 is checked after 501.
        QMetaObject::invokeMethod(this, [this, afterMs] { QTimer::singleShot(afterMs + 1, this, &VirtualUsbBus::checkReplugs); },
                                  Qt::QueuedConnection);
    };
    return c;
}

std::shared_ptr<DirectGaugeDevice> VirtualUsbBus::addDirectGauge(std::shared_ptr<GaugeCore> gauge, bool plugged)
{
    auto dev = std::make_shared<DirectGaugeDevice>(std::move(gauge), context());
    // A device starts out plugged, so the state is set before it enters the list, where an
    // enumeration could see it.
    dev->setPlugged(plugged);
    {
        QMutexLocker lock(&m_mutex);
        m_devices.append(dev);
    }
    if (plugged) Q_EMIT interfaceArrived(dev->path());
    return dev;
}

std::shared_ptr<RepeaterDevice> VirtualUsbBus::addRepeater(std::shared_ptr<RepeaterCore> repeater, QString instance,
                                                           bool plugged)
{
    if (instance.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        // The count rises with every repeater added, named or not, and does not fall on removal,
        // so made-up names are not reused: the first ends in 2, the next in 3.
        instance = QStringLiteral("7&1C2A3F40&0&%1").arg(2 + m_repeaterCount);
    }
    auto dev = std::make_shared<RepeaterDevice>(std::move(repeater), instance, context());
    dev->setPlugged(plugged);
    {
        QMutexLocker lock(&m_mutex);
        ++m_repeaterCount;
        m_devices.append(dev);
    }
    if (plugged) Q_EMIT interfaceArrived(dev->path());
    return dev;
}

bool VirtualUsbBus::removeDevice(const QString& path)
{
    std::shared_ptr<VirtualUsbDevice> dev = findDevice(path);
    if (!dev) return false;
    // Read before setPlugged(false) overwrites it, so that a device already unplugged is not
    // reported as removed a second time.
    const bool was = dev->isPlugged();
    const QString p = dev->path();
    dev->setPlugged(false);
    {
        QMutexLocker lock(&m_mutex);
        m_devices.removeAll(dev);
    }
    if (was) Q_EMIT interfaceRemoved(p);
    return true;
}

void VirtualUsbBus::clearDevices()
{
    // devices() returns a copy, so removeDevice() can lock the mutex and shorten the real list
    // during this loop.
    for (const auto& d : devices()) removeDevice(d->path());
}

QList<std::shared_ptr<VirtualUsbDevice>> VirtualUsbBus::devices() const
{
    QMutexLocker lock(&m_mutex);
    return m_devices;
}

std::shared_ptr<VirtualUsbDevice> VirtualUsbBus::findDevice(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    for (const auto& d : m_devices)
        if (d->path().compare(path, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

// Unplugged devices count too, so their gauges also keep up with the clock in tick(). A repeater
// adds an entry only when it has a gauge.
QList<std::shared_ptr<GaugeCore>> VirtualUsbBus::gauges() const
{
    QList<std::shared_ptr<GaugeCore>> out;
    for (const auto& d : devices()) {
        if (auto g = std::dynamic_pointer_cast<DirectGaugeDevice>(d)) out.append(g->gauge());
        else if (auto r = std::dynamic_pointer_cast<RepeaterDevice>(d))
            if (auto gg = r->repeater()->gauge()) out.append(gg);
    }
    return out;
}

QStringList VirtualUsbBus::enumerateInterfaces(const TEGUID& interfaceGuid)
{
    // Due departures and returns are settled first, so the answer is current even when no event
    // loop drives the timers.
    checkReplugs();
    QStringList paths;
    for (const auto& d : devices())
        if (d->isPlugged() && d->interfaceGuid() == interfaceGuid) paths.append(d->path());
    return paths;
}

std::unique_ptr<UsbDeviceHandle> VirtualUsbBus::open(const QString& path, UsbResult* result)
{
    checkReplugs();
    UsbResult dummy = UsbResult::Ok;
    if (!result) result = &dummy;
    if (!path.startsWith(QLatin1String("\\\\?\\"))) {
        *result = UsbResult::InvalidArgument;
        return nullptr;
    }
    const auto dev = findDevice(path);
    if (!dev) {
        *result = UsbResult::NotFound;
        return nullptr;
    }
    // On refusal tryOpen() has the result pointer to give its reason through.
    if (!dev->tryOpen(result)) return nullptr;
    *result = UsbResult::Ok;
    return std::make_unique<VirtualUsbHandle>(dev, dev->path());
}

bool VirtualUsbBus::plug(const QString& path)
{
    const auto dev = findDevice(path);
    if (!dev) return false;
    {
        QMutexLocker lock(&m_mutex);
        // Plugging by hand cancels every pending return of this path, even if the device is
        // already in. A leftover entry would otherwise bring it back after a later unplug meant to
        // last.
        m_replugs.removeIf([&](const Replug& r) { return r.path.compare(path, Qt::CaseInsensitive) == 0; });
    }
    if (dev->isPlugged()) return true;
    dev->setPlugged(true);
    m_trace.add({m_clock.nowMs(), dev->path(), TraceEntry::Kind::Event, {}, QStringLiteral("plugged")});
    Q_EMIT interfaceArrived(dev->path());
    return true;
}

bool VirtualUsbBus::unplug(const QString& path, int replugMs)
{
    const auto dev = findDevice(path);
    if (!dev) return false;
    if (replugMs > 0) {
        QMutexLocker lock(&m_mutex);
        m_replugs.append({dev->path(), QDeadlineTimer(replugMs)});
    }
    // A device already out still gets the return noted above, but no timer of its own; the next
    // tick, enumeration or open after the deadline brings it back.
    if (!dev->isPlugged()) return true;
    dev->setPlugged(false);
    m_trace.add({m_clock.nowMs(), dev->path(), TraceEntry::Kind::Event, {}, QStringLiteral("unplugged")});
    Q_EMIT interfaceRemoved(dev->path());
    // The timer lives on the bus's own thread: unplug() may be called from a link's worker.
    if (replugMs > 0)
        QMetaObject::invokeMethod(this, [this, replugMs] { QTimer::singleShot(replugMs + 1, this, &VirtualUsbBus::checkReplugs); },
                                  Qt::QueuedConnection);
    return true;
}

// Due entries are moved out under the lock and acted on after it is released, because plug() and
// unplug() lock the same non-recursive mutex.
void VirtualUsbBus::checkReplugs()
{
    QStringList due;
    QList<Leave> leaving;
    {
        QMutexLocker lock(&m_mutex);
        // Going backwards keeps the indexes still to be visited valid after removeAt().
        for (int i = int(m_leaves.size()) - 1; i >= 0; --i) {
            if (m_leaves[i].at.hasExpired()) {
                leaving.append(m_leaves[i]);
                m_leaves.removeAt(i);
            }
        }
    }
    // The time away starts here, not at the planned departure: with awayMs 2000, a departure
    // handled 300 ms late also ends 300 ms late.
    for (const auto& l : leaving) unplug(l.path, l.awayMs);
    {
        QMutexLocker lock(&m_mutex);
        for (int i = int(m_replugs.size()) - 1; i >= 0; --i) {
            if (m_replugs[i].at.hasExpired()) {
                due.append(m_replugs[i].path);
                m_replugs.removeAt(i);
            }
        }
    }
    for (const auto& p : due) plug(p);
}

void VirtualUsbBus::tick()
{
    checkReplugs();
    // Read once, so all gauges advance to the same moment; ticked() follows when they are there.
    const std::int64_t now = m_clock.nowMs();
    for (const auto& g : gauges()) g->advanceTo(now);
    Q_EMIT ticked();
}

}  // namespace vsim
