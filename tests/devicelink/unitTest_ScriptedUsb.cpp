/*
 * Plays USB devices in memory, so that the link can be tested without hardware. The backend keeps
 * its devices in a shared block, and each opened handle works on that block under one lock and one
 * condition variable. A written frame goes to the device's responder, whose chunks are queued with
 * ready times; reads then take one chunk each or wait for it. Unplugging and aborting wake waiting
 * reads. The last part builds a responder that answers Modbus frames from a table of registers and
 * commands.
 */
#include "unitTest_ScriptedUsb.h"

#include <chrono>

using Clock = std::chrono::steady_clock;

// The first byte is the whole length, two header bytes plus two per character: "Gauge" gives 12.
// Each character is followed by a zero byte, which is UTF-16LE only for ASCII input. The length
// must fit one byte, so the text may have at most 126 characters.
QByteArray StringDescriptor(const QByteArray& ascii)
{
    QByteArray d;
    d.append(char(2 + 2 * ascii.size()));
    d.append(char(3));
    for (char c : ascii) d.append(c).append(char(0));
    return d;
}

std::shared_ptr<ScriptedUsbDevice> MakeScriptedDevice(const QString& instance, const QString& serial,
                                                      std::uint16_t productId)
{
    auto d = std::make_shared<ScriptedUsbDevice>();
    d->interfaceGuid = *TEGUID::fromString(QStringLiteral("{09799E2D-B78A-4E7D-8F88-C2C2138414F0}"));
    d->path = UsbDevicePath(0x1209, productId, instance, d->interfaceGuid);
    d->deviceDescriptor = QByteArray::fromHex("120100020000004009120000000101020301");
    // Bytes 10 and 11 of a device descriptor hold the product id, low byte first: 0x0001 is stored
    // as 01 00. They must agree with the id placed in the path above.
    d->deviceDescriptor[10] = char(productId & 0xFF);
    d->deviceDescriptor[11] = char(productId >> 8);
    d->configDescriptor = QByteArray::fromHex("0902200001010080fa");
    // String 0 is the language list, here the single entry 0x0409. The descriptor's string indexes
    // 1, 2 and 3 refer to the entries that follow.
    d->strings[0] = QByteArray::fromHex("04030904");
    d->strings[1] = StringDescriptor("Kervit");
    d->strings[2] = StringDescriptor("Gauge");
    d->strings[3] = StringDescriptor(serial.toLatin1());
    d->settings = UsbInterfaceSettings{9, 4, 0, 0, 2, 0xFF, 0, 0, 0};
    d->pipes = {UsbPipeInfo{UsbPipeType::Bulk, 0x81, 64, 0}, UsbPipeInfo{UsbPipeType::Bulk, 0x01, 64, 0}};
    return d;
}

namespace {

// One open session on a device. The queue and the two flags belong to this handle but are guarded
// by the backend's shared lock. Holding both shared pointers lets a handle outlive the backend
// object.
class ScriptedHandle final : public UsbDeviceHandle {
public:
    ScriptedHandle(std::shared_ptr<ScriptedUsbBackend::Shared> shared, std::shared_ptr<ScriptedUsbDevice> dev)
        : m_shared(std::move(shared)), m_dev(std::move(dev))
    {
    }
    ~ScriptedHandle() override { close(); }

    QString path() const override { return m_dev->path; }

    UsbResult getDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t, void* buffer, std::uint32_t length,
                            std::uint32_t* transferred) override
    {
        std::lock_guard guard(m_shared->lock);
        *transferred = 0;
        if (Gone()) return UsbResult::NoDevice;
        QByteArray d;
        if (type == UsbDescriptorType::Device) d = m_dev->deviceDescriptor;
        else if (type == UsbDescriptorType::Configuration) d = m_dev->configDescriptor;
        else if (type == UsbDescriptorType::String) {
            if (m_dev->failStrings || !m_dev->strings.contains(index)) return UsbResult::NotFound;
            d = m_dev->strings[index];
        } else
            return UsbResult::NotFound;
        // A short buffer is not an error: it gets the beginning of the descriptor, and transferred
        // tells how much. Asking for 9 bytes of an 18-byte descriptor gives 9 and Ok.
        const std::uint32_t n = std::min<std::uint32_t>(length, std::uint32_t(d.size()));
        std::memcpy(buffer, d.constData(), n);
        *transferred = n;
        return UsbResult::Ok;
    }

    UsbResult queryInterfaceSettings(std::uint8_t alt, UsbInterfaceSettings* s) override
    {
        std::lock_guard guard(m_shared->lock);
        if (Gone()) return UsbResult::NoDevice;
        if (alt != 0) return UsbResult::NotFound;
        *s = m_dev->settings;
        return UsbResult::Ok;
    }

