#pragma once
// Result codes of the measurement database (the gauge measurement files' range).
namespace dbresult {
constexpr int kOk = 0;
constexpr int kNoIdentification = -3001;   // no gauge identification given
constexpr int kNotMeasurePath = -3002;     // the path does not hold the measurement extension
constexpr int kRenameFailed = -3003;       // retiring a measurement: the file could not be renamed
constexpr int kReserved = -1;              // the reserved operation
}  // namespace dbresult
