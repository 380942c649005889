#pragma once
// VirtualUsbBus: the virtual gauge bench as a UsbBackend. It enumerates its plugged devices under
// their interface class, opens them, and reports arrival and removal with the same paths. It owns
// the bench clock, the frame trace and the fault rules; a 1 s tick (when the owning thread runs an
// event loop) brings every gauge up to the present, and device paths that were unplugged for a
// while come back on their own.
#include "unitSim_Clock.h"
#include "unitSim_Fault.h"
#include "unitSim_Trace.h"
#include "unitSim_UsbDevice.h"

#include "UsbBackend.h"

#include <QDeadlineTimer>
#include <QList>
#include <QMutex>

#include <memory>

class QTimer;

namespace vsim {

class VirtualUsbBus : public UsbBackend {
    Q_OBJECT
public:
    explicit VirtualUsbBus(QObject* parent = nullptr);
    ~VirtualUsbBus() override;

    QString backendName() const override { return QStringLiteral("virtual"); }
    QStringList enumerateInterfaces(const TEGUID& interfaceGuid) override;
    std::unique_ptr<UsbDeviceHandle> open(const QString& path, UsbResult* result = nullptr) override;
    bool startNotifications() override { return true; }

    SimClock& clock() { return m_clock; }
    Trace& trace() { return m_trace; }
    FaultInjector& faults() { return m_faults; }
    LineSettings line() const { return m_line; }
    void setLine(const LineSettings& line) { m_line = line; }

    // Building the bench. A repeater instance is made up when none is given.
    std::shared_ptr<DirectGaugeDevice> addDirectGauge(std::shared_ptr<GaugeCore> gauge, bool plugged = true);
    std::shared_ptr<RepeaterDevice> addRepeater(std::shared_ptr<RepeaterCore> repeater, QString instance = {},
                                                bool plugged = true);
    bool removeDevice(const QString& path);
    void clearDevices();

    QList<std::shared_ptr<VirtualUsbDevice>> devices() const;
    std::shared_ptr<VirtualUsbDevice> findDevice(const QString& path) const;  // case-insensitive
    QList<std::shared_ptr<GaugeCore>> gauges() const;

    // Plugging. An unplug with replugMs > 0 brings the device back after that many (real) ms.
    bool plug(const QString& path);
    bool unplug(const QString& path, int replugMs = 0);

    // Brings every gauge up to now and replugs devices whose time has come.
    void tick();

Q_SIGNALS:
    // After every tick, for the state store.
    void ticked();

private:
    BenchContext context();
    void checkReplugs();

    SimClock m_clock;
    Trace m_trace;
    FaultInjector m_faults;
    LineSettings m_line;
    mutable QMutex m_mutex;
    QList<std::shared_ptr<VirtualUsbDevice>> m_devices;
    struct Replug {
        QString path;
        QDeadlineTimer at;
    };
    QList<Replug> m_replugs;
    struct Leave {
        QString path;
        QDeadlineTimer at;
        int awayMs;
    };
    QList<Leave> m_leaves;
    int m_repeaterCount = 0;
    QTimer* m_tick = nullptr;
};

}  // namespace vsim
