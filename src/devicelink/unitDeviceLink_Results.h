#pragma once
// Result codes of the device link (device operations use -1 .. -1000) and its exception class.
#include <stdexcept>
#include <string>

namespace dlresult {
constexpr int Ok = 0;
constexpr int Failed = -1;          // the operation failed (no device, no answer, refused)
constexpr int NotConfigured = -2;   // connection kind 0: nothing to connect through
constexpr int BadArguments = -3;    // arguments out of range (CLI, helpers)
constexpr int ParseFailed = -4;     // a reply did not parse (CRC, short reply)
}  // namespace dlresult

// The link's exception class: what the worker turns into an error record. Its message is shown to
// the operator as the error text.
class EDeviceLink : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
