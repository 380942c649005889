// Control of a gauge from outside the protocol: seeding a recorded history, power loss and new
// firmware.
#include "unitSim_GaugeCore.h"

#include "unitSim_GaugeWork.h"

#include <QDateTime>
#include <QMutexLocker>

namespace vsim {

QString GaugeCore::preRecord(const QVector<TaskWords>& tasks, std::int64_t fromMs, std::int64_t toMs)
{
    QMutexLocker lock(&m_mutex);
    const QString why = validateScheme(tasks);
    if (!why.isEmpty()) return why;
    if (toMs < fromMs) return QStringLiteral("the span ends before it starts");
    // Memory only grows: history placed before what the gauge already holds would come after it
    // in memory with earlier times, and one overlapping it would record the same hours twice.
    if (m_s.mode != WorkMode::Stopped)
        return QStringLiteral("the gauge is working; stop it before seeding history");
    if (!m_s.images.isEmpty() && fromMs < m_s.recordedUntilMs)
        return QStringLiteral("the gauge already holds history up to %1; seed a span that starts after it (--from) "
                              "or take its measurements off first")
            .arg(QDateTime::fromMSecsSinceEpoch(m_s.recordedUntilMs).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
    GaugeWork work(*this);
    work.stopAll(fromMs);
    const QVector<TaskWords> kept = m_s.tasks;
    m_s.tasks = tasks;
    m_s.pending = GaugeState::Pending::Engage;
    m_s.modeBusyUntil = fromMs;
    work.advance(toMs);
    work.stopAll(toMs);
    m_s.recordedUntilMs = std::max(m_s.recordedUntilMs, toMs);
    m_s.pending = GaugeState::Pending::None;
    m_s.tasks = kept;
    m_lastAdvanceMs = std::max(m_lastAdvanceMs, toMs);
    return {};
}

void GaugeCore::powerLoss(std::int64_t nowMs, bool repair)
{
    QMutexLocker lock(&m_mutex);
    GaugeWork work(*this);
    if (GaugeImage* img = work.recordingImage()) {
        if (repair) work.finalize(*img);
        else img->recording = false;  // End stays 0xFFFFFFFF
    }
    m_s.mode = WorkMode::Stopped;
    m_s.pending = GaugeState::Pending::None;
    m_s.cycle = 0;
    m_s.clockOffsetMs = m_s.initialClockOffsetMs;
    m_s.clockSetAtMs = nowMs;
    m_s.clockSet = false;
    m_s.tasks = m_s.committedTasks;
    m_s.locations = m_s.committedLocations;
    m_s.serial = m_s.committedSerial;
    m_s.storeBusyUntil = 0;
    m_s.directoryOpen = false;
    m_s.openImageAddress = -1;
    for (auto& img : m_s.images) img.pinned = false;
    ++m_s.bootCount;
}

void GaugeCore::applyFirmware(const std::array<std::uint16_t, 4>& version, std::uint32_t date)
{
    QMutexLocker lock(&m_mutex);
    m_s.software = version;
    m_s.softwareDate = date;
    m_s.directoryOpen = false;
    m_s.openImageAddress = -1;
    ++m_s.bootCount;
}

}  // namespace vsim