    UsbResult queryPipe(std::uint8_t alt, std::uint8_t index, UsbPipeInfo* p) override
    {
        std::lock_guard guard(m_shared->lock);
        if (Gone()) return UsbResult::NoDevice;
        if (alt != 0 || index >= m_dev->pipes.size()) return UsbResult::NotFound;
        *p = m_dev->pipes[index];
        return UsbResult::Ok;
    }

    UsbResult writePipe(std::uint8_t, const void* data, std::uint32_t length, std::uint32_t,
                        std::uint32_t* transferred) override
    {
        std::function<QList<ScriptedChunk>(const QByteArray&)> responder;
        const QByteArray frame(static_cast<const char*>(data), qsizetype(length));
        {
            std::lock_guard guard(m_shared->lock);
            *transferred = 0;
            if (Gone()) return UsbResult::NoDevice;
            m_dev->written.append(frame);
            // The responder is copied out so that it can run without the lock. It may then call
            // the backend, for instance to unplug the device; under the lock that call would
            // deadlock, as the mutex is not recursive.
            responder = m_dev->responder;
            m_queue.clear();  // a new frame drops stale replies
        }
        const QList<ScriptedChunk> chunks = responder ? responder(frame) : QList<ScriptedChunk>();
        std::lock_guard guard(m_shared->lock);
        auto at = Clock::now();
        for (const ScriptedChunk& c : chunks) {
            // Delays add up from the moment the responder returned: chunks with 10 and 20 ms
            // become ready after 10 and 30 ms. The queue is therefore ordered by ready time.
            at += std::chrono::milliseconds(c.delayMs);
            m_queue.push_back({c, at});
        }
        *transferred = length;
        m_shared->changed.notify_all();
        return UsbResult::Ok;
    }

    UsbResult readPipe(std::uint8_t, void* buffer, std::uint32_t length, std::uint32_t timeoutMs,
                       std::uint32_t* transferred) override
    {
        std::unique_lock lock(m_shared->lock);
        *transferred = 0;
        // An abort reaches only a read already in progress; one issued earlier is forgotten here.
        m_abort = false;
        // The deadline is fixed once, so wake-ups in the loop do not prolong the read.
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (Gone()) return UsbResult::NoDevice;
            if (m_abort) return UsbResult::Aborted;
            const auto now = Clock::now();
            // Ready data is tested before the deadline, so a read with timeout 0 still gets a
            // chunk that is waiting.
            if (!m_queue.empty() && m_queue.front().readyAt <= now) {
                const Pending head = m_queue.front();
                m_queue.pop_front();
                // A read uses up one whole chunk. Bytes beyond the buffer are dropped with it, not
                // kept for the next read.
                const std::uint32_t n = std::min<std::uint32_t>(length, std::uint32_t(head.chunk.bytes.size()));
                std::memcpy(buffer, head.chunk.bytes.constData(), n);
                *transferred = n;
                if (!head.chunk.stalls) return UsbResult::Ok;
                // The bytes are in, but the transfer does not end: it times out holding them.
                m_shared->changed.wait_until(lock, until, [&] { return m_abort || Gone(); });
                // Whatever the result, the buffer and transferred already hold the chunk's bytes,
                // which lets a test check how partial data is treated.
                return Gone() ? UsbResult::NoDevice : m_abort ? UsbResult::Aborted : UsbResult::TimedOut;
            }
            if (now >= until) return UsbResult::TimedOut;
            // Sleep until the deadline or until the first chunk is due, whichever is earlier.
            // Later chunks need no look, and an early wake-up just repeats the checks.
            auto wake = until;
            if (!m_queue.empty() && m_queue.front().readyAt < wake) wake = m_queue.front().readyAt;
            m_shared->changed.wait_until(lock, wake);
        }
    }

    void abortPipe(std::uint8_t) override
    {
        std::lock_guard guard(m_shared->lock);
        m_abort = true;
        m_shared->changed.notify_all();
    }

    void close() override
    {
        std::lock_guard guard(m_shared->lock);
        // The destructor closes again after an explicit close, so only the first call may lower
        // the handle count.
        if (m_closed) return;
        m_closed = true;
        --m_shared->openHandles;
    }

private:
    // The caller must hold the shared lock. Unplugged paths are stored in upper case, hence the
    // conversion.
    bool Gone() const { return m_closed || m_shared->unplugged.contains(m_dev->path.toUpper()); }

    struct Pending {
        ScriptedChunk chunk;
        Clock::time_point readyAt;
    };
    std::shared_ptr<ScriptedUsbBackend::Shared> m_shared;
    std::shared_ptr<ScriptedUsbDevice> m_dev;
    std::deque<Pending> m_queue;
    bool m_abort = false;
    bool m_closed = false;
};

}  // namespace

QStringList ScriptedUsbBackend::enumerateInterfaces(const TEGUID& guid)
{
    std::lock_guard guard(m_shared->lock);
    QStringList out;
    for (const auto& d : m_shared->devices)
        if (d->interfaceGuid == guid && !m_shared->unplugged.contains(d->path.toUpper())) out.append(d->path);
    return out;
}

