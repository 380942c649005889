#pragma once
// SimControl: what tests and the demo do to the bench from outside - plug and unplug devices, set
// the bench clock and a gauge's clock, seed recorded history, inject faults, read the frame trace -
// and the bench's persistence while it runs (saved every 10 s of the 1 s tick and on request, and
// within a tick of another program's edit of the file, which it takes in first).
//
// InstallVirtualBench() is the --virtual[=BENCH] option of the programs: it loads (or creates) the
// bench file and installs the bench as the process's USB backend.
#include "unitSim_StateStore.h"
#include "unitSim_VirtualUsbBus.h"

#include <QObject>

#include <memory>
#include <optional>

namespace vsim {

class SimControl : public QObject {
    Q_OBJECT
public:
    explicit SimControl(std::shared_ptr<VirtualUsbBus> bus, QObject* parent = nullptr);
    ~SimControl() override;

    VirtualUsbBus& bus() { return *m_bus; }
    std::shared_ptr<VirtualUsbBus> busPtr() const { return m_bus; }

    // Devices and gauges. A gauge is found by its serial; its path is its own device's or its
    // repeater's.
    std::shared_ptr<GaugeCore> gauge(std::uint32_t serial) const;
    QString pathOfGauge(std::uint32_t serial) const;
    bool plug(const QString& path) { return m_bus->plug(path); }
    bool unplug(const QString& path, int replugMs = 0) { return m_bus->unplug(path, replugMs); }

    // Clocks.
    void setBenchClockManual(std::int64_t ms) { m_bus->clock().setManual(ms); }
    void advanceBenchClock(std::int64_t ms);
    void setBenchClockReal() { m_bus->clock().setReal(); }
    void setBenchClockScaled(double factor) { m_bus->clock().setScaled(factor); }
    bool setGaugeClock(std::uint32_t serial, std::uint32_t deviceSeconds);

    // History: the gauge runs `tasks` from `fromMs` to `toMs` of bench time.
    QString preRecord(std::uint32_t serial, const QVector<TaskWords>& tasks, std::int64_t fromMs, std::int64_t toMs);

    // Faults and trace.
    int injectFault(const FaultRule& rule) { return m_bus->faults().add(rule); }
    void clearFaults() { m_bus->faults().clear(); }
    QVector<TraceEntry> trace() const { return m_bus->trace().entries(); }
    void clearTrace() { m_bus->trace().clear(); }

    // Persistence. A save takes the bench lock (waiting up to kStoreLockWaitMs) and first merges
    // what another program changed in the file; a program that holds the lock for its whole run
    // (the bench tool) says so, and then saves directly.
    static constexpr int kStoreLockWaitMs = 5000;
    void attachStore(const QString& path);
    void attachStore(const StateStore& loaded);  // a store that has loaded this bench
    std::optional<StateStore> store() const { return m_store; }
    void setStoreLockHeld(bool held) { m_storeLockHeld = held; }
    void setStoreLockWait(int ms) { m_storeLockWaitMs = ms; }
    // Marks the device at `path` (or the gauge's device) as edited on purpose, so that benches
    // running in other programs take the edit at their next tick.
    void markEdited(const QString& path);
    void markGaugeEdited(std::uint32_t serial) { markEdited(pathOfGauge(serial)); }
    bool save(QString* error = nullptr);

private:
    void onTick();

    std::shared_ptr<VirtualUsbBus> m_bus;
    std::optional<StateStore> m_store;
    int m_ticksSinceSave = 0;
    bool m_storeLockHeld = false;
    int m_storeLockWaitMs = kStoreLockWaitMs;
};

// The --virtual[=BENCH] option: BENCH is a bench file (or a folder holding VirtualBench.json); empty
// means <defaultDir>/VirtualBench.json, or StateStore::defaultPath() when defaultDir is empty too.
// A missing file gets the default bench; a file that is not a bench, or a damaged one, is refused
// (*error names it) and left as it is. The bench is then installed as the process's
// USB backend and saved at the application's exit. Null (and *error) when the file cannot be written.
std::shared_ptr<SimControl> InstallVirtualBench(const QString& optionValue, const QString& defaultDir,
                                                QString* warning = nullptr, QString* error = nullptr);

// The bench InstallVirtualBench() installed, if any.
std::shared_ptr<SimControl> InstalledVirtualBench();

}  // namespace vsim
