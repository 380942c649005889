#pragma once
// The gauge's side of the work scheme: up to 30 task records of 18 words, kept exactly as written,
// the check made when work mode is requested, and the 30-byte task image copied into memory images.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>

namespace vsim {

using TaskWords = std::array<std::uint16_t, 18>;
constexpr int kMaxTasks = 30;

// Field access over the 18 words (32-bit values high word first).
struct TaskView {
    const TaskWords& w;
    std::uint16_t measure() const { return w[0]; }
    std::uint16_t write() const { return w[1]; }
    std::uint32_t periodMs() const { return (std::uint32_t(w[2]) << 16) | w[3]; }
    std::uint16_t startCondition() const { return w[4]; }
    std::uint32_t startTime() const { return (std::uint32_t(w[5]) << 16) | w[6]; }
    std::uint16_t startSensor() const { return w[7]; }
    std::int16_t startValueT() const { return std::int16_t(w[8]); }
    std::uint16_t startValueP() const { return w[9]; }
    std::uint16_t stopCondition() const { return w[10]; }
    std::uint32_t stopValue() const { return (std::uint32_t(w[11]) << 16) | w[12]; }
    std::uint16_t exitQuery() const { return w[13]; }
    std::uint16_t breakSensor() const { return w[14]; }
    std::int16_t breakValueT() const { return std::int16_t(w[15]); }
    std::uint16_t breakValueP() const { return w[16]; }
    std::uint16_t breakQuery() const { return w[17]; }
};

// Start condition bits.
namespace start {
constexpr std::uint16_t kNow = 1, kCalendar = 2, kSensor = 4, kDelay = 8;
}
// Stop condition bits.
namespace stop {
constexpr std::uint16_t kForever = 1, kCycles = 2, kDuration = 4, kCalendar = 8, kBreakBySensor = 0x10;
}

// Where a task goes after it ends: the 0-based index of the next task, or -1 for the end of the
// scheme (and of work mode).
int exitTarget(std::uint16_t query, int taskIndex, int taskCount);

// The check made on "WO". Empty when the scheme can run, else the reason.
QString validateScheme(const QVector<TaskWords>& tasks);

// Sensor rule: bits 1 T > ValueT, 2 T < ValueT, 4 P > ValueP, 8 P < ValueP; with 0x80 every chosen
// rule must hold, else any one. ValueT is whole °C, ValueP whole MPa. No rule chosen: false.
bool sensorRuleHolds(std::uint16_t bits, std::int16_t valueT, std::uint16_t valueP, double celsius, double mpa);

// The stop value as the task image carries it: a duration in milliseconds, anything else as in
// the record.
std::uint32_t imageStopValue(const TaskView& t);

// The 30-byte little-endian task image carried in memory images; bytes 0..1 hold `writeMask`.
// Period and stop duration are in milliseconds, the start time (a delay in seconds or a calendar
// moment) as in the record.
QByteArray taskImage(const TaskWords& task, std::uint16_t writeMask);

}  // namespace vsim
