/*
 * Converts a gauge task between a record of values with units, the 18 words the gauge holds, the
 * bytes of those words and the packed raw image. Encoding brings intervals and pressures to the
 * gauge's fixed units, so decoding cannot recover the units first chosen and fills in fixed ones.
 * Reading goes from bytes to words to record; a write puts the task index before the encoded
 * words. Decoding clears calendar moments but keeps them in copies, and they must be restored from
 * there before encoding if the same words are to come back.
 */
#include "unitSchemes_Encoding.h"

#include "unitSchemes_Results.h"

#include "unitCore_Bytes.h"
#include "unitEmbedded_Sensor_UOM.h"
#include "unitSensors_Pressure.h"

#include <cmath>

namespace zorvtask {

namespace {

std::int64_t intervalMs(std::int64_t count, int unit)
{
    const std::shared_ptr<ITableSensorUOM> units = GetTableSensorUOM();
    // Without a unit table every interval counts as 0 ms, which callers must accept as a possible
    // result.
    return units ? units->IntervalToMs(count, unit) : 0;
}

// Fills two neighbouring words, high half first: 120000 (0x0001D4C0) becomes 0x0001 and 0xD4C0.
// The position must leave room for the second word, so it is at most 16.
void put32(TZORVTaskWords& w, int at, std::uint32_t v)
{
    w[size_t(at)] = std::uint16_t(v >> 16);
    w[size_t(at) + 1] = std::uint16_t(v & 0xFFFF);
}

std::uint32_t get32(const TZORVTaskWords& w, int at)
{
    return (std::uint32_t(w[size_t(at)]) << 16) | w[size_t(at) + 1];
}

}  // namespace

std::int64_t PeriodMs(const TEDeviceZORVQueryParams& params) { return intervalMs(params.Period, params.PeriodUOM); }

std::uint16_t PressureWord(std::int32_t value, std::int32_t unit)
{
    if (unit == pressureunit::kMPa) return std::uint16_t(value);
    const std::optional<double> converted = ConvertPressure(double(value), unit, pressureunit::kMPa);
    // A unit that cannot be converted leaves the number as it is rather than dropping the
    // threshold.
    if (!converted) return std::uint16_t(value);
    return std::uint16_t(std::llround(*converted));
}

// The word positions here are mirrored in Decode: 0-3 parameters, 4-9 start, 10-17 stop. A change
// to one side needs the same change in the other.
TZORVTaskWords Encode(const TEDeviceZORVQueryRecord& r)
{
    TZORVTaskWords w{};
    w[0] = std::uint16_t(r.Params.Measure);
    w[1] = std::uint16_t(r.Params.Write);
    put32(w, 2, std::uint32_t(PeriodMs(r.Params)));

    w[4] = r.Begin.Condition;
    std::uint32_t startTime = std::uint32_t(r.Begin.Time);
    if (r.Begin.Condition & zorvbegin::kDelay) {
        const std::int64_t ms = intervalMs(r.Begin.Time, r.Begin.TimeUOM);
        // Whole seconds only, the rest cut off: 1500 ms goes as 1, while 500 ms, or the 0 of a
        // missing unit table, goes as 60.
        startTime = ms >= 1000 ? std::uint32_t(ms / 1000) : 60u;
    }
    put32(w, 5, startTime);
    w[7] = r.Begin.Sensor;
    w[8] = std::uint16_t(r.Begin.ValueT);
    w[9] = PressureWord(r.Begin.ValueP, r.Begin.ValuePUOM);

    w[10] = r.End.Condition;
    std::uint32_t stopValue = std::uint32_t(r.End.Value);
    // Forever and cycles take precedence over duration; with either bit set the stop value goes
    // out unconverted, since it is then not read as an interval.
    const bool duration = (r.End.Condition & zorvend::kDuration)
                          && !(r.End.Condition & (zorvend::kForever | zorvend::kCycles));
    if (duration) stopValue = std::uint32_t(intervalMs(r.End.Value, r.End.ValueUOM) / 1000);
    put32(w, 11, stopValue);
    w[13] = r.End.QueryE;
    w[14] = r.End.Sensor;
    w[15] = std::uint16_t(r.End.ValueT);
    w[16] = PressureWord(r.End.ValueP, r.End.ValuePUOM);
    w[17] = r.End.QueryB;
    return w;
}

TZORVTaskWriteWords EncodeForWrite(int taskIndex, const TEDeviceZORVQueryRecord& record)
{
    TZORVTaskWriteWords out{};
    out[0] = std::uint16_t(taskIndex);
    const TZORVTaskWords w = Encode(record);
    // Word 0 holds the task index, so each record word moves up by one place.
    for (int i = 0; i < kWords; ++i) out[size_t(i) + 1] = w[size_t(i)];
    return out;
}

// Climbs one unit at a time while the value divides without remainder, so the timeunit constants
// must be consecutive from millisecond to day. 7200000 ms passes 7200 s and 120 min and ends as 2
// hours; 90000 ms stops at 90 seconds. Zero stays 0 ms, because it is below the first divisor.
void ExpressPeriod(std::uint32_t ms, std::int32_t* period, std::int32_t* unit)
{
    static constexpr std::uint32_t kDivisors[] = {1000, 60, 60, 24};
    std::uint32_t value = ms;
    std::int32_t u = timeunit::kMillisecond;
    for (std::uint32_t d : kDivisors) {
        if (value < d || value % d != 0) break;
        value /= d;
        ++u;
    }
    // 172800000 ms comes to exactly 2 days and is therefore given back in milliseconds; 86400000
    // ms stays 1 day.
    if (u == timeunit::kDay && value >= 2) {
        value = ms;
        u = timeunit::kMillisecond;
    }
    *period = std::int32_t(value);
    *unit = u;
}

TEDeviceZORVQueryRecord Decode(const TZORVTaskWords& w)
{
    TEDeviceZORVQueryRecord r;
    r.Params.Measure = w[0];
    r.Params.Write = w[1];
    r.Params.Period = std::int32_t(get32(w, 2));
    r.Params.PeriodUOM = timeunit::kMillisecond;

    r.Begin.Condition = w[4];
    r.Begin.Time = std::int32_t(get32(w, 5));
    r.Begin.TimeUOM = timeunit::kSecond;
    r.Begin.Sensor = w[7];
    // The signed 16-bit cast brings back negative temperatures: 0xFFFB reads as -5. Pressure words
    // are taken unsigned.
    r.Begin.ValueT = std::int16_t(w[8]);
    r.Begin.ValueTUOM = 1;
    r.Begin.ValueP = w[9];
    r.Begin.ValuePUOM = pressureunit::kMPa;

    r.End.Condition = w[10];
    r.End.Value = std::int32_t(get32(w, 11));
    r.End.ValueUOM = timeunit::kSecond;
    r.End.QueryE = w[13];
    r.End.Sensor = w[14];
    r.End.ValueT = std::int16_t(w[15]);
    r.End.ValueTUOM = 1;
    r.End.ValueP = w[16];
    r.End.ValuePUOM = pressureunit::kMPa;
    r.End.QueryB = w[17];

    // The copies must be taken before the clearing below; they are then the one place in the
    // record that still holds the calendar moments.
    r.BeginCopy = r.Begin;
    r.EndCopy = r.End;

    if (r.End.Condition & zorvend::kDuration)
        ExpressPeriod(get32(w, 2), &r.Params.Period, &r.Params.PeriodUOM);
    if (r.Begin.Condition & zorvbegin::kCalendar) r.Begin.Time = 0;
    if (r.End.Condition & zorvend::kCalendar) r.End.Value = 0;
    return r;
}

void RestoreCalendarMoments(TEDeviceZORVQueryRecord& r)
{
    // Only a moment that is still 0 is taken back, so one entered after decoding is not
    // overwritten.
    if ((r.Begin.Condition & zorvbegin::kCalendar) && r.Begin.Time == 0) r.Begin.Time = r.BeginCopy.Time;
    if ((r.End.Condition & zorvend::kCalendar) && r.End.Value == 0) r.End.Value = r.EndCopy.Value;
}

TZORVTaskWords HeldWords(const TEDeviceZORVQueryRecord& decoded)
{
    // Works on its own copy, so the caller's record keeps its cleared calendar moments.
    TEDeviceZORVQueryRecord r = decoded;
    RestoreCalendarMoments(r);
    return Encode(r);
}

bool WordsFromBytes(const QByteArray& bytes, TZORVTaskWords* words)
{
    if (bytes.size() != kRecordBytes) return false;
    TByteReader reader(bytes);
    // Filled locally first, so the caller's words stay untouched when reading fails.
    TZORVTaskWords w{};
    for (auto& word : w) word = reader.u16be();
    if (!reader.ok()) return false;
    *words = w;
    return true;
}

QByteArray WordsToBytes(const TZORVTaskWords& words)
{
    QByteArray out;
    out.reserve(kRecordBytes);
    for (std::uint16_t word : words) {
        out.append(char(word >> 8));
        out.append(char(word & 0xFF));
    }
    return out;
}

// Reads every field into a local before assigning the first one, so a short image cannot leave the
// record half changed. The order and widths of the reads are the layout itself and add up to 30
// bytes; bytes after those are ignored.
int ApplyRawImage(const QByteArray& raw, TEDeviceZORVQueryRecord& r)
{
    TByteReader in(raw);
    if (!in.need(kRawImageBytes)) return shemecode::kRawTooShort;
    const std::uint16_t channels = in.u16();
    in.skip(2);  // not read: the write mask comes from the same word as the measure mask
    const std::uint32_t period = in.u32();
    const std::uint8_t beginCondition = in.u8();
    const std::uint32_t beginTime = in.u32();
    const std::uint8_t beginSensor = in.u8();
    const std::int16_t beginT = in.i16();
    const std::uint16_t beginP = in.u16();
    const std::uint8_t endCondition = in.u8();
    const std::uint32_t endValue = in.u32();
    const std::uint8_t queryE = in.u8();
    const std::uint8_t endSensor = in.u8();
    const std::int16_t endT = in.i16();
    const std::uint16_t endP = in.u16();
    const std::uint8_t queryB = in.u8();
    if (!in.ok()) return shemecode::kRawTooShort;

    r.Params.Measure = channels;
    r.Params.Write = channels;
    r.Params.Period = std::int32_t(period);
    r.Params.PeriodUOM = timeunit::kMillisecond;
    r.Begin.Condition = beginCondition;
    r.Begin.Time = std::int32_t(beginTime);
    // Begin.TimeUOM stays as it was: the image does not say in what unit the delay is.
    r.Begin.Sensor = beginSensor;
    r.Begin.ValueT = beginT;
    r.Begin.ValueTUOM = 1;
    r.Begin.ValueP = beginP;
    r.Begin.ValuePUOM = pressureunit::kMPa;
    r.End.Condition = endCondition;
    r.End.Value = std::int32_t(endValue);
    // Encode later divides a duration by 1000 on the strength of this unit: 90000 here goes to the
    // gauge as 90 seconds.
    r.End.ValueUOM = timeunit::kMillisecond;  // the image keeps a stop duration in milliseconds
    r.End.QueryE = queryE;
    r.End.Sensor = endSensor;
    r.End.ValueT = endT;
    r.End.ValueTUOM = 1;
    r.End.ValueP = endP;
    r.End.ValuePUOM = pressureunit::kMPa;
    r.End.QueryB = queryB;
    return shemecode::kOk;
}

}  // namespace zorvtask
