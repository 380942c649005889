#pragma once
// Result codes of the sensors area. Operations answer 0 on success and one of these otherwise.

namespace sensors_result {

constexpr int Ok = 0;

// Saving a calibration table to its stream form.
constexpr int SaveHeaderNotWritten = -1;
constexpr int SaveTooManyChannels = -2;
constexpr int SaveChannelNotWritten = -3;
constexpr int SaveValueNotWritten = -5;  // a key or a channel value

// Loading a calibration table from its stream form.
constexpr int LoadHeaderShort = -1;
constexpr int LoadBadHeaderSize = -2;     // first word is not 24
constexpr int LoadTooManyChannels = -3;
constexpr int LoadChannelShort = -4;
constexpr int LoadBadChannelSize = -5;    // channel size word is not 32
constexpr int LoadKeyShort = -6;
constexpr int LoadValueShort = -7;

}  // namespace sensors_result
