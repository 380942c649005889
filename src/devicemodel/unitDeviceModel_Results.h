#pragma once
// Result codes of the device model (device operations use -1 ... -1000).
#include <cstdint>

namespace dmresult {
constexpr int kOk = 0;
constexpr int kFailed = -1;          // script failed, no link, not connected, a script already runs
constexpr int kNoLinkFits = -2;      // CreateLinkFor: not a device, or no link for the kind; locate: repeater
constexpr int kNoIdentity = -3;      // information dialog: the device has no identity
constexpr int kNoFactory = -4;       // information dialog: the device has no factory parameters
constexpr int kUnknownCommand = -1000;

// Statuses a finished script leaves in its execute record.
constexpr int kStatusSilentLocate = 100;    // too many missed answers at step 101
constexpr int kStatusSilentStep = 101;      // too many missed answers at any other step
constexpr int kStatusNoBoardVersion = 2;    // completeness: board version's fourth number is 0
constexpr int kStatusNoSoftware = 3;        // software version's fourth number or date is 0
constexpr int kStatusNoSerial = 4;          // serial number or device type code is 0
}  // namespace dmresult
