#pragma once
// Device time: seconds since 2000-01-01 00:00:00 local wall time, without any time-zone or daylight
// correction. The gauge clock, directory entries, recorded times and container stamps all use it;
// the chart uses signed 64-bit milliseconds since the same moment.
//
// Everything here is calendar arithmetic (whole days since 2000-01-01 x 86400 + h*3600 + m*60 + s).
// Never route these values through QDateTime conversions: they would apply a zone or daylight rule.
#include <QDate>
#include <QTime>
#include <QString>

#include <cstdint>

// A calendar date and wall-clock time with no zone attached.
struct TWallTime {
    int year = 2000;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
    int msec = 0;    // 0..999

    QDate date() const { return QDate(year, month, day); }
    QTime time() const { return QTime(hour, minute, second, msec); }
    bool isValid() const;
    bool operator==(const TWallTime&) const = default;

    static TWallTime from(const QDate& d, const QTime& t);
    // The local wall clock now (the platform's local time, as the user reads it).
    static TWallTime now();
};

namespace devicetime {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kMsPerDay = kSecondsPerDay * 1000;

// Days from 2000-01-01 to the date (negative before it).
std::int64_t daysSince2000(const QDate& date);
QDate dateOfDay(std::int64_t daysSince2000);

// Signed seconds since 2000 of a wall time (milliseconds dropped), and back.
std::int64_t toSeconds(const TWallTime& t);
TWallTime fromSeconds(std::int64_t seconds);

// The unsigned 32-bit device form. Wall times before 2000 give 0, times past the 32-bit range give
// 0xFFFFFFFF (about the year 2136): a gauge cannot hold them.
std::uint32_t toDevice(const TWallTime& t);
TWallTime fromDevice(std::uint32_t seconds);

// The chart's millisecond form: signed 64-bit milliseconds since 2000.
std::int64_t toMs(const TWallTime& t);
TWallTime fromMs(std::int64_t ms);
inline std::int64_t deviceToMs(std::uint32_t seconds) { return std::int64_t(seconds) * 1000; }

// The current local wall time as device seconds.
std::uint32_t nowDevice();

}  // namespace devicetime
