#pragma once
// Result codes of the gauge family driver's operations (0 = success).
namespace gaugecode {
constexpr int kFailed = -1;          // link failure, missed answers, refused or cut-off read, bad sizes
constexpr int kRunNotEngaged = -2;   // RunToWork: no work mode after "WO"; WriteScheme: empty scheme
constexpr int kEmptySheme = -3;      // RunToWork: no scheme or task 1; WriteScheme: a foreign task
constexpr int kNoStartTime = -4;     // the operator refused the start moment
constexpr int kNoStopTime = -5;      // the operator refused the stop moment
constexpr int kAbandoned = -100;     // the operator abandoned a download
}  // namespace gaugecode