std::unique_ptr<UsbDeviceHandle> ScriptedUsbBackend::open(const QString& path, UsbResult* result)
{
    std::lock_guard guard(m_shared->lock);
    for (const auto& d : m_shared->devices) {
        if (d->path.compare(path, Qt::CaseInsensitive) != 0) continue;
        if (m_shared->unplugged.contains(d->path.toUpper())) break;
        // This counter only grows, while openHandles falls again on close; tests can tell
        // reopening from leaking.
        ++d->opens;
        ++m_shared->openHandles;
        if (result) *result = UsbResult::Ok;
        return std::make_unique<ScriptedHandle>(m_shared, d);
    }
    if (result) *result = UsbResult::NotFound;
    return nullptr;
}

void ScriptedUsbBackend::add(std::shared_ptr<ScriptedUsbDevice> device)
{
    // The path is copied because the device pointer is moved away before the signal. The signal is
    // sent after the lock is released, since a directly connected slot may enumerate or open
    // devices, which takes the same lock.
    const QString path = device->path;
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->devices.append(std::move(device));
    }
    Q_EMIT interfaceArrived(path);
}

void ScriptedUsbBackend::unplug(const QString& path)
{
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->unplugged.append(path.toUpper());
        m_shared->changed.notify_all();
    }
    Q_EMIT interfaceRemoved(path);
}

// Unplugged devices are found too, so a test can still read what was written to them.
std::shared_ptr<ScriptedUsbDevice> ScriptedUsbBackend::device(const QString& path) const
{
    std::lock_guard guard(m_shared->lock);
    for (const auto& d : m_shared->devices)
        if (d->path.compare(path, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

int ScriptedUsbBackend::openHandles() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->openHandles;
}

#include "unitProtocol_ModBus.h"

QByteArray WithModBusCrc(QByteArray body)
{
    const std::uint16_t crc =
        TProtocolModBus::CRC16(reinterpret_cast<const std::uint8_t*>(body.constData()), size_t(body.size()));
    body.append(char(crc & 0xFF));
    body.append(char(crc >> 8));
    return body;
}

std::function<QList<ScriptedChunk>(const QByteArray&)> MakeSlaveResponder(std::shared_ptr<ScriptedSlave> slave)
{
    return [slave](const QByteArray& f) -> QList<ScriptedChunk> {
        std::lock_guard guard(slave->lock);
        // The shortest frame is address, function and two CRC bytes. The check rebuilds the CRC
        // over everything before the last two bytes and compares whole frames; a mismatch means
        // silence.
        if (f.size() < 4 || WithModBusCrc(f.left(f.size() - 2)) != f) return {};
        const auto u8 = [&](int i) { return std::uint8_t(f[i]); };
        // Register numbers and values travel high byte first, unlike the CRC: bytes 01 02 give
        // 258.
        const auto u16 = [&](int i) { return std::uint16_t(u8(i) << 8 | u8(i + 1)); };
        const std::uint8_t fn = u8(1);
        QByteArray r;
        r.append(char(slave->address)).append(char(fn));
        auto exception = [&](int code) {
            QByteArray e;
            // The high bit of the function marks an exception: a refused function 3 answers with
            // 0x83 and the code.
            e.append(char(slave->address)).append(char(fn | 0x80)).append(char(code));
            return QList<ScriptedChunk>{{WithModBusCrc(e), slave->delayMs, false}};
        };
        switch (fn) {
        case 3: case 4: {
            const int start = u16(2), count = u16(4);
            r.append(char((2 * count) & 0xFF));
            for (int i = 0; i < count; ++i) {
                // A single missing register refuses the whole read, and the values gathered so far
                // are discarded.
                if (!slave->registers.contains(start + i)) return exception(2);
                const std::uint16_t v = slave->registers[start + i];
                r.append(char(v >> 8)).append(char(v & 0xFF));
            }
            break;
        }
        case 6:
            slave->registers[u16(2)] = u16(4);
            r = f.left(6);
            break;
        case 16: {
            const int start = u16(2), qty = u16(4);
            // Byte 6 is the byte count, so register values begin at byte 7, two bytes each. The
            // reply repeats only the start and quantity.
            for (int i = 0; i < qty; ++i) slave->registers[start + i] = u16(7 + 2 * i);
            r.append(f.mid(2, 4));
            break;
        }
        case 61: {
            const int cmd = u16(2);
            if (!slave->commands.contains(cmd)) {
                // Two status bytes come before any data: 0 1 for an unknown command, 0 0 followed
                // by the stored bytes for a known one.
                r.append('\0').append('\1');
                break;
            }
            r.append('\0').append('\0').append(slave->commands[cmd]);
            break;
        }
        case 62:
            r.append(slave->identity);
            break;
        default:
            return exception(1);
        }
        return {{WithModBusCrc(r), slave->delayMs, false}};
    };
}
