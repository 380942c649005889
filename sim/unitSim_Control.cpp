/*
 * Ties a virtual bus to the bench file behind it and makes the bus the process's USB backend.
 * InstallVirtualBench() checks, locks, loads and saves the file, and only then hands the bus over;
 * installed() keeps the result reachable afterwards. While the bench runs, bus ticks reach
 * onTick(), which decides whether to call save(). A save merges foreign edits from disk before it
 * writes, unless the caller has declared that it already holds the bench lock.
 */
#include "unitSim_Control.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vsim {

namespace {
// The strong reference keeps the installed bench alive after the caller drops its own pointer,
// until another install replaces it.
std::shared_ptr<SimControl>& installed()
{
    static std::shared_ptr<SimControl> s;
    return s;
}
}  // namespace

SimControl::SimControl(std::shared_ptr<VirtualUsbBus> bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
    connect(m_bus.get(), &VirtualUsbBus::ticked, this, &SimControl::onTick);
}

SimControl::~SimControl() = default;

std::shared_ptr<GaugeCore> SimControl::gauge(std::uint32_t serial) const
{
    for (const auto& g : m_bus->gauges())
        if (g->state().serial == serial) return g;
    return nullptr;
}

// Each device is tried as a direct gauge, then as a repeater, whose gauge may be null. An unknown
// serial gives an empty path.
QString SimControl::pathOfGauge(std::uint32_t serial) const
{
    for (const auto& d : m_bus->devices()) {
        std::shared_ptr<GaugeCore> g;
        if (auto dg = std::dynamic_pointer_cast<DirectGaugeDevice>(d)) g = dg->gauge();
        else if (auto r = std::dynamic_pointer_cast<RepeaterDevice>(d)) g = r->repeater()->gauge();
        if (g && g->state().serial == serial) return d->path();
    }
    return {};
}

void SimControl::advanceBenchClock(std::int64_t ms)
{
    m_bus->clock().advance(ms);
    m_bus->tick();
}

bool SimControl::setGaugeClock(std::uint32_t serial, std::uint32_t deviceSeconds)
{
    const auto g = gauge(serial);
    if (!g) return false;
    const std::int64_t now = m_bus->clock().nowMs();
    // Brings the gauge up to now before the offset changes, so that the time already passed is
    // handled under the old clock.
    g->advanceTo(now);
    g->edit([&](GaugeState& s) {
        // Device time is bench time plus this offset: to read 1000 s at bench time 400000 ms, it
        // becomes 600000.
        s.clockOffsetMs = std::int64_t(deviceSeconds) * 1000 - now;
        s.clockSetAtMs = now;
        s.clockSet = true;
        s.timeRecordDue = true;
    });
    return true;
}

QString SimControl::preRecord(std::uint32_t serial, const QVector<TaskWords>& tasks, std::int64_t fromMs, std::int64_t toMs)
{
    const auto g = gauge(serial);
    if (!g) return QStringLiteral("no gauge with serial %1").arg(serial);
    return g->preRecord(tasks, fromMs, toMs);
}

void SimControl::attachStore(const QString& path) { m_store.emplace(path); }
void SimControl::attachStore(const StateStore& loaded) { m_store.emplace(loaded); }

void SimControl::markEdited(const QString& path)
{
    if (!m_store) return;
    if (const auto dev = m_bus->findDevice(path)) m_store->markEdited(dev->instance());
}

bool SimControl::save(QString* error)
{
    if (!m_store) return true;
    m_ticksSinceSave = 0;
    // A holder of the lock must not try to take it a second time.
    if (m_storeLockHeld) return m_store->save(*m_bus, error);
    // Another program may have edited the bench since: take its edits first, then write, all under
    // the lock so that no edit falls between the read and the write.
    BenchLock lock(m_store->path());
    QString why;
    // The order matters: the disk is looked at only once the lock is held, and if the lock or the
    // merge fails nothing is written.
    if (!lock.acquire(m_storeLockWaitMs, &why) || (m_store->changedOnDisk() && !m_store->mergeFromDisk(*m_bus, &why))) {
        if (error) *error = why;
        return false;
    }
    return m_store->save(*m_bus, error);
}

// With a store attached, the tenth tick since the last save attempt saves even if nothing changed;
// save() resets the counter before it tries, so a failure resets it too.
void SimControl::onTick()
{
    if (!m_store) return;
    // An edit from outside (an unplug while a download runs) reaches this bench within a tick.
    if (++m_ticksSinceSave >= 10 || (!m_storeLockHeld && m_store->changedOnDisk())) save();
}

std::shared_ptr<SimControl> InstallVirtualBench(const QString& optionValue, const QString& defaultDir,
                                                QString* warning, QString* error)
{
    QString path = optionValue;
    if (path.isEmpty())
        path = defaultDir.isEmpty() ? StateStore::defaultPath() : QDir(defaultDir).filePath(QStringLiteral("VirtualBench.json"));
    else if (QFileInfo(path).isDir())
        path = QDir(path).filePath(QStringLiteral("VirtualBench.json"));
    // Only the default bench's folder is ours to create; a named bench must have its folder.
    if (optionValue.isEmpty()) QDir().mkpath(QFileInfo(path).absolutePath());

    auto bus = std::make_shared<VirtualUsbBus>();
    StateStore store(path);
    QString why;
    // Nothing, not even the lock file, appears beside a file that is not a bench.
    why = StateStore::refuseReason(path);
    if (why.isEmpty()) store.check(&why);
    if (!why.isEmpty()) {
        if (error) *error = why;
        return nullptr;
    }
    // Held from the load to the first save, so that another program that respects the lock cannot
    // write in between.
    BenchLock lock(path);
    if (!lock.acquire(SimControl::kStoreLockWaitMs, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    // A failed load without a reason leads to the default bench; one with a reason is refused.
    if (!store.load(*bus, &why)) {
        if (!why.isEmpty()) {
            if (error) *error = why;
            return nullptr;
        }
        bus->clearDevices();
        StateStore::buildDefaultBench(*bus);
    }
    auto control = std::make_shared<SimControl>(bus);
    control->attachStore(store);
    control->setStoreLockHeld(true);  // the first save is still part of the load
    const bool saved = control->save(&why);
    control->setStoreLockHeld(false);
    if (!saved) {
        if (error) *error = why;
        return nullptr;
    }
    // Reached only after a successful save, so a refused bench leaves the backend and the
    // installed pointer as they were.
    InstallUsbBackend(bus);
    installed() = control;
    if (auto* app = QCoreApplication::instance()) {
        // The captured raw pointer keeps the connection from owning the control; as context
        // object, the control ends the connection when it is destroyed.
        QObject::connect(app, &QCoreApplication::aboutToQuit, control.get(), [c = control.get()] { c->save(); });
    }
    return control;
}

std::shared_ptr<SimControl> InstalledVirtualBench() { return installed(); }

}  // namespace vsim
