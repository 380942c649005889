#pragma once
// GaugeCore: one virtual gauge's brain. A request frame goes in, a reply frame (or silence) comes
// out. Before each frame, and on the bench's 1 s tick, advanceTo(now) runs the gauge up to the
// bench's present: mode changes, start and stop conditions, measurement cycles and recording.
// One mutex guards the whole state, so USB devices, the pty server and tests may share a core.
#include "unitSim_Calibration.h"
#include "unitSim_Clock.h"
#include "unitSim_Firmware.h"
#include "unitSim_GaugeState.h"

#include <QByteArray>
#include <QMutex>

#include <cstdint>
#include <functional>

namespace vsim {

class GaugeCore {
public:
    GaugeCore(GaugeModel model, int n);
    explicit GaugeCore(const GaugeState& state);
    ~GaugeCore();
    GaugeCore(const GaugeCore&) = delete;
    GaugeCore& operator=(const GaugeCore&) = delete;

    const ModelInfo& info() const { return modelInfo(m_model); }
    GaugeModel model() const { return m_model; }

    // Answers one frame received at bench time `nowMs`; empty = no reply (bad CRC or length, other
    // address, or a request the gauge drops).
    QByteArray handleFrame(const QByteArray& request, std::int64_t nowMs);
    // Brings the gauge up to `nowMs` (recording, timers). Never moves backwards.
    void advanceTo(std::int64_t nowMs);

    // A copy of the state / replaces the state (the calibration follows the model).
    GaugeState state() const;
    void setState(const GaugeState& state);
    // Runs `f` on the state under the core's lock (tests and the control API).
    void edit(const std::function<void(GaugeState&)>& f);

    // The raw image bytes of the memory's images, the clock and the status word, for checks.
    std::uint32_t rtcSeconds(std::int64_t nowMs) const;
    std::uint16_t statusWord(std::int64_t nowMs) const;

    // Seeds a history: runs `tasks` as if "WO" had been sent at `fromMs` and stops at `toMs`
    // (bench ms), recording into memory; the gauge is left stopped with its scheme as before.
    // Empty when done, else the reason the scheme was refused.
    QString preRecord(const QVector<TaskWords>& tasks, std::int64_t fromMs, std::int64_t toMs);

    // Power loss: the clock goes back to its initial offset and the working copy to the committed one;
    // the image being recorded is left with End 0xFFFFFFFF (or repaired when `repair`).
    void powerLoss(std::int64_t nowMs, bool repair);

    // Called by the firmware loader when new software is in: version, date and a reboot.
    void applyFirmware(const std::array<std::uint16_t, 4>& version, std::uint32_t date);

    const CalibrationSet& calibration() const { return m_calibration; }

    // True once after the loader activated new firmware: the device restarts the gauge.
    bool takeReboot();

private:
    friend class GaugeWork;
    QByteArray frameLocked(const QByteArray& req, std::int64_t nowMs);
    QByteArray readRegisters(std::uint8_t fn, const QByteArray& req, std::int64_t nowMs);
    QByteArray writeSingle(const QByteArray& req, std::int64_t nowMs);
    QByteArray writeMultiple(const QByteArray& req, std::int64_t nowMs);
    QByteArray command61(const QByteArray& req, std::int64_t nowMs);
    QByteArray identity62() const;
    QByteArray loader60(const QByteArray& req, std::int64_t nowMs);

    bool registerValue(std::uint16_t reg, std::int64_t nowMs, QVector<std::uint16_t>& out);
    std::uint8_t applyWrite(std::uint16_t reg, const QVector<std::uint16_t>& words, std::int64_t nowMs);

    void advanceLocked(std::int64_t nowMs);
    void refreshCalibration();
    std::int64_t rtcMs(std::int64_t nowMs) const;
    std::uint16_t statusLocked(std::int64_t nowMs) const;
    std::int64_t busyMs(int ms) const;

    GaugeModel m_model;
    GaugeState m_s;
    CalibrationSet m_calibration{25};
    std::int64_t m_lastAdvanceMs = 0;
    std::int64_t m_sampleAtMs = -1'000'000;
    std::int64_t m_sampleT = 0, m_sampleP = 0, m_samplePT = 0;
    std::uint16_t m_sampleHR = 0, m_sampleCond = 0;
    std::uint32_t m_sampleTime = 0;
    FirmwareLoader m_loader;
    bool m_rebootPending = false;
    mutable QMutex m_mutex;
};

}  // namespace vsim
