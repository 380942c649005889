#pragma once
// Fills the calibration tables of a device's sensors from the gauge's replies during the parameter
// script: a header reply picks the sensor (by kind id and instance id), makes its table when it has
// none and adds the channel; the points reply that follows merges its pairs into that channel.
// Replies for a sensor the device does not have, or of a table type the sensor cannot make, are
// skipped silently.
#include "unitEmbedded_Sensor.h"

#include <cstdint>
#include <span>

class TCalibrateTableLoader {
public:
    explicit TCalibrateTableLoader(TSensorList& sensors) : m_sensors(sensors) {}

    // True when the header was taken (a table is now being filled).
    bool ApplyHeader(std::span<const std::uint16_t> regs);
    // True when the pairs were merged into the table being filled.
    bool ApplyPoints(std::span<const std::uint16_t> regs, int byteCount);

    TCustomCalibrateTable* Current() const { return m_table; }
    std::uint16_t ChannelKey() const { return m_key; }

private:
    TSensorList& m_sensors;
    TCustomCalibrateTable* m_table = nullptr;
    std::uint16_t m_key = 0;
};
