/*
 * Formats numbers and times as bytes appended to a caller's buffer. Both number writers end in
 * appendChars, which settles nan, infinity and zero before calling std::to_chars. The time writer
 * keeps the last date's text between calls, so a calendar conversion is needed only when the day
 * changes.
 */
#include "unitStorage_ExportText.h"

#include "unitStorage.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace mfdexport {

namespace {

void appendChars(QByteArray& out, double v, std::chars_format format, int precision)
{
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-inf" : "inf";
        return;
    }
    // -0.0 compares equal to 0, so this assignment drops its sign.
    if (v == 0) v = 0.0;  // Qt writes no sign on a zero
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v, format, precision);
    if (r.ec == std::errc()) out.append(buffer, int(r.ptr - buffer));
    else out += QByteArray::number(v, format == std::chars_format::fixed ? 'f' : 'g', precision);  // never with 64 bytes
}

inline void two(char* at, int v)
{
    at[0] = char('0' + v / 10);
    at[1] = char('0' + v % 10);
}

}  // namespace

void AppendGeneral10(QByteArray& out, double v) { appendChars(out, v, std::chars_format::general, 10); }

void AppendFixed(QByteArray& out, double v, int decimals)
{
    // A value past what 'f' can hold in the buffer is written the way Qt writes it.
    if (std::fabs(v) >= 1e40) {
        out += QByteArray::number(v, 'f', decimals);
        return;
    }
    appendChars(out, v, std::chars_format::fixed, decimals);
}

void TIsoTimeWriter::Append(QByteArray& out, std::int64_t ms)
{
    if (ms < 0) ms = 0;
    const std::int64_t seconds = ms / 1000;
    if (seconds > std::numeric_limits<std::uint32_t>::max()) return;  // IsoTime gives "" then
    const std::int64_t day = seconds / 86400;
    // m_day starts at -1 and day is never negative, so the first call always fills m_date.
    if (day != m_day) {
        const TWallTime t = storage::WallTimeOfSeconds2000(std::uint32_t(seconds));
        const int y = t.year;
        m_date[0] = char('0' + y / 1000 % 10);
        m_date[1] = char('0' + y / 100 % 10);
        m_date[2] = char('0' + y / 10 % 10);
        m_date[3] = char('0' + y % 10);
        m_date[4] = '-';
        two(m_date + 5, t.month);
        m_date[7] = '-';
        two(m_date + 8, t.day);
        m_day = day;
    }
    // For ms = 90061005, seconds is 90061, day 1 and inDay 3661, giving 01:01:01.005.
    const int inDay = int(seconds - day * 86400);
    const int milli = int(ms % 1000);
    char text[23];
    std::copy(m_date, m_date + 10, text);
    text[10] = 'T';
    two(text + 11, inDay / 3600);
    text[13] = ':';
    two(text + 14, inDay / 60 % 60);
    text[16] = ':';
    two(text + 17, inDay % 60);
    text[19] = '.';
    text[20] = char('0' + milli / 100);
    text[21] = char('0' + milli / 10 % 10);
    text[22] = char('0' + milli % 10);
    out.append(text, 23);
}

}  // namespace mfdexport
