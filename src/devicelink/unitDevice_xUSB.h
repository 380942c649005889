#pragma once
// TDeviceXUSB: the USB link. The device is reached through one bulk OUT and one bulk IN pipe of a
// device opened through the UsbBackend seam; a frame is written synchronously and its reply read
// with a bounded wait (read time-out T of the link's timing record).
#include "unitDevice.h"

#include "UsbBackend.h"

#include <memory>
#include <mutex>

class TDeviceXUSB : public TDevice {
public:
    enum OpenFlag : std::uint32_t { ofFound = 1, ofPathOpen = 2, ofReady = 4 };

    TDeviceXUSB();
    ~TDeviceXUSB() override;

    TDeviceSocketParamUSB& PointUSB() { return static_cast<TDeviceSocketParamUSB&>(Point()); }
    const TDeviceSocketParamUSB& PointUSB() const { return static_cast<const TDeviceSocketParamUSB&>(Point()); }
    std::uint32_t OpenFlags() const { return m_flags.load(); }

    // The read time-out T in ms for a frame of `transmitLength` bytes expecting `expected` bytes:
    // read time-out + byte time × expected ÷ 1000; with the count-sent-bytes flag also
    // + byte time × transmitLength ÷ 1000 + expected × 25 ÷ 1000 + 110 (integer divisions).
    static std::uint32_t ReadTimeOutMs(const TDeviceTimeOuts& t, std::uint32_t transmitLength, std::uint32_t expected);
    // The write time-out: 1000 ms + byte time × transmitLength ÷ 1000.
    static std::uint32_t WriteTimeOutMs(const TDeviceTimeOuts& t, std::uint32_t transmitLength);
    // However the device dribbles its reply, one read gives up after this many T.
    static constexpr std::uint32_t kReadCeilingFactor = 10;

    // Ends a read in progress (from any thread); the link's own termination does this too.
    void AbortRead();

protected:
    bool CheckParams() override;
    bool SearchHardware() override;
    bool OpenLink() override;
    bool CloseLink() override;
    bool ExchangeFrame() override;
    void OnTerminate() override
    {
        TDevice::OnTerminate();
        AbortRead();
    }

private:
    bool ReadReply();

    std::atomic<std::uint32_t> m_flags{0};
    std::shared_ptr<UsbBackend> m_backend;
    std::mutex m_handleLock;  // guards m_handle against AbortRead from other threads
    std::unique_ptr<UsbDeviceHandle> m_handle;
};
