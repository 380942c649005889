/*
 * Converts between calendar wall times and counts since 2000-01-01, using Julian day numbers and
 * plain integer arithmetic. Seconds are the common step: the device and millisecond forms both
 * pass through toSeconds and fromSeconds. Splitting a count rounds down, so moments before 2000
 * still get a time of day within its normal range.
 */
#include "unitCore_DeviceTime.h"

#include <QDateTime>

#include <limits>

namespace {

// QDate(2000, 1, 1).toJulianDay(), as a constant so that callers from static initialisers see it.
constexpr std::int64_t kJulian2000 = 2451545;

// Floor division and modulo for negative values (times before 2000).
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    // C++ division truncates toward zero, so an inexact quotient of differing signs is one too
    // high: -1 / 86400 gives 0, corrected to -1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

bool TWallTime::isValid() const
{
    return QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second, msec);
}

TWallTime TWallTime::from(const QDate& d, const QTime& t)
{
    TWallTime w;
    w.year = d.year();
    w.month = d.month();
    w.day = d.day();
    w.hour = t.hour();
    w.minute = t.minute();
    w.second = t.second();
    w.msec = t.msec();
    return w;
}

TWallTime TWallTime::now()
{
    // Reading the local clock is the one place a zone applies: the user's wall clock is local time.
    const QDateTime n = QDateTime::currentDateTime();
    // Both parts come from one reading, so midnight cannot fall between them.
    return from(n.date(), n.time());
}

namespace devicetime {

std::int64_t daysSince2000(const QDate& date)
{
    return date.toJulianDay() - kJulian2000;
}

QDate dateOfDay(std::int64_t days)
{
    return QDate::fromJulianDay(kJulian2000 + days);
}

std::int64_t toSeconds(const TWallTime& t)
{
    return daysSince2000(t.date()) * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
}

TWallTime fromSeconds(std::int64_t seconds)
{
    const std::int64_t days = floorDiv(seconds, kSecondsPerDay);
    // Stays in 0..86399: for -1 second, days is -1 and rest 86399, giving 1999-12-31 23:59:59.
    const std::int64_t rest = seconds - days * kSecondsPerDay;
    const QDate d = dateOfDay(days);
    TWallTime w;
    w.year = d.year();
    w.month = d.month();
    w.day = d.day();
    w.hour = int(rest / 3600);
    w.minute = int(rest % 3600 / 60);
    w.second = int(rest % 60);
    w.msec = 0;
    return w;
}

std::uint32_t toDevice(const TWallTime& t)
{
    const std::int64_t s = toSeconds(t);
    // Both limits are checked in 64 bits, before the narrowing that would wrap.
    if (s < 0) return 0;
    if (s > std::int64_t(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(s);
}

TWallTime fromDevice(std::uint32_t seconds)
{
    return fromSeconds(std::int64_t(seconds));
}

std::int64_t toMs(const TWallTime& t)
{
    return toSeconds(t) * 1000 + t.msec;
}

TWallTime fromMs(std::int64_t ms)
{
    const std::int64_t s = floorDiv(ms, 1000);
    TWallTime w = fromSeconds(s);
    // For ms = -1, s is -1 and this gives 999.
    w.msec = int(ms - s * 1000);
    return w;
}

std::uint32_t nowDevice()
{
    return toDevice(TWallTime::now());
}

}  // namespace devicetime
