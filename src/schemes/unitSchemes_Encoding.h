#pragma once
// The gauge family's task in its binary forms:
//   - the task record of the gauge: 18 16-bit words (32-bit values high word first, every word
//     big-endian on the wire); written with the task index in front (19 words, sub-command 402)
//     and read back one task at a time (sub-command 401, 36 bytes);
//   - the packed 30-byte raw task image carried in a measurement's raw memory image (record Type 3).
// The gauge holds no units: periods are milliseconds, delays, durations and calendar moments are
// seconds, temperatures unit 1 (°C), pressures unit 1 (MPa).
#include "unitEDevice_MFD_ZORV_Sheme_Params.h"

#include <QByteArray>

#include <array>
#include <cstdint>

using TZORVTaskWords = std::array<std::uint16_t, 18>;
using TZORVTaskWriteWords = std::array<std::uint16_t, 19>;

namespace zorvtask {

constexpr int kWords = 18;
constexpr int kRecordBytes = 36;   // the length a gauge announces for one task record
constexpr int kRawImageBytes = 30;

// The interval in milliseconds (64-bit): Period × the factor of PeriodUOM; 0 for an unknown unit.
std::int64_t PeriodMs(const TEDeviceZORVQueryParams& params);

// Encodes a task for the gauge; the record is not changed. Periods go as milliseconds (low 32
// bits), a delay start as whole seconds (below one second the gauge gets 60 seconds), a duration
// stop as whole seconds, pressure thresholds in unit 1; 16-bit fields as their low 16 bits.
TZORVTaskWords Encode(const TEDeviceZORVQueryRecord& record);
// The 19 words of a task write: the 0-based task index, then the record.
TZORVTaskWriteWords EncodeForWrite(int taskIndex, const TEDeviceZORVQueryRecord& record);
// A pressure threshold in unit 1 as the gauge takes it: converted from `unit` (2..5) and rounded
// to the nearest whole unit; unit 1, or a unit that is no pressure unit (0, 6, ...), unchanged.
std::uint16_t PressureWord(std::int32_t value, std::int32_t unit);

// Decodes a task record read from the gauge: the fields, the gauge's units (period ms, delay and
// duration s, thresholds unit 1), the copies of the start and stop groups, the period re-expressed
// in a larger unit when the task stops after a duration, and calendar moments cleared (0: asked
// again before the next run). Temperature thresholds are signed.
TEDeviceZORVQueryRecord Decode(const TZORVTaskWords& words);
// Takes back from the copies the calendar start and stop that decoding cleared (those still 0).
void RestoreCalendarMoments(TEDeviceZORVQueryRecord& decoded);
// The words the gauge holds for a record decoded from them: Encode after RestoreCalendarMoments
// (what a scheme read shows as the gauge's task).
TZORVTaskWords HeldWords(const TEDeviceZORVQueryRecord& decoded);

// `ms` in the largest unit it divides into exactly (second, minute, hour, day); two days and more
// stay in milliseconds.
void ExpressPeriod(std::uint32_t ms, std::int32_t* period, std::int32_t* unit);

// The 18 words from the bytes of a task read reply (big-endian words); false unless exactly 36.
bool WordsFromBytes(const QByteArray& bytes, TZORVTaskWords* words);
// The words as they travel on the wire (big-endian), 36 bytes.
QByteArray WordsToBytes(const TZORVTaskWords& words);

// Sets the record's task fields from the 30-byte raw task image at the start of `raw` (little-endian
// fields; the measure word gives both Measure and Write). Period and stop value are taken in
// milliseconds, thresholds in unit 1; the delay's unit and the copies are left as they were.
// shemecode::kRawTooShort (record unchanged) when fewer than 30 bytes are given.
int ApplyRawImage(const QByteArray& raw, TEDeviceZORVQueryRecord& record);

}  // namespace zorvtask
