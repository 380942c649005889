/*
 * Opens a USB device by its path and exchanges one frame at a time with it. A set of flag bits
 * records how far the link has come: SearchHardware sets the first, OpenLink needs it and adds the
 * other two, and ExchangeFrame refuses to run without all three. An exchange writes the transmit
 * buffer, waits the configured pause, then leaves the reply to ReadReply, which fills the receive
 * buffer and updates the session's statistics and error records. The handle changes hands under a
 * lock, because AbortRead may come from another thread.
 */
#include "unitDevice_xUSB.h"

#include "unitDevice_Helper_USB.h"
#include "unitProtocol.h"

#include <chrono>
#include <thread>

TDeviceXUSB::TDeviceXUSB() : TDevice(std::make_unique<TDeviceSocketParamUSB>())
{
    identityText = QStringLiteral("{764C8729-6C69-48FB-A73E-BFBFE8449D3D}");
    description = QStringLiteral("USB based device");
    GetConnectionHelperUSB().IsAvailable();  // the USB access is made ready once, here at the latest
}

TDeviceXUSB::~TDeviceXUSB()
{
    // The handle has to be closed here, while this class's members still exist; a virtual call
    // from the base destructor would no longer reach this override.
    CloseLink();
}

std::uint32_t TDeviceXUSB::ReadTimeOutMs(const TDeviceTimeOuts& t, std::uint32_t transmitLength, std::uint32_t expected)
{
    std::uint32_t ms = t.ReadTimeOut() + t.ByteTime() * expected / 1000;
    // Each division drops its fraction. With a base of 200, byte time 1000, 8 bytes sent and 25
    // expected, T is 200 + 25 = 225 ms; counting the sent bytes adds 8 + 0 + 110, giving 343 ms.
    if (t.CountSentBytes()) ms += t.ByteTime() * transmitLength / 1000 + expected * 25 / 1000 + 110;
    return ms;
}

std::uint32_t TDeviceXUSB::WriteTimeOutMs(const TDeviceTimeOuts& t, std::uint32_t transmitLength)
{
    return 1000 + t.ByteTime() * transmitLength / 1000;
}

void TDeviceXUSB::AbortRead()
{
    // The lock keeps CloseLink from moving the handle away during the abort. ReadReply does not
    // hold it while reading, so the abort can get through to a blocked read.
    std::lock_guard guard(m_handleLock);
    if (m_handle) m_handle->abortPipe(PointUSB().inPipe);
}

bool TDeviceXUSB::CheckParams()
{
    const TDeviceSocketParamUSB& p = PointUSB();
    auto reserved = [](std::uint8_t pipe) { return pipe >= 0xF7 && pipe <= 0xFE; };
    return p.vendorId != 0 && p.productId != 0 && !p.path.isEmpty() && !reserved(p.inPipe) && !reserved(p.outPipe);
}

bool TDeviceXUSB::SearchHardware()
{
    // Nothing is looked up here: the flag only lets OpenLink proceed, and an absent device shows
    // as a failed open.
    m_flags |= ofFound;
    return true;
}

bool TDeviceXUSB::OpenLink()
{
    if (!(m_flags & ofFound)) return false;
    try {
        m_backend = DeviceLinkUsbBackend();
        std::unique_ptr<UsbDeviceHandle> h = m_backend ? m_backend->open(PointUSB().path) : nullptr;
        if (!h) {
            CloseLink();
            return false;
        }
        {
            std::lock_guard guard(m_handleLock);
            m_handle = std::move(h);
        }
        // The backend's open is the device file and the WinUSB handle in one.
        m_flags |= ofPathOpen | ofReady;
        return true;
    } catch (const std::exception&) {
        CloseLink();
        return false;
    }
}

