#pragma once
// The USB face of a virtual device: descriptors, strings, pipes and the reply queue, with the knobs
// that break one probing check each. DirectGaugeDevice carries a GaugeCore, RepeaterDevice a
// RepeaterCore; both answer through the same queue and line timing.
#include "unitSim_Fault.h"
#include "unitSim_GaugeCore.h"
#include "unitSim_RepeaterCore.h"
#include "unitSim_Trace.h"

#include "UsbBackend.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <cstdint>
#include <deque>
#include <memory>

namespace vsim {

class SimClock;

// The master class GUID: the device-interface class gauges and repeaters are enumerated under.
TEGUID masterInterfaceGuid();
constexpr std::uint16_t kVendorId = 0x1209;
constexpr std::uint16_t kGaugeProductId = 0x0001;
constexpr std::uint16_t kRepeaterProductId = 0x0002;

// Each knob breaks (or bends) one thing the probe checks; a default device passes every check.
struct UsbKnobs {
    int deviceDescriptorLength = 18;
    int deviceDescriptorType = 1;
    int configurations = 1;
    int configHeaderLength = 9;
    int interfaces = 1;
    int failString = 0;            // 1..3: reading that string fails
    int interfaceType = 4;
    int endpoints = 2;
    enum class Pipes { Bulk, InOnly, OutOnly, Interrupt } pipes = Pipes::Bulk;
    int vendorId = -1;             // -1: the bench's own
    int productId = -1;
    int inPipeId = 0x81;
    int outPipeId = 0x01;
    QString serialString;          // empty: the device's own
    bool foreignGuid = false;      // enumerated under another interface class
    bool lowerCasePath = false;    // the path as Windows writes it
    bool exclusiveOpen = false;    // a second open is refused
    bool deliverStale = false;     // a new request does not drop replies nobody read
};

enum class LineTiming { Off, Realistic, Scaled };

struct LineSettings {
    LineTiming mode = LineTiming::Off;
    double factor = 1;  // Scaled: line time divided by this
};

// What the device sees of the bench it sits in.
struct BenchContext {
    SimClock* clock = nullptr;
    Trace* trace = nullptr;
    FaultInjector* faults = nullptr;
    const LineSettings* line = nullptr;
    std::function<void(const QString& path, int replugMs)> unplugRequest;
    // The device leaves the bus after `afterMs` for `awayMs` (a gauge restarting on new firmware).
    std::function<void(const QString& path, int afterMs, int awayMs)> rebootRequest;
};

class VirtualUsbDevice {
public:
    enum class Kind { Gauge, Repeater };
    VirtualUsbDevice(Kind kind, QString instance, BenchContext ctx);
    virtual ~VirtualUsbDevice() = default;

    Kind kind() const { return m_kind; }
    QString path() const;
    QString instance() const { return m_instance; }
    TEGUID interfaceGuid() const;
    std::uint16_t vendorId() const;
    std::uint16_t productId() const;
    QString serialString() const;
    virtual QString productString() const = 0;
    // The serial-number string without a knob: the gauge's serial, the repeater's line mode.
    virtual QString ownSerialString() const { return m_instance; }

    UsbKnobs knobs() const;
    void setKnobs(const UsbKnobs& k);
    // The device's standing fault rules (set with the bench tool and saved with the bench): they
    // act like the bench's own rules, on this device's frames; a rule's count starts again in each
    // program that loads the bench.
    QVector<FaultRule> standingFaults() const;
    void setStandingFaults(const QVector<FaultRule>& rules);

    bool isPlugged() const;
    void setPlugged(bool plugged);
    bool tryOpen(UsbResult* why);
    void closed();

    // The USB operations of an opened handle.
    UsbResult getDescriptor(std::uint8_t type, std::uint8_t index, void* buffer, std::uint32_t length,
                            std::uint32_t* transferred);
    UsbResult queryInterfaceSettings(std::uint8_t alt, UsbInterfaceSettings* s);
    UsbResult queryPipe(std::uint8_t alt, std::uint8_t index, UsbPipeInfo* pipe);
    UsbResult writePipe(std::uint8_t pipeId, const QByteArray& frame, std::uint32_t* transferred);
    UsbResult readPipe(std::uint8_t pipeId, void* buffer, std::uint32_t length, std::uint32_t timeoutMs,
                       std::uint32_t* transferred);
    void abortPipe();
    // Reads waiting in readPipe now: an abort reaches only those (a test waits for one to start).
    int waitingReaders() const;

protected:
    // One frame through the device's core.
    virtual QByteArray process(const QByteArray& request, std::int64_t nowMs) = 0;
    // Line time per byte in microseconds and the hop delay in ms.
    virtual int byteTimeUs() const = 0;
    virtual int hopMs() const = 0;
    // Faults that act on the core (sticky busy, power loss, line faults).
    virtual void coreFault(const FaultRule& rule, std::int64_t nowMs) = 0;
    virtual void unplugged() {}

    BenchContext m_ctx;

private:
    struct Pending {
        QByteArray bytes;
        QDeadlineTimer ready;
    };
    // How long after the request the reply is ready: line time, processing and hop (µs).
    std::int64_t replyDelayUs(int requestBytes, int replyBytes) const;
    void trace(TraceEntry::Kind kind, const QByteArray& bytes, const QString& note = {}, std::int64_t readyAtUs = 0);

    Kind m_kind;
    QString m_instance;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    UsbKnobs m_knobs;
    QVector<FaultRule> m_standingRules;
    FaultInjector m_standing;
    bool m_plugged = true;
    int m_openCount = 0;
    int m_waitingReaders = 0;
    std::uint64_t m_abortGeneration = 0;
    std::uint64_t m_plugGeneration = 0;
    std::deque<Pending> m_queue;
    qint64 m_imageBytesSent = 0;
};

class DirectGaugeDevice : public VirtualUsbDevice {
public:
    DirectGaugeDevice(std::shared_ptr<GaugeCore> gauge, BenchContext ctx);
    std::shared_ptr<GaugeCore> gauge() const { return m_gauge; }
    QString productString() const override;

protected:
    QByteArray process(const QByteArray& request, std::int64_t nowMs) override;
    int byteTimeUs() const override;
    int hopMs() const override { return 1; }
    void coreFault(const FaultRule& rule, std::int64_t nowMs) override;

private:
    std::shared_ptr<GaugeCore> m_gauge;
};

class RepeaterDevice : public VirtualUsbDevice {
public:
    RepeaterDevice(std::shared_ptr<RepeaterCore> repeater, QString instance, BenchContext ctx);
    std::shared_ptr<RepeaterCore> repeater() const { return m_repeater; }
    QString productString() const override { return QStringLiteral("USB repeater (virtual)"); }
    QString ownSerialString() const override;

protected:
    QByteArray process(const QByteArray& request, std::int64_t nowMs) override;
    int byteTimeUs() const override;
    int hopMs() const override { return 2; }
    void coreFault(const FaultRule& rule, std::int64_t nowMs) override;
    void unplugged() override { m_repeater->powerOff(); }

private:
    std::shared_ptr<RepeaterCore> m_repeater;
};

}  // namespace vsim
