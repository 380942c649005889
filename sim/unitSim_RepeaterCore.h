#pragma once
// RepeaterCore: the USB repeater converter's brain. It answers its own registers (1788 line status,
// 1789 power word, 1790 mode) and its identity, powers the gauge line on "ON", and once the gauge
// has booted forwards every other frame to it unchanged (silence stays silence).
#include "unitSim_GaugeCore.h"

#include <QByteArray>
#include <QMutex>

#include <array>
#include <cstdint>
#include <memory>

namespace vsim {

enum class RepeaterMode { Manchester = 1, OneWire = 2 };

struct RepeaterState {
    RepeaterMode mode = RepeaterMode::OneWire;
    std::uint8_t address = 247;
    std::uint32_t serial = 31000001;
    std::array<std::uint16_t, 4> board{1, 2, 0, 4};
    std::array<std::uint16_t, 4> software{1, 0, 3, 21};
    std::uint32_t softwareDate = 0;
    bool powered = false;
    std::int64_t bootUntilMs = 0;
    bool gaugeNeverReady = false;  // fault: the line powers but the gauge never finishes booting
    std::int64_t gaugeRebootUntilMs = 0;  // the gauge is restarting after new firmware
};

class RepeaterCore {
public:
    explicit RepeaterCore(RepeaterMode mode, int n = 0);

    QByteArray handleFrame(const QByteArray& request, std::int64_t nowMs);

    // The gauge on the line (null = none).
    void attachGauge(std::shared_ptr<GaugeCore> gauge);
    std::shared_ptr<GaugeCore> gauge() const;

    RepeaterState state() const;
    void edit(const std::function<void(RepeaterState&)>& f);
    // Unplugging the repeater switches the line off.
    void powerOff();

    bool lineReady(std::int64_t nowMs) const;
    static int bootMs(RepeaterMode mode) { return mode == RepeaterMode::OneWire ? 150 : 400; }

private:
    QByteArray ownFrame(const QByteArray& req, std::int64_t nowMs);
    bool lineReadyLocked(std::int64_t nowMs) const;

    mutable QMutex m_mutex;
    RepeaterState m_s;
    std::shared_ptr<GaugeCore> m_gauge;
};

}  // namespace vsim