bool TDeviceXUSB::CloseLink()
{
    try {
        const std::uint32_t f = m_flags.load();
        if ((f & ofFound) && (f & ofPathOpen)) {
            // The handle is taken out under the lock and closed after its release, so AbortRead
            // finds either an open handle or null and is not held up by the close.
            std::unique_ptr<UsbDeviceHandle> h;
            {
                std::lock_guard guard(m_handleLock);
                h = std::move(m_handle);
            }
            if (h) h->close();
            m_flags = 0;
        }
        m_backend.reset();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TDeviceXUSB::ExchangeFrame()
{
    if ((m_flags & (ofFound | ofPathOpen | ofReady)) != (ofFound | ofPathOpen | ofReady) || !m_handle) return false;
    TBuffers& b = Buffers();
    TDeviceSession& s = Session();

    // 1. Write the frame.
    bool written = false;
    b.transmitBusy = true;
    b.transmitted = 0;
    try {
        if (b.transmitLength) {
            std::uint32_t n = 0;
            const UsbResult r = m_handle->writePipe(PointUSB().outPipe, b.transmitData, b.transmitLength,
                                                    WriteTimeOutMs(TimeOuts(), b.transmitLength), &n);
            b.transmitted = n;
            // A short write is a failure even when the pipe reports Ok. An empty frame leaves this
            // false too, so no reply is awaited for it.
            written = r == UsbResult::Ok && n >= b.transmitLength;
            if (r == UsbResult::NoDevice) SetChannelLost();
            if (written)
                s.statistic.write.AddTransfer(b.transmitLength);
            else
                s.statistic.write.AddError();
        }
    } catch (const std::exception&) {
        s.statistic.write.AddError();
        written = false;
    }
    b.transmitBusy = false;
    if (!written) return false;

    // 2. Give the device its pause.
    if (const std::uint16_t pause = TimeOuts().WriteReadPause())
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));

    // 3. Read the reply.
    if (b.expectedLength == 0) return true;
    return ReadReply();
}

bool TDeviceXUSB::ReadReply()
{
    TBuffers& b = Buffers();
    TDeviceSession& s = Session();
    TProtocol* protocol = Protocol();
    b.receiveBusy = true;
    b.received = 0;
    bool complete = false;
    bool result = false;
    try {
        const std::uint32_t T = ReadTimeOutMs(TimeOuts(), b.transmitLength, b.expectedLength);
        std::uint64_t start = TickMs();
        // Two limits work together: start moves forward with each successful read, giving a device
        // that keeps sending a fresh T, while the ceiling stays fixed. With T = 300 ms the loop
        // stops at the first check after 3000 ms.
        const std::uint64_t ceiling = start + std::uint64_t(T) * kReadCeilingFactor;
        for (;;) {
            if (Terminated()) {
                s.protocolError.Record(kLinkErrorFailed, {});
                break;
            }
            // Each read starts at the beginning of the receive data: bytes are not accumulated.
            std::uint32_t n = 0;
            const UsbResult r = m_handle->readPipe(PointUSB().inPipe, b.receiveData, b.expectedLength, T, &n);
            if (r == UsbResult::Ok) {
                b.received = n;
                start = TickMs();
            } else if (r == UsbResult::TimedOut || r == UsbResult::Aborted) {
                b.received = n;  // what did arrive is kept
            } else {
                if (r == UsbResult::NoDevice) SetChannelLost();
                s.protocolError.Record(kLinkErrorFailed, {});
                break;
            }
            if (b.received >= b.expectedLength) {
                complete = true;
                result = true;
                break;
            }
            if (protocol) {
                // An exception reply can be shorter than the expected one, so waiting for the full
                // length would use up the time-out. The protocol recognises it from the bytes
                // already received, which is why a timed-out read keeps its count.
                protocol->CheckException(b);
                if (const std::int32_t code = protocol->LastError()) {
                    s.linkError.code = code;
                    s.protocolError.Record(kLinkErrorException, {});
                    result = true;  // the parse reports the exception; the read itself failed
                    break;
                }
            }
            const std::uint64_t now = TickMs();
            if (now >= start + T || now >= ceiling) {
                s.protocolError.Record(kLinkErrorFailed, {});
                break;
            }
        }
    } catch (const std::exception&) {
        complete = false;
        result = false;
    }
    if (complete)
        s.statistic.read.AddTransfer(b.expectedLength);
    else
        s.statistic.read.AddError();
    b.receiveBusy = false;
    return result;
}
