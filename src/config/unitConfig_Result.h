#pragma once
// Result codes of the configuration area: 0 success, negative failures.
namespace configresult {
constexpr int kOk = 0;
constexpr int kNoFile = -4001;         // the resolved file does not exist (defaults stay)
constexpr int kOpenFailed = -4002;     // the storage could not be opened
constexpr int kUnreadable = -4003;     // the file could not be read
constexpr int kBadFile = -4004;        // the file is not in the dialect (kept aside as .bad)
constexpr int kCatalogueFailed = -4005;
constexpr int kWriteFailed = -4006;    // the file could not be written; the old one is intact
constexpr int kEmptyFile = -4007;      // the file holds no value at all (defaults stay)
}  // namespace configresult
